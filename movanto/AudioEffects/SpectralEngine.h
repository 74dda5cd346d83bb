// The spectral engine behind the declipper and the compound denoiser. For the declipper it
// repairs clipped runs inside its 600-frame delay: a run of samples at or above the clipping
// level is redrawn by the cubic through the two good samples on either side. For the compound
// (SpectralDenoiser.h) it reduces broadband noise and hiss when the denoiser or the dehisser runs
// and applies the FFT filter's curve and volume when the filter runs, within the latency the
// compound reports. The engine also keeps the level meters, the named-parameter bridge to the
// effects, the processing mode, the filter-settings files and the noise-print list of the
// cleaning dialogs.
#pragma once

#include "AudioEffects/CurveExchange.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IAudioEffect;
class CDSP1;
class CSpectralNoiseReducer;

// Where the engine finds the audio an effect belongs to (its object in the current arrangement or
// the current sample). The layer that knows the arrangements registers it; without it no audio is
// found. Answers true with mono float samples (full scale 1.0) that stay valid until the next call.
typedef bool (*SpectralAudioSourceFunc)(IAudioEffect* effect, const float** samples, int64_t* frames);
void SetSpectralAudioSource(SpectralAudioSourceFunc source); // null: none

// Samples of delay of the spectral engine for a processing-mode code and an FFT size.
int32_t SpectralLatency(int32_t modeCode, int32_t fftSize);

// Copies up to `maximum` values of an effect's float data parameter into `out`; the number
// copied, or -1 when the effect has no such float buffer.
int32_t ReadEffectFloats(IAudioEffect* effect, int32_t id, float* out, int32_t maximum);

// Peak of the audio behind the effect as 20 log10(peak) - 0.1 dB; -200 without audio or peak.
double MeasureClippingLevel(IAudioEffect* effect);

// A text list behind a combo box, under its own lock. No dialog window is attached here, so the
// selection is the stored one.
class CComboBoxList {
public:
    int32_t AddString(const char* text);
    int32_t GetCount();
    // The text at the 0-based index (copied into `out`); false past the end.
    bool GetText(int32_t index, std::string* out);
    int32_t GetCurSel();
    int32_t SetCurSel(int32_t index); // the index, or -1 when it is outside the list
    int32_t FindStringExact(int32_t start, const char* text);
    void CopyFrom(CComboBoxList& other);
    void ResetContent();
    // Walking the list: First / Next give "" past the end.
    std::string First();
    std::string Next();

private:
    std::recursive_mutex mutex;
    std::vector<std::string> texts;
    int32_t selection = -1;
    int32_t cursor = 0;
};

class SpectralEngine {
public:
    enum : int32_t { KIND_COMPOUND = 2, KIND_DECLIP = 15 };
    // null when the engine cannot be made.
    static SpectralEngine* Create(int32_t kind, int32_t blockSize);
    ~SpectralEngine();
    SpectralEngine(const SpectralEngine&) = delete;
    SpectralEngine& operator=(const SpectralEngine&) = delete;

    int32_t GetKind() const { return kind; }
    int32_t GetFftLength() const { return blockSize; }

    // The named-parameter bridge: the effect whose parameters and buffers the engine reads and
    // writes, and the parts of the compound.
    void BindParameters(IAudioEffect* effect) { access = effect; }
    IAudioEffect* GetParameterEffect() const { return access; }
    IAudioEffect* owner = nullptr;
    IAudioEffect* compound = nullptr;
    IAudioEffect* denoiser = nullptr;
    IAudioEffect* dehisser = nullptr;
    IAudioEffect* fftFilter = nullptr;
    bool ownerIsDeclipper = false;
    // A parameter of a registered part (0 when the part or the parameter is missing).
    static float ReadPartParameter(IAudioEffect* part, int32_t id);

    // The engine's parameter block (entries 0..31).
    void SetBlockValue(int32_t entry, float value);
    float GetBlockValue(int32_t entry) const;

    // Processing mode codes 1, 2, 3, 4, 6, 8, 11 (engine modes 8, 3, 7, 4, 6, 9, 11); others are
    // left. True when the mode changed.
    bool SetProcessingMode(int32_t code);
    int32_t GetProcessingModeCode() const { return modeCode; }
    int32_t GetEngineMode() const { return engineMode; }
    // The delay in samples the engine applies (600 for the declipper).
    int32_t GetLatency() const;

