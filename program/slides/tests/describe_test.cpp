// Row texts of the slides list and the slide-elements list, on decks made
// through the document layer; pictures, audio and click actions are written
// into the saved slide's XML, as other programs write them.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "slides/describe.h"

namespace fs = std::filesystem;

namespace {

// Checks the row texts that describe a slide and its elements, in full and in summary form. A
// fixture deck goes through three steps: the document layer saves a bare one-slide file, Package
// rewrites members inside that zip, and the layer opens the result again for describing. The order
// matters, because the layer and libzip must not hold unsaved changes to the same file at once. A
// last test runs on decks from an outside folder and skips itself when none is there.
const std::string kNothing = "nothing. Cause: It is either empty or unsupported.";

// Owns a fresh directory for one test and removes it with its contents on destruction. Declare it
// before any presentation that uses a file inside, so that it is destroyed last.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "describe-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends
        // with them; only after it returns does tmpl hold the real name.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// ---- the package on disk ---------------------------------------------------

// Reads and rewrites members of a saved deck with libzip, apart from the
// document layer.
class Package {
public:
    // Flags of 0 open an existing archive for reading and changing. A missing file is an error
    // here, as ZIP_CREATE is not given.
    explicit Package(const std::string& path) {
        int err = 0;
        zip_ = zip_open(path.c_str(), 0, &err);
        if (!zip_) throw std::runtime_error("cannot open zip " + path);
    }
    ~Package() {
        // Discarding drops the changes that commit() has not written, so a Package that is only
        // read, or one left by an exception, leaves the file as it was.
        if (zip_) zip_discard(zip_);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        const zip_int64_t n = zip_get_num_entries(zip_, 0);
        for (zip_int64_t i = 0; i < n; ++i) out.push_back(zip_get_name(zip_, i, 0));
        return out;
    }
    std::string read(const std::string& name) const {
        // A member already rewritten is taken from memory, so a second edit starts from the result
        // of the first instead of the bytes still on disk.
        if (auto it = pending_.find(name); it != pending_.end()) return *it->second;
        zip_stat_t st;
        if (zip_stat(zip_, name.c_str(), 0, &st) != 0) throw std::runtime_error("no member " + name);
        zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
        if (!f) throw std::runtime_error("cannot read " + name);
        std::string data(st.size, '\0');
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.size)) throw std::runtime_error("short read " + name);
        return data;
    }
    void write(const std::string& name, std::string data) {
        // libzip does not copy the buffer: the last argument 0 leaves ownership here, and the
        // bytes are read only in zip_close. The string is therefore kept in pending_ until this
        // object goes.
        auto keep = std::make_shared<std::string>(std::move(data));
        pending_[name] = keep;
        zip_source_t* src = zip_source_buffer(zip_, keep->data(), keep->size(), 0);
        if (!src || zip_file_add(zip_, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src) zip_source_free(src);
            throw std::runtime_error("cannot write " + name);
        }
    }
    void commit() {
        // A failed zip_close keeps the handle alive, so zip_ is cleared only after success and the
        // destructor can still discard it. After a commit the object has no archive and must not
        // be used again.
        if (zip_close(zip_) != 0) throw std::runtime_error("cannot close zip");
        zip_ = nullptr;
    }

    // Parses a member, lets `edit` change it, and writes it back.
    void edit_xml(const std::string& name, const std::function<void(pugi::xml_document&)>& edit) {
        pugi::xml_document doc;
        const std::string text = read(name);
        if (!doc.load_buffer(text.data(), text.size())) throw std::runtime_error("bad XML in " + name);
        edit(doc);
        struct Sink : pugi::xml_writer {
            std::string s;
            void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
        } sink;
        // format_raw adds no indentation or line breaks, so the text and spacing between elements
        // stay as edit left them.
        doc.save(sink, "", pugi::format_raw);
        write(name, sink.s);
    }

private:
    zip_t* zip_ = nullptr;
    std::map<std::string, std::shared_ptr<std::string>> pending_;
};

// Walks the tree depth first and returns the first node with exactly this name, prefix included,
// as pugixml does not resolve namespaces. With no match the node is empty and tests false.
pugi::xml_node find(pugi::xml_node root, const char* name) {
    return root.find_node([&](pugi::xml_node n) { return std::string(n.name()) == name; });
}

