#!/usr/bin/python3
"""Runs the real program and reads it as a screen reader does (AT-SPI).

1. Opens a deck given on the command line and walks the slides list with the
   arrow keys, checking the role and the name announced for the focused row,
   and opens the slide menu from the keyboard.
2. Starts with a file that is no deck: the error box, then the start screen.
3. Changes both settings on the settings screen, exits, starts again and
   finds them as they were left (and in settings.dat).

Usage: screen_reader.py LAUNCHER MAKE_DECK   (inside a session with the
accessibility bus, on its own display).
"""
import os
import re
import subprocess
import sys

import pyatspi
from atspi_app import (App, KEY_DOWN, KEY_ESCAPE, KEY_MENU, KEY_TAB, KEY_UP, check, run_steps, selected_item,
                       wait_for)


def in_list(app, name):
    """The focused object is a row of the list of that name."""
    row = app.focused()
    return row is not None and row.getRole() == pyatspi.ROLE_LIST_ITEM and \
        row.parent.getRole() == pyatspi.ROLE_LIST and row.parent.name == name


def walk_slides(launcher, make_deck, home):
    deck = os.path.join(home, "deck.pptx")
    subprocess.check_call([make_deck, deck, "Agenda", "", "Results"])
    with App(launcher, home, [deck]) as app:
        expected = ["Agenda, 1 of 3", "Slide 2, 2 of 3", "Results, 3 of 3"]
        got = wait_for(lambda: app.focused_name() == expected[0] and expected[0], 10)
        check(got == expected[0], "editor opens on the first slide: %r" % app.focused_name())
        check(in_list(app, "Slides."), "the slides list is heard as a list (role %r)"
              % (app.focused().getRoleName() if app.focused() else None))
        for i in (1, 2):
            app.key(KEY_DOWN)
            name = wait_for(lambda: app.focused_name() if app.focused_name() == expected[i] else None, 5)
            check(name == expected[i], "Down reads %r (got %r)" % (expected[i], app.focused_name()))
        app.key(KEY_DOWN)  # past the end: stays on the last slide
        check(app.focused_name() == expected[2], "Down at the end stays on %r" % expected[2])
        app.key(KEY_UP)
        name = wait_for(lambda: app.focused_name() if app.focused_name() == expected[1] else None, 5)
        check(name == expected[1], "Up reads %r (got %r)" % (expected[1], app.focused_name()))
        # The slide menu opened from the keyboard starts on its first entry.
        app.key(KEY_MENU)
        menu = wait_for(app.open_menu, 5)
        check(menu is not None, "the Menu key opens the slide menu")
        if menu is not None:
            item = wait_for(lambda: selected_item(menu), 5)
            check(item is not None and item.getRole() == pyatspi.ROLE_MENU_ITEM and item.name == "Add shape."
                  and menu.getChildAtIndex(0).name == "Add shape.",
                  "the menu opens with its first entry selected (got %r)" % (item.name if item else None))
            app.key(KEY_ESCAPE)
            check(wait_for(lambda: app.open_menu() is None, 5), "Escape closes the menu")
        name = wait_for(lambda: app.focused_name() if app.focused_name() == expected[1] else None, 5)
        check(name == expected[1], "the slides list has the focus again on %r (got %r)"
              % (expected[1], app.focused_name()))
        # Tab to the elements list: it describes the slide now focused.
        app.key(KEY_TAB)
        name = wait_for(lambda: app.focused_name() if "Title of slide 2" in (app.focused_name() or "") else None, 5)
        check(name is not None and name.endswith(", 1 of 2") and ": Title of slide 2" in name,
              "elements list reads the second slide's first element (got %r)" % app.focused_name())
        check(in_list(app, "Elements of slides."), "the elements list is heard as a list")
        # The editor's own keys: Ctrl+S saves, Ctrl+A opens the layout chooser,
        # and both still work after coming back from the chooser.
        app.ctrl("s")
        check(app.answer_box("Presentation Saved."), "Ctrl+S in the editor saves")
        app.ctrl("a")
        chooser = wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide.") is None and
                           re.search(r", 1 of \d+$", app.focused_name() or "") and app.focused_name(), 5)
        check(bool(chooser), "Ctrl+A opens the slide-layout chooser on its first layout (got %r)"
              % app.focused_name())
        check(in_list(app, "Types of slide."), "the layout list is heard as a list")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Close.")
        wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide."), 5)
        app.save_and_exit(saves="Ctrl+S still saves after the chooser closed")


def unreadable_deck(launcher, home):
    bad = os.path.join(home, "not-a-deck.pptx")
    with open(bad, "w") as f:
        f.write("plain text")
    with App(launcher, home, [bad]) as app:
        check(app.answer_box("the file could not be opened!"), "a deck that cannot be opened is reported")
        check(app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "New Presentation.") is not None,
              "then the start screen is shown")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "the program ends normally after it")


def settings_roundtrip(launcher, home):
    settings = os.path.join(home, ".cache", "vandrel-presentation", "settings.dat")
    box_name = "Show only summaries, not full text for shapes."

    with App(launcher, home, []) as app:
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Settings.")
        box = app.wait_find(pyatspi.ROLE_CHECK_BOX, box_name)
        check(box is not None, "settings screen shows the summary check box")
        check(not box.getState().contains(pyatspi.STATE_CHECKED), "summary starts off")
        box.queryAction().doAction(0)
        check(wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED), 5), "summary checked")
        # Tab from the check box to the volume list, then one row down (50 -> 60).
        wait_for(lambda: box.getState().contains(pyatspi.STATE_FOCUSED), 10)
        app.key(KEY_TAB)
        name = wait_for(lambda: app.focused_name() if (app.focused_name() or "").startswith("50") else None, 5)
        check(name == "50, 5 of 10", "volume list reads its current row (got %r)" % app.focused_name())
        app.key(KEY_DOWN)
        name = wait_for(lambda: app.focused_name() if (app.focused_name() or "").startswith("60") else None, 5)
        check(name == "60, 6 of 10", "Down moves to 60 (got %r)" % app.focused_name())
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "first run ends")
    content = open(settings, encoding="utf-8").read() if os.path.exists(settings) else None
    check(content == "True|0.6", "settings.dat after the first run: %r" % content)

    with App(launcher, home, []) as app:
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Settings.")
        box = app.wait_find(pyatspi.ROLE_CHECK_BOX, box_name)
        check(box is not None and box.getState().contains(pyatspi.STATE_CHECKED), "summary still on")
        wait_for(lambda: box.getState().contains(pyatspi.STATE_FOCUSED), 10)
        app.key(KEY_TAB)
        name = wait_for(lambda: app.focused_name() if (app.focused_name() or "").startswith("60") else None, 5)
        check(name == "60, 6 of 10", "volume still 60 (got %r)" % app.focused_name())
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "second run ends")
    content = open(settings, encoding="utf-8").read() if os.path.exists(settings) else None
    check(content == "True|0.6", "settings.dat after the second run: %r" % content)


def main():
    launcher, make_deck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_steps("vp-e2e-", (walk_slides, launcher, make_deck), (unreadable_deck, launcher),
                     (settings_roundtrip, launcher))


if __name__ == "__main__":
    sys.exit(main())
