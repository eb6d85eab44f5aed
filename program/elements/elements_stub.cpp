// Placeholder until the element screens land.
#include "shell/mywin.h"

void Mywin::edit_element(wxEvent&) {}
void Mywin::pm(wxCommandEvent&) {}
void Mywin::play_audio() {}
void Mywin::checkfile(wxTimerEvent&) {}
void Mywin::start_positioning(const pptx::Slide&) {}
