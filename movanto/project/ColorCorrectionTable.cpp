// Applying the colour correction tables and the histogram measurements.
#include "project/ColorCorrectionTable.h"

#include "project/ColorCorrectionInternal.h"

#include <cstring>

ColorCorrectionTable BrightnessTable; // GUI thread only
ColorCorrectionTable ContrastTable;   // GUI thread only
ColorCorrectionTable ColorTable;      // GUI thread only

namespace {

// Rows of 3-byte pixels are rounded up to a multiple of 4: width 5 gives (15 + 3) & ~3 = 16, width
// 4 stays at 12.
int PaddedStride(int width) {
    return (width * 3 + 3) & ~3;
}

// The limits are tested before the cast, because converting a double outside the int32_t range is
// undefined. Fractions are cut towards zero.
int32_t Clamp16(double v) {
    if (v < -32768.0)
        return -32768;
    if (v > 32767.0)
        return 32767;
    return static_cast<int32_t>(v);
}

// Truncates: blue 0, green 100, red 50 gives 58.7 + 14.95 = 73.65, so 73. Note the argument order,
// which follows the bytes of a pixel.
int Luma(int blue, int green, int red) {
    return static_cast<int>(0.587 * green + 0.299 * red + 0.114 * blue);
}

// Lowest and highest value of each channel whose count reaches the threshold.
void ChannelBounds(const ColorCorrectionTable* table, uint32_t threshold, int low[3], int high[3]) {
    // Scans from both ends and stops at the first value that is frequent enough. With threshold 10
    // and counts of 4 at 20, 12 at 21, 15 at 200 and 3 at 201, the bounds are 21 and 200. A
    // channel where no value gets there keeps 0 and 255, as does a threshold of 0.
    for (int ch = 0; ch < 3; ++ch) {
        low[ch] = 0;
        high[ch] = 255;
        for (int v = 0; v < 256; ++v)
            if (table->histogram[ch][v] >= threshold) {
                low[ch] = v;
                break;
            }
        for (int v = 255; v >= 0; --v)
            if (table->histogram[ch][v] >= threshold) {
                high[ch] = v;
                break;
            }
    }
}

// n is the number of pixels and must not be 0; the callers reject empty pictures first.
double ChannelMean(const ColorCorrectionTable* table, int ch, double n) {
    double sum = 0;
    for (int v = 0; v < 256; ++v)
        sum += static_cast<double>(v) * table->histogram[ch][v];
    return sum / n;
}

} // namespace

// Changes the pixels in place through mainTable. Mode 1 maps all three bytes, 2 only red, 3 only
// green and 4 only blue; any other mode leaves the picture alone.
void ApplyColorTable(const ColorCorrectionTable* table, int mode, BYTE* pixels, int width, int height) {
    if (!table || !pixels || width <= 0 || height <= 0 || mode < 1 || mode > 4)
        return;
    const int stride = PaddedStride(width);
    const int only = mode == 2 ? 2 : (mode == 3 ? 1 : 0); // red, green, blue bytes
    for (int y = 0; y < height; ++y) {
        BYTE* p = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            if (mode == 1) {
                p[0] = table->mainTable[p[0]];
                p[1] = table->mainTable[p[1]];
                p[2] = table->mainTable[p[2]];
            } else {
                p[only] = table->mainTable[p[only]];
            }
        }
    }
}

void ApplyChannelTables(const ColorCorrectionTable* table, BYTE* pixels, int width, int height) {
    if (!table || !pixels || width <= 0 || height <= 0)
        return;
    // Rows are taken as padded to 4 bytes; the padding itself is not touched.
    const int stride = PaddedStride(width);
    for (int y = 0; y < height; ++y) {
        BYTE* p = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 3)
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = table->channelTables[ch][p[ch]];
    }
}