// The one slide part of a deck with a single slide.
std::string slide_part(const Package& pkg) {
    std::string found;
    for (const auto& n : pkg.names()) {
        // Relationship files also lie under ppt/slides/, as in ppt/slides/_rels/slide1.xml.rels,
        // and are passed over. A second slide throws, so that no test silently edits the wrong
        // one.
        if (n.rfind("ppt/slides/", 0) == 0 && n.find("/_rels/") == std::string::npos &&
            n.size() > 4 && n.substr(n.size() - 4) == ".xml") {
            if (!found.empty()) throw std::runtime_error("more than one slide");
            found = n;
        }
    }
    if (found.empty()) throw std::runtime_error("no slide part");
    return found;
}

// Follows the package rule for relationship files: ppt/slides/slide1.xml gives
// ppt/slides/_rels/slide1.xml.rels.
std::string rels_of(const std::string& part) {
    const auto slash = part.rfind('/');
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

const char* const kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A 1 x 1 PNG.
const std::string kPng = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
    "\0\0\0\rIDATx\x9c" "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae" "B`\x82",
    67);

// Builds a one-slide deck: the layer writes it, then `shapes` (XML of shape
// elements) are appended to its shape tree with the relationships and parts
// they need.
struct Fixture {
    std::string shapes;                                    // appended to p:spTree
    std::vector<std::array<std::string, 4>> rels;          // id, type, target, mode
    std::map<std::string, std::string> parts;              // extra members
    std::map<std::string, std::string> defaults;           // extension -> content type
};

void write_fixture(const std::string& path, const Fixture& fx) {
    {
        pptx::Presentation prs;
        prs.slides().add_slide(prs.slide_layouts()[0]);
        prs.save(path);
    }
    Package pkg(path);
    const std::string slide = slide_part(pkg);
    pkg.edit_xml(slide, [&](pugi::xml_document& doc) {
        pugi::xml_node tree = find(doc, "p:spTree");
        if (!tree) throw std::runtime_error("no shape tree");
        // Placeholders of the layout would only add rows; the tests list
        // their own shapes.
        for (pugi::xml_node n = tree.first_child(); n;) {
            // The next sibling is taken before the removal, since remove_child destroys n. The
            // tree's own two property elements stay, as a shape tree needs them at its head.
            pugi::xml_node next = n.next_sibling();
            const std::string name = n.name();
            if (name != "p:nvGrpSpPr" && name != "p:grpSpPr") tree.remove_child(n);
            n = next;
        }
        const std::string wrapped = std::string("<w") + kNs + ">" + fx.shapes + "</w>";
        pugi::xml_document frag;
        if (!frag.load_string(wrapped.c_str())) throw std::runtime_error("bad fixture XML");
        // Only the children are copied, without the namespace declarations of the wrapper. The
        // slide's root must bind a, r and p itself, and a further prefix must be declared inside
        // the shape, as p14 is in the Sound picture.
        for (pugi::xml_node n : frag.first_child().children()) tree.append_copy(n);
    });
    if (!fx.rels.empty()) {
        pkg.edit_xml(rels_of(slide), [&](pugi::xml_document& doc) {
            // The default pugixml parse drops the XML declaration, so the first child is the root
            // element Relationships.
            pugi::xml_node root = doc.first_child();
            for (const auto& [id, type, target, mode] : fx.rels) {
                pugi::xml_node r = root.append_child("Relationship");
                r.append_attribute("Id") = id.c_str();
                r.append_attribute("Type") = type.c_str();
                r.append_attribute("Target") = target.c_str();
                if (!mode.empty()) r.append_attribute("TargetMode") = mode.c_str();
            }
        });
    }
    if (!fx.defaults.empty()) {
        pkg.edit_xml("[Content_Types].xml", [&](pugi::xml_document& doc) {
            pugi::xml_node types = doc.first_child();
            for (const auto& [ext, type] : fx.defaults) {
                // A package may hold one Default for an extension, so an entry the deck already
                // has is kept and the fixture's type for it is ignored.
                bool have = false;
                for (pugi::xml_node d : types.children("Default"))
                    have = have || std::string(d.attribute("Extension").value()) == ext;
                if (have) continue;
                pugi::xml_node d = types.prepend_child("Default");
                d.append_attribute("Extension") = ext.c_str();
                d.append_attribute("ContentType") = type.c_str();
            }
        });
    }
    // Extra parts go in as raw bytes under full member names without a leading slash, and replace
    // a member of the same name. Their content types come from fx.defaults through the extension.
    for (const auto& [name, data] : fx.parts) pkg.write(name, data);
    pkg.commit();
}

// cnv_extra lands inside p:cNvPr, so a link there belongs to the whole box, while a link in body
// belongs to one run. The arguments are pasted as XML without escaping. The size of 914400 EMU is
// one inch.
std::string text_box(int id, const std::string& name, const std::string& cnv_extra,
                     const std::string& body) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name + "\">" +
           cnv_extra + "</p:cNvPr><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
           "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
           "<p:txBody><a:bodyPr/><a:lstStyle/>" + body + "</p:txBody></p:sp>";
}

