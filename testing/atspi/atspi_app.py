"""The real program driven out of process and read as a screen reader reads it
(AT-SPI and synthetic keys), for the scripts run by `with-display.sh --atspi`,
which puts this folder on PYTHONPATH.

Checks are counted, not raised: `check` prints each one and keeps the
failures, and `run_steps` gives the exit status from them.
"""
import os
import shutil
import subprocess
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

KEY_DOWN, KEY_UP, KEY_RIGHT, KEY_TAB = 0xFF54, 0xFF52, 0xFF53, 0xFF09
KEY_RETURN, KEY_MENU, KEY_ESCAPE, KEY_SPACE = 0xFF0D, 0xFF67, 0xFF1B, 0x20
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


def selected_item(menu):
    """The entry of an open menu that is selected, as a screen reader asks for it."""
    sel = menu.querySelection()
    if sel.nSelectedChildren < 1:
        return None
    item = sel.getSelectedChild(0)
    if item is None or not item.getState().contains(pyatspi.STATE_SELECTED):
        return None
    return item


def check_opens_on_first_entry(app, what):
    """A menu opened from the keyboard has its first entry selected, so the
    screen reader says something before the first Down."""
    menu = wait_for(app.open_menu, 5)
    check(menu is not None, "the Menu key opens %s" % what)
    if menu is None:
        return
    item = wait_for(lambda: selected_item(menu), 5)
    first = menu.getChildAtIndex(0).name if menu.childCount else None
    check(item is not None and item.getRole() == pyatspi.ROLE_MENU_ITEM and item.name == first,
          "%s opens with its first entry %r selected (got %r)" % (what, first, item.name if item else None))


def shows_a_button(app):
    """The frame has a screen in it."""
    return any(a.getRole() == pyatspi.ROLE_PUSH_BUTTON for a in walk(app))


class App:
    """The launcher started on these arguments in a scratch home, once `ready`
    holds for its accessible application; as a context manager it kills the
    program if it is still running at the end. `env` adds variables to the
    program's environment, or takes them out with None."""

    def __init__(self, launcher, home, args, env=None, ready=shows_a_button, timeout=20):
        environ = dict(os.environ)
        environ.update(HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                       XDG_STATE_HOME=os.path.join(home, ".state"),
                       VANDREL_UPDATE_URL="", VANDREL_ERROR_REPORT_URL="")
        for name, value in (env or {}).items():
            if value is None:
                environ.pop(name, None)
            else:
                environ[name] = value
        self._ready = ready
        self.proc = subprocess.Popen([launcher] + args, cwd=home, env=environ)
        self.app = wait_for(lambda: self._find_app() or (self.proc.poll() is not None and "ended"), timeout)
        if self.app == "ended":
            raise RuntimeError("the program ended (status %s) before showing a window" % self.proc.returncode)
        if not self.app:
            self.proc.kill()
            raise RuntimeError("the program was not ready on the accessibility bus within %g s" % timeout)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
        return False

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.proc.pid and self._ready(app):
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
        """The focused object a screen reader reads: in a list, the focused
        row (the list itself is focused as well)."""
        found = None
        for a in walk(self.app):
            try:
                if a.getState().contains(pyatspi.STATE_FOCUSED):
                    if found is not None and a.parent != found:
                        break
                    found = a
            except Exception:
                pass
        return found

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

    def press_by_key(self, name):
        """Presses a button from the keyboard. A button whose handler shows a
        dialog is not pressed through its accessible action: the program could
        not answer the bus until the dialog closed."""
        button = self.wait_find(pyatspi.ROLE_PUSH_BUTTON, name)
        if button is None:
            raise RuntimeError("no button %r" % name)
        self.point_at_window()
        button.queryComponent().grabFocus()
        wait_for(lambda: button.getState().contains(pyatspi.STATE_FOCUSED), 5)
        self.key(KEY_SPACE)

    def key(self, keysym):
        self.take_keyboard()
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
        time.sleep(0.3)

    def ctrl(self, letter):
        self.take_keyboard()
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

    def frame(self):
        for a in walk(self.app):
            if a.getRole() == pyatspi.ROLE_FRAME:
                return a
        return None

    def point_at_window(self):
        frame = self.frame()
        if frame is not None:
            ext = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            Atspi.generate_mouse_event(ext.x + ext.width // 2, ext.y + 5, "abs")
        return frame

    def take_keyboard(self):
        """The pointer over the window gives it the keyboard when no window
        manager runs; keys sent before the toolkit has taken it are lost. An
        open menu holds the keyboard itself."""
        frame = self.point_at_window()
        if frame is not None:
            wait_for(lambda: frame.getState().contains(pyatspi.STATE_ACTIVE) or self.open_menu() is not None, 5)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("the program did not end")

    def save_and_exit(self, saves="Ctrl+S saves", ends="Exit! ends the program"):
        """Ctrl+S in the presentation editor, then "Close." and "Exit!"."""
        self.ctrl("s")
        check(self.answer_box("Presentation Saved."), saves)
        self.press(pyatspi.ROLE_PUSH_BUTTON, "Close.")
        self.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        check(self.wait_exit() == 0, ends)


def run_steps(prefix, *steps):
    """Runs each step, given as (function, arguments...), with a scratch home
    folder as its last argument; one broken step does not hide the others.
    Returns the exit status."""
    home = tempfile.mkdtemp(prefix=prefix)
    try:
        for function, *args in steps:
            try:
                function(*args, home)
            except Exception as e:
                check(False, "%s failed: %s" % (function.__name__, e))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    return 0
