// Placeholder until the table editor lands.
#include "shell/mywin.h"

void Mywin::edit_table() {}
