// The equaliser: its section designs, the arithmetic and checks of the section records, and the
// band kernels that run them, for the four-band and parametric effects and for the master and
// track bands of the real-time section (audio/MasterTrackEffects).
//
// Section records are the 15-word records of model/records/RealTimeEffectBlocks.h (word table:
// eqword). Function codes: 1 low shelf and 2 high shelf (first order), 4 low-pass and 5
// high-pass (second order, the cookbook forms), any other code the peaking section (an all-pass
// of the input mixed with it).
//
// The kernels run in place, float forms on the 1.0 scale, 16-bit forms on the 32768 scale. They
// allocate nothing and take no lock: they run on the thread that renders audio blocks. The 16-bit
// forms count their saturations in the mix's clip counters (AudioEffects/BlockPrimitives.h).
#pragma once

#include "model/records/RealTimeEffectBlocks.h"

#include <cstdint>

// ---- Section arithmetic ------------------------------------------------------------------------

// The sample rate the designs use: 44100 for 0 or less.
inline double EqualiserSampleRate(int32_t fs) {
    return fs > 0 ? double(fs) : 44100.0;
}

// The first-order shelf from its all-pass coefficient a and shelf gain h: y = b0 x + b1 x1 - a y1.
inline void FirstOrderShelfTaps(double a, double h, bool high, double* b0, double* b1) {
    if (high) {
        *b0 = h * (1.0 - a) * 0.5 + 1.0;
        *b1 = a + h * (a - 1.0) * 0.5;
    } else {
        const double k = (a + 1.0) * h * 0.5;
        *b0 = 1.0 + k;
        *b1 = a + k;
    }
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

// Clears the filter memory (words 6 to 13) of count records.
void ClearSectionMemory(FilterCoeffState* sections, int32_t count);
// 1 when a coefficient word (0 to 5) of one of the count records holds the processor's indefinite
// value or is otherwise not finite, else 0.
int32_t SectionRecordsInvalid(const FilterCoeffState* sections, int32_t count);

// ---- Designs -----------------------------------------------------------------------------------

// Designs count band records into count section records at sample rate fs (44100 for 0 or less);
// bandwidth f / quality for gains above 0, 2 f / quality otherwise. The filter memory of each
// record is cleared. Answers the number of records designed (a record whose measurement failed
// keeps its old words), or -1 for null records.
int32_t DesignEqualiserBands(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
                             int32_t sampleRate);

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

// Fills curve from the response at sampleRate. A band with function 4 or 5 always counts, any
// other only when its gain is not 0, as the cascade runs them; the volume counts when its
// magnitude exceeds 0.0001 dB. Answers 0; -1 for a null record or curve; a sample rate of 0 or
// less leaves the curve untouched and answers 0. flag and reserved are not used.
int32_t DesignEqualiserResponse(const EqualiserResponse* response, int32_t flag, int32_t sampleRate,
                                int32_t reserved, EqualiserCurve* curve);

// The magnitude (linear) of one designed section record of the given function at normalised
// angular frequency omega (radians per sample).
double SectionMagnitude(const FilterCoeffState& section, int32_t function, double omega);

// ---- Parametric design: band types, coefficient and response passes -----------------------------

// The band types of the parametric design. The shelf and pass codes equal EQ_TYPE_... above.
enum EqBandType : int32_t {
    EqPeakExp = 0,   // peak, pole radius from the bandwidth
    EqLowShelf = 1,  // first order
    EqHighShelf = 2, // first order
    EqPeak = 3,      // peak, tangent form
    EqLowPass = 4,   // second-order Butterworth
    EqHighPass = 5,  // second-order Butterworth
};

// A band as the effects keep it (gain dB, frequency Hz, Q, type) and its 15-word record (words 0
// to 5: norm, c1, c2, (c2 + 1) c1, mix, 1 - mix; or b0, b1, b2, -, a1, a2 for the passes).
using EqBandInput = EQBandParams;
using EqFilterRecord = FilterCoeffState;

struct EqBandRecord {
    float frequency; // Hz (a limited peak or shelf frequency is written back)
    float bandwidth; // Hz
    float gainDb;
    float norm;
    float c1;
    float c2;
    float mix;
};

struct EqPassSet {
    float a2, a1, b0, b1, b2;
};

enum : int32_t { EQ_DESIGN_BANDS = 5, EQ_RESPONSE_POINTS = 2049 };

// One design of up to five bands. Two bands of one pass type share the set of the later band.
struct EqDesign {
    EqFilterRecord records[EQ_DESIGN_BANDS];
    EqPassSet lowPass;
    EqPassSet highPass;
    int32_t bandCount; // 1 to 5
    EqBandRecord bands[EQ_DESIGN_BANDS];
    int32_t types[EQ_DESIGN_BANDS]; // EqBandType
    float outputDb;                 // shifts the drawn curve only
};

// The response display of an effect: the axes it gives, the colours and client size the drawing
// sets. window, dc and font are the platform's handles (null: none).
struct EqViewRecord {
    int16_t left, top, width, height;
    int16_t zero;
    int16_t bottomMargin;
    float lowestFrequency, highestFrequency;
    float lowLevel, highLevel;
    float pixelsPerDecade;
    float binsPerHertz;
    uint32_t brushColour, textColour, curveColour;
    int32_t sampleRate;
    void* dc;
    uint8_t curveOff;
    void* window;
    void* font;
};

// The per-sample sections the design measures with: state cleared at n = 0; the stored y1 is 0
// when |y| < 1e-34. They compute in double precision: the design carries their outputs on
// through the recursion, which magnifies the rounding of its first samples.
struct EqSectionState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double AllpassSection2(int32_t n, double x, double g, double c1, double k);
    double BiquadSection(int32_t n, double x, double b0, double b1, double b2, double a1, double a2);
    double LowShelfSection(int32_t n, double x, double g, double c, double h0);
    double HighShelfSection(int32_t n, double x, double g, double c, double h0);
};
inline double PeakBlend(double x, double a, double mix) {
    return (x - a) * (1.0 - mix) + (x + a) * mix;
}

