#!/usr/bin/python3
"""Times the real program the way a user meets it, out of process: from start
to the first row of the slides list on the accessibility bus, and from the
Ctrl+S key press to the file replaced on disk. Figures, not a test: it prints
them and fails only when it cannot take them.

Usage: program_timing.py LAUNCHER VPDOC_BENCH [SLIDES...]   (inside a session
with the accessibility bus, on its own display: testing/with-display.sh
--atspi). SLIDES defaults to 1000 10000; each figure is taken five times.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import pyatspi
from atspi_app import App, CONTROL_L_KEYCODE, wait_for
from gi.repository import Atspi

RUNS = 5


def objects(app):
    """The accessible objects of the program; of a list, only its selected
    row, as walking ten thousand rows would take longer than what is timed."""
    stack = [app]
    while stack:
        a = stack.pop()
        try:
            if a.getRole() == pyatspi.ROLE_LIST:
                sel = a.querySelection()
                if sel.nSelectedChildren > 0:
                    stack.append(sel.getSelectedChild(0))
                continue
            yield a
            stack.extend(a.getChildAtIndex(i) for i in range(a.childCount))
        except Exception:  # the tree changes while the screen is built
            continue


def focused_names(app):
    for a in objects(app):
        if a.getState().contains(pyatspi.STATE_FOCUSED):
            yield a.name


def answer_saved(app):
    """Presses OK on the "Presentation Saved." box."""
    def ok_button():
        found = [a for a in objects(app.app)]
        if not any(a.getRole() == pyatspi.ROLE_LABEL and a.name == "Presentation Saved." for a in found):
            return None
        return next((a for a in found if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name in ("OK", "_OK")), None)
    button = wait_for(ok_button, 30)
    if button is None:
        raise RuntimeError("no \"Presentation Saved.\" after Ctrl+S")
    button.queryAction().doAction(0)
    wait_for(lambda: ok_button() is None, 10)


def start_to_first_row(launcher, home, deck, count):
    """Starts the program on the deck and polls the bus every few
    milliseconds (App's own start polls in tenths of a second)."""
    expected = "Slide 1, 1 of %d" % count
    app = App.__new__(App)
    env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_STATE_HOME=os.path.join(home, ".state"), VANDREL_UPDATE_URL="", VANDREL_ERROR_REPORT_URL="")
    start = time.monotonic()
    app.proc = subprocess.Popen([launcher, deck], cwd=home, env=env)
    app.app, app._ready = None, lambda a: True
    while time.monotonic() - start < 60:
        if app.proc.poll() is not None:
            raise RuntimeError("the program ended (status %s) before its first row" % app.proc.returncode)
        try:
            if app.app is None:
                app.app = app._find_app()
        except Exception:  # another program on the bus is going away
            pass
        if app.app is not None and expected in focused_names(app.app):
            return time.monotonic() - start, app
        time.sleep(0.002)
    app.proc.kill()
    raise RuntimeError("no first row %r within 60 s" % expected)


def ctrl_s_to_replaced(app, deck):
    app.take_keyboard()
    before = os.stat(deck).st_ino
    start = time.monotonic()
    Atspi.generate_keyboard_event(CONTROL_L_KEYCODE, None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(ord("s"), None, Atspi.KeySynthType.SYM)
    Atspi.generate_keyboard_event(CONTROL_L_KEYCODE, None, Atspi.KeySynthType.RELEASE)
    while time.monotonic() - start < 30:
        try:
            if os.stat(deck).st_ino != before:
                break
        except FileNotFoundError:
            pass
        time.sleep(0.0005)
    took = time.monotonic() - start
    answer_saved(app)
    return took


def figures(name, values):
    return "%s: median %.3f s (%.3f to %.3f, %d runs)" % (name, statistics.median(values), min(values), max(values),
                                                        len(values))


def main():
    launcher, bench = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sizes = [int(a) for a in sys.argv[3:]] or [1000, 10000]
    home = tempfile.mkdtemp(prefix="vp-timing-")
    try:
        print("load average before: %.2f %.2f %.2f" % os.getloadavg(), flush=True)
        for count in sizes:
            deck = os.path.join(home, "deck%d.pptx" % count)
            subprocess.check_call([bench, "--write-deck", str(count), deck])
            starts, saves = [], []
            for _ in range(RUNS):
                took, app = start_to_first_row(launcher, home, deck, count)
                with app:  # ends the program
                    starts.append(took)
                    saves.append(ctrl_s_to_replaced(app, deck))
            print(figures("%d slides, start to first row heard" % count, starts), flush=True)
            print(figures("%d slides, Ctrl+S to file replaced" % count, saves), flush=True)
        print("load average after: %.2f %.2f %.2f" % os.getloadavg(), flush=True)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
