"""The real program beside a real Orca, everything either of them says caught
as text. Used by the walks run through `with-orca.sh`, which gives them a
private display, session bus, accessibility bus and home folder.

A private speech-dispatcher has two voices that write to one file: the
program's own speech lands on the default voice "program", and Orca is told
to use the voice "orca". Both share one queue, as they do for a user. Each
voice takes as long as a text would take to speak, so speech that one cuts
off shows as a text that started and never ended.

Keys go in with xdotool; after each key the session waits until Orca and the
voices have gone quiet, and what was said meanwhile is the answer to it.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CPS = 40  # how many characters a voice speaks a second

PROGRAM, ORCA = "program", "orca"


class Utterance:
    def __init__(self, pid, start, voice, text):
        self.pid, self.start, self.voice, self.text = pid, start, voice, text
        self.end = None

    @property
    def cut_off(self):
        return self.end is None and time.time() > self.start + len(self.text) / CPS + 2

    def __repr__(self):
        return "%s: %r%s" % (self.voice, self.text, " (cut off)" if self.end is None else "")


def _wait(fn, timeout, step=0.05):
    end = time.time() + timeout
    while True:
        v = fn()
        if v or time.time() >= end:
            return v
        time.sleep(step)


class SpeechServer:
    """A private speech-dispatcher with the two capture voices."""

    def __init__(self, folder):
        self.folder = folder
        self.capture = os.path.join(folder, "speech.tsv")
        self.socket = os.path.join(folder, "sock")
        self.proc = None
        open(self.capture, "w").close()

    def start(self):
        conf = os.path.join(self.folder, "conf")
        home = os.path.join(self.folder, "speechd-home")
        for d in (conf + "/modules", home, self.folder + "/log", self.folder + "/run"):
            os.makedirs(d, exist_ok=True)
        # The server opens its audio even though no voice plays anything.
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write('LogLevel 4\nLogDir "%s/log"\nDisableAutoSpawn\nAudioOutputMethod "alsa"\n'
                    'AddModule "program" "sd_generic" "program.conf"\n'
                    'AddModule "orca" "sd_generic" "orca.conf"\n'
                    'DefaultModule program\nDefaultLanguage "en"\n' % self.folder)
        unit = "\037"  # a character no text holds: texts arrive whole
        for voice in (PROGRAM, ORCA):
            with open(os.path.join(conf, "modules", voice + ".conf"), "w") as f:
                f.write('GenericExecuteSynth "\'%s/voice.sh\' %s \'%s\' %d \\\'$DATA\\\'"\n'
                        'GenericMaxChunkLength 1000000\nGenericDelimiters "%s"\n'
                        'GenericStripPunctChars "%s"\nGenericLanguage "en" "en" "utf-8"\n'
                        'AddVoice "en" "MALE1" "%s"\nDefaultVoice "%s"\n'
                        % (HERE, voice, self.capture, CPS, unit, unit, voice, voice))
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=self.folder + "/run",
                   XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
                   TMPDIR=self.folder)
        for attempt in range(3):
            if os.path.exists(self.socket):
                os.unlink(self.socket)
            log = open(os.path.join(self.folder, "log", "server.out"), "a")
            self.proc = subprocess.Popen(
                ["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", self.socket,
                 "-C", conf, "-P", self.folder + "/run/speechd.pid", "-L", self.folder + "/log"],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            if _wait(self._answers, 10, 0.1):
                return "unix_socket:" + self.socket
            self.stop()
        raise RuntimeError("the private speech-dispatcher did not start")

    def _answers(self):
        if self.proc.poll() is not None or not os.path.exists(self.socket):
            return False
        try:
            s = socket.socket(socket.AF_UNIX)
            s.settimeout(5)
            s.connect(self.socket)
            s.sendall(b"QUIT\r\n")
            ok = s.recv(3) == b"231"
            s.close()
            return ok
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
        """Some text has started and is neither over nor cut off."""
        return any(u.end is None and not u.cut_off for u in self.utterances())

    def log_text(self):
        out = []
        for name in sorted(os.listdir(self.folder + "/log")):
            with open(os.path.join(self.folder, "log", name), errors="replace") as f:
                out.append(f.read())
        return "\n".join(out)


class Session:
    """Orca and the program on the display of with-orca.sh.

    `heard()` after `key()` gives what was said since that key."""

    def __init__(self, program, args=(), work=None, settle=1.2):
        self.folder = work or os.environ["VP_ORCA_WORK"]
        os.makedirs(self.folder, exist_ok=True)
        self.program_path, self.args, self.settle = program, list(args), settle
        self.speech = SpeechServer(self.folder)
        self.orca = self.app = self.wm = None
        self.mark = 0
        self.debug_file = os.path.join(self.folder, "orca-debug.txt")

    # ---- start and stop ----

    def __enter__(self):
        try:
            self._start_window_manager()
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
        for proc in (self.app, self.orca, self.wm):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.speech.stop()

    def _env(self):
        return dict(os.environ, SPEECHD_ADDRESS=self.address, GTK_A11Y="atspi", NO_AT_BRIDGE="0",
                    VANDREL_UPDATE_URL="", VANDREL_ERROR_REPORT_URL="", ALSOFT_DRIVERS="null")

    def _start_window_manager(self):
        """As on a user's desktop, a window that opens gets the keyboard."""
        log = open(os.path.join(self.folder, "wm.out"), "w")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log,
                                   stdin=subprocess.DEVNULL)
        managing = lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        if not _wait(lambda: managing() or self.wm.poll() is not None, 30, 0.1) or self.wm.poll() is not None:
            raise RuntimeError("the window manager did not start")

    def _start_orca(self):
        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs, exist_ok=True)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            f.write('{"general": {"speechServerInfo": ["%s", "%s"]}, '
                    '"profiles": {"default": {"profile": ["Default", "default"]}}, '
                    '"pronunciations": {}, "keybindings": {}}' % (ORCA, ORCA))
        log = open(os.path.join(self.folder, "orca.out"), "w")
        self.orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "run-orca.py"), prefs,
                                      self.debug_file], env=self._env(), stdout=log, stderr=log,
                                     stdin=subprocess.DEVNULL)
        # Orca greets once it listens; after that it hears every window.
        if not _wait(lambda: self._said(ORCA) or self.orca.poll() is not None, 60, 0.1) \
                or self.orca.poll() is not None:
            raise RuntimeError("Orca did not start:\n" + self._tail(os.path.join(self.folder, "orca.out")))
        self.wait_quiet()
        self.mark = len(self.speech.utterances())

    def start_program(self, args=None, cwd=None):
        """Starts the program; returns what was said until it went quiet."""
        home = os.environ["HOME"]
        args = self.args if args is None else args
        log = open(os.path.join(self.folder, "program.out"), "a")
        self.app = subprocess.Popen([self.program_path] + list(args), cwd=cwd or home, env=self._env(),
                                    stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        if not _wait(lambda: self.window() or self.app.poll() is not None, 30, 0.1) or self.app.poll() is not None:
            raise RuntimeError("the program showed no window")
        self._wait_spoken()
        return self.heard()

    # ---- keys and windows ----

    def windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                             capture_output=True, text=True).stdout
        return [int(w) for w in out.split()]

    def window(self):
        w = self.windows()
        return w[-1] if w else None

    def focused_window(self):
        out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        return int(out) if out.isdigit() else None

    def key(self, *keys, window=None):
        """Presses the keys (xdotool names) on the program's window, one by
        one, and waits for quiet after the last. Returns what was heard."""
        self.mark = len(self.speech.utterances())
        self.debug_mark = os.path.getsize(self.debug_file)
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            # Orca sees every key the program gets, before the program acts.
            _wait(lambda: self._debug_since().count("KEYBOARD_EVENT:  type=ATSPI_KEY_PRESSED_EVENT") > 0, 10)
            self.debug_mark = os.path.getsize(self.debug_file)
        self._wait_spoken()
        return self.heard()

    def type_text(self, text):
        self.mark = len(self.speech.utterances())
        subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)
        self._wait_spoken()
        return self.heard()

    # ---- what was said ----

    def _debug_since(self):
        with open(self.debug_file, errors="replace") as f:
            f.seek(self.debug_mark)
            return f.read()

    def _said(self, voice=None):
        return [u for u in self.speech.utterances() if voice is None or u.voice == voice]

    def _quiet_for(self, seconds):
        """Nothing new from Orca's log or either voice for that long."""
        sizes = lambda: (os.path.getsize(self.debug_file), os.path.getsize(self.speech.capture))
        last, since = sizes(), time.time()
        while time.time() - since < seconds:
            time.sleep(0.1)
            now = sizes()
            if now != last or self.speech.speaking():
                last, since = now, time.time()
        return True

    def wait_quiet(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            if self._quiet_for(self.settle):
                return True
        return False

    def _wait_spoken(self):
        self.wait_quiet()

    def heard(self):
        return self.speech.utterances()[self.mark:]

    @staticmethod
    def _tail(path, n=4000):
        try:
            with open(path, errors="replace") as f:
                return f.read()[-n:]
        except OSError:
            return ""

    def orca_output(self):
        """Orca's debug log's record of what it said since the last key."""
        return re.findall(r"SPEECH OUTPUT: '(.*)'", self._debug_since())
