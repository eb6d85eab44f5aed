// Broken and hostile files end in a clear pptx::Error: never a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <functional>

#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "support.h"

using namespace testsupport;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// The deck is built and unzipped once, on the first call, and returned by value so that each case
// damages its own copy. The rectangle at 1 inch puts the 914400 values into the slide that several
// cases search for.
Members base_deck() {
    static Members m = [] {
        TempDir tmp;
        pptx::Presentation p;
        auto s = p.slides().add_slide(p.slide_layouts()[0]);
        s.shapes()[0].set_text("Title");
        s.shapes().add_shape("rect", pptx::Inches(1), pptx::Inches(1), pptx::Inches(1), pptx::Inches(1));
        p.save(tmp / "base.pptx");
        auto map = zip_members(tmp / "base.pptx");
        return Members(map.begin(), map.end());
    }();
    return m;
}

// Returns a reference into the vector, so edits through it change the deck; adding or dropping
// members may leave it dangling. A wrong name throws while the fixture is being prepared, outside
// the try block of the test, so it can't pass for an expected refusal.
std::string& member(Members& m, const std::string& name) {
    for (auto& [n, d] : m)
        if (n == name) return d;
    throw std::runtime_error("no member " + name);
}

// Unlike member() and replace(), this stays silent when the name is absent, so a case must spell
// it exactly.
void drop_member(Members& m, const std::string& name) {
    m.erase(std::remove_if(m.begin(), m.end(), [&](auto& e) { return e.first == name; }), m.end());
}

// Changes the first occurrence only. Text that isn't found throws, because otherwise the case
// would quietly run on an undamaged deck.
void replace(std::string& s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture text not found: " + from);
    s.replace(at, from.size(), to);
}

// Everything a user can make the program read, and a save.
void walk(const std::string& path, const std::string& out) {
    pptx::Presentation p(path);
    for (std::size_t i = 0; i < p.slides().size(); ++i) {
        auto slide = p.slides()[i];
        (void)slide.name();
        // Results are thrown away: the calls matter because reading a value is what makes the
        // library parse it, and a bad one throws here.
        for (auto& s : pptx::list_shapes(slide)) {
            (void)s.name();
            (void)s.shape_type();
            (void)(s.left() + s.top() + s.width() + s.height());
            if (s.has_text_frame()) {
                (void)s.text();
                for (auto& para : s.text_frame().paragraphs())
                    for (auto& r : para.runs()) (void)pptx::ActionSetting(r.get_or_add_rPr(), s).action();
            }
            (void)s.image();
            (void)s.has_audio();
            (void)s.click_action().hyperlink().address();
            if (s.has_table()) (void)s.table().rows();
        }
        (void)pptx::occupied(slide, 2, 2);
    }
    // Saving must work on whatever was read, and the result must open again, so a save that writes
    // a broken package also counts as a failure.
    p.save(out);
    pptx::Presentation again(out);
}

// OpenFails means the constructor throws, WalkFails that opening succeeds but walk() throws, and
// Works that neither does.
enum class Expect { OpenFails, WalkFails, Works };

struct Case {
    // Becomes the end of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    std::function<void(Members&)> mutate;  // null: raw bytes below
    std::string raw;
    Expect expect;
    const char* message;  // part of the error text
};

const std::string SLIDE = "ppt/slides/slide1.xml";
const std::string PRES = "ppt/presentation.xml";

// The result is well formed at any depth, so depth is the only thing left to object to: nested(2)
// gives `<a:x><a:x></a:x></a:x>`.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a:x>";
    for (int i = 0; i < depth; ++i) s += "</a:x>";
    return s;
}

