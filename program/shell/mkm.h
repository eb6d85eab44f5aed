// The one-line prompt dialog: a caption, one text field, OK and Cancel.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

class mkm : public wxDialog {
public:
    mkm(wxWindow* parent, const wxString& title, const wxString& caption,
        const wxString& default_value = wxString());

    void SetValue(const wxString& value);
    wxString GetValue() const;

    wxTextCtrl* input = nullptr;
};
