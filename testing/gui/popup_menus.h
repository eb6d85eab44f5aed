// Answers the popup menus a window shows, as the user does: once GTK has
// shown a menu, the entry of the label asked for is chosen (or the menu is
// dismissed when there is none), and the labels of every menu are kept.
#pragma once

#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <string>
#include <utility>
#include <vector>

namespace guitest {

class PopupAnswers {
public:
    std::vector<std::vector<std::string>> menus;  // labels of each menu shown
    std::string choice;                           // the label to choose next

    explicit PopupAnswers(wxWindow* window) {
        window->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
            wxMenu* menu = e.GetMenu();
            if (!menu) return;
            std::vector<std::string> labels;
            GtkWidget* chosen = nullptr;
            for (auto* item : menu->GetMenuItems()) {
                // What the item shows, mnemonic marks taken out.
                labels.push_back(item->GetItemLabelText().utf8_string());
                if (labels.back() == choice && !chosen) chosen = item->GetMenuItem();
            }
            menus.push_back(labels);
            g_idle_add(
                +[](gpointer data) -> gboolean {
                    auto* pair = static_cast<std::pair<GtkWidget*, GtkWidget*>*>(data);
                    if (pair->second)
                        gtk_menu_shell_activate_item(GTK_MENU_SHELL(pair->first), pair->second, TRUE);
                    else
                        gtk_menu_shell_deactivate(GTK_MENU_SHELL(pair->first));
                    delete pair;
                    return G_SOURCE_REMOVE;
                },
                new std::pair<GtkWidget*, GtkWidget*>(menu->m_menu, chosen));
        });
    }
    // Bound to this object: it lives as long as the window.
    PopupAnswers(const PopupAnswers&) = delete;
    PopupAnswers& operator=(const PopupAnswers&) = delete;
};

}  // namespace guitest
