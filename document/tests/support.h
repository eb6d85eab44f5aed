// Helpers shared by the document layer's tests: temp folders, zip members, the corpus.
#pragma once

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// The environment variable wins and is returned unchecked; set but empty, it gives an empty path,
// which corpus_decks takes as no corpus. Otherwise the first candidate that is a folder is used,
// and an empty path means none was.
inline fs::path corpus_dir() {
    if (const char* e = std::getenv("VANDREL_CORPUS")) return e;
    fs::path src = VPDOC_SOURCE_ROOT;  // the repository root
    for (fs::path p : {src / ".." / "shared" / "corpus", src / ".." / ".." / "shared" / "corpus", fs::path("/work/shared/corpus")})
        if (fs::is_directory(p)) return fs::canonical(p);
    return {};
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device rd;
        // Two random numbers make it unlikely that test processes running side by side get the
        // same folder.
        path = fs::temp_directory_path() / ("vpdoc-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken away the owner's rights to the folder, which would keep it from
        // being emptied. Errors go into ec because a destructor must not throw.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string read_file(const fs::path& p) {
    // A file that cannot be opened reads as an empty string, without an error.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

// Every member of a zip archive, name to bytes.
inline std::map<std::string, std::string> zip_members(const std::string& path) {
    // Keyed by name, so the archive's order is lost and of two members with one name the later
    // stays. An archive that does not open gives an empty map.
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) return out;
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        out[st.name] = data;
    }
    zip_discard(z);
    return out;
}

inline void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& [name, data] : members) {
        // libzip reads the data only at zip_close and, with the last argument 1, releases it with
        // free, so it needs a malloc copy of its own. The extra byte keeps the request above zero
        // for an empty member.
        auto* copy = static_cast<char*>(std::malloc(data.size() + 1));
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* s = zip_source_buffer(z, copy, data.size(), 1);
        zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
}

}  // namespace testsupport
