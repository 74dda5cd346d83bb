/*
 * Keeps the bookkeeping between audio effects and a spectral engine that is reached only through a
 * registered table of function pointers. Two holders, one for the declipper and one for the
 * compound, read that table once when they are built, create a processing handle through it and
 * forward each audio block to it. Each also owns an engine record with the bound effects, meters
 * and run flags; the compound's record adds a manager for noise prints. Register the table before
 * building a holder, and keep it alive until the holder is gone, because the destructors still
 * call through it.
 */
#include "AudioEffects/SpectralEngine.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/CompoundChain.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FilterPresetFiles.h"
#include "AudioEffects/IAudioEffect.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "core/ServiceSeams.h"
#include "model/RequesterServices.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>
#include <vector>

namespace {

// The registration pointers in this file are atomic, so a reader on another thread sees either the
// old or the new value whole. Null means nothing is registered.
std::atomic<SpectralAudioSourceFunc> g_audioSource{nullptr};

// The outputs are cleared before the source is asked, so a source that answers true without
// filling them still counts as no audio. On true, samples is not null and frames is at least 1,
// and callers rely on that without checking again.
bool FindAudio(IAudioEffect* effect, const float** samples, int64_t* frames) {
    SpectralAudioSourceFunc source = g_audioSource.load();
    *samples = nullptr;
    *frames = 0;
    return source && source(effect, samples, frames) && *samples && *frames > 0;
}

} // namespace

namespace {
std::atomic<const SpectralEngineServices*> g_services{nullptr};
} // namespace

void SetSpectralEngineServices(const SpectralEngineServices* services) {
    NoteServiceSeam("SetSpectralEngineServices", services != nullptr);
    g_services.store(services);
    // The lambda loads the pointer again at every call, so it reports the table in force at that
    // moment, not the one passed here.
    NoteServiceTableSource("SetSpectralEngineServices", [] { return g_services.load(); });
}

const SpectralEngineServices* GetSpectralEngineServices() {
    return g_services.load();
}

namespace {
std::atomic<NoisePrintLoaderFunc> g_printLoader{nullptr};
} // namespace

void SetNoisePrintLoader(NoisePrintLoaderFunc loader) {
    NoteServiceSeam("SetNoisePrintLoader", loader != nullptr);
    g_printLoader.store(loader);
}

void SetSpectralAudioSource(SpectralAudioSourceFunc source) {
    NoteServiceSeam("SetSpectralAudioSource", source != nullptr);
    g_audioSource.store(source);
}

// Works only on effects that are CAudioEffect objects; the dynamic_cast also turns a null effect
// into the -1 answer. A float buffer that holds no data gives 0, so callers can tell empty from
// missing.
int32_t ReadEffectFloats(IAudioEffect* effect, int32_t id, float* out, int32_t maximum) {
    auto* e = dynamic_cast<CAudioEffect*>(effect);
    if (!e || !out || maximum < 0)
        return -1;
    // The lock is held from the lookup until the copy is done, so the buffer cannot be exchanged
    // in between by code that takes the same lock. Every path after this line must reach the
    // unlock.
    e->LockDataParameters();
    int32_t copied = -1;
    if (CAudioParameterBuffer* b = e->GetDataParameterById(id)) {
        if (b->GetKind() == 2) {
            // The size is in bytes and the answer in floats: 8200 bytes with a maximum of 1000
            // copies 1000 values, with a maximum of 4000 it copies 2050.
            copied = std::min(maximum, b->data ? b->dataBytes / 4 : 0);
            if (copied > 0)
                std::memcpy(out, b->data, static_cast<size_t>(copied) * 4);
        }
        // Gives back the use held on the buffer. It is done for a buffer of the wrong kind too,
        // and while the lock is still held.
        b->useCount.fetch_sub(1);
    }
    e->UnlockDataParameters();
    return copied;
}

// Scans the whole audio for its largest absolute value. A peak of 1.0 gives -0.1 dB and a peak of
// 0.5 gives about -6.12 dB; the 0.1 dB puts the level just under the peak, so that the peaks
// themselves lie above it.
double MeasureClippingLevel(IAudioEffect* effect) {
    const float* samples;
    int64_t frames;
    if (!FindAudio(effect, &samples, &frames))
        return -200.0;
    double peak = 0;
    // NaN and infinite samples are passed over; a single infinity would otherwise become the peak
    // and make the level infinite.
    for (int64_t i = 0; i < frames; ++i)
        if (std::isfinite(samples[i]))
            peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
    // Silence must leave here, since the logarithm of 0 is minus infinity.
    if (!(peak > 0))
        return -200.0;
    return 20.0 * std::log10(peak) - 0.1;
}

