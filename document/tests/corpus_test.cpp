// Real decks made by other programs: open, list, save, reopen, compare.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "support.h"

using namespace testsupport;

namespace {

// Just enough JSON to read the reference views.
struct Json {
    enum Kind { Null, Bool, Num, Str, Arr, Obj } kind = Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> a;
    // `alternate` stays out of the comparison: it records where a shape was read from and serves
    // as a filter in the reference test. Everything else must match exactly, including position
    // and size as integers.
    std::vector<std::string> keys;
    std::vector<Json> vals;
    // A missing key gives a shared null value instead of throwing, so lookups can be chained:
    // `ref["ok"].b` is false and `ref["slides"].a` is empty when the key is absent. The search is
    // linear, and the first of two equal keys wins.
    const Json& operator[](const std::string& k) const {
        static const Json none;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == k) return vals[i];
        return none;
    }
};

struct JsonParser {
    // Held by reference, so the string must outlive the parser. The caller keeps the text in a
    // local variable rather than passing a temporary.
    const std::string& t;
    std::size_t i = 0;
    void ws() {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    }
    // Expects `i` on the opening quote and leaves it just past the closing one. Escapes are
    // decoded and the result is UTF-8.
    std::string str() {
        std::string out;
        ++i;
        while (i < t.size() && t[i] != '"') {
            if (t[i] == '\\') {
                // Steps from the backslash to the escape letter. Each branch leaves `i` on the
                // last character it used, so the shared `++i` below moves on to the next one.
                char e = t[++i];
                if (e == 'u') {
                    unsigned cp = std::stoul(t.substr(i + 1, 4), nullptr, 16);
                    i += 4;
                    // `i` is now on the last hex digit, so a second escape has its backslash at i
                    // + 1 and its digits from i + 3. The two halves join into one code point: D83D
                    // and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Adding 6 lands on
                    // the last digit of the second half.
                    if (cp >= 0xD800 && cp < 0xDC00 && t[i + 1] == '\\') {
                        unsigned lo = std::stoul(t.substr(i + 3, 4), nullptr, 16);
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        i += 6;
                    }
                    // UTF-8 by size of code point, one to four bytes. Shifts bind tighter than `&`
                    // and `|`, so 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                    if (cp < 0x80) out += char(cp);
                    else if (cp < 0x800) out += char(0xC0 | cp >> 6), out += char(0x80 | (cp & 63));
                    else if (cp < 0x10000)
                        out += char(0xE0 | cp >> 12), out += char(0x80 | (cp >> 6 & 63)), out += char(0x80 | (cp & 63));
                    else
                        out += char(0xF0 | cp >> 18), out += char(0x80 | (cp >> 12 & 63)), out += char(0x80 | (cp >> 6 & 63)),
                            out += char(0x80 | (cp & 63));
                } else
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
                ++i;
            } else
                out += t[i++];
        }
        ++i;
        return out;
    }
    // Recursive descent: the first character after white space picks the kind, and `i` ends just
    // past the value. Input is taken to be well-formed JSON, since separators are stepped over
    // without being checked.
    Json value() {
        ws();
        Json j;
        char c = t[i];
        if (c == '{') {
            j.kind = Json::Obj;
            ++i;
            ws();
            // An empty object has to return here, because the loop below starts by reading a key.
            if (t[i] == '}') return ++i, j;
            while (true) {
                ws();
                std::string k = str();
                ws();
                ++i;  // :
                j.keys.push_back(k);
                j.vals.push_back(value());
                ws();
                // Consumes the separator either way: a closing brace ends the object, a comma goes
                // round for the next key.
                if (t[i++] == '}') break;
            }
        } else if (c == '[') {
            j.kind = Json::Arr;
            ++i;
            ws();
            if (t[i] == ']') return ++i, j;
            while (true) {
                j.a.push_back(value());
                ws();
                if (t[i++] == ']') break;
            }
        } else if (c == '"') {
            j.kind = Json::Str;
            j.s = str();
        } else if (t.compare(i, 4, "true") == 0) {
            j.kind = Json::Bool, j.b = true, i += 4;
        } else if (t.compare(i, 5, "false") == 0) {
            j.kind = Json::Bool, i += 5;
        } else if (t.compare(i, 4, "null") == 0) {
            // The kind is left at its default, Null, so an explicit null and a missing key look
            // the same to callers.
            i += 4;
        } else {
            j.kind = Json::Num;
            std::size_t used = 0;
            // `stod` stops at the first character that is no part of a number, and `used` says how
            // far to advance. The 40-character slice avoids copying the rest of the text for each
            // number.
            j.n = std::stod(t.substr(i, 40), &used);
            i += used;
        }
        return j;
    }
};

