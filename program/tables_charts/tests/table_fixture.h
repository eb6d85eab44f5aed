// The table editor in a real main window: a deck with a table written and
// opened, the dialogs the editor shows answered and recorded, and the grid
// compared with the document.
#pragma once

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <zip.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "appstate/appstate.h"
#include "editor_window.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/mkm.h"
#include "shell/mywin.h"

namespace tables_test {

namespace fs = std::filesystem;
using Cells = std::vector<std::vector<std::string>>;  // [row][column]

inline std::string u8(const wxString& s) { return s.utf8_string(); }

// Answers message boxes with OK and prompts from a queue (Cancel when it is
// empty), and keeps what each of them showed.
class Dialogs : public wxModalDialogHook {
public:
    struct Shown {
        bool prompt;
        std::string title;    // a box's caption, a prompt's title
        std::string text;     // a box's message, a prompt's caption
        std::string field;    // what a prompt's field held when it opened
        long style = 0;
    };
    struct Answer {
        std::string text;
        int button;
    };
    std::vector<Shown> shown;
    std::deque<Answer> answers;

    Dialogs() { Register(); }
    ~Dialogs() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            shown.push_back({false, u8(box->GetCaption()), u8(box->GetMessage()), "",
                             box->GetMessageDialogStyle()});
            return wxID_OK;
        }
        if (auto* prompt = dynamic_cast<mkm*>(dialog)) {
            Shown s{true, u8(prompt->GetTitle()), "", u8(prompt->GetValue())};
            for (wxWindow* w : prompt->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(w)) s.text = u8(label->GetLabel());
            shown.push_back(s);
            if (answers.empty()) return wxID_CANCEL;
            Answer a = answers.front();
            answers.pop_front();
            prompt->input->SetValue(wxString::FromUTF8(a.text));
            return a.button;
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// One member of a zip archive, read or replaced in place.
inline std::string read_member(const fs::path& zipfile, const std::string& member) {
    int err = 0;
    zip_t* z = zip_open(zipfile.c_str(), ZIP_RDONLY, &err);
    if (!z) throw std::runtime_error("cannot open " + zipfile.string());
    zip_stat_t st;
    zip_file_t* f = zip_stat(z, member.c_str(), 0, &st) == 0 ? zip_fopen(z, member.c_str(), 0) : nullptr;
    std::string data(f ? st.size : 0, '\0');
    const bool read = f && zip_fread(f, data.data(), st.size) == static_cast<zip_int64_t>(st.size);
    if (f) zip_fclose(f);
    zip_discard(z);
    if (!read) throw std::runtime_error("cannot read " + member);
    return data;
}

inline void write_member(const fs::path& zipfile, const std::string& member, const std::string& data) {
    int err = 0;
    zip_t* z = zip_open(zipfile.c_str(), 0, &err);
    if (!z) throw std::runtime_error("cannot open " + zipfile.string());
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!src || zip_file_add(z, member.c_str(), src, ZIP_FL_OVERWRITE) < 0 || zip_close(z) != 0) {
        if (src) zip_source_free(src);
        zip_discard(z);
        throw std::runtime_error("cannot write " + member);
    }
}

const std::string kSlide = "ppt/slides/slide1.xml";

// Writes a deck whose first slide holds a text box (element 0) and a table of
// these cells (element 1); `patch` may rewrite the slide's XML afterwards.
inline void write_deck(const fs::path& path, const Cells& cells,
                       const std::function<std::string(std::string)>& patch = nullptr) {
    {
        pptx::Presentation prs;
        auto slide = prs.slides().add_slide(prs.slide_layouts()[6]);
        for (auto& ph : slide.placeholders()) ph.delete_shape();
        slide.shapes()
            .add_textbox(pptx::Inches(1), pptx::Inches(0.2), pptx::Inches(3), pptx::Inches(0.5))
            .set_text("Caption");
        auto t = slide.shapes()
                     .add_table(cells.size(), cells.at(0).size(), pptx::Inches(1), pptx::Inches(1),
                                pptx::Inches(6), pptx::Inches(3))
                     .table();
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].empty()) t.cell(r, c).set_text(cells[r][c]);
        prs.save(path.string());
    }
    if (patch) write_member(path, kSlide, patch(read_member(path, kSlide)));
}

inline Cells doc_cells(const pptx::Table& t) {
    Cells out(t.rows(), std::vector<std::string>(t.columns()));
    for (std::size_t r = 0; r < t.rows(); ++r)
        for (std::size_t c = 0; c < t.columns(); ++c) out[r][c] = t.cell(r, c).text();
    return out;
}

inline Cells grid_cells(wxGrid* grid) {
    Cells out(grid->GetNumberRows(), std::vector<std::string>(grid->GetNumberCols()));
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        for (int c = 0; c < grid->GetNumberCols(); ++c) out[r][c] = u8(grid->GetCellValue(r, c));
    return out;
}

class TableEditor : public guitest::EditorWindow {
protected:
    fs::path deck = dir / "deck.pptx";
    Dialogs dialogs;

    void SetUp() override {
        EditorWindow::SetUp();
        g.summary = false;
    }

    // Focuses slide `s` and its element `e`, as the user does before the
    // element menu, and opens the table editor as "Table." does.
    void open_table(long s, long e) {
        focus(s, e);
        win->edit_table();
        guitest::pump(100);
        ASSERT_NE(win->table, nullptr) << "the table editor did not open";
    }

    // The table the editor shows, as the document holds it now.
    Cells document() const { return doc_cells(win->tab.value()); }

    // The grid mirrors the document: same size, same texts, every cell
    // read-only, and the grid's cursor on the current cell.
    void expect_mirror(const std::string& step) {
        SCOPED_TRACE(step);
        wxGrid* grid = win->table;
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid_cells(grid), document());
        for (int r = 0; r < grid->GetNumberRows(); ++r)
            for (int c = 0; c < grid->GetNumberCols(); ++c)
                EXPECT_TRUE(grid->IsReadOnly(r, c)) << r << "," << c;
        EXPECT_EQ(grid->GetGridCursorRow(), win->row);
        EXPECT_EQ(grid->GetGridCursorCol(), win->col);
        EXPECT_GE(win->row, 0);
        EXPECT_LT(win->row, grid->GetNumberRows());
        EXPECT_GE(win->col, 0);
        EXPECT_LT(win->col, grid->GetNumberCols());
    }

    // A key pressed on the grid, as GTK delivers it to the grid's cell window.
    void key(int code, bool shift = false, wxEventType type = wxEVT_KEY_DOWN) {
        wxWindow* cells = win->table->GetGridWindow();
        wxKeyEvent ev(type);
        ev.m_keyCode = code;
        ev.m_uniChar = code < WXK_START ? code : 0;
        ev.m_shiftDown = shift;
        ev.SetEventObject(cells);
        cells->GetEventHandler()->ProcessEvent(ev);
        guitest::pump(30);
    }
};

}  // namespace tables_test