void BuildColorHistogram(ColorCorrectionTable* table, const BYTE* pixels, int width, int height, int stride) {
    if (!table)
        return;
    // Cleared before the picture is checked, so an empty picture leaves zero counts and not those
    // of an earlier one.
    std::memset(table->histogram, 0, sizeof(table->histogram));
    if (!pixels || width <= 0 || height <= 0)
        return;
    // Stride 0 stands for tightly packed rows padded to 4 bytes; another value is used as given.
    if (stride == 0)
        stride = PaddedStride(width);
    for (int y = 0; y < height; ++y) {
        const BYTE* p = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 3)
            for (int ch = 0; ch < 3; ++ch)
                ++table->histogram[ch][p[ch]];
    }
}

// Gives the histogram the picture would have after mainTable, without touching pixels. If 10 and
// 11 both map to 20 and have counts 3 and 4, value 20 receives 7. A separate array is needed,
// since counts moved in place could be moved a second time.
void RemapHistogram(ColorCorrectionTable* table) {
    if (!table)
        return;
    uint32_t moved[3][256] = {};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            moved[ch][table->mainTable[v]] += table->histogram[ch][v];
    std::memcpy(table->histogram, moved, sizeof(moved));
}

// Estimates in two passes: the value bounds give a first brightness and contrast, then the
// histogram corrected with them refines both. The pixels are only read; the table's histogram is
// overwritten as working space.
int AutoBrightnessContrast(ColorCorrectionTable* table, int32_t* brightnessOut, int32_t* contrastOut,
                           const BYTE* pixels, int width, int height) {
    if (!table || !pixels || width <= 0 || height <= 0)
        return 0;
    BuildColorHistogram(table, pixels, width, height, 0);
    const double n = static_cast<double>(width) * height;
    const uint32_t count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);

    int lows[3], highs[3];
    ChannelBounds(table, count / 2560, lows, highs);
    const int low = Luma(lows[0], lows[1], lows[2]);
    const int high = Luma(highs[0], highs[1], highs[2]);
    const bool usable = low > 0 || high < 255;

    int32_t brightness = 0, contrast = 0;
    if (usable) {
        // With low 20 and high 200, b = 35 * 32768 / 100 = 11468 and c = 37 * 32768 / 100 = 12124,
        // the halving having cut 37.5 to 37.
        int64_t b = (static_cast<int64_t>(255 - high - low) * 32768) / 100;
        int64_t c = static_cast<int64_t>((low - high + 255) / 2) * 32768 / 100;
        // Reached when low + high is below 155, a dark picture whose brightness will be capped.
        // For 10 and 90, b is 50790 and ends at 32767, while c drops from 28508 to 22806.
        if (b > 32768)
            c = static_cast<int64_t>(c * 0.8);
        brightness = Clamp16(static_cast<double>(b));
        contrast = Clamp16(static_cast<double>(c));
        // Each curve must be folded into the histogram before the next is built. The second pass
        // below keeps the same order, gamma before contrast.
        BuildColorCurve(table, CURVE_GAMMA, brightness, 0, 0);
        RemapHistogram(table);
        BuildColorCurve(table, CURVE_CONTRAST, contrast, 0, 0);
        RemapHistogram(table);
    }

    // Grey-level balance against an even spread of the values.
    const uint32_t mean = count / 256;
    // Splits the values into those rarer than the mean and the rest, and collects the weighted
    // centre of the gaps and of the filled part.
    double deficit = 0, weightedDeficit = 0, sum = 0, weightedSum = 0;
    int thin = 0, full = 0;
    for (int v = 0; v < 256; ++v) {
        const uint32_t c = table->histogram[0][v] + table->histogram[1][v] + table->histogram[2][v];
        if (c < mean) {
            deficit += mean - c;
            weightedDeficit += static_cast<double>(v) * (mean - c);
            ++thin;
        } else {
            sum += c;
            weightedSum += static_cast<double>(v) * c;
            ++full;
        }
    }
    // Taken from the corrected histogram, so it has to happen before the rebuild further down.
    const double meanBlue = ChannelMean(table, 0, n), meanGreen = ChannelMean(table, 1, n),
                 meanRed = ChannelMean(table, 2, n);
    // With few gaps or few filled values the distance of the mean luma from 128 decides: luma 100
    // adds 28 * 256 = 7168. Otherwise gaps centred at 200 and filled values at 80 add 120 * 128 =
    // 15360. Below 256 pixels mean is 0 and nothing is thin, so the division by deficit is not
    // reached.
    double b;
    if (thin <= 30 || full <= 10)
        b = brightness + (128.0 - (0.587 * meanGreen + 0.299 * meanRed + 0.114 * meanBlue)) * 256.0;
    else
        b = (weightedDeficit / deficit - weightedSum / sum) * 128.0 + brightness;
    brightness = Clamp16(static_cast<double>(static_cast<int64_t>(b)));

    // Starts again from the untouched picture, because the new brightness already includes the
    // first estimate; applying it to the corrected histogram would count that part twice.
    BuildColorHistogram(table, pixels, width, height, 0);
    BuildColorCurve(table, CURVE_GAMMA, brightness, 0, 0);
    RemapHistogram(table);
    if (usable) {
        BuildColorCurve(table, CURVE_CONTRAST, contrast, 0, 0);
        RemapHistogram(table);
    }
    // Weighs each value by its distance from the dark or bright end: 30 counts 30, 200 counts 56.
    // An average weight of 80 adds (80 - 70) * 512 = 5120 to the contrast, so values crowded in
    // the middle raise it.
    double f = 0;
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            f += static_cast<double>(v < 128 ? v : 256 - v) * table->histogram[ch][v];
    contrast = Clamp16(static_cast<double>(static_cast<int64_t>((f / (3.0 * n) - 70.0) * 512.0 + contrast)));

    if (brightnessOut)
        *brightnessOut = brightness;
    if (contrastOut)
        *contrastOut = contrast;
    return 1;
}

