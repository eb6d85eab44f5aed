// The chart information screen's labels and series: their menus, prompts
// and the rebuilds after a label or series comes or goes.
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "shell/mywin.h"
#include "tables_charts/chart_model.h"
#include "tables_charts/chart_rows.h"

using charts::focused;

// Redraws the whole chart screen from cats2 and chartdata. CallAfter delays this until the current
// event is done, since the callers run inside handlers of controls that sit on the panel being
// replaced.
void Mywin::rebuild_chart_screen() {
    CallAfter([this] {
        if (!panel3) return;  // closed in the meantime
        // The new screen is made before the old one goes: should it fail,
        // the old one is still there to save or close.
        wxPanel* old = panel3;
        addchart2();
        // The old panel goes only if addchart2 put another one in panel3; otherwise this would
        // destroy the screen still in use.
        if (old != panel3) old->Destroy();
    });
}

// The chosen text itself is passed on and handle_chart compares it, so the wording must match
// there. Deleting is offered only while a label has the focus.
void Mywin::edititem(wxEvent*) {
    if (!cats) return;
    std::vector<wxString> labels{"Add Label."};
    if (focused(cats) != -1) labels.push_back("Delete Label.");
    const int chosen = choose_from_menu(labels);
    if (chosen >= 0) handle_chart(labels[static_cast<std::size_t>(chosen)]);
}

void Mywin::handle_chart(const wxString& label) {
    if (label == "Add Label.") {
        const std::string answer = ask(nullptr, "Please enter the new label or leave blank to go back.");
        if (answer.empty()) return;
        cats2.push_back(answer);
        // Keeps values and labels equally long: a new label at position 3 gets a whole 0 at
        // position 3 of every series.
        for (auto& s : chartdata) s.values.emplace_back(0LL);
        rebuild_chart_screen();
    } else if (label == "Delete Label.") {
        const long i = cats ? focused(cats) : -1;
        if (i < 0 || static_cast<std::size_t>(i) >= cats2.size()) return;
        cats2.erase(cats2.begin() + i);
        // The same position leaves every series, so later values stay with their labels: deleting
        // label 1 of Q1, Q2, Q3 moves Q3 and its values to 1.
        for (auto& s : chartdata)
            if (static_cast<std::size_t>(i) < s.values.size()) s.values.erase(s.values.begin() + i);
        rebuild_chart_screen();
    }
}

void Mywin::edt4(wxEvent*) {
    const long i = cats ? focused(cats) : -1;
    if (i < 0 || static_cast<std::size_t>(i) >= cats2.size()) return;
    auto& label = cats2[static_cast<std::size_t>(i)];
    // Offered as it stands, so Cancel keeps it.
    label = ask(nullptr, "Please enter the new category label.", label);
    if (cats) charts::patch_row(cats, i, label);
    Refresh();
}

void Mywin::edt3(wxListCtrl* list, std::size_t series) {
    const std::vector<wxString> labels{"Edit Value.", "Delete Series."};
    const int chosen = choose_from_menu(labels);
    if (chosen >= 0) edt2(labels[static_cast<std::size_t>(chosen)], list, series);
}

void Mywin::edt2(const wxString& label, wxListCtrl* list, std::size_t series) {
    if (label == "Edit Value.") {
        edt(list, series);
    } else if (label == "Delete Series." && series < chartdata.size()) {
        // Later series move down by one, while the handlers of the existing lists still hold the
        // old positions. The rebuild binds new ones.
        chartdata.erase(chartdata.begin() + static_cast<long>(series));
        rebuild_chart_screen();
    }
}

void Mywin::edt(wxListCtrl* list, std::size_t series) {
    if (!list || series >= chartdata.size()) return;
    const long r = focused(list);
    if (r < 0 || static_cast<std::size_t>(r) >= cats2.size()) return;
    // A row number serves as the index into both cats2 and the values of the series.
    const auto at = static_cast<std::size_t>(r);
    const std::string answer = ask(nullptr, "Please enter the value of " + cats2[at] + " in series " +
                                                chartdata[series].name + ".");
    const auto value = charts::parse_value(answer);
    auto& values = chartdata[series].values;
    if (!value || at >= values.size()) {
        wxMessageBox("The entered data is not valid.", "Error!", wxOK | wxICON_INFORMATION);
        return;
    }
    // Stored as a decimal number, so a typed 5 shows as 5.0. The number of rows stays the same, so
    // patching one row is enough.
    values[at] = *value;
    charts::patch_row(list, r, charts::series_row(cats2[at], values[at]));
    Refresh();
}

void Mywin::addseries(wxEvent*) {
    const std::string answer = ask(nullptr, "Enter the name of a new series or leave blank to cancel.");
    if (answer.empty()) return;
    // One 0 for each existing label, or no values while there are no labels, so the new series
    // matches cats2 from the start.
    chartdata.push_back({answer, std::vector<StrItem>(cats2.size(), StrItem(0LL))});
    rebuild_chart_screen();
}
