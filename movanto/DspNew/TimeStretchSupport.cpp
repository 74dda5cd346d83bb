/*
 * Copies stereo segments with fades, finds where two stretches of a signal line up best,
 * classifies the blocks around a splice and runs one phase vocoder frame. Both crossfade entry
 * points share one template and differ only in how a weighted sample is added. Both splice entry
 * points share one correlation search and differ in who owns the work arrays and which transforms
 * run. Nothing is kept between calls here: the phase history of the vocoder lives in arrays the
 * caller passes in, so its frames must be fed in order.
 */
#include "DspNew/TimeStretchSupport.h"

#include "DspNew/FftLayer.h"
#include "DspNew/SpectralEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace spectral {

namespace {

// Weight v steps into a fade of the given length. With length 4 and v 1, shape 0 gives 0.25 and
// the raised cosine about 0.19.
double FadeWeight(int32_t shape, double v, double length) {
    if (shape == 0)
        return v / length;
    return (1 - std::cos(2 * M_PI * v / (2 * length - 1))) / 2;
}

// Fades are added onto what destination already holds, while the middle overwrites it. An overlap
// therefore has to contain the faded tail of the previous segment, or zeros, before the call. With
// linear fades of equal length the two weights sum to 1 at each step. The caller must keep
// sourceStart + length within the source, since only the extra offset is checked here.
template <typename Sample, typename Sum>
void Crossfade(const Sample* source, Sample* destination, const CrossfadeCopy& k, Sum add) {
    int32_t copy = static_cast<int32_t>(static_cast<float>(k.length) - (k.fadeIn + k.fadeOut));
    int32_t in = static_cast<int32_t>(k.fadeIn), out = static_cast<int32_t>(k.fadeOut);
    // Fades longer than the segment are dropped and the whole length is copied plainly.
    if (copy < 0)
        copy = k.length, in = out = 0;
    int32_t extra = k.extraOffset;
    // The extra offset is used only if the shifted segment ends more than half a fade-in before
    // the source end. With sourceLength 1000 and fadeIn 100 the shifted end must lie below 950.
    if (!(2.0f * static_cast<float>(k.sourceLength) - k.fadeIn > 2.0f * static_cast<float>(k.sourceStart + k.length + extra)))
        extra = 0;
    if (k.skip || !source || !destination)
        return;
    int64_t d = k.destinationStart, s = k.sourceStart + extra < 0 ? k.sourceStart : k.sourceStart + extra;
    // An unknown shape writes nothing, but d and s still advance, so the middle part lands in its
    // place.
    for (int32_t v = 0; v < in; ++v, ++d, ++s)
        if (k.fadeInShape == 0 || k.fadeInShape == 1)
            for (int c = 0; c < 2; ++c)
                add(destination[2 * d + c], source[2 * s + c], FadeWeight(k.fadeInShape, v, in));
    for (int32_t v = 0; v < copy; ++v, ++d, ++s)
        for (int c = 0; c < 2; ++c)
            destination[2 * d + c] = source[2 * s + c];
    // The weight runs backwards, from full at the first frame to one step above zero at the last.
    for (int32_t v = 0; v < out; ++v, ++d, ++s)
        if (k.fadeOutShape == 0 || k.fadeOutShape == 1)
            for (int c = 0; c < 2; ++c)
                add(destination[2 * d + c], source[2 * s + c], FadeWeight(k.fadeOutShape, out - v, out));
}

} // namespace

void CrossfadeStereoFloat(const float* source, float* destination, const CrossfadeCopy& copy) {
    Crossfade(source, destination, copy,
              [](float& to, float from, double w) { to = static_cast<float>(to + from * w); });
}

void CrossfadeStereo16(const int16_t* source, int16_t* destination, const CrossfadeCopy& copy) {
    Crossfade(source, destination, copy, [](int16_t& to, int16_t from, double w) {
        // The clamp keeps loud overlaps in range: 30000 + 10000 * 0.5 = 35000 is stored as 32767.
        const double sum = std::trunc(to + from * w);
        to = static_cast<int16_t>(std::clamp(sum, -32768.0, 32767.0));
    });
}

