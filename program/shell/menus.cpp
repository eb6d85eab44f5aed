// Context menus: every popup goes through one place.
#include <wx/menu.h>

#include "shell/mywin.h"

void Mywin::popup_menu(wxMenu* menu) { PopupMenu(menu); }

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