struct Listed {
    std::string name;
    int type;
    std::int64_t l, t, w, h;
    std::string text;
    bool alternate;  // read from an mc:AlternateContent branch
    bool operator==(const Listed& o) const {
        return name == o.name && type == o.type && l == o.l && t == o.t && w == o.w && h == o.h && text == o.text;
    }
};

// Spells kinds the way the reference views do, so the two can be compared as strings. A number
// without a case becomes "?" plus its digits, which shows up readably in a failure.
std::string type_name(int t) {
    switch (static_cast<pptx::ShapeType>(t)) {
        case pptx::ShapeType::AUTO_SHAPE: return "AUTO_SHAPE";
        case pptx::ShapeType::CHART: return "CHART";
        case pptx::ShapeType::FREEFORM: return "FREEFORM";
        case pptx::ShapeType::GROUP: return "GROUP";
        case pptx::ShapeType::EMBEDDED_OLE_OBJECT: return "EMBEDDED_OLE_OBJECT";
        case pptx::ShapeType::LINE: return "LINE";
        case pptx::ShapeType::MEDIA: return "MEDIA";
        case pptx::ShapeType::PICTURE: return "PICTURE";
        case pptx::ShapeType::PLACEHOLDER: return "PLACEHOLDER";
        case pptx::ShapeType::TEXT_BOX: return "TEXT_BOX";
        case pptx::ShapeType::TABLE: return "TABLE";
        case pptx::ShapeType::GRAPHIC_FRAME: return "GRAPHIC_FRAME";
        default: return "?" + std::to_string(t);
    }
}

// Walks from the shape's parent up to the root, so a shape nested in groups inside such a block
// counts too.
bool in_alternate(const pptx::Shape& s) {
    for (auto p = s.node_->x.parent(); p; p = p.parent())
        if (pptx::detail::local(p) == "AlternateContent") return true;
    return false;
}

// One inner list per slide, empty for a slide without shapes, so the outer index is the slide
// index. A shape with no text frame gets empty text.
std::vector<std::vector<Listed>> list_all(pptx::Presentation& p) {
    std::vector<std::vector<Listed>> out;
    for (std::size_t i = 0; i < p.slides().size(); ++i) {
        std::vector<Listed> v;
        for (auto& s : pptx::list_shapes(p.slides()[i]))
            v.push_back({s.name(), s.shape_type_number(), s.left(), s.top(), s.width(), s.height(),
                         s.has_text_frame() ? s.text() : std::string(), in_alternate(s)});
        out.push_back(std::move(v));
    }
    return out;
}

// Picks decks by file name: `good` selects those without either marker word, and false selects
// those with one. Subfolders, such as the one with the reference views, are not regular files and
// drop out.
std::vector<std::string> decks(bool good) {
    std::vector<std::string> v;
    auto dir = corpus_dir();
    if (dir.empty()) return v;
    for (auto& e : fs::directory_iterator(dir)) {
        auto n = e.path().filename().string();
        if (!e.is_regular_file() || n == "README.md") continue;
        bool bad = n.find("clusterfuzz") != std::string::npos || n.find("protected") != std::string::npos;
        if (bad != good) v.push_back(n);
    }
    // Directory order is unspecified; sorting keeps the order of the tests the same between runs
    // and machines.
    std::sort(v.begin(), v.end());
    return v;
}

class CorpusDeck : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies can rely on `path`
        // being set.
        if (corpus_dir().empty()) GTEST_SKIP() << "corpus not found (set VANDREL_CORPUS or place ../shared/corpus)";
        path = (corpus_dir() / GetParam()).string();
    }
    std::string path;
    TempDir tmp;
};

