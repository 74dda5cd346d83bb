// The resampling stage: the synthesized frames changed in length by the engine's ratio through
// the linear interpolator (qualities 0 and 8) or the polyphase windowed-sinc converter of a
// rational rate pair (quality 24), into the output FIFO from which the block takes its frames.
#include "DspNew/StretchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace stretch {

namespace {

// Output rate first, input rate second, so a row stands for the ratio p[0] / p[1].
constexpr int32_t kPairs[][2] = {{192000, 44100}, {96000, 44100}, {88000, 44100}, {48000, 44100},
                                 {33000, 44100},  {32000, 44100}, {44100, 32000}, {44100, 33000},
                                 {44100, 48000},  {44100, 88000}, {44100, 96000}, {44100, 192000}};
// A ratio is nudged at most this often before the last pair is taken as it is.
constexpr int32_t kMaxNudges = 200000;

} // namespace

// Finds whole rates whose quotient stands for ratio and whose phase table fits. Returns the ratio
// finally used, which can be slightly above the one asked for, or 0 with both rates at 44100 when
// the ratio is not finite or lies outside 1/40 to 40.
double ChooseRatePair(double ratio, int32_t* outRate, int32_t* inRate) {
    *outRate = *inRate = 44100;
    // Written as !(ratio > 0) so that NaN is turned away too.
    if (!(ratio > 0) || !std::isfinite(ratio) || ratio > 40 || ratio < 1.0 / 40)
        return 0;
    for (int32_t tries = 0;; ++tries) {
        int32_t in = 44100, out = static_cast<int32_t>(ratio * 44100);
        for (const auto& p : kPairs)
            if (std::fabs(static_cast<double>(p[0]) / p[1] - ratio) < 0.0001) {
                // A listed pair replaces the truncated rate: 1.0884 would give 47998, but lies
                // within 0.0001 of 48000/44100 and takes that pair.
                out = p[0];
                in = p[1];
                break;
            }
        if (out < 1)
            out = 1;
        const int64_t lcm = std::lcm(static_cast<int64_t>(in), static_cast<int64_t>(out));
        // With an input rate of 44100 the quotient is the number of phases. A ratio of 1.0001
        // gives an output rate of 44104, which shares only the factor 4 with 44100 and would need
        // 11026 phases; the nudges go on to 44135, whose 1261 phases fit.
        if (lcm / 44100 <= kMaxPhases || tries >= kMaxNudges) {
            *outRate = out;
            *inRate = in;
            return ratio;
        }
        ratio *= 1.00001;
    }
}

// Builds a windowed sinc whose cutoff is x times half the upsampled rate. With x = 1/L the sinc's
// zeros lie L taps apart. A null table, fewer than two taps or a cutoff that is not positive leave
// the table unwritten.
void DesignLowpass(float* table, int32_t n, double x) {
    if (!table || n < 2 || !(x > 0))
        return;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.46 * std::cos(2 * M_PI * i / (n - 1));
        // The centre is the whole tap n / 2, so the angle there is exactly 0 and sin(a) / a must
        // be replaced by its limit of 1.
        const double a = M_PI * x * (i - n / 2);
        const double sinc = std::fabs(a) < 1e-50 ? 1.0 : std::sin(a) / a;
        table[i] = static_cast<float>(sinc * w / (2 * x));
        sum += table[i];
    }
    // Scales the taps to a sum of 0.9999, a gain just under one at zero frequency. This also
    // cancels the 1 / (2x) factor above.
    if (sum != 0)
        for (int32_t i = 0; i < n; ++i)
            table[i] = static_cast<float>(table[i] * 0.9999 / sum);
}

namespace {

// 63 kept frames and a run of 512 make 575 frames a channel.
constexpr int32_t kHistoryFrames = kPhaseStride - 1 + kPolyphaseChunk;
// Rounded up to a multiple of 64, as aligned_alloc wants the size to be a multiple of the
// alignment.
constexpr size_t kPhasedBytes =
    (static_cast<size_t>(kMaxPhases) * kPhaseStride * sizeof(float) + 63) / 64 * 64;

} // namespace

