/*
 * Runs a reverb in place on float or 16-bit blocks, with the delay lines laid end to end in one
 * allocation. ReverbSetup derives lengths and gains and allocates silent memory; both processing
 * paths then run Process, which computes in float or in double but keeps lines and filter states
 * as float, and hands each frame to a lambda that mixes and writes it. A null rv_Memory marks an
 * inactive reverb, for which the buffer stays untouched. The float path stores the dry fraction
 * that the 16-bit path reads later.
 */
#include "audio/AuxReverb.h"

#include "RuViCore/CoreMemory.h"
#include "audio/MixRoutines.h"
#include "audio/samples/PlaybackState.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Not recursive: code that already holds it must call FreeMemoryLocked, because ReverbFree would
// lock it a second time.
std::mutex gReverbLock;

// Comb delays relative to the room size, in comb order (left 0-5, right 6-11), in 37ths.
constexpr int kCombSteps[REVERB_COMBS] = {0, 5, 11, 13, 23, 29, 37, 43, 53, 61, 2, 3};

double RateOf(ProjektInfo* project) {
    if (!project)
        project = GetCurrentVIP();
    return project && project->pi_Periods > 0 ? double(project->pi_Periods) : 44100.0;
}

// A line's length in samples; a room too small for one sample still gives one.
int32_t LineLength(double samples) {
    const double t = std::trunc(samples);
    return t < 1.0 ? 1 : int32_t(std::min(t, 1.0e7));
}

int32_t LengthOfLine(const ReverbState* r, int j) {
    return j < REVERB_COMBS ? r->rv_CombLength[j] : r->rv_AllPassLength[j - REVERB_COMBS];
}

// The caller holds gReverbLock. The size passed to CoreFree comes from rv_TotalLength, so that
// field must keep its allocated value until here.
void FreeMemoryLocked(ReverbState* r) {
    if (r->rv_Memory)
        CoreFree(r->rv_Memory, r->rv_TotalLength * int32_t(sizeof(float)), REVERB_MEMORY_TYPE);
    r->rv_Memory = nullptr;
    r->rv_TotalLength = 0;
}

// Lines in processing order with the slot of each, advanced one frame.
struct Lines {
    // Each line owns the slots base to base + length - 1. The positions live in the ReverbState,
    // so the next block goes on where this one stopped.
    int32_t base[REVERB_LINES];
    int32_t length[REVERB_LINES];
    int32_t* position;

    explicit Lines(ReverbState* r) : position(r->rv_Position) {
        int32_t at = 0;
        for (int j = 0; j < REVERB_LINES; ++j) {
            base[j] = at;
            length[j] = LengthOfLine(r, j);
            at += length[j];
            // A position outside its line would reach into a neighbouring line or past the memory,
            // so it starts again at 0.
            if (position[j] < 0 || position[j] >= length[j])
                position[j] = 0;
        }
    }
    int32_t Next(int j) {
        // The slot returned holds the line's oldest sample; callers read it and then overwrite it,
        // which gives a delay of exactly length frames.
        const int32_t slot = base[j] + position[j];
        if (++position[j] >= length[j])
            position[j] = 0;
        return slot;
    }
};

// A decayed tail becomes exact zeros: sums about 128 magnitudes spread over the memory.
void ClearWhenIdle(ReverbState* r) {
    const int32_t total = r->rv_TotalLength;
    double sum = 0.0;
    if (total > 0) {
        const int32_t step = total / 128 + 1;
        for (int32_t i = 0; i < total; i += step)
            sum += std::fabs(r->rv_Memory[i]);
    }
    // A sum that is not finite means a NaN or infinity circulates in the lines; feedback would
    // keep it there, so it is cleared too.
    if (total <= 0 || sum < 0.00001 || !std::isfinite(sum)) {
        if (total > 0)
            std::memset(r->rv_Memory, 0, size_t(total) * sizeof(float));
        std::fill(std::begin(r->rv_CombState), std::end(r->rv_CombState), 0.0f);
    }
}

float DampingOf(const ReverbState* r) {
    const float d = r->rv_Damping;
    return std::isnan(d) ? 0.75f : std::clamp(d, 0.0f, 1.0f);
}

// One channel's combs (first..first+5) and all-passes (ap, ap+1) on input in: the all-pass output.
template <typename Real>
Real RunChannel(ReverbState* r, Lines& lines, int first, int ap, Real in, Real d, Real a, Real sixth) {
    float* m = r->rv_Memory;
    Real sum = 0;
    for (int j = first; j < first + 6; ++j) {
        const int32_t slot = lines.Next(j);
        const Real y = m[slot];
        sum += y;
        // One-pole low-pass in the feedback path: d of 1 passes y unchanged, smaller values keep
        // more of the old state and dull the tail.
        const Real state = (1 - d) * r->rv_CombState[j] + d * y;
        r->rv_CombState[j] = float(state);
        m[slot] = float(in - r->rv_CombGain[j] * state);
    }
    Real x = sum * sixth;
    for (int j = ap; j < ap + 2; ++j) {
        const int32_t slot = lines.Next(j);
        const Real v = m[slot];
        // v is needed for both the new slot content and the output, so x changes last: with v 0.5
        // and x 0.1 the slot gets 0.6 * a and x becomes 0.4.
        m[slot] = float((v + x) * a);
        x = v - x;
    }
    return x;
}

