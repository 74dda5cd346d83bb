"""What the X server checks of the demo programs share: an Xvfb of their own on a free display,
the demo run with its output read while it runs and its exit status judged, waiting for a file the
demo writes, ImageMagick's count of differing pixels and the closing report."""

import os
import shutil
import signal
import subprocess
import threading
import time


def start_xvfb(screen="800x600x24"):
    """Starts Xvfb on the display it picks itself; answers the process and ":N", or None for the
    display when the server did not start (the process is then waited for by the caller).
    -noreset: without it the server resets whenever its last client leaves, and a check's short
    xdotool call that was the only client for a moment would take the demo's connection with it."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp",
                             "-noreset"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 64)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    return xvfb, (":" + number.decode().strip()) if number.strip() else None


# SDL2 on Linux first opens an OpenGL window to decide whether a window's pixels go through a GL
# texture; on Xvfb only Mesa's software driver answers and the answer is always no. Saying no
# beforehand gives the same framebuffer without loading and unloading Mesa's driver, whose kept
# blocks LeakSanitizer would report at exit with the driver already unmapped (no name to suppress).
X_DISPLAY_ENV = {"SDL_VIDEODRIVER": "x11", "SDL_FRAMEBUFFER_ACCELERATION": "0"}


def start_display(tools=("Xvfb", "xdotool"), screen="800x600x24"):
    """A check's X server and the environment that shows the demo's windows on it; (None, None)
    after saying why the check is skipped (a tool not installed, a server that did not start)."""
    for tool in tools:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return None, None
    xvfb, display = start_xvfb(screen)
    if not display:
        print("SKIP: Xvfb did not start")
        xvfb.wait()
        return None, None
    env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
    env.pop("MOVANTO_HEADLESS", None)
    return xvfb, env


# The first line of a report by a sanitizer or by the test programs' real-time checker. A program
# under ThreadSanitizer, or one the check stops, ends without the report's exit status, so every
# program's standard error is read for them, whatever its end.
REPORT_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                "ThreadSanitizer: ", "runtime error: ", "*** real-time checker")


def sanitizer_report(err):
    """The first lines of the first report in a program's standard error, or None."""
    lines = (err or "").splitlines()
    first = next((i for i, line in enumerate(lines) if any(mark in line for mark in REPORT_MARKS)), None)
    if first is None:
        return None
    if first > 0 and lines[first - 1].startswith("=="):
        first -= 1
    return lines[first:first + 40]


def report_problem(name, err):
    """What failed when a program's standard error holds a report, else None."""
    shown = sanitizer_report(err)
    return None if shown is None else f"{name} reported" + "".join("\n    " + line[:300] for line in shown)


def exit_problem(name, code, err):
    """None when the program ended with 0 and reported nothing; else what failed: the first lines of
    a report in its standard error (sanitizer_report), or the status and the last lines."""
    shown = sanitizer_report(err)
    if shown is None:
        if code == 0:
            return None
        shown = (err or "").splitlines()[-10:]
    return f"{name} ended with {code}" + "".join("\n    " + line[:300] for line in shown)


class Demo:
    """A demo program whose standard output and error are read on threads of their own from its
    start: one writing more than a pipe holds (a sanitizer's reports run to megabytes) would
    otherwise stop in the middle of the check, which reads them only once the program ended.
    `on_line`, when given, is called on the reading thread with each line of standard output."""

    def __init__(self, command, env, on_line=None):
        self.name = os.path.basename(command[0])
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, errors="replace")
        self._out, self._err = [], []
        self.killed = False  # stopped by the check, so its exit status says nothing
        self._readers = [threading.Thread(target=self._drain, args=(self.process.stdout, self._out, on_line),
                                          daemon=True),
                         threading.Thread(target=self._drain, args=(self.process.stderr, self._err, None),
                                          daemon=True)]
        for reader in self._readers:
            reader.start()

    @staticmethod
    def _drain(pipe, into, on_line):
        for line in pipe:
            into.append(line)
            if on_line:
                on_line(line)
        pipe.close()

    @property
    def returncode(self):
        return self.process.returncode

    def poll(self):
        return self.process.poll()

    def wait(self, timeout=None):
        """The exit status once the program ended and its output was read in full (raises
        subprocess.TimeoutExpired like Popen.wait)."""
        code = self.process.wait(timeout)
        for reader in self._readers:
            reader.join(10)
        return code

    def communicate(self, timeout=None):
        """Standard output and error once the program ended."""
        self.wait(timeout)
        return self.out(), self.err()

    def out(self):
        """The standard output read so far."""
        return "".join(self._out)

    def err(self):
        return "".join(self._err)

    def stop(self):
        """Kills the program if it still runs, and waits for it."""
        if self.process.poll() is None:
            self.process.kill()
            self.killed = True
        self.wait()

    def problem(self):
        """After wait: None when the program ended with 0 and reported nothing, else what failed
        (exit_problem); for a program the check stopped, only a report in its standard error."""
        if self.killed:
            return report_problem(self.name, self.err())
        return exit_problem(self.name, self.process.returncode, self.err())


