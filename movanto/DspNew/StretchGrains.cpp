// The grain synthesizer: 800 grain records whose frames come from the engine's frame pool, the
// grain fades, the in-grain resampling and the overlap-add of the grains into a block.
#include "DspNew/StretchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stretch {

// First-fit search for a contiguous run of free chunks. No pool, a count of zero or less, or no
// run long enough gives null with chunk -1 and chunks 0, which GiveFrames ignores.
float* TakeFrames(GrainSynth* s, int32_t frames, int32_t* chunk, int32_t* chunks) {
    *chunk = -1;
    *chunks = 0;
    if (!s->pool || frames <= 0)
        return nullptr;
    // Rounds up to whole chunks, so one frame more than a chunk holds takes two.
    const int32_t need = (frames + kChunkFrames - 1) / kChunkFrames;
    int32_t run = 0;
    for (int32_t i = 0; i < kPoolChunks; ++i) {
        // A taken chunk restarts the count, so free chunks on both sides of it never form one run.
        // With need 3 and chunks 5 to 7 free, the run completes at i = 7 and starts at 7 - 3 + 1 =
        // 5.
        run = s->taken[i] ? 0 : run + 1;
        if (run == need) {
            const int32_t first = i - need + 1;
            std::memset(s->taken + first, 1, static_cast<size_t>(need));
            *chunk = first;
            *chunks = need;
            return s->pool + static_cast<size_t>(first) * kChunkFrames * 2;
        }
    }
    return nullptr;
}

namespace {

void GiveFrames(GrainSynth* s, int32_t chunk, int32_t chunks) {
    if (chunk >= 0 && chunks > 0)
        std::memset(s->taken + chunk, 0, static_cast<size_t>(chunks));
}

double Linear(int32_t t, int32_t b) {
    return static_cast<double>(t) / b;
}
// Zero at t 0 and rising over half of a cosine period of 2b - 1 frames; for b = 2, t = 1 gives
// 0.75.
double Raised(int32_t t, int32_t b) {
    return (1 - std::cos(2 * M_PI * t / (2.0 * b - 1))) * 0.5;
}

} // namespace

// Clearing the record nulls its frames pointer, which is what marks the slot free for
// ScheduleGrain. activeGrains is left alone, so the caller has to adjust it.
void ReleaseGrain(GrainSynth* s, Grain* g) {
    if (!g)
        return;
    if (g->frames)
        GiveFrames(s, g->chunk, g->chunks);
    *g = Grain{};
}

void ReleaseAllGrains(GrainSynth* s) {
    for (Grain& g : s->grains)
        ReleaseGrain(s, &g);
    s->activeGrains = 0;
}

void ResetGrainSynth(GrainSynth* s) {
    ReleaseAllGrains(s);
    s->grainSlotCount = kGrainSlots;
    std::memset(s->taken, 0, sizeof s->taken);
}

// The weight serves a single call: it is set back to 0 at the end, and with weight 0 the weighted
// shape equals the linear one. With weight 1 the middle of a fade is 0.5 * 1.5 = 0.75. Fades
// longer than the grain are cut to its length; where the two overlap, both gains multiply.
void FadeGrain(float* x, int32_t a, int32_t b, int32_t c, int32_t shape, double* weight) {
    if (!x || a <= 0)
        return;
    b = std::min(b, a);
    c = std::min(c, a);
    const int32_t k = std::max(a - c, 0);
    double w = weight ? *weight : 0;
    for (int32_t t = 0; t < b; ++t) {
        double g = 1;
        if (shape == 0)
            g = Linear(t, b);
        else if (shape == 1)
            g = Raised(t, b);
        else {
            const double u = Linear(t, b);
            g = u * (w * (1 - u) + 1);
        }
        x[2 * t] = static_cast<float>(x[2 * t] * g);
        x[2 * t + 1] = static_cast<float>(x[2 * t + 1] * g);
    }
    if (c > 0)
        for (int32_t t = k; t < a; ++t) {
            double g = 1;
            // Counts down from c to 1, so the first faded frame keeps gain 1 and the last has 1/c.
            // Laid over a linear fade-in of the same length, the gains add up to 1 at every frame.
            if (shape == 0)
                g = Linear(a - t, c);
            else if (shape == 1)
                g = Raised(a - t, c);
            else {
                const double y = static_cast<double>(a - t) / c;
                g = y * (w * (1 - y) + 1);
            }
            x[2 * t] = static_cast<float>(x[2 * t] * g);
            x[2 * t + 1] = static_cast<float>(x[2 * t + 1] * g);
        }
    if (weight)
        *weight = 0;
}

