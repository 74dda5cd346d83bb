"""What the X server checks of the demo programs share: an Xvfb of their own on a free display,
waiting for a file the demo writes, ImageMagick's count of differing pixels and the closing report."""

import os
import shutil
import subprocess
import time


def start_xvfb(screen="800x600x24"):
    """Starts Xvfb on the display it picks itself; answers the process and ":N", or None for the
    display when the server did not start (the process is then waited for by the caller)."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp"],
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


def wait_for(path, seconds=30):
    """True once the file exists, false when the time is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False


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
