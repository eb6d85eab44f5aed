// The table editor: a read-only grid that mirrors a table of the slide, walked
// cell by cell with each cell announced, Enter to rewrite a cell, and a menu
// to insert and delete rows and columns.
#include <wx/grid.h>
#include <wx/display.h>

#include <memory>
#include <string>
#include <vector>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mkm.h"
#include "shell/mywin.h"

namespace {

using Texts = std::vector<std::vector<std::string>>;  // [row][column]

// The document's texts of `rows` rows and `cols` columns from the given corner.
Texts read_cells(const pptx::Table& t, std::size_t first_row, std::size_t rows,
                 std::size_t first_col, std::size_t cols) {
    Texts texts(rows, std::vector<std::string>(cols));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c)
            texts[r][c] = t.cell(first_row + r, first_col + c).text();
    return texts;
}

// Shows texts in the grid from the given corner. Every cell is read-only: only
// the prompt rewrites a cell, so the grid never holds what the document lacks.
void show_cells(wxGrid* grid, const Texts& texts, std::size_t first_row, std::size_t first_col) {
    for (std::size_t r = 0; r < texts.size(); ++r)
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            const int gr = static_cast<int>(first_row + r), gc = static_cast<int>(first_col + c);
            grid->SetCellValue(gr, gc, wxString::FromUTF8(texts[r][c]));
            grid->SetReadOnly(gr, gc, true);
        }
}

// Cells the document may have changed besides the grid's own change: the
// rows or columns from the given corner on, read again.
void mirror(wxGrid* grid, const pptx::Table& t, std::size_t first_row, std::size_t rows,
            std::size_t first_col, std::size_t cols) {
    show_cells(grid, read_cells(t, first_row, rows, first_col, cols), first_row, first_col);
}

const wxString kCellPrompt = "Please enter the new value of the cell.";

}  // namespace

void Mywin::edit_table() {
    // Everything is read before the editor is hidden: a table that cannot be
    // read leaves the presentation editor as it was.
    const long slide = focused_slide();
    const long element =
        slideinfo ? slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
    if (!g.prs || slide < 0 || element < 0) return;
    auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
    pptx::Table t = shapes.at(static_cast<std::size_t>(element)).table();
    const std::size_t rows = t.rows(), cols = t.columns();
    const Texts texts = read_cells(t, 0, rows, 0, cols);

    if (panel) panel->Hide();
    wxBoxSizer* buttons = nullptr;
    wxPanel* p = make_screen_panel(panel2, buttons);
    auto* grid = new wxGrid(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "Table.");
    grid->CreateGrid(static_cast<int>(rows), static_cast<int>(cols));
    grid->HideRowLabels();
    grid->HideColLabels();
    grid->Bind(wxEVT_KEY_DOWN, &Mywin::tablepress, this);
    grid->Bind(wxEVT_CONTEXT_MENU, &Mywin::tablecontext, this);
    tab = t;
    show_cells(grid, texts, 0, 0);
    row = 0;
    col = 0;
    // On the grid, not the window: a binding per opening would speak every
    // move once for each editor opened before.
    grid->Bind(wxEVT_GRID_SELECT_CELL, &Mywin::OnCellChange, this);
    table = grid;
    forget_on_destroy(grid, table);
    a11y::table(grid, "Table.");
    grid->Bind(wxEVT_SET_FOCUS, &Mywin::playfocus, this);

    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, &Mywin::closenosavetable, this);
    add_to_row(buttons, close, 1);
    nosavebutton = close;
    forget_on_destroy(close, nosavebutton);

    // The grid takes the screen above "Close.", as large as its cells need
    // but not beyond most of the display.
    const wxSize most = wxDisplay(this).GetClientArea().GetSize() * 3 / 4;
    wxSize size = grid->GetBestSize();
    size.DecTo(most);
    grid->SetInitialSize(size);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 5);
    column->Add(buttons);
    p->SetSizer(column);
    showpanel(p);
    grid->SetFocus();
}