// ---- SpectralEngine -----------------------------------------------------------------------------

SpectralEngine::SpectralEngine(int32_t k, int32_t size) : kind(k), blockSize(size) {}

// The caller owns the result and deletes it. Any kind is accepted, but only KIND_COMPOUND gets a
// noise-print manager; for the others GetNoisePrintManager answers null.
SpectralEngine* SpectralEngine::Create(int32_t kind, int32_t blockSize) {
    // Accepts powers of two from 16 to 65536. A power of two shares no bit with the number below
    // it: 2048 & 2047 is 0, while 3000 & 2999 is not, so 3000 is refused.
    if (blockSize < 16 || blockSize > 65536 || (blockSize & (blockSize - 1)))
        return nullptr;
    auto* e = new (std::nothrow) SpectralEngine(kind, blockSize);
    if (!e)
        return nullptr;
    if (kind == KIND_COMPOUND) {
        // The compound's record keeps the dialogs' side; its processing is the spectral engine's.
        e->manager = new (std::nothrow) CDSP1(e);
        // The half-made engine is deleted here, so a compound engine never exists without its
        // manager.
        if (!e->manager) {
            delete e;
            return nullptr;
        }
        return e;
    }
    return e;
}

SpectralEngine::~SpectralEngine() {
    // Null for kinds other than the compound, where the delete does nothing. The manager holds a
    // plain pointer back to this engine and must not be used after it.
    delete manager;
}

float SpectralEngine::ReadEffectParameter(IAudioEffect* effect, int32_t id) {
    if (!effect)
        return 0;
    float lo, hi, def;
    // The range query serves as the test for existence; the three values are not used. A missing
    // parameter and one that is set to 0 look the same to the caller.
    if (effect->GetParameterRangeById(id, &lo, &hi, &def) <= 0)
        return 0;
    return effect->GetParameterValueById(id);
}

// Without an effect the registered FFT filter is analysed. The result goes into data parameter 29,
// the buffer that SaveFilterSettings writes out for a simulator preset.
int32_t SpectralEngine::AnalyseAudioObject(IAudioEffect* effect, bool) {
    IAudioEffect* target = effect ? effect : fftFilter;
    const SpectralEngineServices* services = GetSpectralEngineServices();
    const float* samples;
    int64_t frames;
    if (!target || !services || !services->analyseSpectrum || !FindAudio(target, &samples, &frames))
        return -1;
    const size_t n = static_cast<size_t>(blockSize);
    // The analysis gives one value for each bin from 0 to N/2, both ends included: 1025 values for
    // a block size of 2048.
    std::vector<float> curve(n / 2 + 1, 0.0f);
    if (services->analyseSpectrum(samples, frames, blockSize, curve.data()) != 1)
        return -1;
    // The upper half of a real signal's spectrum mirrors the lower one.
    std::vector<float> spectrum(n);
    // With N = 2048, index 1024 reads bin 1024, index 1025 reads bin 1023 and index 2047 reads bin
    // 1. Bins 0 and 1024 have no mirror image and appear once.
    for (size_t i = 0; i < n; ++i)
        spectrum[i] = curve[i <= n / 2 ? i : n - i];
    target->SetDataParameter(29, spectrum.data(), static_cast<int32_t>(n * sizeof(float)), true);
    return 1;
}

