// The chart screens in a real window: the new-chart screen, the information
// screen with its titles, labels and series, and the closers.
#include "chart_fixture.h"

namespace {

using charttest::Chart;
using vptest::Dialogs;
using Rows = std::vector<std::string>;

// A deck whose first slide holds one chart made by our layer (and a text box
// before it), saved to `path`.
void chart_deck(const std::string& path, const std::vector<std::string>& cats,
                const std::vector<std::pair<std::string, std::vector<std::string>>>& series,
                const pptx::ChartTitles& titles,
                pptx::XL_CHART_TYPE type = pptx::XL_CHART_TYPE::BAR_CLUSTERED) {
    // The text box goes in before the chart, so the chart is not the first element added and a
    // test has to look its row up instead of assuming one.
    pptx::Presentation doc;
    auto slide = doc.slides().add_slide(doc.slide_layouts()[0]);
    slide.shapes().add_textbox(pptx::Inches(1), pptx::Inches(1), pptx::Inches(2), pptx::Inches(1));
    // Values travel as text and run parallel to the labels: value i of a series belongs to label
    // i. Once read back from the file they are numbers, so "2" shows up later as "2.0".
    pptx::CategoryChartData data;
    for (const auto& c : cats) data.add_category(c);
    for (const auto& [name, values] : series) data.add_series(name, values);
    slide.shapes().add_chart(type, pptx::Inches(4), pptx::Inches(1), pptx::Inches(5), pptx::Inches(4), data, titles);
    doc.save(path);
}

// Fixture for the chart screens. open_chart writes a deck to disk, opens it in the editor and goes
// on to the information screen of its chart, so what a test sees has been through a save and a
// load. Tests that do not call it leave chart_row at -1.
class ChartScreens : public Chart {
protected:
    // Opens a chart deck and the information screen of its chart.
    void open_chart(const std::vector<std::string>& cats,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& series,
                    const pptx::ChartTitles& titles = {}) {
        const std::string path = (dir / "chart.pptx").string();
        chart_deck(path, cats, series, titles);
        open(path);
        // The edit command works on the focused row, so the chart's row has to be focused first. A
        // negative result means there was no chart to focus, and going on would test nothing.
        chart_row = focus_first_chart(0);
        ASSERT_GE(chart_row, 0);
        win->direct_edit("Chart.");
        // Pending events get their turn before the pointer is looked at, because a screen may be
        // built from a queued event and not inside the call.
        guitest::pump(30);
        ASSERT_NE(win->panel3, nullptr) << "the chart information screen did not open";
    }
    // Row of the chart in the elements list, -1 until open_chart has found one. It is kept so that
    // a test can check that loading the chart did not move the focus.
    long chart_row = -1;
};

// ---- new-chart screen ----

TEST_F(ChartScreens, NewChartScreenOffersKindsTitlesAndSize) {
    open_plain();
    // Left over from an earlier chart: the new one starts empty.
    win->cats2 = {"old"};
    win->chartdata = {{"old", {StrItem(1.0)}}};
    // 0 is the value an opened chart has, so the 1 expected further down can only come from the
    // new-chart screen itself.
    win->is_new = 0;
    new_chart_screen();
    EXPECT_FALSE(win->panel->IsShown());
    EXPECT_TRUE(win->panel2->IsShown());
    EXPECT_EQ(static_texts(win->panel2),
              (Rows{"Chart types.", "Chart Title.", "X axis Title.", "Y axis Title.", "Width.", "Height."}));
    // The order counts as much as the texts: the kind is chosen by row number, 0 for bar, 1 for
    // line and 2 for scatter.
    EXPECT_EQ(vptest::rows(win->types), (Rows{"Bar Chart.", "Line Chart.", "Scatter Chart."}));
    EXPECT_EQ(vptest::column_title(win->types), "Chart Types.");
    EXPECT_EQ(vptest::u8(win->types->GetName()), "Types of Chart.");
    // Focus and selection are separate states of a list row. Both are checked because Continue
    // goes by the focused row, and a row that is merely selected counts as no kind.
    EXPECT_EQ(vptest::focused_row(win->types), 0);
    EXPECT_EQ(vptest::selected_rows(win->types), (std::vector<long>{0}));
    // Keyboard focus can arrive some events after the screen is shown, hence the polling instead
    // of a single look.
    EXPECT_TRUE(guitest::pump_until([&] { return vptest::has_focus(win->types); }));
    const auto fields = vptest::controls<wxTextCtrl>(win->panel2);
    // Fatal on purpose: the loop and the checks below index five fields and would read past the
    // end of a shorter vector.
    ASSERT_EQ(fields.size(), 5u);
    const Rows names{"Chart Title.", "X axis Title.", "Y axis Title.", "Width.", "Height."};
    const Rows values{"", "", "", "10", "10"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(vptest::u8(fields[i]->GetName()), names[i]);
        EXPECT_EQ(vptest::u8(fields[i]->GetValue()), values[i]);
    }
    EXPECT_EQ(fields[0], win->t1);
    EXPECT_EQ(fields[4], win->t5);
    Rows buttons;
    for (auto* b : vptest::controls<wxButton>(win->panel2)) buttons.push_back(vptest::u8(b->GetLabel()));
    EXPECT_EQ(buttons, (Rows{"Continue.", "Close."}));
    EXPECT_TRUE(win->cats2.empty());
    EXPECT_TRUE(win->chartdata.empty());
    EXPECT_EQ(win->is_new, 1);
    EXPECT_TRUE(general_keys_in_force());

    // Enter on a kind does not continue; only the button does.
    vptest::activate(win->types, 1);
    EXPECT_EQ(win->panel3, nullptr);
}

TEST_F(ChartScreens, ContinueKeepsTitlesAsTypedAndTheFocusedKind) {
    open_plain();
    // Ties each row of the list to its chart type. Reordering the list without the mapping, or the
    // other way round, fails here.
    const std::pair<long, pptx::XL_CHART_TYPE> kinds[] = {
        {0, pptx::XL_CHART_TYPE::BAR_CLUSTERED},
        {1, pptx::XL_CHART_TYPE::LINE},
        {2, pptx::XL_CHART_TYPE::XY_SCATTER},
    };
    for (const auto& [row, type] : kinds) {
        // The outer blanks must survive, so the titles are not trimmed. The empty X title must
        // arrive as an empty string and not as no value, since the information screen words those
        // two differently.
        continue_new(row, " Sales ", "", "Euro  ");
        EXPECT_EQ(win->chart_type, type) << row;
        EXPECT_EQ(win->chart_title, std::optional<std::string>(" Sales "));
        EXPECT_EQ(win->x_title, std::optional<std::string>(""));
        EXPECT_EQ(win->y_title, std::optional<std::string>("Euro  "));
        EXPECT_FALSE(win->panel2->IsShown()) << "the new-chart screen stays, hidden";
        // Closing brings the editor back, so the next kind starts from the same state as the
        // first.
        vptest::press(vptest::button(win->panel3, "Close without saving."));
    }

    // A row merely selected, with none focused, is no kind: nothing opens.
    new_chart_screen();
    // The third argument is the mask of the states to change. With the new state 0, this clears
    // the focus of the row and leaves its selection alone.
    win->types->SetItemState(0, 0, wxLIST_STATE_FOCUSED);
    vptest::move_to(win->types, 2);
    win->types->SetItemState(2, 0, wxLIST_STATE_FOCUSED);
    ASSERT_EQ(vptest::focused_row(win->types), -1);
    // LINE belongs to row 1, which is neither the first row nor the one selected here. If Continue
    // fell back to row 0 or to the selected row 2, the type would change to bar or scatter and the
    // check below would notice.
    win->chart_type = pptx::XL_CHART_TYPE::LINE;
    win->t1->SetValue("Kept");
    vptest::press(vptest::button(win->panel2, "Continue."));
    EXPECT_EQ(win->panel3, nullptr);
    EXPECT_TRUE(win->panel2->IsShown());
    // The titles are stored although no screen opened: a missing kind stops the step to the
    // information screen, not the reading of the fields.
    EXPECT_EQ(win->chart_title, std::optional<std::string>("Kept"));
    EXPECT_EQ(win->chart_type, pptx::XL_CHART_TYPE::LINE);
}

// ---- chart information screen ----

TEST_F(ChartScreens, InformationScreenOfANewChart) {
    open_plain();
    continue_new(0, "Sales", "", "");
    auto all = lists();
    // One list for the information rows and one for the labels. Further lists appear per series,
    // and a new chart has none yet.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], win->chartinfo);
    EXPECT_EQ(all[1], win->cats);
    // The titles left blank were still given, as empty strings, so their rows end after the colon
    // instead of reading "Not given.". The spelling of the row heads is compared exactly,
    // including "X axis" beside "Y Axis".
    EXPECT_EQ(vptest::rows(win->chartinfo),
              (Rows{"Chart Title: Sales", "Chart Type: bar clustered", "X axis title: ", "Y Axis Title: ",
                    "Number of series: 0"}));
    EXPECT_EQ(vptest::column_title(win->chartinfo), "Chart Information.");
    EXPECT_EQ(vptest::u8(win->chartinfo->GetName()), "Chart Information.");
    EXPECT_EQ(vptest::focused_row(win->chartinfo), 0);
    EXPECT_TRUE(guitest::pump_until([&] { return vptest::has_focus(win->chartinfo); }));
    EXPECT_EQ(static_texts(win->panel3), (Rows{"X Axis Labels."}));
    EXPECT_EQ(vptest::column_title(win->cats), "X Axis Labels.");
    EXPECT_EQ(vptest::u8(win->cats->GetName()), "X Axis Labels.");
    EXPECT_EQ(win->cats->GetItemCount(), 0);
    // An empty list has no focused row, reported as -1. The labels menu depends on this when it
    // decides whether to offer "Delete Label.".
    EXPECT_EQ(vptest::focused_row(win->cats), -1);
    Rows buttons;
    for (auto* b : vptest::controls<wxButton>(win->panel3)) buttons.push_back(vptest::u8(b->GetLabel()));
    EXPECT_EQ(buttons, (Rows{"Add Series.", "Save.", "Close without saving."}));
    // Built outside showpanel: it fills the window's client area itself.
    EXPECT_EQ(win->panel3->GetSize(), win->GetClientSize());
    EXPECT_TRUE(general_keys_in_force());

    // The other kinds name their types.
    vptest::press(vptest::button(win->panel3, "Close without saving."));
    continue_new(1, "", "", "");
    EXPECT_EQ(vptest::rows(win->chartinfo)[1], "Chart Type: line");
    vptest::press(vptest::button(win->panel3, "Close without saving."));
    continue_new(2, "", "", "");
    EXPECT_EQ(vptest::rows(win->chartinfo)[1], "Chart Type: xy scatter");
}

// The way a user gets there: the element menu of a chart frame, "Chart." chosen.
TEST_F(ChartScreens, ChartChosenFromTheElementMenuOpensTheChartsData) {
    const std::string path = (dir / "chart.pptx").string();
    chart_deck(path, {"North", "South"}, {{"Sales", {"1.5", "2"}}}, {"Totals", std::nullopt, std::nullopt});
    open(path);
    ASSERT_GE(focus_first_chart(0), 0);
    // Goes through the popup menu instead of calling direct_edit, so the menu entry and its link
    // to the command are covered too.
    context_menu(win->slideinfo, "Chart.");
    ASSERT_EQ(popups->menus.size(), 1u);
    EXPECT_EQ(popups->menus[0].back(), "Chart.");
    ASSERT_TRUE(guitest::pump_until([&] { return win->panel3 != nullptr; }))
        << "the chart information screen did not open";
    EXPECT_EQ(vptest::rows(win->chartinfo)[0], "Chart Title: Totals");
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"North", "South"}));
    // Loaded values are doubles and show at least one decimal, so the "2" written into the deck
    // reads "2.0". A plain "0" would mean a value that was never entered.
    EXPECT_EQ(series_rows(0), (Rows{"North: 1.5", "South: 2.0"}));
}

