#include "shell/a11y.h"

#include <wx/toplevel.h>

#include <string_view>
#include <typeinfo>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <wx/generic/listctrl.h>
#include <wx/grid.h>
#endif

namespace a11y {

#ifdef __WXGTK__
namespace {

// The GTK widget that takes the keyboard focus for a wx window: the frame's
// own window, the drawing area of a generic control, the child of a scrolled
// window, or the native widget itself.
// The inner window of a generic list that holds its rows and the focus.
// A grid's keyboard focus is on its cell window.
wxWindow* list_main_window(wxWindow* win) {
    if (auto* grid = dynamic_cast<wxGrid*>(win)) return grid->GetGridWindow();
    if (!dynamic_cast<wxGenericListCtrl*>(win)) return win;
    for (wxWindow* child : win->GetChildren())
        if (std::string_view(typeid(*child).name()).ends_with("wxListMainWindow")) return child;
    return win;
}

GtkWidget* focus_widget(wxWindow* win) {
    win = list_main_window(win);
    if (win->IsTopLevel()) return win->m_widget;
    if (win->m_wxwindow) return win->m_wxwindow;
    GtkWidget* w = win->m_widget;
    if (w && GTK_IS_SCROLLED_WINDOW(w)) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(w))) return child;
    }
    return w;
}

AtkObject* accessible_of(wxWindow* win) {
    GtkWidget* w = focus_widget(win);
    return w ? gtk_widget_get_accessible(w) : nullptr;
}

wxString row_text(wxListCtrl* list, long row) {
    wxString text;
    const int columns = list->GetColumnCount() > 0 ? list->GetColumnCount() : 1;
    for (int c = 0; c < columns; ++c) {
        wxString cell = list->GetItemText(row, c);
        if (cell.empty()) continue;
        if (!text.empty()) text += ", ";
        text += cell;
    }
    return text;
}

// The focus window's name becomes the current row; the list's own name stays
// readable as the description.
void announce_row(wxListCtrl* list) {
    AtkObject* acc = accessible_of(list);
    if (!acc) return;
    const wxString own = list->GetName();
    atk_object_set_description(acc, own.utf8_str());
    const long count = list->GetItemCount();
    long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    wxString name = own;
    if (row >= 0 && row < count)
        name = wxString::Format("%s, %ld of %ld", row_text(list, row), row + 1, count);
    if (wxString::FromUTF8(atk_object_get_name(acc) ? atk_object_get_name(acc) : "") != name)
        atk_object_set_name(acc, name.utf8_str());
}

}  // namespace
#endif

void set_name(wxWindow* control, const wxString& name) {
    control->SetName(name);
#ifdef __WXGTK__
    if (AtkObject* acc = accessible_of(control)) atk_object_set_name(acc, name.utf8_str());
#endif
}

void set_role(wxWindow* control, Role role) {
#ifdef __WXGTK__
    if (AtkObject* acc = accessible_of(control))
        atk_object_set_role(acc, role == Role::table ? ATK_ROLE_TABLE : ATK_ROLE_LIST);
#else
    (void)control;
    (void)role;
#endif
}

void set_description(wxWindow* control, const wxString& text) {
#ifdef __WXGTK__
    if (AtkObject* acc = accessible_of(control)) atk_object_set_description(acc, text.utf8_str());
#else
    (void)control;
    (void)text;
#endif
}

void track_rows(wxListCtrl* list) {
#ifdef __WXGTK__
    auto update = [list](wxEvent& event) {
        event.Skip();
        announce_row(list);
        // Some changes land after their event; look again once they have.
        list->CallAfter([list] { announce_row(list); });
    };
    for (auto type : {wxEVT_LIST_ITEM_FOCUSED, wxEVT_LIST_ITEM_SELECTED,
                      wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_INSERT_ITEM,
                      wxEVT_LIST_DELETE_ITEM, wxEVT_LIST_DELETE_ALL_ITEMS})
        list->Bind(type, update);
    wxWindow* focus = list_main_window(list);
    focus->Bind(wxEVT_SET_FOCUS, [list](wxFocusEvent& event) {
        event.Skip();
        announce_row(list);
        // The toolkit's own focus event for a self-drawn window does not
        // always come (not for one focused as soon as it is made).
        if (AtkObject* acc = accessible_of(list)) atk_object_notify_state_change(acc, ATK_STATE_FOCUSED, TRUE);
    });
    set_role(list, Role::list);
    announce_row(list);
#else
    (void)list;
#endif
}

}  // namespace a11y
