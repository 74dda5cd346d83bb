/*
 * Reshapes gain curves and magnitude spectra held in arrays the caller owns and sizes. The three
 * smoothers share one scheme: average a band, place the mean near its middle, join neighbouring
 * means by straight lines and finally copy the lowest bins back unsmoothed. The other functions
 * stand alone: they remove isolated bins, mark harmonics, follow a spectrum over time, resample
 * and convert semitones. Nothing is remembered between calls except the state array that the
 * caller passes to SpectrumAttackRelease.
 */
#include "DspNew/SpectralShaping.h"

#include <algorithm>
#include <cmath>

namespace spectral {

namespace {

// Straight line from the anchor (from, fromValue) to (to, value), both ends excluded; a band
// written at or before the anchor draws nothing. Writes stay below `limit`.
void DrawLine(float* destination, int32_t from, float fromValue, int32_t to, float value, int32_t limit) {
    if (to <= from)
        return;
    // From bin 10 at 0 to bin 14 at 1 the slope is 0.25, and bins 11 to 13 get 0.25, 0.5 and 0.75;
    // the caller writes bin 14 itself.
    const float slope = (value - fromValue) / static_cast<float>(to - from);
    for (int32_t j = std::max(from + 1, 0); j < to && j < limit; ++j)
        destination[j] = fromValue + slope * static_cast<float>(j - from);
}

// The bound last is included. The smoothers call this at the end, so it overrides whatever their
// lines put there.
void KeepLowest(const float* source, float* destination, int32_t last) {
    for (int32_t j = 0; j <= last; ++j)
        destination[j] = source[j];
}

} // namespace

// Looks for one or two open bins between removed ones and closes them when their level is too low.
// Bins between the two copied edges that are not closed are not written, so destination must
// already hold the curve.
void SpectralIslandCleaner(const float* g, float* destination, const float* level, int32_t n,
                           int32_t threshold) {
    const int32_t half = n / 2;
    const int32_t first = 2 * (n / 128);
    if (half < 4)
        return;
    const float twoBin = static_cast<float>(threshold + 85);
    // A lone bin has to be 5 dB louder than a pair to survive: with threshold -100 the limits are
    // -10 and -15 dB.
    const float oneBin = static_cast<float>(threshold + 90);
    // The bounds keep g[j - 1] and g[j + 2] inside the n/2 bins.
    for (int32_t j = std::max(first, 1); j <= half - 3; ++j) {
        // Tests read g while cuts go to destination. A gain between one and two times kRemovedGain
        // counts neither as removed nor as open, so it ends the pattern.
        const bool before = g[j - 1] <= kRemovedGain;
        if (before && g[j] > 2 * kRemovedGain && g[j + 1] > 2 * kRemovedGain && g[j + 2] <= kRemovedGain) {
            // The floor of 1e-30 keeps the logarithm finite for a silent bin, giving -600 dB.
            const float db = 20.0f * std::log10(std::max(level[j] + 0.5f * level[j + 1], 1e-30f));
            if (twoBin > db)
                destination[j] = destination[j + 1] = kRemovedGain;
        } else if (before && g[j] > 2 * kRemovedGain && g[j + 1] <= kRemovedGain) {
            const float db = 20.0f * std::log10(std::max(level[j], 1e-30f));
            if (oneBin > db)
                destination[j] = kRemovedGain;
        }
    }
    destination[half - 2] = g[half - 2];
    destination[half - 1] = g[half - 1];
    for (int32_t j = 0; j < first; ++j)
        destination[j] = g[j];
}

// Bands of 2b bins share their border bin: with b = 4 they end at bins 8, 15 and 22. source must
// hold n/2 + 1 values. Bins past the last full band's centre keep what destination held.
void SmoothBandsOverlapped(const float* source, float* destination, int32_t n, int32_t b) {
    if (b < 1 || n < 2)
        return;
    const int32_t half = n / 2;
    int32_t anchor = 10;
    float anchorValue = 0;
    double sum = 0;
    int32_t count = -1; // the first band takes one bin more
    for (int32_t i = 0; i <= half; ++i) {
        sum += source[i];
        if (++count < 2 * b)
            continue;
        const float mean = static_cast<float>(sum / (2.0 * b));
        const int32_t c = i - (b / 2 + 1);
        // While c is at or below the starting anchor 10, no line is drawn and just the mean is
        // set; lines begin once c passes the anchor.
        DrawLine(destination, anchor, anchorValue, c, mean, half + 1);
        if (c >= 0)
            destination[c] = mean;
        anchor = c;
        anchorValue = mean;
        sum = 0;
        count = 0;
        --i; // the band's last bin starts the next one
    }
    KeepLowest(source, destination, n / 128);
}

// Like the overlapped version but the bands do not share a bin: with b = 4 they end at bins 4, 8
// and 12. The lowest part left unsmoothed is about twice as long, bins 0 to 16 for n = 1024.
void SmoothBandsAdjacent(const float* source, float* destination, int32_t n, int32_t b) {
    if (b < 1 || n < 2)
        return;
    const int32_t half = n / 2;
    int32_t anchor = b - 1;
    float anchorValue = 0;
    double sum = 0;
    int32_t count = -1;
    for (int32_t i = 0; i <= half; ++i) {
        sum += source[i];
        if (++count < b)
            continue;
        const float mean = static_cast<float>(sum / b);
        const int32_t c = i - (b / 2) - 1;
        if (c == anchor) {
            if (c >= 0)
                destination[c] = mean;
        } else {
            DrawLine(destination, anchor, anchorValue, c, mean, half + 1);
            if (c >= 0)
                destination[c] = mean;
        }
        anchor = c;
        anchorValue = mean;
        sum = 0;
        count = 0;
    }
    KeepLowest(source, destination, n / 64);
}

// Each band is 9 % wider than the one before. Writing can run up to index n - 1, so destination
// needs n values, not n/2.
void SmoothBandsWidening(const float* source, float* destination, int32_t n, int32_t a) {
    if (a < 1 || n < 4)
        return;
    const int32_t half = n / 2;
    const int32_t offset = a / 2 + 1;
    int32_t anchor = 10;
    float anchorValue = 0;
    double sum = 0;
    int32_t count = 0;
    double realWidth = a;
    int32_t width = a;
    for (int32_t j = 1; j <= n; ++j) {
        // The loop runs to n while the source ends at n/2, so the last bin is repeated beyond it.
        sum += source[std::min(j + 1, half - 1)];
        if (++count < width)
            continue;
        const float mean = static_cast<float>(sum / width);
        const int32_t c = j - offset;
        DrawLine(destination, anchor, anchorValue, c, mean, n - 1);
        if (c >= 0 && c < n)
            destination[c] = mean;
        anchor = c;
        anchorValue = mean;
        sum = 0;
        count = 0;
        --j;
        // The fraction is kept apart from the whole width: from 10 the widths go 10, 10, 11, 12,
        // whereas growing the truncated value would stay at 10. With a = 1 the step back repeats
        // the same bin until the width reaches 2, so this growth also lets the loop end.
        realWidth *= 1.09;
        width = std::max(1, static_cast<int32_t>(realWidth));
    }
    KeepLowest(source, destination, n / 128);
}

// Finds peaks in the spectrum and draws a bell into the mask at each of up to seven multiples. The
// mask is raised, not cleared, so the caller must initialise it, and repeated calls add to it. A
// null threshold marks nothing.
void VoiceHarmonicMask(const float* spectrum, int32_t scan, float* mask, int32_t bins, const float* threshold,
                       float rate) {
    static constexpr float widths[7] = {200, 500, 700, 850, 900, 1000, 1400};
    static constexpr float weights[7] = {1.0f, 0.5f, 0.4f, 0.3f, 0.25f, 0.2f, 0.15f};
    if (scan < 4 || bins < 1 || !(rate > 0))
        return;
    const int32_t lo = std::max(0, static_cast<int32_t>(std::floor(bins * 2000.0 / rate)));
    const int32_t hi = std::min(bins, static_cast<int32_t>(std::ceil(bins * 40000.0 / rate)));
    const double ratio = static_cast<double>(scan) / bins;
    int32_t guardEnd = -1;
    float previous = spectrum[0] / (2.0f * scan);
    for (int32_t i = 1; i <= scan / 2 - 1; ++i) {
        const float f = spectrum[i] / (2.0f * scan);
        const bool peak = spectrum[i] > spectrum[i - 1] && spectrum[i] > spectrum[i + 1];
        // A peak at bin 20 blocks others up to bin 25, unless one is more than twice as high as
        // the bin before it.
        if (threshold && *threshold < f && peak && (i > guardEnd || f > 2 * previous)) {
            guardEnd = i + std::max(5, static_cast<int32_t>(std::ceil(10.0 * i / scan)));
            for (int32_t h = 1; h <= 7; ++h) {
                const int32_t y = std::min(static_cast<int32_t>(std::floor(h * i * ratio)), bins);
                if (!(lo < y && y < hi))
                    continue;
                // The width grows with the square root of the peak's height: four times the height
                // doubles it.
                const double w = std::sqrt(static_cast<double>(f)) * widths[h - 1] * 10.0 * bins / rate;
                if (!(w > 0))
                    continue;
                // At twice the width the bell has dropped to exp(-4), about 2 % of its weight, so
                // it is cut there.
                const int32_t reach = static_cast<int32_t>(std::ceil(2 * w));
                for (int32_t j = std::max(lo, y - reach); j <= std::min(hi, y + reach) && j < bins; ++j) {
                    const double d = y - j;
                    mask[j] =
                        std::max(mask[j], static_cast<float>(weights[h - 1] * std::exp(-(d * d) / (w * w))));
                }
            }
        }
        previous = f;
    }
}

// Smooths each bin over successive calls with separate speeds down and up. state must hold n/2
// values and be kept between calls. With fall = 50, a state of 1 and silent input gives 0.5, then
// 0.25.
void SpectrumAttackRelease(const float* input, float* output, float* state, int32_t n, float fall,
                           float rise) {
    const float kFall = fall * 0.01f, kRise = rise * 0.009803922f;
    for (int32_t i = 0; i < n / 2; ++i) {
        const float x = input[i];
        const float v =
            x < state[i] ? state[i] * kFall + x * (1 - kFall) : state[i] * kRise + x * (1 - kRise);
        output[i] = state[i] = v;
    }
}

void ResampleLinear(int32_t a, int32_t b, const float* source, float* destination, float x) {
    // For a factor of 1 or 0 destination is left untouched, so the caller must not expect a copy.
    if (x == 0.0f || x == 1.0f || b <= 0)
        return;
    const int32_t n = std::min(static_cast<int32_t>(b * x), b);
    const float step = static_cast<float>(1.0 / x);
    if (a >= n)
        return;
    float position = 0, previous = 0, current = 0;
    int32_t next = 0;
    for (int32_t out = a; out < n; ++out) {
        position += step;
        // At x = 0.5 the step is 2, so each output takes in two source values, giving source[0],
        // source[2] and so on. Reading starts at source[0] even when a is above 0, and values past
        // b count as 0.
        while (position >= 1.0f) {
            position -= 1.0f;
            previous = current;
            current = next < b ? source[next] : 0.0f;
            ++next;
        }
        destination[out] = previous + position * (current - previous);
    }
}

// 12 gives 2, -12 gives 0.5 and 0 gives 1.
double SemitoneFactor(double s) {
    return std::pow(2.0, s / 12.0);
}

} // namespace spectral
