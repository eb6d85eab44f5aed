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
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

KEY_DOWN, KEY_UP, KEY_TAB, KEY_MENU, KEY_ESCAPE = 0xFF54, 0xFF52, 0xFF09, 0xFF67, 0xFF1B
CONTROL_L_KEYCODE = 37
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what, flush=True)
    if not cond:
        failures.append(what)


def wait_for(fn, timeout=15.0, step=0.1):
    end = time.time() + timeout
    while True:
        try:
            v = fn()
        except Exception:  # the tree changes under us while screens switch
            v = None
        if v or time.time() >= end:
            return v
        time.sleep(step)


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc
    try:
        n = acc.childCount
    except Exception:
        return
    for i in range(n):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


class App:
    def __init__(self, launcher, home, args):
        env = dict(os.environ)
        env.update(HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_STATE_HOME=os.path.join(home, ".state"),
                   VANDREL_UPDATE_URL="", VANDREL_ERROR_REPORT_URL="")
        self.proc = subprocess.Popen([launcher] + args, cwd=home, env=env)
        self.app = wait_for(lambda: self._find_app() or (self.proc.poll() is not None and "ended"), 20)
        if self.app == "ended":
            raise RuntimeError("the program ended (status %s) before showing a window" % self.proc.returncode)
        if not self.app:
            self.proc.kill()
            raise RuntimeError("the program never showed up on the accessibility bus")

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.proc.pid:
                # wait for the frame with a screen in it
                if any(a.getRole() == pyatspi.ROLE_PUSH_BUTTON for a in walk(app)):
                    return app
        return None

    def find(self, role, name):
        for a in walk(self.app):
            try:
                if a.getRole() == role and a.name == name and a.getState().contains(pyatspi.STATE_SHOWING):
                    return a
            except Exception:
                pass
        return None

    def wait_find(self, role, name, timeout=10):
        return wait_for(lambda: self.find(role, name), timeout)

    def focused(self):
        for a in walk(self.app):
            try:
                if a.getState().contains(pyatspi.STATE_FOCUSED):
                    return a
            except Exception:
                pass
        return None

    def focused_name(self):
        a = self.focused()
        return a.name if a is not None else None

    def focused_role(self):
        a = self.focused()
        return a.getRole() if a is not None else None

    def open_menu(self):
        for a in walk(self.app):
            try:
                if a.getRole() == pyatspi.ROLE_MENU and a.childCount and a.getState().contains(pyatspi.STATE_SHOWING):
                    return a
            except Exception:
                pass
        return None

    def press(self, role, name):
        a = self.wait_find(role, name)
        if a is None:
            raise RuntimeError("no %s named %r" % (role, name))
        a.queryAction().doAction(0)

    def key(self, keysym):
        # The pointer over the window gives it the keyboard when no window
        # manager runs.
        self.point_at_window()
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
        time.sleep(0.3)

    def ctrl(self, letter):
        self.point_at_window()
        # Control held by its key code (Control_L is 37 in the X server's
        # default map), the letter by its key symbol.
        Atspi.generate_keyboard_event(CONTROL_L_KEYCODE, None, Atspi.KeySynthType.PRESS)
        Atspi.generate_keyboard_event(ord(letter), None, Atspi.KeySynthType.SYM)
        Atspi.generate_keyboard_event(CONTROL_L_KEYCODE, None, Atspi.KeySynthType.RELEASE)
        time.sleep(0.3)

    def label_shown(self, text):
        return any(a.getRole() == pyatspi.ROLE_LABEL and a.name == text for a in walk(self.app))

    def answer_box(self, text, timeout=8):
        """Waits for a message box with this text and presses its OK button."""
        if not wait_for(lambda: self.label_shown(text), timeout):
            return False
        ok = wait_for(lambda: self.find(pyatspi.ROLE_PUSH_BUTTON, "OK") or self.find(pyatspi.ROLE_PUSH_BUTTON, "_OK"), 5)
        if ok is None:
            return False
        ok.queryAction().doAction(0)
        return wait_for(lambda: not self.label_shown(text), 5)

    def point_at_window(self):
        for a in walk(self.app):
            if a.getRole() == pyatspi.ROLE_FRAME:
                ext = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                Atspi.generate_mouse_event(ext.x + ext.width // 2, ext.y + 5, "abs")
                return

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("the program did not end")


def selected_item(menu):
    """The entry of an open menu that is selected, as a screen reader asks for it."""
    sel = menu.querySelection()
    if sel.nSelectedChildren < 1:
        return None
    item = sel.getSelectedChild(0)
    if item is None or not item.getState().contains(pyatspi.STATE_SELECTED):
        return None
    return item


def walk_slides(launcher, make_deck, home):
    deck = os.path.join(home, "deck.pptx")
    subprocess.check_call([make_deck, deck, "Agenda", "", "Results"])
    app = App(launcher, home, [deck])
    try:
        expected = ["Agenda, 1 of 3", "Slide 2, 2 of 3", "Results, 3 of 3"]
        got = wait_for(lambda: app.focused_name() == expected[0] and expected[0], 10)
        check(got == expected[0], "editor opens on the first slide: %r" % app.focused_name())
        check(app.focused_role() == pyatspi.ROLE_LIST, "the slides list is heard as a list (role %r)"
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
        check(app.focused_role() == pyatspi.ROLE_LIST, "the elements list is heard as a list")
        # The editor's own keys: Ctrl+S saves, Ctrl+A opens the layout chooser,
        # and both still work after coming back from the chooser.
        app.ctrl("s")
        check(app.answer_box("Presentation Saved."), "Ctrl+S in the editor saves")
        app.ctrl("a")
        chooser = wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide.") is None and
                           re.search(r", 1 of \d+$", app.focused_name() or "") and app.focused_name(), 5)
        check(bool(chooser), "Ctrl+A opens the slide-layout chooser on its first layout (got %r)"
              % app.focused_name())
        check(app.focused_role() == pyatspi.ROLE_LIST, "the layout list is heard as a list")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Close.")
        wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, "Add Slide."), 5)
        app.ctrl("s")
        check(app.answer_box("Presentation Saved."), "Ctrl+S still saves after the chooser closed")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Close.")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "Exit! ends the program")
    finally:
        if app.proc.poll() is None:
            app.proc.kill()


