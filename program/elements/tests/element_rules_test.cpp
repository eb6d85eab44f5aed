// The element menu's rules without a window: its entries for shapes read
// from real files, the link rules, the desktop opener, and what the image
// viewer reads from a picture's header.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "decks.h"
#include "elements/element_menu.h"
#include "elements/picture.h"
#include "elements/positioning.h"
#include "pptx/geometry.h"
#include "shell/open_link.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using element_menu::Action;
using element_menu::Entry;

// An entry that is no link keeps an empty address. Comparing whole lists of entries checks their
// order as well as their content.
Entry e(Action a, const std::string& label, const std::string& address = {}) { return Entry{a, label, address}; }
const Entry kDelete = e(Action::delete_shape, "Delete Shape."), kMove = e(Action::reposition, "Reposition Shape."),
            kText = e(Action::text, "Text.");

// With no action the attribute is left out altogether. The result serves both as a run's link and,
// through cnvpr_inner, as the link of a whole shape.
std::string link_rpr(const std::string& rid, const std::string& action = "") {
    return "<a:hlinkClick r:id=\"" + rid + "\"" + (action.empty() ? "" : " action=\"" + action + "\"") + "/>";
}

// A show jump names its goal in the action alone, so its relationship id stays empty.
std::string jump(const char* where) { return link_rpr("", std::string("ppaction://hlinkshowjump?jump=") + where); }