// The lines are visited in order 0 ... 15 each frame, so the right combs' positions advance after
// the left ones and the left all-passes after all combs: the slots do not depend on that order.
template <typename Real, typename Out>
void Process(ReverbState* r, float* inF, int16_t* in16, int32_t frames, int32_t channels, int32_t stride,
             Real dry, Out out) {
    Lines lines(r);
    const Real d = DampingOf(r), a = r->rv_AllPassGain;
    const Real c = r->rv_CrossMix;
    const Real sixth = sizeof(Real) == 4 ? Real(0.16666667f) : Real(0.16666666666666666);
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t at = int64_t(i) * stride;
        const Real inL = inF ? Real(inF[at]) : Real(in16[at]);
        if (channels == 2) {
            const Real inR = inF ? Real(inF[at + 1]) : Real(in16[at + 1]);
            // Combs 0-5 and 6-11 before all-passes 12-15, as the lines are ordered.
            Real sumL = 0, sumR = 0;
            float* m = r->rv_Memory;
            for (int j = 0; j < REVERB_COMBS; ++j) {
                const int32_t slot = lines.Next(j);
                const Real y = m[slot];
                const Real in = j < 6 ? inL : inR;
                (j < 6 ? sumL : sumR) += y;
                const Real state = (1 - d) * r->rv_CombState[j] + d * y;
                r->rv_CombState[j] = float(state);
                m[slot] = float(in - r->rv_CombGain[j] * state);
            }
            Real xL = sumL * sixth, xR = sumR * sixth;
            for (int j = 12; j < 16; ++j) {
                const int32_t slot = lines.Next(j);
                Real& x = j < 14 ? xL : xR;
                const Real v = m[slot];
                m[slot] = float((v + x) * a);
                x = v - x;
            }
            // With c at 0.8 the left output is 0.8 * xL + 0.2 * xR, and the right one mirrors it.
            out(at, c * xL + (1 - c) * xR, c * xR + (1 - c) * xL, inL, inR, dry);
        } else {
            const Real xL = RunChannel<Real>(r, lines, 0, 12, inL, d, a, sixth);
            // The right lines stand still with one channel.
            out(at, xL, Real(0), inL, Real(0), dry);
        }
    }
}

} // namespace

void ReverbSetup(ProjektInfo* project, ReverbState* r) {
    if (!r)
        return;
    std::lock_guard<std::mutex> lock(gReverbLock);
    const double fs = RateOf(project);
    r->rv_AllPassGain = float(1.0 / std::sqrt(2.0));
    std::fill(std::begin(r->rv_Position), std::end(r->rv_Position), 0);
    float& time = r->rv_ReverbTime;
    time = std::isnan(time) ? 1500.0f : std::clamp(time, 20.0f, 10000.0f);
    // A negative size becomes 1, while exactly 0 is kept and switches the reverb off below.
    float& room = r->rv_RoomSize;
    if (std::isnan(room))
        room = 20.0f;
    else if (room > 50.0f)
        room = 50.0f;
    else if (room < 0.0f)
        room = 1.0f;
    r->rv_CrossMix = 0.8f;
    // The room size acts as milliseconds: 20 at 44100 Hz gives a base of about 882 samples.
    const long double base = (long double)room * 0.001L * (long double)fs;
    // Freed before the lengths change and before the early returns below, so a way out without new
    // memory leaves an inactive reverb.
    FreeMemoryLocked(r);
    if (room == 0.0f) {
        // No room: no lines, and the reverb stays inactive.
        std::fill(std::begin(r->rv_CombLength), std::end(r->rv_CombLength), 0);
        std::fill(std::begin(r->rv_AllPassLength), std::end(r->rv_AllPassLength), 0);
        return;
    }
    const float t = float(time * 0.001), rate = float(fs);
    int64_t total = 0;
    for (int i = 0; i < REVERB_COMBS; ++i) {
        // With a base of 882, step 5 gives 882 * 42 / 37, cut to 1001 samples.
        r->rv_CombLength[i] = LineLength(double(base * (kCombSteps[i] * 0.02702702702702703L + 1)));
        // Chosen so that the passes made within the reverb time multiply to a thousandth, or -60
        // dB: 1001 samples, 1.5 s and 44100 Hz give about 0.90.
        r->rv_CombGain[i] = float(std::pow(10.0L, -3.0L * r->rv_CombLength[i] / ((long double)t * rate)));
        total += r->rv_CombLength[i];
    }
    const int32_t allPass = LineLength(double(base * 0.7L));
    for (int32_t& l : r->rv_AllPassLength) {
        l = allPass;
        total += l;
    }
    // The byte count is passed to CoreAlloc as 32 bits, so a larger total leaves the reverb
    // inactive.
    if (total * int64_t(sizeof(float)) > INT32_MAX)
        return;
    r->rv_TotalLength = int32_t(total);
    auto* memory =
        static_cast<float*>(CoreAlloc(r->rv_TotalLength * int32_t(sizeof(float)), REVERB_MEMORY_TYPE));
    if (!memory) {
        r->rv_TotalLength = 0;
        return;
    }
    std::memset(memory, 0, size_t(total) * sizeof(float));
    r->rv_Memory = memory;
    std::fill(std::begin(r->rv_CombState), std::end(r->rv_CombState), 0.0f);
}