TEST_F(ChartScreens, ExistingChartWithoutTitlesAndItsTitlePrompts) {
    // The zero is written into the deck on purpose: a loaded zero is a real value and must read
    // "0.0", unlike the "0" of a point nobody has filled in.
    open_chart({"Jan", "Feb"}, {{"Sales", {"0", "2.5"}}});
    EXPECT_EQ(win->is_new, 0);
    EXPECT_FALSE(win->panel->IsShown());
    // No titles were passed to the deck, so they load as no value at all. That gives "Untitled."
    // and "Not given.", where an empty title would leave the row blank after the colon.
    EXPECT_EQ(vptest::rows(win->chartinfo),
              (Rows{"Chart Title: Untitled.", "Chart Type: bar clustered", "X axis title: Not given.",
                    "Y axis title: Not given.", "Number of series: 1"}));
    EXPECT_EQ(static_texts(win->panel3), (Rows{"X Axis Labels.", "Sales"}));
    auto* sales = series_list(0);
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(vptest::rows(sales), (Rows{"Jan: 0.0", "Feb: 2.5"}));
    EXPECT_EQ(vptest::column_title(sales), "Sales");
    EXPECT_EQ(vptest::u8(sales->GetName()), "Sales");
    EXPECT_EQ(vptest::focused_row(sales), 0);
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"Jan", "Feb"}));
    EXPECT_EQ(vptest::focused_row(win->cats), 0);

    // A title that is none offers an empty field, so Cancel stores no "None".
    {
        Dialogs d;
        // The last argument is the text the prompt must offer, and the field is left as it came
        // up. Offering the row's "Untitled." here would let that word end up as the title.
        d.prompt_untouched("Please enter the new chart title.", wxID_CANCEL, "");
        vptest::activate(win->chartinfo, 0);
    }
    // Cancel hands back the text that was offered, so the title goes from no value to an empty
    // string and its row loses the "Untitled.".
    EXPECT_EQ(win->chart_title, std::optional<std::string>(""));
    EXPECT_EQ(vptest::rows(win->chartinfo)[0], "Chart Title: ");
    {
        Dialogs d;
        d.prompt("Please enter the new chart title.", "Quarterly", wxID_OK, "");
        vptest::activate(win->chartinfo, 0);
    }
    EXPECT_EQ(vptest::rows(win->chartinfo)[0], "Chart Title: Quarterly");
    vptest::move_to(win->chartinfo, 2);
    {
        Dialogs d;
        d.prompt("Please enter the new X axis title.", "Months", wxID_OK, "");
        vptest::activate(win->chartinfo, 2);
    }
    // The patched row reads "X Axis Title:", while the row built with the screen reads "X axis
    // title:". Both spellings are pinned by these tests, so changing one of them means changing
    // its test.
    EXPECT_EQ(vptest::rows(win->chartinfo)[2], "X Axis Title: Months");
    EXPECT_EQ(win->x_title, std::optional<std::string>("Months"));
    vptest::move_to(win->chartinfo, 3);
    {
        Dialogs d;
        d.prompt("Please enter the new Y axis title.", "Euro", wxID_OK, "");
        vptest::activate(win->chartinfo, 3);
    }
    EXPECT_EQ(vptest::rows(win->chartinfo)[3], "Y Axis Title: Euro");
    // The current title pre-fills the prompt; Cancel keeps it.
    {
        Dialogs d;
        d.prompt_untouched("Please enter the new Y axis title.", wxID_CANCEL, "Euro");
        vptest::activate(win->chartinfo, 3);
    }
    EXPECT_EQ(win->y_title, std::optional<std::string>("Euro"));
    // The type and the number of series take no prompt (an unexpected one fails).
    for (long row : {1L, 4L}) {
        Dialogs none;
        vptest::move_to(win->chartinfo, row);
        vptest::activate(win->chartinfo, row);
    }
    EXPECT_EQ(vptest::rows(win->chartinfo)[4], "Number of series: 1");
}

