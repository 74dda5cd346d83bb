/*
 * Audio arrives as blocks of bytes through the service functions at the end, which hand it to a
 * holder and on to its engine. The engine converts each block to floats in the 16-bit scale, runs
 * every sample through its channel's clip tracker, and patches repaired runs into a ring that is
 * read out later. What leaves the ring passes through the limiter's own delay lines before being
 * written back in place. The ring delay is whatever the limiter's delay leaves of a fixed total,
 * so the limiter has to be configured, set up and reset, in that order, before the delay is
 * computed. A restart flag, acted on at the head of a block, rebuilds all of this state together.
 */
#include "DspNew/Declipper.h"

#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace spectral {

namespace {

// Passed to both EffectAlloc and EffectFree, so the engine's memory is given back under the type
// it was taken with.
constexpr int32_t kSpectralMemoryType = 37;

// 32767 reads as 0 dB. Zero is caught first because its logarithm is minus infinity; -100 is not a
// floor, since a peak of 0.1 still gives about -110 dB.
float LevelDb(float peak) {
    return peak > 0 ? static_cast<float>(20.0 * std::log10(peak / 32767.0)) : -100.0f;
}

} // namespace

// ---- the look-ahead limiter ------------------------------------------------------------------

void DynamicsConfigure(DynamicsRecord& r) {
    r.attack = 15;
    r.release = 30;
    r.threshold = r.threshold2 = 0;
    r.ratio = r.ratio2 = 1;
    r.floorDb = -100;
    r.ceilingDb = -0.1f;
    r.knee = 0;
    r.curveType = 5;
    // Only the output peak stage is on; with bit 0 clear, the hand-over of flag bits in
    // DynamicsSetup has nothing to do.
    r.flags = 4;
    r.detector = 1;
}

// Derives everything that depends on the rate, so it must run again whenever the rate changes, and
// after DynamicsConfigure, whose times it reads. At 44100 Hz with a = 0 this gives a window of 8
// values, a hold of 661 frames and an output attack of 0.04 per frame.
void DynamicsSetup(DynamicsRecord& r, int32_t a, double rate) {
    const double c = a == 0 ? 2.0 : a;
    const int32_t b = a == 0 ? 2 : 1;
    r.rate = rate > 0 ? rate : 44100.0;
    const double sr = r.rate;
    const double k = 8.8 / (c * sr);
    // The time enters as log(1 + seconds), so a time of 0 would divide by zero; the configured 15
    // and 30 ms stay clear of that.
    r.attackCoefficient = k / std::log(1.0 + 0.001 * r.attack);
    r.releaseCoefficient = k / std::log(1.0 + 0.001 * r.release);
    r.hold = static_cast<int32_t>(sr * std::min(r.attack, r.release) * 0.001);
    r.outAttack = (b == 2 ? 1763.9999605715275 : 3527.999921143055) / sr;
    const double outK = 0.1 * (8.8 / (b * sr));
    r.outRelease = r.release > 1 ? outK / std::log(1.0 + 0.001 * r.release) : outK / std::log(1.001);
    int32_t w = (r.attack < 2 || r.release < 2) ? 1 : (r.attack < 40 || r.release < 40) ? 4 : 8;
    r.window = w * b;
    const double v = (b == 2 ? 2.2 : 4.4) / sr * r.window;
    r.gainFall = v / std::log(1.0 + 0.001 * r.attack);
    r.gainRise = v / std::log(1.0 + 0.001 * r.release);
    // The output stage looks 100 frames ahead at 44.1 kHz; the detector's delay is the hold
    // length. Together they stay within the span, the detector giving way first.
    int32_t look = static_cast<int32_t>(100.0 * sr / 44100.0);
    look = std::clamp(look, 1, kLimiterSpan);
    r.lookAhead = look;
    // At 44100 Hz the look-ahead is 100, so the hold of 661 is cut to 500 and the delay totals
    // 600. At 22050 Hz it is 50 + 330 = 380, which is why callers must ask DynamicsDelay rather
    // than assume the span.
    r.detectorDelay = std::clamp(r.hold, 0, kLimiterSpan - look);
    // Turns the "pending" bit into the "set up" bit and leaves the output stage's bit alone.
    if (r.flags & 1)
        r.flags = (r.flags & ~1) | 2;
    DynamicsBuildTable(r);
}

