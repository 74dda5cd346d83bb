// The stream driver: each call writes the block's samples into the channel rings hop by hop,
// runs every frame whose input is complete (analysis, frame callback, synthesis), finishes the
// output positions no later frame touches, and hands back the block's length of finished output
// exactly `Latency()` samples behind the input. Runs on the audio processing thread: no
// allocation, no lock, no file.
#include "DspNew/SpectralEngine.h"

#include "DspNew/FftLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spectral {

namespace {

inline int32_t Wrap(int64_t t, int32_t r) {
    const int64_t m = t % r;
    return static_cast<int32_t>(m < 0 ? m + r : m);
}

// A finite, normal value or 0.
inline float Clean(float v) {
    return std::isnormal(v) ? v : 0.0f;
}

#if defined(__SSE2__)
inline __m128 Magnitude(__m128 v) {
    return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}
// The largest lane; a NaN lane never wins (max keeps its second operand then).
inline float LargestLane(__m128 peaks, float peak) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    for (const float v : lanes)
        peak = std::max(peak, v);
    return peak;
}
// Clean's test four lanes at once: normal values kept, the others 0.
inline __m128 CleanLanes(__m128 v) {
    const __m128i exponent = _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7F800000));
    const __m128i odd = _mm_or_si128(_mm_cmpeq_epi32(exponent, _mm_setzero_si128()),
                                     _mm_cmpeq_epi32(exponent, _mm_set1_epi32(0x7F800000)));
    return _mm_andnot_ps(_mm_castsi128_ps(odd), v);
}
#endif

// d[k] += a[k] * b[k] for k < count.
void MultiplyAdd(float* __restrict d, const float* __restrict a, const float* __restrict b, int32_t count) {
    int32_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(d + k,
                      _mm_add_ps(_mm_loadu_ps(d + k), _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k))));
#endif
    for (; k < count; ++k)
        d[k] += a[k] * b[k];
}

// d[k] = a[k] * g[k] and a[k] = 0 for k < count.
void TakeWeighted(float* __restrict d, float* __restrict a, const float* __restrict g, int32_t count) {
    int32_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= count; k += 4) {
        _mm_storeu_ps(d + k, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(g + k)));
        _mm_storeu_ps(a + k, _mm_setzero_ps());
    }
#endif
    for (; k < count; ++k) {
        d[k] = a[k] * g[k];
        a[k] = 0;
    }
}

// ring[k] = Clean(src[k * stride]) * 32768 for k < count; the largest magnitude, from peak on.
float TakeFloats(float* __restrict ring, const float* __restrict src, int32_t stride, int32_t count,
                 float peak) {
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f);
    __m128 peaks = _mm_set1_ps(peak);
    if (stride == 1)
        for (; k + 4 <= count; k += 4) {
            const __m128 v = _mm_mul_ps(CleanLanes(_mm_loadu_ps(src + k)), scale);
            peaks = _mm_max_ps(Magnitude(v), peaks);
            _mm_storeu_ps(ring + k, v);
        }
    else if (stride == 2)
        // Two loads of four hold four frames' samples of this channel (even places); the second
        // reaches one value past the fourth frame, which the next frame holds.
        for (; k + 5 <= count; k += 4) {
            const __m128 a = _mm_loadu_ps(src + 2 * k), b = _mm_loadu_ps(src + 2 * k + 4);
            const __m128 v = _mm_mul_ps(CleanLanes(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), scale);
            peaks = _mm_max_ps(Magnitude(v), peaks);
            _mm_storeu_ps(ring + k, v);
        }
    peak = LargestLane(peaks, peak);
#endif
    for (; k < count; ++k) {
        const float v = Clean(src[size_t(k) * size_t(stride)]) * 32768.0f;
        peak = std::max(peak, std::fabs(v));
        ring[k] = v;
    }
    return peak;
}

// dst[k * stride] = src[k] / 32768 for k < count; the largest magnitude of src, from peak on.
float GiveFloats(float* __restrict dst, int32_t stride, const float* __restrict src, int32_t count,
                 float peak) {
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f); // exact: the division by a power of two
    __m128 peaks = _mm_set1_ps(peak);
    if (stride == 1)
        for (; k + 4 <= count; k += 4) {
            const __m128 v = _mm_loadu_ps(src + k);
            peaks = _mm_max_ps(Magnitude(v), peaks);
            _mm_storeu_ps(dst + k, _mm_mul_ps(v, scale));
        }
    peak = LargestLane(peaks, peak);