// The deck is written as XML on disk first and loaded once at the end, so the entries come from
// shapes parsed out of a file. The table is the exception: it is added in memory after loading.
TEST(ElementEntries, FollowWhatEachShapeHolds) {
    support::TempDir dir;
    const fs::path deck = dir.path / "entries.pptx";
    decks::blank(deck, 2);
    // Relationships are made before the shapes, because the shape XML below needs the ids returned
    // here.
    const std::string web = decks::add_rel(deck, 1, "hyperlink", "https://example.org/shape", true);
    const std::string run_web = decks::add_rel(deck, 1, "hyperlink", "https://example.org/run?a=1&b=2", true);
    const std::string file = decks::add_rel(deck, 1, "hyperlink", "plans/Q3 plan.docx", true);
    const std::string program = decks::add_rel(deck, 1, "hyperlink", "file:///usr/bin/xterm", true);
    const std::string slide2 = decks::add_rel(deck, 1, "slide", "slide2.xml");
    const std::string image = decks::add_rel(deck, 1, "image", "../media/picture.png");
    const std::string audio = decks::add_rel(deck, 1, "audio", "../media/sound.wav");
    // A bare PNG signature and four bytes of sound are enough: the image and audio entries are
    // expected although neither part could be shown or played.
    decks::add_part(deck, "ppt/media/picture.png", "image/png", "\x89PNG\r\n\x1a\n");
    decks::add_part(deck, "ppt/media/sound.wav", "audio/wav", "RIFF");
    using decks::body, decks::paragraph, decks::run;
    // The example of a linked text box: two runs jump to the next slide, one links to the web.
    decks::add_shape(deck, 1, decks::sp(10, "Linked box",
                                        body(paragraph(run("a", jump("nextslide")) + run("b")) +
                                             paragraph(run("c", jump("nextslide")) + run("d", link_rpr(run_web)))),
                                        decks::box(0, 0, 10, 10), link_rpr(web)));
    decks::add_shape(deck, 1, decks::pic(11, "Picture with sound", "r:embed=\"" + image + "\"", decks::box(0, 0, 10, 10),
                                         "<a:audioFile r:link=\"" + audio + "\"/>"));
    // Without any text body this shape is still expected to offer "Text.", unlike the connector
    // further down.
    decks::add_shape(deck, 1, decks::sp(12, "Bare"));
    decks::add_shape(deck, 1, decks::sp(13, "Opens a file", "", decks::box(0, 0, 10, 10),
                                        link_rpr(file, "ppaction://hlinkfile")));
    // This link and the next one to slide 2 have valid relationships, yet their actions must yield
    // no entry at shape level.
    decks::add_shape(deck, 1, decks::sp(14, "Runs a program", "", decks::box(0, 0, 10, 10),
                                        link_rpr(program, "ppaction://program")));
    decks::add_shape(deck, 1, decks::sp(15, "Goes to slide 2", "", decks::box(0, 0, 10, 10),
                                        link_rpr(slide2, "ppaction://hlinksldjump")));
    // Runs: a link without an address, one into the deck, the ends of the deck.
    decks::add_shape(deck, 1, decks::sp(16, "Odd runs",
                                        body(paragraph(run("x", link_rpr("")) + run("y", link_rpr("rId999")) +
                                                       run("z", link_rpr(slide2, "ppaction://hlinksldjump")) +
                                                       run("f", jump("firstslide")) + run("l", jump("lastslide")) +
                                                       run("p", jump("previousslide")) + run("e", jump("endshow"))))));
    decks::add_shape(deck, 1,
                     "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"17\" name=\"Connector\"/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr>"
                     "<p:spPr>" + decks::box(0, 0, 10, 10) + "</p:spPr></p:cxnSp>");
    // The frame names the chart kind only by its uri and refers to no chart part, so the "Chart."
    // entry must not depend on chart data being there.
    decks::add_shape(deck, 1,
                     "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"18\" name=\"Chart frame\"/><p:cNvGraphicFramePr/><p:nvPr/>"
                     "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic>"
                     "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/></a:graphic></p:graphicFrame>");

    pptx::Presentation prs(deck.string());
    // Index 0 here is the slide that the deck helpers call 1.
    pptx::Slide slide = prs.slides()[0];
    auto table = slide.shapes().add_table(1, 1, pptx::Inches(1), pptx::Inches(1), pptx::Inches(1), pptx::Inches(1));
    const std::string shape_link = "External link to https://example.org/shape";
    // Expected order: delete, reposition, the shape's own link, its content, then run links in
    // text order. In "Linked box" run b has no link, while a and c both jump to the next slide and
    // keep an entry each. In "Odd runs" the empty id, the unknown rId999, the jump to slide 2 and
    // endshow give nothing, which leaves first, last and previous.
    struct Case {
        const char* name;
        std::vector<Entry> want;
    } cases[] = {
        {"Linked box",
         {kDelete, kMove, e(Action::link, shape_link, "https://example.org/shape"), kText,
          e(Action::jump_next, "Jump to next slide."), e(Action::jump_next, "Jump to next slide."),
          e(Action::link, "External link to https://example.org/run?a=1&b=2", "https://example.org/run?a=1&b=2")}},
        {"Picture with sound", {kDelete, kMove, e(Action::show_image, "Show Image."), e(Action::play_audio, "Play Audio.")}},
        {"Bare", {kDelete, kMove, kText}},
        {"Opens a file", {kDelete, kMove, e(Action::link, "External link to plans/Q3 plan.docx", "plans/Q3 plan.docx"), kText}},
        {"Runs a program", {kDelete, kMove, kText}},
        {"Goes to slide 2", {kDelete, kMove, kText}},
        {"Odd runs",
         {kDelete, kMove, kText, e(Action::jump_first, "Jump to first slide."), e(Action::jump_last, "Jump to last slide."),
          e(Action::jump_previous, "Jump to previous slide.")}},
        {"Connector", {kDelete, kMove}},
        {"Chart frame", {kDelete, kMove, e(Action::chart, "Chart.")}},
    };
    auto shapes = pptx::list_shapes(slide);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shapes are found by name, so the names in the deck and in the cases must match. The
        // assertion below stops the test before the end iterator could be dereferenced.
        auto it = std::find_if(shapes.begin(), shapes.end(), [&](const pptx::Shape& s) { return s.name() == c.name; });
        ASSERT_NE(it, shapes.end());
        EXPECT_EQ(element_menu::entries(*it), c.want);
    }
    // The table is checked through the object add_table returned, as its name was not set here.
    EXPECT_EQ(element_menu::entries(table), (std::vector<Entry>{kDelete, kMove, e(Action::table, "Table.")}));
}

// The child space is 914400 wide and high and is drawn at 1828800, a scale of 2. The member at (0,
// 0) therefore lands on the group's offset, and its 457200 by 914400 becomes 914400 by 1828800.
TEST(ElementEntries, PositioningSoundsHearGroupMembersWhereTheyLie) {
    support::TempDir dir;
    const fs::path deck = dir.path / "group.pptx";
    decks::blank(deck, 1);
    // A group that doubles its member and moves it to (2, 3) inches.
    decks::add_shape(deck, 1,
                     "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"20\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
                     "<a:xfrm><a:off x=\"1828800\" y=\"2743200\"/><a:ext cx=\"1828800\" cy=\"1828800\"/><a:chOff x=\"0\" "
                     "y=\"0\"/><a:chExt cx=\"914400\" cy=\"914400\"/></a:xfrm></p:grpSpPr>" +
                         decks::sp(21, "Member", "", decks::box(0, 0, 457200, 914400)) + "</p:grpSp>");
    pptx::Presentation prs(deck.string());
    const auto shapes = positioning::snapshot(prs.slides()[0]);
    // One entry for a group with one member: the sizes below are the member's, so the group itself
    // is not listed.
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_TRUE(shapes[0].box);
    EXPECT_EQ(shapes[0].box->left, 1828800);
    EXPECT_EQ(shapes[0].box->top, 2743200);
    EXPECT_EQ(shapes[0].box->width, 914400);
    EXPECT_EQ(shapes[0].box->height, 1828800);
}

