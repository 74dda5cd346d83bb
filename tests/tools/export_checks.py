"""What the outside checks of movanto-export share: recording failures, running a program with
the headless environment, the exit status at the end, and the JPEG-frame writer's settings block
read by its field table."""
import os
import struct
import subprocess
import sys

ENV = dict(os.environ, MOVANTO_HEADLESS="1", VIDEO_FORMAT="PAL")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=300, env=ENV)


def finish():
    if failures:
        print(len(failures), "failures")
        sys.exit(1)
    print("ok")


def jpeg_export_settings(block):
    """The JPEG-frame writer's settings block (136 bytes, little-endian) by its field table: kind
    and size at 0 and 4, width and height at 8 and 12, the frame rate (f64) at 16, the aspect ratio
    (f64) at 32; None for a block of another length."""
    if len(block) != 136:
        return None
    kind, size, width, height, rate = struct.unpack_from("<IIiid", block, 0)
    (aspect,) = struct.unpack_from("<d", block, 32)
    return {"kind": kind, "size": size, "width": width, "height": height, "rate": rate, "aspect": aspect}
