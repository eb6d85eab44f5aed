// The table editor in a real window: opening, cell moves and what they say,
// the keys, rewriting a cell through the prompt, and closing. Speech goes to
// the private server.
#include <gtk/gtk.h>

#include "table_fixture.h"
#include "testing/speechd/capture.h"

namespace tables_test {
namespace {

const Cells kThreeByTwo = {{"Item", "Cost"}, {"Tea", "2"}, {"Cake", ""}};
const Cells kTwoByThree = {{"Name", "Qty", "Total"}, {"Tea", "2", "Total"}};

AtkObject* accessible(wxGrid* grid) {
    return gtk_widget_get_accessible(grid->GetGridWindow()->m_wxwindow);
}

std::string description(wxGrid* grid) {
    const char* d = atk_object_get_description(accessible(grid));
    return d ? d : "";
}

bool spoken(const std::string& text) { return speechcapture::wait_for_line(text, 4000); }

// Counts the changes of the grid's accessible description, which a screen
// reader would read besides the program's own speech.
struct DescriptionChanges {
    AtkObject* acc;
    int count = 0;
    gulong id;
    explicit DescriptionChanges(wxGrid* grid) : acc(accessible(grid)) {
        id = g_signal_connect(acc, "notify::accessible-description",
                              G_CALLBACK(+[](GObject*, GParamSpec*, gpointer n) { ++*static_cast<int*>(n); }),
                              &count);
    }
    ~DescriptionChanges() { g_signal_handler_disconnect(acc, id); }
};

class Editor : public TableEditor {};

TEST_F(Editor, OpensTheTableAsAReadOnlyGridAndAnnouncesTheFirstCell) {
    write_deck(deck, kThreeByTwo);
    open(deck);
    wxPanel* editor = win->panel;
    speechcapture::clear();
    open_table(0, 1);
    wxGrid* grid = win->table;
    EXPECT_FALSE(editor->IsShown());
    ASSERT_NE(win->panel2, nullptr);
    EXPECT_EQ(grid->GetParent(), win->panel2);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetNumberCols(), 2);
    EXPECT_EQ(grid->GetRowLabelSize(), 0);
    EXPECT_EQ(grid->GetColLabelSize(), 0);
    EXPECT_EQ(u8(grid->GetName()), "Table.");
    EXPECT_EQ(grid_cells(grid), kThreeByTwo);
    expect_mirror("opened");
    EXPECT_EQ(win->row, 0);
    EXPECT_EQ(win->col, 0);
    EXPECT_TRUE(guitest::pump_until([&] { return has_focus(grid); }));
    EXPECT_TRUE(spoken("1 1: Item"));
    EXPECT_EQ(description(grid), "");  // heard once, through the speech
    ASSERT_NE(win->nosavebutton, nullptr);
    EXPECT_EQ(u8(win->nosavebutton->GetLabel()), "Close.");

    // The grid takes the screen's width above "Close." and is no sliver.
    const wxRect cells = grid->GetRect(), close = win->nosavebutton->GetRect();
    EXPECT_LE(cells.GetBottom(), close.GetTop());
    EXPECT_GE(cells.GetWidth(), 2 * 40);
    EXPECT_GE(cells.GetHeight(), 3 * 15);
    EXPECT_GE(cells.GetWidth() + 10, win->panel2->GetClientSize().GetWidth());
}

TEST_F(Editor, AMoveAnnouncesColumnRowAndTextAndSetsTheCurrentCell) {
    write_deck(deck, kTwoByThree);
    open(deck);
    open_table(0, 1);
    wxGrid* grid = win->table;
    struct {
        int r, c;
        const char* said;
    } moves[] = {{1, 2, "3 2: Total"}, {0, 1, "2 1: Qty"}, {1, 0, "1 2: Tea"}};
    for (auto& m : moves) {
        SCOPED_TRACE(m.said);
        speechcapture::clear();
        grid->SetGridCursor(m.r, m.c);
        guitest::pump(20);
        EXPECT_EQ(win->row, m.r);
        EXPECT_EQ(win->col, m.c);
        EXPECT_TRUE(spoken(m.said));
    }
    // The grid's own keys move its cursor; each move is announced.
    speechcapture::clear();
    key(WXK_UP);
    EXPECT_EQ(win->row, 0);
    EXPECT_EQ(win->col, 0);
    EXPECT_TRUE(spoken("1 1: Name"));
    // The text comes from the document, whatever the grid shows.
    win->tab->cell(0, 1).set_text("Quantity");
    speechcapture::clear();
    key(WXK_RIGHT);
    EXPECT_TRUE(spoken("2 1: Quantity"));
    EXPECT_EQ(u8(grid->GetCellValue(0, 1)), "Qty");
    // An empty cell, or one of blanks alone, is heard as a word.
    for (const char* empty : {"", " \n"}) {
        win->tab->cell(1, 1).set_text(empty);
        speechcapture::clear();
        grid->SetGridCursor(1, 1);
        guitest::pump(20);
        EXPECT_TRUE(spoken("2 2: blank")) << "cell text " << testing::PrintToString(empty);
        grid->SetGridCursor(0, 0);
        guitest::pump(20);
    }
}

TEST_F(Editor, AMoveWithoutASpeechServerStillSetsTheCurrentCell) {
    write_deck(deck, kTwoByThree);
    open(deck);
    open_table(0, 1);
    {
        // The speech server is gone for this move alone.
        struct NoServer {
            const char* before = std::getenv("SPEECHD_ADDRESS");
            std::string saved = before ? before : "";
            explicit NoServer(const fs::path& socket) {
                setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket.string()).c_str(), 1);
            }
            ~NoServer() {
                if (before) setenv("SPEECHD_ADDRESS", saved.c_str(), 1);
                else unsetenv("SPEECHD_ADDRESS");
            }
        } gone(dir / "no-server");
        win->table->SetGridCursor(1, 2);
        guitest::pump(20);
    }
    EXPECT_EQ(win->table->GetGridCursorRow(), 1);
    EXPECT_EQ(win->table->GetGridCursorCol(), 2);
    EXPECT_EQ(win->row, 1);
    EXPECT_EQ(win->col, 2);
    // Enter then rewrites the cell that was moved to.
    dialogs.answers.push_back({"Sum", wxID_OK});
    key(WXK_RETURN);
    EXPECT_EQ(win->tab->cell(1, 2).text(), "Sum");
    EXPECT_EQ(win->tab->cell(0, 0).text(), "Name");
}

