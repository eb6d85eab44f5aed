// The new-chart screen and the chart information screen with its titles and
// closers.
#include <wx/listctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "appstate/appstate.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mywin.h"
#include "tables_charts/chart_model.h"
#include "tables_charts/chart_rows.h"

using charts::focused;
using charts::mark_focused_selected;
using charts::text;

namespace {

// Ties a chooser row to its chart type. makechart finds the type by comparing the row's text, so
// each text must differ from the others.
struct Kind {
    const char* row;
    pptx::XL_CHART_TYPE type;
};
constexpr Kind kinds[] = {
    {"Bar Chart.", pptx::XL_CHART_TYPE::BAR_CLUSTERED},
    {"Line Chart.", pptx::XL_CHART_TYPE::LINE},
    {"Scatter Chart.", pptx::XL_CHART_TYPE::XY_SCATTER},
};

}  // namespace

// Opens the first screen for a new chart, with the kinds, title fields and size, and starts with
// no labels or series. Nothing is added to the slide until savechart runs.
void Mywin::addchart() {
    std::vector<wxString> rows;
    for (const auto& k : kinds) rows.push_back(k.row);
    // The size offered fits the slide where the chart will go.
    std::array<int, 2> size{10, 10};
    try {
        if (const long s = focused_slide(); g.prs && s >= 0)
            size = charts::default_chart_size(g.prs->slides()[static_cast<std::size_t>(s)], g.prs->slide_width(),
                                              g.prs->slide_height());
    } catch (...) {
        // a slide whose shapes cannot be placed around: the plain default
    }
    const std::string width = std::to_string(size[0]), height = std::to_string(size[1]);
    // Captures the locals above by reference, so open_chooser has to call it before addchart
    // returns. The button's handler runs later and therefore captures only this.
    auto fields = [&, this](wxPanel* p, wxBoxSizer* row) {
        auto field = [&](const char* caption, wxTextCtrl*& slot, const char* value) {
            add_to_row(row, new wxStaticText(p, wxID_ANY, caption), 1);
            slot = new wxTextCtrl(p, wxID_ANY);
            // The slot is a member that other methods test before use, as makechart does with t1
            // and savechart with t4, so it must not keep pointing at a destroyed field.
            forget_on_destroy(slot, slot);
            add_to_row(row, slot, 1);
            slot->SetValue(value);
            a11y::set_name(slot, caption);
        };
        field("Chart Title.", t1, "");
        field("X axis Title.", t2, "");
        field("Y axis Title.", t3, "");
        field("Width.", t4, width.c_str());
        field("Height.", t5, height.c_str());
        auto* next = new wxButton(p, wxID_ANY, "Continue.");
        next->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { makechart(&e); });
        add_to_row(row, next, 1);
    };
    // The kind is read by "Continue."; Enter on a kind does nothing.
    open_chooser("Chart types.", "Chart Types.", "Types of Chart.", rows, {}, fields);
    chartdata.clear();
    cats2.clear();
    // Makes savechart add a chart instead of changing the focused one, and makes both closing
    // paths remove panel2 as well.
    is_new = 1;
}

// Takes the titles and the focused kind from the chooser and moves on to the information screen.
// Width and height are not read here: savechart takes them from t4 and t5, so the chooser's panel
// has to outlive this step.
void Mywin::makechart(wxEvent*) {
    if (!t1 || !t2 || !t3 || !types) return;
    chart_title = t1->GetValue().utf8_string();
    x_title = t2->GetValue().utf8_string();
    y_title = t3->GetValue().utf8_string();
    const long r = focused(types);
    // With no kind focused the chooser stays open, though the titles are already stored.
    if (r < 0) return;
    const wxString kind = types->GetItemText(r);
    for (const auto& k : kinds) {
        if (kind == k.row) {
            chart_type = k.type;
            addchart2();
            return;
        }
    }
}