namespace {

bool HasParameter(IAudioEffect* e, int32_t id) {
    float lo, hi, def;
    return e && e->GetParameterRangeById(id, &lo, &hi, &def) > 0;
}

// Unlike ReadEffectParameter, this lets the caller choose the value for a missing parameter, so a
// preset can keep its default instead of a 0.
double Parameter(IAudioEffect* e, int32_t id, double missing) {
    return HasParameter(e, id) ? double(e->GetParameterValueById(id)) : missing;
}

// A parameter the effect does not have is skipped silently, so one preset can be applied to
// effects that have only some of its parameters.
void SetParameter(IAudioEffect* e, int32_t id, double value) {
    if (HasParameter(e, id))
        e->SetParameterValueById(id, static_cast<float>(value), true, true);
}

// The float curve of a data parameter (empty when the effect has none).
std::vector<float> Curve(IAudioEffect* e, int32_t id) {
    const int32_t bytes = e ? e->GetDataParameterSize(id) : 0;
    std::vector<float> curve(static_cast<size_t>(std::max(0, bytes / 4)));
    // The size is asked before the lock is taken, so the read is bounded by the vector's own size.
    // If the buffer has shrunk since, the values past the copied ones stay 0; a buffer that is not
    // of floats gives an empty curve.
    if (!curve.empty() && ReadEffectFloats(e, id, curve.data(), static_cast<int32_t>(curve.size())) <= 0)
        curve.clear();
    return curve;
}

} // namespace

bool SpectralEngine::SaveFilterSettings(char* path, bool simulator) {
    // The registered FFT filter comes first; the effect bound last is used only when there is
    // none. LoadFilterSettings chooses the same way, so both work on the same effect.
    IAudioEffect* filter = fftFilter ? fftFilter : access;
    if (!path || !filter)
        return false;
    // A path without a file name counts as none: the user is asked for one.
    const size_t length = std::strlen(path);
    // The path is changed in the caller's buffer: "presets/" becomes empty and takes the dialog
    // branch below.
    if (length && (path[length - 1] == '/' || path[length - 1] == '\\'))
        path[0] = '\0';
    char file[MAX_PATH];
    if (*path) {
        std::snprintf(file, sizeof file, "%s", path);
    } else {
        const std::string folder = UserFilterPresetFolder();
        std::error_code error;
        // An error here is not final, because the folder may exist already; the is_directory test
        // after it decides.
        std::filesystem::create_directories(folder, error);
        if (folder.empty() || !std::filesystem::is_directory(folder, error))
            return false;
        if (!RunPresetFileDialog(file, nullptr, LoadResStringDefault(284, "Setup file name"), folder.c_str(),
                                 simulator ? "Preset (Clone).frf" : "Preset.frf",
                                 "(*.frf)|*.frf|(*.*)|*.*||"))
            return false;
    }
    SetFileExtension(file, "frf", true);
    // The final name goes back to the caller before anything is written, so it is there even when
    // the writing fails. The buffer must hold MAX_PATH characters, whatever the length of the path
    // that came in.
    std::snprintf(path, MAX_PATH, "%s", file);
    FilterPresetValues v;
    v.spectralSim = simulator ? 1 : 0;
    // For a parameter the effect lacks, the default of FilterPresetValues is passed as the
    // fallback and so stays in place. The ids here must match those in LoadFilterSettings, or a
    // preset would come back into the wrong parameters.
    v.mix = Parameter(filter, 1, v.mix);
    v.mixOld = Parameter(filter, 30, v.mixOld);
    v.levelFigure = Parameter(filter, 7, v.levelFigure);
    v.vol2Old = Parameter(filter, 9, v.vol2Old);
    v.bypassFilter = static_cast<int32_t>(Parameter(filter, 14, 0));
    v.scrollY = static_cast<int32_t>(Parameter(filter, 17, v.scrollY));
    v.scrollX = static_cast<int32_t>(Parameter(filter, 16, v.scrollX));
    v.scrollYFilter = static_cast<int32_t>(Parameter(filter, 18, v.scrollYFilter));
    v.zoomX = static_cast<int32_t>(Parameter(filter, 19, v.zoomX));
    v.drawMode = static_cast<int32_t>(Parameter(filter, 20, v.drawMode));
    v.showNotes = static_cast<int32_t>(Parameter(filter, 21, v.showNotes));
    v.frequencyAxis = static_cast<int32_t>(Parameter(filter, 22, v.frequencyAxis));
    v.levelAxis = static_cast<int32_t>(Parameter(filter, 23, v.levelAxis));
    // A simulator preset stores the target in buffer 29, a filter preset the gains in buffer 10.
    // An effect without that buffer gives a count of 0.
    const std::vector<float> curve = Curve(filter, simulator ? 29 : 10);
    return WriteFilterPreset(file, v, curve.data(), static_cast<int32_t>(curve.size()));
}

