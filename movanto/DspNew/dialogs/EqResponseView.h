// The equaliser's response display: the frequency and level grid with its labels, the summed
// response of the design's bands as a curve, and the area between the 0-dB middle and the curve
// blended over the window at 120 of 255 when the system blend is available. GUI thread.
#pragma once

#include "AudioEffects/Equaliser.h"

#include <windows.h>

#include <cstdint>

namespace spectral {

constexpr COLORREF kEqBrushColour = RGB(0, 0, 255);
constexpr COLORREF kEqTextColour = RGB(128, 164, 210);
constexpr COLORREF kEqCurveColour = RGB(0, 0, 255);
constexpr int32_t kEqCurveColumns = 700;

// Draws grid, labels and the n + 1 levels (dB; full scale 0: the largest |level|) into the
// display's window (its paint context when it has one). 0; nothing without a display or window.
int32_t DrawEqResponse(EqDesign* design, const float* levels, int32_t n, float fullScale, int32_t sampleRate,
                       EqViewRecord* display);

// The grid lines: the vertical line at f (label or null), the horizontal one at a level.
void DrawFrequencyLine(HDC dc, float f, const char* label, const EqViewRecord& display);
void DrawLevelLine(HDC dc, int16_t level, const char* label, const EqViewRecord& display);

// The curve's column heights: columns[k] for k below the answer (the columns built).
int32_t BuildEqCurveColumns(const float* heights, int32_t n, const EqViewRecord& display, int32_t* columns);

// Hands the drawing to the design (at start-up).
void RegisterEqResponseView();

} // namespace spectral