// Entry i stands for a level of -0.4 i dB, so the index of a level is -2.5 times its decibels.
void DynamicsBuildTable(DynamicsRecord& r) {
    for (float& g : r.table)
        g = 1.0f; // makeup 0 dB
    // The entries at or above the ceiling bring their level down to it.
    const int32_t last = static_cast<int32_t>(-2.5f * r.ceilingDb);
    // The gain is the ceiling minus the entry's level, in dB. With the ceiling at -0.1 dB, last is
    // 0, so a single entry is lowered, to about 0.9886.
    for (int32_t i = 0; i <= last && i < 256; ++i)
        r.table[i] = static_cast<float>(std::pow(10.0, 0.02 * i + 0.05 * r.ceilingDb));
    // A floor above -100 dB gates the quieter entries.
    if (r.floorDb > -100) {
        // The entry of the floor itself stays open: a floor of -40 dB gives 100, and muting begins
        // at entry 101, which is -40.4 dB.
        const auto first = static_cast<int32_t>(-2.5f * r.floorDb);
        for (int32_t i = std::max(first + 1, 0); i < 256; ++i)
            r.table[i] = 0;
    }
    std::memcpy(r.displayTable, r.table, sizeof r.table);
    r.displayPoints[0] = r.ceilingDb;
    r.displayPoints[1] = r.threshold;
    r.displayPoints[2] = r.threshold2;
    r.displayPoints[3] = -80;
}

// Clears the running state only. It reads the ceiling parameter, so it belongs after
// DynamicsConfigure; a countdown of 0 makes the very first value look up the table.
void DynamicsReset(DynamicsRecord& r) {
    r.previousTableGain = 1.0;
    r.envelope = 0;
    r.gain = 1.0;
    r.countdown = 0;
    r.ceiling = static_cast<float>(std::pow(10.0, 0.05 * r.ceilingDb) * 32767.0);
    for (int32_t c = 0; c < kLimiterChannels; ++c) {
        r.target[c] = r.smoothed[c] = 1.0;
        // Starting the held peak at the ceiling means that the first sample to reach the ceiling
        // starts limiting.
        r.heldPeak[c] = r.ceiling;
        r.holdCounter[c] = 0;
        r.limiting[c] = 0;
    }
    std::memset(r.history, 0, sizeof r.history);
    std::memset(r.ring, 0, sizeof r.ring);
    r.historyPos = r.ringPos = 0;
}

