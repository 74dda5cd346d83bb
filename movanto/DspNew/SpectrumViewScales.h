// The scales of the spectral engine's two spectrum views (the FFT filter's view and the noise
// view): which FFT bins are visible (zoom and scroll, linear or logarithmic frequency axis), the
// pixel row of a level (linear or dB), the gain axis of the filter curve with its 0-dB row, the
// inverses the zoom and scroll controls use, and the note names of the frequency labels. Pure
// arithmetic on the view records: nothing is drawn here. GUI thread.
#pragma once

#include <cstdint>
#include <string>

namespace spectral {

// A view's display settings.
struct SpectralParamBlock {
    int32_t fftLength = 2048;
    int16_t drawMode = 1;      // 1 line, 2 bars
    int16_t frequencyAxis = 1; // 1 linear, 2 logarithmic
    int16_t levelAxis = 1;     // 1 linear, 2 dB
    float scrollX = 0;         // 0 to 1000
    float gainStretch = 0;     // per mille
    int16_t zoomX = 0;         // 0 to 1000
    int16_t levelZoom = 0;
    int16_t showNotes = 1;
    int16_t threshold = -120;
    int16_t curveSelection = 2;
    int16_t gainTop = 6, gainBottom = -152; // dB at the edges of the gain axis
    int16_t grid = 2;
    int16_t displayMode = 1;
    int16_t spectrumSource = 1;
    int32_t painter = 0;
    int32_t spectralSim = 0;
};

struct SpectrumRect {
    int16_t left = 0, top = 10, right = 0, bottom = 10;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

struct SpectrumAxes {
    float visibleBins = 0, pixelsPerBin = 0, firstBin = 0, maxFirstBin = 0, zoomPercent = 0;
    float levelDivisor = 1, scrollFraction = 0;
    int32_t sampleRate = 44100;
    float firstVisibleBin = 0, lastVisibleBin = 0;
    float visibleOctaves = 0, totalOctaves = 0, spanRatio = 1, maxFirstBinLog = 0;
    float logFirst = 0, logLast = 0, logOne = 0, logWidth = 0, logZoom = 1;
    float levelScale = 0, levelBase = 0, levelOffset = 0;
    float pixelsPerDb = 0, zeroDbRow = 0;
    float binsPerWidth = 0;
    int16_t levelAxis = 1; // the axis the level constants were made for
};

// The filter view's frequency axis from its settings and rectangle.
void SetupFilterFrequencyAxis(const SpectralParamBlock& block, const SpectrumRect& view, SpectrumAxes* axes);
// The filter view's level axis: the spectrum's lowest and highest level ("SpektrMin",
// "SpektrMax") and the filter state's level factor.
void SetupFilterLevelAxis(const SpectralParamBlock& block, const SpectrumRect& view, float smin, float smax,
                          float levelFactor, SpectrumAxes* axes);
// The noise view: the whole range on either frequency axis, its own level constants.
void SetupNoiseAxes(const SpectralParamBlock& block, const SpectrumRect& view, float smin, float smax,
                    SpectrumAxes* axes);
// The row of a level (0 counts as 1 on the dB axis); with clamp limited to the rectangle. A level
// axis the constants cannot be made for (a lowest level of 1 or less on the dB axis) gives the
// bottom row.
float LevelToRow(const SpectrumAxes& axes, const SpectrumRect& view, float level, bool clamp);
// The noise view's rows: every level of 0 or less counts as 1, always clamped.
float NoiseLevelToRow(const SpectrumAxes& axes, const SpectrumRect& view, float level);

// The x pixel of a bin and the bin at an x pixel.
float BinToX(const SpectralParamBlock& block, const SpectrumAxes& axes, const SpectrumRect& view, float bin);
float XToBin(const SpectralParamBlock& block, const SpectrumAxes& axes, const SpectrumRect& view, float x);

// The ScrollX that puts the anchor bin at the left edge (0 at ZoomX 0; 0 to 1000).
float ScrollForAnchor(const SpectralParamBlock& block, float anchorBin);
// The ZoomX of a zoom control value (limited to 0 to 1000 first).
int16_t ZoomFromControl(const SpectralParamBlock& block, float control);

// The 0-dB row and pixels per dB of the gain axis, moved so that one of its grid lines (gain
// divisions) meets the top edge when one lies within 3 pixels of it.
void SetupGainAxis(const SpectralParamBlock& block, const SpectrumRect& view, int32_t divisions,
                   SpectrumAxes* axes);

// The note name of a semitone offset from 880 Hz ("A5") written as the C library's gcvt writes it
// with three digits ("-12." gives "A4"); -87 to -70 give two blanks. False (out unchanged) for any
// other text.
bool NoteName(const char* text, std::string* out);

} // namespace spectral
