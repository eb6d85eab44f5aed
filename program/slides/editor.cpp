// The presentation editor: its two lists, the slide-layout chooser and the
// chooser closer shared with the shape and chart choosers.
#include <wx/accel.h>
#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <vector>

#include "appstate/appstate.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "shell/a11y.h"
#include "shell/helpers.h"
#include "shell/mywin.h"
#include "shell/startup.h"
#include "slides/describe.h"

namespace {

wxString text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

void mark_focused_selected(wxListCtrl* list, long row) {
    list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list->EnsureVisible(row);
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The slides list keeps its row texts itself and the control asks only for
// the rows it shows: a row costs nothing to add, where an ordinary list
// measures the text of each one, which made a deck of 10,000 slides slow to
// open.
class SlideRows final : public wxListCtrl {
public:
    explicit SlideRows(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL) {}
    // The rows go first: what the control's own teardown reports must not
    // ask for a text that is gone.
    ~SlideRows() override { SetItemCount(0); }
    void set_rows(std::vector<wxString> rows) {
        rows_ = std::move(rows);
        SetItemCount(static_cast<long>(rows_.size()));
        Refresh();
    }
    void add_row(const wxString& row) {
        rows_.push_back(row);
        SetItemCount(static_cast<long>(rows_.size()));
        Refresh();
    }

private:
    wxString OnGetItemText(long row, long) const override {
        const auto at = static_cast<std::size_t>(row);
        return row >= 0 && at < rows_.size() ? rows_[at] : wxString();
    }
    std::vector<wxString> rows_;
};

SlideRows& rows_of(wxListCtrl* slides) { return *static_cast<SlideRows*>(slides); }

// Row i: the name of slide i, or its number (the rule both builders follow).
std::vector<wxString> slide_rows() {
    auto deck = g.prs->slides();
    std::vector<wxString> rows;
    rows.reserve(deck.size());
    for (std::size_t i = 0; i < deck.size(); ++i) rows.push_back(text(slides::slide_row_text(deck[i], i)));
    return rows;
}

}  // namespace

long Mywin::focused_slide() const {
    if (!slides) return -1;
    return slides->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
}

void Mywin::focus_and_select_slide(long row) {
    if (!slides || row < 0 || row >= slides->GetItemCount()) return;
    slides->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    slides->EnsureVisible(row);
    // wxGTK raises no item-selected event for a row that is selected already,
    // so the elements list would keep describing another slide.
    if (slides->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)
        edit_slide();
    else
        slides->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void Mywin::edit_pres(const std::string& path) {
    try {
        if (!is_valid_utf8(path)) throw std::invalid_argument("path is not UTF-8");
        auto doc = startup::open_presentation(path);
        g.prs = doc;
        g.path = path;
    } catch (...) {
        wxMessageBox("the file could not be opened!", "Error!", wxOK | wxICON_INFORMATION);
        backmain();
        return;
    }

    try {
        destroy_slot(panel);
    } catch (...) {
    }
    panel = nullptr;

    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel, row);

    add_to_row(row, new wxStaticText(p, wxID_ANY, "Slides."), 0);
    slides = new SlideRows(p);
    forget_on_destroy(slides, slides);
    add_to_row(row, slides, 1);
    slides->InsertColumn(0, "Slides.");
    rows_of(slides).set_rows(slide_rows());
    const long count = slides->GetItemCount();
    slides->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { edit_slide(&e); });
    slides->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { slidecontext(e); });
    slides->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { slidecontext(e); });
    a11y::set_name(slides, "Slides.");
    a11y::list_rows(slides);

    add_to_row(row, new wxStaticText(p, wxID_ANY, "Slide Details."), 0);
    slideinfo = new wxListCtrl(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    forget_on_destroy(slideinfo, slideinfo);
    add_to_row(row, slideinfo, 1);
    slideinfo->InsertColumn(0, "Elements of slide.");
    a11y::set_name(slideinfo, "Elements of slides.");
    a11y::list_rows(slideinfo);
    slideinfo->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { edit_element(e); });
    slideinfo->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { edit_element(e); });
    // A list without a current row raises no activation: Return answers there
    // as the menu key does.
    slideinfo->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
            slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) < 0) {
            edit_element(e);
            return;
        }
        e.Skip();
    });

    if (count > 0) focus_and_select_slide(0);

    auto* add = new wxButton(p, wxID_ANY, "Add Slide.");
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { addslide(e); });
    add_to_row(row, add, 1);
    auto* save = new wxButton(p, wxID_ANY, "Save.");
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { saveslide(e); });
    add_to_row(row, save, 1);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { closeslide(e); });
    add_to_row(row, close, 1);

    slides->SetFocus();
    finish_screen(p, row);
    showpanel(p);
    install_editor_keys();
}

