// Whole chart flows in a real window, ending in a saved deck that our layer
// and LibreOffice read back: a new chart of each kind, a chart of a real
// deck edited, and the saves that must not damage or duplicate anything.
#include "chart_fixture.h"

#ifndef VANDREL_CORPUS
// Fallback that lets the file compile when the build names no corpus folder. Each test that opens
// a corpus deck first checks that the file exists and skips itself if it does not.
#define VANDREL_CORPUS ""
#endif

namespace {

using charttest::Chart;
using vptest::Dialogs;
using Rows = std::vector<std::string>;
using Values = std::vector<std::optional<double>>;

fs::path corpus(const char* name) { return fs::path(VANDREL_CORPUS) / name; }

// What our layer reads from one chart.
struct Read {
    pptx::XL_CHART_TYPE type;
    // Taken from the first plot only, while the series are those of the whole chart.
    Rows cats;
    // A point without a value stays an empty optional, so a gap in the data is never mistaken for
    // a stored 0.
    std::vector<std::pair<std::string, Values>> series;
    // No value means the chart has no such title; an empty string means it has one without text.
    // The tests rely on the difference: the new-chart screen must produce the second, and editing
    // a chart without titles must preserve the first.
    std::optional<std::string> title, x_title, y_title;
};

// Flattens a chart into plain values that outlive the presentation and compare with ==. Both axes
// are requested without checking that the chart has them, and a chart without plots throws at
// at(0). The pie test therefore does not come through here and reads the series values directly.
Read read(pptx::Chart chart) {
    Read r{chart.chart_type(), chart.plots().at(0).categories(), {}, {}, {}, {}};
    for (const auto& s : chart.series()) r.series.emplace_back(s.name(), s.values());
    if (chart.has_title()) r.title = chart.title().text();
    auto x = chart.category_axis();
    auto y = chart.value_axis();
    if (x.has_title()) r.x_title = x.axis_title().text();
    if (y.has_title()) r.y_title = y.axis_title().text();
    return r;
}

// Keeps the order of list_shapes, so index 0 is the chart that focus_first_chart lands on, and the
// tests take the last one as the newest.
std::vector<pptx::Shape> charts_of(const pptx::Slide& slide) {
    std::vector<pptx::Shape> out;
    for (const auto& s : pptx::list_shapes(slide))
        if (s.has_chart()) out.push_back(s);
    return out;
}

// Adds the two ends of a flow to the chart fixture: opening an empty deck and saving it. Both work
// on the file in `path`, which a test sets before it opens a deck and from which it reads the
// result back after save_deck.
class ChartFlow : public Chart {
protected:
    // A deck of one slide without any shape, opened in the editor.
    void open_empty() {
        pptx::Presentation doc;
        auto slide = doc.slides().add_slide(doc.slide_layouts()[0]);
        // The layout brings its own placeholders. Left in place, they would count as elements and
        // the slide would no longer be the shapeless one on which the new chart goes to (1, 1).
        for (auto& ph : slide.placeholders()) ph.delete_shape();
        path = (dir / "empty.pptx").string();
        doc.save(path);
        open(path);
    }

    // Ctrl+S in the editor.
    void save_deck() {
        Dialogs d;
        d.box("Presentation Saved.", "Yay!");
        // Processed at once rather than queued, so the confirmation box appears while `d` is still
        // alive to answer it.
        wxCommandEvent ev(wxEVT_MENU, win->editor_ids[5]);
        win->ProcessWindowEvent(ev);
        guitest::pump(20);
    }

