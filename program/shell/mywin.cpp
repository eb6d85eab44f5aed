// The main window: construction, screen switching, start and settings
// screens, exit, the prompt and the media keys.
#include "shell/mywin.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "appstate/appstate.h"
#include "elements/positioning.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mkm.h"
#include "shell/startup.h"
#include "updater/updater.h"

// The base frame is default-constructed, so a11y::init() runs before Create makes the native
// window. g.frame is set first and is thus already valid for whatever the later steps call.
Mywin::Mywin(wxWindow* parent, const wxString& title) {
    g.frame = this;
    a11y::init();
    Create(parent, wxID_ANY, title, wxDefaultPosition, wxSize(350, 250), wxDEFAULT_FRAME_STYLE);
    a11y::set_name(this, "Vandrel Presentation.");
    Bind(wxEVT_CLOSE_WINDOW, &Mywin::endit, this);
    Bind(wxEVT_CHAR_HOOK, &Mywin::escape_key, this);
    updater::run("Vandrel Presentation", g.version, g.portable);
}

Mywin::~Mywin() = default;

// ---- screen panels ----

void Mywin::destroy_slot(wxPanel*& slot) {
    if (!slot) return;
    wxPanel* p = slot;
    slot = nullptr;
    p->Destroy();
}

// Overwrites `slot`, so a caller must empty it first. The row handed back belongs to no window
// until finish_screen attaches it.
wxPanel* Mywin::make_screen_panel(wxPanel*& slot, wxBoxSizer*& row) {
    slot = new wxPanel(this, wxWindow::NewControlId(), wxDefaultPosition, wxDefaultSize,
                       wxWANTS_CHARS);
    slot->SetBackgroundColour("white");
    row = new wxBoxSizer(wxHORIZONTAL);
    return slot;
}

void Mywin::add_to_row(wxBoxSizer* row, wxWindow* control, int proportion) {
    row->Add(control, proportion, wxEXPAND | wxALIGN_LEFT | wxALL, 5);
}

// The panel takes over the sizers here. This has to come before showpanel, whose Fit measures the
// panel through them.
void Mywin::finish_screen(wxPanel* panel, wxBoxSizer* row) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row);
    panel->SetSizer(column);
}

// `ids` must hold at least five ids in the order of `handlers`, the order in which
// install_general_keys fills its table: index 1 is Alt+Left and goes to backward. Returns false
// for an id it does not know.
bool Mywin::alt_media_key(const int* ids, wxCommandEvent& event) {
    using Handler = void (Mywin::*)(wxEvent*);
    static constexpr Handler handlers[5] = {&Mywin::playpause, &Mywin::backward, &Mywin::forward,
                                            &Mywin::downvolume, &Mywin::upvolume};
    for (int i = 0; i < 5; ++i) {
        if (event.GetId() == ids[i]) {
            (this->*handlers[i])(&event);
            return true;
        }
    }
    return false;
}

void Mywin::media_command(wxCommandEvent& event) {
    if (alt_media_key(media_ids, event)) return;
    // The sixth id has its own handler; other commands are skipped so that further handlers can
    // still see them.
    if (event.GetId() == media_ids[5]) mediainfo(event);
    else event.Skip();
}

// Runs on each showpanel call, with fresh ids each time. Zero marks an entry not yet in use, as on
// the first call.
void Mywin::install_general_keys() {
    // Only the newest table's commands can be reached; drop the older ones.
    for (int& id : media_ids) {
        if (id == 0) continue;
        // Unbind must name the same handler, object and id as the Bind below. It comes before the
        // id is released, as a released id may be handed out again.
        Unbind(wxEVT_MENU, &Mywin::media_command, this, id);
        wxWindow::UnreserveControlId(id);
        id = 0;
    }
    int ids[6];
    for (int& id : ids) id = wxWindow::NewControlId();
    for (int i = 0; i < 6; ++i) {
        media_ids[i] = ids[i];
        Bind(wxEVT_MENU, &Mywin::media_command, this, ids[i]);
    }
    wxAcceleratorEntry entries[6] = {
        {wxACCEL_ALT, 80, ids[0]},        {wxACCEL_ALT, WXK_LEFT, ids[1]},
        {wxACCEL_ALT, WXK_RIGHT, ids[2]}, {wxACCEL_ALT, WXK_DOWN, ids[3]},
        {wxACCEL_ALT, WXK_UP, ids[4]},    {wxACCEL_CTRL, 77, ids[5]},
    };
    accel_tbl = wxAcceleratorTable(6, entries);
    SetAcceleratorTable(accel_tbl);
}

