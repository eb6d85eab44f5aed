// The grid's menu in a real window: its six entries chosen through the GTK
// popup, the grid mirroring the document after each, the two refusals, tables
// without properties and with merged cells, and saved decks that LibreOffice
// opens.
#include <memory>

#include "popup_menus.h"
#include "table_fixture.h"
#include "testing/libreoffice.h"

namespace tables_test {
namespace {

const std::vector<std::string> kLabels = {
    "Insert Column to the right.", "Insert Column to the left.", "Insert row below.",
    "Insert row above.",           "Delete row.",                "Delete column."};

fs::path corpus(const std::string& name) {
    const fs::path p = fs::path(VANDREL_CORPUS) / name;
    return fs::exists(p) ? p : fs::path();
}

class Rows : public TableEditor {
protected:
    std::unique_ptr<guitest::PopupAnswers> popups;

    void open(const fs::path& path) {
        TableEditor::open(path);
        popups = std::make_unique<guitest::PopupAnswers>(win);
    }

    // The context-menu key on the grid, then the entry of that label.
    void choose(const std::string& label) {
        popups->choice = label;
        const std::size_t before = popups->menus.size();
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, win->table->GetId());
        e.SetEventObject(win->table);
        win->table->GetEventHandler()->ProcessEvent(e);
        guitest::pump(50);
        ASSERT_EQ(popups->menus.size(), before + 1) << "no menu for " << label;
        EXPECT_EQ(popups->menus.back(), kLabels);
    }

