/*
 * Filters a range of one channel in place, either in overlapping blocks handed to a callback or as
 * a stream through the spectral engine, and also picks and analyses a stretch of a range for a
 * curve. Both loops may begin before the range and run past it, because reading gives zeros
 * outside the sample and writing is clipped to the range. Values travel between reader and writer
 * in 16-bit scale whatever the sample's format. Neither loop keeps an undo copy: when one stops
 * early, what it has written stays in the sample.
 */
#include "DspNew/RangeProcessing.h"

#include "DspNew/BlockTransfer.h"
#include "DspNew/FftLayer.h"
#include "DspNew/SpectralEngine.h"
#include "DspNew/SpectrumAnalysis.h"
#include "core/TextHelpers.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace spectral {

namespace {

constexpr UINT kTextFiltering = 1550; // "Filtrage en cours..."

// Allocation failure gives a null pointer instead of an exception, which the callers turn into
// RANGE_NO_MEMORY. The zero fill matters to the overlap tail, which is added before it is first
// written.
std::unique_ptr<float[]> Floats(size_t n) {
    std::unique_ptr<float[]> p(new (std::nothrow) float[n]);
    if (p)
        std::fill(p.get(), p.get() + n, 0.0f);
    return p;
}

// Values of positions first .. first + count - 1 of the job's channel: zeros before 0 and from
// the sample's end on. False when a pointer cannot be opened.
bool ReadPositions(const RangeJob& j, int64_t first, int32_t count, float* out) {
    // Clearing first covers the positions outside the sample: with first = -4 and count = 8,
    // out[0..3] stay 0 and out[4] receives position 0.
    std::fill(out, out + count, 0.0f);
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(first + count, j.sampleLength);
    if (from >= to)
        return true;
    // Float samples are raised to 16-bit scale so that both formats look alike to the callers;
    // WritePositions divides by the same factor.
    const float scale = IsFloatSample(j.sample) ? 32768.0f : 1.0f;
    // Positions count values of one channel, while the pointer counts interleaved ones: position
    // 10 of the second channel of two is at 1 + 2 * 10 = 21.
    VPointer* p = CreateVPointerOfSampleType(j.sample, j.channelOffset + j.interleave * from, VP_READ,
                                             __FILE__, __LINE__);
    if (!p)
        return false;
    for (int64_t at = from; at < to; ++at) {
        const float v = ReadSampleAsFloat(p);
        out[at - first] = std::isfinite(v) ? v * scale : 0.0f;
        // Steps over the other channels' values, interleave - 1 of them, but not after the last
        // wanted one, so the pointer is not moved on needlessly at the sample's end.
        for (int32_t k = 1; k < j.interleave && at + 1 < to; ++k)
            SkipSample(p);
    }
    FreeVPointer(p, __FILE__, __LINE__);
    return true;
}

// Writes values of positions first.. within the range [S, S + L) only.
bool WritePositions(const RangeJob& j, int64_t first, int32_t count, const float* values) {
    // The clip keeps samples beside the range untouched: with start 1000 and length 500, a block
    // of 200 from 1400 writes only 1400 to 1499.
    const int64_t from = std::max<int64_t>(first, j.start);
    const int64_t to = std::min<int64_t>({first + count, j.start + j.length, j.sampleLength});
    if (from >= to)
        return true;
    const bool isFloat = IsFloatSample(j.sample);
    const double lo = j.sample->si_MinValue, hi = j.sample->si_MaxValue;
    VPointer* p = CreateVPointerOfSampleType(j.sample, j.channelOffset + j.interleave * from,
                                             VP_READ | VP_WRITE, __FILE__, __LINE__);
    if (!p)
        return false;
    for (int64_t at = from; at < to; ++at) {
        double v = values[at - first];
        if (!std::isfinite(v))
            v = 0;
        // 16-bit output is truncated and limited to -32767..32767.
        WriteSampleFromFloat(
            p, static_cast<float>(isFloat ? v / 32768.0 : std::clamp(v, std::max(lo, -32767.0), hi)));
        for (int32_t k = 1; k < j.interleave && at + 1 < to; ++k)
            SkipSample(p);
    }
    FreeVPointer(p, __FILE__, __LINE__);
    return true;
}

// The lower limit of 16 keeps the shortest fade, n / 8, at 2 or more, so the fade width is never a
// zero divisor. The stream path applies this check too, so its job needs a valid fftSize although
// it does not use it otherwise.
bool ValidJob(const RangeJob& j) {
    const int32_t n = j.fftSize;
    return j.sample && n >= 16 && n <= kMaxFft && (n & (n - 1)) == 0 && j.length > 0 && j.start >= 0 &&
           j.interleave >= 1 && j.channelOffset >= 0 && j.channelOffset < j.interleave;
}

} // namespace

