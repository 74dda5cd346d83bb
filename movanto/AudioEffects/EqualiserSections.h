// The equaliser sections the effects run: the peaking section's coefficients and its measured
// normalisation (the parametric filter's own arithmetic), the section records' memory and
// validity, and the equaliser designs. The designs themselves belong to the DSP services above
// the effects, which register them here; without them a design answers -1 (nothing written).
// Section records are the 15-word records of the band kernels (word table: eqword of
// model/records/RealTimeEffectBlocks.h).
#pragma once

#include "model/records/RealTimeEffectBlocks.h"

#include <cstdint>

// The sample rate the designs use: 44100 for 0 or less.
inline double EqualiserSampleRate(int32_t fs) {
    return fs > 0 ? double(fs) : 44100.0;
}

// The peaking section's coefficients before normalisation: k1 = -cos(2 pi f0 / fs),
// k2 = exp(-2 pi B / fs), the mix weight d = 1 / (1 + G).
struct PeakingCoefficients {
    double k1, k2, d;
};
PeakingCoefficients PeakingCoefficientsFor(double f0, double bandwidth, double gainDb, int32_t fs);

// Measures the input gain g0 that gives the peaking section unit gain at the end of the spectrum
// away from the band: a 512-sample impulse of 10000 through the section, its real FFT, and bin
// 255 (f0 below fs / 8) or bin 0 as the reference. The buffers come from the effect buffer
// allocator; false (nothing written) when they cannot be had. memory receives the section's
// final x1, x2, y1, y2 (may be null).
bool MeasurePeakingNormalisation(const PeakingCoefficients& c, double f0, int32_t fs, double* g0,
                                 float* memory);

// One band as the response curve sees it.
struct EqualiserResponseBand {
    float frequency; // Hz
    float bandwidth; // Hz
    float gainDb;
    int32_t function;
    const FilterCoeffState* section; // the designed record; null skips the band
};

// What the response is computed from: up to four bands and the output volume.
struct EqualiserResponse {
    EqualiserResponseBand bands[4];
    int32_t bandCount; // 0 to 4
    float volumeDb;
};

enum : int32_t { EQ_CURVE_MAX_POINTS = 512 };

// The curve: points log-spaced from 20 Hz to min(20 kHz, fs / 2); each point's frequency and the
// magnitude in dB there.
struct EqualiserCurve {
    int32_t points; // asked on entry (1 to 512; 0 or out of range: 128), written on return
    float frequency[EQ_CURVE_MAX_POINTS];
    float magnitudeDb[EQ_CURVE_MAX_POINTS];
};

// Clears the filter memory (words 6 to 13) of count records.
void ClearSectionMemory(FilterCoeffState* sections, int32_t count);
// 1 when a coefficient word (0 to 5) of one of the count records holds the processor's indefinite
// value or is otherwise not finite, else 0.
int32_t SectionRecordsInvalid(const FilterCoeffState* sections, int32_t count);

// What the DSP services give the effects. designBands and designResponse follow
// DesignEqualiserBands and DesignEqualiserResponse below.
struct EqualiserDesignServices {
    int32_t (*designBands)(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
                           int32_t sampleRate);
    int32_t (*designResponse)(const EqualiserResponse* response, int32_t flag, int32_t sampleRate,
                              int32_t reserved, EqualiserCurve* curve);
};
void SetEqualiserDesignServices(const EqualiserDesignServices* services); // null: none

// Designs count band records into count section records at sample rate fs (44100 for 0 or less);
// bandwidth f / quality for gains above 0, 2 f / quality otherwise. The filter memory of each
// record is cleared. Answers the number of records designed (a record whose measurement failed
// keeps its old words), or -1 for null records.
int32_t DesignEqualiserBands(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
                             int32_t sampleRate);

// Fills curve from the response at sampleRate. A band with function 4 or 5 always counts, any
// other only when its gain is not 0, as the cascade runs them; the volume counts when its
// magnitude exceeds 0.0001 dB. Answers 0; -1 for a null record or curve; a sample rate of 0 or
// less leaves the curve untouched and answers 0. flag and reserved are not used.
int32_t DesignEqualiserResponse(const EqualiserResponse* response, int32_t flag, int32_t sampleRate,
                                int32_t reserved, EqualiserCurve* curve);
