/*
 * Builds a resizable prompt dialog whose constructor lays out the caption, text field and buttons,
 * fills in the default text and focuses the field, which the accessors then read and write through
 * `input`.
 */
#include "shell/mkm.h"

#include "shell/a11y.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

mkm::mkm(wxWindow* parent, const wxString& title, const wxString& caption,
         const wxString& default_value)
    : wxDialog(parent, -1, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* label = new wxStaticText(this, -1, caption);
    auto* field = new wxTextCtrl(this, -1);
    field->SetInitialSize(wxSize(400, 300));
    a11y::set_name(field, title);
    field->AppendText(default_value);
    wxSizer* buttons = CreateButtonSizer(wxOK | wxCANCEL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 0, wxALL, 5);
    // Proportion 1 gives the field the extra height when the dialog is enlarged.
    sizer->Add(field, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(sizer);
    input = field;
    input->SetFocus();
}

void mkm::SetValue(const wxString& value) { input->SetValue(value); }

wxString mkm::GetValue() const { return input->GetValue(); }