    std::string path;
};

// Takes each chart kind through the same path: fill in the screen, add data, save into the slide,
// save the deck, then read the file with our layer and with LibreOffice. All rounds share one
// window and one file name, so each must close its deck before the next opens.
TEST_F(ChartFlow, NewChartOfEachKindIsBuiltSavedAndReadBack) {
    struct Kind {
        long row;
        pptx::XL_CHART_TYPE type;
        // Width and height are the text typed into the fields; the inches below are what the chart
        // must measure afterwards.
        const char* width;
        const char* height;
        double inches_wide, inches_high;
        const char* office_class;
        bool past_the_slide;  // of 13.33 by 7.5 inches, from (1, 1)
    };
    // The sizes also cover the parsing. " 8 " counts as 8 despite its blanks, and "abc" beside a
    // good "12" turns both into 10. The warning follows from the far edge: 1 + 10 = 11 inches is
    // more than the 7.5 of the slide's height, while 1 + 8 = 9 by 1 + 6 = 7 still fits.
    const Kind kinds[] = {
        {0, pptx::XL_CHART_TYPE::BAR_CLUSTERED, "10", "10", 10, 10, "chart:bar", true},
        {1, pptx::XL_CHART_TYPE::LINE, " 8 ", "6", 8, 6, "chart:line", false},
        {2, pptx::XL_CHART_TYPE::XY_SCATTER, "12", "abc", 10, 10, "chart:scatter", true},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.office_class);
        open_empty();
        continue_new(k.row, "Sales", "Months", "");
        win->t4->SetValue(k.width);
        win->t5->SetValue(k.height);
        // The series comes before the labels on purpose: each label added later must give the
        // existing series another point, which starts at 0.
        add_series("Revenue");
        add_label("Jan");
        add_label("Feb");
        EXPECT_EQ(series_rows(0), (Rows{"Jan: 0", "Feb: 0"}));
        enter_value(0, 0, "Please enter the value of Jan in series Revenue.", "5");
        enter_value(0, 1, "Please enter the value of Feb in series Revenue.", "2.5");
        // A typed number is shown with a decimal part, so "5" becomes "5.0", whereas the untouched
        // filler above reads plain "0".
        EXPECT_EQ(series_rows(0), (Rows{"Jan: 5.0", "Feb: 2.5"}));
        {
            // A size that reaches past the slide is kept, after one warning.
            Dialogs d;
            if (k.past_the_slide) d.box("This chart may extend past the slide.", "Warning!");
            vptest::press(vptest::button(win->panel3, "Save."));
        }
        ASSERT_EQ(win->panel3, nullptr);
        // The chart is now the only element of the slide, and the element list was refreshed to
        // show it.
        ASSERT_EQ(win->slideinfo->GetItemCount(), 1);
        EXPECT_TRUE(guitest::pump_until([&] { return vptest::has_focus(win->slideinfo); }));
        save_deck();

        // Read from disk and not from g.prs, so this proves what was written and not merely what
        // the editor holds.
        pptx::Presentation saved(path);
        auto shapes = charts_of(saved.slides()[0]);
        ASSERT_EQ(shapes.size(), 1u);
        // A slide without shapes: the first place tried.
        EXPECT_EQ(shapes[0].left(), pptx::Inches(1).emu());
        EXPECT_EQ(shapes[0].top(), pptx::Inches(1).emu());
        EXPECT_EQ(shapes[0].width(), pptx::Inches(k.inches_wide).emu());
        EXPECT_EQ(shapes[0].height(), pptx::Inches(k.inches_high).emu());
        const Read r = read(shapes[0].chart());
        EXPECT_EQ(r.type, k.type);
        ASSERT_EQ(r.series.size(), 1u);
        EXPECT_EQ(r.series[0].first, "Revenue");
        EXPECT_EQ(r.series[0].second, (Values{5.0, 2.5}));
        // The labels are compared only for the bar and line charts; for a scatter chart just the
        // series values are checked.
        if (k.type != pptx::XL_CHART_TYPE::XY_SCATTER) {
            EXPECT_EQ(r.cats, (Rows{"Jan", "Feb"}));
        }
        EXPECT_EQ(r.title, std::optional<std::string>("Sales"));
        EXPECT_EQ(r.x_title, std::optional<std::string>("Months"));
        EXPECT_EQ(r.y_title, std::optional<std::string>(""));

        const auto office = charttest::office_charts(path, dir / "lo");
        // office_charts returns an empty list when the conversion fails as well as when the deck
        // holds no chart, so this one check covers both.
        ASSERT_EQ(office.size(), 1u) << "LibreOffice does not open the deck";
        EXPECT_EQ(office[0].cls, k.office_class);
        EXPECT_EQ(office[0].title, "Sales");
        // The series' column (a scatter chart lists its x values apart).
        const auto& table = office[0].table;
        // One header row and one row for each of the two labels.
        ASSERT_EQ(table.size(), 3u);
        // If the name is missing, the index equals the header's length and the next check stops
        // the test. The one after it makes sure that both data rows reach that column before they
        // are indexed.
        const auto column = std::find(table[0].begin(), table[0].end(), "Revenue") - table[0].begin();
        ASSERT_LT(column, static_cast<long>(table[0].size()));
        ASSERT_GT(static_cast<long>(std::min(table[1].size(), table[2].size())), column);
        EXPECT_EQ(table[1][static_cast<std::size_t>(column)], "5");
        EXPECT_EQ(table[2][static_cast<std::size_t>(column)], "2.5");
        if (k.type != pptx::XL_CHART_TYPE::XY_SCATTER) {
            EXPECT_EQ(table[1].front(), "Jan");
            EXPECT_EQ(table[2].front(), "Feb");
            EXPECT_EQ(office[0].x_title, "Months");
        }
        wxCommandEvent close;
        win->closeslide(close);
        guitest::pump(20);
    }
}

