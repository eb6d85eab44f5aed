// Placeholder until the chart screens land.
#include "shell/mywin.h"

void Mywin::addchart() {}
void Mywin::edit_chart() {}
