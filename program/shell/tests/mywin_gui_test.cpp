// The main window on a real display: title, start screen, key table, the
// settings screen, the prompt, the media keys and exit.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <wx/grid.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <typeinfo>

#include "appstate/appstate.h"
#include "gui_test.h"
#include "shell/a11y.h"
#include "shell/app.h"
#include "shell/mkm.h"
#include "shell/mywin.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so a stray line end would show in a comparison. A missing
// file gives an empty string, because the iterator of an unopened stream is at its end at once.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stream with a fixed rate of 1000 bytes a second that records what the
// handlers ask of it.
class TestStream : public audio::Stream {
public:
    // At 1000 bytes a second these 125 seconds make 125000 bytes, the upper limit that the seek
    // checks run into.
    double len_s = 125;
    std::int64_t pos = 0;
    double vol = 0.5;
    bool playing = false;
    // Counting the calls shows a seek that lands on the position the stream already had, which pos
    // alone cannot show.
    int seeks = 0, stops = 0;

    void play() override { playing = true; }
    void play_blocking() override {}
    void pause() override { playing = false; }
    // Unlike pause, this also rewinds. A position that survives the play key therefore shows that
    // the handler paused and did not stop.
    void stop() override { playing = false; pos = 0; ++stops; }
    bool is_playing() const override { return playing; }
    double volume() const override { return vol; }
    void set_volume(double v) override { vol = v; }
    void set_pan(double) override {}
    double frequency() const override { return 44100; }
    void set_frequency(double) override {}
    std::int64_t position() const override { return pos; }
    void set_position(std::int64_t b) override { pos = b; ++seeks; }
    std::int64_t length() const override { return static_cast<std::int64_t>(len_s * 1000); }
    double length_seconds() const override { return len_s; }
    double bytes_to_seconds(std::int64_t b) const override { return b / 1000.0; }
    std::int64_t seconds_to_bytes(double s) const override { return static_cast<std::int64_t>(s * 1000); }
};

// Answers one message box and remembers what it said.
struct Box {
    wxString message, caption;
    long style = 0;
    int shown = 0;
};
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    // Keeps only the address, so the Box must outlive the expectation.
    explicit ExpectBox(Box* box) : box_(box) {}
protected:
    // The modal hook calls this in place of showing the dialog, and the return value becomes the
    // result of ShowModal. The method is const, so what it learns goes out through the pointer.
    int OnInvoked(wxMessageDialog* dlg) const override {
        box_->message = dlg->GetMessage();
        box_->caption = dlg->GetTitle();
        box_->style = dlg->GetMessageDialogStyle();
        box_->shown++;
        return wxID_OK;
    }
private:
    Box* box_;
};

// Copies the child list, so a caller can go on indexing it while a handler rebuilds the screen.
// The pointers do not keep the windows alive: after such a rebuild the old ones must not be used.
std::vector<wxWindow*> children_of(wxWindow* w) {
    return {w->GetChildren().begin(), w->GetChildren().end()};
}

// A widget without an accessible name gives null, which must not reach the std::string
// constructor, so it becomes an empty string.
std::string atk_name(GtkWidget* w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(w));
    return n ? n : "";
}

// The GTK focus widget inside the window, which holds also when no window
// manager makes the window active.
bool has_gtk_focus(wxWindow* frame, wxWindow* control) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(frame->GetHandle()));
    // The first test keeps a window without a focus widget from matching a control whose handle is
    // null.
    return focus && focus == control->GetHandle();
}

// Gives each test a hidden main window and a temp folder of its own, with the settings in g set to
// summary off and volume 0.5. Tests open a screen themselves, then drive the handlers with events
// sent straight to the controls or the window.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char tmpl[] = "/tmp/vp-shell-gui-XXXXXX";
        dir = mkdtemp(tmpl);
        saved_temppath = g.temppath;
        // The program's folder is one level below the test's own, which lets a test look beside it
        // for files that were written to the wrong place.
        g.temppath = (dir / "t").string();
        fs::create_directory(g.temppath);
        g.summary = false;
        g.volume.store(0.5);
        win = new Mywin(nullptr, "Vandrel Presentation Version 1.0.0. By Brannoc.");
        g.cl = win;
    }
    void TearDown() override {
        // The exit tests destroy the window themselves. Find only compares addresses, so looking
        // up a window that is already gone does not touch its memory.
        if (win && wxTopLevelWindows.Find(win)) {
            win->handle.reset();
            delete win;
        }
        // Both globals would otherwise point to the deleted window when the next test starts.
        g.cl = g.frame = nullptr;
        // Lets queued events and deletions run before the folder they might use is removed.
        guitest::pump(20);
        g.temppath = saved_temppath;
        // With an error code remove_all reports a failure there and does not throw out of the
        // clean-up.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Buttons are counted in the order they were created. On the start screen 0 is new, 1 open, 2
    // settings and 3 exit. An index past the end throws, and a child that is no button gives null.
    wxButton* button(size_t i) { return dynamic_cast<wxButton*>(children_of(win->panel).at(i)); }
    // Runs the handler before it returns, with no pointer or key press involved. A handler that
    // changes the screen may have destroyed the control by then.
    void click(wxWindow* control) {
        wxCommandEvent ev(wxEVT_BUTTON, control->GetId());
        ev.SetEventObject(control);
        control->ProcessWindowEvent(ev);
    }
    // Sends the command that an accelerator would send, without the key itself. The indexes are 0
    // play or pause, 1 back, 2 forward, 3 quieter, 4 louder and 5 the message about the loaded
    // media.
    void send_media(int index) {
        wxCommandEvent ev(wxEVT_MENU, win->media_ids[index]);
        ev.SetEventObject(win);
        win->ProcessWindowEvent(ev);
    }

    fs::path dir;
    std::string saved_temppath;
    Mywin* win = nullptr;
};

