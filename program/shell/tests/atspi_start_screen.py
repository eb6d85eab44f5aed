"""What a screen reader reads from a real run: the start screen and the
settings screen, then exit; and where each kind of run keeps its settings.
Usage: atspi_start_screen.py HOST_BINARY"""
import os
import sys
import time

import pyatspi
from atspi_app import App, KEY_DOWN, check, failures, run_steps, wait_for, walk

START = ["New Presentation.", "Open Presentation.", "Settings.", "Exit!"]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def controls(node, role):
    return [n for n in walk(node) if n.getRole() == role and showing(n)]


def start_buttons(node):
    return [b.name for b in controls(node, pyatspi.ROLE_PUSH_BUTTON)]


def dump(node):
    for n in walk(node):
        print("  ", n.getRoleName(), repr(n.name), repr(n.description))


def start(host, work):
    """The host run in `work`, also its home, up once its start screen is.
    Without XDG_CACHE_HOME the default folder is the one under the home."""
    return App(host, work, [], env={"XDG_CACHE_HOME": None},
               ready=lambda a: start_buttons(a) == START, timeout=10)


def portable_run(host, home):
    """Settings read from temp/settings.dat in the working directory."""
    work = os.path.join(home, "portable")
    os.makedirs(os.path.join(work, "temp"))
    with open(os.path.join(work, "temp", "settings.dat"), "w") as f:
        f.write("True|0.3")
    with open(os.path.join(work, "temp", "leftover.wav"), "w") as f:
        f.write("x")
    try:
        app = start(host, work)
    except RuntimeError as e:
        check(False, "the start screen appears with its four buttons (%s)" % e)
        return
    with app:
        frame = app.frame()
        check(frame is not None and frame.name == "Vandrel Presentation.",
              "frame name: %r" % (frame.name if frame else None))
        check(start_buttons(app.app) == START, "start buttons: %r" % start_buttons(app.app))
        others = [n for n in walk(frame) if showing(n) and n.getRole() not in (
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_FRAME, pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER)]
        check(not others, "no other controls on the start screen: %r" % [(o.getRoleName(), o.name) for o in others])

        app.press(pyatspi.ROLE_PUSH_BUTTON, "Settings.")
        box = wait_for(lambda: controls(app.app, pyatspi.ROLE_CHECK_BOX), 10)
        check(bool(box), "the settings screen shows a check box")
        if box:
            cb = box[0]
            check(cb.name == "Show only summaries, not full text for shapes.", "check box name: %r" % cb.name)
            check(cb.getState().contains(pyatspi.STATE_CHECKED), "summary read from the file shows checked")
        lst = wait_for(lambda: [n for n in walk(app.app) if n.name == "Default volume." and showing(n)], 10)
        check(bool(lst), "the volume list is named \"Default volume.\"")
        if lst:
            lst = lst[0]
            print("volume list:", lst.getRoleName(), repr(lst.name), flush=True)
            check(lst.getRole() == pyatspi.ROLE_LIST, "the volume list is heard as a list: %r" % lst.getRoleName())
            check(lst.getState().contains(pyatspi.STATE_FOCUSABLE), "volume list can take the focus")
            rows = [lst.getChildAtIndex(i) for i in range(lst.childCount)]
            check([r.name for r in rows] == ["%d, %d of 10" % (10 * (i + 1), i + 1) for i in range(10)],
                  "its rows are its items, each with its place: %r" % [r.name for r in rows])
            check(all(r.getRole() == pyatspi.ROLE_LIST_ITEM for r in rows), "each row is a list item")
            selected = [r.name for r in rows if r.getState().contains(pyatspi.STATE_SELECTED)]
            check(selected == ["30, 3 of 10"], "the current volume's row is selected: %r" % selected)
            # Move the row with the keyboard, the focus in the list.
            lst.queryComponent().grabFocus()
            time.sleep(0.3)
            app.key(KEY_DOWN)
            moved = wait_for(lambda: app.focused_name() == "40, 4 of 10", 5)
            check(moved, "after Down the focused row is the next one: %r" % app.focused_name())
        save = [b for b in controls(app.app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Save."]
        check(len(save) == 1, "one Save. button")
        if failures:
            dump(app.app)
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Save.")
        check(wait_for(lambda: start_buttons(app.app) == START, 10), "Save. leads back to the start screen")
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        rc = app.wait_exit(15)
        check(rc == 0, "the program ends normally after Exit!: %r" % rc)
    with open(os.path.join(work, "temp", "settings.dat"), "rb") as f:
        data = f.read()
    check(data == b"True|0.4", "settings written at exit: %r" % data)
    check(not os.path.exists(os.path.join(work, "temp", "leftover.wav")), "temp files removed at exit")


def start_and_exit(host, work, what, while_up=None):
    """Runs the program in `work` (also its home) until its start screen is
    up, then leaves it with Exit!."""
    try:
        app = start(host, work)
    except RuntimeError as e:
        check(False, "%s shows the start screen (%s)" % (what, e))
        return
    with app:
        if while_up:
            while_up(app)
        app.press(pyatspi.ROLE_PUSH_BUTTON, "Exit!")
        rc = app.wait_exit(15)
        check(rc == 0, "%s ends normally: %r" % (what, rc))


def settings_dat(work):
    path = os.path.join(work, ".cache", "vandrel-presentation", "settings.dat")
    return open(path, "rb").read() if os.path.exists(path) else None


def default_folder_run(host, home):
    """Not portable: the default folder is created and used."""
    work = os.path.join(home, "default")
    os.makedirs(os.path.join(work, ".cache"))
    start_and_exit(host, work, "run 2", lambda app: check(
        os.path.isdir(os.path.join(work, ".cache", "vandrel-presentation")), "default temp folder created"))
    check(settings_dat(work) == b"False|0.5", "run 2 writes the defaults")
    check(not os.path.exists(os.path.join(work, "temp")), "no temp entry made in the working directory")


def first_run(host, home):
    """Not even the cache folder exists."""
    work = os.path.join(home, "first")
    os.makedirs(work)
    start_and_exit(host, work, "a first run")
    check(settings_dat(work) == b"False|0.5", "a first run without a cache folder writes settings.dat at exit")


def temp_is_a_file_run(host, home):
    """A file named temp: portable, nothing can be stored."""
    work = os.path.join(home, "tempfile")
    os.makedirs(work)
    with open(os.path.join(work, "temp"), "w") as f:
        f.write("not a folder")
    start_and_exit(host, work, "run 3")
    check(open(os.path.join(work, "temp")).read() == "not a folder", "the temp file is left alone")
    check(not os.path.exists(os.path.join(work, ".cache", "vandrel-presentation")), "run 3 uses no other folder")


def main():
    host = os.path.abspath(sys.argv[1])
    return run_steps("vp-atspi-", (portable_run, host), (default_folder_run, host), (first_run, host),
                     (temp_is_a_file_run, host))


if __name__ == "__main__":
    sys.exit(main())