TEST_P(CorpusDeck, RoundTripKeepsEveryPartAndEveryShape) {
    // Filled inside the block and used after it, so the first Presentation is gone before the
    // saved file is opened and compared.
    std::vector<std::vector<Listed>> before;
    {
        pptx::Presentation p(path);
        before = list_all(p);
        p.save(tmp / "out.pptx");
    }
    pptx::Presentation q(tmp / "out.pptx");
    EXPECT_EQ(list_all(q), before);
    // Folder entries, whose names end in a slash, are dropped from the original so that the counts
    // below compare files.
    auto a = zip_members(path), b = zip_members(tmp / "out.pptx");
    for (auto it = a.begin(); it != a.end();)
        it = (!it->first.empty() && it->first.back() == '/') ? a.erase(it) : std::next(it);
    // Equal counts, plus every original name being found in the copy, mean that both packages hold
    // the same set of names.
    ASSERT_EQ(a.size(), b.size());
    for (auto& [name, data] : a) {
        // Must stop the test here, since `b[name]` would otherwise insert an empty member.
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary parts.
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(b[name] == data) << name << " changed though nobody touched it";
    }
}

TEST_P(CorpusDeck, EditedSlideChangesOnlyItsPart) {
    pptx::Presentation p(path);
    if (p.slides().size() == 0) GTEST_SKIP() << "no slides";
    auto slide = p.slides()[0];
    // Used below to leave the edited slide out of the byte comparison, so it has to be spelled
    // like the zip member names.
    std::string part = slide.part_->part->name;
    std::size_t runs = 0;
    for (auto& s : pptx::list_shapes(slide))
        if (s.has_text_frame())
            for (auto& para : s.text_frame().paragraphs())
                for (auto& r : para.runs()) {
                    // The edit is `get_or_add_rPr`, which gives the run an rPr if it has none; the
                    // result of `action()` is thrown away. The listing compared later must not
                    // change because of it.
                    pptx::ActionSetting(r.get_or_add_rPr(), s).action();
                    ++runs;
                }
    auto before = list_all(p);
    p.save(tmp / "edited.pptx");
    pptx::Presentation q(tmp / "edited.pptx");
    EXPECT_EQ(list_all(q), before);
    auto a = zip_members(path), b = zip_members(tmp / "edited.pptx");
    for (auto& [name, data] : b) {
        if (name == part) continue;
        // Members found in both packages are compared; a name new in the saved file is let
        // through.
        if (a.count(name)) EXPECT_TRUE(a[name] == data) << name;
    }
    // Each run adds 0 or 1. Reaching the number of runs touched before saving shows that the added
    // elements were written out and read back.
    std::size_t with_rpr = 0;
    for (auto& s : pptx::list_shapes(q.slides()[0]))
        if (s.has_text_frame())
            for (auto& para : s.text_frame().paragraphs())
                for (auto& r : para.runs()) with_rpr += bool(pptx::detail::child(r.node_->x, "rPr"));
    EXPECT_EQ(with_rpr, runs);
}

// A table against the reference view: its rows of texts, null where a merge
// covers the cell.
void expect_same_cells(const pptx::Shape& shape, const Json& ref) {
    // The ASSERTs return from this helper, not from the calling test, which goes on to the next
    // shape.
    ASSERT_TRUE(shape.has_table()) << shape.name();
    auto t = shape.table();
    ASSERT_EQ(t.rows(), static_cast<std::size_t>(ref["rows"].n)) << shape.name();
    ASSERT_EQ(t.columns(), static_cast<std::size_t>(ref["cols"].n)) << shape.name();
    for (std::size_t r = 0; r < t.rows(); ++r)
        for (std::size_t c = 0; c < t.columns(); ++c) {
            // `at` throws if the reference grid is smaller than its own row and column counts
            // claim, which fails the test instead of reading past the end.
            const Json& cell = ref["cells"].a.at(r).a.at(c);
            // A covered cell keeps what its own element holds (usually nothing).
            if (cell.kind == Json::Str) EXPECT_EQ(t.cell(r, c).text(), cell.s) << shape.name() << " " << r << "," << c;
            else EXPECT_NO_THROW(t.cell(r, c).text());
        }
}