// descr_attr is a whole attribute with its leading space, not a value, so that a picture without
// alternate text and one with an empty text can both be made. nvpr holds the markup that turns the
// picture into a sound.
std::string picture(int id, const std::string& name, const std::string& descr_attr,
                    const std::string& blip_rid, const std::string& nvpr) {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name + "\"" +
           descr_attr + "/><p:cNvPicPr/><p:nvPr>" + nvpr + "</p:nvPr></p:nvPicPr>"
           "<p:blipFill><a:blip r:embed=\"" + blip_rid + "\"/><a:stretch><a:fillRect/></a:stretch>"
           "</p:blipFill><p:spPr><a:xfrm><a:off x=\"914400\" y=\"0\"/><a:ext cx=\"914400\" "
           "cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
}

Fixture kinds_fixture() {
    Fixture fx;
    fx.defaults = {{"png", "image/png"}, {"mp3", "audio/mpeg"}};
    // The sound is just 64 letters M. Its row must come from the relationships and markup, as the
    // bytes cannot be played.
    fx.parts = {{"ppt/media/fixture1.png", kPng}, {"ppt/media/fixture2.mp3", std::string(64, 'M')}};
    fx.rels = {
        {"rIdImg", kRel + "image", "../media/fixture1.png", ""},
        {"rIdWeb", kRel + "hyperlink", "https://example.com/a", "External"},
        {"rIdRun", kRel + "hyperlink", "https://example.com/b", "External"},
        {"rIdAudio", kRel + "audio", "../media/fixture2.mp3", ""},
        {"rIdMedia", "http://schemas.microsoft.com/office/2007/relationships/media",
         "../media/fixture2.mp3", ""},
    };
    // The run counts matter to the test on saved run properties. Plain text has 3 runs, Linked box
    // 1, Run links 4 and Grouped 1, which makes 9. Three runs in Run links have a:rPr, so 6 are
    // bare. A run added here changes both numbers there.
    fx.shapes =
        text_box(10, "Plain text", "", "<a:p><a:r><a:t>Hello</a:t></a:r></a:p>"
                 "<a:p><a:r><a:t>two</a:t></a:r><a:r><a:t> runs</a:t></a:r></a:p>") +
        text_box(11, "Empty text", "", "<a:p/>") +
        text_box(12, "Linked box", "<a:hlinkClick r:id=\"rIdWeb\"/>",
                 "<a:p><a:r><a:t>Go</a:t></a:r></a:p>") +
        text_box(13, "Run links", "",
                 "<a:p><a:r><a:t>plain </a:t></a:r>"
                 "<a:r><a:rPr lang=\"en-US\"><a:hlinkClick r:id=\"rIdRun\"/></a:rPr><a:t>web </a:t></a:r>"
                 "<a:r><a:rPr><a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/>"
                 "</a:rPr><a:t>next</a:t></a:r></a:p>"
                 "<a:p><a:r><a:rPr><a:hlinkClick r:id=\"\" "
                 "action=\"ppaction://hlinkshowjump?jump=firstslide\"/></a:rPr><a:t>first</a:t></a:r></a:p>") +
        picture(20, "No alt", "", "rIdImg", "") +
        picture(21, "Empty alt", " descr=\"\"", "rIdImg", "") +
        picture(22, "Messy alt", " descr=\"A cat, , ,\"", "rIdImg", "") +
        picture(23, "Sound", " descr=\"speaker\"", "rIdImg",
                "<a:audioFile r:link=\"rIdAudio\"/><p:extLst><p:ext "
                "uri=\"{DAA4B4D4-6D71-4841-9C94-3DE7FCFB9230}\"><p14:media "
                "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" "
                "r:embed=\"rIdMedia\"/></p:ext></p:extLst>") +
        // A shape without a text body (an empty text frame all the same), and
        // a connector: no kind at all.
        "<p:sp><p:nvSpPr><p:cNvPr id=\"30\" name=\"Bare shape\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
        "<p:spPr><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom></p:spPr></p:sp>"
        "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"31\" name=\"Connector\"/><p:cNvCxnSpPr/><p:nvPr/>"
        "</p:nvCxnSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></a:xfrm>"
        "<a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom></p:spPr></p:cxnSp>"
        // A group: its member is listed, and described like any other.
        "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"40\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/>"
        "</p:nvGrpSpPr><p:grpSpPr/>" +
        text_box(41, "Grouped", "", "<a:p><a:r><a:t>inside</a:t></a:r></a:p>") + "</p:grpSp>";
    return fx;
}