// The effect is not touched until the preset's values have been read, so a false answer leaves it
// as it was. The curves go in first and the parameters after them.
bool SpectralEngine::LoadFilterSettings(const char* path) {
    IAudioEffect* filter = fftFilter ? fftFilter : access;
    if (!path)
        return false;
    if (!*path) {
        RequesterMessage("Handling of empty path name not implemented yet.");
        return false;
    }
    FilterPresetValues v;
    if (!filter || !ReadFilterPresetValues(path, &v))
        return false;
    const bool simulator = v.spectralSim != 0;
    // The curve as prepared (flat filter, empty target) when the companion is missing; what it
    // holds past the curve is not read.
    std::vector<float> curve = Curve(filter, simulator ? 28 : 10);
    // An effect that has no such curve yet gets one of the standard preset length; otherwise the
    // length of its own buffer is kept, because the byte count below is taken from this vector.
    if (curve.empty())
        curve.assign(FILTER_PRESET_CURVE_VALUES, 0.0f);
    ReadFilterPresetCurve(path, curve.data(), static_cast<int32_t>(curve.size()), simulator ? 0.0f : 1.0f);
    const int32_t bytes = static_cast<int32_t>(curve.size() * 4);
    if (simulator) {
        filter->SetDataParameter(28, curve.data(), bytes, false);
        // The target is filled only when the effect has that buffer already, and its size is kept.
        // With 1025 curve values and room for 2048, the last 1023 become 0; a shorter target takes
        // just the start of the curve.
        const int32_t target = filter->GetDataParameterSize(29);
        if (target > 0) {
            std::vector<float> copy(static_cast<size_t>(target / 4), 0.0f);
            std::copy_n(curve.begin(), std::min(copy.size(), curve.size()), copy.begin());
            filter->SetDataParameter(29, copy.data(), target, false);
        }
    } else {
        filter->SetDataParameter(10, curve.data(), bytes, false);
    }
    // This is the plain parameter 29, which says whether the simulator is on. It is set through a
    // different call than data parameter 29, the target curve above.
    SetParameter(filter, 29, simulator ? 1.0 : 0.0);
    SetParameter(filter, 1, v.mix);
    SetParameter(filter, 30, v.mixOld);
    SetParameter(filter, 7, v.levelFigure);
    SetParameter(filter, 9, v.vol2Old);
    SetParameter(filter, 14, v.bypassFilter);
    SetParameter(filter, 17, v.scrollY);
    SetParameter(filter, 16, v.scrollX);
    SetParameter(filter, 18, v.scrollYFilter);
    SetParameter(filter, 19, v.zoomX);
    SetParameter(filter, 20, v.drawMode);
    SetParameter(filter, 21, v.showNotes);
    SetParameter(filter, 22, v.frequencyAxis);
    SetParameter(filter, 23, v.levelAxis);
    return true;
}

bool SpectralEngine::DeleteFilterPreset(const char* path, bool check) {
    if (!path || !*path) {
        RequesterMessage("Handling of empty string not implemented yet.");
        return false;
    }
    // The refusal comes before the question, so the user is never asked to confirm a deletion that
    // would then be turned down.
    if (check && !FilterPresetIsUserSaved(path)) {
        RequesterMessage("You cannot delete a preset not created by spectral simulator.");
        return false;
    }
    if (!AskQuestionByID(2536, 2719, 1583))
        return false;
    // Only the removal of the preset itself decides the answer. The curve file beside it is
    // deleted as well, and its result is ignored because a preset may have no such file.
    const bool removed = DeleteFileA(path) != FALSE;
    DeleteFileA(FilterPresetCurvePath(path).c_str());
    return removed;
}

// ---- DeclipEngineHolder -------------------------------------------------------------------------

DeclipEngineHolder::DeclipEngineHolder(int32_t rate)
    : engine(SpectralEngine::Create(SpectralEngine::KIND_DECLIP, 2048)),
      services(GetSpectralEngineServices()) {
    // A processing handle exists only when both the record and the table exist. The other methods
    // therefore test the handle alone before they call through the table.
    if (engine && services && services->createDeclipper)
        declipper = services->createDeclipper(rate);
    if (!declipper) {
        static std::atomic<bool> told{false};
        // The exchange returns the old value, so the message is logged by the first holder that
        // fails and by no later one in the process, even when several are built at once.
        if (!told.exchange(true))
            TraceLog("DeclipEngineHolder - no declipper engine: the declipper does not process\n");
    }
}