#endif
    for (; k < count; ++k) {
        const float v = src[k];
        peak = std::max(peak, std::fabs(v));
        dst[size_t(k) * size_t(stride)] = v / 32768.0f;
    }
    return peak;
}

// The stereo form: frames k < count of two channels into interleaved dst.
float GiveFloatPairs(float* __restrict dst, const float* __restrict l, const float* __restrict r,
                     int32_t count, float peak) {
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    __m128 peaks = _mm_set1_ps(peak);
    for (; k + 4 <= count; k += 4) {
        const __m128 a = _mm_loadu_ps(l + k), b = _mm_loadu_ps(r + k);
        peaks = _mm_max_ps(Magnitude(a), peaks);
        peaks = _mm_max_ps(Magnitude(b), peaks);
        _mm_storeu_ps(dst + 2 * k, _mm_mul_ps(_mm_unpacklo_ps(a, b), scale));
        _mm_storeu_ps(dst + 2 * k + 4, _mm_mul_ps(_mm_unpackhi_ps(a, b), scale));
    }
    peak = LargestLane(peaks, peak);
#endif
    for (; k < count; ++k) {
        peak = std::max({peak, std::fabs(l[k]), std::fabs(r[k])});
        dst[2 * k] = l[k] / 32768.0f;
        dst[2 * k + 1] = r[k] / 32768.0f;
    }
    return peak;
}

// dst[(d0 + i) mod dn] += w[i] * src[(s0 + i) mod sn] for i < count, walked in runs bounded by
// the nearer ring end.
void AddWeighted(float* dst, int32_t d0, int32_t dn, const float* w, const float* src, int32_t s0, int32_t sn,
                 int32_t count) {
    for (int32_t i = 0; i < count;) {
        const int32_t run = std::min({count - i, dn - d0, sn - s0});
        MultiplyAdd(dst + d0, w + i, src + s0, run);
        i += run;
        d0 += run;
        s0 += run;
        if (d0 == dn)
            d0 = 0;
        if (s0 == sn)
            s0 = 0;
    }
}

bool SameGeometry(const Geometry& a, const Geometry& b) {
    return a.mode == b.mode && a.n == b.n && a.windowLength == b.windowLength && a.overlap == b.overlap &&
           a.hop == b.hop && a.halfAnalysis == b.halfAnalysis && a.halfSynthesis == b.halfSynthesis &&
           a.spanAnalysis == b.spanAnalysis && a.spanSynthesis == b.spanSynthesis && a.plain == b.plain &&
           a.hann == b.hann;
}

// The structural delay of a geometry: input a frame needs beyond its centre, output it leaves
// unfinished before it, and one hop of chunking.
int32_t StructuralDelay(const Geometry& g) {
    return (g.spanAnalysis - g.halfAnalysis) + g.halfSynthesis + 2 * g.hop;
}

} // namespace

int32_t EngineLatency(const Geometry& g, int32_t block) {
    int32_t allowance = 0, windowTerm = 0;
    StreamLatencyParts(g.mode, block, &allowance, &windowTerm);
    return std::max(allowance + windowTerm + block, StructuralDelay(g));
}

