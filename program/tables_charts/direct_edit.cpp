// The element menu's hand-over to the editors.
#include "shell/mywin.h"

void Mywin::direct_edit(const wxString& st) {
    if (st == "Text.")
        edit_text();
    else if (st == "Table.")
        edit_table();
    else
        edit_chart();
}
