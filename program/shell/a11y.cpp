// The accessibility layer where the toolkit's controls are native and read
// themselves: the names are the controls' own. The wxGTK side is a11y_gtk.cpp.
#ifndef __WXGTK__

#include "shell/a11y.h"

#include <wx/grid.h>
#include <wx/listctrl.h>

namespace a11y {

void init() {}

void set_name(wxWindow* control, const wxString& name) { control->SetName(name); }

void list_rows(wxListCtrl*) {}

void table(wxGrid* grid, const wxString& name) { grid->SetName(name); }

}  // namespace a11y

#endif  // !__WXGTK__
