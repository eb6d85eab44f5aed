// The main window. Every screen is built by one of its methods and every
// handler is one of its methods; the methods live in the folder of their
// subsystem (shell, slides, elements, tables_charts).
#pragma once

#include <wx/wx.h>
#include <wx/listctrl.h>
#include <wx/gauge.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "pptx/pptx.h"
#include "tables_charts/chart_model.h"

class wxGrid;
class wxGridEvent;
namespace element_menu {
struct Entry;
}

// What the audio-extraction worker hands to the GUI thread. Shared through a
// shared_ptr so that it outlives the window while a worker still runs.
struct ExtractionState {
    std::atomic<int> pro{0};
    std::optional<std::string> filename;  // written before pro = 101 (release)
};

class Mywin : public wxFrame {
public:
    Mywin(wxWindow* parent, const wxString& title);
    ~Mywin() override;

    // ---- shell (program/shell) ----
    void showpanel(wxPanel* panel);
    // The general accelerator table (what showpanel installs), on its own.
    void install_general_keys();
    void endit(wxEvent& event);
    // Escape on a sub-screen or chooser presses its Close, Cancel or "Close
    // without saving." button; elsewhere it does nothing.
    void escape_key(wxKeyEvent& event);
    // Before the editor's document is left: asks whether to save changes not
    // yet saved, and saves on Yes. False keeps the editor open (Cancel, or a
    // save that failed, which it reports).
    bool leave_document();
    void openscreen();
    void backmain(wxEvent* event = nullptr);
    void settings(wxCommandEvent& event);
    void savesettings(wxCommandEvent& event);
    std::string ask(wxWindow* parent = nullptr, const std::string& message = "",
                    const std::string& default_value = "");

    // media keys on `handle`
    void playpause(wxEvent* event = nullptr);
    void backward(wxEvent* event = nullptr);
    void forward(wxEvent* event = nullptr);
    void downvolume(wxEvent* event = nullptr);
    void upvolume(wxEvent* event = nullptr);
    void mediainfo(wxEvent& event);
    // The five Alt keys act alike under the general and the editor key table:
    // runs the handler whose id (the table's first five) the command carries.
    bool alt_media_key(const int* ids, wxCommandEvent& event);
    // Routes the general key table's commands (media_ids) to the six above.
    void media_command(wxCommandEvent& event);
    int media_ids[6] = {0, 0, 0, 0, 0, 0};  // ids of the table showpanel installed last

