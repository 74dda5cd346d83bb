/*
 * Records a mouse stroke as one y pixel per column and turns it into the gain and the output
 * spectrum of the FFT filter. Pointer moves write into the stroke and bridge the columns skipped
 * since the last position. ApplyStroke later sets up the axes and walks the filled columns in
 * fractions of a pixel, mapping each position to a bin and its row to a level or a gain. Both
 * sides rely on 0 meaning an empty column.
 */
#include "DspNew/FilterStroke.h"

#include <algorithm>
#include <cmath>

namespace spectral {

namespace {

bool Inside(const SpectrumRect& v, int32_t x, int32_t y) {
    return x > v.left && x < v.right && y > v.top && y < v.bottom;
}

// The level of a row: the inverse of the level axis.
double LevelOfRow(const SpectrumAxes& a, const SpectrumRect& v, double row) {
    // On the logarithmic axis, 20 * levelScale / levelDivisor rows make a factor of ten, and the
    // row where the bracket is 0 has level 1.
    if (a.levelAxis == 2)
        return std::pow(10.0, (v.bottom - row + a.levelBase + a.levelOffset) * a.levelDivisor /
                                  (20.0 * a.levelScale));
    return (v.bottom - row) * a.levelDivisor / a.levelScale + a.levelBase;
}

} // namespace

void BeginStroke(FilterStroke& s, const SpectrumRect& view, int32_t x, int32_t y, bool captured) {
    if (captured)
        return;
    if (Inside(view, x, y))
        s.modified = true;
    ClearStroke(s);
    s.regionStart = s.lastX;
    s.regionEnd = x;
}

void AddStrokePoint(FilterStroke& s, const SpectrumRect& view, int32_t x, int32_t y, bool captured) {
    // Columns from 1000 on are not recorded.
    if (!s.buttonDown || captured || !Inside(view, x, y) || x < 0 || x >= STROKE_COLUMNS)
        return;
    s.modified = true;
    s.column[x] = static_cast<float>(y);
    int32_t stopped = 0;
    if (x != s.lastX) {
        // x differs from lastX here, so the division is defined. From (10, 50) to (14, 58) the
        // slope is 2 and the loop below fills columns 14 down to 11 with 58, 56, 54 and 52.
        const double slope = double(s.lastY - y) / double(s.lastX - x);
        if (s.hasLastPoint) {
            s.regionStart = s.lastX;
            s.regionEnd = x;
            const int32_t direction = s.lastX > x ? 1 : -1;
            for (int32_t c = x; c != s.lastX; c += direction)
                if (c >= 0 && c < STROKE_COLUMNS)
                    s.column[c] = static_cast<float>(y + (c - x) * slope);
            stopped = s.lastX;
        }
        s.hasLastPoint = true;
    }
    if (stopped > 1 && stopped < STROKE_COLUMNS && s.column[stopped] == 0.0f)
        s.column[stopped] = s.column[stopped - 1];
    s.lastX = x;
    s.lastY = y;
}

void ClearStroke(FilterStroke& s) {
    std::fill(std::begin(s.column), std::end(s.column), 0.0f);
}

void ApplyStroke(const FilterStroke& s, const SpectralParamBlock& block, const SpectrumRect& view,
                 StrokeTargets& t, SpectrumAxes* axes) {
    if (!axes || !t.target || !t.reference || !t.gain || t.count <= 0)
        return;
    if (block.curveSelection != 2 && block.curveSelection != 3)
        return;
    // The axes have to be set before the loop: LevelOfRow, the linear bin formula and the gain
    // branch read their fields.
    SetupFilterFrequencyAxis(block, view, axes);
    SetupFilterLevelAxis(block, view, t.smin, t.smax, t.levelFactor, axes);
    SetupGainAxis(block, view, 8, axes);
    const SpectrumAxes& a = *axes;
    // A setting of -120 gives a threshold of 1, -60 one of 1000, in the linear units of the
    // reference.
    const double threshold = std::pow(10.0, (block.threshold + 120) * 0.05);
    const int32_t h = std::min((block.fftLength > 0 ? block.fftLength : 1) / 2, t.count - 1);
    const bool log = block.frequencyAxis == 2;
    const double w = view.Width();
    for (int32_t x = 0; x < STROKE_COLUMNS; ++x) {
        const double y0 = s.column[x];
        if (y0 == 0.0)
            continue;
        const double m = x + 1 < STROKE_COLUMNS && s.column[x + 1] != 0.0f ? s.column[x + 1] - y0 : 1.0;
        const double f = log ? double(XToBin(block, a, view, float(x + 1))) - XToBin(block, a, view, float(x))
                             : (w != 0 ? a.visibleBins / w : 0.0);
        // f is in bins per pixel, so a step of 0.2 / f moves about a fifth of a bin and
        // neighbouring bins are not skipped: at 2.5 bins per pixel it is 0.08 pixel. The floor of
        // 0.001 limits a column to about a thousand passes.
        const double step = f > 0 && std::isfinite(f) ? std::max(0.2 / f, 1e-3) : 0.4;
        for (double p = x; p < x + 1; p += step) {
            const double bin = log ? XToBin(block, a, view, float(p)) : a.firstBin + (p - view.left) * f;
            if (!std::isfinite(bin) || bin < 0)
                continue;
            const int32_t c = static_cast<int32_t>(std::trunc(bin));
            if (c > h)
                continue;
            const double y = y0 + (p - x) * m;
            if (block.curveSelection == 3) {
                double level = LevelOfRow(a, view, y);
                if (t.reference[c] < threshold || !std::isfinite(level))
                    level = t.reference[c];
                t.target[c] = static_cast<float>(level);
                // Where the reference is 0 the gain stays 1.
                t.gain[c] = t.reference[c] != 0.0f ? static_cast<float>(level / t.reference[c]) : 1.0f;
            } else {
                // At 20 dB above the zero row, y = zeroDbRow - 20 * pixelsPerDb, the exponent is 1
                // and the gain 10.
                const double g =
                    a.pixelsPerDb != 0 ? std::pow(10.0, (a.zeroDbRow - y) / (a.pixelsPerDb * 20.0)) : 1.0;
                t.gain[c] = static_cast<float>(g);
                t.target[c] = static_cast<float>(g * t.reference[c]);
            }
        }
    }
}

} // namespace spectral
