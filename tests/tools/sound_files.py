"""Sound files for the tool checks: made by sox, described by soxi, read as numpy frames."""
import subprocess
import wave

import numpy as np


def sox(*args):
    subprocess.run(["sox", *args], check=True)


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()


def frames(path):
    """The samples of a 16-bit WAVE file as 32-bit integers, frames by channels (read without sox)."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()).astype(np.int32)
