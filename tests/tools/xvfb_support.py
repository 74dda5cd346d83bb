"""What the X server checks of the demo programs share: an Xvfb of their own on a free display,
and waiting for a file the demo writes."""

import os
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


def wait_for(path, seconds=30):
    """True once the file exists, false when the time is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.exists(path):
            return True
        time.sleep(0.05)
    return False
