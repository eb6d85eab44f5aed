// What a screen reader hears of the program's windows, apart from what the
// program speaks itself. Screens call only these; each platform fills them
// in its own way (on wxGTK through the ATK objects of the widgets, where
// SetName alone does not reach the screen reader; elsewhere the toolkit's
// native controls already say what is needed).
#pragma once

#include <wx/window.h>

class wxListCtrl;
class wxGrid;

namespace a11y {

// Once, before the first window shows: every dialog is read as a dialog,
// and a message box under its caption ("Error!"), not under its kind.
void init();

// Sets the control's name and its accessible name.
void set_name(wxWindow* control, const wxString& name);

// Makes a report list read as a list of rows: each row an item of its own,
// named by its text and its place ("Slide 2, 2 of 15"; "blank" for a row
// without text), selected as the
// list's selection is, and the focused row read on every move. Call once
// after creating the list and setting its name.
void list_rows(wxListCtrl* list);

// Makes a grid read as a table under this name wherever its keyboard focus
// goes (the cell window on wxGTK). Its cells are announced by the program.
void table(wxGrid* grid, const wxString& name);

}  // namespace a11y