TEST(Links, AnAddressOpensIsAskedAboutOrIsRefused) {
    using K = element_menu::LinkDecision;
    // Relative addresses are joined to this folder and their dots resolved: "../shared/Q3
    // plan.docx" climbs out of talks and gives "/decks/shared/Q3 plan.docx".
    const std::string folder = "/decks/talks";
    // Web and mail addresses open directly, whatever the case of the scheme, and keep their
    // spelling. Other schemes and file paths are asked about; a Windows path is passed on as
    // written, not joined to the folder. An empty address, or one starting with a dash, which a
    // command could read as an option, is refused with an empty target.
    struct Case {
        std::string address;
        K::Kind kind;
        std::string target;
    } cases[] = {
        {"http://example.org/", K::open, "http://example.org/"},
        {"HTTPS://example.org/a?b=1&c=$(id)", K::open, "HTTPS://example.org/a?b=1&c=$(id)"},
        {"mailto:someone@example.org", K::open, "mailto:someone@example.org"},
        {"ftp://example.org/file", K::ask, "ftp://example.org/file"},
        {"file:///etc/passwd", K::ask, "file:///etc/passwd"},
        {"javascript:alert(1)", K::ask, "javascript:alert(1)"},
        {"notes.pdf", K::ask, "/decks/talks/notes.pdf"},
        {"../shared/Q3 plan.docx", K::ask, "/decks/shared/Q3 plan.docx"},
        {"/usr/share/doc/readme.txt", K::ask, "/usr/share/doc/readme.txt"},
        {"C:\\Users\\me\\plan.docx", K::ask, "C:\\Users\\me\\plan.docx"},
        {"", K::refuse, ""},
        {"-e", K::refuse, ""},
        {"--help", K::refuse, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto d = element_menu::decide_link(c.address, folder);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.target, c.target);
    }
}

// A stand-in for the desktop's handler on PATH that writes down each argument.
class DesktopOpener : public ::testing::Test {
protected:
    // Must stay the first member: bin and record are initialised from its path.
    support::TempDir dir;
    fs::path bin = dir.path / "bin", record = dir.path / "record";
    // Saved before a test changes PATH. getenv returns null for an unset variable, and a
    // std::string must not be built from null.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override { fs::create_directory(bin); }
    // PATH belongs to the whole process, so later tests would otherwise look for programs in a
    // deleted folder.
    void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

    // Installs a script that records its own name and then one line per argument. It writes to a
    // .part file and renames it, so that a reader polling for the record finds it complete. mv has
    // a full path because PATH will hold only the test's bin folder.
    void fake(const std::string& name) {
        const fs::path script = bin / name;
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' " << name << " \"$@\" > '" << record.string() << ".part'\n/bin/mv '"
                              << record.string() << ".part' '" << record.string() << "'\n";
        // The script can be started only once it has the execute permission.
        fs::permissions(script, fs::perms::owner_all);
    }

    // The opener returns before its handler is done, so this polls up to 100 times 50 ms, about 5
    // seconds. If no record appears the result is an empty string, and the caller's comparison
    // fails instead of hanging.
    std::string wait_for_record() {
        for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(record);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DesktopOpener, HandsTheAddressOverAsOneArgumentWithoutAShell) {
    fake("xdg-open");
    setenv("PATH", bin.c_str(), 1);
    const fs::path marker = dir.path / "ran";
    // Substitutions, separators, a pipe, a redirection, quotes, spaces and a wildcard: a shell
    // would act on these, while a directly started program receives them as plain text.
    const std::string address = "http://example.org/$(touch " + marker.string() + ")`touch " + marker.string() + "`;touch " +
                                marker.string() + "|x&y>z 'q\" *";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(links::open_with_desktop(address));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "it waited for the handler";
    // Splitting the address would show up as extra lines. Waiting here also matters for the checks
    // below, since a missing marker proves something only after the handler has run.
    EXPECT_EQ(wait_for_record(), "xdg-open\n" + address + "\n");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(fs::current_path() / "z"));
}

