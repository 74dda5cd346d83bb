// Drawing the FFT filter's curve with the mouse: the stroke (one y pixel per client x column
// below 1000, 0 for none) with the gaps between pointer positions filled by straight lines, and
// its conversion into the filter's values: with curve selection 3 the user draws the output
// spectrum and the gain follows (gain 1 where the reference lies below the threshold or is 0),
// with 2 the gain curve itself on the gain axis, with 1 nothing. GUI thread.
#pragma once

#include "DspNew/SpectrumViewScales.h"

#include <cstdint>

namespace spectral {

enum : int32_t { STROKE_COLUMNS = 1000 };

struct FilterStroke {
    float column[STROKE_COLUMNS] = {};
    int32_t lastX = 0, lastY = 0, regionStart = 0, regionEnd = 0;
    bool hasLastPoint = false, modified = false;
    bool buttonDown = false; // the dialog's mouse state
};

// A press: nothing while the window holds the capture; otherwise modified when inside the view,
// and the stroke emptied either way.
void BeginStroke(FilterStroke& stroke, const SpectrumRect& view, int32_t x, int32_t y, bool captured);
// A pointer position while the button is down, inside the view and below column 1000.
void AddStrokePoint(FilterStroke& stroke, const SpectrumRect& view, int32_t x, int32_t y, bool captured);
void ClearStroke(FilterStroke& stroke);

// What the stroke is turned into: count values each (H + 1 at most used).
struct StrokeTargets {
    float* target = nullptr;          // the output spectrum shown
    const float* reference = nullptr; // the analysed spectrum
    float* gain = nullptr;            // the gain curve the filter applies
    int32_t count = 0;
    float smin = 1, smax = 1, levelFactor = 1; // the level axis's "SpektrMin", "SpektrMax" and factor
};
// Sets the axes up (frequency, level and gain axis into `axes`) and writes the stroke's columns.
void ApplyStroke(const FilterStroke& stroke, const SpectralParamBlock& block, const SpectrumRect& view,
                 StrokeTargets& targets, SpectrumAxes* axes);

} // namespace spectral