TEST_F(ChartFlow, ChartOfARealDeckIsEditedAndSavedWithoutHarm) {
    const fs::path source = corpus("pypptx-cht-chart-type.pptx");
    if (!fs::exists(source)) GTEST_SKIP() << "corpus not found";
    path = (dir / "real.pptx").string();
    // The editor saves over its file, so it gets a copy and the corpus stays as it is.
    fs::copy_file(source, path);
    Read untouched;
    std::int64_t place[4];
    {
        pptx::Presentation before(path);
        auto shapes = charts_of(before.slides()[1]);
        ASSERT_GE(shapes.size(), 2u);
        // Two baselines are taken before the edit: the data of the second chart, which must not
        // change at all, and the position and size of the first, whose data alone is edited.
        untouched = read(shapes[1].chart());
        place[0] = shapes[0].left(), place[1] = shapes[0].top();
        place[2] = shapes[0].width(), place[3] = shapes[0].height();
    }
    open(path);
    const long row = focus_first_chart(1);
    ASSERT_GE(row, 0);
    // direct_edit compares its argument with "Text." and "Table." only, so "Chart." reaches the
    // chart editor through the final else. It works on the focused element, hence the focus set
    // just before.
    win->direct_edit("Chart.");
    guitest::pump(30);
    ASSERT_NE(win->panel3, nullptr);
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"Category 1", "Category 2", "Category 3", "Category 4"}));
    EXPECT_EQ(series_rows(0), (Rows{"Category 1: 4.3", "Category 2: 2.5", "Category 3: 3.5", "Category 4: 4.5"}));

    enter_value(0, 0, "Please enter the value of Category 1 in series Series 1.", "7.25");
    vptest::move_to(win->cats, 1);
    {
        Dialogs d;
        d.prompt("Please enter the new category label.", "Second", wxID_OK, "Category 2");
        vptest::activate(win->cats, 1);
    }
    add_series("Added");
    // The deck's chart has three series, so the new one is at index 3. It gets a 0 for each of the
    // four labels and already shows the renamed one.
    EXPECT_EQ(series_rows(3), (Rows{"Category 1: 0", "Second: 0", "Category 3: 0", "Category 4: 0"}));
    enter_value(3, 3, "Please enter the value of Category 4 in series Added.", "-1.5");
    // List 1 is "Series 2". Once it is gone the later series move up, so "Added" goes from index 3
    // to 2, as the checks on the saved file expect.
    win->edt2("Delete Series.", series_list(1), 1);
    guitest::pump(30);
    EXPECT_EQ(static_texts(win->panel3), (Rows{"X Axis Labels.", "Series 1", "Series 3", "Added"}));
    vptest::press(vptest::button(win->panel3, "Save."));
    ASSERT_EQ(win->panel3, nullptr);
    EXPECT_EQ(vptest::focused_row(win->slideinfo), 0);
    save_deck();

    pptx::Presentation saved(path);
    auto shapes = charts_of(saved.slides()[1]);
    ASSERT_GE(shapes.size(), 2u);
    const Read r = read(shapes[0].chart());
    EXPECT_EQ(r.type, pptx::XL_CHART_TYPE::BAR_CLUSTERED);
    EXPECT_EQ(r.cats, (Rows{"Category 1", "Second", "Category 3", "Category 4"}));
    ASSERT_EQ(r.series.size(), 3u);
    EXPECT_EQ(r.series[0], (std::pair<std::string, Values>{"Series 1", {7.25, 2.5, 3.5, 4.5}}));
    EXPECT_EQ(r.series[1], (std::pair<std::string, Values>{"Series 3", {2, 2, 3, 5}}));
    EXPECT_EQ(r.series[2], (std::pair<std::string, Values>{"Added", {0, 0, 0, -1.5}}));
    // Titles it never had stay absent; place and size stay.
    EXPECT_FALSE(r.title);
    EXPECT_FALSE(r.x_title);
    EXPECT_FALSE(r.y_title);
    EXPECT_EQ(shapes[0].left(), place[0]);
    EXPECT_EQ(shapes[0].top(), place[1]);
    EXPECT_EQ(shapes[0].width(), place[2]);
    EXPECT_EQ(shapes[0].height(), place[3]);
    const Read other = read(shapes[1].chart());
    EXPECT_EQ(other.cats, untouched.cats);
    EXPECT_EQ(other.series, untouched.series);

    const auto office = charttest::office_charts(path, dir / "lo");
    ASSERT_FALSE(office.empty()) << "LibreOffice does not open the deck";
    bool found = false;
    // The slide deck holds several charts, so the edited one is found by its whole table: a header
    // row, then each label with its value from every series.
    for (const auto& c : office)
        found = found || c.table == std::vector<Rows>{{"", "Series 1", "Series 3", "Added"},
                                                      {"Category 1", "7.25", "2", "0"},
                                                      {"Second", "2.5", "2", "0"},
                                                      {"Category 3", "3.5", "3", "0"},
                                                      {"Category 4", "4.5", "5", "-1.5"}};
    EXPECT_TRUE(found) << "LibreOffice does not read the edited data";
}

