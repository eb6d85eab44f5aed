"""The real program beside a real Orca, everything either of them says caught
as text, for the walks run through `with-orca.sh` (which gives them a private
display with a window manager, session bus, accessibility bus and home
folder, and puts this folder on PYTHONPATH).

A private speech-dispatcher has two voices that write to one file: the
program's own speech lands on the default voice "program", and Orca is told
to use the voice "orca". Both share one queue, as they do for a user. Each
voice takes as long as its text would take to speak, so a text cut off shows
as one that started and never ended.

Keys go in with xdotool; after each key the session waits for what the step
expects to be said, then until Orca and both voices have gone quiet: what was
said meanwhile is the answer to that key. Orca's own debug log is a second
witness of what it said.

A walk is a table of steps, each the keys a user presses and the utterances
the user must hear, each voice in its order: a plain text is Orca's, `P(text)`
the program's own speech. `walk` checks each step for exactly that, and beside it
what must never happen: an unnamed panel, a text heard from both voices, a
bare list name where a row was moved to, and at the end speech of the program
cancelling anybody's but its own.
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CPS = 40  # characters a voice speaks in a second
PROGRAM, ORCA = "program", "orca"
FRAME = "Vandrel Presentation. frame."  # the window, heard whenever it is back
SKIP = 77  # the exit status CTest is told means "skipped"
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what, flush=True)
    if not cond:
        failures.append(what)
    return cond


def _wait(fn, timeout, step=0.05):
    end = time.time() + timeout
    while True:
        v = fn()
        if v or time.time() >= end:
            return v
        time.sleep(step)


def P(text):
    """An utterance of the program's own speech, in a step's expectations."""
    return (PROGRAM, text)


class Utterance:
    def __init__(self, pid, start, voice, text):
        self.pid, self.start, self.voice, self.text = pid, start, voice, text
        self.end = None

    def overdue(self):
        """Started, not ended, and long past the time it would take."""
        return self.end is None and time.time() > self.start + len(self.text) / CPS + 2

    def expected_form(self):
        return P(self.text) if self.voice == PROGRAM else self.text

    def __repr__(self):
        return "%s%r%s" % ("P:" if self.voice == PROGRAM else "", self.text,
                           " (cut off)" if self.end is None else "")


class SpeechServer:
    """A private speech-dispatcher with the two capture voices."""

    def __init__(self, folder):
        self.folder = folder
        self.capture = os.path.join(folder, "speech.tsv")
        self.socket = os.path.join(folder, "sock")
        self.log = os.path.join(folder, "log")
        self.proc = None
        open(self.capture, "w").close()

    def start(self):
        conf, home = os.path.join(self.folder, "conf"), os.path.join(self.folder, "speechd-home")
        for d in (conf + "/modules", home, self.log, self.folder + "/run"):
            os.makedirs(d, exist_ok=True)
        # The server opens its audio even though no voice plays anything.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        # Log level 5 records every command a client sends (who cancels what).
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write('LogLevel 5\nLogDir "%s"\nDisableAutoSpawn\nAudioOutputMethod "alsa"\n'
                    'AddModule "program" "sd_generic" "program.conf"\n'
                    'AddModule "orca" "sd_generic" "orca.conf"\n'
                    'DefaultModule program\nDefaultLanguage "en"\n' % self.log)
        unit = "\037"  # a character no text holds: texts arrive whole
        for voice in (PROGRAM, ORCA):
            with open(os.path.join(conf, "modules", voice + ".conf"), "w") as f:
                f.write('GenericExecuteSynth "\'%s/voice.sh\' %s \'%s\' %d \\\'$DATA\\\'"\n'
                        'GenericMaxChunkLength 1000000\nGenericDelimiters "%s"\n'
                        'GenericStripPunctChars "%s"\nGenericLanguage "en" "en" "utf-8"\n'
                        'AddVoice "en" "MALE1" "%s"\nDefaultVoice "%s"\n'
                        % (HERE, voice, self.capture, CPS, unit, unit, voice, voice))
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=self.folder + "/run",
                   XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache", TMPDIR=self.folder)
        # Rarely the server dies while it starts; a fresh one is tried.
        for _ in range(3):
            if os.path.exists(self.socket):
                os.unlink(self.socket)
            out = open(os.path.join(self.log, "server.out"), "a")
            self.proc = subprocess.Popen(
                ["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", self.socket,
                 "-C", conf, "-P", self.folder + "/run/speechd.pid", "-L", self.log],
                env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out)
            if _wait(self._answers, 15, 0.1):
                return "unix_socket:" + self.socket
            self.stop()
        raise RuntimeError("the private speech-dispatcher did not start")

    def _answers(self):
        if self.proc.poll() is not None or not os.path.exists(self.socket):
            return False
        try:
            with socket.socket(socket.AF_UNIX) as s:
                s.settimeout(5)
                s.connect(self.socket)
                s.sendall(b"QUIT\r\n")
                return s.recv(3) == b"231"
        except OSError:
            return False

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def utterances(self):
        said, by_pid = [], {}
        with open(self.capture, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if parts[0] == "S" and len(parts) == 5:
                    u = Utterance(parts[1], float(parts[2]), parts[3], parts[4])
                    said.append(u)
                    by_pid[u.pid] = u
                elif parts[0] == "E" and len(parts) == 3 and parts[1] in by_pid:
                    by_pid.pop(parts[1]).end = float(parts[2])
        return said

    def speaking(self):
        return any(u.end is None and not u.overdue() for u in self.utterances())

    def foreign_cancels(self):
        """Cancels that reach beyond their own client: CANCEL ALL, or CANCEL
        of a client id that is not the same program's."""
        names, ids, bad = {}, {}, []
        path = os.path.join(self.log, "speech-dispatcher.log")
        with open(path, errors="replace") as f:
            for line in f:
                m = re.search(r"\s(\d+):(DATA|REPLY):\|(.*)$", line)
                if not m:
                    continue
                fd, kind, text = m.groups()
                if kind == "DATA" and text.upper().startswith("SET SELF CLIENT_NAME "):
                    names[fd] = text.split(None, 3)[3].strip('"')
                elif kind == "REPLY" and text.startswith("245-"):
                    ids[text[4:].strip()] = names.get(fd, "")
                elif kind == "DATA" and text.upper().startswith("CANCEL"):
                    target = text.split()[1].lower() if len(text.split()) > 1 else ""
                    me = names.get(fd, "")
                    if target == "all" or (target.isdigit() and ids.get(target, "").split(":")[1:2]
                                           != me.split(":")[1:2]):
                        bad.append("%s: CANCEL %s" % (me, target))
        return bad