// s is the next output's position in input frames and moves on by 1/r. With r = 2 and 4 input
// frames the outputs sit at 0, 0.5, 1 up to 3, which makes 7 frames.
int32_t ResampleGrain(const float* in, int32_t n, float* out, int32_t room, double r) {
    if (!in || !out || !(r > 0) || r == 1.0)
        return 0;
    double s = 0;
    float prev[2] = {0, 0};
    int32_t made = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float cur[2] = {in[2 * i], in[2 * i + 1]};
        while (s <= i && made < room) {
            // Distance back from the current frame towards the previous one: 0 takes the current
            // frame alone, 0.5 the mean of both.
            const double f = i - s;
            for (int ch = 0; ch < 2; ++ch)
                out[2 * made + ch] = static_cast<float>(((1 - f) * cur[ch] + f * prev[ch]) * 0.98);
            ++made;
            s += 1 / r;
        }
        prev[0] = cur[0];
        prev[1] = cur[1];
    }
    return made;
}

// Takes a free record, fills it from the ring, shapes it and leaves it for MixGrainsFloat. A
// return of 0 makes CorrelationStretch stop; 1 lets it advance its write position, even where no
// grain was placed.
int32_t ScheduleGrain(TimeStretchEngine* e, ProcessSlot* slot, const GrainRequest& q) {
    GrainSynth* s = &e->synth;
    if (q.length < 0)
        return 0;
    const int32_t slotEnd = slot ? slot->end : kUnset;
    // Compared as unsigned, a negative read start becomes a huge number and is refused together
    // with starts beyond the source or slot end.
    if (static_cast<uint32_t>(e->io.sourceLength) < static_cast<uint32_t>(q.readStart) ||
        static_cast<uint32_t>(slotEnd) < static_cast<uint32_t>(q.readStart)) {
        Diagnose(e, "Problem Grainlänge");
        return 1;
    }
    const int32_t limit = std::clamp(s->grainSlotCount, 0, kGrainSlots);
    Grain* g = nullptr;
    for (int32_t i = 0; i < limit && !g; ++i)
        if (!s->grains[i].frames)
            g = &s->grains[i];
    // With every record in use the grain is dropped, yet the caller carries on.
    if (!g)
        return 1;
    if (slot)
        ++slot->grainCount;
    const double factor = q.deferred ? 1.0 : e->grainFactor;
    if (factor == 0)
        Diagnose(e, "TS Faktor Null");
    g->deferred = q.deferred;
    g->grainResample = e->grainResample;
    g->pitchSplit = e->grainPitchSplit;
    g->factor = factor;
    g->vocoder = q.vocoder;
    g->writeStart = q.writeStart;
    g->readStart = q.readStart;
    g->length = g->readLength = q.length;
    g->readEnd = q.readStart + q.length;
    g->writeEnd = q.writeStart + q.length;
    g->index = static_cast<int32_t>(g - s->grains);
    g->fadeIn = q.fixedFades ? 0 : q.fadeIn;
    g->fadeOut = q.fixedFades ? 0 : q.fadeOut;
    if (g->fadeIn > g->length) {
        Diagnose(e, "Grainlänge FadeIn geht schief");
        g->fadeIn = g->length;
    }
    if (g->fadeOut > g->length) {
        Diagnose(e, "Grainlänge + FadeOut geht schief");
        g->fadeOut = g->length;
    }
    g->atSourceEnd = g->readEnd >= slotEnd ? 1 : 0;
    const bool resample = g->grainResample != 1.0 && g->grainResample > 0;
    // The resampled copy is built behind the source frames in the same pool run, so the run has to
    // hold both. The cast truncates, and the 2 extra frames cover the rounding.
    const int32_t room = resample ? static_cast<int32_t>(g->readLength * g->grainResample) + 2 : 0;
    float* frames = TakeFrames(s, std::max(g->readLength + room, 1), &g->chunk, &g->chunks);
    if (!frames) {
        Diagnose(e, "Grainlänge Alloc geht schief");
        *g = Grain{};
        return 0;
    }
    g->frames = frames;
    // When the ring delivers nothing the grain turns silent, since the pool frames may still hold
    // an earlier grain's sound.
    if (!RingRead(e->io.ring, frames, nullptr, g->readStart, g->readLength, e->io.context, e, true, false))
        std::memset(frames, 0, sizeof(float) * 2 * static_cast<size_t>(g->readLength));
    ++s->activeGrains;
    // The order matters: the vocoder sees unfaded frames, and the fades are applied at input
    // length, so resampling stretches or shrinks them along with the grain.
    if (g->vocoder)
        VocoderFrame(e, frames, g->readLength);
    if (g->fadeIn > 0 || g->fadeOut > 0)
        FadeGrain(frames, g->readLength, g->fadeIn, g->fadeOut, e->fadeShape, &e->fadeWeight);
    if (resample) {
        float* out = frames + 2 * static_cast<size_t>(g->readLength);
        const int32_t made = ResampleGrain(frames, g->readLength, out, room, g->grainResample);
        // The ranges overlap once more frames were made than read, as with 1000 frames at ratio
        // 1.5, so a plain memcpy would not do.
        std::memmove(frames, out, sizeof(float) * 2 * static_cast<size_t>(made));
        // The write end follows the frames really made; the mixer would otherwise read past them
        // or cut the grain short.
        g->length = made;
        g->writeEnd = g->writeStart + made;
    }
    return 1;
}