// Each sample goes through the history (detector delay), the table gain, then the ring
// (look-ahead), where the peak stage has time to bring the gain down. Envelope, countdown and
// table gain are shared by the channels and advance once per value, so a window of 8 covers four
// stereo frames.
void DynamicsProcessBlock(DynamicsRecord& r, float* values, int32_t frames, int32_t channels, bool limit) {
    if (!values || frames <= 0 || channels < 1 || channels > kLimiterChannels)
        return;
    // One slot more than the longest delay, so that a delay of 600 does not land on the slot just
    // written.
    constexpr int32_t kLen = kLimiterSpan + 1;
    const double ceiling = r.ceiling;
    // Flushes decayed values to zero so that a long silence does not leave the loop working on
    // denormal numbers.
    if (r.envelope < 1e-10)
        r.envelope = 0;
    for (int32_t c = 0; c < channels; ++c)
        if (r.smoothed[c] < 1e-10)
            r.smoothed[c] = 0;
    const int32_t d = r.detectorDelay, look = r.lookAhead;
    for (int32_t f = 0; f < frames; ++f) {
        float* frame = values + static_cast<size_t>(f) * channels;
        const int32_t hDelayed = (r.historyPos - d + kLen) % kLen;
        const int32_t rOld = (r.ringPos - look + kLen) % kLen;
        for (int32_t c = 0; c < channels; ++c) {
            const float x = frame[c];
            // Peak envelope and, every W values, the table's gain.
            const double level = std::fabs(x) / 32767.0;
            r.envelope +=
                (level - r.envelope) * (level > r.envelope ? r.attackCoefficient : r.releaseCoefficient);
            if (--r.countdown <= 0) {
                r.countdown = r.window;
                int32_t index = 255;
                // An envelope of 0.1 is -20 dB and gives entry 50. Levels above full scale are
                // clamped to entry 0; silence skips the logarithm and takes entry 255.
                if (r.envelope > 0)
                    index = static_cast<int32_t>(std::clamp(-50.0 * std::log10(r.envelope), 0.0, 255.0));
                const double g = r.table[index];
                const double n = g > r.previousTableGain ? r.gainFall : r.gainRise;
                r.previousTableGain = g;
                r.gain = g + (1.0 - n) * (r.gain - g); // stays exactly g once there
                if (r.gain < 1e-10)
                    r.gain = 0;
            }
            // The write comes before the delayed read, so a detector delay of 0 returns the
            // current sample.
            r.history[c][r.historyPos] = x;
            const float delayed = r.history[c][hDelayed];
            // Both delay lines keep running without gain, so the sound neither jumps in time nor
            // loses samples when the limiter is switched.
            if (!limit) {
                r.ring[c][r.ringPos] = delayed;
                frame[c] = r.ring[c][rOld];
                continue;
            }
            const double y = r.gain * delayed;
            if (r.flags & 4) {
                // Once more than the look-ahead has passed since the held peak, that peak has left
                // the ring and the gain may recover.
                if (r.holdCounter[c] > look) {
                    r.target[c] = 1.0;
                    r.heldPeak[c] = ceiling;
                    r.limiting[c] = 0;
                }
                // A sample at least as high as the held peak sets a new target and restarts the
                // hold: 40000 against a ceiling of about 32392 gives 0.81. Lower ones leave the
                // deeper target in force.
                if (std::fabs(y) >= r.heldPeak[c]) {
                    r.target[c] = ceiling / std::fabs(y);
                    r.heldPeak[c] = std::fabs(y);
                    r.holdCounter[c] = 0;
                    r.limiting[c] = 1;
                }
                const double delta = r.target[c] - r.smoothed[c];
                // Falls fast and recovers slowly. At 44100 Hz the fall covers 4 % of the distance
                // per frame, so about 98 % is done when the peak comes out 100 frames later.
                r.smoothed[c] += delta > 0 ? 0.1 * r.outRelease * delta : r.outAttack * delta;
                r.ring[c][r.ringPos] = static_cast<float>(y);
                const double out = r.ring[c][rOld] * r.smoothed[c];
                // Catches what the smoothed gain has not yet brought down, so the ceiling holds
                // for every sample of this stage.
                frame[c] = static_cast<float>(std::clamp(out, -ceiling, ceiling));
                ++r.holdCounter[c];
            } else {
                r.ring[c][r.ringPos] = static_cast<float>(y);
                frame[c] = r.ring[c][rOld];
            }
        }
        // The positions move once per frame, after all channels have used them.
        r.historyPos = (r.historyPos + 1) % kLen;
        r.ringPos = (r.ringPos + 1) % kLen;
    }
}

// ---- clip trackers and the fill ----------------------------------------------------------------

int32_t IsMonotonicReturn(float x, float reference, float* w, int32_t order) {
    // With order 1 and an empty window, 30000 fails against the initial 0 and shifts to w[0]; a
    // following 28000 then passes. An order of 0 or a reference of 0 passes at once.
    w[order] = x;
    bool pass = true;
    if (reference > 0) {
        for (int32_t i = 0; i < order && pass; ++i)
            pass = w[i] > w[i + 1];
    } else if (reference < 0) {
        for (int32_t i = 0; i < order && pass; ++i)
            pass = w[i] < w[i + 1];
    }
    if (pass)
        return 1;
    // After a failure the oldest value drops out. After a pass nothing moves, so the caller still
    // finds the first value of the return in w[0].
    for (int32_t i = 0; i < order; ++i)
        w[i] = w[i + 1];
    return 0;
}

// Index 0 of the result is the run's first sample, so points before the run have negative places.
void CubicFill(float* v, int32_t n, const float px[4], const float py[4]) {
    // Newton's divided differences over the distinct points.
    double x[4], c[4];
    int32_t m = 0;
    for (int32_t i = 0; i < 4; ++i) {
        bool seen = false;
        for (int32_t j = 0; j < m; ++j)
            seen = seen || x[j] == px[i];
        // Two points at one place would divide by zero in the differences below, so the later one
        // is dropped.
        if (!seen) {
            x[m] = px[i];
            c[m] = py[i];
            ++m;
        }
    }
    for (int32_t k = 1; k < m; ++k)
        for (int32_t i = m - 1; i >= k; --i)
            c[i] = (c[i] - c[i - 1]) / (x[i] - x[i - k]);
    for (int32_t i = 0; i < n; ++i) {
        const double t = i;
        double value = c[m - 1];
        for (int32_t k = m - 2; k >= 0; --k)
            value = value * (t - x[k]) + c[k];
        v[i] = static_cast<float>(value);
    }
}