// In every mode hop + fade = n, so a block's fade-in lies exactly over the fade-out of the one
// before and the two weights sum to 1. Changing one of them alone would break that.
bool MakeBlockGeometry(int32_t mode, int32_t n, int64_t s, int64_t l, BlockGeometry* out) {
    BlockGeometry g;
    switch (mode) {
    case 0:
        g.fade = n / 8;
        g.hop = static_cast<int32_t>(n * 0.125 * 7);
        // The first block starts one hop early, so the second begins at the range start with a
        // tail to add. With n = 1024 and l = 10000: fade 128, hop 896, extended length 11536 and
        // 14 blocks.
        g.firstStart = s + static_cast<int64_t>(-0.875 * n);
        g.extendedLength = static_cast<int64_t>(1.5 * n + static_cast<double>(l));
        g.blocks = static_cast<int64_t>(static_cast<double>(g.extendedLength) * 1.25 / n);
        break;
    case 1:
        g.fade = n / 4;
        g.hop = static_cast<int32_t>(n * 0.25 * 3.0);
        g.firstStart = s + static_cast<int64_t>(-0.75 * n);
        g.extendedLength = static_cast<int64_t>(1.5 * n + static_cast<double>(l));
        g.blocks = static_cast<int64_t>(static_cast<double>(g.extendedLength) * 1.5 / n);
        break;
    case 2:
        g.fade = n / 2;
        g.hop = n / 2;
        // Here the first start is two hops early, so the third block is the one that begins at the
        // range start.
        g.firstStart = s - n;
        g.extendedLength = l + 2 * static_cast<int64_t>(n);
        g.blocks = 2 * g.extendedLength / n;
        break;
    default:
        return false;
    }
    *out = g;
    return true;
}

int32_t ProcessRangeBlocks(const RangeJob& j, RangeFrameCallback callback, void* context) {
    BlockGeometry g;
    if (!ValidJob(j) || !MakeBlockGeometry(j.mode, j.fftSize, j.start, j.length, &g))
        return RANGE_BAD_ARGUMENTS;
    const int32_t n = j.fftSize;
    // Two floats more than the frame, for a callback that transforms in place into n / 2 + 1
    // complex bins.
    std::unique_ptr<float[]> frame = Floats(static_cast<size_t>(n) + 2);
    std::unique_ptr<float[]> out = Floats(static_cast<size_t>(n));
    std::unique_ptr<float[]> tail = Floats(static_cast<size_t>(n));
    if (!frame || !out || !tail)
        return RANGE_NO_MEMORY;
    StartStatusProgress(0, static_cast<int32_t>(std::min<int64_t>(g.blocks, INT32_MAX)), kTextFiltering, 0, 0,
                        PROGRESS_MODE_PLAIN);
    int32_t result = RANGE_DONE;
    const int32_t hop = g.hop;
    for (int64_t k = 0; k < g.blocks; ++k) {
        if (!MayGoOn()) {
            result = RANGE_CANCELLED;
            break;
        }
        // A block writes at most up to b + hop, which is where the next one starts reading, so
        // every block sees unprocessed input although the sample is changed in place.
        const int64_t b = g.firstStart + k * hop;
        float* x = frame.get();
        if (!ReadPositions(j, b, n, x)) {
            result = RANGE_NO_POINTER;
            break;
        }
        // The buffer is reused, so the two extra places may hold values from the previous
        // callback.
        x[n] = x[n + 1] = 0;
        if (callback)
            callback(x, n, context);
        // Linear fades in and out.
        const int32_t fade = g.fade;
        // With a fade of 128, the value 64 into the fade-in is weighted 0.5 and so is its partner
        // in the previous block's fade-out.
        const float width = static_cast<float>(fade);
        for (int32_t m = 0; m < fade; ++m)
            x[m] *= static_cast<float>(m) / width;
        for (int32_t m = n - fade; m < n; ++m)
            x[m] *= static_cast<float>(n - m) / width;
        // The tail is only n - hop long; the entries beyond it are never written and stay 0, so
        // the flat middle of the block passes unchanged.
        for (int32_t m = 0; m < hop; ++m)
            out[static_cast<size_t>(m)] = tail[static_cast<size_t>(m)] + x[m];
        // Must follow the sum above, which still needs the previous block's tail.
        for (int32_t m = 0; m < n - hop; ++m)
            tail[static_cast<size_t>(m)] = x[hop + m];
        // A block before the range start only lays its tail for the next one.
        if (b >= j.start && b <= j.start + j.length + 1 && !WritePositions(j, b, hop, out.get())) {
            result = RANGE_NO_POINTER;
            break;
        }
        UpdateStatusProgress(static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)), 1);
    }
    EndStatusProgress();
    return result;
}

// Scales each bin by a real gain, which leaves its phase alone when the gain is positive. `gains`
// must hold n / 2 + 1 values; without a filter or gains the frame passes unchanged.
void StaticFilterFrame(float* frame, int32_t n, void* context) {
    const auto* f = static_cast<const StaticFilter*>(context);
    if (!f || !f->gains)
        return;
    RealFftForward(frame, n);
    // For n = 1024 the bins run from 0 to 512, and the last pair lies in frame[1024] and
    // frame[1025], the two extra places.
    for (int32_t b = 0; b <= n / 2; ++b) {
        frame[2 * b] *= f->gains[b];
        frame[2 * b + 1] *= f->gains[b];
    }
    CcsFftInverse(frame, n);
}