// Expects a panel that finish_screen has completed. The panel is fitted to its contents first,
// then the frame around the panel.
void Mywin::showpanel(wxPanel* p) {
    install_general_keys();
    p->Show();
    p->Fit();
    p->Layout();
    p->Update();
    // The first time, the screen's control is given the focus again once the
    // frame shows: a window that takes the keyboard before it shows is not
    // announced, and the user would hear the control without its window.
    wxWindow* focus = IsShown() ? nullptr : FindFocus();
    // On GTK the first Show lays the single child out to the frame's old
    // size before Fit can measure it; fit once before so the frame grows.
    if (!IsShown()) Fit();
    Show();
    Fit();
    Update();
    Refresh();
    Centre(wxBOTH);
    if (focus) focus->SetFocus();
}

// With neither sub-screen open, as on the start and settings screens, the key passes on untouched,
// and so does Escape with a modifier.
void Mywin::escape_key(wxKeyEvent& event) {
    wxPanel* screen = panel3 ? panel3 : panel2;  // the chart information screen lies over the other
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || !screen) {
        event.Skip();
        return;
    }
    // Each sub-screen's way back is one of these buttons.
    static const char* const ways_back[] = {"Close.", "Cancel.", "Close without saving."};
    for (wxWindow* child : screen->GetChildren()) {
        auto* button = dynamic_cast<wxButton*>(child);
        if (!button) continue;
        for (const char* label : ways_back) {
            if (button->GetLabel() != label) continue;
            // Pressed once this key is done with, so no window goes while its
            // own key event is handled.
            wxCommandEvent press(wxEVT_BUTTON, button->GetId());
            press.SetEventObject(button);
            // QueueEvent takes ownership of the event, so it needs a heap copy and not the local
            // one.
            button->GetEventHandler()->QueueEvent(press.Clone());
            return;
        }
    }
    event.Skip();
}

// ---- exit ----

void Mywin::endit(wxEvent& event) {
    auto* close = dynamic_cast<wxCloseEvent*>(&event);
    if ((!close || close->CanVeto()) && !leave_document()) {
        if (close) close->Veto();
        return;
    }
    // The positioning sounds end with the program.
    positioning::stop_running();
    if (handle) handle->stop();
    startup::empty_folder(g.temppath);
    // savesettings changes the settings in memory only; in this class they reach the settings file
    // here.
    startup::write_settings(startup::settings_path());
    Destroy();
    // The window goes at idle time; a click that came through the
    // accessibility bus brings no toolkit event that would start it.
    wxWakeUpIdle();
}

// ---- start screen ----

void Mywin::openscreen() {
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel, row);
    auto* newb = new wxButton(p, -1, "New Presentation.");
    newb->Bind(wxEVT_BUTTON, &Mywin::newpres, this);
    add_to_row(row, newb, 1);
    auto* openb = new wxButton(p, -1, "Open Presentation.");
    openb->Bind(wxEVT_BUTTON, &Mywin::openpres, this);
    add_to_row(row, openb, 1);
    auto* setb = new wxButton(p, -1, "Settings.");
    setb->Bind(wxEVT_BUTTON, &Mywin::settings, this);
    add_to_row(row, setb, 1);
    auto* exitb = new wxButton(p, -1, "Exit!");
    exitb->Bind(wxEVT_BUTTON, &Mywin::endit, this);
    add_to_row(row, exitb, 1);
    // The focus is set before showpanel, which looks it up and gives it again once the frame is
    // visible.
    newb->SetFocus();
    finish_screen(p, row);
    showpanel(p);
}

void Mywin::backmain(wxEvent*) {
    destroy_slot(panel);
    openscreen();
}

// ---- settings screen ----

