#!/usr/bin/python3
"""The presentation editor as Orca reads it: a deck opened from the command
line, moves in the slides list, Tab to the elements list, the slide and
element menus, the reposition screen and its error box, and the slide-layout
chooser.

Usage: slides_walk.py LAUNCHER ORCA_DECK   (through testing/orca/with-orca.sh)
"""
import os
import subprocess
import sys

from orca_session import FRAME, run, walk

LISTS = ["Slides.", "Elements of slides.", "Types of slide."]


def slides(session, make_deck):
    deck = os.path.join(os.environ["HOME"], "walk.pptx")
    subprocess.check_call([make_deck, deck])
    walk(session, [
        ("start", [FRAME, "Slides.", "List with 6 items.", "Prices, 1 of 6."],
         "a deck from the command line: the window, the list, its first row"),
        ("Down", ["Sales, 2 of 6."]),
        ("Down", ["Slide 3, 3 of 6."]),
        ("Up", ["Sales, 2 of 6."]),
        ("End", ["Slide 6, 6 of 6."]),
        ("End", [], "End on the last row"),
        ("Home", ["Prices, 1 of 6."]),
        ("Tab", ["Elements of slides.", "List with 2 items.", "TextBox 1: Prices, 1 of 2."]),
        ("Down", ["Table 2: contains table, 2 of 2."]),
        ("shift+Tab", ["Slides.", "List with 6 items.", "Prices, 1 of 6."]),
        # The slide menu from the keyboard, then back to the list.
        ("Menu", ["menu.", "Add shape."]),
        ("Down", ["Add table."]),
        ("Escape", ["Slides.", "List with 6 items.", "Prices, 1 of 6."]),
        # The element menu, the reposition screen and its error box.
        ("Tab", ["Elements of slides.", "List with 2 items.", "Table 2: contains table, 2 of 2."]),
        ("Return", ["menu.", "Delete Shape."]),
        ("Down", ["Reposition Shape."]),
        ("Return", ["Left position. text.", "1.0 selected."]),
        ("type:-1", ["Text unselected."]),
        ("Tab Tab Tab Tab", ["Save. push button."]),
        ("Return", ["alert Error!", "Invalid entries detected.", "OK push button."],
         "a box is heard with its caption and text"),
        ("Return", ["Save. push button."]),
        ("Tab", ["Cancel. push button."]),
        ("Return", ["TextBox 1: Prices, 1 of 2."], "back in the elements list, refilled"),
        # The slide-layout chooser.
        ("ctrl+a", ["Types of slide.", "List with 11 items.", "Title Slide, 1 of 11."]),
        ("Down", ["Title and Content, 2 of 11."]),
        ("End", ["Vertical Title and Text, 11 of 11."]),
        ("Tab", ["Close. push button."]),
        ("Return", ["Prices, 1 of 6."], "back in the slides list"),
    ], args=[deck], lists=LISTS)


if __name__ == "__main__":
    sys.exit(run(slides, *sys.argv[1:]))
