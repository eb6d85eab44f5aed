#!/usr/bin/python3
"""Closing the real program out of process, with the keys a user presses:

1. Alt+F4 while "Audio Positioning." plays a slide: the process ends within a
   second, and no shape name is spoken after it.
2. Changes not yet saved (a shape added): Alt+F4 asks "Do you want to save your changes?",
   Cancel keeps the program open, "Close." asks again and Yes saves, "Exit!"
   then ends the program without a question; in a second run Alt+F4 and No
   end it with the file as it was.

Usage: closing.py LAUNCHER CORPUS_DIR   (inside a session with the
accessibility bus and a window manager, on its own display, with a private
speech server whose capture file is $SPEECH_CAPTURE_FILE). Exits 77 when
the corpus is absent.
"""
import os
import shutil
import sys
import time
import zipfile

import pyatspi
from atspi_app import App, Atspi, KEY_RETURN, check, run_steps, wait_for

SKIP = 77
ALT_L_KEYCODE = 64  # in the X server's default map
KEY_F4 = 0xFFC1
DECK = "poi-with_japanese.pptx"  # one slide of eight shapes
SHAPES = ["Title 1", "Subtitle 2", "Table 3", "Rectangle 2", "Text Box 1", "Rectangle 3", "Rectangle 4",
          "Rectangle 5"]
QUESTION = "Do you want to save your changes?"


def shape_count_of(data):
    import io
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return z.read("ppt/slides/slide1.xml").count(b"<p:cNvPr ")


def shape_count(deck):
    return shape_count_of(open(deck, "rb").read())


def spoken():
    with open(os.environ["SPEECH_CAPTURE_FILE"], encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f]


def alt_f4(app):
    """Alt+F4 as the user presses it: the window manager closes the active window."""
    app.take_keyboard()
    Atspi.generate_keyboard_event(ALT_L_KEYCODE, None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(KEY_F4, None, Atspi.KeySynthType.SYM)
    Atspi.generate_keyboard_event(ALT_L_KEYCODE, None, Atspi.KeySynthType.RELEASE)


def slide_menu(app, entry):
    """Return on the slides list's row, then the entry by its name."""
    check(bool(wait_for(lambda: (app.focused_name() or "").startswith("Slide 1"), 10)),
          "the editor opens on the slides list (got %r)" % app.focused_name())
    app.key(KEY_RETURN)
    item = app.wait_find(pyatspi.ROLE_MENU_ITEM, entry, 5)
    check(item is not None, "the slide menu offers %r" % entry)
    if item is not None:
        item.queryAction().doAction(0)


def add_shape(app):
    """A change: "Add shape." from the slide menu, Return on the first shape type."""
    slide_menu(app, "Add shape.")
    check(bool(wait_for(lambda: (app.focused_name() or "").startswith("Rectangle., 1 of "), 10)),
          "the shape-type chooser opens on its first type (got %r)" % app.focused_name())
    app.key(KEY_RETURN)
    check(app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide.", 10) is not None, "a shape is added")


def answer(app, text, button):
    """The message box of this text, answered with its button."""
    if not wait_for(lambda: app.label_shown(text), 8):
        return False
    found = wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, button) or
                     app.find(pyatspi.ROLE_PUSH_BUTTON, "_" + button), 5)
    if found is None:
        return False
    found.queryAction().doAction(0)
    return bool(wait_for(lambda: not app.label_shown(text), 5))


def ended(app, within):
    try:
        return app.proc.wait(within) == 0
    except Exception:
        return False


def positioning_then_alt_f4(launcher, corpus, home):
    deck = os.path.join(home, "sounds.pptx")
    shutil.copy(os.path.join(corpus, DECK), deck)
    with App(launcher, home, [deck]) as app:
        slide_menu(app, "Audio Positioning.")
        # The introduction, five seconds, then the first name.
        first = wait_for(lambda: [line for line in spoken() if line in SHAPES], 20)
        check(bool(first), "the positioning sounds speak the first shape's name (spoken: %r)" % spoken())
        alt_f4(app)
        start = time.time()
        check(ended(app, 1.0), "Alt+F4 ends the process within a second (took %.1f s)" % (time.time() - start))
        if app.proc.poll() is None:
            app.wait_exit(60)
        names = [line for line in spoken() if line in SHAPES]
        time.sleep(3)  # the tones and names of two more shapes would come meanwhile
        check([line for line in spoken() if line in SHAPES] == names and len(names) <= 2,
              "no shape name is spoken after the close (names: %r)" % names)
        check("Finished." not in spoken(), "the sequence never finishes")


def unsaved_changes(launcher, corpus, home):
    deck = os.path.join(home, "changed.pptx")
    shutil.copy(os.path.join(corpus, DECK), deck)
    original = open(deck, "rb").read()

    with App(launcher, home, [deck]) as app:
        add_shape(app)
        alt_f4(app)
        check(answer(app, QUESTION, "Cancel"), "Alt+F4 asks %r, and Cancel answers it" % QUESTION)
        check(app.proc.poll() is None and app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide.", 5) is not None,
              "after Cancel the presentation editor is still open")
        app.press_by_key("Close.")
        check(answer(app, QUESTION, "Yes"), "Close. asks again, and Yes answers it")
        check(app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Exit!", 10) is not None, "Yes leads to the start screen")
        check(shape_count(deck) == shape_count_of(original) + 1, "Yes saved the new shape")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(ended(app, 20), "Exit! ends the program without a question")

    saved = open(deck, "rb").read()
    with App(launcher, home, [deck]) as app:
        add_shape(app)
        alt_f4(app)
        check(answer(app, QUESTION, "No"), "Alt+F4 asks, and No answers it")
        check(ended(app, 20), "after No the program ends")
    check(open(deck, "rb").read() == saved, "after No the file is as it was saved")


def main():
    launcher, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.path.exists(os.path.join(corpus, DECK)):
        print("no corpus at %s; skipped" % corpus)
        return SKIP
    return run_steps("vp-e2e-closing-", (positioning_then_alt_f4, launcher, corpus),
                     (unsaved_changes, launcher, corpus))


if __name__ == "__main__":
    sys.exit(main())