TEST_F(ChartScreens, LabelsAreLoadedAsWrittenAndTitlesAsTheyAre) {
    // The labels mix capitals, a digit, a hyphen and an empty text, so a change of case or a
    // dropped blank label would show. The titles cover the set and the empty state side by side.
    open_chart({"USA", "1st", "north-east", ""}, {{"S", {"1", "2", "3", "4"}}},
               {std::string("Sales"), std::string(""), std::string("Units")});
    EXPECT_EQ(win->cats2, (Rows{"USA", "1st", "north-east", ""}));
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"USA", "1st", "north-east", ""}));
    EXPECT_EQ(vptest::rows(win->chartinfo)[0], "Chart Title: Sales");
    EXPECT_EQ(vptest::rows(win->chartinfo)[2], "X axis title: ");
    EXPECT_EQ(vptest::rows(win->chartinfo)[3], "Y Axis Title: Units");
    // Loading only reads: the rows the menu was opened from stay focused.
    EXPECT_EQ(win->focused_slide(), 0);
    EXPECT_EQ(vptest::focused_row(win->slideinfo), chart_row);
}

TEST_F(ChartScreens, WhatTheScreenCannotShowLeavesTheEditorAsItWas) {
    open(make_deck({"One"}));
    ASSERT_GT(win->slideinfo->GetItemCount(), 0);
    vptest::move_to(win->slideinfo, 0);  // a text box, no chart
    // A planted label: if the command cleared the chart state before finding out that the row
    // holds no chart, it would be gone.
    win->cats2 = {"kept"};
    win->direct_edit("Chart.");
    guitest::pump(20);
    EXPECT_EQ(win->panel3, nullptr);
    EXPECT_TRUE(win->panel->IsShown());
    EXPECT_TRUE(editor_keys_in_force());
    EXPECT_EQ(win->cats2, (Rows{"kept"}));
}

