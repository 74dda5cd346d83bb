// The two-pole resonator: a small stereo band-pass for 16-bit samples, tuned by a centre frequency
// and a bandwidth, with the input gain that keeps its peak response at unity. The easy distortion
// sweeps it as its "cut off" stage; the real-time DSP tunes records of its own.
#pragma once

#include <cstdint>

struct ResonatorFilter {
    float frequency; // Hz, as last tuned
    float bandwidth; // Hz, as last tuned
    double c1;       // input gain
    double c2;       // first feedback coefficient
    double c3;       // second feedback coefficient (pole radius squared)
    double y1Left, y1Right;
    double y2Left, y2Right;
};

// Tunes the filter (a sample rate of 0 or below counts as 44100, a negative bandwidth as 0); the
// history is kept. Answers the filter.
ResonatorFilter* ResonatorInit(ResonatorFilter* filter, int32_t sampleRate, int32_t frequency,
                               int32_t bandwidth);
void ResonatorClear(ResonatorFilter* filter);
// Filters count / 2 interleaved pairs in place; outputs are held to -32766..32766.
void ResonatorProcess(ResonatorFilter* filter, int16_t* samples, int32_t count);
// Tunes to the start cut-off (1/16384 units: 100 Hz at 0, 1000 Hz at 8192, 10000 Hz at 16384,
// bandwidth = frequency / quality) and filters the buffer; the end value is the caller's next start.
void ResonatorSweep(ResonatorFilter* filter, int16_t* samples, int32_t count, int32_t start, int32_t end,
                    int32_t quality, int32_t sampleRate);
