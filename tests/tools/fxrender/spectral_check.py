#!/usr/bin/python3
"""The spectral engine against numpy, scipy and sox, on files through spectral_tool:
- RealFftForward equals numpy.fft.rfft (N 256 to 16384), CcsFftInverse numpy.fft.irfft, and the
  radix-4/2 FFT rfft (N 2 to 2^19), within 1e-5 of the spectrum's largest magnitude;
- kind 4 (no frame processing) in precision modes 3, 4, 6, 9 and 11 gives sox's white noise back
  delayed by the latency it prints, within -80 dB after the start;
- the FFT filter's curve |H| of scipy's 4th-order Butterworth band-pass 500-4000 Hz at the bins'
  frequencies, on sox white noise: the transfer (scipy csd over welch) within 0.5 dB of |freqz|
  wherever |H| is above -30 dB, in filter modes 2 (gain curve) and 3 (target over reference);
- the dehisser (strength 100, mix 30) on tones of 300 and 700 Hz under -40 dBFS hiss: below 3 kHz
  the power (scipy welch) within 0.5 dB of sox's lowpass 4000 of the same input, above 6 kHz at
  least 15 dB below the input's;
- a 10-frame morph from a flat start to that curve: the first frames pass more than the curve, and
  from frame 10 on the transfer is the curve's within 0.5 dB and stays there.
Usage: spectral_check.py SPECTRAL_TOOL   (exits 0 with "SKIP" when sox is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal

TOOL = sys.argv[1]
RATE = 44100
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def tool(*args):
    r = subprocess.run([TOOL, *map(str, args)], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"spectral_tool {' '.join(map(str, args))}: {r.stderr}")
    return r.stdout


def transforms(work):
    rng = np.random.default_rng(5)
    src, dst = os.path.join(work, "in.f32"), os.path.join(work, "out.f32")

    def run(how, n, blocks, reference, width, tolerance):
        blocks.astype("<f4").tofile(src)
        tool(how, n, src, dst)
        got = np.fromfile(dst, "<f4").astype(np.float64).reshape(-1, width)
        if how != "inverse":
            got = got[:, 0::2] + 1j * got[:, 1::2]
        error = np.max(np.abs(got - reference)) / np.max(np.abs(reference))
        check(error <= tolerance, f"{how} N={n}: largest error {error:.2e} of the largest value (at most {tolerance:g})")

    for n in (256, 1024, 2048, 4096, 16384):
        x = rng.uniform(-1, 1, (3, n))
        run("forward", n, x, np.fft.rfft(x), n + 2, 1e-5)
        spectrum = np.fft.rfft(x)
        packed = np.empty((3, n + 2))
        packed[:, 0::2], packed[:, 1::2] = spectrum.real, spectrum.imag
        run("inverse", n, packed, np.fft.irfft(spectrum, n), n, 1e-5)
    for order in range(1, 20):
        n = 1 << order
        x = rng.uniform(-1, 1, (1, n))
        run("radix", n, x, np.fft.rfft(x), n + 2, 1e-5)


def noise(work, seconds, amplitude):
    path = os.path.join(work, "noise.f32")
    subprocess.run(["sox", "-D", "-n", "-r", str(RATE), "-c", "1", "-e", "floating-point", "-b", "32", "-t", "raw",
                    path, "synth", str(seconds), "whitenoise", "vol", str(amplitude)], check=True, timeout=60)
    return path, np.fromfile(path, "<f4").astype(np.float64)


def identity(work):
    path, x = noise(work, 3, 0.5)
    out = os.path.join(work, "stream.f32")
    for mode in (3, 4, 6, 9, 11):
        latency = int(tool("stream", 4, mode, 1024, path, out).split()[1])
        y = np.fromfile(out, "<f4").astype(np.float64)
        a, b = x[:len(x) - latency], y[latency:]
        skip = 4096
        residual = 10 * np.log10(np.sum((b[skip:] - a[skip:]) ** 2) / np.sum(a[skip:] ** 2))
        check(residual <= -80, f"kind 4, mode {mode}: the input back {latency} samples late within {residual:.1f} dB")


def band_curve():
    b, a = signal.butter(4, [500, 4000], "bandpass", fs=RATE)
    freqs = np.arange(2050) * RATE / 2048
    _, h = signal.freqz(b, a, worN=freqs[:1025], fs=RATE)
    curve = np.ones(2050)
    curve[:1025] = np.abs(h)
    return curve, b, a


def transfer(x, y):
    f, pxy = signal.csd(x, y, fs=RATE, nperseg=4096)
    _, pxx = signal.welch(x, fs=RATE, nperseg=4096)
    return f, np.abs(pxy / pxx)


def filters(work):
    path, x = noise(work, 10, 0.5)
    curve, b, a = band_curve()
    curve_path = os.path.join(work, "curve.f32")
    curve.astype("<f4").tofile(curve_path)
    out = os.path.join(work, "filtered.f32")
    for mode in (2, 3):
        latency = int(tool("stream", 1, 3, 1024, path, out, curve_path, mode).split()[1])
        y = np.fromfile(out, "<f4").astype(np.float64)[latency:]
        f, t = transfer(x[4096:len(y)], y[4096:])
        _, h = signal.freqz(b, a, worN=f, fs=RATE)
        inside = 20 * np.log10(np.abs(h)) > -30
        worst = np.max(np.abs(20 * np.log10(t[inside]) - 20 * np.log10(np.abs(h[inside]))))
        check(worst <= 0.5, f"FFT filter mode {mode}: the transfer within {worst:.2f} dB of |freqz| above -30 dB")
    # The morph: 10 frames of 683 samples from a flat start.
    latency = int(tool("morph", 10, path, out, curve_path).split()[1])
    y = np.fromfile(out, "<f4").astype(np.float64)[latency:]
    early = slice(0, 3 * 683)
    late = slice(11 * 683 + 2048, len(y))
    f, t = transfer(x[late], y[late])
    _, h = signal.freqz(b, a, worN=f, fs=RATE)
    inside = 20 * np.log10(np.abs(h)) > -30
    worst = np.max(np.abs(20 * np.log10(t[inside]) - 20 * np.log10(np.abs(h[inside]))))
    check(worst <= 0.5, f"the morph from frame 10 on: the transfer within {worst:.2f} dB of the curve")
    stop = np.abs(np.fft.rfftfreq(2048, 1 / RATE) - 10000) < 2000  # where the curve stops
    e_early = np.mean(np.abs(np.fft.rfft(y[early][:2048])[stop]) ** 2)
    e_late = np.mean(np.abs(np.fft.rfft(y[late][:2048])[stop]) ** 2)
    check(e_early > 10 * e_late, f"the morph starts flat: {10 * np.log10(e_early / e_late):.1f} dB more above 8 kHz first")


def dehisser(work):
    tones, hiss, mixed = (os.path.join(work, n) for n in ("tones.f32", "hiss.f32", "hissy.f32"))
    raw = ["-r", str(RATE), "-c", "1", "-e", "floating-point", "-b", "32", "-t", "raw"]
    subprocess.run(["sox", "-D", "-n", *raw, tones, "synth", "6", "sine", "300", "sine", "700", "remix", "1,2",
                    "vol", "0.25"], check=True, timeout=60)
    subprocess.run(["sox", "-D", "-n", *raw, hiss, "synth", "6", "whitenoise", "vol", "0.0173"], check=True,
                   timeout=60)  # a uniform noise of that peak has an RMS of -40 dBFS
    subprocess.run(["sox", "-D", "-m", "-v", "1", *raw, tones, "-v", "1", *raw, hiss, *raw, mixed], check=True,
                   timeout=60)
    x = np.fromfile(mixed, "<f4").astype(np.float64)
    low = os.path.join(work, "lowpass.f32")
    subprocess.run(["sox", "-D", *raw, mixed, *raw, low, "lowpass", "4000"], check=True, timeout=60)
    theirs = np.fromfile(low, "<f4").astype(np.float64)
    out = os.path.join(work, "dehissed.f32")
    latency = int(tool("dehiss", 100, 30, mixed, out).split()[1])
    y = np.fromfile(out, "<f4").astype(np.float64)[latency:]
    span = slice(RATE, len(y) - RATE)
    f, p_in = signal.welch(x[span], fs=RATE, nperseg=4096)
    _, p_ours = signal.welch(y[span], fs=RATE, nperseg=4096)
    _, p_sox = signal.welch(theirs[span], fs=RATE, nperseg=4096)
    below, above = f < 3000, f > 6000
    db = lambda p, band: 10 * np.log10(np.sum(p[band]))  # noqa: E731
    check(abs(db(p_ours, below) - db(p_sox, below)) <= 0.5,
          f"dehisser below 3 kHz: {db(p_ours, below):.2f} dB beside sox lowpass's {db(p_sox, below):.2f} dB")
    check(db(p_in, above) - db(p_ours, above) >= 15,
          f"dehisser above 6 kHz: {db(p_in, above) - db(p_ours, above):.1f} dB down")


def main():
    np.seterr(divide="ignore")  # |H| is 0 at DC: its -inf dB lies outside every band compared
    if not shutil.which("sox"):
        print("SKIP: sox is not installed")
        return 0
    with tempfile.TemporaryDirectory() as work:
        transforms(work)
        identity(work)
        filters(work)
        dehisser(work)
    print("FAILED:" if failures else "all checks passed", "; ".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