// A chart may hold more values than labels. The editor must then lengthen the label list instead
// of dropping values, and keep labels and series aligned when a label is deleted.
TEST_F(ChartFlow, SeriesLongerThanTheirLabelsArePadded) {
    const fs::path source = corpus("shapecrawler-084_charts.pptx");
    if (!fs::exists(source)) GTEST_SKIP() << "corpus not found";
    path = (dir / "long.pptx").string();
    fs::copy_file(source, path);
    open(path);
    long row = -1;
    // The search ends with the slide of the match still focused, which matters because the editor
    // opens the element of the focused slide.
    for (long s = 0; s < win->slides->GetItemCount() && row < 0; ++s) {
        win->focus_and_select_slide(s);
        guitest::pump(20);
        auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(s)]);
        for (std::size_t j = 0; j < shapes.size(); ++j)
            if (shapes[j].name() == "BAR_CHART") row = static_cast<long>(j);
    }
    ASSERT_GE(row, 0);
    vptest::move_to(win->slideinfo, row);
    win->direct_edit("Chart.");
    guitest::pump(30);
    ASSERT_NE(win->panel3, nullptr) << "the chart screen did not open";
    // Five labels, six values: a sixth, empty label, and every list whole.
    ASSERT_EQ(win->cats2.size(), 6u);
    EXPECT_EQ(win->cats2[5], "");
    for (const auto& s : win->chartdata) EXPECT_EQ(s.values.size(), 6u);
    EXPECT_EQ(series_rows(0).size(), 6u);
    EXPECT_EQ(series_rows(0)[5], ": 0.101");
    // Deleting a label takes the same point from every series.
    vptest::move_to(win->cats, 0);
    win->handle_chart("Delete Label.");
    guitest::pump(30);
    EXPECT_EQ(series_rows(0).front(), "Client B: 0.025");
    EXPECT_EQ(series_rows(1).front(), "Client B: 0.044");
}

