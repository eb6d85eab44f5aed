#!/usr/bin/python3
"""The start and settings screens as Orca reads them: the window with its
title at start, the buttons, and the volume list on the settings screen.

Usage: shell_walk.py LAUNCHER   (through testing/orca/with-orca.sh)
"""
import sys

from orca_session import FRAME, run, walk


def shell(session):
    walk(session, [
        ("start", [FRAME, "New Presentation. push button."], "the window is heard with its title"),
        ("Tab", ["Open Presentation. push button."]),
        ("Tab", ["Settings. push button."]),
        ("Return", ["Show only summaries, not full text for shapes. check box not checked."]),
        ("Tab", ["Default volume.", "List with 10 items.", "50, 5 of 10."]),
        ("Down", ["60, 6 of 10."]),
        ("End", ["100, 10 of 10."]),
        ("Home", ["10, 1 of 10."]),
        ("Tab", ["Save. push button."]),
        ("Return", ["New Presentation. push button."], "back on the start screen"),
    ], lists=["Default volume."])


if __name__ == "__main__":
    sys.exit(run(shell, *sys.argv[1:]))