class Session:
    """The speech server, Orca and the program, on the display of
    with-orca.sh (where a window manager gives a window that opens the
    keyboard, as on a user's desktop); `key` and `type_text` return what was
    heard after them."""

    def __init__(self, program, work=None, settle=1.5):
        self.folder = work or os.environ["VP_ORCA_WORK"]
        os.makedirs(self.folder, exist_ok=True)
        self.program, self.settle = program, settle
        self.speech = SpeechServer(self.folder)
        self.orca = self.app = None
        self.mark = 0
        self.debug_file = os.path.join(self.folder, "orca-debug.txt")
        self.debug_mark = self.debug_start = 0
        self.quiet_sizes = None

    def __enter__(self):
        try:
            self.address = self.speech.start()
            self._start_orca()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for proc in (self.app, self.orca):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.speech.stop()

    def _env(self):
        return dict(os.environ, SPEECHD_ADDRESS=self.address, GTK_A11Y="atspi", NO_AT_BRIDGE="0",
                    VANDREL_UPDATE_URL="", VANDREL_ERROR_REPORT_URL="", ALSOFT_DRIVERS="null")

    def _log(self, name):
        return open(os.path.join(self.folder, name), "a")

    def _start_orca(self):
        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            # Key echo off: what is said is what the program's screens cause.
            f.write('{"general": {"speechServerInfo": ["%s", "%s"], "enableKeyEcho": false}, '
                    '"profiles": {"default": {"profile": ["Default", "default"]}}, '
                    '"pronunciations": {}, "keybindings": {}}' % (ORCA, ORCA))
        self.orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "run-orca.py"), prefs, self.debug_file],
                                     env=self._env(), stdin=subprocess.DEVNULL,
                                     stdout=self._log("orca.out"), stderr=subprocess.STDOUT)
        # Orca greets once it listens.
        if not _wait(lambda: self.orca.poll() is not None or self._said(ORCA), 90, 0.1) \
                or self.orca.poll() is not None:
            raise RuntimeError("Orca did not start:\n" + self._tail("orca.out"))
        self._wait_quiet()

    def start_program(self, args=(), expect=()):
        """Starts the program; returns what was heard until it went quiet."""
        self._begin()
        self.app = subprocess.Popen([self.program] + list(args), cwd=os.environ["HOME"], env=self._env(),
                                    stdin=subprocess.DEVNULL, stdout=self._log("program.out"),
                                    stderr=subprocess.STDOUT)
        return self._answer(expect)

    # ---- keys ----

    def key(self, keys, expect=()):
        """Presses the keys (xdotool names, blank-separated) one at a time,
        each once the last has been answered, and returns what was heard
        after the last."""
        for k in keys.split():
            self._begin()
            if self.app.poll() is not None:
                raise RuntimeError("the program ended (status %s)" % self.app.returncode)
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            # Orca sees every key the program gets, before the program acts on it.
            _wait(lambda: "KEYBOARD_EVENT:  type=ATSPI_KEY_PRESSED_EVENT" in self._debug_since(), 20)
        return self._answer(expect)

    def type_text(self, text, expect=()):
        self._begin()
        subprocess.run(["xdotool", "type", "--delay", "40", "--", text], check=True)
        return self._answer(expect)

    # ---- what was said ----

    def _begin(self):
        if self._sizes() != self.quiet_sizes:
            self._wait_quiet()
        self.mark = len(self.speech.utterances())
        self.debug_mark = os.path.getsize(self.debug_file)
        self.debug_start = self.debug_mark

    def _answer(self, expect):
        """Waits for the expected utterances (a loaded machine is slow), then
        for quiet, which gives anything said besides them time to come."""
        wanted = [e for e in expect if e != FRAME]
        _wait(lambda: all(w in [u.expected_form() for u in self.heard()] for w in wanted), 15, 0.1)
        self._wait_quiet()
        return self.heard()

    def heard(self):
        return self.speech.utterances()[self.mark:]

    def orca_logged(self):
        """What Orca's debug log says it spoke since the step began."""
        with open(self.debug_file, errors="replace") as f:
            f.seek(self.debug_start)
            return re.findall(r"SPEECH OUTPUT: '(.*)'\s*\{", f.read())

    def _said(self, voice):
        return [u for u in self.speech.utterances() if u.voice == voice]

    def _debug_since(self):
        with open(self.debug_file, errors="replace") as f:
            f.seek(self.debug_mark)
            return f.read()

    def _sizes(self):
        return (os.path.getsize(self.debug_file) if os.path.exists(self.debug_file) else 0,
                os.path.getsize(self.speech.capture))

    def _wait_quiet(self, timeout=60):
        """Nothing new in Orca's log or from either voice for `settle` s."""
        end = time.time() + timeout
        last, since = self._sizes(), time.time()
        while time.time() - since < self.settle and time.time() < end:
            time.sleep(0.1)
            now = self._sizes()
            if now != last or self.speech.speaking():
                last, since = now, time.time()
        self.quiet_sizes = last

    def _tail(self, name, n=4000):
        try:
            with open(os.path.join(self.folder, name), errors="replace") as f:
                return f.read()[-n:]
        except OSError:
            return ""


