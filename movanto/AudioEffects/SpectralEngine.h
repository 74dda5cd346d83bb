// The spectral engine record of the effects. For the declipper it keeps the meters; the repair of
// clipped runs and the limiter behind it run in the spectral engine above the effects, reached
// through SpectralEngineServices, at a fixed delay of kDeclipperDelay frames. For the cleaning
// compound it keeps the effects the dialogs address, the filter-settings files and the noise-print
// list; the compound's spectral processing (denoiser, dehisser, FFT filter) runs there too.
#pragma once

#include "AudioEffects/CurveExchange.h"
#include "AudioEffects/NoisePrintList.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IAudioEffect;
class CDSP1;
struct SampleInfo;

// The declipper's delay in frames, the same with the limiter on or off.
constexpr int32_t kDeclipperDelay = 2022;

// The declipper's settings for a block (its parameters 0 to 6) and what it measured in it.
struct DeclipBlockSettings {
    float outputLevel = -0.5f, clippingLevel = -0.1f; // dB
    int32_t limiter = 1, repairMode = 2, windowOrder = 1, minimumRun = 2, inverse = 0;
};
struct DeclipBlockLevels {
    float input = -100, output = -100, clipping = -100; // dB of 16-bit full scale
    int64_t repairedRuns = 0;                           // since the stream started
};

// The cleaning compound's spectral processing, which stands above the effects: an opaque engine
// access per compound. Set-up, refresh, start and stop run on the GUI thread; process on the thread
// on which the audio engine runs its effects (it allocates nothing and never waits).
struct SpectralEngineServices {
    void* (*create)(int32_t fftLength); // null when the engine cannot be set up
    void (*destroy)(void* access);
    // "Compound", "Dehisser", "Denoiser", "FFTFilter", or "ACCESS" for the part dialogs address.
    void (*attach)(void* access, const char* name, IAudioEffect* effect);
    // Takes the attached effects' settings, curves and noise prints.
    void (*refresh)(void* access);
    // Makes the processing memory for channels and blocks of `block` samples (false when it
    // cannot), or gives it back.
    bool (*start)(void* access, int32_t channels, int32_t block);
    void (*stop)(void* access);
    // Rebuild the stream before the next block (no memory).
    void (*restart)(void* access);
    // In place: interleaved samples (layout bit 0: float, else 16-bit) or one float buffer per
    // channel. 1 when processed, -2 when not (the data is then untouched).
    int32_t (*process)(void* access, void* data, int32_t bytes, int32_t layoutFlags, int32_t channels);
    int32_t (*processChannels)(void* access, float* const* buffers, int32_t frames, int32_t channels);
    // The stream's delay for a precision setting and block length; and the running engine's.
    int32_t (*streamLatency)(int32_t setting, int32_t block);
    int32_t (*latency)(void* access);
    // The working filter curve (one gain per bin) the dialogs drew, straight to the processing.
    void (*publishFilterCurve)(void* access, const float* curve, int32_t count);
    // The declipper: an engine for a sample rate (null without memory), made and given back on
    // the GUI thread; the next block starts the stream afresh after a restart. The block call
    // (processing thread, no allocation) takes interleaved samples (layout bit 0 float, bit 1
    // stereo) in place: 1 when processed, 0 for no whole frame (untouched).
    void* (*createDeclipper)(int32_t rate);
    void (*destroyDeclipper)(void* declipper);
    void (*restartDeclipper)(void* declipper);
    int32_t (*declip)(void* declipper, void* data, int32_t bytes, int32_t layoutFlags,
                      const DeclipBlockSettings* settings, DeclipBlockLevels* levels);
    // GUI thread: the noise print (N/2 values added into `result`) of `length` positions of a
    // sample from value `startOffset` on, every `interleave`-th value, for the FFT size and the
    // precision mode. 1 done, 0 when the sample cannot be read, -1 out of memory, -2 bad input.
    int32_t (*analyseNoisePrint)(SampleInfo* sample, int32_t n, int32_t mode, int64_t length,
                                 int32_t interleave, int64_t startOffset, float* result);
    // GUI thread: the averaged magnitude spectrum (N/2 + 1 values, floored at 1 and scaled by
    // 100 / N) of Hann frames of N of `frames` mono values (full scale 1.0). 1 done, -1 out of
    // memory, -2 bad input.
    int32_t (*analyseSpectrum)(const float* values, int64_t frames, int32_t n, float* curve);
};
// Filled at start-up by the spectral engine's layer; without it the compound answers failure
// (logged once).
void SetSpectralEngineServices(const SpectralEngineServices* services);
const SpectralEngineServices* GetSpectralEngineServices();