std::vector<Case> cases() {
    // These two helpers return a mutator that keeps its own copy of the text, since it runs long
    // after the helper has returned.
    auto geom = [](const std::string& attr) {
        return [attr](Members& m) { replace(member(m, SLIDE), "<a:off x=\"914400\"", "<a:off x=\"" + attr + "\""); };
    };
    auto slide_id = [](const std::string& id) {
        return [id](Members& m) { replace(member(m, PRES), "<p:sldId id=\"256\"", "<p:sldId id=\"" + id + "\""); };
    };
    // Damage to the package or the presentation part shows at opening, damage inside the slide's
    // XML only in the walk. Numbers fail in two ways: 3000000000 and 90000000000000 parse but lie
    // outside the allowed range, while 99999999999999999999 exceeds even 64 bits and "1e5" is no
    // plain integer, so both are invalid numbers. Nesting is tested from both sides of the limit:
    // 200 extra levels pass, 300 don't.
    return {
        {"NotAZip", nullptr, "This is plain text, not a presentation.", Expect::OpenFails, "not a presentation"},
        {"EmptyFile", nullptr, "", Expect::OpenFails, "not a presentation"},
        {"OleContainer", nullptr, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), Expect::OpenFails,
         "encrypted or password-protected"},
        {"NoContentTypes", [](Members& m) { drop_member(m, "[Content_Types].xml"); }, "", Expect::OpenFails, "content types"},
        {"DuplicateNameByCase", [](Members& m) { m.emplace_back("PPT/Presentation.xml", member(m, PRES)); }, "", Expect::OpenFails, "twice"},
        {"DotDotName", [](Members& m) { m.emplace_back("ppt/../../evil.xml", "<x/>"); }, "", Expect::OpenFails, "invalid part name"},
        {"AbsoluteName", [](Members& m) { m.emplace_back("/etc/evil.xml", "<x/>"); }, "", Expect::OpenFails, "invalid part name"},
        {"BackslashName", [](Members& m) { m.emplace_back("ppt\\evil.xml", "<x/>"); }, "", Expect::OpenFails, "invalid part name"},
        {"DoctypeInPresentation",
         [](Members& m) { replace(member(m, PRES), "<p:presentation", "<!DOCTYPE p [<!ENTITY a \"aaaa\">]><p:presentation"); }, "",
         Expect::OpenFails, "document type"},
        {"DoctypeInSlide", [](Members& m) { replace(member(m, SLIDE), "<p:sld", "<!DOCTYPE p:sld SYSTEM \"file:///etc/passwd\"><p:sld"); },
         "", Expect::WalkFails, "document type"},
        {"AbsurdNesting", [](Members& m) { replace(member(m, SLIDE), "</p:spTree>", nested(300) + "</p:spTree>"); }, "",
         Expect::WalkFails, "nested too deeply"},
        {"DeepButFine", [](Members& m) { replace(member(m, SLIDE), "</p:spTree>", nested(200) + "</p:spTree>"); }, "", Expect::Works, ""},
        {"MalformedSlide", [](Members& m) { member(m, SLIDE).resize(member(m, SLIDE).size() / 2); }, "", Expect::WalkFails,
         "not well-formed"},
        {"MissingSlidePart", [](Members& m) { drop_member(m, SLIDE); }, "", Expect::OpenFails, "missing"},
        {"SlideTargetOutsideThePackage",
         [](Members& m) { replace(member(m, "ppt/_rels/presentation.xml.rels"), "Target=\"slides/slide1.xml\"", "Target=\"../../../etc/passwd\""); },
         "", Expect::OpenFails, "missing"},
        {"SlideIsThePresentation",
         [](Members& m) { replace(member(m, "ppt/_rels/presentation.xml.rels"), "Target=\"slides/slide1.xml\"", "Target=\"presentation.xml\""); },
         "", Expect::OpenFails, "not a slide"},
        {"MissingSlideRels", [](Members& m) { drop_member(m, "ppt/slides/_rels/slide1.xml.rels"); }, "", Expect::Works, ""},
        {"MissingPackageRels", [](Members& m) { drop_member(m, "_rels/.rels"); }, "", Expect::Works, ""},
        {"MissingPictureTarget",
         [](Members& m) {
             // The picture goes in as the last shape and refers to a relationship id that
             // base_deck() doesn't set up. walk() asks each shape for its image, so this one must
             // get through that call without throwing.
             replace(member(m, SLIDE), "</p:spTree>",
                     "<p:pic><p:nvPicPr><p:cNvPr id=\"90\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip "
                     "r:embed=\"rId77\"/></p:blipFill><p:spPr/></p:pic></p:spTree>");
         },
         "", Expect::Works, ""},
        {"MainPartIsNoPresentation", [](Members& m) { member(m, PRES) = "<?xml version=\"1.0\"?><nothing/>"; }, "", Expect::OpenFails,
         "not a presentation"},
        {"SlideIdNotANumber", slide_id("abc"), "", Expect::OpenFails, "invalid number"},
        {"SlideIdTooSmall", slide_id("100"), "", Expect::OpenFails, "out-of-range slide id"},
        {"SlideIdTooLarge", slide_id("3000000000"), "", Expect::OpenFails, "out-of-range slide id"},
        {"SlideIdHuge", slide_id("99999999999999999999999"), "", Expect::OpenFails, "invalid number"},
        {"PositionHuge", geom("99999999999999999999"), "", Expect::WalkFails, "invalid number"},
        {"PositionBeyondTheFormat", geom("90000000000000"), "", Expect::WalkFails, "out-of-range"},
        {"PositionNotANumber", geom("1e5"), "", Expect::WalkFails, "invalid number"},
        {"NegativeSize", [](Members& m) { replace(member(m, SLIDE), "cx=\"914400\"", "cx=\"-5\""); }, "", Expect::WalkFails, "out-of-range"},
        {"ZipBomb", [](Members& m) { m.emplace_back("ppt/media/zeros.bin", std::string(64u << 20, '\0')); }, "", Expect::OpenFails,
         "zip bomb"},
    };
}