    // Destroys a slot's panel (if any) and empties the slot.
    static void destroy_slot(wxPanel*& slot);
    // New screen panel in `slot` with the common look; returns it and fills
    // `row` with the horizontal sizer its controls go into.
    wxPanel* make_screen_panel(wxPanel*& slot, wxBoxSizer*& row);
    // Adds a control to a screen row with the common flags.
    static void add_to_row(wxBoxSizer* row, wxWindow* control, int proportion);
    // Finishes a screen: row into a vertical sizer, sizer onto the panel.
    static void finish_screen(wxPanel* panel, wxBoxSizer* row);
    // Pops a menu up over the window and returns when it has closed (every
    // context menu goes through here).
    void popup_menu(wxMenu* menu);
    // A menu of these labels, shown as they are, with fresh ids: the index of the entry chosen,
    // -1 when none. Its bindings and ids are released before it returns, so
    // the caller acts on the choice after the menu has closed.
    int choose_from_menu(const std::vector<wxString>& labels);
    // Screen fields do not own their controls: forget a control when it dies,
    // so that a handler never reaches into a destroyed screen.
    template <class T>
    static void forget_on_destroy(T* control, T*& field) {
        control->Bind(wxEVT_DESTROY, [control, &field](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == control && field == control) field = nullptr;
            e.Skip();
        });
    }

    // ---- presentations and slides (program/slides) ----
    void edit_pres(const std::string& path);
    void edit_slide(wxEvent* event = nullptr);
    void refresh_slides(wxEvent* event = nullptr);
    void addslide(wxEvent& event);
    void insert_slide(wxListEvent& event);
    void cancelinsert(wxCommandEvent& event);
    // The chooser pattern shared by the layout, shape-type and chart-kind
    // choosers: caption, one-column list `types`, "Close." to cancelinsert.
    // `on_activate` may be empty (Enter does nothing); `more` adds controls
    // between the list and "Close.".
    void open_chooser(const wxString& caption, const wxString& column, const wxString& name,
                      const std::vector<wxString>& rows,
                      const std::function<void(wxListEvent&)>& on_activate,
                      const std::function<void(wxPanel*, wxBoxSizer*)>& more = {});
    void slidecontext(wxEvent& event);
    void handle_slidecontext(wxCommandEvent& event);
    void newpres(wxCommandEvent& event);
    void _setsave(wxCommandEvent& event);
    void createpres(wxCommandEvent& event);
    void openpres(wxCommandEvent& event);
    void saveslide(wxEvent& event);
    void closeslide(wxCommandEvent& event);
    // Installs the editor accelerator table (after the editor's showpanel).
    void install_editor_keys();
    // Focused slide index of `slides`, -1 when none.
    long focused_slide() const;
    // Marks a row focused, then selects it, and makes sure the elements list
    // is refilled even when the row was selected already.
    void focus_and_select_slide(long row);
    // Carries out the slide menu's entry of that label on the focused slide.
    void slide_action(const wxString& label);
    // The slide menu with fresh ids in yib1..yib9 (the caller owns it).
    wxMenu* build_slide_menu();
    // Runs the editor accelerator table's entry of the command's id.
    void editor_key(wxCommandEvent& event);

    // ---- slide elements and audio (program/elements) ----
    void edit_element(wxEvent& event);
    // Carries out the element menu's entry chosen at this opening.
    void pm(const element_menu::Entry& entry);
    // The focused element of the focused slide (throws when there is none).
    pptx::Shape current_shape();
    // Back from a sub-screen: the elements list refilled when asked, the
    // editor and its key table again, the focus in the elements list.
    void back_to_editor(bool refill);
    // Opens a link's address as the link rules say.
    void follow_link(const std::string& address);
    void addshape(wxEvent* event = nullptr);
    void insert_shape(wxListEvent& event);
    void delete_shape(const wxString& label);
    // reposition screen
    void reposition_shape(const wxString& label);
    void save_position(wxCommandEvent& event);
    void cancel_reposition(wxCommandEvent* event = nullptr);
    wxTextCtrl* left = nullptr;
    wxTextCtrl* top = nullptr;
    wxTextCtrl* width = nullptr;
    wxTextCtrl* height = nullptr;
    // image viewer
    void show_image();
    void closeimage(wxCommandEvent& event);
    std::string img_file;  // UTF-8 path of the last picture shown
    // text editor
    void edit_text();
    void closesave(wxCommandEvent& event);
    void closenosave(wxCommandEvent& event);
    wxString text_at_open;  // the field as the editor opened, to tell an edit
    void play_audio();
    void checkfile(wxTimerEvent& event);
    // Starts a positioning worker for the slide (copying what it reads first).
    void start_positioning(const pptx::Slide& slide);

    // ---- tables and charts (program/tables_charts) ----
    // The element menu's "Text.", "Table." and "Chart." to their editors.
    void direct_edit(const wxString& st);

    // table editor
    void edit_table();
    void tablepress(wxKeyEvent& event);
    void OnCellChange(wxGridEvent& event);
    void playfocus(wxFocusEvent& event);
    void edit_cell();
    void closenosavetable(wxCommandEvent& event);
    void tablecontext(wxContextMenuEvent& event);
    // Carries out the grid menu's entry of this index (0 to 5, in menu order).
    void handletable(int entry);
    // "<column> <row>: <text>" of the current cell, 1-based, text from `tab`
    // ("blank" for an empty cell).
    std::string cell_announcement() const;
    // Speaks the current cell; a failure leaves the editor as it is.
    void announce_cell();
    std::optional<pptx::Table> tab;  // the table shown; belongs to the document
    wxGrid* table = nullptr;
    int row = 0, col = 0;  // the current cell, 0-based

    // chart screens
    void addchart();
    // The chart branch of direct_edit: the current shape's chart into the
    // chart-in-progress state, then its information screen.
    void edit_chart();
    void makechart(wxEvent* event = nullptr);
    void addchart2(wxEvent* event = nullptr);
    void eci(wxEvent* event = nullptr);
    void cancelinsert2(wxEvent* event = nullptr);
    void edititem(wxEvent* event = nullptr);
    void handle_chart(const wxString& label);
    void edt4(wxEvent* event = nullptr);
    // A series list's handlers get the list and its series' position.
    void edt3(wxListCtrl* list, std::size_t series);
    void edt2(const wxString& label, wxListCtrl* list, std::size_t series);
    void edt(wxListCtrl* list, std::size_t series);
    void addseries(wxEvent* event = nullptr);
    void savechart(wxEvent* event = nullptr);
    // Builds the information screen anew once the running handler has
    // returned, so no list is destroyed inside its own handler.
    void rebuild_chart_screen();

    // chart-in-progress state
    std::vector<ChartSeries> chartdata;
    std::vector<std::string> cats2;
    pptx::XL_CHART_TYPE chart_type = pptx::XL_CHART_TYPE::BAR_CLUSTERED;
    std::optional<std::string> chart_title, x_title, y_title;  // none: no title
    int is_new = 0;
    // controls of the chart screens (t1 is shared)
    wxTextCtrl* t2 = nullptr;
    wxTextCtrl* t3 = nullptr;
    wxTextCtrl* t4 = nullptr;
    wxTextCtrl* t5 = nullptr;
    wxListCtrl* chartinfo = nullptr;
    wxListCtrl* cats = nullptr;

    // ---- screen slots ----
    wxPanel* panel = nullptr;   // current full screen
    wxPanel* panel2 = nullptr;  // sub-screen over the editor
    wxPanel* panel3 = nullptr;  // chart information screen
    wxAcceleratorTable accel_tbl;

    // ---- controls of the open screens (owned by their panels) ----
    wxCheckBox* cb7 = nullptr;
    wxListCtrl* volumes = nullptr;
    wxListCtrl* slides = nullptr;
    wxListCtrl* slideinfo = nullptr;
    wxListCtrl* types = nullptr;
    wxButton* setsave = nullptr;
    wxTextCtrl* t1 = nullptr;
    wxGauge* progress = nullptr;
    wxTimer* timer = nullptr;
    wxButton* nosavebutton = nullptr;

    int editor_ids[7] = {};  // command ids of the editor table installed last
    int yib1 = 0, yib2 = 0, yib3 = 0, yib4 = 0, yib5 = 0, yib6 = 0, yib7 = 0, yib8 = 0, yib9 = 0;

    // ---- audio ----
    std::unique_ptr<audio::Stream> handle;  // current stream; empty means none
    std::shared_ptr<ExtractionState> extraction = std::make_shared<ExtractionState>();
};
