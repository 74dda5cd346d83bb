// The cleaning compound's handle on its spectral engine: the compound "Denoiser/Dehisser/FFT
// Filter" (types 203, 353, 363) keeps one CompoundEngineAccess, which owns an engine of the
// compound kind (FFT length 2048), attaches the compound and its three parts to it, takes their
// settings on the GUI thread and hands every block of the object's sound to the stream.
#pragma once

#include "DspNew/ParameterBridge.h"
#include "DspNew/SpectralEngine.h"

#include <cstdint>

class IAudioEffect;

namespace spectral {

class CompoundEngineAccess {
public:
    explicit CompoundEngineAccess(int32_t fftLength);
    ~CompoundEngineAccess();
    CompoundEngineAccess(const CompoundEngineAccess&) = delete;
    CompoundEngineAccess& operator=(const CompoundEngineAccess&) = delete;

    bool Ready() const { return ready; }
    SpectralEngine& Engine() { return engine; }
    DspParameterBridge& Bridge() { return bridge; }

    // "Compound", "Dehisser", "Denoiser", "FFTFilter" store the effect of that kind (another
    // kind is ignored); any other name ("ACCESS") makes it the bridge's current effect.
    void Attach(const char* name, IAudioEffect* effect);
    // GUI thread: the attached effects' settings, curves and prints into the engine; the
    // precision setting from the dehisser's parameter 15.
    void Refresh();
    // GUI thread: processing memory for `channels` and blocks of `block` samples; false when it
    // cannot be made (the error is logged).
    bool Start(int32_t channels, int32_t block);
    void Stop();
    void Reinitialise(int32_t fftLength);
    // A part was switched on while all three were off: rebuild before the next block.
    void ResetOnSwitch() { engine.RequestRestart(); }

    // Processing thread: `bytes` of interleaved samples (layout bit 0 float, 16-bit otherwise) of
    // `channels` channels processed in place. 1 when processed; -2 without engine memory, for a
    // byte count of no whole frame or a channel count the memory was not made for (the buffer
    // is then untouched).
    int32_t ProcessBlock(void* data, int32_t bytes, int32_t layoutFlags, int32_t channels);
    // The same for one float buffer per channel.
    int32_t ProcessChannels(float* const* buffers, int32_t frames, int32_t channels);

    // The three switch states of the last preparation and of the one before.
    bool dehisserOn = false, denoiserOn = false, filterOn = false;
    bool dehisserWasOn = false, denoiserWasOn = false, filterWasOn = false;
    int32_t reserved = -1;

private:
    SpectralEngine engine;
    DspParameterBridge bridge{&engine};
    IAudioEffect* compound = nullptr;
    IAudioEffect* owner = nullptr;
    bool ready = false;
};

// 2048 for any effect.
int32_t GetFftLength(IAudioEffect* effect);
// Noise-print names "Name#44kHz.ext": cuts the rate suffix in place unless `checkOnly`; true
// when the name carries one (one to three characters between "#" and "kHz").
bool StripRateSuffix(char* path, bool checkOnly);

// Hands the compound's engine services to the effects (AudioEffects/SpectralEngine.h).
void RegisterSpectralEngineServices();

} // namespace spectral