TEST_P(CorpusDeck, MatchesTheIndependentReader) {
    // The full deck name is kept, so deck.pptx is matched with deck.pptx.json.
    auto ref_path = corpus_dir() / "reference" / (GetParam() + ".json");
    if (!fs::exists(ref_path)) GTEST_SKIP() << "no reference view";
    std::string text = read_file(ref_path);
    JsonParser jp{text};
    Json ref = jp.value();
    if (!ref["ok"].b) GTEST_SKIP() << "the reference reader could not read it either";
    pptx::Presentation p(path);
    EXPECT_EQ(p.slide_width(), static_cast<std::int64_t>(ref["slide_width"].n));
    auto ours = list_all(p);
    // Has to be an ASSERT, because the loop uses one index for both lists.
    ASSERT_EQ(ours.size(), ref["slides"].a.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const Json& slide = ref["slides"].a[i];
        EXPECT_EQ(p.slides()[i].slide_id(), static_cast<std::uint32_t>(slide["slide_id"].n));
        EXPECT_EQ(p.slides()[i].slide_layout().name(), slide["layout"].s) << "slide " << i + 1;
        // The other reader skips shapes held in alternate-content blocks; we read their fallback.
        std::vector<Listed> plain;
        for (auto& s : ours[i])
            if (!s.alternate) plain.push_back(s);
        // Filled with the same filter and in the same order as `plain`, so index k means the same
        // shape in both. It holds shapes of every kind, not just tables; change both filters
        // together.
        std::vector<pptx::Shape> tables;  // the shapes of `plain`
        for (auto& s : pptx::list_shapes(p.slides()[i]))
            if (!in_alternate(s)) tables.push_back(s);
        std::vector<Json> shapes;  // it lists groups too; we list only their members
        for (auto& r : slide["shapes"].a)
            if (r["shape_type"].s != "GROUP") shapes.push_back(r);
        // Shapes are paired by position, so one extra or missing shape would misalign all that
        // follow; the slide is not compared unless the counts agree.
        ASSERT_EQ(plain.size(), shapes.size()) << "slide " << i + 1;
        for (std::size_t k = 0; k < plain.size(); ++k) {
            const Json& r = shapes[k];
            EXPECT_EQ(plain[k].name, r["name"].s) << "slide " << i + 1 << " shape " << k;
            // It names no kind for SmartArt and the like, and calls media pictures.
            std::string kind = type_name(plain[k].type), theirs = r["shape_type"].s;
            if (!theirs.empty() && !(kind == "MEDIA" && theirs == "PICTURE"))
                EXPECT_EQ(kind, theirs) << "slide " << i + 1 << " " << plain[k].name;
            // A null or absent position in the reference skips these checks.
            if (r["left"].kind == Json::Num) {
                EXPECT_EQ(plain[k].l, static_cast<std::int64_t>(r["left"].n)) << plain[k].name;
                EXPECT_EQ(plain[k].w, static_cast<std::int64_t>(r["width"].n)) << plain[k].name;
            }
            // Null means the reference has no text to compare, while an empty string is compared
            // and must match an empty text.
            if (r["text"].kind == Json::Str) {
                std::string mine = plain[k].text;
                EXPECT_EQ(mine, r["text"].s) << "slide " << i + 1 << " " << plain[k].name;
            }
            if (r["table"].kind == Json::Obj) expect_same_cells(tables[k], r["table"]);
        }
    }
}

