// The operating system's side of a save: the temp file beside the target,
// held by its save until it replaces the target, and the test that tells a
// killed save's temp file from one a running save still holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "internal.h"

namespace pptx::detail {

// The temp file of a save to `target` is named ".<name>.saving-" followed by
// TEMP_SUFFIX letters or digits.
inline std::string temp_prefix(const std::filesystem::path& target) {
    return "." + utf8_of(target.filename()) + ".saving-";
}
inline constexpr std::size_t TEMP_SUFFIX = 6;

// Failures throw Error with the system's reason.
class TempFile {
public:
    // Makes a new temp file beside `target` and holds it.
    explicit TempFile(const std::filesystem::path& target);
    // Lets go of the file; removes it unless it has replaced its target.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const void* data, std::size_t size);
    // Everything written is on the disk.
    void flush();
    // What the file holds, read back from it.
    std::string read_all();
    // Puts the file in the target's place, durably where the system can.
    void replace(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    std::intptr_t handle_;
    bool replaced_ = false;
};

// Removes the temp file of an earlier save unless a running save holds it.
void remove_unless_held(const std::filesystem::path& file);

std::tm local_time(std::time_t t);

}  // namespace pptx::detail
