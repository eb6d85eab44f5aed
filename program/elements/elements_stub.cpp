// Placeholder until the element screens land.
#include "shell/mywin.h"

void Mywin::addshape(wxEvent*) {}
void Mywin::insert_shape(wxListEvent&) {}