TEST_F(ChartFlow, SizesOutsideOneToTwoHundredInchesBecomeTenByTen) {
    // Each pair has one field that is refused: below 1, above 200, negative, or not a whole
    // number. The other field is fine, yet it is reset as well: "5" by "201" gives 10 by 10, not 5
    // by 10.
    const std::pair<const char*, const char*> sizes[] = {{"0", "5"}, {"5", "201"}, {"-3", "4"}, {"7.5", "5"}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::string(w) + " x " + h);
        open_empty();
        continue_new(0, "", "", "");
        win->t4->SetValue(w);
        win->t5->SetValue(h);
        {
            Dialogs d;
            d.box("This chart may extend past the slide.", "Warning!");
            vptest::press(vptest::button(win->panel3, "Save."));
        }
        ASSERT_EQ(win->panel3, nullptr);
        // Nothing is saved in this test, so the chart is read from the open presentation. Closing
        // then asks about the unsaved change, and the answer is No.
        auto shapes = charts_of(g.prs->slides()[0]);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].width(), pptx::Inches(10).emu());
        EXPECT_EQ(shapes[0].height(), pptx::Inches(10).emu());
        // Empty title fields make empty titles, not missing ones.
        const Read r = read(shapes[0].chart());
        EXPECT_EQ(r.title, std::optional<std::string>(""));
        EXPECT_EQ(r.x_title, std::optional<std::string>(""));
        Dialogs d;
        d.save_question(wxID_NO);
        wxCommandEvent close;
        win->closeslide(close);
        guitest::pump(20);
    }
}

// The size offered must fit from wherever the chart is placed: 9 by 6 from (1, 1) ends at (10, 7),
// and so does 7 by 4 from (3, 3).
TEST_F(ChartFlow, ADefaultNewChartLiesInsideTheSlideOfARealDeck) {
    struct Case {
        const char* deck;
        long slide;
        const char* width;
        const char* height;  // as the screen offers them
    } cases[] = {
        {"poi-keyframes.pptx", 0, "9", "6"},              // 4:3, the first place free
        {"poi-keyframes.pptx", 2, "7", "4"},              // 4:3, placed at (3, 3)
        {"shapecrawler-025_chart.pptx", 0, "10", "7"},  // A4
        {"poi-EmbeddedAudio.pptx", 0, "10", "6"},         // 16:9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deck) + " slide " + std::to_string(c.slide + 1));
        const fs::path source = corpus(c.deck);
        if (!fs::exists(source)) GTEST_SKIP() << "corpus not found";
        path = (dir / "real.pptx").string();
        // Every case copies to the same name, and copy_file reports an error for an existing
        // target unless told to overwrite.
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        open(path);
        win->focus_and_select_slide(c.slide);
        guitest::pump(20);
        // A corpus slide may already hold charts, so the test checks for one more than before
        // instead of a fixed number.
        const auto before = charts_of(g.prs->slides()[static_cast<std::size_t>(c.slide)]).size();
        continue_new(0, "Fits", "", "");
        EXPECT_EQ(vptest::u8(win->t4->GetValue()), c.width);
        EXPECT_EQ(vptest::u8(win->t5->GetValue()), c.height);
        {
            Dialogs none;  // no warning: any box would fail here
            vptest::press(vptest::button(win->panel3, "Save."));
        }
        ASSERT_EQ(win->panel3, nullptr);
        const auto charts = charts_of(g.prs->slides()[static_cast<std::size_t>(c.slide)]);
        ASSERT_EQ(charts.size(), before + 1);
        const auto& chart = charts.back();
        EXPECT_GE(chart.left(), 0);
        EXPECT_GE(chart.top(), 0);
        EXPECT_LE(chart.left() + chart.width(), g.prs->slide_width());
        EXPECT_LE(chart.top() + chart.height(), g.prs->slide_height());
        Dialogs d;
        d.save_question(wxID_NO);
        wxCommandEvent close;
        win->closeslide(close);
        guitest::pump(20);
    }
}