// Where the engine finds the audio an effect belongs to (its object in the current arrangement or
// the current sample). The layer that knows the arrangements registers it; without it no audio is
// found. Answers true with mono float samples (full scale 1.0) that stay valid until the next call.
typedef bool (*SpectralAudioSourceFunc)(IAudioEffect* effect, const float** samples, int64_t* frames);
void SetSpectralAudioSource(SpectralAudioSourceFunc source); // null: none

// Loads the stored noise print of that name into the denoiser (its sound learned, its settings
// applied); true when loaded. Registered by the layer that opens wave files and knows the
// noise-print folder; without it no stored print loads.
typedef bool (*NoisePrintLoaderFunc)(IAudioEffect* denoiser, const char* name);
void SetNoisePrintLoader(NoisePrintLoaderFunc loader); // null: none

// Copies up to `maximum` values of an effect's float data parameter into `out`; the number
// copied, or -1 when the effect has no such float buffer.
int32_t ReadEffectFloats(IAudioEffect* effect, int32_t id, float* out, int32_t maximum);

// Peak of the audio behind the effect as 20 log10(peak) - 0.1 dB; -200 without audio or peak.
double MeasureClippingLevel(IAudioEffect* effect);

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
    // A parameter of the bound effect (0 when missing).
    static float ReadEffectParameter(IAudioEffect* effect, int32_t id);

    // The delay in samples the declipper applies.
    int32_t GetLatency() const { return kDeclipperDelay; }

    // Clipped runs the declipper redrew since its stream started.
    int64_t GetRepairedRuns() const { return repairedRuns; }
    int64_t repairedRuns = 0;

    // The meter record: levels of the last buffer and the largest values seen, in dB.
    struct Meters {
        uint8_t on = 0;
        float input = -100, output = -100, inputMax = -100, outputMax = -100, clippingMax = -100;
    };
    Meters meters;

    // The FFT filter's analysis of the audio object it belongs to: the spectral engine's averaged
    // magnitude spectrum of its Hann frames (bins 0 to N/2, the upper half mirrored: N values
    // into its buffer 29). Positive on success, -1 without audio or without the engine.
    int32_t AnalyseAudioObject(IAudioEffect* effect, bool ask);
    // Learning a filter curve from an analysis and a loaded curve: not part of this engine.
    int32_t LearnFilterCurve(float* analysis, float* loaded, float* curve, float mix) {
        (void)analysis, (void)loaded, (void)curve, (void)mix;
        return 0;
    }
    // The FFT filter's presets (AudioEffects/FilterPresetFiles.h). Loading applies the keys and
    // the curve (the simulator's target for a simulator preset); false for an empty or missing
    // file. Saving writes both files at `path` (MAX_PATH, given the extension "frf"); an empty
    // path, or one without a file name, asks for one in the per-user "fx-preset" folder and
    // receives it; false when cancelled or not written. Deleting asks first, refuses presets the
    // user did not save when `check` is set, and removes both files.
    bool LoadFilterSettings(const char* path);
    bool SaveFilterSettings(char* path, bool simulator);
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

    int32_t kind;
    int32_t blockSize;
    IAudioEffect* access = nullptr;
    CDSP1* manager = nullptr;
};

// The declipper's holder of its engine record (kind 15, block size 2048) and of the processing
// engine of SpectralEngineServices, made with the holder (no services: the declipper answers
// failure, logged once).
class DeclipEngineHolder {
public:
    explicit DeclipEngineHolder(int32_t rate = 44100);
    ~DeclipEngineHolder();
    DeclipEngineHolder(const DeclipEngineHolder&) = delete;
    DeclipEngineHolder& operator=(const DeclipEngineHolder&) = delete;
    SpectralEngine* Engine() { return engine; }
    bool HasProcessing() const { return declipper != nullptr; }
    void Bind(IAudioEffect* effect);
    // The next block starts the stream afresh (trackers, rings and limiter).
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
    void* declipper = nullptr;
    const SpectralEngineServices* services = nullptr;
};

