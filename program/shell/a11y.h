// What a screen reader hears. On wxGTK SetName does not reach AT-SPI, so the
// ATK object behind the widget is named too; generic (self-drawn) lists are
// kept announcing their current row.
#pragma once

#include <wx/window.h>
#include <wx/listctrl.h>

namespace a11y {

// Sets the control's name and its accessible name.
void set_name(wxWindow* control, const wxString& name);

// What a screen reader is told a control is.
enum class Role { list, table };
void set_role(wxWindow* control, Role role);

// The accessible description (read after the name).
void set_description(wxWindow* control, const wxString& text);

// Keeps the accessible name of a report list's focus window on its current
// row ("<row text>, <n> of <count>", after the list's own name) as focus and
// selection move. Call once after creating the list and setting its name.
void track_rows(wxListCtrl* list);

}  // namespace a11y
