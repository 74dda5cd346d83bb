/*
 * Converts between spectrum data and screen positions: bins to x, levels to rows, dial and scroll
 * settings to the visible stretch, and label text to note names. The axis setups turn a parameter
 * block and a view rectangle into constants in a SpectrumAxes, and the mapping functions then read
 * those constants for each point. A setup must therefore run before any mapping, and both need the
 * same view, FFT length and frequency axis, because each axis kind fills only the fields it uses.
 * Bins are counted up to half the FFT length, and a frequency axis of 2 is logarithmic while other
 * values are linear.
 */
#include "DspNew/SpectrumViewScales.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace spectral {

namespace {

int32_t HalfLength(int32_t n) {
    return n / 2;
}

// Nearest integer, halves away from zero.
double Nearest(double v) {
    return std::round(v);
}

// The factor s spreads ln(1) to ln(h) over the view width, and logZoom stretches the visible part
// of that to the full width. The first visible bin so lands on the left edge and the last on the
// right. The floor of 1e-9 keeps the logarithm finite for bin 0. The visible bins must already be
// set.
void LogConstants(const SpectrumRect& view, double h, SpectrumAxes* a) {
    const double w = view.Width();
    const double s = h > 1 ? w / std::log(h) : 0.0;
    a->logFirst = static_cast<float>(s * std::log(std::max(1e-9, double(a->firstVisibleBin))));
    a->logLast = static_cast<float>(s * std::log(std::max(1e-9, double(a->lastVisibleBin))));
    a->logOne = 0;
    a->logWidth = static_cast<float>(w);
    const double span = double(a->logLast) - a->logFirst;
    a->logZoom = span != 0 ? static_cast<float>((a->logWidth - a->logOne) / span) : 1.0f;
}

void LevelConstants(int16_t axis, double divisor, double base, double scale, double offset, SpectrumAxes* a) {
    a->levelAxis = axis;
    a->levelDivisor = static_cast<float>(divisor);
    a->levelBase = static_cast<float>(base);
    a->levelScale = static_cast<float>(scale);
    a->levelOffset = static_cast<float>(offset);
}

// Here m is already a base-10 logarithm, while top is a plain level. In LevelToRow the base
// cancels out, so a level of 10^m sits on the bottom row and top reaches 790 / divisor of the
// height. With height 200, m = 1, top = 1000 and divisor 790, base is 100, scale 3950 and offset
// 0, and level 100 is drawn halfway up.
void DbConstants(double height, double m, double top, double divisor, SpectrumAxes* a) {
    // B = Hgt / (log10(top) / m - 1), L = B x 790 / (20 m), O = 20 m x L / D - B.
    const double base = height / (std::log10(top) / m - 1.0);
    const double scale = base * 790.0 / (20.0 * m);
    LevelConstants(2, divisor, base, scale, 20.0 * m * scale / divisor - base, a);
}

} // namespace

void SetupFilterFrequencyAxis(const SpectralParamBlock& b, const SpectrumRect& view, SpectrumAxes* a) {
    const int32_t n = b.fftLength > 0 ? b.fftLength : 1;
    const double h = HalfLength(n);
    // Zoom 1 to 1000 hides 0 to 95 percent of the octaves. With an FFT length of 2048 there are 10
    // octaves, so zoom 1000 shows half an octave, a ratio of 1.414 between last and first bin.
    if (b.frequencyAxis == 2) {
        const double zoom = b.zoomX > 0 ? b.zoomX : 1;
        a->zoomPercent = static_cast<float>(95.0 * std::log(zoom) / std::log(1000.0));
        a->totalOctaves = static_cast<float>(h > 0 ? std::log2(h) : 0.0);
        a->visibleOctaves = (100.0f - a->zoomPercent) * a->totalOctaves * 0.01f;
        a->spanRatio = static_cast<float>(std::exp2(double(a->visibleOctaves)));
        a->maxFirstBinLog = static_cast<float>(h / a->spanRatio);
        // Since n / h is 2 for even lengths, this is maxFirstBinLog * (scroll + 1) / 1000.
        // ScrollForAnchor inverts it, so the two must change together. The first bin is one higher
        // because a logarithmic axis cannot start at 0.
        const double offset =
            zoom <= 1 || h <= 0 ? 0.0 : a->maxFirstBinLog * (b.scrollX + 1.0) * n * 0.0005 / h;
        a->scrollFraction = static_cast<float>(offset);
        a->firstBin = a->firstVisibleBin = static_cast<float>(offset + 1.0);
        a->lastVisibleBin = static_cast<float>(std::min(double(a->firstVisibleBin) * a->spanRatio, h));
        a->visibleBins = a->lastVisibleBin - a->firstVisibleBin;
        LogConstants(view, h, a);
        // Read back through XToBin, so LogConstants must come first. The result is negative, the
        // same sign as the linear axis gives.
        a->binsPerWidth =
            XToBin(b, *a, view, float(view.left - view.Width())) - XToBin(b, *a, view, view.left);
        return;
    }
    a->zoomPercent = b.zoomX * 0.095f;
    a->scrollFraction = b.scrollX * 0.1f;
    // Zoom 0 shows all n / 2 bins and zoom 1000 five percent of them: 51.2 bins for a length of
    // 2048.
    a->visibleBins = static_cast<float>(n * 0.005 * (100.0 - a->zoomPercent));
    a->pixelsPerBin = a->visibleBins != 0 ? view.Width() / a->visibleBins : 0.0f;
    a->maxFirstBin = static_cast<float>(h - a->visibleBins);
    a->firstBin = a->firstVisibleBin = a->maxFirstBin * a->scrollFraction * 0.01f;
    a->lastVisibleBin = a->firstBin + a->visibleBins;
    a->binsPerWidth = -a->visibleBins;
}