void ClipTrackerReset(ClipTracker& t) {
    t = ClipTracker{};
}

namespace {

// Judges whether a finished run has the flat top of a clip by counting samples close to its
// highest one. It reads runEnd, which must be set first. Mode 0 accepts every run; mode 2 accepts
// what mode 1 does and also runs that are flat only relative to their height.
bool WorthRepair(const ClipTracker& t, float threshold, int32_t mode) {
    const bool classify = mode >= 1, strict = mode >= 2;
    if (!classify)
        return true;
    float top = 0;
    for (int32_t i = 0; i < t.collected; ++i)
        top = std::max(top, std::fabs(t.run[i]));
    int32_t p = 0, q = 0, r = 0;
    for (int32_t i = 0; i < t.collected; ++i) {
        // The samples counted include the one before the run and those of the return, so the
        // ratios to the length can exceed 1.
        const float d = std::fabs(top - std::fabs(t.run[i]));
        p += d < 0.01f * top ? 1 : 0;
        q += d < 4.0f ? 1 : 0;
        r += d < 2.0f ? 1 : 0;
    }
    const double length = static_cast<double>(std::max<int64_t>(t.runEnd - t.runStart, 1));
    const double rq = q / length, rp = p / length;
    bool flat, flatRelative;
    // A top at 16-bit full scale needs the least evidence: two samples within 2 units of it
    // suffice, where a lower top needs three.
    if (top < 32767 && std::fabs(top - threshold) <= 50) {
        flat = q > 3 || r > 2 || rq > 0.8;
        flatRelative = rp > 0.5 || p > 4;
    } else if (top < 32767) {
        flat = q > 3 || r > 2 || rq > 0.7;
        flatRelative = rp > 0.6 || p > 3;
    } else {
        flat = q > 2 || r > 1 || rq > 0.6 || p > 3;
        flatRelative = rp > 0.4;
    }
    return strict ? (flat || flatRelative) : flat;
}

} // namespace

// Must see every sample of its channel in order, since runs are measured with its own counter. A
// repair is reported on the first sample after the run, and fill[0] then belongs to the sample
// that many places back.
int32_t ClipTrackerStep(ClipTracker& t, float x, const ClipSettings& s, float* fill) {
    const float h = s.threshold;
    const int32_t order = std::clamp(s.windowOrder, 0, kMaxWindowOrder);
    int32_t repairedLength = 0;
    ++t.counter;
    switch (t.state) {
    case 3:
        // The rest of a stretch beyond the level that cannot be a clip: left as it is.
        if (!(std::fabs(x) > h))
            t.state = 0;
        break;
    case 0:
        if (std::fabs(x) > h && x * t.recent[0] < 0) {
            t.state = 3; // it jumps from the other sign: no good sample to start the fill from
        } else if (std::fabs(x) > h) {
            t.lastBefore = t.recent[0];
            t.older[0] = t.recent[1];
            t.older[1] = t.recent[2];
            t.runStart = t.counter;
            t.runLength = 1;
            t.run[0] = t.lastBefore;
            t.run[1] = x;
            t.collected = 2;
            t.state = t.runLength >= s.minimumRun ? 2 : 1;
        }
        break;
    case 1:
        // A run shorter than the minimum, or one that changes sign, is dropped: with a minimum of
        // 2, a single sample over the level is never touched.
        if (std::fabs(x) > h && x * t.runLast >= 0) {
            if (++t.runLength >= s.minimumRun)
                t.state = 2;
            if (t.collected < kMaxRunSamples)
                t.run[t.collected++] = x;
        } else {
            t.collected = 0;
            t.state = 0;
        }
        break;
    default: {
        if (t.collected < kMaxRunSamples)
            t.run[t.collected++] = x;
        // The run also takes in samples below the level until the window shows a steady return; a
        // change of sign ends it at once.
        const bool goesOn = t.collected < kMaxRunSamples && x * t.runLast > 0 &&
                            (std::fabs(x) >= h || !IsMonotonicReturn(x, t.lastBefore, t.window, order));
        if (goesOn)
            break;
        t.runEnd = t.counter;
        t.endSample = x;
        const auto length = static_cast<int32_t>(t.runEnd - t.runStart);
        // Keeps a repaired length below kMaxRunSamples, which is all that `fill` has room for.
        if (t.collected >= kMaxRunSamples || length >= kMaxRunSamples) {
            t.runStart = t.runEnd; // too long to be a clip: left as it is, to its end
            std::memset(t.window, 0, sizeof t.window);
            t.collected = 0;
            // While the signal is still beyond the level, idling would take the rest of the same
            // stretch for a new run.
            t.state = std::fabs(x) > h ? 3 : 0;
            break;
        }
        if (WorthRepair(t, h, s.repairMode) && t.run[0] * t.run[1] >= 0 && length > 0) {
            // For 10000, (skipped), 30000, then 32767, 32767, 30000, 24000 with order 1, the
            // length is 3 and the places are -3, -1, 2, 3. The fill becomes 33500, 33333, 30000:
            // the top is rounded and the known 30000 is met again.
            const float px[4] = {-3.0f, -1.0f, static_cast<float>(length - order),
                                 static_cast<float>(length)};
            const float py[4] = {t.older[1], t.lastBefore, t.window[0], x};
            CubicFill(fill, length, px, py);
            repairedLength = length;
        }
        // Leftover values could otherwise make the next run's return pass too early.
        std::memset(t.window, 0, sizeof t.window);
        t.collected = 0;
        t.state = 0;
        break;
    }
    }
    // Shifted after the switch, so that within it recent[0] and runLast mean the sample before x.
    t.recent[2] = t.recent[1];
    t.recent[1] = t.recent[0];
    t.recent[0] = x;
    t.runLast = x;
    return repairedLength;
}