void Mywin::settings(wxCommandEvent&) {
    destroy_slot(panel);
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel, row);

    cb7 = new wxCheckBox(p, -1, "Show only summaries, no text for shapes.");
    a11y::set_name(cb7, "Show only summaries, not full text for shapes.");
    add_to_row(row, cb7, 1);
    cb7->SetValue(g.summary);
    cb7->SetFocus();

    volumes = new wxListCtrl(p, -1, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    a11y::set_name(volumes, "Default volume.");
    add_to_row(row, volumes, 1);
    volumes->InsertColumn(0, "Default Volume.");
    // Rows 0 to 9 read "10" to "100"; savesettings parses this text back, so it must stay a plain
    // number.
    for (int i = 0; i < 10; ++i) volumes->InsertItem(i, std::to_string(10 * (i + 1)));

    long current = 0;
    try {
        double percent = g.volume.load() * 100;
        // The bounds keep the conversion to long long defined. A volume of 0.5 looks for "50" and
        // finds row 4; 0.55 matches no row, and row 0 stays current.
        if (std::isfinite(percent) && std::fabs(percent) < 1e15) {
            long found = volumes->FindItem(-1, std::to_string(static_cast<long long>(std::trunc(percent))));
            if (found >= 0) current = found;
        }
    } catch (...) {
        current = 0;
    }
    // savesettings looks for the focused row, not the selected one, so this state matters for
    // saving as well as for the keyboard.
    volumes->SetItemState(current, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    volumes->EnsureVisible(current);
    volumes->SetItemState(current, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    a11y::list_rows(volumes);

    auto* save = new wxButton(p, -1, "Save.");
    save->Bind(wxEVT_BUTTON, &Mywin::savesettings, this);
    add_to_row(row, save, 1);

    finish_screen(p, row);
    showpanel(p);
}

void Mywin::savesettings(wxCommandEvent&) {
    g.summary = cb7->GetValue();
    long row = volumes->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    // Both throws come before the screen is torn down, so a failure leaves the settings screen
    // open.
    if (row < 0) throw std::runtime_error("no volume row is focused");
    double percent = 0;
    if (!startup::parse_number(volumes->GetItemText(row).utf8_string(), percent))
        throw std::runtime_error("the volume row holds no number");
    // The row text "50" is stored as 0.5, the scale that `settings` multiplies by 100.
    g.volume.store(percent / 100);
    // Both controls are children of the panel and die with it, so the pointers are cleared first.
    cb7 = nullptr;
    volumes = nullptr;
    destroy_slot(panel);
    openscreen();
}

// ---- prompt ----

std::string Mywin::ask(wxWindow* parent, const std::string& message,
                       const std::string& default_value) {
    const wxString text = wxString::FromUTF8(message);
    // wxWidgets dialogs are ended with Destroy, not delete, hence the custom deleter. It runs
    // after the return value has been read, and also if ShowModal throws. The message serves as
    // title and caption alike.
    std::unique_ptr<mkm, void (*)(mkm*)> dialog(
        new mkm(parent, text, text, wxString::FromUTF8(default_value)),
        [](mkm* d) { d->Destroy(); });
    dialog->ShowModal();
    return dialog->GetValue().utf8_string();
}

// ---- media keys ----

void Mywin::playpause(wxEvent*) {
    if (!handle) return;
    if (handle->is_playing())
        handle->pause();
    else
        handle->play();
}

void Mywin::backward(wxEvent*) {
    if (!handle) return;
    // Positions are in bytes and the step is in seconds, hence the conversion both ways. At 3
    // seconds the result would be -2 and is raised to 0.
    double pos = handle->bytes_to_seconds(handle->position()) - 5;
    if (pos < 0) pos = 0;
    handle->set_position(handle->seconds_to_bytes(pos));
}

void Mywin::forward(wxEvent*) {
    if (!handle) return;
    double pos = handle->bytes_to_seconds(handle->position()) + 5;
    double length = handle->bytes_to_seconds(handle->length());
    // At 58 seconds of a 60-second file, the target of 63 is cut to 60.
    if (pos > length) pos = length;
    handle->set_position(handle->seconds_to_bytes(pos));
}

void Mywin::downvolume(wxEvent*) {
    if (!handle) return;
    double v = handle->volume() - 0.1;
    // Also catches rounding: three steps down from 0.3 end slightly below zero. The change applies
    // to this handle alone; g.volume keeps the default.
    if (v < 0.0) v = 0.0;
    handle->set_volume(v);
}

void Mywin::upvolume(wxEvent*) {
    if (!handle) return;
    double v = handle->volume() + 0.1;
    if (v > 1.0) v = 1.0;
    handle->set_volume(v);
}

void Mywin::mediainfo(wxEvent&) {
    std::string text;
    if (handle) {
        // `ttr` drops fractions, so a position of 125.7 seconds reads "2 minutes 5 seconds". It
        // throws for a number that is not finite, and then no box appears.
        text = "the currently loaded media file is " + ttr(handle->length_seconds()) +
               " long. It is at " + ttr(handle->bytes_to_seconds(handle->position())) + ".";
    } else {
        text = "There is no playing media.";
    }
    wxMessageBox(wxString::FromUTF8(text), "Information.", wxOK | wxICON_INFORMATION);
}