def walk(session, steps, args=(), lists=()):
    """Runs a table of steps: (keys, expected utterances[, note]). The step
    "start" starts the program with `args`; a step whose keys start with
    "type:" types the rest as text. `lists` names the lists of the screens
    walked: their bare names must not be heard on a move. The frame's title
    may come back whenever the window does (Orca announces it again after a
    menu or a dialog); a step that expects it must hear it."""
    for step in steps:
        keys, expected = step[0], list(step[1])
        what = step[2] if len(step) > 2 else keys
        if keys == "start":
            got = session.start_program(args, expected)
        elif keys.startswith("type:"):
            got = session.type_text(keys[5:], expected)
        else:
            got = session.key(keys, expected)
        texts = [u.text for u in got]
        mine = [u.text for u in got if u.voice == PROGRAM]
        theirs = [u.text for u in got if u.voice == ORCA]
        # Each voice in its order; which of the two comes first is the
        # speech server's business.
        want_mine = [e[1] for e in expected if isinstance(e, tuple)]
        want_theirs = [e for e in expected if not isinstance(e, tuple)]
        heard_theirs = theirs if FRAME in want_theirs else [t for t in theirs if t != FRAME]
        problems = []
        if mine != want_mine or heard_theirs != want_theirs:
            problems.append("expected %r" % expected)
        if any(re.search(r"\bpanel\b", t) for t in texts):
            problems.append("an unnamed panel is heard")
        both = [t for t in mine if any(t in o for o in theirs)]
        if both:
            problems.append("heard from both the program and Orca: %r" % both)
        if keys in ("Down", "Up", "Home", "End", "Page_Down", "Page_Up"):
            bare = [t for t in theirs if t in lists]
            if bare:
                problems.append("a move is heard as the list's name, not its row: %r" % bare)
        logged = session.orca_logged()
        missing = [t for t in theirs if t not in logged]
        if missing:
            problems.append("Orca's own log does not have %r (it has %r)" % (missing, logged))
        check(not problems, "%s: heard %r%s" % (what, got, "".join("; " + p for p in problems)))


def finish(session):
    """The checks of the whole walk; returns the exit status."""
    bad = session.speech.foreign_cancels()
    check(not bad, "the program's speech cancels only its own (%r)" % bad)
    if failures:
        print("%d failure(s); the session's files: %s" % (len(failures), session.folder), flush=True)
        return 1
    return 0


def run(walk_fn, program, *args):
    """Runs `walk_fn(session, *args)` in a session and gives the exit status;
    without Orca the walk is skipped."""
    if not shutil.which("orca") or not shutil.which("xdotool") or not shutil.which("openbox"):
        print("skipped: needs orca, xdotool and openbox (scripts/deps.sh)")
        return SKIP
    with Session(program) as session:
        try:
            walk_fn(session, *args)
        except Exception as e:  # a broken step must not hide what the others found
            check(False, "the walk stopped: %s: %s" % (type(e).__name__, e))
        status = finish(session)
    return status


if __name__ == "__main__":
    sys.exit("orca_session.py is a module for the walks")
