// Drives the real main window in a test: answers its modal dialogs and reads
// its screens.
#pragma once

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/dirdlg.h>
#include <wx/testing.h>
#include <wx/wx.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appstate/appstate.h"
#include "gui_test.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/mkm.h"
#include "shell/mywin.h"

namespace fs = std::filesystem;

namespace vptest {

inline std::string u8(const wxString& s) { return s.utf8_string(); }

// One message box: its text, caption and the button that answers it.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    ExpectBox(std::string text, std::string caption, int answer, long buttons)
        : text_(std::move(text)), caption_(std::move(caption)), answer_(answer), buttons_(buttons) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(u8(box->GetMessage()), text_);
        EXPECT_EQ(u8(box->GetCaption()), caption_);
        const long style = box->GetMessageDialogStyle();
        EXPECT_EQ(style & (wxOK | wxYES_NO | wxCANCEL), buttons_) << text_;
        if (buttons_ == wxOK) {
            EXPECT_TRUE(style & wxICON_INFORMATION) << text_;
        }
        return answer_;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + wxString::FromUTF8(text_) + "\""; }

private:
    std::string text_, caption_;
    int answer_;
    long buttons_;
};

// One prompt of `ask`: checks its text (and, when given, the pre-filled
// field), types the answer and closes it with OK (or Cancel).
class ExpectPrompt : public wxExpectModalBase<mkm, ExpectPrompt> {
public:
    ExpectPrompt(std::string title, std::string answer, int button = wxID_OK,
                 std::optional<std::string> prefilled = std::nullopt, bool type_answer = true)
        : title_(std::move(title)), answer_(std::move(answer)), button_(button),
          prefilled_(std::move(prefilled)), type_(type_answer) {}

protected:
    int OnInvoked(mkm* dialog) const override {
        EXPECT_EQ(u8(dialog->GetTitle()), title_);
        if (prefilled_) {
            EXPECT_EQ(u8(dialog->GetValue()), *prefilled_) << title_;
        }
        if (type_) dialog->input->SetValue(wxString::FromUTF8(answer_));
        return button_;
    }
    wxString GetDefaultDescription() const override { return "prompt \"" + wxString::FromUTF8(title_) + "\""; }

private:
    std::string title_, answer_;
    int button_;
    std::optional<std::string> prefilled_;
    bool type_;
};

// The file dialog of "Open Presentation.": checks how it is made, then
// closes it with the given button.
class ExpectOpenDialog : public wxExpectModalBase<wxFileDialog, ExpectOpenDialog> {
public:
    explicit ExpectOpenDialog(int button) : button_(button) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(u8(dialog->GetMessage()), "Please choose the presentation to open.");
        EXPECT_EQ(u8(dialog->GetWildcard()), "Presentations (*.pptx)|*.pptx");
        EXPECT_EQ(dialog->GetWindowStyle() & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST),
                  wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        return button_;
    }

private:
    int button_;
};

// The folder dialog of "Set Save Location".
class ExpectFolderDialog : public wxExpectModalBase<wxDirDialog, ExpectFolderDialog> {
public:
    explicit ExpectFolderDialog(int button) : button_(button) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override {
        EXPECT_EQ(u8(dialog->GetMessage()), "Please choose a directory to save your file into.");
        return button_;
    }

private:
    int button_;
};

// The dialogs a step is expected to show, in order. A dialog that was not
// expected fails the test and is cancelled instead of waiting for a person.
class Dialogs : public wxTestingModalHook {
public:
    Dialogs() = default;
    ~Dialogs() override { CheckUnmetExpectations(); }

    Dialogs& box(std::string text, std::string caption, int answer = wxID_OK) {
        return add(std::make_unique<ExpectBox>(std::move(text), std::move(caption), answer, wxOK));
    }
    Dialogs& question(std::string text, std::string caption, int answer) {
        return add(std::make_unique<ExpectBox>(std::move(text), std::move(caption), answer, wxYES_NO));
    }
    // What leaving a document with changes not yet saved asks.
    Dialogs& save_question(int answer) {
        return add(std::make_unique<ExpectBox>("Do you want to save your changes?", "Warning!", answer,
                                               wxYES_NO | wxCANCEL));
    }
    Dialogs& prompt(std::string title, std::string answer, int button = wxID_OK,
                    std::optional<std::string> prefilled = std::nullopt) {
        return add(std::make_unique<ExpectPrompt>(std::move(title), std::move(answer), button,
                                                  std::move(prefilled)));
    }
    // Closes the prompt without typing, so the field keeps what it held.
    Dialogs& prompt_untouched(std::string title, int button, std::string prefilled) {
        return add(std::make_unique<ExpectPrompt>(std::move(title), "", button, std::move(prefilled), false));
    }
    Dialogs& folder_dialog(int button) { return add(std::make_unique<ExpectFolderDialog>(button)); }
    Dialogs& open_dialog(int button) { return add(std::make_unique<ExpectOpenDialog>(button)); }

protected:
    int Enter(wxDialog* dialog) override {
        const int r = wxTestingModalHook::Enter(dialog);
        return r == wxID_NONE ? wxID_CANCEL : r;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << u8(message); }

private:
    Dialogs& add(std::unique_ptr<wxModalExpectation> e) {
        AddExpectation(*e);
        owned_.push_back(std::move(e));
        return *this;
    }
    std::vector<std::unique_ptr<wxModalExpectation>> owned_;
};