// Once Start has succeeded, every way out has to pass through Stop.
int32_t ProcessRangeStream(const RangeJob& j, SpectralEngine& e, int32_t block) {
    if (!ValidJob(j) || block <= 0)
        return RANGE_BAD_ARGUMENTS;
    if (!e.Start(1, block))
        return RANGE_NO_MEMORY;
    const int32_t delay = e.Latency();
    std::unique_ptr<float[]> buffer = Floats(static_cast<size_t>(block));
    if (!buffer) {
        e.Stop();
        return RANGE_NO_MEMORY;
    }
    // The stream runs on for `delay` positions so that the range's last samples come out. Length
    // 10000, delay 3000 and block 1024 give 13 blocks; the first two land wholly before the range
    // and are clipped away, the third writes its last 72 values.
    const int64_t total = j.length + delay;
    const int64_t blocks = (total + block - 1) / block;
    StartStatusProgress(0, static_cast<int32_t>(std::min<int64_t>(blocks, INT32_MAX)), kTextFiltering, 0, 0,
                        PROGRESS_MODE_PLAIN);
    int32_t result = RANGE_DONE;
    for (int64_t k = 0; k < blocks; ++k) {
        if (!MayGoOn()) {
            result = RANGE_CANCELLED;
            break;
        }
        const int64_t first = j.start + k * block;
        float* x = buffer.get();
        if (!ReadPositions(j, first, block, x)) {
            result = RANGE_NO_POINTER;
            break;
        }
        // The engine is fed at a full scale of 1, so the 16-bit scale is taken off here and put
        // back after processing.
        for (int32_t i = 0; i < block; ++i)
            x[i] /= 32768.0f;
        float* channels[1] = {x};
        if (!e.ProcessStreamChannels(channels, block, 1)) {
            result = RANGE_NO_MEMORY;
            break;
        }
        for (int32_t i = 0; i < block; ++i)
            x[i] *= 32768.0f;
        // The stream hands back the samples `delay` positions before.
        if (!WritePositions(j, first - delay, block, x)) {
            result = RANGE_NO_POINTER;
            break;
        }
        UpdateStatusProgress(static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)), 1);
    }
    EndStatusProgress();
    e.Stop();
    return result;
}

// For a range of 100000 at a rate of 44100 and 2 seconds, 88200 are wanted: source 2 gets the
// first 50000, source 3 the last 50000 and any other source the first 88200. A negative range
// length counts as 0.
AnalysisStretch DialogAnalysisStretch(int32_t curveSource, int64_t rangeStart, int64_t rangeLength, double rate,
                                      double seconds) {
    AnalysisStretch a;
    a.start = rangeStart;
    const int64_t wanted = static_cast<int64_t>(rate * seconds);
    const int64_t l = std::max<int64_t>(rangeLength, 0);
    switch (curveSource) {
    case 2:
        a.length = seconds == 0 ? l : std::min<int64_t>(l / 2, wanted);
        break;
    case 3:
        // At the range's end; no seconds asked takes its second half.
        a.length = seconds == 0 ? l / 2 : std::min<int64_t>(l / 2, wanted);
        // Counted back from the range's end, so it needs the length settled first.
        a.start = rangeStart + l - a.length;
        break;
    default:
        a.length = seconds == 0 ? l : std::min<int64_t>(l, wanted);
        break;
    }
    return a;
}

// A range refused as too short also returns RANGE_DONE, with the curve untouched; only `shown`
// tells it from a finished analysis. That flag may be null and is reset before the arguments are
// checked.
int32_t AnalyseRangeToCurve(const RangeJob& j, int32_t overlap, float* curve, bool* shown) {
    if (shown)
        *shown = false;
    const int32_t n = j.fftSize;
    if (!ValidJob(j) || !curve)
        return ANALYSIS_BAD_ARGUMENTS;
    // Without overlap, large transforms need three quarters of a frame: for n = 4096 that is 1024
    // + 2048 = 3072 samples. Sizes below 2048 or a higher overlap skip this test.
    if (overlap <= 1 && n >= 2048 && j.length < n / 4 + n / 2) {
        RequesterMessage(n == 2048 ? "Sample or Range not long enough! Please increase the lenght! "
                                   : "Sample or Range not long enough! Please choose lower resolution or increase "
                                     "the lenght! ");
        if (shown)
            *shown = true;
        return RANGE_DONE;
    }
    AnalysisRange range;
    range.sample = j.sample;
    range.start = j.start;
    range.length = j.length;
    range.sampleLength = j.sampleLength;
    range.interleave = j.interleave;
    range.channelOffset = j.channelOffset;
    SpectrumSettings s;
    s.fftSize = n;
    s.overlap = overlap;
    return AnalyseSpectrumToCurve(range, s, curve, nullptr, nullptr);
}

} // namespace spectral