// With only gio on PATH the call must become "gio open" plus the path, its space kept within one
// argument. Once gio is removed the folder is empty and the result must be false.
TEST_F(DesktopOpener, FallsBackToGioAndSaysWhenNothingCanOpen) {
    fake("gio");
    setenv("PATH", bin.c_str(), 1);
    EXPECT_TRUE(links::open_with_desktop("/tmp/some file.pdf"));
    EXPECT_EQ(wait_for_record(), "gio\nopen\n/tmp/some file.pdf\n");
    fs::remove(bin / "gio");
    EXPECT_FALSE(links::open_with_desktop("http://example.org/"));
}

TEST_F(DesktopOpener, TestsCanTakeItsPlace) {
    std::vector<std::string> opened;
    links::set_opener([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    EXPECT_TRUE(links::open("mailto:a@b"));
    links::set_opener(nullptr);
    setenv("PATH", bin.c_str(), 1);  // no handler at all now
    EXPECT_FALSE(links::open("mailto:a@b"));
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:a@b"});
}

std::vector<unsigned char> bytes(std::initializer_list<int> v) { return std::vector<unsigned char>(v.begin(), v.end()); }

// Signature, chunk length and type, then width and height with the high byte first: 640 becomes 0,
// 0, 2, 128. It stops after these 24 bytes, so the size must be read without the rest of the
// chunk.
std::vector<unsigned char> png_header(std::uint32_t w, std::uint32_t h) {
    auto b = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
    return b;
}

TEST(PictureHeaders, FormatAndDeclaredSize) {
    using picture::Format;
    // A GIF of a 10x10 screen with two frames, 4x4 and 100x50 (extension blocks between).
    auto gif = bytes({'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0,  // 2-colour table
                      0x21, 0xF9, 4, 0, 0, 0, 0, 0,                                                // graphic control
                      0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 2, 0x4C, 0x01, 0,                        // frame 1
                      0x2C, 0, 0, 0, 0, 100, 0, 50, 0, 0, 2, 1, 0x44, 0, 0x3B});
    // A short APP0 segment has to be skipped by its length to reach the progressive frame header
    // FF C2. Height comes first there: 0x012C is 300, then 0x0258 is 600.
    auto jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC2, 0, 11, 8, 0x01, 0x2C, 0x02, 0x58, 3});
    // The height is a signed little-endian -16, which marks rows stored from the top; the pixel
    // count must use 16.
    auto bmp = bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0x20, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF});
    auto cut = png_header(1, 1);
    // Twelve bytes keep the signature but end before the width, so the format is known and the
    // size is not.
    cut.resize(12);
    // Big-endian, with the directory at offset 8. Width 7 is a 16-bit value in the first half of
    // its four-byte field; height 9 is a 32-bit value that fills its field.
    auto tiff = bytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 3, 0, 0, 0, 1, 0, 7, 0, 0, 1, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0, 9});
    // For the GIF the screen and both frames add up: 10x10, 4x4 and 100x50 give 5116, even though
    // the last frame is larger than the screen. No value means that no size could be read, which
    // differs from a size of zero.
    struct Case {
        const char* what;
        std::vector<unsigned char> b;
        Format format;
        std::optional<std::uint64_t> pixels;
    } cases[] = {
        {"png", png_header(640, 480), Format::png, 640u * 480u},
        {"huge png", png_header(20000, 20000), Format::png, 400000000u},
        {"gif frames", gif, Format::gif, 100u + 16u + 5000u},
        {"progressive jpeg", jpeg, Format::jpeg, 600u * 300u},
        {"top-down bmp", bmp, Format::bmp, 32u * 16u},
        {"big-endian tiff", tiff, Format::tiff, 7u * 9u},
        {"cut png", cut, Format::png, std::nullopt},
        {"emf", bytes({1, 0, 0, 0, 108, 0, 0, 0}), Format::none, std::nullopt},
        {"svg", bytes({'<', 's', 'v', 'g'}), Format::none, std::nullopt},
        {"empty", {}, Format::none, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(picture::sniff(c.b), c.format);
        // The expected format is passed rather than the sniffed one, so a wrong guess above does
        // not also spoil this check.
        EXPECT_EQ(picture::declared_pixels(c.format, c.b), c.pixels);
    }
    // Content types match regardless of case, and the "jpg" spelling counts as JPEG.
    EXPECT_EQ(picture::of_content_type("IMAGE/JPG"), Format::jpeg);
    EXPECT_EQ(picture::of_content_type("image/x-emf"), Format::none);
}

}  // namespace