// Builds the information screen from the members cats2, chartdata, chart_type and the titles, for
// new and existing charts alike. It also runs again for a rebuild, so whatever should survive a
// redraw has to be in those members and not just in a list. No series may have more values than
// there are labels.
void Mywin::addchart2(wxEvent*) {
    // Every text is made before anything is hidden: a chart the screen
    // cannot show leaves the screen below it as it was.
    const auto info = charts::info_rows(chart_title, charts::type_name(chart_type), x_title, y_title,
                                        chartdata.size());
    std::vector<std::vector<std::string>> series_rows;
    // The at call throws for a value without a label, and at this point the previous screen is
    // still untouched.
    for (const auto& s : chartdata) {
        auto& rows = series_rows.emplace_back();
        for (std::size_t i = 0; i < s.values.size(); ++i)
            rows.push_back(charts::series_row(cats2.at(i), s.values[i]));
    }

    (panel2 ? panel2 : panel)->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel3, row);
    // Makes an empty list with one column on the new panel. The callers fill it, name it and bind
    // its events.
    auto new_list = [&](const wxString& column) {
        auto* list = new wxListCtrl(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        add_to_row(row, list, 1);
        list->InsertColumn(0, column);
        return list;
    };

    chartinfo = new_list("Chart Information.");
    forget_on_destroy(chartinfo, chartinfo);
    // Row numbers follow info_rows: 0 chart title, 1 type, 2 X title, 3 Y title, and 4, added
    // below, the number of series. eci depends on them.
    for (long i = 0; i < 4; ++i) chartinfo->InsertItem(i, text(info[static_cast<std::size_t>(i)]));
    mark_focused_selected(chartinfo, 0);
    chartinfo->InsertItem(4, text(info[4]));
    a11y::set_name(chartinfo, "Chart Information.");
    a11y::list_rows(chartinfo);
    chartinfo->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { eci(&e); });

    add_to_row(row, new wxStaticText(p, wxID_ANY, "X Axis Labels."), 0);
    cats = new_list("X Axis Labels.");
    forget_on_destroy(cats, cats);
    for (std::size_t i = 0; i < cats2.size(); ++i) cats->InsertItem(static_cast<long>(i), text(cats2[i]));
    // An empty list has no row 0 to focus. In that case focused gives -1, so edititem offers just
    // adding a label.
    if (!cats2.empty()) mark_focused_selected(cats, 0);
    a11y::set_name(cats, "X Axis Labels.");
    a11y::list_rows(cats);
    cats->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { edititem(&e); });
    cats->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { edt4(&e); });

    // One list per series, in the order of chartdata. The handlers keep k by value, so they hold
    // good only until a series is removed; edt2 rebuilds the screen for that reason.
    for (std::size_t k = 0; k < chartdata.size(); ++k) {
        const wxString name = text(chartdata[k].name);
        add_to_row(row, new wxStaticText(p, wxID_ANY, name), 0);
        wxListCtrl* list = new_list(name);
        // Bound to the list's own position: series may share a name.
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, list, k](wxListEvent&) { edt(list, k); });
        list->Bind(wxEVT_CONTEXT_MENU, [this, list, k](wxContextMenuEvent&) { edt3(list, k); });
        // series_rows was filled in the same order as chartdata, so k picks the rows of this
        // series.
        const auto& rows = series_rows[k];
        for (std::size_t i = 0; i < rows.size(); ++i) list->InsertItem(static_cast<long>(i), text(rows[i]));
        if (!rows.empty()) mark_focused_selected(list, 0);
        a11y::set_name(list, name);
        a11y::list_rows(list);
    }

    auto button = [&](const char* label, void (Mywin::*handler)(wxEvent*)) {
        auto* b = new wxButton(p, wxID_ANY, label);
        // The handler is copied into the binding because the parameter is gone by the time the
        // button is pressed.
        b->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent& e) { (this->*handler)(&e); });
        add_to_row(row, b, 1);
    };
    button("Add Series.", &Mywin::addseries);
    button("Save.", &Mywin::savechart);
    button("Close without saving.", &Mywin::cancelinsert2);
    finish_screen(p, row);
    // Not shown through showpanel, so nothing else gives it a size.
    p->SetSize(GetClientSize());
    p->Layout();
    // Focused once the list is named: the toolkit tells a screen reader of a
    // focus only for a control whose accessible object exists by then.
    chartinfo->SetFocus();
}

// Edits the title on the focused row of the information list. The change stays in the member until
// savechart writes it to the slide.
void Mywin::eci(wxEvent*) {
    if (!chartinfo) return;
    struct Title {
        long row;
        const char* prompt;
        std::optional<std::string> Mywin::*field;
        const char* prefix;
    };
    // Rows 1 and 4, the type and the series count, have no entry, so activating them does nothing.
    // Row 2, for example, leads to x_title.
    static const Title titles[] = {
        {0, "Please enter the new chart title.", &Mywin::chart_title, "Chart Title: "},
        {2, "Please enter the new X axis title.", &Mywin::x_title, "X Axis Title: "},
        {3, "Please enter the new Y axis title.", &Mywin::y_title, "Y Axis Title: "},
    };
    const long i = focused(chartinfo);
    for (const auto& t : titles) {
        if (t.row != i) continue;
        // A reference through the member pointer, so the assignment below changes chart_title,
        // x_title or y_title itself.
        auto& title = this->*t.field;
        // A missing title offers an empty field: its text form would become
        // the title on Cancel.
        const std::string answer = ask(nullptr, t.prompt, title.value_or(""));
        title = answer;
        // chartinfo is tested again because the prompt ran in between. Only this row's text is
        // replaced, so the focus stays where it was.
        if (chartinfo) charts::patch_row(chartinfo, i, make({std::string(t.prefix), answer}).data);
        Refresh();
    }
}

// Leaves the chart screens without saving. Edits live only in the members, so the slide needs no
// undoing; addchart or edit_chart replaces the leftover labels and series next time.
void Mywin::cancelinsert2(wxEvent*) {
    try {
        destroy_slot(panel3);
    } catch (...) {
    }
    // The chooser's panel belongs to a new chart. For an existing chart only panel3 is closed
    // before the main panel returns.
    if (is_new == 1) destroy_slot(panel2);
    showpanel(panel);
    // The editor's keys were replaced when edit_chart opened this screen, so they are put back
    // once the main panel shows.
    install_editor_keys();
    slides->SetFocus();
}
