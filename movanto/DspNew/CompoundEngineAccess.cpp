/*
 * Runs one spectral engine for a compound effect and exposes it as a table of plain functions that
 * take an opaque handle. Callers create the handle, attach the compound and its dehisser, denoiser
 * and FFT filter by name, then start the engine and pass it audio blocks. `Refresh` carries the
 * effects' state over to the engine, and `Start` runs it once by itself. The wrappers at the end
 * check for a null handle, and the class methods behind them test `ready`, which holds whether the
 * engine could be set up. A path helper that strips a sample rate suffix from a file name also
 * lives here.
 */
#include "DspNew/CompoundEngineAccess.h"

#include "DspNew/Declipper.h"
#include "DspNew/SpectrumAnalysis.h"

#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/SpectralEngine.h"
#include "core/Logger.h"

#include <cstring>
#include <new>
#include <string>

namespace spectral {

namespace {

// Each of these four tests accepts three ids that share a last digit: 3 compound, 1 dehisser, 0
// denoiser, 2 filter.
bool IsCompoundType(int32_t t) {
    return t == 203 || t == 353 || t == 363;
}
bool IsDehisserType(int32_t t) {
    return t == 201 || t == 351 || t == 361;
}
bool IsDenoiserType(int32_t t) {
    return t == 200 || t == 350 || t == 360;
}
bool IsFilterType(int32_t t) {
    return t == 202 || t == 352 || t == 362;
}

} // namespace

// A failed `SetUp` only leaves `ready` false, since a constructor has no return value; `Create`
// checks it and deletes the object.
CompoundEngineAccess::CompoundEngineAccess(int32_t fftLength) {
    ready = engine.SetUp(ENGINE_COMPOUND, 1, 0, fftLength);
    engine.settings.processingKind.store(KIND_DENOISER);
}

CompoundEngineAccess::~CompoundEngineAccess() {
    engine.Release();
}

// The three stage names return early, so a stage never becomes the bridge's current effect, and
// one with the wrong type id is dropped silently. "Compound" and unknown names fall through to
// `SetCurrentEffect`.
void CompoundEngineAccess::Attach(const char* name, IAudioEffect* effect) {
    if (!effect || !name)
        return;
    const int32_t type = effect->GetTypeId();
    if (std::strcmp(name, "Compound") == 0) {
        // The first compound of a matching type is kept, while `owner` follows the latest one
        // attached.
        if (!compound && IsCompoundType(type))
            compound = effect;
        owner = effect;
    } else if (std::strcmp(name, "Dehisser") == 0) {
        if (IsDehisserType(type))
            bridge.dehisser = effect;
        return;
    } else if (std::strcmp(name, "Denoiser") == 0) {
        if (IsDenoiserType(type))
            bridge.denoiser = effect;
        return;
    } else if (std::strcmp(name, "FFTFilter") == 0) {
        if (IsFilterType(type))
            bridge.fftFilter = effect;
        return;
    }
    bridge.SetCurrentEffect(effect);
}

void CompoundEngineAccess::Refresh() {
    if (!ready)
        return;
    // The old states must be saved before the new ones are read, or the switch-on test below could
    // never succeed.
    dehisserWasOn = dehisserOn, denoiserWasOn = denoiserOn, filterWasOn = filterOn;
    dehisserOn = bridge.dehisser && bridge.dehisser->IsActive(true);
    denoiserOn = bridge.denoiser && bridge.denoiser->IsActive(true);
    filterOn = bridge.fftFilter && bridge.fftFilter->IsActive(true);
    // Without a dehisser the precision setting falls back to 11.
    const int32_t setting =
        bridge.dehisser ? static_cast<int32_t>(bridge.dehisser->GetParameterValueById(15)) : 11;
    engine.SetPrecisionMode(PrecisionSettingToMode(setting));
    bridge.Snapshot();
    // Resets only on the step from all stages off to at least one on. Adding the denoiser while
    // the dehisser already runs does not reset the stream.
    if ((dehisserOn || denoiserOn || filterOn) && !(dehisserWasOn || denoiserWasOn || filterWasOn))
        ResetOnSwitch();
}

bool CompoundEngineAccess::Start(int32_t channels, int32_t block) {
    if (!ready)
        return false;
    // Precision mode and effect snapshot are brought up to date before the engine starts.
    Refresh();
    if (!engine.Start(channels, block)) {
        TraceLog("CompoundEngineAccess::Start - the spectral engine cannot start\n");
        return false;
    }
    return true;
}

void CompoundEngineAccess::Stop() {
    engine.Stop();
}

void CompoundEngineAccess::Reinitialise(int32_t fftLength) {
    if (!ready)
        return;
    // The size is set before the restart is requested, so the restart can pick it up.
    engine.SetFftSize(fftLength);
    engine.RequestRestart();
}

int32_t CompoundEngineAccess::ProcessBlock(void* data, int32_t bytes, int32_t layoutFlags, int32_t channels) {
    const bool isFloat = (layoutFlags & 1) != 0;
    const int32_t frameBytes = channels * (isFloat ? 4 : 2);
    // The channel check stands before the modulo: with 0 channels `frameBytes` is 0 and the
    // division would fault. Stereo float has 8 bytes a frame, so 4096 bytes give 512 frames.
    if (!ready || !data || channels < 1 || channels > 2 || bytes <= 0 || bytes % frameBytes != 0)
        return -2;
    return engine.ProcessStream(data, bytes / frameBytes, channels, isFloat) ? 1 : -2;
}

int32_t CompoundEngineAccess::ProcessChannels(float* const* buffers, int32_t frames, int32_t channels) {
    if (!ready)
        return -2;
    return engine.ProcessStreamChannels(buffers, frames, channels) ? 1 : -2;
}

int32_t GetFftLength(IAudioEffect*) {
    return 2048;
}

// Turns "dir/Take#44kHz.wav" into "dir/Take.wav" in place; with `checkOnly` it only reports
// whether the suffix is there.
bool StripRateSuffix(char* path, bool checkOnly) {
    if (!path || !*path)
        return false;
    std::string full(path);
    const size_t slash = full.find_last_of("\\/:");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = full.find_last_of('.');
    // A dot inside a directory name is no extension; the name then runs to the end of the path.
    if (dot == std::string::npos || dot < nameStart)
        dot = full.size();
    const std::string name = full.substr(nameStart, dot - nameStart);
    const size_t hash = name.rfind('#');
    const size_t khz = name.rfind("kHz");
    // One to three characters must stand between '#' and "kHz". In "Take#44kHz" they sit at 4 and
    // 7, which leaves two. The characters need not be digits.
    if (hash == std::string::npos || khz == std::string::npos || khz < hash + 2 || khz - hash - 1 > 3)
        return false;
    if (checkOnly)
        return true;
    const std::string rebuilt = full.substr(0, nameStart) + name.substr(0, hash) + full.substr(dot);
    // The result is always shorter than the input, so it fits the caller's buffer with its
    // terminator.
    std::memcpy(path, rebuilt.c_str(), rebuilt.size() + 1);
    return true;
}

// ---- services -----------------------------------------------------------------------------------

namespace {

CompoundEngineAccess* As(void* access) {
    return static_cast<CompoundEngineAccess*>(access);
}

void* Create(int32_t fftLength) {
    auto* access = new (std::nothrow) CompoundEngineAccess(fftLength);
    if (access && !access->Ready()) {
        TraceLog("CompoundEngineAccess - the spectral engine cannot be set up\n");
        delete access;
        return nullptr;
    }
    return access;
}

void Destroy(void* access) {
    delete As(access);
}

void Attach(void* access, const char* name, IAudioEffect* effect) {
    if (access)
        As(access)->Attach(name, effect);
}

void Refresh(void* access) {
    if (access)
        As(access)->Refresh();
}

bool Start(void* access, int32_t channels, int32_t block) {
    return access && As(access)->Start(channels, block);
}

void Stop(void* access) {
    if (access)
        As(access)->Stop();
}

void Restart(void* access) {
    // Forces the same reset that `Refresh` does when the first stage is switched on.
    if (access)
        As(access)->ResetOnSwitch();
}

int32_t Process(void* access, void* data, int32_t bytes, int32_t layoutFlags, int32_t channels) {
    return access ? As(access)->ProcessBlock(data, bytes, layoutFlags, channels) : -2;
}

int32_t ProcessChannels(void* access, float* const* buffers, int32_t frames, int32_t channels) {
    return access ? As(access)->ProcessChannels(buffers, frames, channels) : -2;
}

int32_t Latency(void* access) {
    return access ? As(access)->Engine().Latency() : 0;
}

void PublishFilterCurve(void* access, const float* curve, int32_t count) {
    if (access)
        As(access)->Engine().PublishCurve(CURVE_FILTER, curve, count, 1.0f);
}

int32_t NoisePrint(SampleInfo* sample, int32_t n, int32_t mode, int64_t length, int32_t interleave,
                   int64_t startOffset, float* result) {
    return AnalyseNoisePrint(sample, n, mode, length, length, interleave, startOffset, result);
}

int32_t Spectrum(const float* values, int64_t frames, int32_t n, float* curve) {
    AnalysisRange range;
    range.values = values;
    range.length = range.sampleLength = frames;
    SpectrumSettings s;
    s.fftSize = n;
    return AnalyseSpectrumToCurve(range, s, curve, nullptr, nullptr);
}

SpectralEngineServices MakeServices() {
    // The initialiser is positional and must follow the field order of the struct. Several entries
    // share a signature, so swapping `Stop` and `Restart` would still compile.
    SpectralEngineServices s = {Create,          Destroy,       Attach,  Refresh,
                                Start,           Stop,          Restart, Process,
                                ProcessChannels, StreamLatency, Latency, PublishFilterCurve};
    FillDeclipperServices(s);
    s.analyseNoisePrint = &NoisePrint;
    s.analyseSpectrum = &Spectrum;
    return s;
}

// Set at start-up (the first registration), read-only after.
const SpectralEngineServices kServices = MakeServices();

} // namespace

void RegisterSpectralEngineServices() {
    // Only the address is handed over; the table has static storage and so outlives the call.
    SetSpectralEngineServices(&kServices);
}

} // namespace spectral
