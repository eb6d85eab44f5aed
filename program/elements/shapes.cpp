// The shape-type chooser: adds an auto shape to the focused slide.
#include <wx/listctrl.h>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/a11y.h"
#include "shell/mywin.h"

void Mywin::addshape(wxEvent*) {
    panel->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel2, row);
    add_to_row(row, new wxStaticText(p, wxID_ANY, "Shape types."), 0);
    types = new wxListCtrl(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    types->Bind(wxEVT_DESTROY, [this, list = types](wxWindowDestroyEvent& e) {
        if (types == list) types = nullptr;
        e.Skip();
    });
    add_to_row(row, types, 1);
    types->InsertColumn(0, "Shape Types.");
    for (std::size_t i = 0; i < g.shapes.size(); ++i)
        types->InsertItem(static_cast<long>(i), wxString::FromUTF8(g.shapes[i].first));
    types->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { insert_shape(e); });
    if (types->GetItemCount() > 0) {
        types->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        types->EnsureVisible(0);
        types->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    types->SetFocus();
    a11y::set_name(types, "Types of Shape.");
    a11y::track_rows(types);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { cancelinsert(e); });
    add_to_row(row, close, 1);
    finish_screen(p, row);
    showpanel(p);
}

void Mywin::insert_shape(wxListEvent& event) {
    long row = types->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) row = event.GetIndex();
    const std::string& type = g.shapes.at(static_cast<std::size_t>(row)).second;
    pptx::Slide slide = g.prs->slides()[static_cast<std::size_t>(focused_slide())];
    auto place = pptx::occupied(slide, 1, 1);
    slide.shapes().add_shape(type, place[0], place[1], pptx::Inches(1), pptx::Inches(2));
    edit_slide();
    destroy_slot(panel2);
    showpanel(panel);
    install_editor_keys();
    slideinfo->SetFocus();
}
