// The resampling stage: the synthesized frames changed in length by the engine's ratio through
// the linear interpolator (qualities 0 and 8) or the polyphase windowed-sinc converter of a
// rational rate pair (quality 24), into the output FIFO from which the block takes its frames.
#include "DspNew/StretchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace stretch {

namespace {

constexpr int32_t kPairs[][2] = {{192000, 44100}, {96000, 44100}, {88000, 44100}, {48000, 44100},
                                 {33000, 44100},  {32000, 44100}, {44100, 32000}, {44100, 33000},
                                 {44100, 48000},  {44100, 88000}, {44100, 96000}, {44100, 192000}};
// A ratio is nudged at most this often before the last pair is taken as it is.
constexpr int32_t kMaxNudges = 200000;

} // namespace

double ChooseRatePair(double ratio, int32_t* outRate, int32_t* inRate) {
    *outRate = *inRate = 44100;
    if (!(ratio > 0) || !std::isfinite(ratio) || ratio > 40 || ratio < 1.0 / 40)
        return 0;
    for (int32_t tries = 0;; ++tries) {
        int32_t in = 44100, out = static_cast<int32_t>(ratio * 44100);
        for (const auto& p : kPairs)
            if (std::fabs(static_cast<double>(p[0]) / p[1] - ratio) < 0.0001) {
                out = p[0];
                in = p[1];
                break;
            }
        if (out < 1)
            out = 1;
        const int64_t lcm = std::lcm(static_cast<int64_t>(in), static_cast<int64_t>(out));
        if (lcm / 44100 <= kMaxPhases || tries >= kMaxNudges) {
            *outRate = out;
            *inRate = in;
            return ratio;
        }
        ratio *= 1.00001;
    }
}

void DesignLowpass(float* table, int32_t n, double x) {
    if (!table || n < 2 || !(x > 0))
        return;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.46 * std::cos(2 * M_PI * i / (n - 1));
        const double a = M_PI * x * (i - n / 2);
        const double sinc = std::fabs(a) < 1e-50 ? 1.0 : std::sin(a) / a;
        table[i] = static_cast<float>(sinc * w / (2 * x));
        sum += table[i];
    }
    if (sum != 0)
        for (int32_t i = 0; i < n; ++i)
            table[i] = static_cast<float>(table[i] * 0.9999 / sum);
}

bool AllocResampleBuffers(ResampleBuffers* b, int32_t frames) {
    FreeResampleBuffers(b);
    b->temporaryFrames = frames;
    b->temporary = static_cast<float*>(std::calloc(static_cast<size_t>(frames) * 2 + 64, sizeof(float)));
    for (auto& h : b->history)
        h = static_cast<float*>(std::calloc(2 * (kTapsPerPhase + 2), sizeof(float)));
    b->coefficients =
        static_cast<float*>(std::calloc(static_cast<size_t>(kMaxPhases) * kTapsPerPhase + 64, sizeof(float)));
    b->phased = static_cast<float*>(
        std::calloc(static_cast<size_t>(kMaxPhases) * (kTapsPerPhase + 1) + 64, sizeof(float)));
    return b->temporary && b->history[0] && b->history[1] && b->coefficients && b->phased;
}

void FreeResampleBuffers(ResampleBuffers* b) {
    std::free(b->temporary);
    std::free(b->history[0]);
    std::free(b->history[1]);
    std::free(b->coefficients);
    std::free(b->phased);
    *b = ResampleBuffers{};
}

