"""A private desktop with the Orca screen reader, for tests that listen to it.

Each desk has its own Xvfb, openbox, session bus, accessibility bus and home
(HOME and the XDG folders), so Orca's settings and speech-dispatcher's are
the desk's own; Orca runs in a PID namespace of its own, since it refuses to
start beside another process named orca. Orca's debug log is written to a
pseudo-terminal, where Python writes line by line, so that the test reads
what Orca says while it says it (to a file Orca writes it only at exit).
"""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import tempfile
import sys
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# How long to wait for an event that is due; generous, since the machines
# are shared and noisy.
PATIENCE = 60.0
# How long a step that is known to differ may take to show what it will:
# it proves nothing, so it does not wait the whole patience.
KNOWN_DIFFERENCE_GRACE = 8.0

SPEECH_DISPATCHER_CONFIG = """\
AudioOutputMethod "libao"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
"""

# A line of Orca's log that starts an entry: "HH:MM:SS.ffffff - text"; the
# further lines of a timed entry are indented by the width of the time.
ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d+ - (.*)$")
CONTINUATION = " " * 18
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?\s*$", re.DOTALL)
# The lines with which Orca ends its handling of an input or object event.
HANDLED = re.compile(r"^\^\^\^\^\^ PROCESS ")


class DeskError(Exception):
    pass


def wait_until(condition, what, patience=PATIENCE):
    """Asks condition again until it holds; DeskError naming what when it does not."""
    deadline = time.monotonic() + patience
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise DeskError("gave up waiting for " + what)
        time.sleep(0.05)


class OrcaLog:
    """Orca's debug log as it is written, in entries (an entry may span lines)."""

    def __init__(self, master_fd):
        self._fd = master_fd
        self._entries = []
        self._partial = b""
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                ready, _, _ = select.select([self._fd], [], [], 0.5)
                if not ready:
                    continue
                chunk = os.read(self._fd, 65536)
            except OSError:  # the terminal closed: Orca is gone
                return
            if not chunk:
                return
            self._take(chunk)

    def _take(self, chunk):
        data = self._partial + chunk.replace(b"\r\n", b"\n")
        *lines, self._partial = data.split(b"\n")
        with self._changed:
            for raw in lines:
                line = raw.decode("utf-8", "replace")
                match = ENTRY.match(line)
                if line.startswith(CONTINUATION) and self._entries:
                    self._entries[-1] += "\n" + line
                else:
                    self._entries.append(match.group(1) if match else line)
            self._changed.notify_all()

    def mark(self):
        """Where the log is now; later searches start from a mark."""
        with self._changed:
            return len(self._entries)

    def entries(self, start=0, end=None):
        with self._changed:
            return list(self._entries[start:end])

    def wait_for(self, pattern, start, patience=PATIENCE):
        """Index of the first entry at or after start that matches; None when none comes."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + patience
        with self._changed:
            index = start
            while True:
                while index < len(self._entries):
                    if regex.search(self._entries[index]):
                        return index
                    index += 1
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(min(left, 0.5))

    def wait_all(self, patterns, start, patience=PATIENCE):
        """Waits for each pattern in turn; the index after the entry of the last,
        or None when one never came. A tuple in patterns is a group whose
        entries may come in any order: Orca may deal with a key's release
        before or after the focus change the key brought. The pattern after a
        group is looked for from the group's last entry on, which it may be
        itself: the end of Orca's handling of a key is such an entry."""
        deadline = time.monotonic() + patience
        index = start
        for pattern in patterns:
            if isinstance(pattern, tuple):
                latest = index
                for member in pattern:
                    found = self.wait_for(member, index, max(0.0, deadline - time.monotonic()))
                    if found is None:
                        return None
                    latest = max(latest, found)
                index = latest
            else:
                found = self.wait_for(pattern, index, max(0.0, deadline - time.monotonic()))
                if found is None:
                    return None
                index = found + 1
        return index

    def speech(self, start, end=None):
        """The utterances Orca spoke in entries [start, end)."""
        spoken = []
        for entry in self.entries(start, end):
            match = SPEECH.search(entry)
            if match and entry.startswith("SPEECH OUTPUT"):
                # The log indents the continuation lines of a long utterance.
                spoken.append(match.group(1).replace("\n" + CONTINUATION, "\n"))
        return spoken


def normalise(utterances):
    """One string for a step's words: white space collapsed, empty ones dropped."""
    words = (" ".join(text.split()) for text in utterances)
    return " | ".join(w for w in words if w)