    void MarkSettingsChanged() { settingsChanged = true; }
    void ResetState();
    // Feeds frames (format bit 0 float, bit 1 stereo) through the engine in place: the
    // declipper's repairing delay, or the compound's spectral processing and delay. False for a
    // length that holds no whole frame of that format, and when memory runs out.
    bool Process(void* buffer, int32_t bytes, uint8_t format);
    // What the compound asks of the next buffers: noise reduction at a strength (0..100), and
    // the working filter curve at a volume in dB when the FFT filter runs.
    void SetCompoundWork(bool reduceNoise, float strength, bool filterCurve, float volumeDb);
    // Clipped runs the declipper redrew since the last reset.
    int64_t GetRepairedRuns() const { return repairedRuns; }

    // The meter record: levels of the last buffer and the largest values seen, in dB.
    struct Meters {
        uint8_t on = 0;
        float input = -100, output = -100, inputMax = -100, outputMax = -100, clippingMax = -100;
    };
    Meters meters;

    // Refreshes the working filter curve from the FFT filter's "bufferfilter" and keeps the
    // strength (block entry 15) within -40..20 dB; 0 when done, -2 without FFT filter curve.
    // The compound's play start refreshes it too.
    int32_t UpdateCurves(int32_t flag);
    // The working filter curve, one gain per bin (FFT length + 2 values), as the settings side
    // keeps it; PublishWorkingCurve hands a change of it to the audio thread.
    std::vector<float>& WorkingCurve() { return workingCurve; }
    void PublishWorkingCurve() { curves.Publish(workingCurve.data(), workingCurve.size(), 1.0f); }

    // The FFT filter's analysis of the audio object it belongs to (magnitude spectrum averaged over
    // the audio, 2048 values into its buffer 29). Positive on success, -1 without audio.
    int32_t AnalyseAudioObject(IAudioEffect* effect, bool ask);
    // Learning a filter curve from an analysis and a loaded curve: not part of this engine.
    int32_t LearnFilterCurve(float* analysis, float* loaded, float* curve, float mix) {
        (void)analysis, (void)loaded, (void)curve, (void)mix;
        return 0;
    }
    // The FFT filter's settings file (section "FFT-Filter-Parameter"); true when done.
    bool LoadFilterSettings(const char* path);
    bool SaveFilterSettings(const char* path, bool flag);
    bool DeleteFilterPreset(const char* path, bool check);

    // Run and analysis state of the compound's engine.
    bool runActive = false;
    bool analysisPending = false;
    bool holdFlags[2] = {false, false};
    // Named engine values the noise-print manager uses.
    float bypassFlag = 0, inverseFlag = 0, analysisMade = 0;
    char noisePrintName[64] = "";

    CDSP1* GetNoisePrintManager() { return manager; }

private:
    SpectralEngine(int32_t kind, int32_t blockSize);
    bool Reinitialise(int32_t channels);

    int32_t kind;
    int32_t blockSize;
    IAudioEffect* access = nullptr;
    float block[32] = {};
    int32_t modeCode = 2, engineMode = 3;
    bool settingsChanged = true;
    int32_t channels = 0;
    int32_t delayFrames = 0;
    float* delay = nullptr;    // channels x delayFrames, interleaved
    int32_t delayBytes = 0;    // in use
    int32_t delayCapacity = 0; // made with the engine
    int32_t position = 0;
    // The declipper's run tracking, per channel: the absolute frame number of the newest frame,
    // the open run (start, sign) and the closed run waiting for its two frames of right context.
    struct RunState {
        bool open = false;
        float sign = 0;
        int64_t start = 0;
        int64_t pendingStart = -1, pendingEnd = -1;
        float pendingSign = 0;
    };
    void TrackClipping(int32_t channel, float value, float threshold, int32_t minimumRun);
    void RepairRun(int32_t channel, int64_t first, int64_t last, float sign, float threshold);
    float& RingAt(int64_t frame, int32_t channel) {
        return delay[static_cast<size_t>(frame % delayFrames) * static_cast<size_t>(channels) +
                     static_cast<size_t>(channel)];
    }
    bool ProcessCompound(void* buffer, int32_t bytes, bool isFloat, int32_t ch);
    int64_t frameCount = 0;
    RunState runs[2];
    std::unique_ptr<CSpectralNoiseReducer> reducer;
    bool reduceNoise = false, filterCurve = false;
    float strength = 0, filterVolume = 1;
    int64_t repairedRuns = 0;
    std::vector<float> workingCurve;
    CCurveExchange curves; // the working curve as the audio thread applies it
    CDSP1* manager = nullptr;
};