TEST_F(Editor, EachMoveIsAnnouncedOnceHoweverOftenTheEditorOpened) {
    write_deck(deck, kTwoByThree);
    open(deck);
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        open_table(0, 1);
        DescriptionChanges changes(win->table);
        speechcapture::clear();
        win->table->SetGridCursor(1, 1);
        guitest::pump(20);
        EXPECT_EQ(changes.count, 0);
        ASSERT_TRUE(spoken("2 2: 2"));
        guitest::pump(500);  // a second announcement would have come by now
        EXPECT_EQ(speechcapture::lines(), std::vector<std::string>{"2 2: 2"});
        wxCommandEvent close(wxEVT_BUTTON);
        win->closenosavetable(close);
        guitest::pump(30);
    }
}

TEST_F(Editor, EnterRewritesTheCurrentCellThroughThePrompt) {
    write_deck(deck, kTwoByThree);
    open(deck);
    open_table(0, 1);
    win->table->SetGridCursor(1, 1);
    guitest::pump(20);
    // OK on the text as offered leaves the cell alone: nothing is written.
    dialogs.answers.push_back({"2", wxID_OK});
    key(WXK_RETURN);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].field, "2");
    EXPECT_FALSE(g.prs->is_modified());
    struct {
        const char* what;
        std::string answer;
        int button;
        std::string before, after;
    } cases[] = {
        {"OK with text", "42", wxID_OK, "2", "42"},
        {"Cancel", "99", wxID_CANCEL, "42", "42"},
        {"OK on an empty field", "", wxID_OK, "42", ""},
        {"OK with text into an empty cell", "Grüße", wxID_OK, "", "Grüße"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.shown.clear();
        dialogs.answers.push_back({c.answer, c.button});
        key(WXK_RETURN);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.shown[0].prompt);
        EXPECT_EQ(dialogs.shown[0].title, "Please enter the new value of the cell.");
        EXPECT_EQ(dialogs.shown[0].text, c.before);
        EXPECT_EQ(dialogs.shown[0].field, c.before) << "offered as it stands";
        EXPECT_EQ(win->tab->cell(1, 1).text(), c.after);
        EXPECT_EQ(win->row, 1);
        EXPECT_EQ(win->col, 1);
        expect_mirror(c.what);
    }
    // The other cells were never touched.
    Cells expected = kTwoByThree;
    expected[1][1] = "Grüße";
    EXPECT_EQ(document(), expected);
}

TEST_F(Editor, KeysOfTheGrid) {
    write_deck(deck, kThreeByTwo);
    open(deck);
    open_table(0, 1);
    wxGrid* grid = win->table;

    // Typing changes no cell: only the prompt rewrites one.
    key('X');
    key('x', false, wxEVT_CHAR);
    EXPECT_FALSE(grid->IsCellEditControlEnabled());
    EXPECT_EQ(grid_cells(grid), kThreeByTwo);
    EXPECT_EQ(document(), kThreeByTwo);

    // The keypad's Enter is the grid's: the cursor moves, no prompt.
    key(WXK_NUMPAD_ENTER);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(win->row, 1);

    // Tab and Shift+Tab go to "Close."; the cursor stays.
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
        grid->SetFocus();
        guitest::pump(30);
        ASSERT_TRUE(guitest::pump_until([&] { return has_focus(grid); }));
        key(WXK_TAB, shift);
        EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->nosavebutton); }));
        EXPECT_EQ(win->row, 1);
        EXPECT_EQ(win->col, 0);
    }

    // Coming back to the grid announces the current cell.
    speechcapture::clear();
    grid->SetFocus();
    guitest::pump(30);
    EXPECT_TRUE(spoken("1 2: Tea"));
}

