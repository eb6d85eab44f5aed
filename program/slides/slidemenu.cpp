// The slides list's context menu and its nine actions on the focused slide.
#include <wx/menu.h>

#include <cctype>
#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/mywin.h"

namespace {

void notice(const wxString& message, const wxString& caption) {
    wxMessageBox(message, caption, wxOK | wxICON_INFORMATION);
}

// A whole decimal number with optional surrounding blanks and a leading sign;
// -1 when the text is none. Huge values saturate instead of failing.
long long whole_number(const std::string& s) {
    std::size_t i = 0, n = s.size();
    while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= n) return -1;
    long long value = 0;
    for (; i < n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
        if (value < LLONG_MAX / 10) value = value * 10 + (s[i] - '0');
        else value = LLONG_MAX;
    }
    return negative ? -value : value;
}

// Larger tables are refused: the document format and the table editor are
// not made for them.
constexpr long long max_table_count = 100;

}  // namespace

void Mywin::slidecontext(wxEvent&) {
    if (focused_slide() < 0) {
        notice("No slide was selected.", "Oops.");
        return;
    }
    std::unique_ptr<wxMenu> menu(build_slide_menu());
    popup_menu(menu.get());
}

namespace {
// The entries of the menu built last, by command id. The handler finds the
// chosen label here, so it does not depend on the popup menu still existing
// when the toolkit delivers the command.
std::vector<std::pair<int, wxString>> last_entries;
}  // namespace

wxMenu* Mywin::build_slide_menu() {
    // The ids of the menu before are never used again: drop their bindings.
    for (const auto& [id, label] : last_entries)
        if (Unbind(wxEVT_MENU, &Mywin::handle_slidecontext, this, id)) wxWindow::UnreserveControlId(id);
    last_entries.clear();
    int* fields[] = {&yib1, &yib2, &yib3, &yib4, &yib5, &yib6, &yib7, &yib8, &yib9};
    for (int* f : fields) *f = wxWindow::NewControlId();
    for (int* f : fields) Bind(wxEVT_MENU, &Mywin::handle_slidecontext, this, *f);
    const std::pair<int, const char*> entries[] = {
        {yib6, "Add shape."},
        {yib7, "Add table."},
        {yib8, "Add text box."},
        {yib9, "Add chart."},
        {yib1, "View Slide Information."},
        {yib2, "Rename Slide."},
        {yib3, "Delete Slide."},
        {yib4, "Move Slide."},
        {yib5, "Audio Positioning."},
    };
    auto* menu = new wxMenu;
    for (const auto& [id, label] : entries) {
        menu->Append(id, label);
        last_entries.emplace_back(id, label);
    }
    return menu;
}

void Mywin::handle_slidecontext(wxCommandEvent& event) {
    wxString label;
    for (const auto& [id, text] : last_entries)
        if (id == event.GetId()) label = text;
    slide_action(label);
}

void Mywin::slide_action(const wxString& label) {
    auto current = [this] { return g.prs->slides()[static_cast<std::size_t>(focused_slide())]; };
    pptx::Slide slide = current();

    if (label == "Add table.") {
        const std::string columns_text = ask(nullptr, "Please enter how many columns your table has.");
        const std::string rows_text = ask(nullptr, "Please enter how many rows you would like.");
        long long rows = whole_number(rows_text);
        long long columns = whole_number(columns_text);
        if (rows < 0 || columns < 0) rows = columns = -1;
        if (rows < 1 || columns < 1 || rows > max_table_count || columns > max_table_count) {
            notice("One of those was not valid.", "Error!");
            return;
        }
        slide = current();
        const double width = static_cast<double>(columns) * 2, height = static_cast<double>(rows) * 2;
        auto place = pptx::occupied(slide, width, height);
        slide.shapes().add_table(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns),
                                 place[0], place[1], pptx::Inches(width), pptx::Inches(height));
        edit_slide();
        notice("Your table has been added!", "Great!");
    } else if (label == "Add text box.") {
        slide = current();
        auto place = pptx::occupied(slide, 2, 2);
        slide.shapes().add_textbox(place[0], place[1], pptx::Inches(2), pptx::Inches(2));
        edit_slide();
        notice("Your text box has been added.", "Great,!");
    } else if (label == "Add chart.") {
        addchart();
    } else if (label == "Add shape.") {
        addshape(nullptr);
    } else if (label == "View Slide Information.") {
        std::string name = slide.name();
        if (name.empty()) name = "None set";
        const std::string message = "Slide name: " + name + ", Layout: " + slide.slide_layout().name() +
                                    ", Shapes: " + std::to_string(pptx::list_shapes(slide).size()) + ".";
        notice(wxString::FromUTF8(message), "Information.");
    } else if (label == "Rename Slide.") {
        const std::string name =
            ask(nullptr, "Please enter the new name of the slide. Leave blank to set as default.", slide.name());
        slide.set_name(name);
        refresh_slides();
        Refresh();
    } else if (label == "Delete Slide.") {
        g.prs->delete_slide(slide);
        refresh_slides();
    } else if (label == "Move Slide.") {
        const std::string answer = ask(nullptr, "Please enter which slide this should now become");
        if (answer.empty()) return;
        const long long position = whole_number(answer) - 1;
        if (position < 0) {
            notice("Invalid entry for this prompt.", "Information.");
            return;
        }
        // A place past the end puts the slide last (the document layer's rule).
        g.prs->move_slide(slide, static_cast<std::size_t>(position));
        refresh_slides();
    } else if (label == "Audio Positioning.") {
        start_positioning(slide);
    }
}
