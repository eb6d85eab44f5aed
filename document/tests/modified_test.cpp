// Whether a document holds changes not yet saved: nothing that only reads it
// counts, every change through the API does, and only a save that succeeded
// clears it.
#include <gtest/gtest.h>

#include <functional>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "support.h"

using namespace testsupport;
using pptx::Inches;

namespace {

// Everything the program reads of a deck when it lists, describes and opens
// its elements, the run actions included.
void read_everything(pptx::Presentation& p) {
    (void)p.slide_width();
    (void)p.slide_height();
    auto layouts = p.slide_layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) (void)layouts[i].name();
    auto slides = p.slides();
    for (std::size_t i = 0; i < slides.size(); ++i) {
        auto slide = slides[i];
        (void)slide.name();
        (void)slide.slide_layout().name();
        for (auto& shape : pptx::list_shapes(slide)) {
            // The try sits inside the loop, so an error ends the reading of this one shape and the
            // next shape is still read.
            try {
                (void)shape.name();
                (void)shape.left(), (void)shape.top(), (void)shape.width(), (void)shape.height();
                (void)shape.click_action();
                (void)shape.image();
                (void)shape.image_description();
                (void)shape.get_audio();
                // get_or_add_rPr gives a run an empty property element when it has none, so this
                // step alters the XML in memory. The tests below use it as a read that must not
                // count as a change.
                if (shape.has_text_frame())
                    for (auto& para : shape.text_frame().paragraphs())
                        for (auto& run : para.runs()) (void)pptx::ActionSetting(run.get_or_add_rPr(), shape).action();
                if (shape.has_table()) {
                    auto t = shape.table();
                    for (std::size_t r = 0; r < t.rows(); ++r)
                        for (std::size_t c = 0; c < t.columns(); ++c) (void)t.cell(r, c).text();
                }
                if (shape.has_chart()) {
                    auto chart = shape.chart();
                    (void)chart.chart_type();
                    for (auto& plot : chart.plots()) (void)plot.categories();
                    for (auto& s : chart.series()) (void)s.name(), (void)s.values();
                    if (chart.has_title()) (void)chart.title().text();
                    if (chart.category_axis().has_title()) (void)chart.category_axis().axis_title().text();
                    if (chart.value_axis().has_title()) (void)chart.value_axis().axis_title().text();
                }
            } catch (const pptx::Error&) {
                // a shape the deck holds broken: what could be read was read
            }
        }
    }
}

// A saved deck with a titled slide, a text box of two runs without
// properties (as other programs write them), a table and a chart.
struct Deck {
    // tmp must stay above path, since members are initialised in the order they are declared and
    // path is built from tmp. Both are ready before the constructor body saves to path.
    TempDir tmp;
    std::string path = tmp / "deck.pptx";
    Deck() {
        pptx::Presentation p;
        // This first slide takes the title, box, table and chart, and shape() and first_with()
        // search it alone. The second slide gives the tests an index 1 to delete, move and add to.
        auto s = p.slides().add_slide(p.slide_layouts()[5]);
        p.slides().add_slide(p.slide_layouts()[6]);
        s.shapes()[0].set_text("Title");
        // The box goes in as raw XML so that its runs lack a:rPr, which leaves something for the
        // reading to add. At 914400 EMU to the inch it lies 1 inch from the left and top and is 2
        // inches wide and 1 high.
        pptx::detail::insert_fragment(
            s.shapes().node_->x, {},
            "<p:sp><p:nvSpPr><p:cNvPr id=\"40\" name=\"Box\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
            "<p:spPr><a:xfrm><a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"1828800\" cy=\"914400\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/>"
            "<a:p><a:r><a:t>one</a:t></a:r></a:p><a:p><a:r><a:t>two</a:t></a:r></a:p></p:txBody></p:sp>");
        // insert_fragment is handed an XML node and not the package, so the slide part is marked
        // as changed by hand before the save.
        s.part_->pkg->mark_dirty(s.part_->part);
        // Two rows and two columns are the least that let the tests write cell (1, 1) and still
        // have a column left after removing column 0.
        auto t = s.shapes().add_table(2, 2, Inches(1), Inches(3), Inches(2), Inches(1));
        t.table().cell(0, 0).set_text("cell");
        pptx::CategoryChartData data;
        data.add_category("Q1");
        data.add_series("Sales", std::vector<std::string>{"1"});
        s.shapes().add_chart(pptx::XL_CHART_TYPE::BAR_CLUSTERED, Inches(4), Inches(1), Inches(3), Inches(3), data,
                             pptx::ChartTitles{"Chart", {}, {}});
        p.save(path);
    }
    // Returns the first shape on the first slide whose name matches. A miss throws instead of
    // giving back an empty shape, so a change in the tests cannot quietly act on nothing.
    pptx::Shape shape(pptx::Presentation& p, const std::string& name) {
        for (auto& s : pptx::list_shapes(p.slides()[0]))
            if (s.name() == name) return s;
        throw std::runtime_error("no shape " + name);
    }
    // Takes a pointer to a const member predicate, so one search serves for both the table
    // (has_table) and the chart (has_chart).
    pptx::Shape first_with(pptx::Presentation& p, bool (pptx::Shape::*has)() const) {
        for (auto& s : pptx::list_shapes(p.slides()[0]))
            if ((s.*has)()) return s;
        throw std::runtime_error("no such shape");
    }
};

