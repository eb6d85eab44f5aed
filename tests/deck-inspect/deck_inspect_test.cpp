// deck-inspect: its JSON text, what it reads from a deck made here, and the
// command line's exit statuses and streams.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "inspect.h"
#include "json_text.h"
#include "mini_json.h"
#include "pptx/pptx.h"

namespace fs = std::filesystem;

namespace {

// ---- JSON text -------------------------------------------------------------

struct EscapeCase {
    // Label streamed into the assertion, so a failing row of the table can be told from the
    // others.
    const char* what;
    // A std::string and not a char pointer, because the "other controls" row starts with a NUL
    // byte and has to give its length, 4.
    std::string in;
    std::string out;
};

TEST(JsonText, EscapesAndReplaces) {
    // The number of U+FFFD in an expected text tells how many pieces the bad bytes were cut into.
    // "\xe0\x80\xaf" gives three, since 0x80 may not follow 0xE0 and each byte then stands alone.
    // "\xe2\x82" gives one, since it is the proper start of a three-byte character that was cut
    // short. The character after a cut-off sequence must survive, as the Q and the quote do in the
    // last two rows.
    const std::vector<EscapeCase> cases = {
        {"plain", "Title 1", "\"Title 1\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other controls", std::string("\x00\x01\x0b\x1f", 4), "\"\\u0000\\u0001\\u000b\\u001f\""},
        {"DEL stays", "\x7f", "\"\x7f\""},
        {"two-byte", "\xc3\xbc", "\"\xc3\xbc\""},
        {"three-byte", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {"four-byte", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        {"top of range", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        {"lone continuation", "a\x80z", "\"a\xef\xbf\xbdz\""},
        {"bad lead bytes", "\xc0\xc1\xf5\xff", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"overlong three-byte", "\xe0\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"truncated at end", "x\xe2\x82", "\"x\xef\xbf\xbd\""},
        {"truncated before ASCII", "\xf0\x9f\x98Q", "\"\xef\xbf\xbdQ\""},
        {"truncated before quote", "\xe2\"", "\"\xef\xbf\xbd\\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deck_inspect::json_string(c.in), c.out) << c.what;
    }
}

// Whatever the bytes, the literal is valid JSON, and valid UTF-8 comes back
// unchanged.
TEST(JsonText, AnyBytesGiveValidJson) {
    // The seed is fixed, so the same build goes through the same inputs on every run, and the
    // round number in the message is enough to find a failing one again.
    std::mt19937 rng(12345);
    // Length 0 is included, so the empty string comes up too. pick decides for each byte which of
    // two sources it is drawn from.
    std::uniform_int_distribution<int> len(0, 12), byte(0, 255), pick(0, 3);
    // Bytes at the edges of the encoder's decisions: controls, the two escaped characters,
    // continuation bytes, and lead bytes with special rules. Evenly drawn bytes would seldom put
    // these next to each other.
    const unsigned char favourites[] = {0x00, 0x1f, '"', '\\', 0x80, 0xbf, 0xc2, 0xe0, 0xed,
                                        0xf0, 0xf4, 0xff, 'a'};
    for (int round = 0; round < 20000; ++round) {
        std::string in;
        const int n = len(rng);
        // pick gives 0 to 3. A non-zero result takes a byte from the full range, and 0, about one
        // time in four, takes one of the 13 favourites.
        for (int k = 0; k < n; ++k) {
            in += static_cast<char>(pick(rng) ? byte(rng) : favourites[byte(rng) % sizeof favourites]);
        }
        const std::string lit = deck_inspect::json_string(in);
        mini_json::Value v;
        // An assertion that ends the test, because after a failed parse v would still be null and
        // v.str() below would throw.
        ASSERT_NO_THROW(v = mini_json::parse(lit)) << "input bytes of round " << round;
        // Re-encoding the decoded text gives the same literal: only invalid
        // sequences were changed, each into U+FFFD.
        EXPECT_EQ(deck_inspect::json_string(v.str()), lit);
        // Without U+FFFD in the decoded text nothing was replaced, so it must equal the input byte
        // for byte. Inputs that held a genuine U+FFFD are skipped here as well, as the two cases
        // look alike.
        if (v.str().find("\xef\xbf\xbd") == std::string::npos) {
            EXPECT_EQ(v.str(), in);
        }
    }
}

// ---- reading a deck made here --------------------------------------------

class TempDir {
public:
    // mkdtemp creates the folder and writes its final name over the X's in place, so it needs the
    // string's own writable buffer. Only then does path_ take the name.
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "deck-inspect-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    // Uses the overload of remove_all that reports through an error code. The throwing one could
    // end the whole test program if it failed inside a destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Only joins the names; nothing is created on disk.
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Holds quotes, a backslash, a tab, a newline and characters of two, three and four UTF-8 bytes.
// It serves as a shape name and later as the key to find that shape, so it has to come through
// saving, reopening and the JSON text unchanged.
const std::string kQuoted = "Box \"one\" \\ tab\there\nnew line \xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80";

// Two slides: a named one with a text box and an empty one, and an unnamed one
// of another layout.
void make_deck(const fs::path& where) {
    pptx::Presentation prs;
    // With no layouts, size() - 1 below would wrap round to a huge index. ASSERT macros return
    // from the function without a value, which is why this helper is void and its callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_GE(prs.slide_layouts().size(), 1u);
    // The last layout here and the first one for the second slide, so the two layout names can
    // differ when the default deck has more than one layout.
    pptx::Slide first = prs.slides().add_slide(prs.slide_layouts()[prs.slide_layouts().size() - 1]);
    first.set_name("Intro \"A\"");
    pptx::Shape box = first.shapes().add_textbox(pptx::Inches(1), pptx::Inches(2), pptx::Inches(3),
                                                 pptx::Inches(0.5));
    box.set_name(kQuoted);
    box.set_text("Hello\nworld");
    // Four different small values, so that a mix-up of left, top, width and height shows in the
    // test. No text is set on this box.
    pptx::Shape empty = first.shapes().add_textbox(pptx::Emu(10), pptx::Emu(20), pptx::Emu(30),
                                                   pptx::Emu(40));
    empty.set_name("Plain");
    // Left without a name on purpose: its row has to fall back to the slide's number.
    prs.slides().add_slide(prs.slide_layouts()[0]);
    prs.save(where.string());
}

// Opens the saved deck separately and reads the names through the library, so the tests need not
// spell out the names of the default layouts.
std::vector<std::string> layout_names(const fs::path& deck) {
    pptx::Presentation prs(deck.string());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < prs.slides().size(); ++i)
        names.push_back(prs.slides()[i].slide_layout().name());
    return names;
}

// An entry by name; the layout's placeholders stand beside the tests' own.
const mini_json::Value* element(const mini_json::Value& slide, const std::string& name) {
    // The result points into the parsed document, which must outlive it. The first entry with the
    // name wins, and no match gives null, which callers assert against before using it.
    for (const auto& e : slide["shapes"].arr()) {
        if (e["name"].str() == name) return &e;
    }
    return nullptr;
}

TEST(Inspect, ReadsRowsNamesDescriptionsAndGeometry) {
    TempDir dir;
    const fs::path deck = dir / "made.pptx";
    ASSERT_NO_FATAL_FAILURE(make_deck(deck));
    const std::vector<std::string> layouts = layout_names(deck);

    // Opened again from disk, so the expectations cover what was saved and not only what was set
    // in memory.
    pptx::Presentation prs(deck.string());
    const mini_json::Value doc = mini_json::parse(deck_inspect::inspect(prs));
    EXPECT_EQ(doc["slide_count"].num(), 2);
    EXPECT_EQ(doc["errors"].num(), 0);
    ASSERT_EQ(doc["slides"].arr().size(), 2u);

    const auto& s0 = doc["slides"][0];
    EXPECT_EQ(s0["index"].num(), 0);
    EXPECT_EQ(s0["row"].str(), "Intro \"A\"");
    EXPECT_EQ(s0["layout"].str(), layouts[0]);
    const auto* box = element(s0, kQuoted);
    ASSERT_NE(box, nullptr);
    // The full description is the name, a colon and a space, then the text with its line break
    // kept.
    EXPECT_EQ((*box)["full"].str(), kQuoted + ": Hello\nworld");
    EXPECT_EQ((*box)["summary"].str(), kQuoted + ": contains text");
    // One inch is 914400 EMU, so 1, 2 and 3 inches give whole multiples and the height of 0.5 inch
    // gives 457200.
    EXPECT_EQ((*box)["left"].num(), 914400);
    EXPECT_EQ((*box)["top"].num(), 2 * 914400);
    EXPECT_EQ((*box)["width"].num(), 3 * 914400);
    EXPECT_EQ((*box)["height"].num(), 457200);
    const auto* plain = element(s0, "Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ((*plain)["left"].num(), 10);
    EXPECT_EQ((*plain)["top"].num(), 20);
    EXPECT_EQ((*plain)["width"].num(), 30);
    EXPECT_EQ((*plain)["height"].num(), 40);
    // An empty text box: its empty text is read without failure.
    EXPECT_EQ((*plain)["full"].str(), "Plain: ");
    EXPECT_EQ((*plain)["summary"].str(), "Plain: contains text");

    const auto& s1 = doc["slides"][1];
    // The row counts from one while "index" counts from zero, so index 1 reads "Slide 2".
    EXPECT_EQ(s1["row"].str(), "Slide 2");
    EXPECT_EQ(s1["layout"].str(), layouts[1]);
}

TEST(Inspect, ChartEntriesCarryTheirData) {
    TempDir dir;
    {
        // The inner block ends the life of the deck being written before the file is opened for
        // reading.
        pptx::Presentation prs;
        auto shapes = prs.slides().add_slide(prs.slide_layouts()[0]).shapes();
        pptx::CategoryChartData data;
        data.add_category("North \"N\"");
        data.add_category("");
        // The missing value must arrive as null in its own position, so that later values stay
        // under their categories. 1e16 in the next series checks a number that may be written with
        // an exponent.
        data.add_series("Sales", std::vector<std::optional<double>>{1.5, std::nullopt});
        data.add_series("", std::vector<std::optional<double>>{-0.25, 1e16});
        // The titles cover three states: a text, none at all, and one that is present but empty.
        // The checks below expect "Title", null and "" for them.
        shapes.add_chart(pptx::XL_CHART_TYPE::LINE, pptx::Inches(1), pptx::Inches(1), pptx::Inches(4), pptx::Inches(3), data,
                         {std::string("Title"), std::nullopt, std::string("")});
        prs.save((dir / "chart.pptx").string());
    }
    pptx::Presentation prs((dir / "chart.pptx").string());
    const mini_json::Value doc = mini_json::parse(deck_inspect::inspect(prs));
    EXPECT_EQ(doc["errors"].num(), 0);
    const mini_json::Value* chart = nullptr;
    for (const auto& e : doc["slides"][0]["shapes"].arr()) {
        // Shapes without a chart must not have the key at all, so its presence alone marks the
        // chart. The other branch also makes sure that no such shape is summarised as a chart.
        if (e.has("chart")) chart = &e["chart"];
        else EXPECT_EQ(e["summary"].str().find("chart"), std::string::npos) << "a chart object on a shape without a chart";
    }
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ((*chart)["type"].str(), "LINE");
    EXPECT_EQ((*chart)["title"].str(), "Title");
    EXPECT_TRUE((*chart)["x_title"].is_null());
    EXPECT_EQ((*chart)["y_title"].str(), "");
    ASSERT_EQ((*chart)["categories"].arr().size(), 2u);
    EXPECT_EQ((*chart)["categories"][0].str(), "North \"N\"");
    EXPECT_EQ((*chart)["categories"][1].str(), "");
    ASSERT_EQ((*chart)["series"].arr().size(), 2u);
    EXPECT_EQ((*chart)["series"][0]["name"].str(), "Sales");
    EXPECT_EQ((*chart)["series"][0]["values"][0].num(), 1.5);
    EXPECT_TRUE((*chart)["series"][0]["values"][1].is_null());
    EXPECT_EQ((*chart)["series"][1]["name"].str(), "");
    EXPECT_EQ((*chart)["series"][1]["values"][1].num(), 1e16);
}

// With no slides the array has to close directly after it opens, without stray commas.
TEST(Inspect, EmptyDeckIsValidJson) {
    pptx::Presentation prs;
    const mini_json::Value doc = mini_json::parse(deck_inspect::inspect(prs));
    EXPECT_EQ(doc["slide_count"].num(), 0);
    EXPECT_TRUE(doc["slides"].arr().empty());
}

// ---- the command line ------------------------------------------------------

struct Result {
    // Stays -1 until a run has finished, a value that no exit status can have.
    int status = -1;
    std::string out, err;
};

// Binary mode keeps the bytes exact, which the comparisons of whole decks rely on. A file that
// cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Quotes one word for a POSIX shell. Inside single quotes only the quote itself is special, so it
// is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

// Every run in the same folder overwrites the same two capture files, so they are read into the
// result before returning.
Result run_tool(const TempDir& dir, const std::vector<std::string>& args) {
    std::string cmd = quoted(DECK_INSPECT_EXE);
    for (const auto& a : args) cmd += " " + quoted(a);
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    cmd += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
    Result r;
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code. A death by signal is mapped to 128 plus
    // its number, as shells do: signal 11 gives 139, which cannot be taken for the tool's own 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// A failure: status 2, nothing on stdout, one line on stderr.
void expect_refused(const Result& r, const std::string& what) {
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.out, "") << what;
    // Has to stop here when the text is empty, since back() on an empty string is undefined.
    ASSERT_FALSE(r.err.empty()) << what;
    EXPECT_EQ(r.err.back(), '\n') << what;
    // The first newline is also the last character, which means there is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
}

TEST(CommandLine, ListsSavesAndReopensTheSame) {
    TempDir dir;
    const fs::path deck = dir / "made.pptx", copy = dir / "copy.pptx";
    ASSERT_NO_FATAL_FAILURE(make_deck(deck));
    const Result plain = run_tool(dir, {deck.string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_NO_THROW(mini_json::parse(plain.out));

    // Here the option follows the deck and in the next run it comes first; both orders must be
    // accepted.
    const Result saved = run_tool(dir, {deck.string(), "--save", copy.string()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, plain.out);
    ASSERT_TRUE(fs::exists(copy));
    const Result reopened = run_tool(dir, {"--save", (dir / "again.pptx").string(), copy.string()});
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    // Equal to the byte, so saving and reopening lost nothing that the listing shows.
    EXPECT_EQ(reopened.out, plain.out);
}

TEST(CommandLine, RefusesWhatItCannotOpenOrSave) {
    TempDir dir;
    const fs::path deck = dir / "made.pptx";
    ASSERT_NO_FATAL_FAILURE(make_deck(deck));
    const std::string good = slurp(deck);

    // Returns the path so that files can be created right inside the table below. The temporary
    // stream closes at the end of its statement, so the bytes are written before the path is
    // handed out.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // The inputs get gradually closer to a deck. The half deck starts like a real one, but a zip
    // archive keeps its directory at the end, so that part is cut off.
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"missing file", (dir / "no-such.pptx").string()},
        {"a folder", dir.path().string()},
        {"empty file", write("empty.pptx", "")},
        {"plain text", write("text.pptx", "not a deck at all\n")},
        {"zip header only", write("header.pptx", std::string("PK\x03\x04", 4))},
        {"first half of a deck", write("half.pptx", good.substr(0, good.size() / 2))},
        {"random bytes", write("noise.pptx", std::string(4096, '\xa5'))},
    };
    for (const auto& [what, path] : unreadable) {
        expect_refused(run_tool(dir, {path}), what);
    }

    // Saving happens after listing: a failed save still prints nothing.
    expect_refused(run_tool(dir, {deck.string(), "--save", (dir / "no-dir" / "x.pptx").string()}),
                   "save into a missing folder");
    // The target exists but is a folder, so this fails differently from the missing parent folder
    // above.
    expect_refused(run_tool(dir, {deck.string(), "--save", dir.path().string()}), "save onto a folder");
    EXPECT_EQ(slurp(deck), good) << "a failed save leaves the deck alone";

    // The remaining calls break the command line's own rules and are refused before any deck is
    // opened.
    expect_refused(run_tool(dir, {}), "no arguments");
    expect_refused(run_tool(dir, {deck.string(), "--save"}), "--save without a file");
    expect_refused(run_tool(dir, {deck.string(), "--bogus"}), "unknown option");
    expect_refused(run_tool(dir, {deck.string(), deck.string()}), "two decks");
}

}  // namespace