TEST_F(MainWindow, ConstructionLeavesWindowHiddenAndEmpty) {
    EXPECT_EQ(g.frame, win);
    EXPECT_EQ(win->GetTitle(), "Vandrel Presentation Version 1.0.0. By Brannoc.");
    EXPECT_EQ(win->GetName(), "Vandrel Presentation.");
    EXPECT_FALSE(win->IsShown());
    EXPECT_EQ(win->panel, nullptr);
    EXPECT_EQ(win->panel2, nullptr);
    EXPECT_EQ(win->panel3, nullptr);
    EXPECT_FALSE(win->handle);
    EXPECT_TRUE(win->HasFlag(wxRESIZE_BORDER) && win->HasFlag(wxCAPTION));
}

TEST_F(MainWindow, StartScreenHasFourButtonsInOrderWithFocusOnNew) {
    win->openscreen();
    guitest::pump(100);
    ASSERT_NE(win->panel, nullptr);
    EXPECT_TRUE(win->IsShown());
    // The style lets the panel receive keys such as Tab and the arrows that navigation would
    // otherwise take.
    EXPECT_TRUE(win->panel->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(win->panel->GetBackgroundColour(), *wxWHITE);
    auto kids = children_of(win->panel);
    ASSERT_EQ(kids.size(), 4u);
    const char* labels[] = {"New Presentation.", "Open Presentation.", "Settings.", "Exit!"};
    for (size_t i = 0; i < 4; ++i) {
        auto* b = dynamic_cast<wxButton*>(kids[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetLabel(), labels[i]);
        // The outer sizer's first item is the sizer of the button row, which is then searched for
        // the button. The cast chooses the lookup by index, since a bare 0 could also be taken as
        // a null pointer.
        wxSizerItem* item = win->panel->GetSizer()->GetItem(size_t(0))->GetSizer()->GetItem(b);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetProportion(), 1);
        EXPECT_EQ(item->GetFlag(), wxEXPAND | wxALL);
        EXPECT_EQ(item->GetBorder(), 5);
        if (i > 0) {
            EXPECT_GT(b->GetPosition().x, kids[i - 1]->GetPosition().x);
        }
    }
    EXPECT_TRUE(has_gtk_focus(win, kids[0]));
    // fitted to the row: every button gets at least its own width
    for (wxWindow* k : kids) EXPECT_GE(k->GetSize().x, k->GetBestSize().x) << k->GetLabel();
    EXPECT_GE(win->GetClientSize().x, win->panel->GetBestSize().x);
    // centred
    wxRect screen = wxGetClientDisplayRect();
    wxRect r = win->GetRect();
    // Only the horizontal centre is compared, with 40 pixels of slack.
    EXPECT_NEAR(r.x + r.width / 2, screen.x + screen.width / 2, 40);
}

TEST_F(MainWindow, BackmainBuildsAFreshStartScreen) {
    win->openscreen();
    // The name marks the old panel. Comparing addresses would prove little, as a new panel may be
    // given the memory of the deleted one.
    win->panel->SetName("the first start screen");
    win->backmain();
    guitest::pump(50);
    ASSERT_NE(win->panel, nullptr);
    EXPECT_NE(win->panel->GetName(), "the first start screen");
    int panels = 0;
    // Each cast that succeeds adds 1, so a first screen that was merely hidden would make the sum
    // 2.
    for (wxWindow* c : children_of(win)) panels += dynamic_cast<wxPanel*>(c) != nullptr;
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(button(0)->GetLabel(), "New Presentation.");
    EXPECT_TRUE(has_gtk_focus(win, button(0)));
}

TEST_F(MainWindow, CtrlMWithoutStreamSaysSoAndOnlyNewestTableReachesHandlers) {
    win->openscreen();
    guitest::pump(100);
    // Many screen switches: each command still runs once per press.
    for (int i = 0; i < 5; ++i) win->backmain();
    guitest::pump(100);
    Box box;
    // The macro runs the call under a modal hook that expects exactly one box. A handler bound
    // once for every screen switch would open more boxes, and those would fail the test.
    wxTEST_DIALOG(send_media(5), ExpectBox(&box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.message, "There is no playing media.");
    EXPECT_EQ(box.caption, "Information.");
    EXPECT_TRUE(box.style & wxICON_INFORMATION);
    EXPECT_TRUE(box.style & wxOK);
    // the five Alt keys do nothing without a stream
    for (int i = 0; i < 5; ++i) EXPECT_NO_THROW(send_media(i));
}

TEST_F(MainWindow, CtrlMKeyPressGoesThroughTheAcceleratorTable) {
    win->openscreen();
    guitest::pump(200);
    win->Raise();
    wxUIActionSimulator sim;
    // Without a window manager the keyboard goes to the window under the pointer, so the pointer
    // has to be inside before the key is sent.
    sim.MouseMove(win->GetScreenRect().GetPosition() + wxPoint(20, 20));
    guitest::pump(100);
    Box box;
    {
        // The hook has to stay in place while the event loop runs, because the box opens only when
        // the loop delivers the key. If none comes within 3000 ms, the check for unmet
        // expectations fails the test. The end of the block removes the hook again.
        wxTestingModalHook hook(__FILE__, __LINE__, __func__);
        ExpectBox expect(&box);
        hook.AddExpectation(expect);
        sim.Char('m', wxMOD_CONTROL);
        guitest::pump_until([&] { return box.shown > 0; }, 3000);
        hook.CheckUnmetExpectations();
    }
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.message, "There is no playing media.");
}

TEST_F(MainWindow, MediaKeysActOnTheStreamWithClamps) {
    win->openscreen();
    auto owned = std::make_unique<TestStream>();
    // The window takes over the stream below. This plain pointer stays usable only as long as
    // win->handle holds it.
    TestStream* s = owned.get();
    win->handle = std::move(owned);

    s->pos = 3000;
    // 3000 less 5000 bytes would be -2000, and the handler has to stop at 0.
    send_media(1);  // back 5 s from 3 s
    EXPECT_EQ(s->pos, 0);
    s->pos = 12500;
    send_media(1);
    EXPECT_EQ(s->pos, 7500);
    s->pos = 0;
    // From 0 back to 0 the position cannot change, so only the counter shows that the handler
    // still asked for a seek.
    int seeks = s->seeks;
    send_media(1);
    EXPECT_EQ(s->pos, 0);
    EXPECT_EQ(s->seeks, seeks + 1);  // seeks on every press

    s->pos = 123000;
    // 123000 plus 5000 is 128000, which is past the length of 125000.
    send_media(2);  // forward: 2 s before the end goes to the end
    EXPECT_EQ(s->pos, 125000);
    // Exactly 5 s before the end the full step lands on the last position, with nothing to cut
    // off.
    s->pos = 120000;
    send_media(2);
    EXPECT_EQ(s->pos, 125000);
    s->pos = 10000;
    send_media(2);
    EXPECT_EQ(s->pos, 15000);

    // One press changes the volume by 0.1 and the result is held between 0 and 1: 1.0 cannot rise,
    // and 0.05 falls to 0.0 and not to -0.05.
    s->vol = 1.0;
    send_media(4);
    EXPECT_DOUBLE_EQ(s->vol, 1.0);
    s->vol = 0.05;
    send_media(3);
    EXPECT_DOUBLE_EQ(s->vol, 0.0);
    s->vol = 0.5;
    send_media(4);
    EXPECT_DOUBLE_EQ(s->vol, 0.6);
    send_media(3);
    send_media(3);
    // Two subtractions from 0.6 may leave a small rounding error, hence the tolerance.
    EXPECT_NEAR(s->vol, 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(g.volume.load(), 0.5);  // the setting stays

    // The same key starts a paused stream and pauses a playing one. The position of 4000 has to
    // survive both presses.
    s->playing = false;
    s->pos = 4000;
    send_media(0);
    EXPECT_TRUE(s->playing);
    send_media(0);
    EXPECT_FALSE(s->playing);
    EXPECT_EQ(s->pos, 4000);

    // 3700 bytes are 3.7 s and are reported as 3, so the fraction is cut and not rounded. The 125
    // s of length split into 2 minutes and 5 seconds.
    s->pos = 3700;
    Box box;
    wxTEST_DIALOG(send_media(5), ExpectBox(&box));
    EXPECT_EQ(box.message,
              "the currently loaded media file is 2 minutes 5 seconds long. It is at 3 seconds.");
    EXPECT_EQ(box.caption, "Information.");
}

TEST_F(MainWindow, SettingsScreenShowsAndStoresTheSettings) {
    // A stored volume and the list row that should be current when the settings screen opens with
    // it.
    struct Case {
        double volume;
        long row;
    };
    // Row i stands for (i + 1) * 10 percent, so 0.5 belongs to row 4 and 1.0 to row 9. No row
    // matches 0.25, and the screen then falls back to row 0.
    for (Case c : {Case{0.5, 4}, Case{1.0, 9}, Case{0.1, 0}, Case{0.7, 6}, Case{0.25, 0}}) {
        // In the first round no screen has been opened yet, so backmain also has to work while the
        // panel is still null.
        win->backmain();
        g.volume.store(c.volume);
        // True for 1.0 and 0.7 and false for the others, so the check box is tested in both
        // states.
        g.summary = c.volume > 0.6;
        wxCommandEvent ev;
        click(button(2));  // "Settings."
        guitest::pump(30);
        ASSERT_NE(win->cb7, nullptr);
        ASSERT_NE(win->volumes, nullptr);
        EXPECT_EQ(win->cb7->GetLabel(), "Show only summaries, no text for shapes.");
        EXPECT_EQ(win->cb7->GetName(), "Show only summaries, not full text for shapes.");
        // The name is longer than the visible label, and it has to reach the accessibility object
        // as well as the wx window.
        EXPECT_EQ(atk_name(win->cb7->GetHandle()), "Show only summaries, not full text for shapes.");
        EXPECT_EQ(win->cb7->GetValue(), g.summary);
        EXPECT_TRUE(has_gtk_focus(win, win->cb7));
        EXPECT_EQ(win->volumes->GetName(), "Default volume.");
        ASSERT_EQ(win->volumes->GetItemCount(), 10);
        wxListItem col;
        // GetColumn fills in only the fields that the mask asks for, so without it the text would
        // stay empty.
        col.SetMask(wxLIST_MASK_TEXT);
        win->volumes->GetColumn(0, col);
        EXPECT_EQ(col.GetText(), "Default Volume.");
        for (int i = 0; i < 10; ++i) EXPECT_EQ(win->volumes->GetItemText(i), std::to_string(10 * (i + 1)));
        // Focus and selection are separate states of a row. Both must sit on the same row here,
        // because saving reads the focused one while the selected one is what shows.
        EXPECT_EQ(win->volumes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), c.row) << c.volume;
        EXPECT_EQ(win->volumes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), c.row) << c.volume;
        EXPECT_EQ(win->volumes->GetSelectedItemCount(), 1);
        auto kids = children_of(win->panel);
        ASSERT_EQ(kids.size(), 3u);
        for (wxWindow* k : kids) EXPECT_GE(k->GetSize().x, k->GetBestSize().x) << k->GetLabel();
        EXPECT_EQ(kids[2]->GetLabel(), "Save.");

        // Copied before the click, since saving writes g.summary again and the check needs the
        // value from before.
        bool summary = g.summary;
        click(kids[2]);
        guitest::pump(30);
        EXPECT_EQ(g.summary, summary);
        // Saving turns the row back into a volume: row 6 gives 0.7. With 0.25 the fallback row 0
        // gives 0.1, so opening and saving alone already changes such a value.
        EXPECT_DOUBLE_EQ(g.volume.load(), (c.row + 1) / 10.0) << c.volume;
        // The check box went away with its screen, and the member must not keep pointing to it.
        EXPECT_EQ(win->cb7, nullptr);
        ASSERT_EQ(children_of(win->panel).size(), 4u);  // back on the start screen
        EXPECT_EQ(button(0)->GetLabel(), "New Presentation.");
    }
    // the screen writes nothing to disk
    EXPECT_FALSE(fs::exists(fs::path(g.temppath) / "settings.dat"));
}