void Mywin::install_editor_keys() {
    // Earlier tables' ids reach no key any more; drop their bindings.
    for (int& id : editor_ids) {
        if (id != 0) {
            Unbind(wxEVT_MENU, &Mywin::editor_key, this, id);
            wxWindow::UnreserveControlId(id);
        }
        id = wxWindow::NewControlId();
        Bind(wxEVT_MENU, &Mywin::editor_key, this, id);
    }
    wxAcceleratorEntry entries[7];
    entries[0].Set(wxACCEL_ALT, 80, editor_ids[0]);
    entries[1].Set(wxACCEL_ALT, WXK_LEFT, editor_ids[1]);
    entries[2].Set(wxACCEL_ALT, WXK_RIGHT, editor_ids[2]);
    entries[3].Set(wxACCEL_ALT, WXK_DOWN, editor_ids[3]);
    entries[4].Set(wxACCEL_ALT, WXK_UP, editor_ids[4]);
    entries[5].Set(wxACCEL_CTRL, 115, editor_ids[5]);
    entries[6].Set(wxACCEL_CTRL, 97, editor_ids[6]);
    accel_tbl = wxAcceleratorTable(7, entries);
    SetAcceleratorTable(accel_tbl);
}

void Mywin::editor_key(wxCommandEvent& event) {
    if (alt_media_key(editor_ids, event)) return;
    const int id = event.GetId();
    if (id == editor_ids[5]) saveslide(event);
    else if (id == editor_ids[6]) addslide(event);
    else event.Skip();
}

void Mywin::edit_slide(wxEvent*) {
    if (!slideinfo) return;
    const long index = focused_slide();
    if (index < 0 || !g.prs) {
        // No slide to describe: an empty list, so no element action can
        // reach a shape of some other slide.
        slideinfo->ClearAll();
        slideinfo->InsertColumn(0, "Slide elements.");
        return;
    }
    pptx::Slide slide = g.prs->slides()[static_cast<std::size_t>(index)];
    slideinfo->ClearAll();
    slideinfo->InsertColumn(0, "Slide elements.");
    const auto shapes = pptx::list_shapes(slide);
    for (std::size_t j = 0; j < shapes.size(); ++j)
        slideinfo->InsertItem(static_cast<long>(j),
                              text(slides::element_description(shapes[j], g.summary)));
    if (!shapes.empty()) mark_focused_selected(slideinfo, 0);
    Refresh();
}

void Mywin::refresh_slides(wxEvent*) {
    long remembered = focused_slide();
    if (remembered < 0) remembered = 0;
    rows_of(slides).set_rows({});  // no row is asked for while the column is gone
    slides->ClearAll();
    slides->InsertColumn(0, "Slides.");
    rows_of(slides).set_rows(slide_rows());
    const long count = slides->GetItemCount();
    if (remembered < count) focus_and_select_slide(remembered);
    if (count == 0)
        edit_slide();  // nothing focused: the elements list is emptied
    else if (remembered >= count)
        focus_and_select_slide(count - 1);  // the last slide went: its predecessor
    Refresh();
}

void Mywin::open_chooser(const wxString& caption, const wxString& column, const wxString& name,
                         const std::vector<wxString>& rows,
                         const std::function<void(wxListEvent&)>& on_activate,
                         const std::function<void(wxPanel*, wxBoxSizer*)>& more) {
    panel->Hide();
    wxBoxSizer* row = nullptr;
    wxPanel* p = make_screen_panel(panel2, row);
    add_to_row(row, new wxStaticText(p, wxID_ANY, caption), 0);
    types = new wxListCtrl(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    forget_on_destroy(types, types);
    add_to_row(row, types, 1);
    types->InsertColumn(0, column);
    for (std::size_t i = 0; i < rows.size(); ++i) types->InsertItem(static_cast<long>(i), rows[i]);
    if (on_activate) types->Bind(wxEVT_LIST_ITEM_ACTIVATED, on_activate);
    // An empty list (a deck without layouts) still leads back through "Close.".
    if (types->GetItemCount() > 0) mark_focused_selected(types, 0);
    types->SetFocus();
    a11y::set_name(types, name);
    a11y::list_rows(types);
    if (more) more(p, row);
    auto* close = new wxButton(p, wxID_ANY, "Close.");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { cancelinsert(e); });
    add_to_row(row, close, 1);
    finish_screen(p, row);
    showpanel(p);
}

void Mywin::addslide(wxEvent&) {
    std::vector<wxString> rows;
    auto layouts = g.prs->slide_layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) rows.push_back(text(layouts[i].name()));
    open_chooser("Slide types.", "Slide Types.", "Types of slide.", rows,
                 [this](wxListEvent& e) { insert_slide(e); });
}

void Mywin::insert_slide(wxListEvent& event) {
    const long index = event.GetIndex();
    if (index < 0) return;
    auto layout = g.prs->slide_layouts()[static_cast<std::size_t>(index)];
    g.prs->slides().add_slide(layout);
    const long rows = slides->GetItemCount();
    rows_of(slides).add_row(wxString::Format("Slide %ld", rows + 1));
    // The first slide of an empty deck becomes the current one, so that the
    // elements list describes it.
    if (rows == 0) focus_and_select_slide(0);
    destroy_slot(panel2);
    showpanel(panel);
    install_editor_keys();
    slides->SetFocus();
}

void Mywin::cancelinsert(wxCommandEvent&) {
    try {
        destroy_slot(panel3);
    } catch (...) {
    }
    destroy_slot(panel2);
    showpanel(panel);
    install_editor_keys();
    slides->SetFocus();
}