namespace {

// The splice search over work arrays of n + 2 floats (a and b) and two copies of `window`
// floats; `forward` and `inverse` are the transforms of size n.
template <typename Forward, typename Inverse>
int32_t SpliceSearch(const float* frames, const int16_t* frames16, int32_t available, int32_t startA,
                     int32_t startB, int32_t n, int32_t window, float scale, float* similarity, float* a,
                     float* b, float* copyA, float* copyB, Forward forward, Inverse inverse) {
    if (similarity)
        *similarity = 0;
    if (startA < 0 || startB < 0 || (!frames && !frames16) || n < 4 || (n & (n - 1)) || window < 2 ||
        window > n / 2)
        return 0;
    // Each start needs at least 1024 frames after it, and the later one a full window.
    if (2 * available < 2 * startA + 2048 || 2 * available < 2 * startB + 2048 ||
        std::max(startA, startB) + window > available)
        return 0;
    // With window at most n / 2, the zeros behind the samples keep the circular correlation from
    // wrapping one end of a block onto the other.
    std::fill(a, a + n + 2, 0.0f);
    std::fill(b, b + n + 2, 0.0f);
    auto mono = [&](int64_t frame) {
        return frames ? frames[2 * frame] + frames[2 * frame + 1]
                      : static_cast<float>(frames16[2 * frame]) + static_cast<float>(frames16[2 * frame + 1]);
    };
    for (int32_t i = 0; i < window; ++i) {
        a[static_cast<size_t>(i)] = copyA[i] = mono(startA + i);
        b[static_cast<size_t>(i)] = copyB[i] = mono(startB + i);
    }
    if (!forward(a) || !forward(b))
        return 0;
    // The spectrum holds n / 2 + 1 interleaved complex bins, hence the n + 2 floats. The product
    // turns r[i] into the sum of A[m + i] * B[m], so a positive offset means the match lies later
    // in A.
    for (int32_t k = 0; k <= n / 2 && GetContinueFlag(); ++k) {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        b[2 * k] = ar * br + ai * bi; // A conj(B)
        b[2 * k + 1] = ai * br - ar * bi;
    }
    if (!inverse(b))
        return 0;
    const float* r = b;
    const int32_t half = window / 2;
    float best = r[0];
    int32_t offset = 0;
    // Only local maxima compete, weighted down with distance so that near offsets win over equally
    // strong far ones. Offset 0 is the unweighted starting value.
    for (int32_t i = 1; i < half; ++i)
        if (r[i - 1] < r[i] && r[i + 1] <= r[i] && r[i] * (1 - static_cast<float>(i) / n) > best)
            best = r[i] * (1 - static_cast<float>(i) / n), offset = i;
    // Negative offsets sit at the top of the circular result: for n 4096, j 4000 means -96 and
    // gets the same weight as +96.
    for (int32_t j = n - half; j <= n - 2; ++j)
        if (r[j - 1] < r[j] && r[j + 1] <= r[j] && r[j] * static_cast<float>(j) / n > best)
            best = r[j] * static_cast<float>(j) / n, offset = j - n;
    offset = std::clamp(offset, -half, half);
    // Truncates toward zero: offset 100 at scale 1.5 gives 66. A scale of 0 counts as 1.
    const int32_t result = static_cast<int32_t>(static_cast<float>(offset) / (scale != 0 ? scale : 1.0f));
    if (similarity) {
        // The two blocks laid over each other at the offset found.
        const int32_t shift = offset;
        const int32_t w = std::max(0, window - std::abs(shift));
        double s = 0, p = 0, q = 0;
        for (int32_t k = 0; k < w; ++k) {
            const double x = copyA[static_cast<size_t>(shift >= 1 ? k + shift : k)] / 65535.0;
            const double y = copyB[static_cast<size_t>(shift >= 1 ? k : k - shift)] / 65535.0;
            s += (x + y) * (x + y), p += y * y, q += x * x;
        }
        // Measures a difference despite the name: blocks of the same shape give s = (sqrt(p) +
        // sqrt(q))^2, so d is 0.5 and the result 0, while unrelated blocks of equal energy give
        // about 0.83. A sum of zero also yields 0, as do the early returns, so 0 alone doesn't
        // prove a match.
        const double d = (s > 0 && w >= 1) ? (std::sqrt(p) + std::sqrt(q)) / (2 * std::sqrt(s)) : 0.5;
        *similarity = static_cast<float>(4 * d - 2);
    }
    return result;
}

} // namespace

