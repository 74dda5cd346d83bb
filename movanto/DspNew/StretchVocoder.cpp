// The phase-vocoder stretch: frames of 2N - 1 frames read at the input hop and laid down at the
// output hop; each frame is a grain that the frame processing windows, turns into magnitudes and
// phase advances, re-phases for the output hop and turns back (the spectral engine's
// phase-vocoder step on the prepared transforms), then windows again.
#include "DspNew/StretchEngine.h"
#include "DspNew/StretchWindows.h"
#include "DspNew/TimeStretchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stretch {

namespace {

struct FrameRow {
    int32_t n, k;
};
constexpr FrameRow kFrames[7] = {{256, 6}, {512, 6}, {1024, 4}, {1024, 6}, {2048, 6}, {4096, 4}, {1024, 4}};

// The sinc-weighted Hamming window of 2h + 1 values around its centre, summing to 2.
void BuildWindow(float* w, int32_t h, int32_t width) {
    float* centre = w + h;
    MakeHammingWindow(centre, h);
    for (int32_t i = 1; i <= h; ++i) {
        const double x = 3.14159 * i;
        const float s = static_cast<float>(width * std::sin(x / width) / x);
        centre[i] *= s;
        centre[-i] *= s;
    }
    double sum = 0;
    for (int32_t i = 0; i < 2 * h + 1; ++i)
        sum += w[i];
    if (sum > 0)
        for (int32_t i = 0; i < 2 * h + 1; ++i)
            w[i] = static_cast<float>(w[i] * 2 / sum);
}

} // namespace

VocoderGeometry VocoderGeometryOf(int32_t index, double factor) {
    VocoderGeometry g;
    const FrameRow row = kFrames[std::clamp(index, 0, 6)];
    g.n = row.n;
    g.k = row.k;
    g.windowFrames = 2 * row.n - 1;
    g.outputHop = 2 * row.n / row.k;
    const double f = factor > 0 && std::isfinite(factor) ? factor : 1.0;
    g.inputHop = std::max(static_cast<int32_t>(std::trunc(2.0 * row.n / (row.k * f))), 1);
    return g;
}

bool PrepareVocoderWork(VocoderWork* w, int32_t n, int32_t k) {
    if (!w || !w->analysis || !w->synthesis || n > kMaxVocoderN)
        return false;
    if (w->builtN == n && w->builtK == k)
        return true;
    const int32_t h = n - 1, hop = 2 * n / k;
    BuildWindow(w->analysis, h, n);
    BuildWindow(w->synthesis, h, hop);
    // The overlap-add of analysis times synthesis window at the output hop, made 1.
    double gain = 0;
    for (int32_t i = 0; i < 2 * h + 1; ++i)
        gain += static_cast<double>(w->analysis[i]) * w->synthesis[i];
    gain /= hop;
    w->norm = gain > 1e-12 ? 1.0 / gain : 1.0;
    w->builtN = n;
    w->builtK = k;
    w->builtFft = 2 * n;
    w->started = 0;
    for (int ch = 0; ch < 2; ++ch) {
        std::memset(w->previous[ch], 0, sizeof(float) * (kMaxFft / 2 + 2));
        std::memset(w->accumulated[ch], 0, sizeof(float) * (kMaxFft / 2 + 2));
    }
    return true;
}

void VocoderFrame(TimeStretchEngine* e, float* x, int32_t n) {
    VocoderWork& w = e->vocoder;
    const int32_t f = w.builtFft;
    if (!w.frame || !w.spectrum || !w.scratch || f < 4 || n > f || n != 2 * w.builtN - 1)
        return;
    const ProcessSlot& slot = e->synth.table.slots[0];
    const double ha = std::max(slot.inputHopFrames, 1), hs = std::max(slot.outputHopFrames, 1);
    for (int ch = 0; ch < 2; ++ch) {
        for (int32_t i = 0; i < n; ++i)
            w.frame[i] = x[2 * i + ch] * w.analysis[i];
        std::fill(w.frame + n, w.frame + f + 2, 0.0f);
        // The bins' own advance over the hops, so that the step re-phases only their deviation;
        // the stream's first frame keeps its phases, which sets the bins' relations for good.
        if (w.started) {
            for (int32_t b = 0; b <= f / 2; ++b) {
                const double omega = 2 * M_PI * b / f;
                w.previous[ch][b] =
                    static_cast<float>(std::remainder(w.previous[ch][b] + omega * ha, 2 * M_PI));
                w.accumulated[ch][b] =
                    static_cast<float>(std::remainder(w.accumulated[ch][b] + omega * hs, 2 * M_PI));
            }
        } else {
            std::fill(w.previous[ch], w.previous[ch] + f / 2 + 1, 0.0f);
            std::fill(w.accumulated[ch], w.accumulated[ch] + f / 2 + 1, 0.0f);
        }
        spectral::PhaseVocoderArgs a;
        a.n = a.m = f;
        a.analysisBins = a.synthesisBins = f / 2;
        a.accumulated = w.accumulated[ch];
        a.previous = w.previous[ch];
        a.deltaScale = w.started ? static_cast<float>(hs / ha) : 1.0f;
        a.phaseFactor = 1;
        a.noGain = true;
        a.scratch = w.scratch;
        spectral::PhaseVocoderStep(w.frame, w.spectrum, a);
        const float norm = static_cast<float>(w.norm);
        for (int32_t i = 0; i < n; ++i)
            x[2 * i + ch] = w.spectrum[i] * w.synthesis[i] * norm;
    }
    w.started = 1;
}

int32_t VocoderStretch(TimeStretchEngine* e, ProcessSlot* slot, int32_t from, int32_t to, bool first) {
    if (!e || !slot || !(e->grainFactor > 0))
        return 0;
    const VocoderGeometry g = VocoderGeometryOf(slot->frameIndex, e->grainFactor);
    if (!PrepareVocoderWork(&e->vocoder, g.n, g.k))
        return 0;
    slot->frameSize = g.n;
    slot->overlapDivisor = g.k;
    slot->windowFrames = g.windowFrames;
    slot->halfWindow = g.n - 1;
    slot->outputHopFrames = g.outputHop;
    slot->inputHopFrames = g.inputHop;
    slot->previousFactor = slot->factor;
    slot->factor = e->grainFactor;
    if (first || slot->restartRequested) {
        slot->writePos = slot->writeOrigin;
        slot->readPos = slot->start;
        slot->firstGrain = 1;
        slot->restartRequested = 0;
    }
    int32_t placed = 0;
    while (slot->writePos >= from && slot->writePos < to && placed < 200) {
        // A frame's centre is laid down where the stretch puts the input under it: read at the
        // hop position alone, the centre would land (1 - factor) half windows off (a transient
        // of a slowed sound would be heard that much early).
        const int32_t centre = static_cast<int32_t>(std::lround((g.n - 1) * (1.0 / e->grainFactor - 1.0)));
        GrainRequest r;
        r.readStart = std::max(slot->readPos + centre, std::min(slot->readPos, slot->start));
        r.writeStart = slot->writePos;
        r.length = g.windowFrames;
        r.fixedFades = true;
        r.vocoder = true;
        if (ScheduleGrain(e, slot, r) == 0)
            return 0;
        slot->firstGrain = 0;
        slot->readPos += g.inputHop;
        slot->writePos += g.outputHop;
        ++placed;
    }
    return 1;
}

} // namespace stretch
