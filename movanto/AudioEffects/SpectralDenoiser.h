// The spectral processing of the cleaning compound's engine: a short-time spectrum (2048-point
// Hann frames every 512 samples, FFTW) per channel, in which
// - noise reduction: a noise floor per bin follows the lowest smoothed power of the last 1.5
//   seconds or so, and a gain per bin takes away what lies near the floor, down to a depth the
//   strength sets;
// - the filter curve: the spectrum, laid out as 2050 values (bins 0 to 1024 as real and imaginary
//   parts), is multiplied value by value by the curve, and by a volume.
// Every sample comes out 2047 frames later.
#pragma once

#include <cstdint>
#include <memory>

class CSpectralNoiseReducer {
public:
    enum : int32_t { FFT_SIZE = 2048, HOP = 512, LATENCY = FFT_SIZE - 1 };

    CSpectralNoiseReducer();
    ~CSpectralNoiseReducer();
    CSpectralNoiseReducer(const CSpectralNoiseReducer&) = delete;
    CSpectralNoiseReducer& operator=(const CSpectralNoiseReducer&) = delete;

    // Makes the working memory and transforms for one or two channels; false when that fails.
    // Nothing is allocated after it, nor by a later call for no more channels than before.
    bool Prepare(int32_t channels);
    void Reset();
    // Strength 0..100: the deepest cut, 0 to 30 dB.
    void SetStrength(float strength);
    // The filter curve (CURVE_VALUES gains, or null for none) and its volume factor. The curve
    // is read, not copied, at every frame; it must stay valid while set.
    enum : int32_t { CURVE_VALUES = FFT_SIZE + 2 };
    void SetCurve(const float* curve, float volume);
    // One sample of a channel in, the sample of LATENCY samples ago out (float full scale 1.0).
    float Push(int32_t channel, float x);

private:
    struct Channel;
    void ProcessFrame(Channel& c);
    struct Work;
    std::unique_ptr<Work> work;
    std::unique_ptr<Channel[]> state;
    int32_t channels = 0;
    int32_t capacity = 0; // channels the memory was made for
    float floorGain = 1.0f;
    const float* curve = nullptr;
    float curveVolume = 1.0f;
};