bool SpectralEngine::Rebuild(FrameMemory& m, const Geometry& g) {
    if (!MemoryServes(m.made, g) || g.ringLength > m.ringCapacity)
        return false;
    geometry = g;
    // A fresh block comes with the windows of its geometry (made on the GUI thread): its first
    // block does not solve them again. The rings are cleared at every rebuild: a first block that
    // took them as made lost the denoiser's cleaning when the play's start and a setting's change
    // came in another order (seen on a slowed, sanitized program).
    const int32_t kindNow = settings.processingKind.load(std::memory_order_relaxed);
    if (!SameGeometry(m.windowsFor, g) || m.windowsKind != kindNow) {
        MakeWindows(g, kindNow, m.analysisWindow, m.synthesisWindow, m.inverseGain);
        m.windowsFor = g;
        m.windowsKind = kindNow;
    }
    for (int32_t c = 0; c < m.slots; ++c) {
        std::memset(m.slot[c].input, 0, sizeof(float) * static_cast<size_t>(m.ringCapacity));
        std::memset(m.slot[c].output, 0, sizeof(float) * static_cast<size_t>(m.ringCapacity));
        std::memset(m.slot[c].handOver, 0, sizeof(float) * static_cast<size_t>(m.handOverLength));
        std::memset(m.slot[c].s, 0, sizeof(float) * static_cast<size_t>(g.n / 2 + 2));
        std::memset(m.slot[c].envelopeState, 0, sizeof(float) * static_cast<size_t>(g.n / 2 + 2));
    }
    delay = std::min(EngineLatency(g, m.blockLength), m.handOverLength - 4 * g.windowLength);
    latency.store(delay, std::memory_order_release);
    written = 0;
    handedOut = 0;
    centre = -g.halfAnalysis;
    emitted = centre - g.halfSynthesis;
    morphCounter = 0.0f; // the first frame of a morph counts 1
    firstBlock = true;
    return true;
}

