// Row helpers shared by the chart screens' lists.
#pragma once

#include <wx/listctrl.h>

#include <string>

namespace charts {

inline wxString text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// The focused row, -1 when there is none (or no list).
inline long focused(wxListCtrl* list) {
    return list ? list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;
}

inline void mark_focused_selected(wxListCtrl* list, long row) {
    list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// A row's new text, told to the screen reader: what the list announces
// follows selection changes, and a changed text alone raises none.
inline void patch_row(wxListCtrl* list, long row, const std::string& utf8) {
    list->SetItem(row, 0, text(utf8));
    if (list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) {
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

}  // namespace charts