class Hostile : public ::testing::TestWithParam<Case> {};

// Only pptx::Error is caught. Any other exception type leaves the test body and is reported as a
// failure, which is how the test insists on the library's own error.
TEST_P(Hostile, EndsInAClearErrorOrWorks) {
    const Case& c = GetParam();
    TempDir tmp;
    std::string path = tmp / "in.pptx";
    // An empty std::function tests false, which selects the raw bytes.
    if (c.mutate) {
        Members m = base_deck();
        c.mutate(m);
        write_zip(path, m);
    } else
        write_file(path, c.raw);
    // Holds the phase in progress, so the handler can tell where an error came from.
    std::string stage = "open";
    try {
        { pptx::Presentation p(path); }
        // The file has already been opened and closed once in a block of its own. Without that,
        // walk() would be the first to open it and a refusal at opening would be booked as "walk".
        stage = "walk";
        walk(path, tmp / "out.pptx");
        stage = "done";
    } catch (const pptx::Error& e) {
        // Has to come first: the comparison below would take Works for WalkFails. FAIL() also
        // returns from the test.
        if (c.expect == Expect::Works) FAIL() << "failed at " << stage << ": " << e.what();
        EXPECT_EQ(stage, c.expect == Expect::OpenFails ? "open" : "walk") << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        return;
    }
    // Reached only when nothing threw, so a case that expected a refusal fails here.
    EXPECT_EQ(c.expect, Expect::Works) << "no error";
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(cases()), [](const auto& info) { return std::string(info.param.name); });

// A ZIP reader starts from the end record, which takes at least the last 22 bytes. Cutting off 10
// is therefore enough to break the archive, even though all the member data is still there.
TEST(HostileZip, TruncatedArchive) {
    TempDir tmp;
    write_zip(tmp / "whole.pptx", base_deck());
    std::string bytes = read_file(tmp / "whole.pptx");
    for (std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 10}) {
        write_file(tmp.path / "cut.pptx", bytes.substr(0, cut));
        EXPECT_THROW(pptx::Presentation(tmp / "cut.pptx"), pptx::Error) << cut;
    }
}

}  // namespace

