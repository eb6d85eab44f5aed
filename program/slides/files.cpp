// Documents and their files: the new-document screen, open, save and close.
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <typeinfo>

#include "appstate/appstate.h"
#include "errorreport/report_question.h"
#include "pptx/pptx.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mywin.h"

namespace fs = std::filesystem;

namespace {

void notice(const wxString& message, const wxString& caption) {
    wxMessageBox(message, caption, wxOK | wxICON_INFORMATION);
}

// Rethrows the stored exception so that its type can be told apart here, which lets both catch
// blocks of createpres share one wording. typeid on the reference names the thrown class, not just
// std::exception; the spelling of that name depends on the compiler.
std::string failure_detail(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return std::string("Creating a new presentation failed: ") + typeid(e).name() + ": " + e.what();
    } catch (...) {
        return "Creating a new presentation failed: unknown failure";
    }
}

void report_failure(const std::string& detail) { errorreport::ask_error_report(g.log, detail); }

}  // namespace

void Mywin::newpres(wxCommandEvent&) {
    destroy_slot(panel);
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel, row);

    // The button's label is also where the chosen folder is kept: _setsave writes it and
    // createpres reads it back. Until a folder is picked, createpres tests the text "Set Save
    // Location" as a path, so changing the label's wording or format changes what is validated.
    setsave = new wxButton(p, wxID_ANY, "Set Save Location");
    setsave->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { _setsave(e); });
    forget_on_destroy(setsave, setsave);
    add_to_row(row, setsave, 1);
    add_to_row(row, new wxStaticText(p, wxID_ANY, "File Name."), 1);
    t1 = new wxTextCtrl(p, wxID_ANY, "");
    forget_on_destroy(t1, t1);
    a11y::set_name(t1, "File Name.");
    add_to_row(row, t1, 1);
    auto* create = new wxButton(p, wxID_ANY, "Create.");
    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { createpres(e); });
    add_to_row(row, create, 1);
    auto* back = new wxButton(p, wxID_ANY, "Back.");
    back->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { backmain(&e); });
    add_to_row(row, back, 1);

    finish_screen(p, row);
    setsave->SetFocus();
    showpanel(p);
}

void Mywin::_setsave(wxCommandEvent&) {
    wxDirDialog dialog(this, "Please choose a directory to save your file into.", "", wxDD_DEFAULT_STYLE);
    wxString folder;
    try {
        if (dialog.ShowModal() == wxID_CANCEL) return;
        folder = dialog.GetPath();
    } catch (...) {
        return;
    }
    setsave->SetLabel(folder);
    Refresh();
}

void Mywin::createpres(wxCommandEvent&) {
    const std::string folder = setsave->GetLabel().utf8_string();
    std::error_code ec;
    // With the error code passed in, a folder that cannot be queried counts as missing and gets
    // the same notice instead of an exception.
    if (!fs::exists(fs::path(folder), ec)) {
        notice("The save path is not valid.", "Error!");
        return;
    }
    const std::string name = t1->GetValue().utf8_string();
    if (name.empty()) {
        notice("The file name is a required field", "Error!");
        return;
    }

    std::string target;
    try {
        // Only the name goes through slugify; the folder is used as chosen. Folder "/home/a" and
        // slug "talk" give "/home/a/talk.pptx".
        target = (fs::path(folder) / fs::path(slugify(name) + ".pptx")).string();
    } catch (...) {
        report_failure(failure_detail(std::current_exception()));
        return;
    }
    // Replacing a file is the user's call, not a side effect of a name.
    if (fs::exists(fs::path(target), ec)) {
        const int answer = wxMessageBox(wxString::FromUTF8("The file " + target +
                                                           " already exists. Do you want to replace it?"),
                                        "Warning!", wxYES_NO | wxICON_WARNING);
        if (answer != wxYES) return;
    }

    try {
        // Fills the deck in memory and saves last, so a failure before the save leaves an existing
        // target as it was. The first layout has to supply at least one shape and a placeholder 1
        // for the two texts.
        pptx::Presentation doc;
        auto layout = doc.slide_layouts()[0];
        pptx::Slide slide = doc.slides().add_slide(layout);
        slide.shapes()[0].set_text("First slide!");
        slide.placeholder(1).set_text("This is a placeholder slide created by Vandrel Presentations!");
        doc.save(target);
    } catch (...) {
        report_failure(failure_detail(std::current_exception()));
        return;
    }
    // The new deck is opened again from disk: edit_pres sets g.prs and g.path together, just as
    // for a file chosen in openpres.
    edit_pres(target);
}

void Mywin::openpres(wxCommandEvent&) {
    std::string path;
    {
        // The inner block destroys the dialog before edit_pres replaces the screen.
        wxFileDialog dialog(this, "Please choose the presentation to open.", "", "",
                            "Presentations (*.pptx)|*.pptx", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        try {
            if (dialog.ShowModal() == wxID_CANCEL) return;
            path = dialog.GetPath().utf8_string();
        } catch (...) {
            return;
        }
    }
    edit_pres(path);
}

void Mywin::saveslide(wxEvent&) {
    try {
        // Thrown so that a missing document ends in the same notice as a failed save.
        if (!g.prs) throw pptx::Error("no open document");
        // The layer writes beside the file and renames, so a failed save
        // leaves the file on disk as it was.
        g.prs->save(g.path);
        notice("Presentation Saved.", "Yay!");
    } catch (...) {
        notice("Presentation Not Saved.", "Uh Oh!");
    }
}

// Returns true when the caller may drop the document. "No" gives true without saving; Cancel, or a
// save that throws, gives false, so the editor stays open with its changes. Without a slides list,
// a document or changes, nothing is asked.
bool Mywin::leave_document() {
    if (!slides || !g.prs || !g.prs->is_modified()) return true;
    const int answer = wxMessageBox("Do you want to save your changes?", "Warning!",
                                    wxYES_NO | wxCANCEL | wxICON_WARNING, this);
    if (answer == wxNO) return true;
    if (answer != wxYES) return false;
    try {
        g.prs->save(g.path);
    } catch (const std::exception& e) {
        notice(wxString::FromUTF8(std::string("Presentation Not Saved. ") + e.what()), "Uh Oh!");
        return false;
    } catch (...) {
        notice("Presentation Not Saved.", "Uh Oh!");
        return false;
    }
    return true;
}

void Mywin::closeslide(wxCommandEvent&) {
    if (leave_document()) backmain();
}
