// Placeholder until the presentation screens land.
#include "shell/mywin.h"

// Gives the window's presentation handlers empty bodies, so code that calls or binds them links
// and runs without effect.
void Mywin::edit_pres(const std::string&) {}
void Mywin::edit_slide(wxEvent*) {}
void Mywin::refresh_slides(wxEvent*) {}
void Mywin::addslide(wxEvent&) {}
void Mywin::insert_slide(wxListEvent&) {}
void Mywin::cancelinsert(wxCommandEvent&) {}
void Mywin::slidecontext(wxEvent&) {}
void Mywin::handle_slidecontext(wxCommandEvent&) {}
void Mywin::newpres(wxCommandEvent&) {}
void Mywin::_setsave(wxCommandEvent&) {}
void Mywin::createpres(wxCommandEvent&) {}
void Mywin::openpres(wxCommandEvent&) {}
void Mywin::saveslide(wxEvent&) {}
void Mywin::closeslide(wxCommandEvent&) {}
void Mywin::install_editor_keys() {}
// -1 means that no row has the focus, so callers must test for it before using the value as an
// index.
long Mywin::focused_slide() const { return -1; }
void Mywin::focus_and_select_slide(long) {}
