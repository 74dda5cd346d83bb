// The noise view: the spectra of the denoiser's noise analysis (the analysed spectrum and, while
// the level factor is below 1, the output) drawn into a device context over the view rectangle
// with the scales of DspNew/SpectrumViewScales.h. The caller owns the buffering (a memory bitmap
// of the view's size). GUI thread.
#pragma once

#include "DspNew/SpectrumViewScales.h"

#include <windows.h>

#include <cstdint>

namespace spectral {

struct NoiseViewCurves {
    const float* input = nullptr; // the analysed spectrum, H + 1 values (0 is drawn as 1)
    const float* output = nullptr;
    int32_t count = 0;        // values in each buffer
    float levelFactor = 1;    // "ampfaktor": at 1 or more only the input is drawn
    float smin = 0, smax = 1; // "SpektrMin", "SpektrMax"
};

// The view's colours.
constexpr COLORREF kNoiseViewInput = RGB(255, 255, 0);
constexpr COLORREF kNoiseViewOutput = RGB(0, 255, 255);
constexpr COLORREF kNoiseViewFrame = RGB(192, 192, 192);

// Whether the display mode and curve selection show the input and the output curve.
bool NoiseViewShowsInput(int16_t displayMode, int16_t selection);
bool NoiseViewShowsOutput(int16_t displayMode, int16_t selection);

// Paints the curves between clip left and clip right; the axes are set up from the block into
// `axes` (which the caller may keep for its zoom and scroll).
void PaintNoiseView(HDC dc, const SpectrumRect& view, int32_t clipLeft, int32_t clipRight,
                    const SpectralParamBlock& block, NoiseViewCurves& curves, SpectrumAxes* axes);

// One curve; nothing for a missing buffer. The buffer is only read.
void DrawNoiseCurve(HDC dc, const float* buffer, int32_t count, int32_t clipLeft, int32_t clipRight,
                    const SpectralParamBlock& block, const SpectrumAxes& axes, const SpectrumRect& view);

} // namespace spectral
