// A fresh main window per test with the presentation editor opened on a deck,
// in a scratch folder of the test's own whose temp/ is the program's temp
// folder. For test binaries linked with the application module.
#pragma once

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "appstate/appstate.h"
#include "gui_test.h"
#include "shell/mywin.h"

namespace guitest {

class EditorWindow : public ::testing::Test {
protected:
    std::filesystem::path dir;   // removed after the test
    std::filesystem::path temp;  // dir/temp
    Mywin* win = nullptr;

    EditorWindow() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vp-editor-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
        dir = tmpl;
        temp = dir / "temp";
    }
    ~EditorWindow() override {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    void SetUp() override {
        std::filesystem::create_directory(temp);
        g.temppath = temp.string();
    }

    void TearDown() override {
        if (win) {
            win->handle.reset();
            win->Destroy();
            pump(50);
        }
        g.cl = nullptr;
        g.frame = nullptr;
        g.prs.reset();
    }

    // Opens `path` in a new window's presentation editor.
    void open(const std::filesystem::path& path) {
        win = new Mywin(nullptr, "Vandrel Presentation test");
        g.cl = win;
        win->edit_pres(path.string());
        pump(100);
        ASSERT_TRUE(win->slides && win->slideinfo) << "the editor did not open";
        // Focus lands only in a window that has the keyboard, which a loaded
        // display hands over late.
        pump_until([this] { return win->IsActive(); }, 5000);
    }

    // Focuses slide `s` in the slides list and row `e` of its elements.
    void focus(long s, long e) {
        win->focus_and_select_slide(s);
        pump(30);
        ASSERT_EQ(win->focused_slide(), s);
        ASSERT_GT(win->slideinfo->GetItemCount(), e);
        win->slideinfo->SetItemState(e, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                                     wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    }

    // True when the keyboard focus is on `w` or inside it.
    static bool has_focus(wxWindow* w) {
        for (wxWindow* f = wxWindow::FindFocus(); f; f = f->GetParent())
            if (f == w) return true;
        return false;
    }
};

}  // namespace guitest