DeclipEngineHolder::~DeclipEngineHolder() {
    if (declipper)
        services->destroyDeclipper(declipper);
    delete engine;
}

void DeclipEngineHolder::Bind(IAudioEffect* effect) {
    if (!effect || !engine)
        return;
    engine->owner = effect;
    // Effect type 193 marks the owner as the declipper itself.
    engine->ownerIsDeclipper = effect->GetTypeId() == 193;
    engine->BindParameters(effect);
}

void DeclipEngineHolder::RequestReinit() {
    if (declipper)
        services->restartDeclipper(declipper);
}

void DeclipEngineHolder::Reset() {
    RequestReinit();
}

// Reads the settings from the effect anew for each block, so a changed parameter takes effect with
// the next one. When the answer is 0, the meters and the run count keep their last values.
int32_t DeclipEngineHolder::Process(void* buffer, int32_t bytes, IAudioEffect* effect, int32_t,
                                    uint8_t format, void*) {
    if (!engine || !declipper)
        return 0;
    // A block from another effect moves the binding to it, so its parameters are read from here
    // on. A null effect keeps the present binding.
    if (effect && effect != engine->owner)
        Bind(effect);
    // The bound effect can differ from the owner when BindParameters was called separately; its
    // settings win, while the meters are still written to the owner.
    IAudioEffect* e = engine->GetParameterEffect() ? engine->GetParameterEffect() : engine->owner;
    DeclipBlockSettings s;
    s.minimumRun = static_cast<int32_t>(SpectralEngine::ReadEffectParameter(e, 0));
    s.outputLevel = SpectralEngine::ReadEffectParameter(e, 1);
    s.clippingLevel = SpectralEngine::ReadEffectParameter(e, 2);
    // Switches are stored as floats, so everything above 0.5 counts as on.
    s.limiter = SpectralEngine::ReadEffectParameter(e, 3) > 0.5f ? 1 : 0;
    s.repairMode = static_cast<int32_t>(SpectralEngine::ReadEffectParameter(e, 4));
    s.windowOrder = static_cast<int32_t>(SpectralEngine::ReadEffectParameter(e, 5));
    s.inverse = SpectralEngine::ReadEffectParameter(e, 6) > 0.5f ? 1 : 0;
    DeclipBlockLevels levels;
    // Only the two low bits describe the sample layout, float and stereo; a format of 7 is passed
    // on as 3.
    if (services->declip(declipper, buffer, bytes, format & 0x3, &s, &levels) != 1)
        return 0;
    engine->repairedRuns = levels.repairedRuns;
    SpectralEngine::Meters& m = engine->meters;
    m.input = levels.input;
    m.output = levels.output;
    // The maxima are kept even while metering is off; the switch only controls whether they are
    // written to the effect.
    m.inputMax = std::max(m.inputMax, m.input);
    m.outputMax = std::max(m.outputMax, m.output);
    m.clippingMax = std::max(m.clippingMax, levels.clipping);
    if (m.on && engine->owner)
        WriteMeters(engine->owner);
    return 1;
}

// Parameters 10 and 12 follow the last block. The peaks in 11, 13 and 14 take the larger of what
// the parameter holds and the record's maximum, so a block never lowers them.
void DeclipEngineHolder::WriteMeters(IAudioEffect* effect) {
    SpectralEngine::Meters& m = engine->meters;
    auto put = [effect](int32_t id, float v) { effect->SetParameterValueById(id, v, true, true); };
    put(10, m.input);
    put(12, m.output);
    put(11, std::max(SpectralEngine::ReadEffectParameter(effect, 11), m.inputMax));
    put(13, std::max(SpectralEngine::ReadEffectParameter(effect, 13), m.outputMax));
    put(14, std::max(SpectralEngine::ReadEffectParameter(effect, 14), m.clippingMax));
}

int32_t DeclipEngineHolder::QueryMode(int32_t, IAudioEffect*) {
    return 2;
}

