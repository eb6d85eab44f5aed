// Placeholder until the text editor lands.
#include "shell/mywin.h"

void Mywin::edit_text() {}
