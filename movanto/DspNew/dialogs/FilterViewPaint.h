// The filter view: the analysed spectrum, the filtered spectrum and the gain curve over a frequency
// grid (hertz labels above), a level grid in dB (labels on the left) and a gain grid in dB (labels
// on the right, "0.0" on the 0-dB row), inside margins of 37, 32, 20 and 20 pixels around the view
// rectangle. Painted double-buffered: everything is drawn into a memory bitmap and the window gets
// one copy per paint. A clip range narrower than the view repaints those columns alone, the rest
// of the view keeping the window's pixels. A paint that finds another paint in progress (its lock
// tried without waiting) is dropped. GUI thread.
#pragma once

#include "DspNew/SpectrumViewScales.h"

#include <windows.h>

#include <cstdint>

namespace spectral {

// The margins around the view rectangle.
enum : int32_t {
    FILTER_VIEW_LEFT = 37,
    FILTER_VIEW_RIGHT = 32,
    FILTER_VIEW_TOP = 20,
    FILTER_VIEW_BOTTOM = 20
};

// What one paint shows. The curves hold `bins` values each; a missing one is not drawn. Which of
// them appear follows the display mode (1 to 3) and the curve selection (1 to 3) of the block.
struct FilterViewPicture {
    HWND window = nullptr;
    SpectrumRect view; // client pixels
    SpectralParamBlock block;
    float smin = 1, smax = 1; // the level axis's lowest and highest spectrum level
    int32_t sampleRate = 44100;
    const float* input = nullptr;  // the analysed spectrum
    const float* output = nullptr; // the filtered spectrum
    const float* gain = nullptr;   // linear gains
    int32_t bins = 0;
};

// Paints the columns clipLeft to clipRight (limited to the view) into the window. False when
// nothing was painted: no window, an empty view, a busy paint lock, no device context or bitmap.
bool PaintFilterView(const FilterViewPicture& picture, int32_t clipLeft, int32_t clipRight);

// The paint lock: one unnamed mutex, made on first use. A paint tries it with a time-out of 0.
HANDLE FilterViewPaintLock();

} // namespace spectral