// ---- labels ----

TEST_F(ChartScreens, LabelsMenuAddsAndDeletesThroughARealPopup) {
    open_plain();
    continue_new(0, "T", "", "");
    add_series("A");
    // No focused label: only "Add Label.".
    context_menu(win->cats, "");
    ASSERT_EQ(popups->menus.size(), 1u);
    EXPECT_EQ(popups->menus[0], (Rows{"Add Label."}));
    {
        Dialogs d;
        d.prompt("Please enter the new label or leave blank to go back.", "Q1");
        context_menu(win->cats, "Add Label.");
    }
    // The screen is rebuilt after the label is added, which replaces the list. The condition
    // therefore reads win->cats afresh on each try and allows for it being null in between.
    ASSERT_TRUE(guitest::pump_until([&] { return win->cats && win->cats->GetItemCount() == 1; }));
    // Series A existed before the label did, so it has to grow by one value. The new value is the
    // never-entered zero, shown as "0".
    EXPECT_EQ(series_rows(0), (Rows{"Q1: 0"}));
    EXPECT_TRUE(guitest::pump_until([&] { return vptest::has_focus(win->chartinfo); }));
    EXPECT_EQ(vptest::focused_row(win->cats), 0);
    // Two menus have been recorded by now. Without clearing them, the count of one below would not
    // hold and menus[0] would be the old menu.
    popups->menus.clear();
    context_menu(win->cats, "Delete Label.");
    ASSERT_EQ(popups->menus.size(), 1u);
    EXPECT_EQ(popups->menus[0], (Rows{"Add Label.", "Delete Label."}));
    ASSERT_TRUE(guitest::pump_until([&] { return win->cats && win->cats->GetItemCount() == 0; }));
    EXPECT_TRUE(win->cats2.empty());
    // The value goes with its label; one left behind would pair up with whatever label is added
    // next.
    EXPECT_EQ(win->chartdata[0].values.size(), 0u);
}

