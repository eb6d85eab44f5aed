/*
 * Test helpers that prepare input for a test and then read back what the program produced. Input
 * comes from scratch folders, corpus files, sox-made sounds and decks whose slide XML is read out
 * of the zip, edited as a string and written back. Results come from two files named by
 * environment variables, one of captured speech lines and one of recorded audio. Both are read
 * again from the start on each call, so a test sees whatever has been written by then. Most
 * failures surface as std::runtime_error.
 */
#include "support.h"

#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace support {

// create_directory returns false when the folder already exists, so a name clash just draws
// another random number. Other failures throw and end the loop.
TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path = fs::temp_directory_path() / ("vp-elements-" + std::to_string(rd()));
        if (fs::create_directory(path)) break;
    }
}

// Owner permissions are added back first, because a folder left read-only would refuse the removal
// of its entries. The error_code overloads keep the destructor from throwing.
TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

fs::path corpus(const std::string& name) {
    const char* env = std::getenv("VP_CORPUS");
    // A variable that is set but empty counts as unset.
    fs::path p = fs::path(env && *env ? env : "/work/shared/corpus") / name;
    return fs::exists(p) ? p : fs::path();
}

std::string read_member(const fs::path& zipfile, const std::string& member) {
    int err = 0;
    zip_t* z = zip_open(zipfile.c_str(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error("cannot open " + zipfile.string());
    zip_file_t* f = zip_fopen(z, member.c_str(), 0);
    if (!f) {
        zip_discard(z);
        throw std::runtime_error("no member " + member);
    }
    std::string out;
    char buf[8192];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
    zip_discard(z);
    return out;
}

// The archive on disk changes only in zip_close, so the error paths before it discard the handle
// and leave an existing file as it was.
void write_member(const fs::path& zipfile, const std::string& member, const std::string& content) {
    int err = 0;
    zip_t* z = zip_open(zipfile.c_str(), ZIP_CREATE, &err);
    if (!z) throw std::runtime_error("cannot open " + zipfile.string());
    // libzip reads the buffer when the archive is closed.
    auto* copy = static_cast<char*>(std::malloc(content.size() + 1));
    std::copy(content.begin(), content.end(), copy);
    zip_source_t* src = zip_source_buffer(z, copy, content.size(), 1);
    if (!src || zip_file_add(z, member.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // The archive takes over the source only when zip_file_add succeeds; after a failure it
        // still belongs to this function.
        if (src) zip_source_free(src);
        zip_discard(z);
        throw std::runtime_error("cannot write " + member);
    }
    if (zip_close(z) < 0) throw std::runtime_error("cannot save " + zipfile.string());
}

// The insertion point is the same on every call, so after two calls the later shape stands before
// the earlier one.
void prepend_shape_xml(const fs::path& zipfile, const std::string& slide_member,
                       const std::string& xml) {
    std::string s = read_member(zipfile, slide_member);
    const std::string marker = "</p:grpSpPr>";
    auto at = s.find(marker);
    if (at == std::string::npos) {
        // An empty <p:grpSpPr/>.
        const std::string empty = "<p:grpSpPr/>";
        at = s.find(empty);
        if (at == std::string::npos) throw std::runtime_error("no shape tree in " + slide_member);
        s.insert(at + empty.size(), xml);
    } else {
        s.insert(at + marker.size(), xml);
    }
    write_member(zipfile, slide_member, s);
}

std::string group_xml(unsigned first_id, const std::string& group_name,
                      const std::vector<std::string>& member_names) {
    // English Metric Units per inch, the unit of DrawingML coordinates. The child offset and
    // extent equal the group's own, so members are placed in slide coordinates without scaling.
    // With three names the group is 2743200 wide and the third rectangle starts at x = 2743200;
    // the rectangles touch edge to edge.
    const long long inch = 914400;
    std::ostringstream o;
    const long long n = static_cast<long long>(member_names.size());
    o << "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" << first_id << "\" name=\"" << group_name
      << "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"" << inch
      << "\" y=\"" << inch << "\"/><a:ext cx=\"" << n * inch << "\" cy=\"" << inch
      << "\"/><a:chOff x=\"" << inch << "\" y=\"" << inch << "\"/><a:chExt cx=\"" << n * inch
      << "\" cy=\"" << inch << "\"/></a:xfrm></p:grpSpPr>";
    for (long long i = 0; i < n; ++i) {
        // Ids run on from the group's: first_id 10 with three members uses 10 to 13, which must be
        // free on the slide.
        o << "<p:sp><p:nvSpPr><p:cNvPr id=\"" << first_id + 1 + i << "\" name=\""
          << member_names[static_cast<std::size_t>(i)]
          << "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" << inch * (1 + i)
          << "\" y=\"" << inch << "\"/><a:ext cx=\"" << inch << "\" cy=\"" << inch
          << "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:sp>";
    }
    o << "</p:grpSp>";
    return o.str();
}

// Only an unset variable throws; a capture file that does not exist yet gives no lines.
std::vector<std::string> spoken() {
    const char* file = std::getenv("SPEECH_CAPTURE_FILE");
    if (!file) throw std::runtime_error("no speech capture: run under private-speechd.sh");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The count is of all lines in the file, not of new ones, so clear_spoken comes before the action
// being tested. On timeout the lines found so far are returned without an error, and the caller
// has to check them.
std::vector<std::string> wait_spoken(std::size_t count, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto lines = spoken();
    while (lines.size() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = spoken();
    }
    return lines;
}

void clear_spoken() {
    const char* file = std::getenv("SPEECH_CAPTURE_FILE");
    if (file) std::ofstream(file, std::ios::trunc);
}

namespace {
// Little-endian, as RIFF stores numbers: bytes 44 AC 00 00 give 44100. The unsigned char casts
// stop sign extension, and the top byte is widened before its shift so that it cannot run into an
// int's sign bit. The caller ensures that four bytes exist at this position.
std::uint32_t u32(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
           static_cast<unsigned char>(s[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t u16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}
}  // namespace

bool wave_device() {
    const char* f = std::getenv("VP_WAVE_FILE");
    return f && *f;
}

Recording recording() {
    const char* file = std::getenv("VP_WAVE_FILE");
    if (!file) throw std::runtime_error("VP_WAVE_FILE is not set");
    std::ifstream in(file, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(std::string("not a wave file: ") + file);
    Recording r;
    int channels = 0, bits = 0;
    // Chunks start after the 12-byte RIFF header, each with a 4-byte id and a 4-byte size before
    // its body.
    std::size_t at = 12;
    while (at + 8 <= s.size()) {
        const std::string id = s.substr(at, 4);
        std::uint32_t size = u32(s, at + 4);
        if (id == "fmt ") {
            channels = u16(s, at + 10);
            r.rate = static_cast<int>(u32(s, at + 12));
            bits = u16(s, at + 22);
        } else if (id == "data") {
            // The format chunk must come before the data; otherwise both values are still 0 and
            // this throws.
            if (channels != 2 || bits != 16)
                throw std::runtime_error("the recording is not 16-bit stereo");
            // Samples are taken up to the end of the file, whatever size the chunk states. An
            // incomplete last frame is dropped: 10 bytes give two frames and leave 2 unread.
            for (std::size_t p = at + 8; p + 4 <= s.size(); p += 4) {
                r.left.push_back(static_cast<std::int16_t>(u16(s, p)));
                r.right.push_back(static_cast<std::int16_t>(u16(s, p + 2)));
            }
            return r;
        }
        // Chunk bodies are padded to an even length, so a size of 5 advances by 14.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no data in the recording");
}

// Times are clamped to the recording, and an empty range gives 0, the same as silence. At 44100
// Hz, 0.5 to 1.0 covers samples 22050 to 44099; a constant sample value of 100 gives 10000.
double Recording::level(bool right_channel, double from, double to) const {
    const auto& ch = right_channel ? right : left;
    auto a = static_cast<std::size_t>(std::max(0.0, from) * rate);
    auto b = std::min(ch.size(), static_cast<std::size_t>(std::max(0.0, to) * rate));
    if (b <= a) return 0;
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(ch[i]) * ch[i];
    return sum / static_cast<double>(b - a);
}

double now() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

fs::path make_sound(const fs::path& folder, const std::string& name, double seconds) {
    fs::path out = folder / name;
    std::ostringstream cmd;
    cmd << "sox -q -n -r 44100 -c 1 -b 16 '" << out.string() << "' synth " << seconds
        << " sine 440 vol 0.1";
    // Both the exit status and the file are checked, so a missing sox also ends here.
    if (std::system(cmd.str().c_str()) != 0 || !fs::exists(out))
        throw std::runtime_error("sox could not write " + out.string());
    return out;
}

}  // namespace support

#include "pptx/pptx.h"
namespace support {
// The fallback needs a presentation with at least one layout.
pptx::SlideLayout blank_layout(pptx::Presentation& prs) {
    auto layouts = prs.slide_layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].name() == "Blank") return layouts[i];
    return layouts[layouts.size() - 1];
}
}  // namespace support
