// Context menus: every popup goes through one place.
#include <wx/menu.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "shell/mywin.h"

#ifdef __WXGTK__
namespace {

// Once the menu is up, its first entry is selected, as a keyboard-opened
// context menu does elsewhere, so a screen reader reads it at once.
gboolean select_first_entry(gpointer data) {
    auto* shell = static_cast<GtkMenuShell*>(data);
    if (gtk_widget_get_visible(GTK_WIDGET(shell)) && !gtk_menu_shell_get_selected_item(shell))
        gtk_menu_shell_select_first(shell, TRUE);
    g_object_unref(shell);
    return G_SOURCE_REMOVE;
}

void on_menu_map(GtkWidget* widget, gpointer) { g_idle_add(select_first_entry, g_object_ref(widget)); }

}  // namespace
#endif

void Mywin::popup_menu(wxMenu* menu) {
#ifdef __WXGTK__
    const gulong handler = g_signal_connect(menu->m_menu, "map", G_CALLBACK(on_menu_map), nullptr);
    PopupMenu(menu);
    g_signal_handler_disconnect(menu->m_menu, handler);
#else
    PopupMenu(menu);  // the native menu selects its first entry itself
#endif
}

int Mywin::choose_from_menu(const std::vector<wxString>& labels) {
    wxMenu menu;
    std::vector<int> ids;
    int chosen = -1;
    auto on_choice = [&](wxCommandEvent& e) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == e.GetId()) chosen = static_cast<int>(i);
    };
    for (const auto& label : labels) {
        const int id = wxWindow::NewControlId();
        ids.push_back(id);
        Bind(wxEVT_MENU, on_choice, id);
        menu.Append(id, label);
    }
    popup_menu(&menu);
    // The command has been delivered when the popup returns. A binding left
    // behind would answer whatever later takes the same id.
    for (int id : ids) {
        Unbind(wxEVT_MENU, on_choice, id);
        wxWindow::UnreserveControlId(id);
    }
    return chosen;
}