def judge(status, demos):
    """A check's exit status with its demos' ends judged: each demo that ended by itself with
    another status than 0, and each that reported (sanitizer_report), is a failure (printed),
    whatever the check found."""
    problems = [demo.problem() for demo in demos if demo.poll() is not None]
    problems = [p for p in problems if p]
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else status


def run_tool(command, env, timeout=60):
    """Runs a program to its end (output captured); answers the completed process and None, or
    what failed when it did not end with 0 (exit_problem) or ran out of time."""
    try:
        done = subprocess.run(command, env=env, capture_output=True, text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, f"{os.path.basename(command[0])} did not end within {timeout} s"
    return done, exit_problem(os.path.basename(command[0]), done.returncode, done.stderr)


# A stopped wall clock (libfaketime) for runs whose output shows the time to the second; the
# monotonic clock the message loop and its timers use goes on. The sanitizer's runtime comes after
# the preloaded clock, which AddressSanitizer is told to accept.
FIXED_CLOCK = {"LD_PRELOAD": "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
               "FAKETIME": "2026-03-14 15:09:26", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


def fixed_clock(env):
    """env on the stopped clock, or None when libfaketime is not installed."""
    if not os.path.exists(FIXED_CLOCK["LD_PRELOAD"]):
        return None
    asan = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return dict(env, ASAN_OPTIONS=asan, **FIXED_CLOCK)


def run_checked(command, **options):
    """subprocess.run with the output captured as text; a report in the program's standard error
    (sanitizer_report) ends the check at once with it, whatever else the check would find."""
    done = subprocess.run(command, capture_output=True, text=True, errors="replace", **options)
    problem = report_problem(os.path.basename(command[0]), done.stderr)
    if problem:
        print("FAIL:", problem)
        raise SystemExit(1)
    return done


def end_demos(demos, xvfb):
    """Ends each demo still running with SIGTERM (killed when it does not end within 20 s), then the
    X server."""
    for d in demos:
        if d.poll() is None:
            d.process.send_signal(signal.SIGTERM)
            try:
                d.wait(timeout=20)
            except subprocess.TimeoutExpired:
                d.stop()
    xvfb.terminate()
    xvfb.wait()


def verdict(failures, demos):
    """Prints each failure, or "ok"; the exit status with the demos' ends judged (judge)."""
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return judge(1 if failures else 0, demos)


def make_movie(edit_program, work, env, seconds, script, tracks):
    """A movie file (work/film.ovq) that movanto-edit makes from a sox tone of the seconds
    (work/tone.wav, 48 kHz, stereo, 16 bits, half scale): script is its operations, with {wave}
    standing for the tone's path, on a new movie of the tracks. The movie's path, or None after
    printing what failed."""
    wave = os.path.join(work, "tone.wav")
    film = os.path.join(work, "film.ovq")
    path = os.path.join(work, "script.txt")
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", str(seconds), "sine", "440",
                    "vol", "0.5"], check=True)
    with open(path, "w") as f:
        f.write(script.format(wave=wave))
    _, problem = run_tool([edit_program, "--save", film, "new:%d" % tracks, path], env)
    if problem:
        print("FAIL:", problem)
        return None
    return film


def request_dump(demo, path, seconds=20):
    """The model dump a demo writes on SIGUSR1 to the path, or None when none came in time."""
    if os.path.exists(path):
        os.remove(path)
    demo.process.send_signal(signal.SIGUSR1)
    if not wait_for(path, seconds):
        return None
    with open(path) as f:
        return f.read()


def wait_for(path, seconds=30):
    """True once the file exists, false when the time is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


def key_to_closing_window(env, window, key):
    """xdotool's key to a window that closes on its press: xdotool ends on the error of sending the
    release to the window already gone, and the server keeps the key held, so the next program's
    first press of it reads as a repeat. The key is released on the server afterwards."""
    subprocess.run(["xdotool", "key", "--window", window, key], env=env, capture_output=True, timeout=20)
    subprocess.run(["xdotool", "keyup", key], env=env, capture_output=True, timeout=20)


def differing_pixels(a, b):
    """ImageMagick's count of pixels that differ between two pictures (compare -metric AE), or -1
    when it could not compare them."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    try:
        return int(float(r.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def report(failures):
    """Prints each failure and the verdict; answers the exit status."""
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0