// The old buffers are freed first, so b must hold null or valid pointers. The tables are sized for
// kMaxPhases at once, so a change of ratio needs no allocation. On false, whatever was made stays
// in b for FreeResampleBuffers.
bool AllocResampleBuffers(ResampleBuffers* b, int32_t frames) {
    FreeResampleBuffers(b);
    b->temporaryFrames = frames;
    b->temporary = static_cast<float*>(std::calloc(static_cast<size_t>(frames) * 2 + 64, sizeof(float)));
    for (auto& h : b->history)
        h = static_cast<float*>(std::calloc(kHistoryFrames, sizeof(float)));
    b->coefficients =
        static_cast<float*>(std::calloc(static_cast<size_t>(kMaxPhases) * kTapsPerPhase + 64, sizeof(float)));
    // PolyphaseDotWide reads the taps with aligned loads. A row is 64 floats or 256 bytes long, so
    // the alignment of the table holds for the start of every row.
    b->phased = static_cast<float*>(std::aligned_alloc(64, kPhasedBytes));
    if (b->phased)
        std::memset(b->phased, 0, kPhasedBytes);
    b->stepInputs = static_cast<int32_t*>(std::calloc(kMaxPhases, sizeof(int32_t)));
    b->stepPhase = static_cast<int32_t*>(std::calloc(kMaxPhases, sizeof(int32_t)));
    return b->temporary && b->history[0] && b->history[1] && b->coefficients && b->phased && b->stepInputs &&
           b->stepPhase;
}

// Besides nulling the pointers, the reset to defaults sets skipDelay to 1 again.
void FreeResampleBuffers(ResampleBuffers* b) {
    std::free(b->temporary);
    std::free(b->history[0]);
    std::free(b->history[1]);
    std::free(b->coefficients);
    std::free(b->phased);
    std::free(b->stepInputs);
    std::free(b->stepPhase);
    *b = ResampleBuffers{};
}

void ClearResampleHistory(ResampleBuffers* b) {
    for (auto* h : b->history)
        if (h)
            std::memset(h, 0, sizeof(float) * kHistoryFrames);
}

// Turns the ratio into the factors L (up) and M (down), designs the lowpass and lays it out by
// phase. It restarts the converter's time and clears its history, so a call in mid-stream breaks
// the filter's continuity. Returns the ratio used, or 0 when no table was made.
double SetupPolyphaseResampler(int32_t capacity, double ratio, int32_t tapsPerPhase, PolyphaseConfig* c,
                               ResampleBuffers* b) {
    if (ratio == 0 || !c || !b)
        return 0;
    int32_t out = 0, in = 0;
    const double used = ChooseRatePair(ratio, &out, &in);
    if (used == 0)
        return 0;
    c->tapsPerPhase = std::clamp(tapsPerPhase, 2, kTapsPerPhase);
    c->outRate = out;
    c->inRate = in;
    c->initialised = 1;
    const int64_t lcm = std::lcm(static_cast<int64_t>(in), static_cast<int64_t>(out));
    c->ratio = static_cast<double>(out) / in;
    // For 48000/44100 the least common multiple is 7056000, giving up = 160 and down = 147: each
    // input lies 160 steps after the last on the upsampled time axis, each output 147.
    c->up = lcm / in;
    c->down = lcm / out;
    if (c->up > kMaxPhases) // a pair the nudging could not bring down: no polyphase table
        return 0;
    c->taps = static_cast<int32_t>(c->up) * c->tapsPerPhase;
    b->inCapacity = capacity;
    b->outCapacity = static_cast<int32_t>(capacity * c->ratio);
    // The lower of the two rates sets the limit: the input's when the output rate is higher, to
    // remove images, otherwise the output's, to prevent aliasing.
    const double cutoff = 1.0 / static_cast<double>(out > in ? c->up : c->down);
    // The first output lies where the filter's centre puts the input's first frame exactly the
    // dropped delay (whole output frames) later, so that the delay drop leaves no fraction.
    const int64_t delay =
        static_cast<int64_t>(static_cast<double>(c->up) / c->down * (c->tapsPerPhase * 0.5));
    // outPhase is the time of the output before the next one. At 48000/44100 it is 5120 - 147 * 35
    // = -25, so the outputs lie at 122, 269 and so on; the 35th, the first one kept after dropping
    // 34, falls on 5120, the centre tap for input frame 0.
    c->outPhase = c->taps / 2 - c->down * (delay + 1);
    DesignLowpass(b->coefficients, c->taps, cutoff);
    const int32_t L = static_cast<int32_t>(c->up), T = c->tapsPerPhase;
    if (b->phased) {
        // Tap j of phase p (k = p + jL) meets the input j frames before the newest; the upsampling
        // gain L is taken into the table.
        for (int32_t p = 0; p < L; ++p)
            for (int32_t s = 0; s < kPhaseStride; ++s) {
                // The last column is tap 0 for the newest input, the first column the oldest. With
                // L = 160, phase 5 has coefficient 5 in column 63 and 165 in column 62. The taps
                // sum to about 1/L per phase, which the factor L brings back to about one.
                const int32_t j = kPhaseStride - 1 - s;
                const int64_t k = p + static_cast<int64_t>(j) * L;
                b->phased[static_cast<size_t>(p) * kPhaseStride + s] =
                    j < T && k < c->taps ? b->coefficients[k] * static_cast<float>(L) : 0.0f;
            }
    }
    if (b->stepInputs && b->stepPhase)
        for (int32_t p = 0; p < L; ++p) {
            // Saves a division per output. With L = 160 and M = 147, phase 5 goes to 152 within
            // the same input, while phase 100 goes to 247, that is one input on and phase 87.
            const int64_t next = p + c->down;
            b->stepInputs[p] = static_cast<int32_t>(next / L);
            b->stepPhase[p] = static_cast<int32_t>(next % L);
        }
    c->inPhase = 0;
    ClearResampleHistory(b);
    return used;
}