TEST_F(ChartScreens, AddingAndDeletingLabelsKeepsOneValuePerLabel) {
    open_chart({"Q1", "Q2", "Q3"}, {{"North", {"1", "2", "3"}}, {"South", {"4", "5", "6"}}});
    // Nothing typed (or Cancel on the empty field): nothing changes.
    wxPanel* before = win->panel3;
    for (int button : {wxID_OK, wxID_CANCEL}) {
        Dialogs d;
        d.prompt("Please enter the new label or leave blank to go back.", "", button);
        win->handle_chart("Add Label.");
        guitest::pump(30);
    }
    EXPECT_EQ(win->panel3, before);
    EXPECT_EQ(win->cats2.size(), 3u);

    add_label("Q4");
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"Q1", "Q2", "Q3", "Q4"}));
    EXPECT_EQ(series_rows(0), (Rows{"Q1: 1.0", "Q2: 2.0", "Q3: 3.0", "Q4: 0"}));
    EXPECT_EQ(series_rows(1), (Rows{"Q1: 4.0", "Q2: 5.0", "Q3: 6.0", "Q4: 0"}));
    EXPECT_TRUE(guitest::pump_until([&] { return vptest::has_focus(win->chartinfo); }));

    // Row 1 is Q2, so the value at index 1 has to leave both series: 1, 2, 3, 0 becomes 1, 3, 0
    // and 4, 5, 6, 0 becomes 4, 6, 0. Removing the label alone would shift Q3 onto the value of
    // Q2.
    vptest::move_to(win->cats, 1);
    win->handle_chart("Delete Label.");
    guitest::pump(30);
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"Q1", "Q3", "Q4"}));
    EXPECT_EQ(series_rows(0), (Rows{"Q1: 1.0", "Q3: 3.0", "Q4: 0"}));
    EXPECT_EQ(series_rows(1), (Rows{"Q1: 4.0", "Q3: 6.0", "Q4: 0"}));
}