TEST(Modified, CorpusDecksAreUnchangedAfterOpeningAndReadingEverything) {
    const auto dir = corpus_dir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    // Counts the decks that were really read; the check at the end keeps the test from passing
    // when the folder is empty or nearly everything in it is refused.
    int read = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".pptx") continue;
        // Held by pointer because the deck is opened inside the try block but used after it, where
        // that catch no longer swallows errors.
        std::unique_ptr<pptx::Presentation> p;
        try {
            p = std::make_unique<pptx::Presentation>(entry.path().string());
        } catch (const pptx::Error&) {
            continue;  // decks the layer refuses are another test's business
        }
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_FALSE(p->is_modified()) << "after opening";
        read_everything(*p);
        EXPECT_FALSE(p->is_modified()) << "after reading";
        ++read;
    }
    EXPECT_GT(read, 20);
}

TEST(Modified, EveryChangeCountsAndASaveClearsIt) {
    Deck deck;
    using Change = std::function<void(pptx::Presentation&)>;
    // The lambdas that need a shape look it up when they run, on the presentation they are handed,
    // so no shape handle is carried from one round's document to the next.
    const std::pair<const char*, Change> changes[] = {
        {"slide name", [](auto& p) { p.slides()[0].set_name("Renamed"); }},
        {"add slide", [](auto& p) { p.slides().add_slide(p.slide_layouts()[0]); }},
        {"delete slide", [](auto& p) { p.delete_slide(p.slides()[1]); }},
        {"move slide", [](auto& p) { p.move_slide(p.slides()[1], 0); }},
        {"shape text", [&](auto& p) { deck.shape(p, "Box").set_text("three"); }},
        {"run text", [&](auto& p) { deck.shape(p, "Box").text_frame().paragraphs()[0].runs()[0].set_text("x"); }},
        {"add run", [&](auto& p) { deck.shape(p, "Box").text_frame().paragraphs()[0].add_run(); }},
        {"clear frame", [&](auto& p) { deck.shape(p, "Box").text_frame().clear(); }},
        {"shape name", [&](auto& p) { deck.shape(p, "Box").set_name("Other"); }},
        {"move shape", [&](auto& p) { deck.shape(p, "Box").set_left(Inches(2).emu()); }},
        {"geometry", [&](auto& p) { deck.shape(p, "Box").set_geometry(0, 0, Inches(1).emu(), Inches(1).emu()); }},
        {"delete shape", [&](auto& p) { deck.shape(p, "Box").delete_shape(); }},
        {"add shape", [](auto& p) { p.slides()[0].shapes().add_shape("rect", Inches(1), Inches(1), Inches(1), Inches(1)); }},
        {"add text box", [](auto& p) { p.slides()[1].shapes().add_textbox(Inches(1), Inches(1), Inches(1), Inches(1)); }},
        {"cell text", [&](auto& p) { deck.first_with(p, &pptx::Shape::has_table).table().cell(1, 1).set_text("new"); }},
        {"add row", [&](auto& p) { deck.first_with(p, &pptx::Shape::has_table).table().add_row(1); }},
        {"remove column", [&](auto& p) { deck.first_with(p, &pptx::Shape::has_table).table().remove_column(0); }},
        {"chart data",
         [&](auto& p) {
             pptx::CategoryChartData data;
             data.add_category("Q2");
             data.add_series("Costs", std::vector<std::string>{"2"});
             deck.first_with(p, &pptx::Shape::has_chart).chart().replace_data(data);
         }},
        {"chart title", [&](auto& p) { deck.first_with(p, &pptx::Shape::has_chart).chart().set_titles({"New", {}, {}}); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Every round starts from the deck as first saved, so no change depends on an earlier one.
        // After the first round copy.pptx is already there, hence the overwrite.
        fs::copy_file(deck.path, deck.tmp / "copy.pptx", fs::copy_options::overwrite_existing);
        pptx::Presentation p(deck.tmp / "copy.pptx");
        // Reading first fills in run properties without a change being counted. The assert has to
        // hold before the change is made, or the check after it would prove nothing.
        read_everything(p);
        ASSERT_FALSE(p.is_modified());
        change(p);
        EXPECT_TRUE(p.is_modified());
        p.save(deck.tmp / "copy.pptx");
        EXPECT_FALSE(p.is_modified()) << "after the save";
        EXPECT_FALSE(pptx::Presentation(deck.tmp / "copy.pptx").is_modified()) << "opened again";
    }
}

TEST(Modified, ReadingAfterAnEditAndAnEditAfterReadingBothStayChanges) {
    Deck deck;
    {
        pptx::Presentation p(deck.path);
        deck.shape(p, "Box").set_name("Edited");
        read_everything(p);  // fills in run properties on a part already changed
        EXPECT_TRUE(p.is_modified());
    }
    {
        // The reverse order: reading has already altered the part without counting, and the edit
        // must still be noticed.
        pptx::Presentation p(deck.path);
        read_everything(p);
        deck.shape(p, "Box").set_name("Edited");  // the part reading filled in
        EXPECT_TRUE(p.is_modified());
    }
}

// The reposition screen's "Save." writes the place back even when nothing
// was typed: a place written as it stands is no change.
TEST(Modified, WritingAPlaceAsItStandsIsNoChange) {
    Deck deck;
    pptx::Presentation p(deck.path);
    auto box = deck.shape(p, "Box");
    // Both setters are given the values the box already reports, in separate calls, as each has to
    // recognise an unchanged place by itself.
    box.set_geometry(box.left(), box.top(), box.width(), box.height());
    box.set_left(box.left());
    EXPECT_FALSE(p.is_modified());
    // One EMU is the smallest step a whole-number size can take, so even that difference has to
    // count.
    box.set_geometry(box.left(), box.top(), box.width() + 1, box.height());
    EXPECT_TRUE(p.is_modified());
}

TEST(Modified, OnlyASaveThatSucceedsClearsItAndWhatReadingAddedIsStillWritten) {
    Deck deck;
    pptx::Presentation p(deck.path);
    read_everything(p);
    const std::string missing = (deck.tmp.path / "gone" / "deck.pptx").string();

    // Nothing but reading: a failed save changes nothing, a good one writes
    // the run properties reading added.
    EXPECT_THROW(p.save(missing), pptx::Error);
    EXPECT_FALSE(p.is_modified());
    p.save(deck.tmp / "read.pptx");
    // Deck put the text element straight into its run, so the empty a:rPr in the saved slide can
    // have come only from reading. The slide's part name is the key into the unpacked members.
    EXPECT_NE(zip_members(deck.tmp / "read.pptx")[p.slides()[0].part_->part->name].find("<a:rPr/><a:t>one</a:t>"),
              std::string::npos);

    // A change survives failed saves: to a missing folder, and to a name too
    // long for the save's temp file, which fails once the parts are written out.
    deck.shape(p, "Box").set_text("changed");
    // 250 letters and the five characters of .pptx make a name of 255, the longest many file
    // systems accept. The target name itself may fit, while a longer temp name built from it does
    // not.
    for (const std::string& bad : {missing, deck.tmp / (std::string(250, 'x') + ".pptx")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(p.save(bad), pptx::Error);
        EXPECT_TRUE(p.is_modified());
    }
    // This save comes after both failures, and reading the file back shows that the new text
    // survived them, not just the flag.
    p.save(deck.path);
    EXPECT_FALSE(p.is_modified());
    pptx::Presentation back(deck.path);
    EXPECT_EQ(deck.shape(back, "Box").text(), "changed");
}

TEST(Modified, ANewDocumentIsChangedUntilItsFirstSave) {
    TempDir tmp;
    pptx::Presentation p;
    EXPECT_TRUE(p.is_modified());
    p.save(tmp / "new.pptx");
    EXPECT_FALSE(p.is_modified());
}

}  // namespace