bool DeclipEngineHolder::SetMetering(bool on) {
    if (!engine)
        return false;
    engine->meters.on = on ? 1 : 0;
    // Switching off puts every level and maximum back to -100 dB. The fresh record also has its
    // switch at 0, so the line above is not undone.
    if (!on)
        engine->meters = SpectralEngine::Meters{};
    return true;
}

// ---- SpectralCompoundHost -----------------------------------------------------------------------

SpectralCompoundHost::SpectralCompoundHost(int32_t fftSize)
    : engine(SpectralEngine::Create(SpectralEngine::KIND_COMPOUND, fftSize)),
      services(GetSpectralEngineServices()) {
    // As with the declipper, a handle implies both an engine record and a table, which is why
    // Process can write to the engine after testing only the handle.
    if (services && engine)
        access = services->create(fftSize);
    if (!access) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            TraceLog("SpectralCompoundHost - no spectral engine: the cleaning compound does not process\n");
    }
}

SpectralCompoundHost::~SpectralCompoundHost() {
    // The run is stopped before its handle is destroyed. StopRun may decline while an analysis or
    // a hold is pending; the handle is destroyed all the same.
    StopRun();
    if (access)
        services->destroy(access);
    delete engine;
}

// The name decides which field of the record the effect fills. An effect of the wrong type leaves
// a part's field as it was, so an earlier registration survives.
void SpectralCompoundHost::Register(const char* name, IAudioEffect* effect) {
    if (!effect || !engine || !name)
        return;
    // The processing side is told before the type tests below, so it receives the effect even when
    // the record does not take it.
    if (access)
        services->attach(access, name, effect);
    const int32_t type = effect->GetTypeId();
    if (std::strcmp(name, "Compound") == 0) {
        engine->owner = effect;
        // The first fitting compound stays for the life of the record, while the owner and the
        // parameter binding follow every later registration under this name.
        if (!engine->compound && IsCompoundSpectralType(type))
            engine->compound = effect;
        engine->BindParameters(effect);
    } else if (std::strcmp(name, "Dehisser") == 0) {
        if (IsDehisserType(type))
            engine->dehisser = effect;
    } else if (std::strcmp(name, "Denoiser") == 0) {
        if (IsDenoiserType(type))
            engine->denoiser = effect;
    } else if (std::strcmp(name, "FFTFilter") == 0) {
        if (IsFFTFilterType(type))
            engine->fftFilter = effect;
    } else {
        // Any other name, "ACCESS" among them, only changes the effect whose parameters are read
        // and written. The Prepare methods use this to point the record at the part being edited.
        engine->BindParameters(effect);
    }
}

void SpectralCompoundHost::Refresh() {
    if (access)
        services->refresh(access);
}

bool SpectralCompoundHost::Reinit(int32_t channels) {
    if (!access)
        return false;
    // The memory and the settings are made here, away from the audio thread.
    return services->start(access, channels, 2048);
}

void SpectralCompoundHost::Restart() {
    if (access)
        services->restart(access);
}

void SpectralCompoundHost::StopRun() {
    // A pending analysis or either hold flag keeps the run alive: nothing is stopped and runActive
    // stays as it is, so the caller has to ask again once they are clear.
    if (!engine || engine->analysisPending || engine->holdFlags[0] || engine->holdFlags[1])
        return;
    engine->runActive = false;
    if (access)
        services->stop(access);
}

// Needs the table but no processing handle, so a delay can be reported even when the engine could
// not be made. The block length has to be the one Reinit starts with, or the reported delay would
// not fit the stream.
int32_t SpectralCompoundHost::Latency(int32_t setting) const {
    return services ? services->streamLatency(setting, 2048) : 0;
}

int32_t SpectralCompoundHost::Process(void* buffer, int32_t bytes, bool isFloat, int32_t channels) {
    if (!access)
        return -2;
    // The run is marked active before the block is handed over, so the flag is set even when the
    // processing declines this block.
    engine->runActive = true;
    return services->process(access, buffer, bytes, isFloat ? 1 : 0, channels);
}

int32_t SpectralCompoundHost::ProcessChannels(float* const* buffers, int32_t frames, int32_t channels) {
    if (!access)
        return -2;
    engine->runActive = true;
    return services->processChannels(access, buffers, frames, channels);
}

void SpectralCompoundHost::PublishFilterCurve(const float* curve, int32_t count) {
    if (access)
        services->publishFilterCurve(access, curve, count);
}