// Measures how far each channel's mean lies from 127, after the optional earlier corrections have
// been applied to the histogram in their order.
int AutoColorBalance(ColorCorrectionTable* table, int32_t* red, int32_t* green, int32_t* blue,
                     const BYTE* pixels, int width, int height, const ColorBalancePreCorrection* pre) {
    if (!table || !pixels || width <= 0 || height <= 0)
        return 0;
    BuildColorHistogram(table, pixels, width, height, 0);
    if (pre && pre->firstOn) {
        BuildColorCurve(table, pre->firstKind, pre->firstParams[0], pre->firstParams[1], pre->firstParams[2]);
        RemapHistogram(table);
    }
    if (pre && pre->secondOn) {
        BuildColorCurve(table, pre->secondKind, pre->secondParam, 0, 0);
        RemapHistogram(table);
    }
    const double n = static_cast<double>(width) * height;
    int32_t r = static_cast<int32_t>((127.0 - ChannelMean(table, 2, n)) * 256.0);
    int32_t g = static_cast<int32_t>((127.0 - ChannelMean(table, 1, n)) * 230.4);
    int32_t b = static_cast<int32_t>((127.0 - ChannelMean(table, 0, n)) * 179.2);
    // Removing the average leaves only the shift between channels, not an overall brightening.
    // Means of 137 red and 127 for the others give r = -2560 and average -853, so red is -1707 and
    // green and blue are 853 each.
    const int32_t average = (r + g + b) / 3;
    if (red)
        *red = r - average;
    if (green)
        *green = g - average;
    if (blue)
        *blue = b - average;
    return 1;
}

