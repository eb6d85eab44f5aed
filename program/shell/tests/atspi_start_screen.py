"""What a screen reader reads from a real run: the start screen and the
settings screen, then exit. Usage: atspi_start_screen.py HOST_BINARY"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

HOST = os.path.abspath(sys.argv[1])
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)


def wait_for(pred, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            v = pred()
        except Exception:
            v = None
        if v:
            return v
        time.sleep(0.1)
    return None


def app_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        try:
            if a is not None and a.get_process_id() == pid:
                return a
        except Exception:
            pass
    return None


def walk(node, out=None):
    out = [] if out is None else out
    if node is None:
        return out
    out.append(node)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), out)
    return out


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def controls(app, role):
    return [n for n in walk(app) if n.getRole() == role and showing(n)]


def frame_of(app):
    frames = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_FRAME]
    return frames[0] if frames else None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("click", "press", "activate"):
            action.doAction(i)
            return
    action.doAction(0)


def start(cwd, home):
    env = dict(os.environ, HOME=home)
    env.pop("XDG_CACHE_HOME", None)
    return subprocess.Popen([HOST], cwd=cwd, env=env)


def dump(app):
    for n in walk(app):
        print("  ", n.getRoleName(), repr(n.name), repr(n.description))


def start_buttons(app):
    return [b.name for b in controls(app, pyatspi.ROLE_PUSH_BUTTON)]


START = ["New Presentation.", "Open Presentation.", "Settings.", "Exit!"]

# ---- run 1: portable, settings read from temp/settings.dat ----
work = tempfile.mkdtemp(prefix="vp-atspi-")
os.mkdir(os.path.join(work, "temp"))
with open(os.path.join(work, "temp", "settings.dat"), "w") as f:
    f.write("True|0.3")
with open(os.path.join(work, "temp", "leftover.wav"), "w") as f:
    f.write("x")
proc = start(work, work)
try:
    app = wait_for(lambda: app_of(proc.pid) if start_buttons(app_of(proc.pid)) == START else None)
    check(app is not None, "the start screen appears with its four buttons")
    if app is None:
        sys.exit(1)
    frame = frame_of(app)
    check(frame is not None and frame.name == "Vandrel Presentation.",
          "frame name: %r" % (frame.name if frame else None))
    check(start_buttons(app) == START, "start buttons: %r" % start_buttons(app))
    others = [n for n in walk(frame) if showing(n) and n.getRole() not in (
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_FRAME, pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER)]
    check(not others, "no other controls on the start screen: %r" % [(o.getRoleName(), o.name) for o in others])

    settings = [b for b in controls(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Settings."][0]
    press(settings)
    box = wait_for(lambda: [c for c in controls(app, pyatspi.ROLE_CHECK_BOX)])
    check(bool(box), "the settings screen shows a check box")
    if box:
        cb = box[0]
        check(cb.name == "Show only summaries, not full text for shapes.", "check box name: %r" % cb.name)
        check(cb.getState().contains(pyatspi.STATE_CHECKED), "summary read from the file shows checked")
    lst = wait_for(lambda: [n for n in walk(app) if n.description == "Default volume." and showing(n)])
    check(bool(lst), "the volume list keeps its name as description")
    if lst:
        lst = lst[0]
        print("volume list:", lst.getRoleName(), repr(lst.name), flush=True)
        check(lst.name == "30, 3 of 10", "volume list announces its row: %r" % lst.name)
        check(lst.getRole() == pyatspi.ROLE_LIST, "the volume list is heard as a list: %r" % lst.getRoleName())
        check(lst.getState().contains(pyatspi.STATE_FOCUSABLE), "volume list can take the focus")
        # Move the row with the keyboard: pointer over the window, focus in the list.
        ext = lst.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(ext.x + 5, ext.y + 5, "abs")
        lst.queryComponent().grabFocus()
        time.sleep(0.3)
        pyatspi.Registry.generateKeyboardEvent(0xff54, None, pyatspi.KEY_SYM)  # Down
        moved = wait_for(lambda: lst.name == "40, 4 of 10", 5)
        check(moved, "after Down the list announces the next row: %r" % lst.name)
    save = [b for b in controls(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Save."]
    check(len(save) == 1, "one Save. button")
    if failures:
        dump(app)
    press(save[0])
    check(wait_for(lambda: start_buttons(app) == START), "Save. leads back to the start screen")
    exitb = [b for b in controls(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Exit!"][0]
    press(exitb)
    rc = proc.wait(timeout=15)
    check(rc == 0, "the program ends normally after Exit!: %r" % rc)
    with open(os.path.join(work, "temp", "settings.dat"), "rb") as f:
        data = f.read()
    check(data == b"True|0.4", "settings written at exit: %r" % data)
    check(not os.path.exists(os.path.join(work, "temp", "leftover.wav")), "temp files removed at exit")
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()

def start_and_exit(work, what, while_up=None):
    """Runs the program in `work` (also its home) until its start screen is
    up, then leaves it with Exit!."""
    proc = start(work, work)
    try:
        app = wait_for(lambda: app_of(proc.pid) if start_buttons(app_of(proc.pid)) == START else None)
        check(app is not None, "%s shows the start screen" % what)
        if app is not None:
            if while_up:
                while_up(app)
            press([b for b in controls(app, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Exit!"][0])
        rc = proc.wait(timeout=15)
        check(rc == 0, "%s ends normally: %r" % (what, rc))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


# ---- run 2: not portable; the default folder is created and used ----
work2 = tempfile.mkdtemp(prefix="vp-atspi-")
os.mkdir(os.path.join(work2, ".cache"))
start_and_exit(work2, "run 2", lambda app: check(
    os.path.isdir(os.path.join(work2, ".cache", "vandrel-presentation")), "default temp folder created"))
path = os.path.join(work2, ".cache", "vandrel-presentation", "settings.dat")
check(os.path.exists(path) and open(path, "rb").read() == b"False|0.5", "run 2 writes the defaults")
check(not os.path.exists(os.path.join(work2, "temp")), "no temp entry made in the working directory")

# ---- run 2b: a first run: not even the cache folder exists ----
work2b = tempfile.mkdtemp(prefix="vp-atspi-")
start_and_exit(work2b, "a first run")
path = os.path.join(work2b, ".cache", "vandrel-presentation", "settings.dat")
check(os.path.exists(path) and open(path, "rb").read() == b"False|0.5",
      "a first run without a cache folder writes settings.dat at exit")

# ---- run 3: a file named temp: portable, nothing can be stored ----
work3 = tempfile.mkdtemp(prefix="vp-atspi-")
with open(os.path.join(work3, "temp"), "w") as f:
    f.write("not a folder")
start_and_exit(work3, "run 3")
check(open(os.path.join(work3, "temp")).read() == "not a folder", "the temp file is left alone")
check(not os.path.exists(os.path.join(work3, ".cache", "vandrel-presentation")), "run 3 uses no other folder")

print("failures:", len(failures))
sys.exit(1 if failures else 0)