int32_t SpectralCompoundHost::PrepareDenoiser(int32_t, IAudioEffect* effect) {
    if (effect)
        Register("ACCESS", effect);
    if (CDSP1* m = GetNoisePrintManager()) {
        m->PrepareAnalysis();
        m->EndAnalysisSetup();
    }
    return 2;
}

void SpectralCompoundHost::AfterDenoiserPrepare() {
    if (CDSP1* m = GetNoisePrintManager())
        m->EndAnalysisSetup();
}

int32_t SpectralCompoundHost::PrepareDehisser(int32_t, IAudioEffect* dehisser) {
    Register("ACCESS", dehisser);
    return 2;
}

int32_t SpectralCompoundHost::PrepareFFTFilter(void*, IAudioEffect* filter) {
    Register("ACCESS", filter);
    // The FFT-filter window belongs to the cleaning dialogs, which this program does not have.
    return 2;
}

// ---- CDSP1 --------------------------------------------------------------------------------------

CDSP1::CDSP1(SpectralEngine* e) : engine(e) {
    // This entry is there before any folder has been read, so SelectDefaultNoisePrint can find it
    // in a fresh list.
    list.AddString("Default");
}

void CDSP1::PrepareAnalysis() {
    busy = true;
}

void CDSP1::EndAnalysisSetup() {
    busy = false;
}

// False does not mean that nothing changed: without a stored print the denoiser's buffers are set
// to zero and the print's name is taken over. Only the two early returns leave everything alone.
bool CDSP1::LoadSelectedNoisePrint() {
    std::string name;
    if (!list.GetText(list.GetCurSel(), &name))
        return false;
    IAudioEffect* denoiser = engine->denoiser;
    if (!denoiser)
        return false;
    // A stored print of the folder brings its sound and its settings.
    if (NoisePrintLoaderFunc load = g_printLoader.load(); load && load(denoiser, name.c_str())) {
        std::snprintf(engine->noisePrintName, sizeof engine->noisePrintName, "%s", name.c_str());
        return true;
    }
    // The noise-print buffers are sized for the FFT length; without a stored print they stay flat.
    const int32_t bins = engine->GetFftLength() + 1;
    // One block of zeros serves all the calls. For an FFT length of 2048 there are 2049 bins, so
    // six buffers take 8196 bytes each and buffer 30 takes twice that, which is why the vector is
    // made double.
    std::vector<float> zeros(static_cast<size_t>(bins) * 2, 0.0f);
    for (int32_t id : {11, 12, 13, 14, 15, 16})
        denoiser->SetDataParameter(id, zeros.data(), bins * 4, true);
    denoiser->SetDataParameter(30, zeros.data(), bins * 8, true);
    std::snprintf(engine->noisePrintName, sizeof engine->noisePrintName, "%s", name.c_str());
    // Nothing was loaded: the print's data lives in files this program does not keep yet.
    return false;
}

bool CDSP1::LearnNoisePrint(IAudioEffect*, float) {
    return false;
}

bool CDSP1::LearnNoisePrintFrom(void* sample, void* otherSample) {
    auto* first = static_cast<SampleInfo*>(sample);
    auto* second = static_cast<SampleInfo*>(otherSample);
    if (!first)
        return false;
    // The sample's size counts values, not frames: 88200 values are 44100 stereo frames or 88200
    // mono ones.
    const int64_t frames = first->si_Channels == 2 ? first->si_Size / 2 : first->si_Size;
    return LearnPrints(first, second, 0, frames);
}

bool CDSP1::LearnNoisePrintRange(SampleInfo* sample, int64_t start, int64_t frames) {
    if (!sample || start < 0 || frames <= 0)
        return false;
    const int64_t total = sample->si_Channels == 2 ? sample->si_Size / 2 : sample->si_Size;
    // Nothing past the sample's end is read.
    frames = std::min(frames, total - start);
    return frames > 0 && LearnPrints(sample, nullptr, start, frames);
}

