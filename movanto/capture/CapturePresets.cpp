// The preset tables, the best-preset score and the disc-fit arithmetic.

#include "capture/CapturePresets.h"

#include <cstdio>

// Positive sizes are fixed, while negative ones are codes that PresetRowWidth and PresetRowHeight
// resolve against the standard. With w = 720 and 576 lines, key 39 becomes 480x288 and key 44
// becomes 1080x864.
const DevicePresetRow kDevicePresetRows[12] = {
    {34, 160, 120, PresetRate::Half, 15.0, 3276}, {35, 240, 180, PresetRate::Half, 15.0, 3277},
    {36, 320, 240, PresetRate::Half, 15.0, 3278}, {37, 320, 240, PresetRate::Full, 30.0, 3279},
    {38, 352, -2, PresetRate::Full, 0, 3280},     {39, -2, -2, PresetRate::Full, 0, 3281},
    {40, -2, -1, PresetRate::Full, 0, 3282},      {41, -1, -2, PresetRate::Full, 0, 3283},
    {42, -1, -1, PresetRate::Full, 0, 3284},      {43, 768, -1, PresetRate::Full, 0, 3285},
    {44, -3, -3, PresetRate::Full, 0, 3286},      {45, 640, 480, PresetRate::Full, 0, 3290},
};

// Sizes here are literal, without the negative codes. Key 34 is also in the device table with
// another size, so a key identifies a row only together with its table.
const ScreenPresetRow kScreenPresetRows[10] = {
    {34, 320, 240, 25, 7533},  {81, 448, 336, 25, 7616}, {82, 480, 360, 25, 7617},  {83, 640, 480, 25, 7534},
    {84, 768, 576, 25, 7535},  {85, 800, 600, 15, 7536}, {86, 1024, 576, 25, 7537}, {87, 1024, 768, 7, 7538},
    {88, 1280, 1024, 5, 7539}, {45, 640, 480, 25, 3290},
};

// Multiplying before dividing keeps the truncation small: w = 352 gives 704 / 3 = 234 for code -2.
int32_t PresetRowWidth(const DevicePresetRow& row, int32_t w) {
    switch (row.width) {
    case -1:
        return w;
    case -2:
        return 2 * w / 3;
    case -3:
        return 3 * w / 2;
    default:
        return row.width;
    }
}

int32_t PresetRowHeight(const DevicePresetRow& row, int32_t lines) {
    switch (row.height) {
    case -1:
        return lines;
    case -2:
        return lines / 2;
    case -3:
        return 3 * lines / 2;
    default:
        return row.height;
    }
}

void LinesAndRateOfStandard(long standard, int32_t* lines, int32_t* numerator, int32_t* denominator) {
    // The comparison is for equality, not a bit test, so a mask combining several standards falls
    // to the 576-line side.
    const bool ntsc = standard == 1 || standard == 2 || standard == 4 || standard == 0x800;
    *lines = ntsc ? 480 : 576;
    *numerator = ntsc ? 30000 : 25000;
    *denominator = ntsc ? 1001 : 1000;
}

// Each preset scores 30 for the kind asked for; 10 for the exact size (width W, L lines), else 3
// for two thirds of the width at L lines, else, when it is no larger than W x L, one point per
// dimension that equals it (integer quotients); and up to 10 for the closeness of its rate.
int FindBestPresetIn(const std::vector<CCapturePresetData>& presets, uint32_t kind, int32_t numerator,
                     int32_t denominator, int32_t lines, int32_t width) {
    // A zero denominator leaves r at 0, which switches off the rate points below instead of
    // dividing by zero.
    const double r = denominator ? double(numerator) / double(denominator) : 0.0;
    int best = -1;
    // Starting at 0 with a strict comparison means a preset without points is not picked, a tie
    // goes to the lower index, and an empty list answers -1.
    double bestScore = 0;
    for (size_t i = 0; i < presets.size(); ++i) {
        const CCapturePresetData& p = presets[i];
        // The 30 points outweigh the 20 that size and rate can add together, so a preset of the
        // wrong kind cannot win over one of the right kind.
        double score = p.kind == kind ? 30 : 0;
        if (p.width == width && p.height == lines)
            score += 10;
        else if (p.width == 2 * width / 3 && p.height == lines)
            score += 3;
        else if (width >= p.width && lines >= p.height && width > 0 && lines > 0)
            score += p.width / width + p.height / lines;
        // The smaller rate is divided by the larger, so neither direction is favoured: 25 against
        // 30 earns 8.33 in both cases.
        if (p.frameRate > 0 && r > 0)
            score += r <= p.frameRate ? 10 * r / p.frameRate : 10 * p.frameRate / r;
        if (score > bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    return best;
}

DiscFitFacts ComputeDiscFit(uint32_t presetKey, double seconds, uint32_t videoRate, uint32_t minVideoRate,
                            uint32_t maxVideoRate, uint32_t audioRate) {
    DiscFitFacts f;
    if (seconds < 300)
        return f;
    // Only the low byte selects the disc; higher bits of the key are ignored.
    const uint32_t low = presetKey & 0xFF;
    if (low == 46) {
        f.limit = 4700000000.0;
        f.discNameId = 7378;
    } else if (low == 47 || low == 48) {
        f.limit = 681574400.0;
        f.discNameId = 7377;
    } else {
        return f;
    }
    f.checked = true;
    // Bit rates become bytes through the factor 0.125. For 8000000 + 192000 bit/s over 3600 s this
    // gives 3981312000, which fits the limit of key 46.
    f.size = (double(videoRate) + double(audioRate)) * 1.08 * seconds * 0.125;
    f.fits = f.size <= f.limit;
    f.adaptable = (double(minVideoRate) + double(audioRate)) * 1.08 * seconds * 0.125 <= f.limit;
    // This is the size formula solved for the video rate. With the limit 4700000000, 7200 s and
    // 192000 bit/s of audio it gives about 4643390 bit/s.
    const double adapted = f.limit / 1.08 / seconds * 8.0 - double(audioRate);
    f.adaptedInRange = adapted >= double(minVideoRate) && adapted <= double(maxVideoRate);
    // The result is negative when the audio alone overfills the disc; converting that to unsigned
    // would be undefined, so 0 is stored.
    f.adaptedVideoRate = adapted > 0 ? uint32_t(adapted) : 0;
    return f;
}

CString FormatDiscSize(double bytes) {
    const double mb = bytes / (1024.0 * 1024.0);
    char text[64];
    // The switch comes at 1000 but the division is by 1024, so 1000 MB shows as "0.98 GB".
    if (mb >= 1000)
        std::snprintf(text, sizeof(text), "%.2f GB", mb / 1024.0);
    else
        std::snprintf(text, sizeof(text), "%f MB", mb);
    return CString(text);
}