namespace {

// The next output of a run: its upsampled time, the input (from the run's first) at which it is
// made and its phase, negative for the outputs before the first input (they take phase 0).
struct PolyphaseCursor {
    int64_t time;
    int64_t input;
    int64_t phase;
};

// Changes the stored stream time into a position relative to this run: inPhase / L is the number
// of frames consumed by former runs. After 512 frames at 48000/44100 outPhase is 81854, so the
// next time is 82001, which is input 512 - 512 = 0 and phase 81.
PolyphaseCursor FirstOutputOfRun(const PolyphaseConfig* c) {
    const int64_t L = c->up, time = c->outPhase + c->down, consumed = c->inPhase / L;
    if (time < 0)
        return {time, 0, time};
    return {time, time / L - consumed, time % L};
}

inline void NextOutput(PolyphaseCursor* at, const ResampleBuffers* b, int64_t L, int64_t M) {
    if (at->phase >= 0) {
        at->input += b->stepInputs[at->phase];
        at->phase = b->stepPhase[at->phase];
    } else {
        // The tables have no rows for a negative phase, so the step is worked out here; input
        // stays at 0 until the time reaches L.
        const int64_t k = at->phase + M;
        at->input += k >= L ? k / L : 0;
        at->phase = k >= L ? k % L : k;
    }
    at->time += M;
}

inline const float* PhaseRow(const ResampleBuffers* b, int64_t phase) {
    return b->phased + static_cast<size_t>(std::max<int64_t>(phase, 0)) * kPhaseStride;
}

// A run's frames into the rows behind the kept ones.
inline void TakeRunFrames(ResampleBuffers* b, const float* in, int32_t n) {
    // New frame i lands at index 63 + i, so the 64 values starting at index i end with it. The dot
    // products rely on this offset.
    float* const l = b->history[0] + kPhaseStride - 1;
    float* const r = b->history[1] + kPhaseStride - 1;
    for (int32_t i = 0; i < n; ++i) {
        l[i] = in[2 * i];
        r[i] = in[2 * i + 1];
    }
}

// The last kPhaseStride - 1 frames to the rows' front for the next run.
inline void KeepRunTail(ResampleBuffers* b, int32_t n) {
    // memmove, because source and target overlap when a run is shorter than the kept part: with n
    // = 20, 43 of the 63 kept frames are older ones that only shift forward.
    for (float* h : b->history)
        std::memmove(h, h + n, sizeof(float) * (kPhaseStride - 1));
}

// One output frame: the inner products of a phase's row with the two channels' last frames.
inline void PolyphaseDotPlain(const float* l, const float* r, const float* taps, float* out) {
    // Both channels share one row of taps. Four partial sums are kept for each and joined in pairs
    // at the end.
    float sl[4] = {0, 0, 0, 0}, sr[4] = {0, 0, 0, 0};
    for (int32_t t = 0; t < kPhaseStride; t += 4)
        for (int32_t u = 0; u < 4; ++u) {
            sl[u] += l[t + u] * taps[t + u];
            sr[u] += r[t + u] * taps[t + u];
        }
    out[0] = (sl[0] + sl[1]) + (sl[2] + sl[3]);
    out[1] = (sr[0] + sr[1]) + (sr[2] + sr[3]);
}

// Converts inFrames in chunks that fit the history rows: load a chunk, make the outputs whose
// newest input lies in it, keep its tail. The first 512 frames at 48000/44100 give 557 outputs.
// Returns the number written, at most room.
int32_t PolyphaseRunPlain(PolyphaseConfig* c, ResampleBuffers* b, const float* in, int32_t inFrames,
                          float* out, int32_t room) {
    const int64_t L = c->up, M = c->down;
    PolyphaseCursor at = FirstOutputOfRun(c);
    int32_t made = 0;
    for (int32_t first = 0; first < inFrames; first += kPolyphaseChunk) {
        const int32_t n = std::min(kPolyphaseChunk, inFrames - first);
        TakeRunFrames(b, in + 2 * static_cast<size_t>(first), n);
        // Outputs beyond room are left out, but the cursor still steps over them, so output time
        // stays in line with the input consumed.
        for (; at.input < first + n; NextOutput(&at, b, L, M))
            if (made < room) {
                // The cursor counts from the start of the run, the history rows from the start of
                // the chunk.
                const int64_t i = at.input - first;
                PolyphaseDotPlain(b->history[0] + i, b->history[1] + i, PhaseRow(b, at.phase),
                                  out + 2 * made);
                ++made;
            }
        KeepRunTail(b, n);
    }
    // The cursor already stands on the next output; one step is taken back because
    // FirstOutputOfRun adds it again.
    c->outPhase = at.time - M;
    return made;
}

#if defined(__x86_64__)
// PolyphaseDotWide takes 16 taps a turn and would read past the row otherwise.
static_assert(kPhaseStride % 16 == 0);

// The same inner products with fused multiply-adds, whose single rounding can make the last bits
// differ from PolyphaseDotPlain. It may run only on a processor with AVX2 and FMA.
__attribute__((target("avx2,fma"))) inline void PolyphaseDotWide(const float* l, const float* r,
                                                                 const float* taps, float* out) {
    __m256 l0 = _mm256_setzero_ps(), l1 = _mm256_setzero_ps();
    __m256 r0 = _mm256_setzero_ps(), r1 = _mm256_setzero_ps();
    for (int32_t t = 0; t < kPhaseStride; t += 16) {
        const __m256 h0 = _mm256_load_ps(taps + t), h1 = _mm256_load_ps(taps + t + 8);
        // The history is read unaligned, as its start moves on with each output's newest input.
        l0 = _mm256_fmadd_ps(_mm256_loadu_ps(l + t), h0, l0);
        r0 = _mm256_fmadd_ps(_mm256_loadu_ps(r + t), h0, r0);
        l1 = _mm256_fmadd_ps(_mm256_loadu_ps(l + t + 8), h1, l1);
        r1 = _mm256_fmadd_ps(_mm256_loadu_ps(r + t + 8), h1, r1);
    }
    // [l l r r | l l r r] -> [l r] in the low two lanes.
    const __m256 pairs = _mm256_hadd_ps(_mm256_add_ps(l0, l1), _mm256_add_ps(r0, r1));
    const __m128 halves = _mm_add_ps(_mm256_castps256_ps128(pairs), _mm256_extractf128_ps(pairs, 1));
    // The last horizontal add leaves [l r l r]; only the low two floats are stored, so nothing is
    // written past the output frame.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_hadd_ps(halves, halves));
}

// The same loop as PolyphaseRunPlain, compiled for AVX2 and FMA so that the wide dot product can
// be inlined. A change to the stepping or to outPhase has to be made in both.
__attribute__((target("avx2,fma"))) int32_t PolyphaseRunWide(PolyphaseConfig* c, ResampleBuffers* b,
                                                             const float* in, int32_t inFrames, float* out,
                                                             int32_t room) {
    const int64_t L = c->up, M = c->down;
    PolyphaseCursor at = FirstOutputOfRun(c);
    int32_t made = 0;
    for (int32_t first = 0; first < inFrames; first += kPolyphaseChunk) {
        const int32_t n = std::min(kPolyphaseChunk, inFrames - first);
        TakeRunFrames(b, in + 2 * static_cast<size_t>(first), n);
        for (; at.input < first + n; NextOutput(&at, b, L, M))
            if (made < room) {
                const int64_t i = at.input - first;
                PolyphaseDotWide(b->history[0] + i, b->history[1] + i, PhaseRow(b, at.phase), out + 2 * made);
                ++made;
            }
        KeepRunTail(b, n);
    }
    c->outPhase = at.time - M;
    return made;
}

// Set once during static initialisation and only read afterwards. Until then it is false, which
// selects the plain loop.
const bool kWideDot = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();
#endif

} // namespace

