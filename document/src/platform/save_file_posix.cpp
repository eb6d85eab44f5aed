// The save's file operations on POSIX systems. A save holds an exclusive
// flock on its temp file until the rename; the lock dies with its process, so
// a temp file that can be locked belongs to a save that was killed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "internal.h"
#include "save_file.h"

namespace pptx::detail {

namespace {

[[noreturn]] void fail(int err) { throw Error(std::strerror(err)); }

}  // namespace

TempFile::TempFile(const std::filesystem::path& target) {
    const std::string tmpl = (target.parent_path() / temp_prefix(target)).string() + std::string(TEMP_SUFFIX, 'X');
    // Another save's clean-up may take a new file away before it is locked:
    // then it is made again.
    for (int attempt = 0;; ++attempt) {
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) fail(errno);
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(name.data(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            path_ = name.data();
            handle_ = fd;
            return;
        }
        ::close(fd);
        if (attempt == 3) fail(EAGAIN);
    }
}

TempFile::~TempFile() {
    const int fd = static_cast<int>(handle_);
    if (!replaced_) ::unlink(path_.c_str());  // still locked: no clean-up mistakes it for debris
    ::close(fd);
}

void TempFile::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size) {
        const ssize_t w = ::write(static_cast<int>(handle_), p, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        p += w;
        size -= static_cast<std::size_t>(w);
    }
}

void TempFile::flush() {
    if (::fsync(static_cast<int>(handle_)) != 0) fail(errno);
}

std::string TempFile::read_all() {
    const int fd = static_cast<int>(handle_);
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno);
    std::string out(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t r = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) fail(r < 0 ? errno : EIO);
        got += static_cast<std::size_t>(r);
    }
    return out;
}

void TempFile::replace(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) fail(errno);
    replaced_ = true;
    // The rename itself reaches the disk once the folder is synced.
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void remove_unless_held(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(file.c_str());
    ::close(fd);
}

std::tm local_time(std::time_t t) {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

}  // namespace pptx::detail