namespace {

// Where the archive's local (or central) records of members whose names start
// with `prefix` begin.
std::vector<std::size_t> records(const std::string& bytes, bool central, const std::string& prefix) {
    const std::string sig = central ? std::string("PK\x01\x02", 4) : std::string("PK\x03\x04", 4);
    // Fixed offsets from the ZIP format: the name follows a header of 46 bytes in the central
    // directory and 30 in a local record, and its length is a two-byte field at 28 or 26.
    const std::size_t name_at = central ? 46 : 30, name_len_at = central ? 28 : 26;
    std::vector<std::size_t> out;
    // A plain byte search, so the signature could also turn up by chance inside packed data; the
    // name check below filters such hits out.
    for (std::size_t at = bytes.find(sig); at != std::string::npos; at = bytes.find(sig, at + 4)) {
        // The length is little-endian. The casts keep bytes of 0x80 and above from turning
        // negative where char is signed, which would spoil the combined value.
        const std::size_t name_len = static_cast<unsigned char>(bytes[at + name_len_at]) |
                                     static_cast<unsigned char>(bytes[at + name_len_at + 1]) << 8;
        if (name_len >= prefix.size() && bytes.compare(at + name_at, prefix.size(), prefix) == 0) out.push_back(at);
    }
    return out;
}

// The reason is checked as well as the type, since a damaged file could be refused for something
// other than what the test is about. FAIL() leaves only this helper, not the calling test.
void expect_refused(const std::string& path, const std::string& why) {
    try {
        pptx::Presentation p(path);
        FAIL() << "opened";
    } catch (const pptx::Error& e) {
        EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
    }
}

TEST(HostileZip, SizesThatLieAreRefusedBeforeAnythingIsAllocated) {
    TempDir tmp;
    Members m = base_deck();
    // Four real bytes each, so the archive stays tiny. Only the claimed sizes, 20 times 15 MiB or
    // 300 MiB in all, can set off the refusal.
    for (int i = 0; i < 20; ++i) m.emplace_back("ppt/media/small" + std::to_string(i) + ".bin", "tiny");
    write_zip(tmp / "whole.pptx", m);
    std::string bytes = read_file(tmp / "whole.pptx");
    // Each small entry's central directory record now claims 15 MiB.
    const auto small = records(bytes, true, "ppt/media/small");
    // Makes sure that all the records were found; with fewer patched, the claimed total would be
    // smaller and the test would prove less.
    ASSERT_EQ(small.size(), 20u);
    for (std::size_t at : small) {
        // 15 << 20 is 15728640, or 0x00F00000, so the loop writes the bytes 00 00 F0 00, lowest
        // first, into the unpacked-size field at offset 24.
        std::uint32_t size = 15u << 20;
        for (int k = 0; k < 4; ++k) bytes[at + 24 + k] = static_cast<char>(size >> (8 * k));
    }
    write_file(tmp.path / "lying.pptx", bytes);
    expect_refused(tmp / "lying.pptx", "zip bomb");
}

// Stored bytes that do not unpack to what the directory says (here a CRC
// that lies) are refused as damage, not copied on at the next save.
TEST(HostileZip, AMemberThatFailsItsCrcIsRefused) {
    TempDir tmp;
    write_zip(tmp / "whole.pptx", base_deck());
    std::string bytes = read_file(tmp / "whole.pptx");
    // The CRC is stored in both the local and the central record. Both get the same change, so two
    // copies that agreed still agree, and the mismatch is with the data itself.
    for (const bool central : {false, true}) {
        const auto at = records(bytes, central, "ppt/slides/slide1.xml");
        // The prefix is the slide's full name, and its relationships lie under another folder, so
        // exactly one record must match.
        ASSERT_EQ(at.size(), 1u);
        const std::size_t crc = at[0] + (central ? 16 : 14);
        // XOR with a non-zero value changes the byte whatever it held, so the CRC is sure to be
        // wrong.
        bytes[crc] = static_cast<char>(bytes[crc] ^ 0x5A);
    }
    write_file(tmp.path / "lying.pptx", bytes);
    expect_refused(tmp / "lying.pptx", "cannot be unpacked");
}

}  // namespace