// Runs the converter over inFrames stereo frames and carries its time and history on to the next
// call, so a stream may be cut into runs of any length. An unprepared converter, null buffers or
// an empty input give 0 and leave the state as it was.
int32_t PolyphaseRun(PolyphaseConfig* c, ResampleBuffers* b, const float* in, int32_t inFrames, float* out,
                     int32_t room) {
    c->framesProduced = 0;
    if (!c->initialised || !b->coefficients || !b->phased || !b->history[0] || !b->stepInputs || !in ||
        !out || inFrames <= 0)
        return 0;
        // Outputs at the upsampled times before each next input: the newest input (at time
        // inPhase - L) meets coefficient k0 = outPhase - (inPhase - L), every older one L further on,
        // i.e. phase k0's row; the phase tables step from one output to the next.
#if defined(__x86_64__)
    c->framesProduced = kWideDot ? PolyphaseRunWide(c, b, in, inFrames, out, room)
                                 : PolyphaseRunPlain(c, b, in, inFrames, out, room);
#else
    c->framesProduced = PolyphaseRunPlain(c, b, in, inFrames, out, room);
#endif
    // Moved on only after the run, because FirstOutputOfRun takes the frames consumed before this
    // run from inPhase.
    c->inPhase += static_cast<int64_t>(inFrames) * c->up;
    return c->framesProduced;
}