void SetupFilterLevelAxis(const SpectralParamBlock& b, const SpectrumRect& view, float smin, float smax,
                          float levelFactor, SpectrumAxes* a) {
    const double height = view.Height();
    if (b.levelAxis == 1) {
        // At a level zoom of 499 the 500 in the scale cancels, and the view spans exactly smax *
        // levelFactor above smin. A smaller zoom value magnifies.
        const double divisor = b.levelZoom + 1.0;
        LevelConstants(1, divisor, smin, 500.0 * height / (double(smax) * levelFactor), 0.0, a);
    } else if (b.levelAxis == 2) {
        // The divisor reaches 790 at a level zoom of 490, where the top level meets the top edge.
        DbConstants(height, std::log10(double(smin)), double(smax) * levelFactor, b.levelZoom + 300.0, a);
    } else {
        LevelConstants(b.levelAxis, 1, 0, 0, 0, a);
    }
}

void SetupNoiseAxes(const SpectralParamBlock& b, const SpectrumRect& view, float smin, float smax,
                    SpectrumAxes* a) {
    const double h = HalfLength(b.fftLength > 0 ? b.fftLength : 1);
    if (b.frequencyAxis == 2) {
        a->firstBin = a->firstVisibleBin = 1;
        a->lastVisibleBin = static_cast<float>(h);
        a->visibleBins = static_cast<float>(h - 1);
        LogConstants(view, h, a);
    } else {
        a->zoomPercent = 0;
        a->scrollFraction = 0.1f;
        a->visibleBins = static_cast<float>(h);
        a->pixelsPerBin = h > 0 ? static_cast<float>(view.Width() / h) : 0.0f;
        a->firstBin = a->firstVisibleBin = 0;
        a->lastVisibleBin = static_cast<float>(h);
        a->binsPerWidth = -a->visibleBins;
    }
    const double height = view.Height();
    if (b.levelAxis == 1)
        LevelConstants(1, 501.0, smin + 2.0, 500.0 * height / (20.0 * smax), 0.0, a);
    else if (b.levelAxis == 2)
        DbConstants(height, std::log10(smin + 2.0), 20.0 * (smax + 1.0), 800.0, a);
    else
        LevelConstants(b.levelAxis, 1, 0, 0, 0, a);
}

float LevelToRow(const SpectrumAxes& a, const SpectrumRect& view, float level, bool clamp) {
    double row;
    if (a.levelAxis == 1) {
        row = view.bottom - (double(level) - a.levelBase) * a.levelScale / a.levelDivisor;
    } else if (a.levelAxis == 2) {
        // Zero counts as 1, whose logarithm is 0. A negative level gives NaN and falls to the
        // bottom row below.
        const double v = level == 0.0f ? 1.0 : double(level);
        row = view.bottom -
              (double(a.levelScale) * 20.0 * std::log10(v) / a.levelDivisor - a.levelBase - a.levelOffset);
    } else {
        row = view.top;
    }
    // Must precede the clamp, which would let NaN through.
    if (!std::isfinite(row))
        row = view.bottom;
    if (clamp)
        row = std::clamp(row, double(view.top), double(view.bottom));
    return static_cast<float>(row);
}

float NoiseLevelToRow(const SpectrumAxes& a, const SpectrumRect& view, float level) {
    return LevelToRow(a, view, level > 0.0f ? level : 1.0f, true);
}

float BinToX(const SpectralParamBlock& b, const SpectrumAxes& a, const SpectrumRect& view, float bin) {
    if (b.frequencyAxis == 2) {
        const double h = HalfLength(b.fftLength > 0 ? b.fftLength : 1);
        const double s = h > 1 ? view.Width() / std::log(h) : 0.0;
        return static_cast<float>(view.left + a.logZoom * s * std::log(std::max(1e-9, double(bin))) -
                                  (double(a.logFirst) * a.logZoom - a.logOne));
    }
    return view.left + (bin - a.firstBin) * a.pixelsPerBin;
}

