// The FFT filter's preset files: an ini-format ".frf" (section "FFT-Filter-Parameter") with the
// view and mix settings, and its companion ".frfx" (the name with "x" added): 1024 little-endian
// 32-bit floats, the filter curve, or the simulator's target spectrum for a simulator preset.
// Presets are written to the per-user "fx-preset" folder and read from wherever they lie.
// GUI thread.
#pragma once

#include <cstdint>
#include <string>

// The values of a preset with the defaults a missing key reads as.
struct FilterPresetValues {
    int32_t spectralSim = 0;
    double mix = 20.0, mixOld = 20.0, levelFigure = 0.0, vol2Old = 1.0;
    int32_t bypassFilter = 0, scrollY = 500, scrollX = 1, scrollYFilter = 500, zoomX = 0;
    int32_t drawMode = 1, showNotes = 1, frequencyAxis = 2, levelAxis = 2;
};

enum : int32_t { FILTER_PRESET_CURVE_VALUES = 1024 };

// The companion file's path: the preset's with "x" added.
std::string FilterPresetCurvePath(const char* presetPath);

// Writes the keys in their order ("UserSaved" 1 first, "Resolution" 2048) and the companion file
// of `count` curve values (zeros past the count, at most 1024 used). False when either file could
// not be written.
bool WriteFilterPreset(const char* presetPath, const FilterPresetValues& values, const float* curve,
                       int32_t count);

// The keys of the file; missing or unreadable ones keep their defaults. "Range" 1, 2 and 3 stand
// for zoom and scroll pairs (1, 1), (69, 1) and (26, 1000). False when the file does not exist.
bool ReadFilterPresetValues(const char* presetPath, FilterPresetValues* values);

// Reads the companion file into `curve` (count values), which is first filled with `fill`; what
// the file holds beyond the curve or beyond 1024 values is not read. The values read, or -1
// when the companion file cannot be opened.
int32_t ReadFilterPresetCurve(const char* presetPath, float* curve, int32_t count, float fill);

// Whether the preset says it was saved by the user ("UserSaved" not 0; a missing key is 0).
bool FilterPresetIsUserSaved(const char* presetPath);

// The per-user "fx-preset/" folder with a final separator (the program folder's before the
// settings are known).
std::string UserFilterPresetFolder();