int32_t FindSpliceOffset(const float* frames, const int16_t* frames16, int32_t available, int32_t startA,
                         int32_t startB, int32_t n, int32_t window, float scale, float* similarity) {
    // Checked before the vectors are sized from n and window; the power-of-two test follows in the
    // search.
    if (n < 4 || n > (1 << 24) || window < 2 || window > n / 2) {
        if (similarity)
            *similarity = 0;
        return 0;
    }
    std::vector<float> a(static_cast<size_t>(n) + 2), b(a), copyA(static_cast<size_t>(window)), copyB(copyA);
    return SpliceSearch(
        frames, frames16, available, startA, startB, n, window, scale, similarity, a.data(), b.data(),
        copyA.data(), copyB.data(),
        [n](float* x) {
            RealFftForward(x, n);
            return true;
        },
        [n](float* x) {
            CcsFftInverse(x, n);
            return true;
        });
}

// Allocates nothing: the caller's buffers are overwritten, so one workspace can't serve two
// searches at once. Here a failing transform ends the search with 0.
int32_t FindSpliceOffset(const float* frames, const int16_t* frames16, int32_t available, int32_t startA,
                         int32_t startB, int32_t n, int32_t window, float scale, float* similarity,
                         const SpliceWorkspace& work) {
    if (!work.a || !work.b || !work.scratch || !work.copyA || !work.copyB || n + 2 > work.room ||
        window > work.room) {
        if (similarity)
            *similarity = 0;
        return 0;
    }
    return SpliceSearch(
        frames, frames16, available, startA, startB, n, window, scale, similarity, work.a, work.b, work.copyA,
        work.copyB, [&](float* x) { return FrameForward(x, work.scratch, n); },
        [&](float* x) { return FrameInverse(x, work.scratch, n); });
}

// Compares up to ten chunks of 200 values on each side of a splice. change counts back from the
// end of the first block, jump forward from the start of the second, both 100 per chunk. A jump of
// 0 means either none found or one in the first chunk.
void ClassifySpliceBlocks(const float* x, int32_t firstLength, int32_t secondStart, int32_t secondEnd, bool skip,
                          int32_t* change, int32_t* jump) {
    if (change)
        *change = 0;
    if (jump)
        *jump = 0;
    if (skip || !x)
        return;
    float peak1[10] = {}, peak2[10] = {};
    int32_t zc[10] = {};
    const int32_t first = std::min(firstLength, 2000);
    for (int32_t k = 0; k < 10; ++k)
        for (int32_t i = 200 * k; i < 200 * (k + 1) && i < first; ++i) {
            peak1[k] = std::max(peak1[k], std::fabs(x[i]));
            if (i > 0 && (x[i] < 0) != (x[i - 1] < 0))
                ++zc[k];
        }
    const int32_t secondLength = std::min(secondEnd - secondStart, 2000);
    for (int32_t k = 0; k < 10; ++k)
        for (int32_t i = 200 * k; i < 200 * (k + 1) && i < secondLength; ++i)
            peak2[k] = std::max(peak2[k], std::fabs(x[secondStart + i]));
    int32_t kA = -1, kB = -1, kC = -1, kD = -1;
    for (int32_t k = 9; k >= 0 && kA < 0; --k)
        if (peak1[k] < 5)
            kA = k;
    const float m = (peak1[9] + peak2[0]) / 2;
    for (int32_t k = 9; k >= 1 && kB < 0; --k)
        if (peak1[k] < 0.1f * m)
            kB = k;
    // A break in character: the zero crossings of neighbouring chunks differ by more than 40 and
    // one chunk has almost none.
    for (int32_t k = 9; k >= 1 && kC < 0; --k)
        if (std::abs(zc[k] - zc[k - 1]) > 40 && (zc[k - 1] < 4 || zc[k] < 4))
            kC = k + 1;
    // The limit rises with distance from the splice, from 2 * m in chunk 0 to 5 * m in chunk 3,
    // and is capped at 10 * m.
    for (int32_t k = 0; k < 10 && kD < 0 && secondLength > 0; ++k)
        if (peak2[k] > (k + 2) * m || peak2[k] > 10 * m)
            kD = k;
    if (jump && kD >= 0)
        *jump = 100 * kD;
    // Later assignments win, so a near-silent chunk outranks a crossing break, which outranks a
    // relative drop. A near-silent chunk 7 gives 200.
    if (change) {
        if (kB >= 0)
            *change = 900 - 100 * kB;
        if (kC >= 0)
            *change = 900 - 100 * kC;
        if (kA >= 0)
            *change = 900 - 100 * kA;
    }
}

