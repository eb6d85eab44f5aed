// The editor window opened on a copy of a deck, and a recorder that answers
// the message boxes it shows.
#pragma once

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appstate.h"
#include "editor_window.h"
#include "pptx/geometry.h"
#include "shell/mywin.h"
#include "support.h"

namespace fixture {

namespace fs = std::filesystem;

// Answers every message box (OK, or `yes_no` for a question) and keeps
// what it said.
class Messages : public wxModalDialogHook {
public:
    struct Shown {
        std::string text, caption;
        long style;
        double at;  // support::now()
    };
    std::vector<Shown> shown;
    int yes_no = wxID_NO;
    // Runs while a box is up (the document as the user would see it then).
    std::function<void()> while_shown;

    Messages() { Register(); }
    ~Messages() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            shown.push_back({box->GetMessage().utf8_string(), box->GetCaption().utf8_string(),
                             box->GetMessageDialogStyle(), support::now()});
            if (while_shown) while_shown();
            return (box->GetMessageDialogStyle() & wxYES_NO) ? yes_no : wxID_OK;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class Editor : public guitest::EditorWindow {
protected:
    fs::path deck = dir / "deck.pptx";
    Messages messages;

    void SetUp() override {
        EditorWindow::SetUp();
        g.volume.store(0.5);
    }

    // Copies `source` beside the test and opens the copy in a new window.
    void open(const fs::path& source) {
        if (source != deck) fs::copy_file(source, deck, fs::copy_options::overwrite_existing);
        EditorWindow::open(deck);
    }

    // Focuses slide `s` in the slides list and row `e` of its elements.
    void focus(long s, long e) {
        EditorWindow::focus(s, e);
        if (HasFatalFailure()) return;
        ASSERT_EQ(win->slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), e);
    }

    // Slide and row of the first element with embedded audio, or -1s.
    std::pair<long, long> first_audio() {
        auto slides = g.prs->slides();
        for (std::size_t s = 0; s < slides.size(); ++s) {
            auto shapes = pptx::list_shapes(slides[s]);
            for (std::size_t e = 0; e < shapes.size(); ++e)
                if (shapes[e].has_audio()) return {static_cast<long>(s), static_cast<long>(e)};
        }
        return {-1, -1};
    }
};

}  // namespace fixture