TEST_F(ChartScreens, RenamingALabelOffersItAndPatchesItsRow) {
    open_chart({"Jan", "Feb"}, {{"S", {"1", "2"}}});
    wxPanel* screen = win->panel3;
    vptest::move_to(win->cats, 1);
    {
        Dialogs d;
        d.prompt_untouched("Please enter the new category label.", wxID_CANCEL, "Feb");
        vptest::activate(win->cats, 1);
    }
    EXPECT_EQ(win->cats2, (Rows{"Jan", "Feb"}));
    {
        Dialogs d;
        // Here an empty text is a valid new name, while in the prompt for adding a label it means
        // going back.
        d.prompt("Please enter the new category label.", "", wxID_OK, "Feb");
        vptest::activate(win->cats, 1);
    }
    EXPECT_EQ(win->cats2, (Rows{"Jan", ""}));
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"Jan", ""}));
    EXPECT_EQ(win->panel3, screen) << "patched, not rebuilt";
    EXPECT_EQ(series_rows(0), (Rows{"Jan: 1.0", "Feb: 2.0"})) << "series rows wait for the next rebuild";
}

TEST_F(ChartScreens, RebuildWaitsUntilTheHandlerHasReturned) {
    open_chart({"Q1"}, {{"S", {"1"}}});
    wxPanel* old = win->panel3;
    wxListCtrl* old_cats = win->cats;
    {
        Dialogs d;
        d.prompt("Please enter the new label or leave blank to go back.", "Q2");
        // No events are pumped between this call and the checks below. Building the new screen
        // inside the call would destroy the list whose event handler may still be running.
        win->handle_chart("Add Label.");
    }
    // Still the list whose handler ran.
    EXPECT_EQ(win->panel3, old);
    EXPECT_EQ(win->cats, old_cats);
    EXPECT_EQ(win->cats->GetItemCount(), 1);
    guitest::pump(30);
    EXPECT_NE(win->panel3, old);
    EXPECT_EQ(vptest::rows(win->cats), (Rows{"Q1", "Q2"}));
    EXPECT_EQ(vptest::controls<wxPanel>(win).size(), 2u) << "the editor and one chart screen";

    // A rebuild still pending when the screen closes builds nothing.
    add_series("T");
    {
        Dialogs d;
        d.prompt("Enter the name of a new series or leave blank to cancel.", "U");
        // Called without pumping afterwards, so the rebuild it asks for is still waiting when the
        // next call closes the screen. The pump after that gives it the chance to run against a
        // closed screen.
        win->addseries();
    }
    win->cancelinsert2();
    guitest::pump(30);
    EXPECT_EQ(win->panel3, nullptr);
    EXPECT_TRUE(win->panel->IsShown());
}