def unreadable_deck(launcher, home):
    bad = os.path.join(home, "not-a-deck.pptx")
    with open(bad, "w") as f:
        f.write("plain text")
    app = App(launcher, home, [bad])
    try:
        check(app.answer_box("the file could not be opened!"), "a deck that cannot be opened is reported")
        check(app.wait_find(pyatspi.ROLE_PUSH_BUTTON, "New Presentation.") is not None,
              "then the start screen is shown")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "the program ends normally after it")
    finally:
        if app.proc.poll() is None:
            app.proc.kill()


def settings_roundtrip(launcher, home):
    settings = os.path.join(home, ".cache", "vandrel-presentation", "settings.dat")
    box_name = "Show only summaries, not full text for shapes."

    app = App(launcher, home, [])
    try:
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Settings.")
        box = app.wait_find(pyatspi.ROLE_CHECK_BOX, box_name)
        check(box is not None, "settings screen shows the summary check box")
        check(not box.getState().contains(pyatspi.STATE_CHECKED), "summary starts off")
        box.queryAction().doAction(0)
        check(wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED), 5), "summary checked")
        # Tab from the check box to the volume list, then one row down (50 -> 60).
        app.key(KEY_TAB)
        name = wait_for(lambda: app.focused_name() if (app.focused_name() or "").startswith("50") else None, 5)
        check(name == "50, 5 of 10", "volume list reads its current row (got %r)" % app.focused_name())
        app.key(KEY_DOWN)
        name = wait_for(lambda: app.focused_name() if (app.focused_name() or "").startswith("60") else None, 5)
        check(name == "60, 6 of 10", "Down moves to 60 (got %r)" % app.focused_name())
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "first run ends")
    finally:
        if app.proc.poll() is None:
            app.proc.kill()
    content = open(settings, encoding="utf-8").read() if os.path.exists(settings) else None
    check(content == "True|0.6", "settings.dat after the first run: %r" % content)

    app = App(launcher, home, [])
    try:
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Settings.")
        box = app.wait_find(pyatspi.ROLE_CHECK_BOX, box_name)
        check(box is not None and box.getState().contains(pyatspi.STATE_CHECKED), "summary still on")
        app.key(KEY_TAB)
        name = wait_for(lambda: app.focused_name() if (app.focused_name() or "").startswith("60") else None, 5)
        check(name == "60, 6 of 10", "volume still 60 (got %r)" % app.focused_name())
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(app.wait_exit() == 0, "second run ends")
    finally:
        if app.proc.poll() is None:
            app.proc.kill()
    content = open(settings, encoding="utf-8").read() if os.path.exists(settings) else None
    check(content == "True|0.6", "settings.dat after the second run: %r" % content)


def main():
    launcher, make_deck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    home = tempfile.mkdtemp(prefix="vp-e2e-")
    try:
        for step in (lambda: walk_slides(launcher, make_deck, home),
                     lambda: unreadable_deck(launcher, home),
                     lambda: settings_roundtrip(launcher, home)):
            try:
                step()
            except Exception as e:  # one broken step must not hide the other
                check(False, "step failed: %s" % e)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