// The declipper's one-pointer holder of its engine (kind 15, block size 2048).
class DeclipEngineHolder {
public:
    DeclipEngineHolder();
    ~DeclipEngineHolder();
    DeclipEngineHolder(const DeclipEngineHolder&) = delete;
    DeclipEngineHolder& operator=(const DeclipEngineHolder&) = delete;
    SpectralEngine* Engine() { return engine; }
    void Bind(IAudioEffect* effect);
    void RequestReinit();
    void Reset();
    // 1 when processed, 0 when not (no engine, bad length).
    int32_t Process(void* buffer, int32_t bytes, IAudioEffect* effect, int32_t sampleType, uint8_t format,
                    void* context);
    int32_t QueryMode(int32_t mode, IAudioEffect* effect);
    // false without engine.
    bool SetMetering(bool on);

private:
    void WriteMeters(IAudioEffect* effect);
    SpectralEngine* engine;
};

// The compound denoiser's host of its engine (kind 2).
class SpectralCompoundHost {
public:
    explicit SpectralCompoundHost(int32_t fftSize);
    ~SpectralCompoundHost();
    SpectralCompoundHost(const SpectralCompoundHost&) = delete;
    SpectralCompoundHost& operator=(const SpectralCompoundHost&) = delete;
    SpectralEngine* Engine() { return engine; }

    enum { RUNS_DEHISSER = 0, RUNS_DENOISER = 1, RUNS_FFT_FILTER = 2 };
    bool runs[3] = {false, false, false};
    bool previousRuns[3] = {false, false, false};

    void Register(const char* name, IAudioEffect* effect);
    // Starts the engine afresh with the next buffer; with readCurve it also takes the FFT
    // filter's curve as it stands (not on the audio thread: the read locks the filter's data).
    void Reinit(bool readCurve = true);
    void StopRun();
    // 1 when fed through the engine; -2 without an engine or when the engine cannot take the
    // buffer (it then stays as it came).
    int32_t Process(void* buffer, int32_t bytes, IAudioEffect* effect, int32_t sampleType, uint32_t flags,
                    int32_t mono, void* context);
    int32_t PrepareDenoiser(int32_t argument, IAudioEffect* effect);
    void AfterDenoiserPrepare();
    int32_t PrepareDehisser(int32_t argument, IAudioEffect* dehisser);
    int32_t PrepareFFTFilter(void* request, IAudioEffect* filter);
    CDSP1* GetNoisePrintManager() { return engine ? engine->GetNoisePrintManager() : nullptr; }

private:
    SpectralEngine* engine;
};

// The noise-print manager of the cleaning dialogs: the list of noise prints and the current and
// learned noise samples. Noise-print files and samples are not kept by this program yet, so
// loading, learning and writing them answer failure.
class CDSP1 {
public:
    explicit CDSP1(SpectralEngine* engine);
    CComboBoxList& List() { return list; }
    void PrepareAnalysis();
    void EndAnalysisSetup();
    bool LoadSelectedNoisePrint();
    bool LearnNoisePrint(IAudioEffect* effect, float value);
    bool LearnNoisePrintFrom(void* sample, void* otherSample);
    int32_t SavePrivateNoiseSample();
    bool HasNoiseSample() { return false; }
    bool WriteDefaultNoiseSample(IAudioEffect* effect);
    bool SelectDefaultNoisePrint();
    void SetNoisePrintActive(bool flag);
    bool IsInverted();
    void SetInverted(bool flag);
    bool LoadNoiseSample();
    bool IsBusy() const { return busy; }

private:
    SpectralEngine* engine;
    CComboBoxList list;
    bool busy = false;
};