// Both positions start at 0, so the first output coincides with the first input frame.
void ResetLinearState(LinearResampleState* s) {
    *s = LinearResampleState{};
}

// Positions are counted in input frames, and outputs lie 1 / ratio apart. At a ratio of 2 the
// first input gives itself; the second gives the midpoint at 0.5 and then itself at 1. The state
// carries over between calls, so an output may lie between the last frame of one block and the
// first of the next. A ratio of 1 returns 0 and leaves the state alone.
int32_t ResampleLinearFloat(LinearResampleState* s, const float* in, int32_t inFrames, float* out,
                            int32_t room, double ratio) {
    if (!(ratio > 0) || ratio == 1.0 || !in || !out)
        return 0;
    int32_t made = 0;
    for (int32_t i = 0; i < inFrames; ++i) {
        s->current[0] = in[2 * i];
        s->current[1] = in[2 * i + 1];
        // f is the distance back from the current frame and stays below 1 while room suffices.
        // Outputs that room cuts off remain due, so room should cover about inFrames * ratio
        // frames.
        while (s->nextPos <= s->inPos && made < room) {
            const double f = s->inPos - s->nextPos;
            for (int ch = 0; ch < 2; ++ch)
                out[2 * made + ch] = static_cast<float>((1 - f) * s->current[ch] + f * s->previous[ch]);
            s->nextPos += 1 / ratio;
            ++made;
        }
        s->previous[0] = s->current[0];
        s->previous[1] = s->current[1];
        s->inPos += 1;
    }
    return made;
}

