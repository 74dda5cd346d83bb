// Lookup tables for the 8-bit channels of 24-bit pictures (B, G, R bytes): one main table for all
// channels and three channel tables, built from curve kinds, applied to pictures, and the
// histogram measurements behind automatic brightness, contrast, colour balance and levels.
#pragma once

#include <windows.h>

#include <cstdint>

// BuildColorCurve kinds.
enum : int32_t {
    CURVE_BRIGHTNESS = 1,
    CURVE_GAMMA = 2,
    CURVE_S_CURVE = 3,
    CURVE_VIDEO_LEVELS = 4,
    CURVE_CONTRAST = 5,
    CURVE_TONAL_GAMMA = 6,
    CURVE_NONE = 7,
    CURVE_LEVELS = 8,
    CURVE_MIDPOINT = 9,
    CURVE_COLOR_CORRECTION = 10,
};

struct ColorCurvePoint {
    double x;
    double y;
};

struct ColorCorrectionTable {
    BYTE mainTable[256];
    BYTE channelTables[3][256]; // blue, green, red
    int32_t curveKind;          // kind of the last built table (0 = none)
    int32_t curveParams[3];
    ColorCurvePoint controlPoints[5];
    int32_t reserved[2];
    uint32_t histogram[3][256];
};

// Twelve 32-bit words in this order.
struct LevelsRequest {
    int32_t wantLuma;
    int32_t wantChannels;
    int32_t lumaResult;
    int32_t lumaLow;
    int32_t lumaHigh;
    int32_t channelResult;
    int32_t blueLow;
    int32_t blueHigh;
    int32_t greenLow;
    int32_t greenHigh;
    int32_t redLow;
    int32_t redHigh;
};
static_assert(sizeof(LevelsRequest) == 48, "twelve words");

// The optional pre-corrections of AutoColorBalance.
struct ColorBalancePreCorrection {
    int32_t firstOn;
    int32_t secondOn;
    int32_t firstKind;
    int32_t firstParams[3];
    int32_t secondKind;
    int32_t secondParam;
};

// The three program-wide tables (brightness and gamma; contrast; colour correction and video-level
// compression).
extern ColorCorrectionTable BrightnessTable;
extern ColorCorrectionTable ContrastTable;
extern ColorCorrectionTable ColorTable;

void InitColorTable(ColorCorrectionTable* table);
void BuildColorCurve(ColorCorrectionTable* table, int32_t kind, int32_t p1, int32_t p2, int32_t p3);
// mode 1 all bytes, 2 red, 3 green, 4 blue; rows padded to 4 bytes.
void ApplyColorTable(const ColorCorrectionTable* table, int mode, BYTE* pixels, int width, int height);
void ApplyChannelTables(const ColorCorrectionTable* table, BYTE* pixels, int width, int height);
// stride 0: padded rows.
void BuildColorHistogram(ColorCorrectionTable* table, const BYTE* pixels, int width, int height, int stride);
void RemapHistogram(ColorCorrectionTable* table);
int AutoBrightnessContrast(ColorCorrectionTable* table, int32_t* brightness, int32_t* contrast,
                           const BYTE* pixels, int width, int height);
int AutoColorBalance(ColorCorrectionTable* table, int32_t* red, int32_t* green, int32_t* blue,
                     const BYTE* pixels, int width, int height,
                     const ColorBalancePreCorrection* preCorrection);
int AutoLevels(ColorCorrectionTable* table, const BYTE* pixels, int width, int height, int stride,
               LevelsRequest* levels);
int ApplyLevels(ColorCorrectionTable* table, BYTE* pixels, int width, int height, BOOL singleOn, int low,
                int high, BOOL perChannel, int blueLow, int blueHigh, int greenLow, int greenHigh, int redLow,
                int redHigh);
// Channel tables that turn the colour (red in the lowest byte) into grey.
void BuildColorCastTables(ColorCorrectionTable* table, COLORREF colour);