bool SpectralEngine::RunBlock(FrameMemory& m, float* const* in, int32_t frames, int32_t channels,
                              int32_t stride, bool isFloat, void* raw) {
    const Geometry& g = geometry;
    const int32_t n = g.n, r = g.ringLength, s = g.hop, h = m.handOverLength;
    const int32_t kindNow = settings.processingKind.load(std::memory_order_relaxed);
    float inPeak = 0, outPeak = 0;
    for (int32_t done = 0; done < frames;) {
        const int32_t chunk = std::min(s, frames - done);
        // Input into the rings, on the 16-bit scale.
        const int32_t at0 = Wrap(written, r);
        for (int32_t c = 0; c < channels; ++c) {
            float* ring = m.slot[c].input;
            for (int32_t k = 0, at = at0; k < chunk;) {
                const int32_t run = std::min(chunk - k, r - at);
                if (in) {
                    inPeak = TakeFloats(ring + at, in[c] + done + k, 1, run, inPeak);
                } else if (isFloat) {
                    const float* from =
                        static_cast<const float*>(raw) + size_t(done + k) * size_t(stride) + c;
                    inPeak = TakeFloats(ring + at, from, stride, run, inPeak);
                } else {
                    for (int32_t j = 0; j < run; ++j) {
                        const float v = static_cast<float>(
                            static_cast<const int16_t*>(raw)[size_t(done + k + j) * size_t(stride) + c]);
                        inPeak = std::max(inPeak, std::fabs(v));
                        ring[at + j] = v;
                    }
                }
                k += run;
                at += run;
                if (at == r)
                    at = 0;
            }
        }
        written += chunk;
        // Every frame whose input is complete.
        while (centre - g.halfAnalysis + g.spanAnalysis <= written) {
            for (int32_t c = 0; c < channels; ++c) {
                SlotMemory& slot = m.slot[c];
                float* frame = slot.frame;
                std::memset(frame, 0, sizeof(float) * static_cast<size_t>(n + 2));
                const int64_t first = centre - g.halfAnalysis;
                AddWeighted(frame, g.plain ? 0 : Wrap(first, n), n, m.analysisWindow, slot.input, Wrap(first, r), r,
                            g.spanAnalysis);
                switch (kindNow) {
                case KIND_FFT_FILTER: {
                    const int32_t source = settings.curveSource.load(std::memory_order_relaxed);
                    if (source == 1) {
                        FftFilterFrameStatic(slot);
                    } else {
                        if (c > 0)
                            morphCounter -= 1.0f; // both channels of a hop see the same count
                        switch (settings.filterVariant.load(std::memory_order_relaxed)) {
                        case 2:
                            FftFilterFrameMovingMorph(slot);
                            break;
                        case 3:
                            FftFilterFrameSlide(slot);
                            break;
                        case 4:
                            FftFilterFramePeaks(slot);
                            break;
                        default:
                            FftFilterFrameMorph(slot);
                            break;
                        }
                    }
                    break;
                }
                case KIND_SPECTRAL_GATE:
                    SpectralGateFrame(slot);
                    break;
                case KIND_DENOISER:
                    DenoiserFrame(slot, c, 0);
                    break;
                case KIND_VOCODER:
                    VocoderFrame(slot, firstBlock);
                    break;
                default:
                    break;
                }
                const int64_t out = centre - g.halfSynthesis;
                AddWeighted(slot.output, Wrap(out, r), r, m.synthesisWindow, frame, g.plain ? 0 : Wrap(out, n), n,
                            g.spanSynthesis);
            }
            firstBlock = false;
            display.frames.fetch_add(1, std::memory_order_relaxed);
            // Positions before the next frame's span are finished.
            const int64_t finished = centre + s - g.halfSynthesis;
            int32_t at = Wrap(emitted, r), phase = Wrap(emitted + g.halfAnalysis, s), kept = Wrap(emitted, h);
            // In runs bounded by the nearest ring end; positions before 0 are only cleared.
            for (int64_t t = emitted; t < finished;) {
                int32_t run =
                    static_cast<int32_t>(std::min<int64_t>({finished - t, r - at, s - phase, h - kept}));
                if (t < 0)
                    run = static_cast<int32_t>(std::min<int64_t>(run, -t));
                for (int32_t c = 0; c < channels; ++c) {
                    float* cells = m.slot[c].output + at;
                    if (t >= 0)
                        TakeWeighted(m.slot[c].handOver + kept, cells, m.inverseGain + phase, run);
                    else
                        std::memset(cells, 0, sizeof(float) * static_cast<size_t>(run));
                }
                t += run;
                at = at + run == r ? 0 : at + run;
                phase = phase + run == s ? 0 : phase + run;
                kept = kept + run == h ? 0 : kept + run;
            }
            emitted = std::max(emitted, finished);
            centre += s;
        }
        // The chunk's output, `delay` samples behind.
        // Positions handedOut - delay + k: silence before 0, the hand-over ring up to `emitted`,
        // silence (an underrun) after.
        const int64_t first = handedOut - delay;
        const int32_t readyFrom = static_cast<int32_t>(std::clamp<int64_t>(-first, 0, chunk));
        const int32_t readyTo = static_cast<int32_t>(std::clamp<int64_t>(emitted - first, readyFrom, chunk));
        if (chunk > readyTo)
            display.underruns.fetch_add(chunk - readyTo, std::memory_order_relaxed);
        const auto put = [&](int32_t k, int32_t c, float v) {
            if (in) {
                in[c][done + k] = v / 32768.0f;
            } else if (isFloat) {
                static_cast<float*>(raw)[size_t(done + k) * size_t(stride) + c] = v / 32768.0f;
            } else {
                const float clipped = std::clamp(std::trunc(v), -32767.0f, 32767.0f);
                static_cast<int16_t*>(raw)[size_t(done + k) * size_t(stride) + c] =
                    static_cast<int16_t>(clipped);
            }
        };
        for (int32_t k = 0; k < readyFrom; ++k)
            for (int32_t c = 0; c < channels; ++c)
                put(k, c, 0.0f);
        for (int32_t k = readyTo; k < chunk; ++k)
            for (int32_t c = 0; c < channels; ++c)
                put(k, c, 0.0f);
        for (int32_t k = readyFrom, kept = Wrap(first + readyFrom, h); k < readyTo;) {
            const int32_t run = std::min(readyTo - k, h - kept);
            if (in) {
                for (int32_t c = 0; c < channels; ++c)
                    outPeak = GiveFloats(in[c] + done + k, 1, m.slot[c].handOver + kept, run, outPeak);
            } else if (isFloat && channels == 2 && stride == 2) {
                outPeak = GiveFloatPairs(static_cast<float*>(raw) + 2 * size_t(done + k),
                                         m.slot[0].handOver + kept, m.slot[1].handOver + kept, run, outPeak);
            } else if (isFloat) {
                for (int32_t c = 0; c < channels; ++c)
                    outPeak = GiveFloats(static_cast<float*>(raw) + size_t(done + k) * size_t(stride) + c,
                                         stride, m.slot[c].handOver + kept, run, outPeak);
            } else {
                for (int32_t j = 0; j < run; ++j)
                    for (int32_t c = 0; c < channels; ++c) {
                        const float v = m.slot[c].handOver[kept + j];
                        outPeak = std::max(outPeak, std::fabs(v));
                        put(k + j, c, v);
                    }
            }
            k += run;
            kept = kept + run == h ? 0 : kept + run;
        }
        handedOut += chunk;
        done += chunk;
    }
    auto db = [](float peak) { return peak > 0 ? 20.0f * std::log10(peak / 32767.0f) : -100.0f; };
    display.inputLevel.store(db(inPeak), std::memory_order_relaxed);
    display.outputLevel.store(db(outPeak), std::memory_order_relaxed);
    return true;
}

