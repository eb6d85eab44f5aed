// Placeholder until the shell lands.
#include "shell/entry.h"
#include "shell/mywin.h"

Mywin::Mywin(wxWindow* parent, const wxString& title) : wxFrame(parent, wxID_ANY, title) {}
Mywin::~Mywin() = default;
void Mywin::showpanel(wxPanel*) {}
void Mywin::endit(wxEvent&) {}
void Mywin::openscreen() {}
void Mywin::backmain(wxEvent*) {}
void Mywin::settings(wxCommandEvent&) {}
void Mywin::savesettings(wxCommandEvent&) {}
std::string Mywin::ask(wxWindow*, const std::string&, const std::string&) { return ""; }
void Mywin::playpause(wxEvent*) {}
void Mywin::backward(wxEvent*) {}
void Mywin::forward(wxEvent*) {}
void Mywin::downvolume(wxEvent*) {}
void Mywin::upvolume(wxEvent*) {}
void Mywin::mediainfo(wxEvent&) {}
void Mywin::destroy_slot(wxPanel*&) {}
// Gives back null and leaves `slot` and `row` as the caller had them, so nothing it returns may be
// dereferenced.
wxPanel* Mywin::make_screen_panel(wxPanel*&, wxBoxSizer*&) { return nullptr; }
void Mywin::add_to_row(wxBoxSizer*, wxWindow*, int) {}
void Mywin::finish_screen(wxPanel*, wxBoxSizer*) {}

namespace program {
void main() {}
}
// C linkage keeps the symbol name unmangled, so code that knows only this plain name can link to
// it; program::main sits in a namespace and is therefore an ordinary function, not the process
// entry point.
extern "C" void vandrel_program_main() { program::main(); }