int32_t ResampleLinear16(LinearResampleState* s, const int16_t* in, int32_t inFrames, int16_t* out,
                         int32_t room, double ratio) {
    if (!(ratio > 0) || ratio == 1.0 || !in || !out)
        return 0;
    int32_t made = 0;
    for (int32_t i = 0; i < inFrames; ++i) {
        s->current[0] = in[2 * i];
        s->current[1] = in[2 * i + 1];
        while (s->nextPos <= s->inPos && made < room) {
            const double f = s->inPos - s->nextPos;
            for (int ch = 0; ch < 2; ++ch) {
                const float v = static_cast<float>((1 - f) * s->current[ch] + f * s->previous[ch]);
                // The value is cut to 16 bits, scaled by 0.98 and cut again: 40000 saturates to
                // 32767 and comes out as 32111.
                out[2 * made + ch] = ToSample16(static_cast<float>(ToSample16(v)) * 0.98f);
            }
            s->nextPos += 1 / ratio;
            ++made;
        }
        s->previous[0] = s->current[0];
        s->previous[1] = s->current[1];
        s->inPos += 1;
    }
    return made;
}

// Converts the block, appends the result to the FIFO and then draws outFrames from it, so uneven
// converter output still gives blocks of fixed length. Returns the frames appended after the delay
// drop, not the frames delivered.
int32_t ResampleStage(TimeStretchEngine* e, const float* in, int32_t inFrames, float* out, int32_t outFrames,
                      double ratio, int32_t quality) {
    if (!e->fifo || (!in && !out)) {
        Diagnose(e, "Resample Buffer fehlt");
        return 0;
    }
    const PolyphaseConfig& c = e->poly;
    int32_t delay = c.down != 0 && quality == 24
                        ? static_cast<int32_t>(static_cast<double>(c.up) / c.down * (c.tapsPerPhase * 0.5))
                        : 0;
    const float* produced = in;
    int32_t count = inFrames;
    // A ratio of 1 sends the input into the FIFO unchanged and without delay.
    if (ratio != 1.0 && ratio > 0) {
        if (quality == 0 || quality == 8) {
            count = ResampleLinearFloat(&e->linear, in, inFrames, e->resample.temporary,
                                        e->resample.temporaryFrames, ratio);
            delay = 0;
        } else if (quality == 24) {
            count = PolyphaseRun(&e->poly, &e->resample, in, inFrames, e->resample.temporary,
                                 e->resample.temporaryFrames);
            delay = static_cast<int32_t>(static_cast<double>(c.up) / c.down * (c.tapsPerPhase * 0.5));
        } else {
            // An unknown quality adds nothing; the block is served from what the FIFO still holds.
            count = 0;
        }
        produced = e->resample.temporary;
    } else {
        delay = 0;
    }
    int32_t skip = 0;
    // The first outputs after a setup come before the one centred on input frame 0. Dropping them,
    // 34 at 48000/44100, lines the output up with the input.
    if (e->resample.skipDelay)
        skip = std::min(delay, count);
    // The indices wrap while the 64-bit counters only grow, so their difference is the level.
    // Unread frames stay intact as long as that level does not exceed fifoFrames.
    for (int32_t i = skip; i < count; ++i) {
        e->fifo[2 * e->fifoWritePos] = produced[2 * i];
        e->fifo[2 * e->fifoWritePos + 1] = produced[2 * i + 1];
        if (++e->fifoWritePos >= e->fifoFrames)
            e->fifoWritePos = 0;
        ++e->fifoWritten;
    }
    count -= skip;
    for (int32_t i = 0; i < outFrames; ++i) {
        if (e->fifoRead < e->fifoWritten) {
            out[2 * i] = e->fifo[2 * e->fifoReadPos];
            out[2 * i + 1] = e->fifo[2 * e->fifoReadPos + 1];
            if (++e->fifoReadPos >= e->fifoFrames)
                e->fifoReadPos = 0;
            ++e->fifoRead;
        } else {
            out[2 * i] = out[2 * i + 1] = 0; // the FIFO ran dry: the drift term catches up
        }
    }
    // The drop is asked for once and applies to a single block.
    e->resample.skipDelay = 0;
    return count;
}

} // namespace stretch