// Blocks have to be mixed in ascending order, because a grain is released as soon as its last
// frame lies at or before the block's end and cannot be mixed again. Deferred grains are neither
// mixed nor released here.
void MixGrainsFloat(GrainSynth* s, float* out, int32_t from, int32_t to, float gain) {
    if (!out || to <= from)
        return;
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(to - from));
    const int32_t limit = std::clamp(s->grainSlotCount, 0, kGrainSlots);
    for (int32_t i = 0; i < limit; ++i) {
        Grain& g = s->grains[i];
        if (!g.frames || g.deferred)
            continue;
        if (g.writeEnd <= from) {
            ReleaseGrain(s, &g);
            --s->activeGrains;
            continue;
        }
        if (g.writeStart >= to)
            continue;
        // The part shared by grain and block. A grain at 900 to 1300 in a block from 1000 to 1512
        // gives a = 1000 and b = 1300: reading starts 100 frames into the grain, writing at the
        // block's first frame.
        const int32_t a = std::max(g.writeStart, from), b = std::min(g.writeEnd, to);
        const float* src = g.frames + 2 * static_cast<size_t>(a - g.writeStart);
        float* dst = out + 2 * static_cast<size_t>(a - from);
        const int32_t n = 2 * (b - a);
        if (gain == 1.0f)
            for (int32_t k = 0; k < n; ++k)
                dst[k] += src[k];
        else
            for (int32_t k = 0; k < n; ++k)
                dst[k] += gain * src[k];
        if (g.writeEnd <= to) {
            ReleaseGrain(s, &g);
            --s->activeGrains;
        }
    }
}

void MixSamples16(int16_t* out, const int16_t* in, int32_t n, float gain) {
    for (int32_t k = 0; k < n; ++k) {
        // The sum is formed in 32 bits so it can be clamped instead of wrapping: 30000 + 10000
        // becomes 32767.
        const int32_t v = gain == 1.0f ? out[k] + in[k] : static_cast<int32_t>(gain * in[k] + out[k]);
        out[k] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

} // namespace stretch