void ReverbFree(ReverbState* r) {
    if (!r)
        return;
    std::lock_guard<std::mutex> lock(gReverbLock);
    FreeMemoryLocked(r);
}

void ReverbProcessFloat(ReverbState* r, int32_t wet, float* buffer, int32_t sampleCount, int32_t channels,
                        int32_t monoLayout) {
    if (!r || !buffer || sampleCount <= 0)
        return;
    std::lock_guard<std::mutex> lock(gReverbLock);
    if (!r->rv_Memory)
        return;
    const float dry = 1.0f - float(std::clamp(wet, 0, 32767)) / 32767.0f;
    r->rv_DryFraction = dry;
    const float wetGain = 1.0f - dry;
    ClearWhenIdle(r);
    // Unless monoLayout is set, two floats make a frame, so 512 samples are 256 frames. With one
    // channel the stride of 2 then skips the second float of each pair and leaves it as it is.
    const int32_t frames = monoLayout ? sampleCount : sampleCount / 2;
    const int32_t stride = channels == 2 ? 2 : (monoLayout ? 1 : 2);
    Process<float>(
        r, buffer, nullptr, frames, channels == 2 ? 2 : 1, stride, dry,
        [buffer, wetGain, channels](int64_t at, float l, float rr, float inL, float inR, float dr) {
            if (channels == 2) {
                buffer[at] = wetGain * l + dr * inL;
                buffer[at + 1] = wetGain * rr + dr * inR;
            } else {
                buffer[at] = dr * inL + wetGain * l;
            }
        });
}

void ReverbProcessFloatEntry(ReverbState* reverb, int32_t wet, float* buffer, int32_t sampleCount,
                             int32_t channels, int32_t monoLayout) {
    ReverbProcessFloat(reverb, wet, buffer, sampleCount, channels, monoLayout);
}

namespace {

int16_t Saturate(double v, uint32_t* clips) {
    // Cut towards zero first, so 32767.9 is still no clip. NaN fails both comparisons, becomes 0
    // and is not counted.
    const double t = std::trunc(v);
    if (t > 32767.0) {
        ++*clips;
        return 32767;
    }
    if (t < -32768.0) {
        ++*clips;
        return -32768;
    }
    return std::isnan(t) ? 0 : int16_t(t);
}

} // namespace

void ReverbProcess16(ReverbState* r, int16_t* buffer, int32_t sampleCount, int32_t channels) {
    if (!r || !buffer || sampleCount <= 0 || channels < 1)
        return;
    std::lock_guard<std::mutex> lock(gReverbLock);
    if (!r->rv_Memory)
        return;
    ClearWhenIdle(r);
    const double storedDry = r->rv_DryFraction;
    const double dry = std::isnan(storedDry) ? 0.0 : std::clamp(storedDry, 0.0, 1.0);
    const double wetGain = 1.0 - dry;
    // A count other than 2 runs one channel: with 6 channels the stride is 6 and only the first
    // sample of each frame changes.
    const int32_t ch = channels == 2 ? 2 : 1;
    Process<double>(
        r, nullptr, buffer, sampleCount / channels, ch, channels, dry,
        [buffer, wetGain, ch](int64_t at, double l, double rr, double inL, double inR, double dr) {
            if (ch == 1) {
                buffer[at] = Saturate(l, &LeftClipCount);
            } else if (dr == 0.0) {
                buffer[at] = Saturate(l, &LeftClipCount);
                buffer[at + 1] = Saturate(rr, &RightClipCount);
            } else {
                buffer[at] = Saturate(wetGain * l + dr * inL, &LeftClipCount);
                buffer[at + 1] = Saturate(wetGain * rr + dr * inR, &RightClipCount);
            }
        });
}
