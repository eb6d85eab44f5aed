// Placeholder until the accessibility layer lands.
#include "shell/a11y.h"

namespace a11y {
void set_name(wxWindow* control, const wxString& name) { control->SetName(name); }
void track_rows(wxListCtrl*) {}
}  // namespace a11y