// Both prints are finished before either is handed to the denoiser, so a failure on the second
// channel does not leave it with one new and one old print.
bool CDSP1::LearnPrints(SampleInfo* first, SampleInfo* second, int64_t start, int64_t frames) {
    const SpectralEngineServices* services = GetSpectralEngineServices();
    IAudioEffect* denoiser = engine ? engine->denoiser : nullptr;
    if (!services || !services->analyseNoisePrint || !first || !denoiser)
        return false;
    const int32_t n = engine->GetFftLength();
    const bool stereo = first->si_Channels == 2;
    // One print a channel: the left (or only) one into "NBQKanal1", the right into "NBQKanal2".
    std::vector<float> prints[2];
    const int32_t channels = stereo || second ? 2 : 1;
    for (int32_t c = 0; c < channels; ++c) {
        // The analysis adds into this buffer, so it has to start at zero; values it does not reach
        // stay 0.
        prints[c].assign(2049, 0.0f);
        SampleInfo* s = second && c == 1 ? second : first;
        // Stereo values alternate left and right: from frame 100, the left channel starts at value
        // 200 and the right at 201, and each then takes every second value.
        const int64_t offset = stereo ? 2 * start + c : start;
        const int32_t r =
            services->analyseNoisePrint(s, n, 3, frames, stereo ? 2 : 1, offset, prints[c].data());
        // Only running out of memory is shown to the user; the other failures just return false.
        if (r == -1)
            RequesterMessage(LoadResString(3822));
        if (r != 1)
            return false;
    }
    // A mono sample has one print, and both channels of the denoiser get it.
    if (channels == 1)
        prints[1] = prints[0];
    for (int32_t c = 0; c < 2; ++c)
        denoiser->SetDataParameter(11 + c, prints[c].data(), static_cast<int32_t>(prints[c].size() * 4),
                                   true);
    return true;
}

int32_t CDSP1::SavePrivateNoiseSample() {
    busy = false;
    return 0;
}

bool CDSP1::WriteDefaultNoiseSample(IAudioEffect*) {
    TraceLog("CDSP1::WriteDefaultNoiseSample: Default noise sample couldn't written.\n");
    return false;
}

bool CDSP1::SelectDefaultNoisePrint() {
    int32_t at = list.FindStringExact(-1, "Default");
    if (at < 0)
        return false;
    list.SetCurSel(at);
    return LoadSelectedNoisePrint();
}

void CDSP1::SetNoisePrintActive(bool flag) {
    // The engine keeps the opposite sense: an active print means a bypass of 0.
    engine->bypassFlag = flag ? 0.0f : 1.0f;
}

bool CDSP1::IsInverted() {
    return engine->inverseFlag != 0;
}

void CDSP1::SetInverted(bool flag) {
    engine->inverseFlag = flag ? 1.0f : 0.0f;
}

bool CDSP1::LoadNoiseSample() {
    return false;
}

bool CDSP1::FillNoisePrintList(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // Uses the calls that report errors instead of throwing, so a folder that is missing or cannot
    // be opened gives no names and the answer false.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& p = it->path();
        if (strcasecmp(p.extension().string().c_str(), ".wav") == 0 && it->is_regular_file(error))
            names.push_back(p.stem().string());
    }
    // The order the file system gives differs between systems: by name.
    std::sort(names.begin(), names.end());
    // Without a "NoisePrint" entry this stays 0, and the user's prints go to the top of the list.
    int32_t at = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        std::string text;
        list.GetText(i, &text);
        if (text == "NoisePrint" || text == "NoisePrint*") {
            at = i + 1;
            break;
        }
    }
    // The user's prints first, so that the others appended never come between them and the
    // in-memory print's entry.
    for (const std::string& name : names) {
        if (name.find("_User") == std::string::npos)
            continue;
        if (list.FindStringExact(0, name.c_str()) < 0)
            list.InsertString(at, name.c_str());
        // Moves on after each name so that the sorted order is kept: with "NoisePrint" at 1,
        // "A_User" goes in at 2 and "B_User" at 3. A name already listed moves it on as well.
        ++at;
    }
    bool defaultSeen = false;
    for (const std::string& name : names) {
        // Noted before the test for duplicates, because "Default" is in the list from the start
        // and would not be added again. The answer tells whether the folder has the file, not
        // whether the list has the entry.
        defaultSeen = defaultSeen || name == "Default";
        if (name != "NoiseSample" && name.find("_User") == std::string::npos &&
            list.FindStringExact(0, name.c_str()) < 0)
            list.AddString(name.c_str());
    }
    return defaultSeen;
}