// A volume of 0.3 opens the screen with row 2 focused and selected. Moving only the focus to row 7
// separates the two, and saving has to store (7 + 1) / 10 = 0.8.
TEST_F(MainWindow, SettingsSaveReadsTheFocusedRowNotTheSelectedOne) {
    win->openscreen();
    g.volume.store(0.3);
    click(button(2));
    wxListCtrl* list = win->volumes;
    // The third argument is the mask of states to change. With only the focus in it, the selection
    // stays on row 2.
    list->SetItemState(7, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
    win->cb7->SetValue(true);
    click(children_of(win->panel)[2]);
    EXPECT_TRUE(g.summary);
    EXPECT_DOUBLE_EQ(g.volume.load(), 0.8);
}

// Exit has to stop the stream, empty the folder, write the settings and destroy the window.
// Emptying must come before writing: the old settings.dat is itself a file in that folder, and in
// the other order the new one would be deleted.
TEST_F(MainWindow, ExitEmptiesTempFolderWritesSettingsAndDestroysWindow) {
    win->openscreen();
    guitest::pump(50);
    // A copy of the path, for the checks that come after the handler has run.
    fs::path t = g.temppath;
    // Each unnamed stream closes at the end of its statement, so the files are complete before
    // exit runs.
    std::ofstream(t / "image.png") << "x";
    std::ofstream(t / "settings.dat") << "old";
    fs::create_directories(t / "sub");
    std::ofstream(t / "sub" / "keep.txt") << "k";
    auto owned = std::make_unique<TestStream>();
    TestStream* s = owned.get();
    s->playing = true;
    win->handle = std::move(owned);
    g.summary = true;
    g.volume.store(0.5);
    click(button(3));  // "Exit!"
    // Read before the event loop runs again: the window owns the stream and takes it along when it
    // is deleted.
    EXPECT_EQ(s->stops, 1);
    EXPECT_FALSE(fs::exists(t / "image.png"));
    // Only files directly in the folder are removed. Subfolders stay with what they hold.
    EXPECT_TRUE(fs::exists(t / "sub" / "keep.txt"));
    EXPECT_EQ(slurp(t / "settings.dat"), "True|0.5");
    // A backslash is an ordinary character in file names here. Joining folder and file with one
    // would create this file beside the folder.
    EXPECT_FALSE(fs::exists(t.parent_path() / "t\\settings.dat"));
    // Destroying a top-level window only queues its deletion, so the event loop has to run until
    // the window has left the list.
    EXPECT_TRUE(guitest::pump_until([&] { return !wxTopLevelWindows.Find(win); }, 3000));
    win = nullptr;
}

TEST_F(MainWindow, CloseBoxRunsExitAndAlwaysSucceeds) {
    win->openscreen();
    // Neither emptying the folder nor writing the settings can succeed now. Exit has to go on
    // regardless, and it must not create the folder again.
    fs::remove_all(g.temppath);  // exit while the folder is missing
    g.summary = false;
    g.volume.store(1.0);
    // Without force a close handler may veto, so a true result shows that it did not.
    EXPECT_TRUE(win->Close(false));
    EXPECT_FALSE(fs::exists(g.temppath));
    EXPECT_TRUE(guitest::pump_until([&] { return !wxTopLevelWindows.Find(win); }, 3000));
    win = nullptr;
}

TEST_F(MainWindow, ExitWritesFalseAndWholeVolume) {
    win->openscreen();
    g.summary = false;
    g.volume.store(1.0);
    win->Close(false);
    // A whole number keeps its decimal, so the file holds 1.0 and not 1.
    EXPECT_EQ(slurp(fs::path(g.temppath) / "settings.dat"), "False|1.0");
    guitest::pump_until([&] { return !wxTopLevelWindows.Find(win); }, 3000);
    win = nullptr;
}

// ---- prompt ----

struct Prompt {
    // What the prompt looked like at the moment it would have been shown. One record can serve
    // several prompts, as each one overwrites the fields.
    wxString title, caption, value;
    long insertion = -1, last = -1;
    wxSize field_size;
    wxString field_name;
    std::string atk;
    bool focus_in_field = false;
    bool resizable = false;
};

// Stands in for the user of a prompt: it records the dialog, types a text if one is given and then
// answers with the given button. An empty text leaves the field as it was.
class ExpectPrompt : public wxExpectModalBase<mkm, ExpectPrompt> {
public:
    ExpectPrompt(Prompt* p, wxString type, int answer) : p_(p), type_(std::move(type)), answer_(answer) {}
protected:
    int OnInvoked(mkm* d) const override {
        p_->title = d->GetTitle();
        for (wxWindow* c : d->GetChildren())
            if (auto* st = dynamic_cast<wxStaticText*>(c)) p_->caption = st->GetLabel();
        // Read before anything is typed, so this is the default that the prompt came up with.
        p_->value = d->GetValue();
        p_->insertion = d->input->GetInsertionPoint();
        p_->last = d->input->GetLastPosition();
        p_->field_size = d->input->GetSize();
        p_->field_name = d->input->GetName();
        p_->atk = atk_name(d->input->GetHandle());
        p_->focus_in_field = !d->input->IsMultiLine();
        p_->resizable = d->HasFlag(wxRESIZE_BORDER);
        // The text goes in whichever button is returned, so a test can type something and still
        // cancel.
        if (!type_.empty()) d->SetValue(type_);
        return answer_;
    }
private:
    Prompt* p_;
    wxString type_;
    int answer_;
};

// The result of ask is the field's text and does not depend on the button: cancelling with Agenda
// in the field returns Agenda, not an empty string.
TEST_F(MainWindow, AskShowsPromptAndReturnsFieldTextWhicheverButton) {
    Prompt p;
    std::string got;
    wxTEST_DIALOG(got = win->ask(nullptr, "Please enter which slide this should now become", ""),
                  ExpectPrompt(&p, "", wxID_OK));
    EXPECT_EQ(got, "");
    EXPECT_EQ(p.title, "Please enter which slide this should now become");
    EXPECT_EQ(p.caption, "Please enter which slide this should now become");
    EXPECT_EQ(p.field_name, "Please enter which slide this should now become");
    EXPECT_EQ(p.atk, "Please enter which slide this should now become");
    EXPECT_EQ(p.field_size, wxSize(400, 300));
    EXPECT_TRUE(p.focus_in_field);
    EXPECT_TRUE(p.resizable);

    wxTEST_DIALOG(got = win->ask(nullptr, "Name?", "Agenda"), ExpectPrompt(&p, "", wxID_CANCEL));
    EXPECT_EQ(got, "Agenda");  // Cancel returns the default
    EXPECT_EQ(p.value, "Agenda");
    EXPECT_EQ(p.insertion, p.last);  // caret after the default

    // The two bytes c3 bc are one character in UTF-8. The text is converted explicitly on the way
    // in, and ask has to return the same bytes.
    wxTEST_DIALOG(got = win->ask(nullptr, "Name?", "Agenda"), ExpectPrompt(&p, wxString::FromUTF8("Zusammenfassung \xc3\xbc"), wxID_CANCEL));
    EXPECT_EQ(got, "Zusammenfassung \xc3\xbc");  // typed text, also on Cancel
}

// The third value is not put into the field: the dialog takes its title from the second one and
// starts empty, although old text was passed.
TEST(PromptDialog, ThreeValuesShowCaptionAndStartEmpty) {
    auto* d = new mkm(nullptr, "Cell", "old text");
    EXPECT_EQ(d->GetTitle(), "Cell");
    EXPECT_EQ(d->GetValue(), "");
    EXPECT_EQ(d->input->GetSize(), wxSize(400, 300));
    d->SetValue("new");
    EXPECT_EQ(d->GetValue(), "new");
    // The dialog is on the heap because Destroy may leave its deletion to the event loop, which
    // runs right after.
    d->Destroy();
    guitest::pump(10);
}

// ---- the application object ----

TEST(Application, FailingHandlerEndsQuietly) {
    // Constructing an application object makes it the current instance, so the test program's own
    // one is remembered and put back.
    wxAppConsole* old = wxApp::GetInstance();
    auto* app = new VandrelApp;  // kept: only its dispatch is used
    wxApp::SetInstance(old);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "x");
    auto* b = new wxButton(frame, wxID_ANY, "b");
    int after = 0;
    b->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { throw std::runtime_error("handler failure"); });
    wxCommandEvent ev(wxEVT_BUTTON, b->GetId());
    ev.SetEventObject(b);
    // wx runs event handlers through the current application object. Installing this one puts its
    // exception handling around the button's handler.
    wxApp::SetInstance(app);
    bool threw = false;
    try {
        b->ProcessWindowEvent(ev);
        after = 1;
    } catch (...) {
        threw = true;
    }
    // Put back before any check, so the rest of the test program runs under its own application
    // object again.
    wxApp::SetInstance(old);
    EXPECT_FALSE(threw);
    EXPECT_EQ(after, 1);
    // without it the failure would leave the dispatch
    EXPECT_THROW(b->ProcessWindowEvent(ev), std::runtime_error);
    frame->Destroy();
    guitest::pump(10);
}

}  // namespace