// Corrects by one step at most, which suffices for the difference of two atan2 results with
// threshold pi and step 2 pi: 4.0 becomes about -2.28.
float WrapPhaseAdvance(float delta, float threshold, float step) {
    if (delta > threshold)
        delta -= step;
    if (delta < -threshold)
        delta += step;
    return delta;
}

// x is overwritten with magnitudes and phase advances. previous and accumulated carry over from
// frame to frame, so each channel needs its own pair.
void PhaseVocoderStep(float* x, float* y, const PhaseVocoderArgs& k) {
    if (!x || !y || !k.accumulated || !k.previous || k.n < 2 || k.m < 2)
        return;
    if (k.scratch) {
        if (!FrameForward(x, k.scratch, k.n))
            return;
    } else {
        RealFftForward(x, k.n);
    }
    for (int32_t i = 0; i <= k.analysisBins && i <= k.n / 2; ++i) {
        const float re = x[2 * i], im = x[2 * i + 1];
        const float mag = std::sqrt(re * re + im * im);
        float delta = 0;
        // A bin of zero magnitude has no phase; it keeps its previous one and advances by 0.
        if (mag != 0) {
            const float phase = std::atan2(im, re);
            delta = phase - k.previous[i];
            k.previous[i] = phase;
        }
        x[2 * i] = mag;
        x[2 * i + 1] = k.deltaScale * WrapPhaseAdvance(delta, k.threshold, k.step);
    }
    // y may be the same array as x only when n is not below m, where memmove is used.
    if (k.n < k.m) {
        std::memcpy(y, x, sizeof(float) * static_cast<size_t>(k.n + 2));
        std::memset(y + k.n + 2, 0, sizeof(float) * static_cast<size_t>(k.m - k.n));
    } else {
        std::memmove(y, x, sizeof(float) * static_cast<size_t>(k.m + 2));
    }
    for (int32_t i = 0; i <= k.synthesisBins && i <= k.m / 2; ++i) {
        // The sum is left unwrapped because phaseFactor scales it afterwards: at 1.5, a removed
        // turn of 2 pi would shift the output by 3 pi and flip its sign.
        k.accumulated[i] += y[2 * i + 1];
        const float mag = y[2 * i];
        y[2 * i] = mag * std::cos(k.phaseFactor * k.accumulated[i]);
        y[2 * i + 1] = mag * std::sin(k.phaseFactor * k.accumulated[i]);
    }
    if (!k.noGain)
        for (int32_t i = 0; i < k.m + 2; ++i)
            y[i] *= k.gain;
    if (k.scratch)
        FrameInverse(y, k.scratch, k.n);
    else
        CcsFftInverse(y, k.n);
}

} // namespace spectral