// ---- series ----

TEST_F(ChartScreens, SeriesStartAtZeroAndTakeTypedValues) {
    open_chart({"Q1", "Q2", "Q3"}, {{"North", {"1", "2", "3"}}});
    // An empty name adds nothing.
    wxPanel* before = win->panel3;
    {
        Dialogs d;
        d.prompt("Enter the name of a new series or leave blank to cancel.", "");
        vptest::press(vptest::button(win->panel3, "Add Series."));
    }
    EXPECT_EQ(win->panel3, before);
    add_series("South");
    EXPECT_EQ(static_texts(win->panel3), (Rows{"X Axis Labels.", "North", "South"}));
    // A new series gets one zero per existing label, so it is as long as the others from the
    // start.
    EXPECT_EQ(series_rows(1), (Rows{"Q1: 0", "Q2: 0", "Q3: 0"}));
    EXPECT_EQ(vptest::rows(win->chartinfo)[4], "Number of series: 2");

    enter_value(1, 1, "Please enter the value of Q2 in series South.", "5");
    EXPECT_EQ(series_rows(1), (Rows{"Q1: 0", "Q2: 5.0", "Q3: 0"}));
    // std::get also checks the type: it throws if the value is still the integer zero, so this
    // proves that the typed value was stored as a double.
    EXPECT_EQ(std::get<double>(win->chartdata[1].values[1]), 5.0);
    // Blanks around the number are accepted. The row shows the number's own text form, "1e-05",
    // and not what was typed.
    enter_value(1, 2, "Please enter the value of Q3 in series South.", " 1e-5 ");
    EXPECT_EQ(series_rows(1)[2], "Q3: 1e-05");

    // What is no finite number is refused and changes nothing.
    for (const char* typed : {"abc", "", "1e999", "nan", "inf"}) {
        auto* list = series_list(1);
        vptest::move_to(list, 0);
        Dialogs d;
        d.prompt("Please enter the value of Q1 in series South.", typed);
        d.box("The entered data is not valid.", "Error!");
        vptest::activate(list, 0);
        EXPECT_EQ(series_rows(1)[0], "Q1: 0") << typed;
        // The row text alone is not enough: the stored value must still be the integer that marks
        // a point as never entered, not a double zero.
        EXPECT_TRUE(std::holds_alternative<long long>(win->chartdata[1].values[0])) << typed;
    }
}

