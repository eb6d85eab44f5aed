// Shapes: the shape-type chooser that adds an auto shape to the focused
// slide, and deleting the current shape.
#include <wx/listctrl.h>

#include <vector>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/mywin.h"

void Mywin::addshape(wxEvent*) {
    std::vector<wxString> rows;
    for (const auto& entry : g.shapes) rows.push_back(wxString::FromUTF8(entry.first));
    open_chooser("Shape types.", "Shape Types.", "Types of Shape.", rows,
                 [this](wxListEvent& e) { insert_shape(e); });
}

void Mywin::insert_shape(wxListEvent& event) {
    long row = types->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) row = event.GetIndex();
    const std::string& type = g.shapes.at(static_cast<std::size_t>(row)).second;
    pptx::Slide slide = g.prs->slides()[static_cast<std::size_t>(focused_slide())];
    auto place = pptx::occupied(slide, 1, 1);
    slide.shapes().add_shape(type, place[0], place[1], pptx::Inches(1), pptx::Inches(2));
    back_to_editor(true);
}

void Mywin::delete_shape(const wxString&) {
    pptx::Shape shape = current_shape();
    // Nothing undoes a delete, and the menu opens on this entry: ask, with No
    // as the answer a second Return gives.
    const std::string name = shape.name();
    const std::string question = name.empty() ? std::string("Do you want to delete this shape?")
                                              : "Do you want to delete the shape " + name + "?";
    if (wxMessageBox(wxString::FromUTF8(question), "Warning!", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) !=
        wxYES)
        return;
    shape.delete_shape();
    edit_slide();
    showpanel(panel);
    install_editor_keys();
    slideinfo->SetFocus();
    Refresh();
}

void Mywin::back_to_editor(bool refill) {
    if (refill) edit_slide();
    destroy_slot(panel2);
    showpanel(panel);
    install_editor_keys();
    if (slideinfo) slideinfo->SetFocus();
}