// ---- what a screen reader reads of generic lists and grids ----

namespace {

// The rows live in an inner window whose class is private to wx, so it is found by its type name.
// The compiler's name starts with a length, as in 16wxListMainWindow, hence the comparison of the
// end only. Gives null if there is no such child.
wxWindow* list_main_window(wxListCtrl* list) {
    for (wxWindow* c : list->GetChildren())
        if (std::string_view(typeid(*c).name()).ends_with("wxListMainWindow")) return c;
    return nullptr;
}

// m_wxwindow is the GTK widget that the inner window draws in, and its accessible object is the
// one that carries the rows.
AtkObject* list_accessible(wxListCtrl* list) {
    wxWindow* main = list_main_window(list);
    return main ? gtk_widget_get_accessible(main->m_wxwindow) : nullptr;
}

std::string str(const char* s) { return s ? s : ""; }

// ATK hands out a new reference to the state set, which has to be released here.
bool has_state(AtkObject* obj, AtkStateType state) {
    AtkStateSet* set = atk_object_ref_state_set(obj);
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
}

// Asks for the rows afresh on each call and copies each name before it releases the row, so the
// result stays valid when the list changes.
std::vector<std::string> row_names(AtkObject* list) {
    std::vector<std::string> names;
    for (int i = 0; i < atk_object_get_n_accessible_children(list); ++i) {
        AtkObject* row = atk_object_ref_accessible_child(list, i);
        names.push_back(str(atk_object_get_name(row)));
        g_object_unref(row);
    }
    return names;
}

// What a list tells a screen reader: each row made the active descendant,
// and every change of a property of the list itself.
struct Told {
    std::vector<std::string> rows;
    int properties = 0;
    AtkObject* acc;
    // Kept for the destructor. A handler left connected would go on calling with the address of a
    // Told that no longer exists.
    gulong ids[2];
    // Registers its own address as the handlers' data, so a Told must stay where it was built and
    // not be copied.
    explicit Told(AtkObject* a) : acc(a) {
        ids[0] = g_signal_connect(acc, "active-descendant-changed",
                                  G_CALLBACK(+[](AtkObject*, gpointer row, gpointer self) {
                                      static_cast<Told*>(self)->rows.push_back(
                                          str(atk_object_get_name(ATK_OBJECT(row))));
                                  }),
                                  this);
        // Connected without a property name, so a change of any property counts.
        ids[1] = g_signal_connect(acc, "property-change",
                                  G_CALLBACK(+[](AtkObject*, gpointer, gpointer self) {
                                      ++static_cast<Told*>(self)->properties;
                                  }),
                                  this);
    }
    ~Told() {
        for (gulong id : ids) g_signal_handler_disconnect(acc, id);
    }
};

// A list of three rows, of which only the second has a note. The frame is declared first because
// the list needs it as its parent, and it also destroys the list. The frame stays hidden until a
// test shows it.
struct ListFrame {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "lists");
    wxListCtrl* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxLC_REPORT);
    ListFrame() {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(list, 1);
        frame->SetSizer(sizer);
        list->InsertColumn(0, "Slides.");
        list->InsertColumn(1, "Notes.");
        for (const char* t : {"Title", "Agenda", "End"}) list->InsertItem(list->GetItemCount(), t);
        list->SetItem(1, 1, "two items");
        a11y::set_name(list, "Slides list.");
        a11y::list_rows(list);
    }
    ~ListFrame() {
        frame->Destroy();
        guitest::pump(10);
    }
};

}  // namespace