std::map<std::string, pptx::Shape> by_name(const pptx::Slide& slide) {
    std::map<std::string, pptx::Shape> out;
    // emplace keeps the first shape of a name and drops later ones, so names in a deck under test
    // should be unique; comparing the size with the expected count shows a loss.
    for (const pptx::Shape& s : pptx::list_shapes(slide)) out.emplace(s.name(), s);
    return out;
}

// ---- slides list -----------------------------------------------------------

TEST(SlideRowText, NameOrNumber) {
    pptx::Presentation prs;
    for (int i = 0; i < 4; ++i) prs.slides().add_slide(prs.slide_layouts()[0]);
    prs.slides()[0].set_name("Welcome");
    // A single space is a name: the number is used only for an empty one. Rows count from 0 and
    // the text from 1, so row 1 without a name reads Slide 2.
    prs.slides()[2].set_name(" ");
    const std::vector<std::string> want = {"Welcome", "Slide 2", " ", "Slide 4"};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(slides::slide_row_text(prs.slides()[i], i), want[i]) << "slide " << i;
    }
    // The number comes from the row, not from the slide.
    EXPECT_EQ(slides::slide_row_text(prs.slides()[1], 11), "Slide 12");
}

// ---- slide-elements list ---------------------------------------------------

struct RowCase {
    const char* name;
    std::string full;
    std::string summary;
};

TEST(ElementDescription, RowsOfEveryKind) {
    TempDir dir;
    const std::string deck = dir / "kinds.pptx";
    write_fixture(deck, kinds_fixture());
    pptx::Presentation prs(deck);
    const auto shapes = by_name(prs.slides()[0]);

    // The text ends at the colon without a space. A missing and an empty alternate text therefore
    // give the same row, and the messy one adds a space and A cat, with its trailing commas and
    // blanks cut off.
    const std::string img = "image, File name: fixture1.png, alternate text:";
    // The full text shows the element's own text if it has a text frame, even an empty one, and
    // falls back to the kinds otherwise. In the summary a link on the shape comes before text, and
    // links on runs come after it, one word for each linked run.
    const std::vector<RowCase> cases = {
        {"Plain text", "Plain text: Hello\ntwo runs", "Plain text: contains text"},
        {"Empty text", "Empty text: ", "Empty text: contains text"},
        {"Linked box", "Linked box: Go", "Linked box: contains link, text"},
        {"Run links", "Run links: plain web next\nfirst", "Run links: contains text, link, link, link"},
        {"No alt", "No alt: contains " + img, "No alt: contains " + img},
        {"Empty alt", "Empty alt: contains " + img, "Empty alt: contains " + img},
        {"Messy alt", "Messy alt: contains " + img + " A cat", "Messy alt: contains " + img + " A cat"},
        {"Sound", "Sound: contains audio", "Sound: contains audio"},
        {"Bare shape", "Bare shape: ", "Bare shape: contains text"},
        {"Connector", "Connector: contains " + kNothing, "Connector: contains " + kNothing},
        {"Grouped", "Grouped: inside", "Grouped: contains text"},
    };
    // Four boxes, four pictures, the bare shape, the connector and the group's member make 11. A
    // lost duplicate name would also show up here.
    EXPECT_EQ(shapes.size(), cases.size()) << "the group itself is no row";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto it = shapes.find(c.name);
        ASSERT_NE(it, shapes.end());
        EXPECT_EQ(slides::element_description(it->second, false), c.full);
        EXPECT_EQ(slides::element_description(it->second, true), c.summary);
    }
}

TEST(ElementDescription, TablesAndNewTextBoxes) {
    pptx::Presentation prs;
    pptx::Slide slide = prs.slides().add_slide(prs.slide_layouts()[0]);
    for (pptx::Shape s : slide.placeholders()) s.delete_shape();
    pptx::Shape box = slide.shapes().add_textbox(pptx::Inches(1), pptx::Inches(1), pptx::Inches(2),
                                                 pptx::Inches(2));
    box.set_name("Box");
    box.set_text("first\nsecond");
    pptx::Shape table = slide.shapes().add_table(2, 2, pptx::Inches(1), pptx::Inches(4),
                                                 pptx::Inches(4), pptx::Inches(1));
    table.set_name("Grid");
    EXPECT_EQ(slides::element_description(box, false), "Box: first\nsecond");
    EXPECT_EQ(slides::element_description(box, true), "Box: contains text");
    // A table has no text of its own: the full row falls back to its kinds.
    EXPECT_EQ(slides::element_description(table, false), "Grid: contains table");
    EXPECT_EQ(slides::element_description(table, true), "Grid: contains table");
    EXPECT_EQ(slides::kinds_text(table), "table");
}