void ClearResampleHistory(ResampleBuffers* b) {
    for (auto* h : b->history)
        if (h)
            std::memset(h, 0, sizeof(float) * 2 * (kTapsPerPhase + 2));
    b->historyWrite = 0;
}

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
    c->up = lcm / in;
    c->down = lcm / out;
    if (c->up > kMaxPhases) // a pair the nudging could not bring down: no polyphase table
        return 0;
    c->taps = static_cast<int32_t>(c->up) * c->tapsPerPhase;
    b->inCapacity = capacity;
    b->outCapacity = static_cast<int32_t>(capacity * c->ratio);
    const double cutoff = 1.0 / static_cast<double>(out > in ? c->up : c->down);
    // The first output lies where the filter's centre puts the input's first frame exactly the
    // dropped delay (whole output frames) later, so that the delay drop leaves no fraction.
    const int64_t delay =
        static_cast<int64_t>(static_cast<double>(c->up) / c->down * (c->tapsPerPhase * 0.5));
    c->outPhase = c->taps / 2 - c->down * (delay + 1);
    DesignLowpass(b->coefficients, c->taps, cutoff);
    if (b->phased) {
        const int32_t L = static_cast<int32_t>(c->up), T = c->tapsPerPhase;
        for (int32_t p = 0; p < L; ++p)
            for (int32_t j = 0; j <= T; ++j) {
                const int64_t k = p + static_cast<int64_t>(j) * L;
                b->phased[static_cast<size_t>(p) * (T + 1) + j] = k < c->taps ? b->coefficients[k] : 0.0f;
            }
    }
    c->inPhase = 0;
    ClearResampleHistory(b);
    return used;
}

int32_t PolyphaseRun(PolyphaseConfig* c, ResampleBuffers* b, const float* in, int32_t inFrames, float* out,
                     int32_t room) {
    c->framesProduced = 0;
    if (!c->initialised || !b->coefficients || !b->phased || !b->history[0] || !in || !out)
        return 0;
    const int64_t L = c->up, M = c->down;
    const int32_t T = c->tapsPerPhase, N = c->taps, span = T + 1;
    float* const left = b->history[0];
    float* const right = b->history[1];
    for (int32_t i = 0; i < inFrames; ++i) {
        c->inPhase += L;
        b->historyWrite = (b->historyWrite + 1) % span;
        const int32_t w = b->historyWrite;
        left[w] = left[w + span] = in[2 * i] * static_cast<float>(L);
        right[w] = right[w + span] = in[2 * i + 1] * static_cast<float>(L);
        // Outputs at the upsampled times before the next input: the newest input (at time
        // inPhase - L) meets coefficient k0 = outPhase - (inPhase - L), every older one L further
        // on: the taps of phase k0 mod L from its (k0 / L)-th on, read in a row, as the inputs
        // are from the newest back (the second copy keeps them in a row).
        while (c->outPhase + M < c->inPhase) {
            c->outPhase += M;
            const int64_t k0 = std::clamp<int64_t>(c->outPhase - c->inPhase + L, 0, N);
            const int32_t first = static_cast<int32_t>(k0 / L);
            const float* taps = b->phased + static_cast<size_t>(k0 % L) * span + first;
            const float* l0 = left + w + span;
            const float* r0 = right + w + span;
            const int32_t n = k0 < N ? span - first : 0;
            double l[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
            int32_t t = 0;
            for (; t + 4 <= n; t += 4)
                for (int32_t u = 0; u < 4; ++u) {
                    l[u] += static_cast<double>(l0[-(t + u)]) * taps[t + u];
                    r[u] += static_cast<double>(r0[-(t + u)]) * taps[t + u];
                }
            for (; t < n; ++t) {
                l[0] += static_cast<double>(l0[-t]) * taps[t];
                r[0] += static_cast<double>(r0[-t]) * taps[t];
            }
            const double sumL = (l[0] + l[1]) + (l[2] + l[3]), sumR = (r[0] + r[1]) + (r[2] + r[3]);
            if (c->framesProduced < room) {
                out[2 * c->framesProduced] = static_cast<float>(sumL);
                out[2 * c->framesProduced + 1] = static_cast<float>(sumR);
                ++c->framesProduced;
            }
        }
    }
    return c->framesProduced;
}

void ResetLinearState(LinearResampleState* s) {
    *s = LinearResampleState{};
}

int32_t ResampleLinearFloat(LinearResampleState* s, const float* in, int32_t inFrames, float* out,
                            int32_t room, double ratio) {
    if (!(ratio > 0) || ratio == 1.0 || !in || !out)
        return 0;
    int32_t made = 0;
    for (int32_t i = 0; i < inFrames; ++i) {
        s->current[0] = in[2 * i];
        s->current[1] = in[2 * i + 1];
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
            count = 0;
        }
        produced = e->resample.temporary;
    } else {
        delay = 0;
    }
    int32_t skip = 0;
    if (e->resample.skipDelay)
        skip = std::min(delay, count);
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
    e->resample.skipDelay = 0;
    return count;
}

} // namespace stretch
