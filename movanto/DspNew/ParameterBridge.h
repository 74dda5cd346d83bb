// The engine's access to the named settings of the effects it serves: a setting is addressed by
// the dialogs' name ("ampfaktor", "mix", ...) or by the effect's parameter number; the effect's
// value is used when it has the parameter, else a fallback field of the bridge. The bridge also
// hands out the float buffers the effects keep as parameters (noise prints, analysis curve).
//
// Everything here runs on the GUI thread. The processing never calls the effects: Snapshot copies
// what the frame callbacks read into the engine's settings (atomics) and curves (published).
#pragma once

#include <cstdint>
#include <vector>

class IAudioEffect;

namespace spectral {

class SpectralEngine;

struct DenoiserFallback {
    char noisePrintName[256] = "";
    int32_t inversflag = 0, subBass = 0, autoLength = 1, camcorder = 1, language = 1, length = 2500;
    float mix = 12, ampfaktor = 50, humNoiseRatio = 100, spektrMin = 8, spektrMax = 1600;
    float spektrMinBackup = 8, spektrMaxBackup = 1600;
};
struct DehisserFallback {
    float ampfaktor = 35, mix = 6;
    int16_t inversflag = 0;
    float volume = 0;
};
struct FilterFallback {
    float level = 0, storedGain = 0;
    int32_t bypass = 0, scrolly = 0, scrollyfilter = 714, scrollx = 0, zoomx = 0, histo = 1, hznote = 1,
            scalex = 2, scaley = 2;
};

class DspParameterBridge {
public:
    explicit DspParameterBridge(SpectralEngine* engine) : engine(engine) {}

    IAudioEffect* denoiser = nullptr;
    IAudioEffect* dehisser = nullptr;
    IAudioEffect* fftFilter = nullptr;
    void SetCurrentEffect(IAudioEffect* e) { current = e; }
    IAudioEffect* GetCurrentEffect() const { return current; }

    // Denoiser family by name; any other name reads 0 and writes nothing.
    float GetValue(const char* name);
    void SetValue(const char* name, float value);
    float GetDehisserValue(const char* name);
    // Numbered access; the setters write the given value (or the parameter's default) clamped
    // to its range.
    float GetDenoiserNumbered(int32_t number);
    void SetDenoiserNumbered(int32_t number, float value, bool useDefault);
    float GetDehisserNumbered(int32_t number);
    void SetDehisserNumbered(int32_t number, float value, bool useDefault);
    float GetFftFilterNumbered(int32_t number);
    void SetFftFilterNumbered(int32_t number, float value, bool useDefault);
    // The effect buffer a name stands for ("NBQKanal1" 11, "NBQKanal2" 12, "Analysebuffer" 13,
    // "Drawbuffer" 30, "NBQKanal1Backup" 14, "NBQKanal2Backup" 15, "AnalysebufferBackup" 16), as
    // (effect, id); false for other names.
    static int32_t BufferId(const char* name);
    // Copies the denoiser's buffer of that name into `out` (cleared first); false without it.
    bool GetBuffer(const char* name, std::vector<float>* out);

    // Copies every value and curve the processing reads into the engine.
    void Snapshot();

    DenoiserFallback denoiserParams;
    DehisserFallback dehisserParams;
    FilterFallback fftFilterParams;

private:
    SpectralEngine* engine;
    IAudioEffect* current = nullptr;
};

// Whether an effect has a parameter, and its value (0 without).
bool HasParameter(IAudioEffect* e, int32_t id);
float ParameterOr(IAudioEffect* e, int32_t id, float fallback);

} // namespace spectral
