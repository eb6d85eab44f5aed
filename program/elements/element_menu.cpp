#include "elements/element_menu.h"

#include <wx/menu.h>

#include "appstate.h"
#include "pptx/geometry.h"
#include "shell/mywin.h"

namespace element_menu {

std::vector<std::string> entries(const pptx::Shape& shape) {
    std::vector<std::string> out;
    if (shape.has_text_frame()) {
        for (const auto& paragraph : shape.text_frame().paragraphs()) {
            for (auto run : paragraph.runs()) {
                pptx::ActionSetting setting(run.get_or_add_rPr(), shape);
                switch (setting.action()) {
                    case pptx::PP_ACTION::PREVIOUS_SLIDE: out.push_back("Jump to previous slide."); break;
                    case pptx::PP_ACTION::NEXT_SLIDE: out.push_back("Jump to next slide."); break;
                    case pptx::PP_ACTION::FIRST_SLIDE: out.push_back("Jump to first slide."); break;
                    case pptx::PP_ACTION::LAST_SLIDE: out.push_back("Jump to last slide."); break;
                    default: break;
                }
            }
        }
    }
    if (shape.has_audio()) out.push_back("Play Audio.");
    return out;
}

}  // namespace element_menu

void Mywin::edit_element(wxEvent&) {
    const long element =
        slideinfo ? slideinfo->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
    if (element < 0) {
        wxMessageBox("No shape was selected.", "Oops.", wxOK | wxICON_INFORMATION, this);
        return;
    }
    std::vector<std::string> labels;
    try {
        const long slide = focused_slide();
        if (slide < 0 || !g.prs) return;
        auto shapes = pptx::list_shapes(g.prs->slides()[static_cast<std::size_t>(slide)]);
        const auto& shape = shapes.at(static_cast<std::size_t>(element));
        if (shape.name().find("Slide Number Placeholder ") != std::string::npos) return;
        labels = element_menu::entries(shape);
    } catch (...) {
        return;
    }
    wxMenu menu;
    std::vector<int> ids;
    for (const auto& label : labels) {
        const int id = wxWindow::NewControlId();
        ids.push_back(id);
        Bind(wxEVT_MENU, &Mywin::pm, this, id);
        menu.Append(id, wxString::FromUTF8(label));
    }
    popup_menu(&menu);
    // The choice has been carried out when PopupMenu returns. The ids go back
    // to the pool with the menu; a binding left behind would answer whatever
    // later takes the same id.
    for (int id : ids) Unbind(wxEVT_MENU, &Mywin::pm, this, id);
}

void Mywin::pm(wxCommandEvent& event) {
    auto* menu = wxDynamicCast(event.GetEventObject(), wxMenu);
    wxMenuItem* item = menu ? menu->FindItem(event.GetId()) : nullptr;
    if (!item) return;
    element_action(item->GetItemLabel());
}

void Mywin::element_action(const wxString& label) {
    try {
        if (label == "Play Audio.") {
            play_audio();
            return;
        }
        if (!slides) return;
        const long count = slides->GetItemCount();
        long target = -1;
        if (label == "Jump to last slide.")
            target = count - 1;
        else if (label == "Jump to first slide.")
            target = 0;
        else if (label == "Jump to next slide.")
            target = focused_slide() + 1;
        else if (label == "Jump to previous slide.")
            target = focused_slide() - 1;
        else
            return;
        // Past either end nothing changes.
        if (target < 0 || target >= count) return;
        focus_and_select_slide(target);
        Refresh();
    } catch (...) {
    }
}
