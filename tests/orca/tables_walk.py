#!/usr/bin/python3
"""The table editor as Orca reads it: "Table." from the element menu, the
arrows in the grid (each cell spoken once, by the program), an empty cell,
a cell rewritten through its prompt, Shift+Tab from "Close." back to the
cells, the grid's menu, and "Close.".

Usage: tables_walk.py LAUNCHER ORCA_DECK   (through testing/orca/with-orca.sh)
"""
import os
import subprocess
import sys

from orca_session import FRAME, P, run, walk

PROMPT = "Please enter the new value of the cell."


def tables(session, make_deck):
    deck = os.path.join(os.environ["HOME"], "walk.pptx")
    subprocess.check_call([make_deck, deck])
    walk(session, [
        ("start", [FRAME, "Slides.", "List with 6 items.", "Prices, 1 of 6."]),
        ("Tab", ["Elements of slides.", "List with 2 items.", "TextBox 1: Prices, 1 of 2."]),
        ("Down", ["Table 2: contains table, 2 of 2."]),
        ("Return", ["menu.", "Delete Shape."]),
        ("Up", ["Table."]),
        ("Return", [P("1 1: Item"), "Table."], "the table editor: the grid, its first cell"),
        ("Right", [P("2 1: Cost")]),
        ("Down", [P("2 2: blank")], "an empty cell"),
        ("Left", [P("1 2: Tea")]),
        ("Return", [PROMPT + " dialog.", "Tea text.", "Tea selected."],
         "the cell prompt: a dialog, its title and its field, offering the cell's text"),
        ("BackSpace", ["Selection deleted."]),
        ("type:Coffee", []),
        ("Return", [P("1 2: Coffee"), "Table."], "OK: back on the grid, the new text"),
        ("Tab", ["Close. push button."]),
        ("shift+Tab", [P("1 2: Coffee"), "Table."], "Shift+Tab from \"Close.\" lands on the cells"),
        ("Up", [P("1 1: Item")]),
        ("Menu", ["menu.", "Insert Column to the right."]),
        ("Escape", [P("1 1: Item"), "Table."]),
        ("Tab", ["Close. push button."]),
        ("Return", ["Table 2: contains table, 2 of 2."], "back in the elements list"),
    ], args=[deck], lists=["Slides.", "Elements of slides."])


if __name__ == "__main__":
    sys.exit(run(tables, *sys.argv[1:]))