// Band i's coefficients into the design's band record (c1, c2, mix; a peak or shelf frequency
// limited to 0.45 fs and written back) and, for the passes, into its pass set.
void ComputeEqBandCoefficients(EqDesign* design, int32_t band, int32_t sampleRate);
// The band's response to the impulse of 10000, n samples, through its coefficients; the second
// form runs count bands from first side by side, band k into out[k].
void RunEqBandImpulse(const EqDesign& design, int32_t band, float* out, int32_t n);
void RunEqBandImpulses(const EqDesign& design, int32_t first, int32_t count, float* const* out, int32_t n);

// Coefficient pass (256-sample measurement of each band's norm); then, with a display that has a
// window, the response pass and the drawing. 0, or -1 for a null design or a band count out of
// 1 to 5.
int32_t DesignEqBands(EqDesign* design, int32_t sampleRate, EqViewRecord* display);
// The response pass alone: the summed levels of the bands in dB at 2049 points (0 to fs / 2),
// each band normalised by its 4096-point measurement (written as its norm). A level that is not a
// number is logged once a pass and counted as the floor. false when the buffers cannot be had.
bool ComputeEqResponse(EqDesign* design, int32_t sampleRate, float* total);
// Writes the band values into the design's records (clear: state words 6 to 13 zeroed).
void FillEqFilterRecords(EqDesign* design, bool clear);
// Designs count bands in place (groups of five) at the current arrangement's rate, 44100 without
// one; the filter state is kept.
void UpdateEqFilters(const EqBandInput* inputs, EqFilterRecord* records, int32_t count);
// A track's three peak bands redesigned at the current arrangement's rate, state kept; nothing
// without a current arrangement.
void RecomputeTrackEq(const EqBandInput* inputs, EqFilterRecord* records);

// The response drawing of the dialogs library, handed in at start-up; DesignEqBands calls it
// after the response pass (design, levels, points, full scale, rate, display). Null: not drawn.
using EqResponseDrawer = int32_t (*)(EqDesign*, const float*, int32_t, float, int32_t, EqViewRecord*);
void SetEqResponseDrawer(EqResponseDrawer drawer);
// The sample rate the parametric designs use: the current arrangement's, else 44100.
int32_t CurrentEqSampleRate();

// ---- Band kernels ------------------------------------------------------------------------------

// (state, buffer, frames, channels, layout): channels 2 an interleaved stereo buffer; channels 1 one
// sample a frame, stepping 2 for layout 2 (the left of a stereo buffer), else 1.
void PeakFilterFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout);
void PeakFilter16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout);
void LowShelfFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout);
void LowShelf16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout);
void HighShelfFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout);
void HighShelf16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout);
void BiquadFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout);
void Biquad16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout);

// Mode bit 1 zeroes the left state words, else flushes their tiny values; bit 2 the right ones.
void FlushFilterState(FilterCoeffState* states, int32_t count, uint32_t mode);
// 1 when a state word of the count records is not finite (a NaN of any pattern, or infinite).
int FilterStateInvalid(const FilterCoeffState* states, int32_t count);
// Replaces NaNs and tiny values (magnitude below 2^-31, denormals included) by 0 in count floats at
// stride; returns how many are zero afterwards (count = silent).
int32_t CheckSilenceAndSetZeroQuick(float* samples, int32_t count, int32_t stride);

// The bands in order, then the output gain.
void EQChainFloat(FilterCoeffState* states, const EQBandParams* bands, int32_t bandCount, float* buffer,
                  int32_t frames, int32_t channels, float outputGainDb, int32_t layout);
// A mono buffer (channels 1) is filtered and scaled sample by sample.
void EQChain16(FilterCoeffState* states, const EQBandParams* bands, int32_t bandCount, int16_t* buffer,
               int32_t frames, int32_t channels, float outputGainDb);