namespace {

// Marks the engine as inside a processing call for the GUI thread's hand-back.
struct CallMark {
    std::atomic<bool>& flag;
    explicit CallMark(std::atomic<bool>& f) : flag(f) { flag.store(true, std::memory_order_seq_cst); }
    ~CallMark() { flag.store(false, std::memory_order_release); }
};

} // namespace

// The memory the processing uses for this call: a block the GUI thread handed over replaces the
// live one, which goes back as retired (the GUI thread frees it).
static FrameMemory* TakeMemory(std::atomic<FrameMemory*>& pending, std::atomic<FrameMemory*>& live,
                               std::atomic<FrameMemory*>& retired, bool* fresh) {
    *fresh = false;
    if (!retired.load(std::memory_order_acquire)) {
        if (FrameMemory* next = pending.exchange(nullptr, std::memory_order_acq_rel)) {
            retired.store(live.exchange(next, std::memory_order_seq_cst), std::memory_order_release);
            *fresh = true;
        }
    }
    return live.load(std::memory_order_seq_cst);
}

FrameMemory* SpectralEngine::EnterCall(int32_t channels) {
    bool fresh;
    FrameMemory* m = TakeMemory(pending, live, retired, &fresh);
    if (!m)
        return nullptr;
    if (channels > m->slots) {
        // A block taken fresh by a call it cannot serve is rebuilt by the first call it serves:
        // that one would otherwise go on in it with the state of the block it replaced.
        if (fresh)
            restartPending.store(1, std::memory_order_release);
        return nullptr;
    }
    const int32_t kindNow = settings.processingKind.load(std::memory_order_relaxed);
    Geometry wanted;
    const bool valid =
        MakeGeometry(settings.precisionMode.load(std::memory_order_relaxed), m->made.n, kindNow, &wanted);
    const bool changed = valid && (wanted.mode != geometry.mode || wanted.n != geometry.n ||
                                   wanted.plain != geometry.plain || wanted.hann != geometry.hann);
    const bool restart = restartPending.exchange(0, std::memory_order_acq_rel) != 0;
    if (!fresh && !restart && !changed)
        return m;
    if (valid && Rebuild(*m, wanted))
        return m;
    // A mode the memory cannot serve keeps the geometry the memory was made for.
    if (!fresh && geometry.n == m->made.n)
        return m;
    Geometry fallback;
    if (!MakeGeometry(m->made.mode, m->made.n, kindNow, &fallback) || !Rebuild(*m, fallback))
        return nullptr;
    return m;
}

bool SpectralEngine::ProcessStream(void* data, int32_t frames, int32_t channels, bool isFloat) {
    if (!data || frames <= 0 || channels < 1 || channels > 2)
        return false;
    CallMark mark(inCall);
    FrameMemory* m = EnterCall(channels);
    return m && RunBlock(*m, nullptr, frames, channels, channels, isFloat, data);
}

bool SpectralEngine::ProcessStreamChannels(float* const* buffers, int32_t frames, int32_t channels) {
    if (!buffers || frames <= 0 || channels < 1 || channels > 2)
        return false;
    for (int32_t c = 0; c < channels; ++c)
        if (!buffers[c])
            return false;
    CallMark mark(inCall);
    FrameMemory* m = EnterCall(channels);
    return m && RunBlock(*m, buffers, frames, channels, 1, true, nullptr);
}

} // namespace spectral