// Describing reads every run's click action through its properties element,
// so listing a slide gives each run one; the next save writes them.
TEST(ElementDescription, ListingAddsRunPropertiesThatAreSaved) {
    TempDir dir;
    const std::string deck = dir / "kinds.pptx";
    write_fixture(deck, kinds_fixture());

    // Counts on the saved file with pugixml alone, because a look through the describing code
    // could itself add the elements being counted.
    auto runs_without_properties = [](const std::string& path) {
        Package pkg(path);
        pugi::xml_document doc;
        const std::string xml = pkg.read(slide_part(pkg));
        doc.load_buffer(xml.data(), xml.size());
        int runs = 0, bare = 0;
        for (pugi::xpath_node r : doc.select_nodes("//a:r")) {
            ++runs;
            if (std::string(r.node().first_child().name()) != "a:rPr") ++bare;
        }
        return std::pair{runs, bare};
    };
    const auto [runs, bare] = runs_without_properties(deck);
    // Both numbers are fixed before the real checks: with no bare run in the source, the later
    // zero would prove nothing.
    ASSERT_EQ(runs, 9);
    ASSERT_EQ(bare, 6) << "the fixture has runs without properties";

    {  // Saving alone changes nothing.
        pptx::Presentation prs(deck);
        prs.save(dir / "untouched.pptx");
    }
    EXPECT_EQ(runs_without_properties(dir / "untouched.pptx").second, 6);

    // Each mode starts from the original deck, so that neither can profit from the properties the
    // other has added.
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary mode" : "full mode");
        const std::string out = dir / (summary ? "summary.pptx" : "full.pptx");
        {
            pptx::Presentation prs(deck);
            for (const pptx::Shape& s : pptx::list_shapes(prs.slides()[0]))
                slides::element_description(s, summary);
            prs.save(out);
        }
        // The run count stays 9 while the bare ones go from 6 to 0: properties are added, but no
        // run is.
        EXPECT_EQ(runs_without_properties(out), std::pair(9, 0));
        // The rows read the same from the saved deck.
        pptx::Presentation again(out);
        const auto shapes = by_name(again.slides()[0]);
        EXPECT_EQ(slides::element_description(shapes.at("Run links"), true),
                  "Run links: contains text, link, link, link");
        EXPECT_EQ(slides::element_description(shapes.at("Plain text"), false),
                  "Plain text: Hello\ntwo runs");
    }
}

// ---- decks made by other programs -----------------------------------------

std::string corpus_dir() {
    if (const char* env = std::getenv("VANDREL_CORPUS")) return env;
    return VANDREL_CORPUS_DEFAULT;
}

TEST(ElementDescription, RealDecks) {
    const std::string corpus = corpus_dir();
    struct Real {
        const char* deck;
        std::size_t slide;
        const char* shape;
        std::string summary;
    };
    const std::vector<Real> cases = {
        {"poi-EmbeddedAudio.pptx", 0, "sample-3s.mp3", "sample-3s.mp3: contains audio"},
        {"pypptx-ext-rels.pptx", 0, "TextBox 1", "TextBox 1: contains text, link"},
        {"pypptx-act-props.pptm", 2, "Rounded Rectangle 11",
         "Rounded Rectangle 11: contains link, text"},
        {"pypptx-act-props.pptm", 2, "Rounded Rectangle 1", "Rounded Rectangle 1: contains text"},
        // A slide jump on the shape has no address: no link word.
        {"pypptx-act-props.pptm", 2, "Rounded Rectangle 2", "Rounded Rectangle 2: contains text"},
        {"pypptx-act-props.pptm", 2, "17 Her Majesty", "17 Her Majesty: contains audio"},
        {"poi-pie-chart.pptx", 0, "Chart 1", "Chart 1: contains chart"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        const std::string path = (fs::path(corpus) / c.deck).string();
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(c.deck + std::string(" / ") + c.shape);
        ++ran;
        pptx::Presentation prs(path);
        const auto shapes = by_name(prs.slides()[c.slide]);
        auto it = shapes.find(c.shape);
        ASSERT_NE(it, shapes.end());
        EXPECT_EQ(slides::element_description(it->second, true), c.summary);
    }
    // Decks that are absent are passed over, so part of the corpus is enough. Without this skip, a
    // run that found no deck would count as passed though it checked nothing.
    if (ran == 0) GTEST_SKIP() << "no corpus at " << corpus << " (set VANDREL_CORPUS)";
}

}  // namespace