// ---- the declipper engine --------------------------------------------------------------------

DeclipperEngine::DeclipperEngine(double r) : rate(r > 0 ? r : 44100.0) {
    DynamicsConfigure(dynamics);
    DynamicsSetup(dynamics, 0, rate);
    DynamicsReset(dynamics);
}

// Only marks the change; limiter and ring delay are recomputed together at the next block.
void DeclipperEngine::SetRate(double r) {
    if (r > 0 && r != rate) {
        rate = r;
        restart = true;
    }
}

void DeclipperEngine::Restart() {
    restart = true;
}

// The plain `restart` flag belongs to the processing thread, so other threads go through this
// atomic one.
void DeclipperEngine::RequestRestart() {
    restartRequested.store(true, std::memory_order_release);
}

// Takes one frame in and gives back the one `lag` frames older. Both rings keep two slots per
// frame even for mono.
void DeclipperEngine::Step(float* frame, int32_t channels, const DeclipSettings& s, const ClipSettings& cs,
                           float gain, DeclipLevels& peak) {
    const int32_t w = static_cast<int32_t>(written & (kDeclipRing - 1));
    float* a = input + static_cast<size_t>(w) * 2;
    float* b = processed + static_cast<size_t>(w) * 2;
    for (int32_t c = 0; c < channels; ++c) {
        const float x = frame[c];
        a[c] = x;
        b[c] = x * gain;
        peak.input = std::max(peak.input, std::fabs(x));
        // The trackers see the samples before the gain.
        const int32_t n = ClipTrackerStep(trackers[c], x, cs, fill);
        // The patch has to reach the ring before its first frame is read out. Runs stay under 1000
        // frames and the lag is at least 1422, so every repair fits.
        if (n > 0 && n < lag) {
            for (int32_t i = 0; i < n; ++i) {
                const int32_t at = static_cast<int32_t>((written - n + i) & (kDeclipRing - 1));
                processed[static_cast<size_t>(at) * 2 + static_cast<size_t>(c)] = fill[i] * gain;
            }
            ++repaired;
        }
    }
    ++written;
    // The frame `lag` frames back leaves the rings.
    const int64_t outFrame = written - 1 - lag;
    const int32_t o = static_cast<int32_t>(outFrame & (kDeclipRing - 1));
    for (int32_t c = 0; c < channels; ++c) {
        float unprocessed = 0, done = 0;
        // The first `lag` frames after a restart have no predecessor and come out silent.
        if (outFrame >= 0) {
            unprocessed = input[static_cast<size_t>(o) * 2 + static_cast<size_t>(c)];
            done = processed[static_cast<size_t>(o) * 2 + static_cast<size_t>(c)];
        }
        // Undoing the gain leaves just the difference made by a repair, close to zero elsewhere.
        // The gain cannot be 0, as the output level is held at -15 dB or above.
        const float removed = unprocessed - done / gain;
        peak.clipping = std::max(peak.clipping, std::fabs(removed * 0.25f));
        frame[c] = s.bypass ? unprocessed : s.inverse ? removed : done;
    }
}