std::string Mywin::cell_announcement() const {
    std::string text = tab.value().cell(row, col).text();
    // Numbers alone would leave the user wondering whether anything was said.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) text = "blank";
    return make({static_cast<long long>(col) + 1, std::string(" "), static_cast<long long>(row) + 1,
                 std::string(": "), text})
        .data;
}

void Mywin::announce_cell() {
    try {
        speak(Bytes{cell_announcement()});
    } catch (...) {
        // Unheard, but the cell is current all the same.
    }
}

void Mywin::tablepress(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
            edit_cell();
            return;
        case WXK_TAB:
            if (nosavebutton) nosavebutton->SetFocus();
            return;
        default:
            event.Skip();  // the grid moves its cursor
    }
}

void Mywin::OnCellChange(wxGridEvent& event) {
    // Stored before anything can fail, so that Enter rewrites this cell.
    row = event.GetRow();
    col = event.GetCol();
    announce_cell();
}

void Mywin::playfocus(wxFocusEvent&) { announce_cell(); }

void Mywin::edit_cell() {
    if (!tab || !table) return;
    pptx::Cell cell = tab->cell(row, col);
    const wxString text = wxString::FromUTF8(cell.text());
    // Offered as it stands, so a typo is mended in place; an answer left as
    // offered leaves the cell (and its formatting) alone.
    std::unique_ptr<mkm, void (*)(mkm*)> dialog(new mkm(nullptr, kCellPrompt, text, text),
                                                [](mkm* d) { d->Destroy(); });
    const wxString offered = dialog->GetValue();
    if (dialog->ShowModal() == wxID_OK && dialog->GetValue() != offered) {
        cell.set_text(dialog->GetValue().utf8_string());
        table->SetCellValue(row, col, wxString::FromUTF8(cell.text()));
    }
    dialog.reset();
    Refresh();
}

void Mywin::closenosavetable(wxCommandEvent&) {
    destroy_slot(panel2);
    tab.reset();
    showpanel(panel);
    install_editor_keys();
    if (slideinfo) slideinfo->SetFocus();
}

// ---- rows and columns ----

void Mywin::tablecontext(wxContextMenuEvent&) {
    const int chosen = choose_from_menu({"Insert Column to the right.", "Insert Column to the left.",
                                         "Insert row below.", "Insert row above.", "Delete row.",
                                         "Delete column."});
    if (chosen >= 0) handletable(chosen);
}

void Mywin::handletable(int entry) {
    if (!tab || !table) return;
    // The document changes first; the grid follows at the same index, and
    // cells that the document moved (a merge's text) are read again.
    switch (entry) {
        case 0:
        case 1: {
            const int at = entry == 0 ? col + 1 : col;
            tab->add_column(static_cast<std::size_t>(at));
            table->InsertCols(at, 1);
            mirror(table, *tab, 0, tab->rows(), at, 1);
            break;
        }
        case 2:
        case 3: {
            const int at = entry == 2 ? row + 1 : row;
            tab->add_row(static_cast<std::size_t>(at));
            table->InsertRows(at, 1);
            mirror(table, *tab, at, 1, 0, tab->columns());
            break;
        }
        case 4: {
            if (tab->rows() == 1) {
                wxMessageBox("There is only one row.", "Error!", wxOK | wxICON_INFORMATION, this);
                return;
            }
            const int at = row;
            tab->remove_row(static_cast<std::size_t>(at));
            table->DeleteRows(at, 1);
            const int rows = static_cast<int>(tab->rows());
            if (at < rows) mirror(table, *tab, at, 1, 0, tab->columns());
            if (row >= rows) row = rows - 1;
            break;
        }
        case 5: {
            if (tab->columns() == 1) {
                wxMessageBox("There is only one column.", "Error!", wxOK | wxICON_INFORMATION, this);
                return;
            }
            const int at = col;
            tab->remove_column(static_cast<std::size_t>(at));
            table->DeleteCols(at, 1);
            const int cols = static_cast<int>(tab->columns());
            if (at < cols) mirror(table, *tab, 0, tab->rows(), at, 1);
            if (col >= cols) col = cols - 1;
            break;
        }
        default:
            return;
    }
    Refresh();
}