// Inverse of BinToX. On an unzoomed logarithmic axis with h = 1024, the middle of the view gives
// 1024^0.5, bin 32.
float XToBin(const SpectralParamBlock& b, const SpectrumAxes& a, const SpectrumRect& view, float x) {
    if (b.frequencyAxis == 2) {
        const double h = HalfLength(b.fftLength > 0 ? b.fftLength : 1);
        const double w = double(view.Width()) * a.logZoom;
        if (w == 0)
            return a.firstVisibleBin;
        return static_cast<float>(
            std::pow(10.0, std::log10(h) * (x - view.left + double(a.logFirst) * a.logZoom - a.logOne) / w));
    }
    return a.pixelsPerBin != 0 ? a.firstBin + (x - view.left) / a.pixelsPerBin : a.firstBin;
}

// Finds the scroll position, 0 to 1000, that makes the anchor bin the first visible one, by
// solving the offset formulas of SetupFilterFrequencyAxis for the scroll. Zoom 0 shows everything,
// so there is nothing to scroll.
float ScrollForAnchor(const SpectralParamBlock& b, float anchor) {
    if (b.zoomX == 0)
        return 0.0f;
    const int32_t n = b.fftLength > 0 ? b.fftLength : 1;
    const double h = HalfLength(n);
    double scroll;
    if (b.frequencyAxis == 2) {
        const double zoomPercent = 95.0 * std::log(double(b.zoomX)) / std::log(1000.0);
        const double visible = (100.0 - zoomPercent) * std::log2(std::max(1.0, h)) * 0.01;
        const double maxFirst = h / std::exp2(visible);
        scroll = maxFirst > 0 ? (anchor - 1.0) / maxFirst * 1000.0 - 1.0 : 0.0;
    } else {
        const double visibleBins = n * 0.005 * (100.0 - b.zoomX * 0.095);
        const double maxFirst = h - visibleBins;
        scroll = maxFirst > 0 ? anchor * 100.0 / maxFirst * 10.0 : 0.0;
    }
    return static_cast<float>(std::clamp(std::isfinite(scroll) ? scroll : 0.0, 0.0, 1000.0));
}

// On the logarithmic axis the control is an exponent of two: 3.5 gives 11. On the linear axis it
// counts hundreds: 2.5 gives 250. The limit of 1000 keeps the percentage hidden at 95 and fits the
// 16-bit result.
int16_t ZoomFromControl(const SpectralParamBlock& b, float control) {
    const double c = std::clamp(std::isfinite(control) ? double(control) : 0.0, 0.0, 1000.0);
    double zoom;
    if (b.frequencyAxis == 2) {
        zoom = std::trunc(std::exp2(std::min(c, 30.0)));
        // Zoom 1 already means the full view, so it is stored as 0, which ScrollForAnchor tests
        // for.
        if (zoom == 1)
            zoom = 0;
    } else {
        zoom = std::trunc(c * 100.0);
    }
    return static_cast<int16_t>(std::clamp(zoom, 0.0, 1000.0));
}

void SetupGainAxis(const SpectralParamBlock& b, const SpectrumRect& view, int32_t divisions,
                   SpectrumAxes* a) {
    const double top = view.top, height = view.Height();
    const double range = double(b.gainTop) - b.gainBottom;
    double row = range != 0 ? Nearest(top + height / range * b.gainTop) : top;
    const double step = divisions > 0 ? height / divisions : height;
    for (int32_t k = std::max(divisions, 0) + 30; k >= 1; --k) {
        const double t = Nearest(row - k * step);
        if (std::fabs(top - t) <= 3) {
            row += top - t;
            break;
        }
    }
    a->zeroDbRow = static_cast<float>(row);
    // Uses the shifted row, so without stretch gainTop still falls on the top edge. A stretch of
    // 1000 doubles the scale.
    a->pixelsPerDb =
        b.gainTop != 0 ? static_cast<float>((row - top) / b.gainTop * (1.0 + b.gainStretch / 1000.0)) : 0.0f;
}

// Turns a label such as "-8." into a note by comparing it with every whole number from -87 to 71,
// the trailing dot included. Other text returns false and leaves out untouched.
bool NoteName(const char* text, std::string* out) {
    if (!text || !out)
        return false;
    static const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const std::string t = text;
    for (int32_t n = -87; n <= 71; ++n) {
        if (t != std::to_string(n) + "." && !(n == 0 && t == "-0."))
            continue;
        // Numbers below C0 are recognised but give two blanks, so the caller still gets true.
        if (n < -69) {
            *out = "  ";
            return true;
        }
        // Semitones above C0: "0." gives 69, which is A5. The sharp follows the octave, so "-8."
        // gives 61 and reads "C5#".
        const int32_t index = n + 69;
        const char* note = kNotes[index % 12];
        *out = std::string(1, note[0]) + std::to_string(index / 12) + (note[1] ? "#" : "");
        return true;
    }
    return false;
}

} // namespace spectral