// A restart is settled before any sample is touched, then the settings are clamped once for the
// whole block. A block of 0 frames still succeeds, with levels of -100 dB.
bool DeclipperEngine::DeclipBlock(void* data, int32_t frames, int32_t channels, bool isFloat,
                                  const DeclipSettings& s, DeclipLevels* levels) {
    if (!data || frames < 0 || channels < 1 || channels > 2)
        return false;
    if (channels != channelCount) {
        channelCount = channels;
        restart = true;
    }
    // Reads and clears in one step, so a request arriving later is kept for the next block.
    if (restartRequested.exchange(false, std::memory_order_acq_rel))
        restart = true;
    // The count of repaired runs is not cleared here; it goes on over the engine's lifetime.
    if (restart) {
        for (ClipTracker& t : trackers)
            ClipTrackerReset(t);
        std::memset(input, 0, sizeof input);
        std::memset(processed, 0, sizeof processed);
        written = 0;
        DynamicsConfigure(dynamics);
        DynamicsSetup(dynamics, 0, rate);
        DynamicsReset(dynamics);
        // Gives the limiter's share back to the ring: 2022 - 600 = 1422 at 44100 Hz, 2022 - 380 =
        // 1642 at 22050 Hz.
        lag = kDeclipLatency - DynamicsDelay(dynamics);
        restart = false;
    }
    const float gain = static_cast<float>(std::pow(10.0, 0.05 * std::clamp(s.outputLevel, -15.0f, 0.0f)));
    ClipSettings cs;
    // The default -0.1 dB gives about 32393. At 0 dB it is 32768, which no 16-bit sample exceeds,
    // so such sound is not repaired.
    cs.threshold =
        static_cast<float>(std::pow(10.0, 0.05 * std::clamp(s.clippingLevel, -15.0f, 0.0f)) * 32768.0);
    cs.minimumRun = std::clamp(s.minimumRun, 2, 100);
    cs.windowOrder = std::clamp(s.windowOrder, 0, kMaxWindowOrder);
    cs.repairMode = std::clamp(s.repairMode, 0, 2);
    // The inverse and bypassed outputs must stay unaltered by gain, but they still pass through
    // the limiter's delay.
    const bool limit = s.limiter && !s.inverse && !s.bypass;
    DeclipLevels peak{0, 0, 0};
    constexpr int32_t kChunk = 256;
    float chunk[kChunk * 2];
    auto* f32 = static_cast<float*>(data);
    auto* i16 = static_cast<int16_t*>(data);
    for (int32_t done = 0; done < frames; done += kChunk) {
        const int32_t n = std::min(kChunk, frames - done);
        const size_t base = static_cast<size_t>(done) * channels;
        const size_t count = static_cast<size_t>(n) * channels;
        // A NaN or infinity would stay in the envelope and the trackers' history, so it enters as
        // silence.
        for (size_t i = 0; i < count; ++i)
            chunk[i] = isFloat ? (std::isfinite(f32[base + i]) ? f32[base + i] * 32768.0f : 0.0f)
                               : static_cast<float>(i16[base + i]);
        for (int32_t f = 0; f < n; ++f)
            Step(chunk + static_cast<size_t>(f) * channels, channels, s, cs, gain, peak);
        DynamicsProcessBlock(dynamics, chunk, n, channels, limit);
        for (size_t i = 0; i < count; ++i) {
            peak.output = std::max(peak.output, std::fabs(chunk[i]));
            if (isFloat)
                f32[base + i] = chunk[i] / 32768.0f;
            else
                i16[base + i] = static_cast<int16_t>(std::clamp(chunk[i], -32767.0f, 32767.0f));
        }
    }
    if (levels) {
        levels->input = LevelDb(peak.input);
        levels->output = LevelDb(peak.output);
        levels->clipping = LevelDb(peak.clipping);
    }
    return true;
}