class Desk:
    """A private desktop; close() (or the with-block) stops all it started."""

    def __init__(self, name):
        self.name = name
        self.root = tempfile.mkdtemp(prefix="orca-%s-" % name)
        self._processes = []
        self.log = None
        self.env = self._private_environment()
        try:
            self._start_desktop()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _private_environment(self):
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("AT_SPI", "DBUS_", "XDG_", "WAYLAND", "GTK_", "SPEECHD"))
        }
        for key in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                    "XDG_CACHE_HOME"):
            folder = os.path.join(self.root, key.lower())
            os.makedirs(folder, mode=0o700)
            env[key] = folder
        config = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as out:
            out.write(SPEECH_DISPATCHER_CONFIG)
        # Orca's option to speak a tooltip as it shows (off by default): what
        # a low-vision user resting the pointer on a button turns on.
        orca_data = os.path.join(env["XDG_DATA_HOME"], "orca")
        os.makedirs(orca_data)
        with open(os.path.join(orca_data, "orca-customizations.py"), "w") as out:
            out.write("import orca.settings\norca.settings.presentToolTips = True\n")
        env["SWIVLET_BACKEND"] = "x11"
        env["LC_ALL"] = "C.UTF-8"
        env.pop("DISPLAY", None)
        env.pop("NO_AT_BRIDGE", None)
        return env

    def _spawn(self, argv, **kwargs):
        log = open(os.path.join(self.root, os.path.basename(argv[0]) + ".out"), "ab")
        kwargs.setdefault("stdout", log)
        kwargs.setdefault("stderr", log)
        process = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, **kwargs)
        log.close()
        self._processes.append(process)
        return process

    def _start_desktop(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                     "-screen", "0", "1024x768x24"], pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            raise DeskError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        # The pointer rests far from where the windows go until a step moves it.
        self.xdotool("mousemove", "1010", "750")
        self._spawn(["openbox", "--config-file", "/dev/null"])
        wait_until(lambda: "window id" in self._root_property("_NET_SUPPORTING_WM_CHECK"),
                   "openbox to manage the screen")
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise DeskError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until(lambda: "unix:" in self._root_property("AT_SPI_BUS"),
                   "the accessibility bus to be announced")
        self.env["AT_SPI_BUS_ADDRESS"] = self._root_property("AT_SPI_BUS").split('"')[1]
        # A desktop whose user turned accessibility on, so that programs come
        # onto the bus before the screen reader starts, as it finds them there.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                        "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                       env=self.env, check=True, capture_output=True, timeout=PATIENCE)

    def _root_property(self, name):
        result = subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True,
                                text=True)
        return result.stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                       timeout=PATIENCE)

    def start_program(self, argv, title, application):
        """Starts the program and waits until its window shows and the program
        stands on the accessibility bus with it."""
        self._spawn(argv)
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "^%s$" % re.escape(title)], env=self.env,
                               capture_output=True, text=True, timeout=PATIENCE)
        self.window = found.stdout.split()[0]
        wait_until(lambda: self._on_bus(application, title),
                   "%s to stand on the accessibility bus" % application)

    def _on_bus(self, application, title):
        # In a process of its own: libatspi connects once, to the bus that its
        # environment names, and tests may run desks side by side.
        probe = subprocess.run([sys.executable, __file__, "--on-bus", application, title],
                               env=self.env, capture_output=True, timeout=PATIENCE)
        return probe.returncode == 0

    def start_orca(self):
        """Starts Orca and waits until it has presented what it found at start."""
        master, slave = pty.openpty()
        # Both ends stay open for the desk's life: with no process holding the
        # slave end, reading the master fails before Orca opens it.
        self._terminal = (master, slave)
        self.log = OrcaLog(master)
        start = self.log.mark()
        self._orca = self._spawn(
            ["unshare", "--fork", "--pid", "--mount-proc", "--kill-child=SIGKILL",
             "orca", "--debug-file", os.ttyname(slave)])
        if self.log.wait_for(r"ORCA: Starting ATSPI registry", start) is None:
            raise DeskError("Orca did not start; see %s" % self.root)

    def press_key(self, key):
        # Through XTEST to the focused window, as a keyboard types (with
        # --window xdotool would send a synthetic event, which toolkits ignore).
        self.xdotool("key", key)

    def _on_screen(self, x, y):
        """(x, y) of the window's client area on the screen."""
        shown = subprocess.run(["xwininfo", "-id", self.window], env=self.env,
                               capture_output=True, text=True, check=True).stdout
        left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", shown).group(1))
        top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", shown).group(1))
        return str(left + x), str(top + y)

    def rest_pointer(self, x, y):
        """Moves the pointer onto the window at (x, y), client coordinates."""
        # Through XTEST, as a mouse moves: toolkits may take the pointer's
        # jumps (a warp, which xdotool's --window gives) for no motion at all.
        # A step further follows, since a hint's wait starts on motion inside.
        self.xdotool("mousemove", *self._on_screen(x - 1, y))
        self.xdotool("mousemove", *self._on_screen(x, y))

    def click(self, x, y):
        self.xdotool("mousemove", *self._on_screen(x, y), "click", "1")

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.send_signal(signal.SIGKILL if process.args[0] == "unshare"
                                    else signal.SIGTERM)
        for process in reversed(self._processes):
            try:
                process.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._processes = []
        for fd in getattr(self, "_terminal", ()):
            os.close(fd)
        self._terminal = ()
        if os.environ.get("ORCA_KEEP_DESK"):
            if self.log is not None:
                with open(os.path.join(self.root, "orca-debug.log"), "w") as out:
                    out.write("\n".join(self.log.entries()))
            print("desk %s kept in %s" % (self.name, self.root))
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def stands_on_bus(application, title):
    """Whether the application shows a window of that title on the bus."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != application:
            continue
        for j in range(app.get_child_count()):
            child = app.get_child_at_index(j)
            if child is not None and child.get_name() == title:
                return True
    return False


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--on-bus":
        sys.exit(0 if stands_on_bus(sys.argv[2], sys.argv[3]) else 1)
    sys.exit("usage: orca_desk.py --on-bus APPLICATION TITLE")
