// The freehand spectral filter's settings and curves: three curve sets (1 the filter, 2 and 3 the
// start and end of a sweep), each an analysed spectrum A, a gain curve G (1.0 = unchanged) and
// the result R = A x G over N/2 bins of the FFT length N ("Resolution"); the operations of the
// filter dialog on them, and the preset pair "fftfilt": an ini ".tfi" (section
// "Spektral-Filter-Parameter") and a binary ".tfix" with G1, G2 and G3 as N/2 little-endian
// floats each.
//
// One process-wide record (GUI thread: the dialog, the re-application, the analysis). Where a
// spectrum bin is 0 a gain derived from it stays 1.0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spectral {

struct SpectralFilterSettings {
    int32_t Resolution = 1024;
    int16_t Analyse_Precision = 0, Drawmode = 1, Freq_lin_vs_log = 2, dB_lin_vs_log = 2;
    float Scrollx = 1.0f, Scrolly = 600.0f, Zoomy_Filter = 500.0f;
    int16_t Zoomx = 0, Zoomy = 600, Notes_vs_kHz = 1, Threshold = -120, Edit_Mode = 2, Max_Range = 30,
            Min_Range = -114, Channels = 3, Gitter = 2, Number_Figures = 2;
    int32_t Filter_Precision = 3, Filter_Precision_Realtime = 3;
    int16_t Analyse_Accuracy = 1, Anal_Frames = 1, Mode = 1, Morph_Mode = 2;
    float Vol = 0.0f;
    // Not in the preset's table of settings.
    float Volold = 1.0f; // the applied gain (linear); kept as "Volold"
    int32_t displayResolution = 1024;
};

// The curves of one set, N/2 values each once prepared.
struct SpectralCurveSet {
    std::vector<float> A, G, R;
};

class SpectralFilterCurves {
public:
    SpectralFilterSettings settings;
    SpectralCurveSet sets[3];

    bool Ready() const { return ready; }
    int32_t Bins() const { return preparedResolution / 2; }
    SpectralCurveSet& Current() { return sets[CurrentIndex()]; }
    int32_t CurrentIndex() const { return settings.Mode >= 1 && settings.Mode <= 3 ? settings.Mode - 1 : 0; }

    // The defaults of an opening; the curves are kept.
    void ResetSettings();
    // Makes the curves for Resolution: the first time A = 0, G = 1, R = 0; later, for another
    // Resolution, the old G and R resampled (points repeated or averaged by the ratio). False when
    // Resolution is no power of two from 256 to 131072 (nothing changes).
    bool Prepare();
    // Frees the curves: nothing is ready until the next preparation (which starts afresh).
    void Release();

    // Edit_Mode 2: R = G x A for all sets; 3: where G1 is exactly 1.0, R = A, else G = R / A.
    void ApplyEditMode();
    // The same for set 1 alone.
    void UpdateCurrentResult();
    // The current set: G = 1, R = A over the display resolution's bins.
    void ResetCurrent();
    // The three gain curves scaled from Volold to 10^(Vol / 20); then R = A x G.
    void ApplyVolumeCorrection();
    // Scales the current result down (never up) so that its sum, without the volume, stays at the
    // larger sum of A1 and A3; G follows.
    void PreventClipping();
    // The current set: G = 1 / G (a zero gain stays 0), R = A x G, then PreventClipping.
    void InvertCurrent();
    // The current set's spectrum as its gain; R = A x G for all sets, then PreventClipping.
    void UseSpectrumAsFilter();

private:
    bool ready = false;
    int32_t preparedResolution = 0;
};

// The process-wide record of the dialog, the preview and the re-application.
SpectralFilterCurves& TheSpectralFilter();

// Whether an FFT length may be used: a power of two from 256 to 131072.
bool IsSpectralFilterResolution(int64_t n);

// The preset pair at base + ".tfi" and base + ".tfix". False when the ini file could not be
// written or the curve file not created; a short curve write answers false too.
bool SaveSpectralFilterPreset(const SpectralFilterCurves& curves, const std::string& base);

struct SpectralPresetRead {
    bool settingsFound = false; // the ".tfi" existed
    bool curvesOpened = false;  // the ".tfix" opened
    int64_t curveBytesWanted = 0, curveBytesRead = 0;
};
// Loads the settings (the current values as defaults; a Resolution that is no power of two from
// 256 to 131072 is kept), prepares the curves for the Resolution and reads G1, G2 and G3 as far as
// the file holds them; then R = A x G, and for Edit_Mode 3 PreventClipping for every set.
SpectralPresetRead LoadSpectralFilterPreset(SpectralFilterCurves& curves, const std::string& base);

// The preset's base path "fftfilt": writing goes to the per-user "fx-preset" folder; reading takes
// it from there, else from the shared preset folder.
std::string SpectralFilterPresetBase(bool forWriting);

} // namespace spectral