TEST(ListRows, RowsAreItemsNamedByTextAndPlaceAndSelectedAsInTheList) {
    ListFrame f;
    AtkObject* acc = list_accessible(f.list);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(str(atk_object_get_name(acc)), "Slides list.");
    EXPECT_EQ(str(atk_object_get_description(acc)), "");
    EXPECT_EQ(atk_object_get_role(acc), ATK_ROLE_LIST);
    EXPECT_TRUE(has_state(acc, ATK_STATE_MANAGES_DESCENDANTS));
    // A row is named by its texts that are not empty, followed by its place. The first row has no
    // note, so its name goes straight from Title to 1 of 3.
    EXPECT_EQ(row_names(acc), (std::vector<std::string>{"Title, 1 of 3", "Agenda, two items, 2 of 3", "End, 3 of 3"}));
    for (int i = 0; i < 3; ++i) {
        AtkObject* row = atk_object_ref_accessible_child(acc, i);
        EXPECT_EQ(atk_object_get_role(row), ATK_ROLE_LIST_ITEM);
        EXPECT_EQ(atk_object_get_index_in_parent(row), i);
        EXPECT_EQ(atk_object_get_parent(row), acc);
        EXPECT_TRUE(has_state(row, ATK_STATE_SELECTABLE));
        EXPECT_FALSE(has_state(row, ATK_STATE_SELECTED));
        g_object_unref(row);
    }

    // The list's selection is the selection a screen reader reads and sets.
    f.list->SetItemState(1, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                         wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    guitest::pump(30);
    AtkSelection* sel = ATK_SELECTION(acc);
    ASSERT_EQ(atk_selection_get_selection_count(sel), 1);
    // This reference is held on purpose past DeleteAllItems: it keeps the object alive, so that it
    // can still be asked whether it is defunct.
    AtkObject* selected = atk_selection_ref_selection(sel, 0);
    EXPECT_EQ(str(atk_object_get_name(selected)), "Agenda, two items, 2 of 3");
    EXPECT_TRUE(has_state(selected, ATK_STATE_SELECTED));
    EXPECT_TRUE(atk_selection_is_child_selected(sel, 1));
    EXPECT_FALSE(atk_selection_is_child_selected(sel, 0));
    // A selection made through ATK has to move the list's focus as well, because the focused row
    // is the one that keys go on from.
    EXPECT_TRUE(atk_selection_add_selection(sel, 2));
    guitest::pump(30);
    EXPECT_EQ(f.list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 2);
    EXPECT_TRUE(f.list->GetItemState(2, wxLIST_STATE_SELECTED));

    // Rows that change go away with their objects: the screen reader finds
    // the old ones defunct and reads the new ones under their new names.
    f.list->DeleteAllItems();
    guitest::pump(30);
    EXPECT_EQ(atk_object_get_n_accessible_children(acc), 0);
    EXPECT_TRUE(has_state(selected, ATK_STATE_DEFUNCT));
    g_object_unref(selected);
    f.list->InsertItem(0, "New");
    guitest::pump(30);
    EXPECT_EQ(row_names(acc), std::vector<std::string>{"New, 1 of 1"});
    f.list->SetItemText(0, "Renamed");
    // Read without running the event loop first, so the new text has to be in the name at once.
    EXPECT_EQ(row_names(acc), std::vector<std::string>{"Renamed, 1 of 1"});
    // A row with no text at all is called blank, so that there is something to read besides its
    // place.
    f.list->SetItemText(0, "");
    EXPECT_EQ(row_names(acc), std::vector<std::string>{"blank, 1 of 1"});
}

TEST(ListRows, EachMoveTellsTheNewRowOnceAndNothingElse) {
    ListFrame f;
    auto* other = new wxButton(f.frame, wxID_ANY, "Other.");
    f.frame->GetSizer()->Add(other);
    f.list->SetItemState(0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                         wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    f.frame->Fit();
    f.frame->Centre();
    f.frame->Show();
    wxUIActionSimulator sim;
    // Without a window manager the window under the pointer has the keyboard.
    guitest::pump(50);
    sim.MouseMove(f.frame->GetScreenRect().GetPosition() + wxPoint(10, 10));
    // The simulated keys go to whatever has the keyboard, so there is no point in going on before
    // the window is active.
    ASSERT_TRUE(guitest::pump_until([&] { return f.frame->IsActive(); }));
    AtkObject* acc = list_accessible(f.list);
    GtkWidget* rows_widget = list_main_window(f.list)->m_wxwindow;
    f.list->SetFocus();
    ASSERT_TRUE(guitest::pump_until([&] { return gtk_widget_has_focus(rows_widget); }));
    // Lets whatever the new focus sets off pass before the recorder is connected, so that only the
    // moves are counted.
    guitest::pump(100);

    Told told(acc);
    // Starting from row 0 the keys lead to rows 1, 2, 0, 1 and 0. Each one changes the row, so
    // each must add exactly one entry, and the last leaves the focus on the first row for the
    // checks at the end.
    struct {
        int key;
        const char* row;
    } moves[] = {{WXK_DOWN, "Agenda, two items, 2 of 3"}, {WXK_END, "End, 3 of 3"},
                 {WXK_HOME, "Title, 1 of 3"}, {WXK_DOWN, "Agenda, two items, 2 of 3"},
                 {WXK_UP, "Title, 1 of 3"}};
    std::vector<std::string> expected;
    for (auto& m : moves) {
        SCOPED_TRACE(m.row);
        expected.push_back(m.row);
        sim.Char(m.key);
        EXPECT_TRUE(guitest::pump_until([&] { return told.rows.size() >= expected.size(); }));
        guitest::pump(150);  // a second telling would have come by now
        EXPECT_EQ(told.rows, expected);
        // The list itself says which row is current, and the accessible rows are compared with
        // that: exactly this one may be focused and selected.
        const long current = f.list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
        for (int i = 0; i < 3; ++i) {
            AtkObject* row = atk_object_ref_accessible_child(acc, i);
            EXPECT_EQ(has_state(row, ATK_STATE_FOCUSED), i == current) << "row " << i;
            EXPECT_EQ(has_state(row, ATK_STATE_SELECTED), i == current) << "row " << i;
            g_object_unref(row);
        }
    }
    // At an end a key that moves nothing tells nothing, nor does the
    // current row selected anew; a new text of it is told once.
    sim.Char(WXK_UP);
    f.list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    f.list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    guitest::pump(200);
    EXPECT_EQ(told.rows, expected);
    f.list->SetItemText(0, "Cover");
    f.list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    f.list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    guitest::pump(200);
    expected.push_back("Cover, 1 of 3");
    EXPECT_EQ(told.rows, expected);
    // Nothing of the list itself was set again on the way.
    EXPECT_EQ(told.properties, 0);

    // Changes while another control has the focus are told only once the
    // list has it back, as its focus event.
    other->SetFocus();
    ASSERT_TRUE(guitest::pump_until([&] { return !gtk_widget_has_focus(rows_widget); }));
    guitest::pump(50);
    // The count up to here, against which the silence and then the one late entry are measured.
    const std::size_t before = told.rows.size();
    f.list->SetItemState(2, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED,
                         wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    guitest::pump(100);
    EXPECT_EQ(told.rows.size(), before);
    f.list->SetFocus();
    EXPECT_TRUE(guitest::pump_until([&] { return told.rows.size() > before; }));
    guitest::pump(150);
    // The whole history is compared, so the move to row 2 must appear once, after everything told
    // before it.
    EXPECT_EQ(told.rows, [&] {
        auto e = expected;
        e.push_back("End, 3 of 3");
        return e;
    }());
}

// A grid is read from its cell window, which takes the keyboard focus; the
// grid's own window does not take it.
TEST(ListRows, GridIsATableNamedOnItsCellWindow) {
    // The cell window is a child of the grid, so role and name have to be set on its widget for a
    // screen reader to meet them. The grid itself keeps the same name in wx.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "grid");
    auto* grid = new wxGrid(frame, wxID_ANY);
    grid->CreateGrid(2, 2);
    a11y::table(grid, "Table.");
    frame->Show();
    guitest::pump(30);
    AtkObject* cells = gtk_widget_get_accessible(grid->GetGridWindow()->m_wxwindow);
    EXPECT_EQ(atk_object_get_role(cells), ATK_ROLE_TABLE);
    EXPECT_EQ(str(atk_object_get_name(cells)), "Table.");
    EXPECT_EQ(grid->GetName(), "Table.");
    EXPECT_FALSE(gtk_widget_get_can_focus(grid->m_wxwindow));
    frame->Destroy();
    guitest::pump(10);
}

TEST(Application, FailingDeferredCallEndsQuietly) {
    wxAppConsole* old = wxApp::GetInstance();
    auto* app = new VandrelApp;  // kept: only its dispatch is used
    wxApp::SetInstance(old);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "x");
    int after = 0;
    wxApp::SetInstance(app);
    // Both calls are queued and run in order by ProcessPendingEvents. The first one throws, and
    // the second has to run in spite of it within the same pass.
    frame->CallAfter([] { throw std::runtime_error("deferred failure"); });
    frame->CallAfter([&after] { after = 1; });
    bool threw = false;
    try {
        app->ProcessPendingEvents();
    } catch (...) {
        threw = true;
    }
    wxApp::SetInstance(old);
    EXPECT_FALSE(threw);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(app->OnExceptionInMainLoop());  // the loop goes on after any other failure
    frame->Destroy();
    guitest::pump(10);
}
