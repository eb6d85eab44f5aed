// Shared pieces of the element tests: scratch folders, decks patched at the
// XML level, what the private speech server captured, and what the wave-file
// audio device recorded.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

namespace fs = std::filesystem;

// A fresh empty folder under the system temp folder, removed by the destructor.
struct TempDir {
    fs::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// /work/shared/corpus/<name> (or $VP_CORPUS/<name>); empty when absent.
fs::path corpus(const std::string& name);

// Whole member of a zip archive (std::runtime_error when missing).
std::string read_member(const fs::path& zip, const std::string& member);
// Replaces (or adds) a member of a zip archive.
void write_member(const fs::path& zip, const std::string& member, const std::string& content);
// Inserts `xml` into the slide's shape tree right after its group properties,
// so it becomes the slide's first shape.
void prepend_shape_xml(const fs::path& zip, const std::string& slide_member, const std::string& xml);

// A <p:grpSp> whose members are rectangles with these names, one inch apart.
std::string group_xml(unsigned first_id, const std::string& group_name,
                      const std::vector<std::string>& member_names);

// Lines the private speech server has captured so far.
std::vector<std::string> spoken();
// Waits until at least `count` lines are captured or `seconds` pass.
std::vector<std::string> wait_spoken(std::size_t count, double seconds = 5);
// Empties the capture file.
void clear_spoken();

// The output device's recording: 16-bit stereo frames at `rate`.
struct Recording {
    int rate = 0;
    std::vector<std::int16_t> left, right;
    // Mean square level of a channel between two times in seconds.
    double level(bool right_channel, double from, double to) const;
    double seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0; }
};
// Reads $VP_WAVE_FILE as written so far (the header's sizes are not trusted).
Recording recording();
bool wave_device();  // the tests record through the wave-file device

// Seconds since the first call (the first call is made when the output opens).
double now();

// Writes a mono 44.1 kHz wave file of `seconds` (a quiet sine) with sox.
fs::path make_sound(const fs::path& folder, const std::string& name, double seconds);

}  // namespace support

namespace pptx { class Presentation; class SlideLayout; }
namespace support {
// The default template's "Blank" layout (else its last one).
pptx::SlideLayout blank_layout(pptx::Presentation& prs);
}  // namespace support