// The compound denoiser's handle on its spectral engine: the record the dialogs address (kind 2)
// and the engine access of SpectralEngineServices that does the processing.
class SpectralCompoundHost {
public:
    explicit SpectralCompoundHost(int32_t fftSize);
    ~SpectralCompoundHost();
    SpectralCompoundHost(const SpectralCompoundHost&) = delete;
    SpectralCompoundHost& operator=(const SpectralCompoundHost&) = delete;
    SpectralEngine* Engine() { return engine; }
    // Whether the processing engine exists (the services were there and it could be set up).
    bool HasProcessing() const { return access != nullptr; }

    enum { RUNS_DEHISSER = 0, RUNS_DENOISER = 1, RUNS_FFT_FILTER = 2 };
    bool runs[3] = {false, false, false};
    bool previousRuns[3] = {false, false, false};

    void Register(const char* name, IAudioEffect* effect);
    // GUI thread: takes the parts' settings, curves and prints (the reads lock the parts' data).
    void Refresh();
    // GUI thread: makes the processing memory for the next run and starts it afresh; false when
    // it cannot.
    bool Reinit(int32_t channels = 2);
    // Any thread: start afresh with the next buffer, with the memory there is.
    void Restart();
    void StopRun();
    // The processing's delay for a precision setting (its reported preview offset).
    int32_t Latency(int32_t setting) const;
    // Processing thread: 1 when processed in place; -2 without engine or when the engine cannot
    // take the buffer (it then stays as it came).
    int32_t Process(void* buffer, int32_t bytes, bool isFloat, int32_t channels);
    int32_t ProcessChannels(float* const* buffers, int32_t frames, int32_t channels);
    // The working filter curve the dialogs drew (one gain per bin).
    void PublishFilterCurve(const float* curve, int32_t count);
    int32_t PrepareDenoiser(int32_t argument, IAudioEffect* effect);
    void AfterDenoiserPrepare();
    int32_t PrepareDehisser(int32_t argument, IAudioEffect* dehisser);
    int32_t PrepareFFTFilter(void* request, IAudioEffect* filter);
    CDSP1* GetNoisePrintManager() { return engine ? engine->GetNoisePrintManager() : nullptr; }

private:
    SpectralEngine* engine;
    void* access = nullptr;
    const SpectralEngineServices* services = nullptr;
};

// The noise-print manager of the cleaning dialogs: the list of noise prints and the current and
// learned noise samples. A print is learned from a sample by the spectral engine's analysis (the
// services) into the denoiser's "NBQKanal1" and "NBQKanal2"; noise-print files and kept noise
// samples kept by the manager itself are not part of this program yet: a stored print loads through
// the loader the dialogs register (SetNoisePrintLoader), the rest answers failure.
class CDSP1 {
public:
    explicit CDSP1(SpectralEngine* engine);
    CComboBoxList& List() { return list; }
    void PrepareAnalysis();
    void EndAnalysisSetup();
    bool LoadSelectedNoisePrint();
    bool LearnNoisePrint(IAudioEffect* effect, float value);
    // `sample` a SampleInfo (mono, or interleaved stereo: one print a channel), `otherSample` the
    // right channel of a mono pair or null. False (the prints unchanged) without the services,
    // the denoiser or a readable sample; out of memory also tells the user.
    bool LearnNoisePrintFrom(void* sample, void* otherSample);
    // The same over `frames` frames from frame `start` of the sample (mono or interleaved stereo).
    bool LearnNoisePrintRange(SampleInfo* sample, int64_t start, int64_t frames);
    int32_t SavePrivateNoiseSample();
    bool HasNoiseSample() { return false; }
    bool WriteDefaultNoiseSample(IAudioEffect* effect);
    bool SelectDefaultNoisePrint();
    void SetNoisePrintActive(bool flag);
    bool IsInverted();
    void SetInverted(bool flag);
    bool LoadNoiseSample();
    bool IsBusy() const { return busy; }
    // The prints of the folder (its ".WAV" files, by name without the extension) into the list:
    // the user's ("_User" in the name) right after the "NoisePrint" or "NoisePrint*" entry, the
    // others at the end, each once; "NoiseSample" is never listed. True when "Default" was seen.
    bool FillNoisePrintList(const std::string& folder);

private:
    bool LearnPrints(SampleInfo* first, SampleInfo* second, int64_t start, int64_t frames);
    SpectralEngine* engine;
    CComboBoxList list;
    bool busy = false;
};