TEST_F(Editor, CloseReturnsToTheElementsListWithTheEditorKeys) {
    write_deck(deck, kThreeByTwo);
    open(deck);
    open_table(0, 1);
    const std::vector<std::string> rows_before = [&] {
        std::vector<std::string> r;
        for (long i = 0; i < win->slideinfo->GetItemCount(); ++i) r.push_back(u8(win->slideinfo->GetItemText(i)));
        return r;
    }();
    dialogs.answers.push_back({"Coffee", wxID_OK});
    win->table->SetGridCursor(1, 0);
    key(WXK_RETURN);

    wxCommandEvent click(wxEVT_BUTTON, win->nosavebutton->GetId());
    click.SetEventObject(win->nosavebutton);
    win->nosavebutton->GetEventHandler()->ProcessEvent(click);
    guitest::pump(50);
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_EQ(win->table, nullptr);
    EXPECT_TRUE(win->panel->IsShown());
    EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slideinfo); }));
    ASSERT_EQ(win->slideinfo->GetItemCount(), static_cast<int>(rows_before.size()));
    for (long i = 0; i < win->slideinfo->GetItemCount(); ++i)
        EXPECT_EQ(u8(win->slideinfo->GetItemText(i)), rows_before[i]);
    EXPECT_EQ(win->slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 1);

    // The editor's own key table is in force again: Ctrl+S saves the change.
    wxKeyEvent ctrl_s(wxEVT_KEY_DOWN);
    ctrl_s.m_keyCode = 'S';
    ctrl_s.m_controlDown = true;
    const int id = win->GetAcceleratorTable()->GetCommand(ctrl_s);
    EXPECT_EQ(id, win->editor_ids[5]);
    wxCommandEvent save(wxEVT_MENU, id);
    win->ProcessWindowEvent(save);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "Presentation Saved.");
    pptx::Presentation saved(deck.string());
    Cells expected = kThreeByTwo;
    expected[1][0] = "Coffee";
    EXPECT_EQ(doc_cells(pptx::list_shapes(saved.slides()[0])[1].table()), expected);
}

TEST_F(Editor, TheScreenReaderHearsATableWhoseCellsTheProgramSpeaks) {
    write_deck(deck, kTwoByThree);
    open(deck);
    open_table(0, 1);
    AtkObject* acc = accessible(win->table);
    EXPECT_STREQ(atk_object_get_name(acc), "Table.");
    EXPECT_EQ(atk_object_get_role(acc), ATK_ROLE_TABLE);
    AtkStateSet* states = atk_object_ref_state_set(acc);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSED));
    g_object_unref(states);
    // The keyboard passes the grid's own unnamed window by for its cells.
    EXPECT_FALSE(gtk_widget_get_can_focus(win->table->m_wxwindow));
    EXPECT_TRUE(gtk_widget_get_can_focus(win->table->GetGridWindow()->m_wxwindow));
    // Moves and rewrites change nothing the screen reader would read again.
    DescriptionChanges changes(win->table);
    win->table->SetGridCursor(1, 2);
    guitest::pump(20);
    dialogs.answers.push_back({"Sum", wxID_OK});
    key(WXK_RETURN);
    EXPECT_STREQ(atk_object_get_name(acc), "Table.");
    EXPECT_EQ(description(win->table), "");
    EXPECT_EQ(changes.count, 0);
}

// A table the grid cannot mirror is read in full before anything changes:
// the presentation editor stays as it was.
TEST_F(Editor, ATableThatCannotBeReadLeavesThePresentationEditor) {
    write_deck(deck, kThreeByTwo, [](std::string xml) {
        // Row 2 keeps one cell for the two columns.
        const auto row_end = xml.find("</a:tr>", xml.find("<a:tr", xml.find("<a:tr") + 1));
        const auto last_cell = xml.rfind("<a:tc>", row_end);
        return xml.erase(last_cell, row_end - last_cell);
    });
    open(deck);
    focus(0, 1);
    wxPanel* editor = win->panel;
    EXPECT_THROW(win->edit_table(), pptx::Error);
    guitest::pump(30);
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_EQ(win->table, nullptr);
    EXPECT_EQ(win->panel, editor);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_EQ(win->slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 1);
}

}  // namespace
}  // namespace tables_test