inline std::vector<std::string> rows(wxListCtrl* list) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(u8(list->GetItemText(i)));
    return out;
}

inline std::string last_row(wxListCtrl* list) {
    const long n = list->GetItemCount();
    return n > 0 ? u8(list->GetItemText(n - 1)) : std::string("<empty>");
}

inline long focused_row(wxListCtrl* list) { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }

inline std::vector<long> selected_rows(wxListCtrl* list) {
    std::vector<long> out;
    for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        out.push_back(i);
    return out;
}

// The keyboard focus is on the control or on its inner window.
inline bool has_focus(wxWindow* control) {
    wxWindow* f = wxWindow::FindFocus();
    return f && (f == control || f->GetParent() == control);
}

inline std::string column_title(wxListCtrl* list) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    if (list->GetColumnCount() < 1 || !list->GetColumn(0, item)) return "";
    return u8(item.GetText());
}

// Controls of a panel in creation order.
template <class T>
std::vector<T*> controls(wxWindow* panel) {
    std::vector<T*> out;
    if (!panel) return out;
    for (wxWindow* w : panel->GetChildren())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

inline wxButton* button(wxWindow* panel, const std::string& label) {
    for (wxButton* b : controls<wxButton>(panel))
        if (u8(b->GetLabel()) == label) return b;
    return nullptr;
}

// Posts a press of the button, as the toolkit does, and lets it run.
inline void press(wxButton* b) {
    ASSERT_NE(b, nullptr);
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    b->GetEventHandler()->QueueEvent(ev.Clone());
    guitest::pump(30);
}

inline void activate(wxListCtrl* list, long row) {
    wxListEvent ev(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    ev.SetEventObject(list);
    ev.SetIndex(row);
    list->GetEventHandler()->QueueEvent(ev.Clone());
    guitest::pump(30);
}

// What the user does with the arrow keys: focus and select another row
// (the list deselects the row it leaves).
inline void move_to(wxListCtrl* list, long row) {
    for (long r : selected_rows(list)) list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    guitest::pump(10);
}

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh main window per test, in a fresh temp folder.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vp-slides-XXXXXX";
        dir = mkdtemp(tmpl);
        g.summary = false;
        g.prs.reset();
        g.path.clear();
        win = new Mywin(nullptr, "Vandrel Presentation test");
        g.cl = win;
    }
    void TearDown() override {
        win->Destroy();
        guitest::pump(20);
        g.prs.reset();
        g.summary = false;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A deck of named (or unnamed, "") slides, each of the first layout with
    // one text box "Body" reading "text of slide <n>".
    std::string make_deck(const std::vector<std::string>& names, const std::string& file = "deck.pptx") {
        pptx::Presentation doc;
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto slide = doc.slides().add_slide(doc.slide_layouts()[0]);
            slide.set_name(names[i]);
            auto box = slide.shapes().add_textbox(pptx::Inches(1), pptx::Inches(1), pptx::Inches(2),
                                                  pptx::Inches(1));
            box.set_name("Body");
            box.set_text("text of slide " + std::to_string(i + 1));
        }
        const std::string path = (dir / file).string();
        doc.save(path);
        return path;
    }

    void open(const std::string& path) {
        win->edit_pres(path);
        guitest::pump(30);
    }

    std::vector<std::string> slide_names() {
        std::vector<std::string> out;
        auto deck = g.prs->slides();
        for (std::size_t i = 0; i < deck.size(); ++i) out.push_back(deck[i].name());
        return out;
    }

    // The slide menu's entry of that label, chosen as the popup menu does.
    void choose(const std::string& label) {
        std::unique_ptr<wxMenu> menu(win->build_slide_menu());
        const int id = menu->FindItem(wxString::FromUTF8(label));
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent ev(wxEVT_MENU, id);
        ev.SetEventObject(menu.get());
        win->ProcessWindowEvent(ev);
        guitest::pump(20);
    }

    fs::path dir;
    Mywin* win = nullptr;
};

}  // namespace vptest