TEST_F(ChartScreens, SeriesWithoutLabelsHaveNoRows) {
    open_plain();
    continue_new(0, "", "", "");
    add_series("Empty");
    auto* list = series_list(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(vptest::focused_row(list), -1);
    // "Edit Value." with no row does nothing, quietly.
    Dialogs none;
    // The menu offers "Edit Value." even though there is no row to edit, so the command itself has
    // to cope with a focused row of -1.
    context_menu(list, "Edit Value.");
    ASSERT_EQ(popups->menus.size(), 1u);
    EXPECT_EQ(popups->menus[0], (Rows{"Edit Value.", "Delete Series."}));
}

TEST_F(ChartScreens, SeriesOfTheSameNameAreEditedAndDeletedByTheirOwnList) {
    // With equal names, only the position of the list tells the two series apart. Looking a series
    // up by name would find the first one and change the wrong values.
    open_chart({"Q1", "Q2"}, {{"Same", {"1", "2"}}, {"Same", {"3", "4"}}});
    auto* second = series_list(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(vptest::u8(second->GetName()), "Same");
    vptest::move_to(second, 1);
    {
        Dialogs d;
        d.prompt("Please enter the value of Q2 in series Same.", "9");
        context_menu(second, "Edit Value.");
    }
    EXPECT_EQ(series_rows(0), (Rows{"Q1: 1.0", "Q2: 2.0"}));
    EXPECT_EQ(series_rows(1), (Rows{"Q1: 3.0", "Q2: 9.0"}));
    EXPECT_EQ(std::get<double>(win->chartdata[0].values[1]), 2.0);

    context_menu(series_list(1), "Delete Series.");
    // Waits for both halves: the series leaves the data, and its list disappears with the rebuild.
    // Checking the rows earlier could still read the old screen.
    ASSERT_TRUE(guitest::pump_until([&] { return win->chartdata.size() == 1 && series_list(1) == nullptr; }));
    // The values, not the name, show which of the two was deleted: 1 and 2 belong to the first.
    EXPECT_EQ(series_rows(0), (Rows{"Q1: 1.0", "Q2: 2.0"}));
    EXPECT_EQ(vptest::rows(win->chartinfo)[4], "Number of series: 1");
}

// ---- closers ----

TEST_F(ChartScreens, ClosersEmptyTheirSlotsAndGiveTheEditorItsKeysBack) {
    struct Case {
        const char* name;
        bool existing;        // the chart of the deck, else a new one
        bool info;            // from the information screen, else the new-chart screen
        const char* button;   // the closer
        bool elements_focus;  // focus on the elements list, else on the slides list
        std::size_t added;    // shapes added to the slide
    };
    // Each row is one way out of a chart screen. The new-chart screen has no Save button, and
    // saving an existing chart changes it in place, so one case alone adds a shape.
    const Case cases[] = {
        {"new-chart Close.", false, false, "Close.", false, 0},
        {"new chart, Close without saving.", false, true, "Close without saving.", false, 0},
        {"new chart, Save.", false, true, "Save.", true, 1},
        {"existing chart, Close without saving.", true, true, "Close without saving.", false, 0},
        {"existing chart, Save.", true, true, "Save.", true, 0},
    };
    // The deck is written once and reopened for each case, so no round may save its changes to the
    // file.
    const std::string path = (dir / "closers.pptx").string();
    chart_deck(path, {"Q1"}, {{"S", {"1"}}}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(path);
        ASSERT_TRUE(editor_keys_in_force());
        const std::size_t before = pptx::list_shapes(g.prs->slides()[0]).size();
        if (c.existing) {
            ASSERT_GE(focus_first_chart(0), 0);
            win->direct_edit("Chart.");
            guitest::pump(20);
            ASSERT_NE(win->panel3, nullptr);
            EXPECT_TRUE(general_keys_in_force()) << "the editor's keys act behind the chart screen";
        } else if (c.info) {
            continue_new(0, "T", "", "");
            EXPECT_TRUE(general_keys_in_force());
        } else {
            new_chart_screen();
        }
        wxPanel* screen = c.info ? win->panel3 : win->panel2;
        {
            // The title slide's placeholders, the text box and the chart leave
            // no place on it where a new chart fits.
            vptest::Dialogs d;
            // The warning is scripted for the new chart alone. Saving the existing one must raise
            // no box, since an unexpected dialog fails the test.
            if (c.added) d.box("This chart may extend past the slide.", "Warning!");
            vptest::press(vptest::button(screen, c.button));
        }
        EXPECT_EQ(win->panel2, nullptr);
        EXPECT_EQ(win->panel3, nullptr);
        EXPECT_TRUE(win->panel->IsShown());
        EXPECT_EQ(vptest::controls<wxPanel>(win).size(), 1u) << "only the editor is left";
        wxWindow* focused = c.elements_focus ? win->slideinfo : win->slides;
        EXPECT_TRUE(guitest::pump_until([&] { return vptest::has_focus(focused); }));
        EXPECT_TRUE(editor_keys_in_force());
        EXPECT_EQ(pptx::list_shapes(g.prs->slides()[0]).size(), before + c.added);
        // The elements list has one row per shape, so a row count that lags behind the document
        // means the list was not refreshed.
        EXPECT_EQ(static_cast<std::size_t>(win->slideinfo->GetItemCount()), before + c.added);
        // Only a save changed the document; leaving it asks then, and No leaves the file as it was.
        vptest::Dialogs d;
        // Without this line a question about saving is unexpected and fails the test, which is how
        // the rounds that close without saving prove that the document was left unchanged.
        if (std::string(c.button) == "Save.") d.save_question(wxID_NO);
        wxCommandEvent close;
        win->closeslide(close);
        guitest::pump(20);
    }
}

}  // namespace
