// Recording presets of a capture controller: the preset record, the tables of the JPEG-frame,
// screen-capture and MPEG presets, the score that picks the best preset for a standard, and the
// disc-fit arithmetic.
#pragma once

#include <windows.h>
#include <afx.h>

#include <cstdint>
#include <vector>

// Preset kinds (the writer that receives the take).
#define PRESET_KIND_JPEG_FRAMES 1024u
#define PRESET_KIND_MPEG_MUX 8192u
#define PRESET_KIND_DEVICE_MPEG 0x10000u
#define PRESET_KIND_MPEG_PROXY 0x2000000u

// The custom JPEG-frame preset.
#define PRESET_KEY_CUSTOM 45u

struct CCapturePresetData {
    uint32_t kind = 0;
    uint32_t key = 0;
    CString name;
    int32_t width = -1;
    int32_t height = -1;
    double frameRate = -1.0;
    int32_t sampleRate = -1;
    uint32_t nameId = 0;
};

// One row of the device table: its size as a rule of the standard's width and lines.
enum class PresetRate { Half, Full };
struct DevicePresetRow {
    uint32_t key;
    int32_t width;  // > 0 fixed; else -1: w, -2: 2w/3, -3: 3w/2
    int32_t height; // > 0 fixed; else -1: lines, -2: lines/2, -3: 3*lines/2
    PresetRate rate;
    double fallbackRate; // 0: none
    uint32_t nameId;
};
extern const DevicePresetRow kDevicePresetRows[12];

struct ScreenPresetRow {
    uint32_t key;
    int32_t width;
    int32_t height;
    double rate;
    uint32_t nameId;
};
extern const ScreenPresetRow kScreenPresetRows[10];

// A row's size for the maximum width w and the line count.
int32_t PresetRowWidth(const DevicePresetRow& row, int32_t w);
int32_t PresetRowHeight(const DevicePresetRow& row, int32_t lines);

// 480 lines at 30000/1001 for NTSC M, NTSC M Japan, NTSC 4.43 and PAL M; else 576 at 25000/1000.
void LinesAndRateOfStandard(long standard, int32_t* lines, int32_t* numerator, int32_t* denominator);

// The index of the best preset, or -1 (see the score in the implementation).
int FindBestPresetIn(const std::vector<CCapturePresetData>& presets, uint32_t kind, int32_t numerator,
                     int32_t denominator, int32_t lines, int32_t width);

// Whether a take of d seconds fits the disc of the preset key; the arithmetic of the check.
struct DiscFitFacts {
    bool checked = false;    // false: the key names no disc, or the take is shorter than 300 s
    double limit = 0;        // bytes
    uint32_t discNameId = 0; // 7377 or 7378
    double size = 0;         // bytes at the current bit rates
    bool fits = false;
    bool adaptable = false; // fits at the minimum video bit rate
    uint32_t adaptedVideoRate = 0;
    bool adaptedInRange = false;
};
DiscFitFacts ComputeDiscFit(uint32_t presetKey, double seconds, uint32_t videoRate, uint32_t minVideoRate,
                            uint32_t maxVideoRate, uint32_t audioRate);
// The size as the message shows it: "%f MB", or from 1000 MB on "%.2f GB".
CString FormatDiscSize(double bytes);