// ---- the holder ------------------------------------------------------------------------------

SpectralEngineHolder* SpectralEngineHolder::CreateDeclipper(double rate) {
    auto* h = new (std::nothrow) SpectralEngineHolder();
    if (!h)
        return nullptr;
    // The engine's memory comes from the effects' tracked allocator, made once with the holder.
    void* memory = EffectAlloc(static_cast<int32_t>(sizeof(DeclipperEngine)), kSpectralMemoryType);
    if (!memory) {
        delete h;
        return nullptr;
    }
    h->engine = new (memory) DeclipperEngine(rate);
    return h;
}

// The engine was built by placement new, so its destructor is called by hand before the memory
// goes back. The early return serves a holder whose engine could not be made.
SpectralEngineHolder::~SpectralEngineHolder() {
    if (!engine)
        return;
    engine->~DeclipperEngine();
    EffectFree(engine, static_cast<int32_t>(sizeof(DeclipperEngine)), kSpectralMemoryType);
}

void SpectralEngineHolder::RequestRestart() {
    if (engine)
        engine->RequestRestart();
}

// Float stereo has 8 bytes per frame, so 1000 bytes are 125 frames while 1001 are refused. An
// empty block also returns 0.
int32_t SpectralEngineHolder::ProcessBlock(void* data, int32_t bytes, int32_t layoutFlags,
                                           const DeclipSettings& s, DeclipLevels* levels) {
    const bool isFloat = layoutFlags & 1;
    const int32_t channels = (layoutFlags & 2) ? 2 : 1;
    const int32_t frameBytes = channels * (isFloat ? 4 : 2);
    if (!engine || !data || bytes <= 0 || bytes % frameBytes != 0)
        return 0;
    // A change of layout starts the stream afresh (the engine sees the channel count).
    return engine->DeclipBlock(data, bytes / frameBytes, channels, isFloat, s, levels) ? 1 : 0;
}

} // namespace spectral

// ---- the services of the declipper effect ------------------------------------------------------

namespace spectral {

namespace {

void* CreateDeclipperEngine(int32_t rate) {
    return SpectralEngineHolder::CreateDeclipper(rate > 0 ? rate : 44100);
}

void DestroyDeclipperEngine(void* holder) {
    delete static_cast<SpectralEngineHolder*>(holder);
}

void RestartDeclipperEngine(void* holder) {
    if (holder)
        static_cast<SpectralEngineHolder*>(holder)->RequestRestart();
}

int32_t DeclipEngineBlock(void* holder, void* data, int32_t bytes, int32_t layoutFlags,
                          const DeclipBlockSettings* settings, DeclipBlockLevels* levels) {
    auto* h = static_cast<SpectralEngineHolder*>(holder);
    if (!h)
        return 0;
    // Without settings the defaults apply. Bypass is not among the copied values and stays off on
    // this path.
    DeclipSettings s;
    if (settings) {
        s.outputLevel = settings->outputLevel;
        s.clippingLevel = settings->clippingLevel;
        s.limiter = settings->limiter;
        s.repairMode = settings->repairMode;
        s.windowOrder = settings->windowOrder;
        s.minimumRun = settings->minimumRun;
        s.inverse = settings->inverse;
    }
    DeclipLevels measured;
    if (h->ProcessBlock(data, bytes, layoutFlags, s, &measured) != 1)
        return 0;
    // Levels are written only after a successful block; repairedRuns is a running total, not this
    // block's count.
    if (levels) {
        levels->input = measured.input;
        levels->output = measured.output;
        levels->clipping = measured.clipping;
        levels->repairedRuns = h->Engine()->RepairedRuns();
    }
    return 1;
}

} // namespace

// Sets just the declipper's four entries and leaves the rest of the table as it was. The assertion
// stops the build if the delay the effect reports and the engine's own drift apart.
void FillDeclipperServices(SpectralEngineServices& s) {
    static_assert(kDeclipperDelay == kDeclipLatency, "the effect reports the engine's delay");
    s.createDeclipper = &CreateDeclipperEngine;
    s.destroyDeclipper = &DestroyDeclipperEngine;
    s.restartDeclipper = &RestartDeclipperEngine;
    s.declip = &DeclipEngineBlock;
}

} // namespace spectral