// Internal relationship targets that name no member, and members no content type covers.
std::pair<std::set<std::string>, std::set<std::string>> package_faults(const std::string& path) {
    // Reads the zip directly instead of through Presentation, so the result does not depend on the
    // model that wrote the file. Real decks can have such faults from the start, so callers
    // compare the sets from before and after.
    auto m = zip_members(path);
    std::set<std::string> dangling, untyped;
    pugi::xml_document ct;
    ct.load_string(m["[Content_Types].xml"].c_str());
    std::set<std::string> defaults, overrides;
    for (auto e : ct.document_element().children()) {
        // Extensions and part names are lowered here and at each lookup, so a difference in case
        // is not reported as a fault.
        if (std::string_view(e.name()) == "Default") defaults.insert(pptx::detail::lower(e.attribute("Extension").value()));
        if (std::string_view(e.name()) == "Override") overrides.insert(pptx::detail::lower(e.attribute("PartName").value()));
    }
    std::set<std::string> lowered;
    for (auto& [name, data] : m) lowered.insert(pptx::detail::lower(name));
    for (auto& [name, data] : m) {
        if (name == "[Content_Types].xml" || name.back() == '/') continue;
        auto dot = name.rfind('.');
        // A name without a dot gets an empty extension, which leaves an Override as its usual
        // cover.
        std::string ext = dot == std::string::npos ? "" : pptx::detail::lower(name.substr(dot + 1));
        // Override names start with a slash and zip names do not, hence the one added for the
        // lookup.
        if (!defaults.count(ext) && !overrides.count(pptx::detail::lower("/" + name))) untyped.insert(name);
        auto slash = name.rfind("_rels/");
        if (slash == std::string::npos || name.size() < 5 || name.compare(name.size() - 5, 5, ".rels") != 0) continue;
        // Finds the part that owns the relationships, by cutting out the 6 characters of "_rels/"
        // and the 5 of ".rels": ppt/slides/_rels/slide1.xml.rels becomes ppt/slides/slide1.xml.
        // For _rels/.rels the result is empty, as the package itself is the owner.
        std::string source = name.substr(0, slash) + name.substr(slash + 6, name.size() - slash - 6 - 5);
        pugi::xml_document d;
        d.load_buffer(data.data(), data.size());
        for (auto r : d.document_element().children()) {
            // External targets point outside the package, so there is no member to look for.
            if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
            std::string t = pptx::detail::resolve(source, r.attribute("Target").value());
            // The entry keeps the target as written, because the caller matches these strings
            // between two packages; an old fault written differently after a save would count as
            // new.
            if (!lowered.count(pptx::detail::lower(t))) dangling.insert(name + " -> " + r.attribute("Target").value());
        }
    }
    return {dangling, untyped};
}

TEST_P(CorpusDeck, MovingAndDeletingSlidesKeepsThePackageWhole) {
    pptx::Presentation p(path);
    std::size_t n = p.slides().size();
    if (n == 0) GTEST_SKIP() << "no slides";
    auto before = package_faults(path);
    // Skipped for a single slide, where there is nothing to reorder. The delete below fetches
    // slide 0 afresh, after the order has changed.
    if (n > 1) p.move_slide(p.slides()[0], n);
    p.delete_slide(p.slides()[0]);
    p.save(tmp / "changed.pptx");
    pptx::Presentation q(tmp / "changed.pptx");
    // With one slide this expects an empty deck. Zero was skipped above, so n - 1 cannot wrap.
    EXPECT_EQ(q.slides().size(), n - 1);
    auto after = package_faults(tmp / "changed.pptx");
    // Faults the deck already had are allowed; one that appears after the move and delete fails.
    for (auto& d : after.first) EXPECT_TRUE(before.first.count(d)) << "new dangling relationship " << d;
    for (auto& u : after.second) EXPECT_TRUE(before.second.count(u)) << "no content type for " << u;
}

INSTANTIATE_TEST_SUITE_P(Decks, CorpusDeck, ::testing::ValuesIn(decks(true)), [](const auto& info) {
    // Test names may hold letters, digits and underscores, so my-deck.pptx becomes my_deck_pptx.
    // Two decks that differ just in punctuation would get the same name, which GoogleTest rejects.
    std::string n = info.param;
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST(CorpusInvalid, DamagedAndEncryptedDecksFailClearly) {
    if (corpus_dir().empty()) GTEST_SKIP() << "corpus not found";
    auto bad = decks(false);
    // Adding or removing a damaged or protected deck means changing this count; it also keeps the
    // loop from passing on an empty list.
    ASSERT_EQ(bad.size(), 3u);
    for (auto& n : bad) {
        try {
            pptx::Presentation p((corpus_dir() / n).string());
            // Reached when the constructor did not throw. It records a failure and lets the loop
            // go on to the next deck.
            ADD_FAILURE() << n << " opened";
        } catch (const pptx::Error& e) {
            // Another exception type would escape the handler and fail the test. The wording is
            // checked too, so changing either message in the library means changing it here.
            std::string msg = e.what();
            EXPECT_FALSE(msg.empty());
            if (n.find("protected") != std::string::npos) EXPECT_NE(msg.find("encrypted or password-protected"), std::string::npos) << msg;
            else EXPECT_NE(msg.find("not a presentation"), std::string::npos) << msg;
        }
    }
}

}  // namespace