    void move(int r, int c) {
        win->table->SetGridCursor(r, c);
        guitest::pump(20);
        ASSERT_EQ(win->row, r);
        ASSERT_EQ(win->col, c);
    }
};

// What each entry does to a table of texts, at the current cell.
void apply(Cells& t, const std::string& label, int r, int c) {
    const std::size_t cols = t.at(0).size();
    if (label == kLabels[0] || label == kLabels[1])
        for (auto& line : t) line.insert(line.begin() + c + (label == kLabels[0] ? 1 : 0), "");
    else if (label == kLabels[2] || label == kLabels[3])
        t.insert(t.begin() + r + (label == kLabels[2] ? 1 : 0), std::vector<std::string>(cols));
    else if (label == kLabels[4])
        t.erase(t.begin() + r);
    else
        for (auto& line : t) line.erase(line.begin() + c);
}

TEST_F(Rows, EveryEntryChangesTheDocumentAndTheGridAlike) {
    const Cells start = {{"a1", "b1", "c1"}, {"a2", "b2", "c2"}};
    write_deck(deck, start);
    open(deck);
    open_table(0, 1);
    Cells model = start;
    struct {
        int r, c;  // the current cell before
        const char* label;
        int row_after, col_after;
    } steps[] = {
        {0, 2, "Insert Column to the right.", 0, 2},  // appends a fourth column
        {0, 0, "Insert Column to the left.", 0, 0},   // a new empty first column
        {1, 0, "Insert row below.", 1, 0},            // appends a row
        {0, 1, "Insert row above.", 0, 1},            // a new empty first row
        {3, 4, "Delete row.", 2, 4},                  // the last row: the cursor follows
        {0, 2, "Delete row.", 0, 2},                  // row 0: the next row takes its place
        {1, 4, "Delete column.", 1, 3},               // the last column
        {1, 1, "Delete column.", 1, 1},               // a middle column
    };
    for (auto& s : steps) {
        const std::string step = std::string(s.label) + " at " + std::to_string(s.r) + "," + std::to_string(s.c);
        SCOPED_TRACE(step);
        move(s.r, s.c);
        choose(s.label);
        apply(model, s.label, s.r, s.c);
        EXPECT_EQ(document(), model);
        EXPECT_EQ(win->row, s.row_after);
        EXPECT_EQ(win->col, s.col_after);
        expect_mirror(step);
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // An inserted cell is current after "left": empty, so heard as blank.
    move(0, 0);
    choose("Insert Column to the left.");
    EXPECT_EQ(win->cell_announcement(), "1 1: blank");
    // Cells the menu inserted are read-only like the rest: typing changes nothing.
    key('Z');
    key('z', false, wxEVT_CHAR);
    EXPECT_FALSE(win->table->IsCellEditControlEnabled());
    apply(model, "Insert Column to the left.", 0, 0);
    expect_mirror("typed on an inserted cell");
    EXPECT_EQ(document(), model);
}

TEST_F(Rows, TheLastRowAndTheLastColumnStay) {
    struct {
        Cells cells;
        const char* label;
        const char* refusal;
    } cases[] = {
        {{{"only"}}, "Delete row.", "There is only one row."},
        {{{"only"}}, "Delete column.", "There is only one column."},
        {{{"left", "right"}}, "Delete row.", "There is only one row."},
        {{{"top"}, {"bottom"}}, "Delete column.", "There is only one column."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " on " + std::to_string(c.cells.size()) + "x" +
                     std::to_string(c.cells[0].size()));
        write_deck(deck, c.cells);
        open(deck);
        open_table(0, 1);
        dialogs.shown.clear();
        choose(c.label);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_FALSE(dialogs.shown[0].prompt);
        EXPECT_EQ(dialogs.shown[0].text, c.refusal);
        EXPECT_EQ(dialogs.shown[0].title, "Error!");
        EXPECT_TRUE(dialogs.shown[0].style & wxICON_INFORMATION);
        EXPECT_EQ(document(), c.cells);
        EXPECT_EQ(win->row, 0);
        EXPECT_EQ(win->col, 0);
        expect_mirror("refused");
        win->Destroy();
        guitest::pump(50);
        win = nullptr;
    }
}

// Rows go in by row index, whatever precedes them in the table's element.
TEST_F(Rows, ATableWithoutTableProperties) {
    const Cells start = {{"r0", "x"}, {"r1", "y"}, {"r2", "z"}};
    write_deck(deck, start, [](std::string xml) {
        const auto from = xml.find("<a:tblPr"), to = xml.find("</a:tblPr>");
        return xml.erase(from, to + 10 - from);
    });
    ASSERT_EQ(read_member(deck, kSlide).find("tblPr"), std::string::npos);
    open(deck);
    open_table(0, 1);
    Cells model = start;
    for (const char* label : {"Insert row above.", "Insert row below.", "Insert row above."}) {
        SCOPED_TRACE(label);
        move(1, 1);
        choose(label);
        apply(model, label, 1, 1);
        EXPECT_EQ(document(), model);
        expect_mirror(label);
    }
    EXPECT_EQ(document(), (Cells{{"r0", "x"}, {"", ""}, {"", ""}, {"", ""}, {"r1", "y"}, {"r2", "z"}}));
}

// Merged cells: what a removal moves in the document is what the grid shows.
TEST_F(Rows, MergedCellsFromARealDeck) {
    const fs::path source = corpus("pypptx-tbl-cell.pptx");
    if (source.empty()) GTEST_SKIP() << "corpus not present";
    fs::copy_file(source, deck);
    open(deck);
    open_table(1, 0);  // 3 x 3, "merged cell" spans two rows and two columns
    expect_mirror("opened");
    ASSERT_EQ(document()[0][0], "merged cell");
    choose("Delete row.");
    expect_mirror("first row deleted");
    EXPECT_EQ(u8(win->table->GetCellValue(0, 0)), "merged cell");
    choose("Delete column.");
    expect_mirror("first column deleted");
    EXPECT_EQ(u8(win->table->GetCellValue(0, 0)), "merged cell");
    choose("Insert row above.");
    choose("Insert Column to the left.");
    expect_mirror("inserted");
}

// ---- saved decks ----

TEST_F(Rows, SavedDecksOpenInLibreOfficeAndReadBackTheSameCells) {
    if (std::string(SOFFICE).empty()) GTEST_SKIP() << "LibreOffice is not installed";
    struct Deck {
        fs::path source;
        long slide, element;
    };
    std::vector<Deck> decks;
    const fs::path made = dir / "made.pptx";
    write_deck(made, {{"a", "b"}, {"c", "d"}});
    decks.push_back({made, 0, 1});
    // Tables with merged cells: one across and down, one down nine rows.
    for (const Deck& d : {Deck{corpus("pypptx-tbl-cell.pptx"), 1, 0}, Deck{corpus("poi-customGeo.pptx"), 27, 0}})
        if (!d.source.empty()) decks.push_back(d);
    for (const auto& d : decks) {
        SCOPED_TRACE(d.source.filename().string());
        const fs::path original = dir / "original.pptx";
        fs::copy_file(d.source, original, fs::copy_options::overwrite_existing);
        const int pages = libreoffice::pages(SOFFICE, original, dir);
        ASSERT_GT(pages, 0);
        fs::copy_file(d.source, deck, fs::copy_options::overwrite_existing);
        open(deck);
        open_table(d.slide, d.element);
        for (const char* label : {"Insert row below.", "Insert Column to the left.", "Delete row.",
                                  "Insert row above.", "Delete column.", "Insert Column to the right."}) {
            choose(label);
            expect_mirror(label);
        }
        dialogs.answers.push_back({"changed", wxID_OK});
        key(WXK_RETURN);
        const Cells shown = grid_cells(win->table);
        wxCommandEvent close(wxEVT_BUTTON);
        win->closenosavetable(close);
        dialogs.shown.clear();
        wxCommandEvent save(wxEVT_MENU, win->editor_ids[5]);
        win->ProcessWindowEvent(save);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Presentation Saved.");

        pptx::Presentation saved(deck.string());
        EXPECT_EQ(doc_cells(pptx::list_shapes(saved.slides()[static_cast<std::size_t>(d.slide)])
                                .at(static_cast<std::size_t>(d.element))
                                .table()),
                  shown);
        EXPECT_EQ(libreoffice::pages(SOFFICE, deck, dir), pages);
        win->Destroy();
        guitest::pump(50);
        win = nullptr;
    }
}

}  // namespace
}  // namespace tables_test
