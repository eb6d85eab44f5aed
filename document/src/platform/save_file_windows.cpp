// The save's file operations on Windows. A save holds its temp file open from
// its making to the rename; it shares it for reading and for the rename
// only, so a clean-up's exclusive open fails while the save runs and succeeds
// once its process is gone, whichever way it ended.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <random>
#include <string>

#include "internal.h"
#include "save_file.h"

namespace pptx::detail {

namespace {

[[noreturn]] void fail(DWORD err) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring why = n ? std::wstring(text, n) : L"error " + std::to_wstring(err);
    if (text) LocalFree(text);
    while (!why.empty() && (why.back() == L'\n' || why.back() == L'\r' || why.back() == L'.')) why.pop_back();
    throw Error(utf8_of(std::filesystem::path(why)));
}

HANDLE handle_of(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

TempFile::TempFile(const std::filesystem::path& target) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof letters) - 2);
    const std::filesystem::path dir = target.parent_path();
    for (int attempt = 0;; ++attempt) {
        std::string name = temp_prefix(target);
        for (std::size_t i = 0; i < TEMP_SUFFIX; ++i) name += letters[pick(rd)];
        const std::filesystem::path p = dir / fs_path(name);
        const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            path_ = p;
            handle_ = reinterpret_cast<std::intptr_t>(h);
            return;
        }
        const DWORD err = GetLastError();
        if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 100) fail(err);
    }
}

TempFile::~TempFile() {
    const HANDLE h = handle_of(handle_);
    if (!replaced_) {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(h);
}

void TempFile::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle_of(handle_), p, chunk, &done, nullptr)) fail(GetLastError());
        p += done;
        size -= done;
    }
}

void TempFile::flush() {
    if (!FlushFileBuffers(handle_of(handle_))) fail(GetLastError());
}

std::string TempFile::read_all() {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_of(handle_), &size)) fail(GetLastError());
    std::string out(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(got & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(got) >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
        DWORD r = 0;
        if (!ReadFile(handle_of(handle_), out.data() + got, chunk, &r, &at)) fail(GetLastError());
        if (r == 0) fail(ERROR_HANDLE_EOF);
        got += r;
    }
    return out;
}

void TempFile::replace(const std::filesystem::path& target) {
    // The file stays open, and so held, through its rename; write-through
    // makes the rename durable before the call returns.
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(GetLastError());
    replaced_ = true;
}

void remove_unless_held(const std::filesystem::path& file) {
    // An exclusive open fails while any save holds the file; once it
    // succeeds, closing it removes the file, with no moment between.
    const HANDLE h = CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

std::tm local_time(std::time_t t) {
    std::tm out{};
    localtime_s(&out, &t);
    return out;
}

}  // namespace pptx::detail