int AutoLevels(ColorCorrectionTable* table, const BYTE* pixels, int width, int height, int stride,
               LevelsRequest* levels) {
    if (!table || !pixels || !levels || width <= 0 || height <= 0)
        return 0;
    BuildColorHistogram(table, pixels, width, height, stride);
    // One pixel in 2560 must have a value for it to count, so 640 x 480 needs 120. The minimum of
    // 1 keeps values that do not occur from becoming bounds in small pictures.
    uint32_t threshold = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) / 2560;
    if (threshold < 1)
        threshold = 1;
    int lows[3], highs[3];
    ChannelBounds(table, threshold, lows, highs);
    int stored = 0;
    // A request flag is cleared once served. When both are set, both sets of bounds are stored but
    // only lumaResult stays 1, because the luma part runs last.
    if (levels->wantChannels) {
        levels->blueLow = lows[0];
        levels->blueHigh = highs[0];
        levels->greenLow = lows[1];
        levels->greenHigh = highs[1];
        levels->redLow = lows[2];
        levels->redHigh = highs[2];
        levels->channelResult = 1;
        levels->lumaResult = 0;
        levels->wantChannels = 0;
        stored = 1;
    }
    if (levels->wantLuma) {
        auto clampTrunc = [](double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); };
        levels->lumaLow = clampTrunc(0.587 * lows[1] + 0.299 * lows[2] + 0.114 * lows[0]);
        levels->lumaHigh = clampTrunc(0.587 * highs[1] + 0.299 * highs[2] + 0.114 * highs[0]);
        levels->lumaResult = 1;
        levels->channelResult = 0;
        levels->wantLuma = 0;
        stored = 1;
    }
    return stored;
}

// Either one range for all channels or one for each. The result is 1 only on the per-channel path;
// the single range returns 0 whether or not pixels were changed.
int ApplyLevels(ColorCorrectionTable* table, BYTE* pixels, int width, int height, BOOL singleOn, int low,
                int high, BOOL perChannel, int blueLow, int blueHigh, int greenLow, int greenHigh, int redLow,
                int redHigh) {
    if (!table || !pixels || width <= 0 || height <= 0)
        return 0;
    if (!perChannel) {
        // An empty or reversed range is treated like the full one, since the table builder divides
        // by high - low.
        const bool identity = (low <= 0 && high >= 255) || low >= high;
        if (singleOn && !identity) {
            BuildLevelsTable(table->mainTable, low, high);
            ApplyColorTable(table, 1, pixels, width, height);
        }
        return 0;
    }
    // Same order as the bytes of a pixel, so the row index is also the index into channelTables.
    const int pairs[3][2] = {{blueLow, blueHigh}, {greenLow, greenHigh}, {redLow, redHigh}};
    for (int ch = 0; ch < 3; ++ch)
        if (pairs[ch][0] < pairs[ch][1])
            BuildLevelsTable(table->channelTables[ch], pairs[ch][0], pairs[ch][1]);
    ApplyChannelTables(table, pixels, width, height);
    return 1;
}

// Scales each channel by c / v, so that the given colour turns into a grey of its own mean. For
// red 200, green 100, blue 150 the mean is 150: red 200 and green 100 both map to 150, and green
// 200 would give 300, capped at 255.
void BuildColorCastTables(ColorCorrectionTable* table, COLORREF colour) {
    if (!table)
        return;
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const int c = (r + g + b) / 3;
    const int components[3] = {b, g, r};
    for (int ch = 0; ch < 3; ++ch) {
        const int v = components[ch];
        BYTE* t = table->channelTables[ch];
        for (int i = 0; i < 256; ++i) {
            if (v == 255) {
                // Integer form for a full component: with c = 150, i = 255 gives 255 * 151 / 256 =
                // 150, so the top value still lands on the mean.
                t[i] = static_cast<BYTE>(i * (c + 1) / 256);
            } else if (v == 0) {
                // c * i / 0: infinite (capped at 255), or nothing for i = 0 or a black colour
                t[i] = (i == 0 || c == 0) ? 0 : 255;
            } else {
                const double x = static_cast<double>(c) * i / v;
                t[i] = x < 1.0 ? 0 : (x > 255.0 ? 255 : static_cast<BYTE>(static_cast<int>(x)));
            }
        }
    }
}
