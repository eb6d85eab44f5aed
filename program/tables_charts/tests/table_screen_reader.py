#!/usr/bin/python3
"""The table editor out of process, read the way a screen reader reads it.

On a real deck: the element menu of a table, "Table.", the grid heard as a
table named "Table." with each cell moved to spoken, Return and the cell
prompt, a new text typed and OK, the grid's menu through the
context-menu key, "Close.", Ctrl+S; the saved file then holds the new text in
that cell and every other cell as it was, and each cell moved to was spoken.

Usage: table_screen_reader.py LAUNCHER TABLE_DECK   (inside a session with
the accessibility bus, on its own display).
"""
import os
import subprocess
import sys

import pyatspi
from atspi_app import (App, Atspi, KEY_DOWN, KEY_MENU, KEY_RETURN, KEY_RIGHT, KEY_TAB, check,
                       check_opens_on_first_entry, run_steps, wait_for, walk)

MENU = ["Insert Column to the right.", "Insert Column to the left.", "Insert row below.",
        "Insert row above.", "Delete row.", "Delete column."]
PROMPT = "Please enter the new value of the cell."


def focused_with(app, name):
    a = app.focused()
    return a if a is not None and a.name == name else None


def spoken():
    capture = os.environ.get("SPEECH_CAPTURE_FILE")
    return open(capture, encoding="utf-8").read().splitlines() if capture else []


def spoken_after(text, before):
    """`text` was spoken after the first `before` lines."""
    return wait_for(lambda: text in spoken()[before:], 8)


def run(launcher, table_deck, home):
    deck = os.path.join(home, "prices.pptx")
    subprocess.check_call([table_deck, "make", deck])
    with App(launcher, home, [deck]) as app:
        check(wait_for(lambda: (app.focused_name() or "").endswith(", 1 of 1"), 10),
              "the editor opens on the slides list (got %r)" % app.focused_name())
        app.key(KEY_TAB)
        wait_for(lambda: (app.focused_name() or "").endswith(" of 2"), 10)  # in the elements list
        app.key(KEY_DOWN)
        row = wait_for(lambda: (app.focused_name() or "").endswith(", 2 of 2") and app.focused_name(), 5)
        check(bool(row), "the elements list is on the table (got %r)" % app.focused_name())

        # The element menu, "Table." chosen by name.
        app.key(KEY_RETURN)
        item = app.wait_find(pyatspi.ROLE_MENU_ITEM, "Table.", 5)
        if item is None:
            offered = [a.name for a in walk(app.app) if a.getRole() == pyatspi.ROLE_MENU_ITEM]
            check(False, "the element menu offers no \"Table.\" (it offers %r)" % offered)
            return
        item.queryAction().doAction(0)

        grid = wait_for(lambda: focused_with(app, "Table."), 8)
        check(grid is not None, "the focused object is heard as \"Table.\" (got %r)" % app.focused_name())
        if grid is None:
            return
        check(grid.getRole() == pyatspi.ROLE_TABLE, "it is a table (got %s)" % grid.getRoleName())
        check(spoken_after("1 1: Item", 0), "the first cell is spoken (spoken: %r)" % spoken())
        check(not grid.description, "the cell is not also the grid's description: %r" % grid.description)
        before = len(spoken())
        app.key(KEY_RIGHT)
        check(spoken_after("2 1: Cost", before), "Right speaks \"2 1: Cost\" (spoken: %r)" % spoken())

        # Return: the prompt, a new text typed, OK.
        app.key(KEY_RETURN)
        # With no window manager nothing gives the new dialog the keyboard;
        # a window manager would, as the accessibility bus does here.
        field = app.wait_find(pyatspi.ROLE_TEXT, PROMPT, 8)
        if field is not None:
            field.queryComponent().grabFocus()
            field = wait_for(lambda: focused_with(app, PROMPT), 5)
        check(field is not None, "Return opens the cell prompt, its field focused (focused: %r)"
              % app.focused_name())
        if field is None:
            return
        check(app.label_shown("Cost"), "the prompt shows the cell's text as its caption")
        check(field.queryText().getText(0, -1) == "Cost", "the prompt's field starts with the cell's text")
        Atspi.generate_keyboard_event(0, "Price", Atspi.KeySynthType.STRING)
        check(wait_for(lambda: field.queryText().getText(0, -1) == "Price", 5), "the new text is typed")
        ok = app.find(pyatspi.ROLE_PUSH_BUTTON, "OK") or app.find(pyatspi.ROLE_PUSH_BUTTON, "_OK")
        check(ok is not None, "the prompt has an OK button")
        before = len(spoken())
        ok.queryAction().doAction(0)
        check(wait_for(lambda: focused_with(app, "Table."), 8) is not None and spoken_after("2 1: Price", before),
              "back on the grid, the cell is spoken as \"2 1: Price\" (focused %r, spoken %r)"
              % (app.focused_name(), spoken()))

        # The context-menu key on the grid: its six entries; a row below.
        app.key(KEY_MENU)
        check_opens_on_first_entry(app, "the grid's menu")
        below = app.wait_find(pyatspi.ROLE_MENU_ITEM, "Insert row below.", 5)
        entries = [a.name for a in walk(app.app) if a.getRole() == pyatspi.ROLE_MENU_ITEM]
        check(entries == MENU, "the grid's menu lists its six entries in order (got %r)" % entries)
        before = len(spoken())
        if below is not None:
            below.queryAction().doAction(0)
        check(wait_for(lambda: focused_with(app, "Table."), 5) is not None and spoken_after("2 1: Price", before),
              "after the menu the grid keeps its cell (focused %r, spoken %r)" % (app.focused_name(), spoken()))

        # "Close.", then Ctrl+S in the presentation editor.
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Close.")
        back = wait_for(lambda: (app.focused_name() or "").endswith(", 2 of 2") and app.focused_name(), 8)
        check(bool(back), "\"Close.\" returns to the table's row of the elements list (got %r)"
              % app.focused_name())
        app.save_and_exit()

    cells = subprocess.check_output([table_deck, "cells", deck], text=True)
    check(cells == "Item\tPrice\tTotal\n\t\t\nTea\t2\t4\n", "the saved table: %r" % cells)


def main():
    launcher, table_deck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_steps("vp-table-", (run, launcher, table_deck))


if __name__ == "__main__":
    sys.exit(main())
