// The text editor: a shape's paragraphs as the lines of one field.
#include "appstate/appstate.h"
#include "pptx/pptx.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mywin.h"

void Mywin::edit_text() {
    // Read before anything is built: a shape that cannot be read leaves the
    // editor as it was.
    const std::string text = current_shape().text_frame().text();

    panel->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel2, row);
    add_to_row(row, new wxStaticText(p, wxID_ANY, "Shape Content."), 0);
    t1 = new wxTextCtrl(p, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(1200, 1200), wxTE_MULTILINE);
    forget_on_destroy(t1, t1);
    a11y::set_name(t1, "Shape Content.");
    add_to_row(row, t1, 1);
    t1->ChangeValue(wxString::FromUTF8(text));
    // What the field shows, as the field gives it back: "Save." with this
    // unchanged writes nothing.
    text_at_open = t1->GetValue();
    auto* save = new wxButton(p, wxID_ANY, "Save.");
    save->Bind(wxEVT_BUTTON, &Mywin::closesave, this);
    add_to_row(row, save, 1);
    t1->SetFocus();
    t1->SetInsertionPoint(0);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, &Mywin::closenosave, this);
    add_to_row(row, close, 1);
    finish_screen(p, row);
    showpanel(p);
}

void Mywin::closesave(wxCommandEvent& event) {
    if (!t1) return;
    try {
        const wxString now = t1->GetValue();
        // Rewriting an unchanged text would only strip its runs' formatting.
        if (now != text_at_open) {
            Bytes lines = make({now.utf8_string()});
            current_shape().text_frame().set_text(lines.data);
        }
    } catch (...) {
        return;  // nothing written: the editor stays open
    }
    closenosave(event);
}

void Mywin::closenosave(wxCommandEvent&) { back_to_editor(true); }