TEST_F(ChartFlow, AFailedSaveAddsNothingAndLeavesTheScreenOpen) {
    open_empty();
    continue_new(0, "T", "", "");
    add_series("S");
    add_label("Q1");
    // A value that no chart can hold, as a failed write leaves it.
    win->chartdata[0].values[0] = std::string("not a number");
    vptest::press(vptest::button(win->panel3, "Save."));
    EXPECT_NE(win->panel3, nullptr);
    // The failure must leave no half-built chart on the slide. The retry below then has to end
    // with exactly one.
    EXPECT_TRUE(charts_of(g.prs->slides()[0]).empty());
    enter_value(0, 0, "Please enter the value of Q1 in series S.", "3");
    vptest::press(vptest::button(win->panel3, "Save."));
    EXPECT_EQ(win->panel3, nullptr);
    ASSERT_EQ(charts_of(g.prs->slides()[0]).size(), 1u);
    EXPECT_EQ(read(charts_of(g.prs->slides()[0])[0].chart()).series[0].second, (Values{3.0}));
}

TEST_F(ChartFlow, APieChartTakesNewDataButNoAxisTitle) {
    const fs::path source = corpus("poi-pie-chart.pptx");
    if (!fs::exists(source)) GTEST_SKIP() << "corpus not found";
    path = (dir / "pie.pptx").string();
    fs::copy_file(source, path);
    open(path);
    auto open_pie = [&] {
        ASSERT_GE(focus_first_chart(0), 0);
        win->direct_edit("Chart.");
        guitest::pump(30);
        ASSERT_NE(win->panel3, nullptr);
    };
    // Looks the chart up again on each call, so it shows what the presentation holds at that
    // moment and not what the open screen holds.
    auto pie_values = [&] { return charts_of(g.prs->slides()[0]).at(0).chart().series().at(0).values(); };
    open_pie();
    EXPECT_EQ(vptest::rows(win->chartinfo)[2], "X axis title: Not given.");
    EXPECT_EQ(vptest::rows(win->chartinfo)[3], "Y axis title: Not given.");
    // The prompt quotes the label and the series name, so both are taken from the screen instead
    // of being written out here.
    const std::string first = vptest::u8(win->cats->GetItemText(0));
    enter_value(0, 0, "Please enter the value of " + first + " in series " + win->chartdata[0].name + ".", "9");
    vptest::press(vptest::button(win->panel3, "Save."));
    ASSERT_EQ(win->panel3, nullptr);
    const Values saved = pie_values();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0], 9.0);

    // An axis title it cannot hold: the save fails whole and the screen stays.
    open_pie();
    // A valid change is paired with the impossible title on purpose: if the save wrote the data
    // before failing on the title, the 9 would have become 1.
    enter_value(0, 0, "Please enter the value of " + first + " in series " + win->chartdata[0].name + ".", "1");
    vptest::move_to(win->chartinfo, 2);
    {
        Dialogs d;
        d.prompt("Please enter the new X axis title.", "Across", wxID_OK, "");
        vptest::activate(win->chartinfo, 2);
    }
    vptest::press(vptest::button(win->panel3, "Save."));
    EXPECT_NE(win->panel3, nullptr);
    EXPECT_EQ(pie_values(), saved);
    // Leaving the screen must discard the pending 1 as well, so the values are compared once more
    // after it closes.
    vptest::press(vptest::button(win->panel3, "Close without saving."));
    EXPECT_EQ(win->panel3, nullptr);
    EXPECT_EQ(pie_values(), saved);
}

}  // namespace
