/*
 * Analyses and filters 16-bit project audio by way of float signals. The project functions read
 * the interleaved values, copy one channel at a time into a float buffer and pass it to the signal
 * functions, which know nothing of projects. Filtering widens the drawn curve to a longer
 * transform, then overlaps and adds windowed frames; the range is written back after every channel
 * is done. The window and the widened gains are also what the live preview uses, so a change to
 * them alters both.
 */
#include "DspNew/SpectralFilterProcess.h"

#include "DspNew/FftLayer.h"
#include "DspNew/StepGater.h"
#include "core/Logger.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cmath>

namespace spectral {

namespace {

bool PowerOfTwo(int32_t n) {
    return n >= 4 && (n & (n - 1)) == 0;
}

// With root set, the window is meant to be applied twice, before and after the transform; the two
// square roots multiply to the plain Hann, which sums to 1 at half overlap.
std::vector<float> HannWindow(int32_t n, bool root) {
    std::vector<float> w(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double h = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / n); // periodic: sums to 1 at n/2 hops
        w[size_t(i)] = static_cast<float>(root ? std::sqrt(h) : h);
    }
    return w;
}

} // namespace

// For example 512 gives 4096, raised to 8192; 2048 gives 16384; 16384 gives 131072, cut to 65536.
int32_t SpectralFilterFftLength(int32_t n) {
    return std::clamp(n * 8, 8192, 65536);
}

bool AnalyseSignalSpectrum(const float* x, int64_t frames, int32_t n, float* spectrum) {
    if (!PowerOfTwo(n) || !spectrum || (!x && frames > 0))
        return false;
    const int32_t h = n / 2;
    std::fill(spectrum, spectrum + h, 0.0f);
    const std::vector<float> w = HannWindow(n, false);
    std::vector<float> buf(size_t(n) + 2);
    std::vector<double> sum(size_t(h), 0.0);
    int64_t count = 0;
    // The lower bound of 1 lets an empty signal run one frame of zeros, so count is at least 1 at
    // the division below.
    for (int64_t at = 0; at < std::max<int64_t>(frames, 1); at += h) {
        for (int32_t i = 0; i < n; ++i)
            buf[size_t(i)] = at + i < frames ? x[at + i] * w[size_t(i)] : 0.0f;
        RealFftForward(buf.data(), n);
        for (int32_t k = 0; k < h; ++k)
            sum[size_t(k)] += std::hypot(double(buf[size_t(2 * k)]), double(buf[size_t(2 * k + 1)]));
        ++count;
        // Stops at the first frame that reaches the end: 1500 values with n = 1024 take frames at
        // 0 and 512, and the mean is over 2.
        if (at + n >= frames)
            break;
    }
    for (int32_t k = 0; k < h; ++k)
        spectrum[k] = static_cast<float>(sum[size_t(k)] / double(count));
    return true;
}

void SpectralFilterFinerGains(const float* gain, int32_t n, float* out) {
    // Between the curve's bins by straight lines; a point that is no number counts as 1, a
    // negative one as 0.
    const int32_t p = SpectralFilterFftLength(n), hop = p / 2, h = n / 2;
    for (int32_t k = 0; k <= hop; ++k) {
        // With n = 1024 and p = 8192, k = 12 falls at 1.5, halfway between gain[1] and gain[2]. At
        // k = 4096 b is 512, i and j both stop at 511, and the last gain is held.
        const double b = double(k) * n / p;
        const int32_t i = std::min(int32_t(b), h - 1), j = std::min(i + 1, h - 1);
        const double t = b - i;
        const double v = gain[i] * (1.0 - t) + gain[j] * t;
        out[k] = std::isfinite(v) ? static_cast<float>(std::max(0.0, v)) : 1.0f;
    }
}

std::vector<float> SpectralFilterWindow(int32_t n) {
    return HannWindow(n, true);
}

bool FilterSignal(float* x, int64_t frames, const float* gain, int32_t n, const float* endGain) {
    if (!PowerOfTwo(n) || !gain || (!x && frames > 0))
        return false;
    if (frames <= 0)
        return true;
    const int32_t p = SpectralFilterFftLength(n), hop = p / 2;
    const auto finer = [&](const float* curve) {
        std::vector<float> g(size_t(hop) + 1);
        SpectralFilterFinerGains(curve, n, g.data());
        return g;
    };
    const std::vector<float> first = finer(gain);
    const std::vector<float> last = endGain ? finer(endGain) : std::vector<float>{};
    std::vector<float> g = first;
    const std::vector<float> w = SpectralFilterWindow(p);
    // Half a frame of zeros on either side: every value lies under two frames.
    const int64_t padded = frames + 2 * int64_t(hop);
    // The extra p values leave room for the last frame, which may run past the padded signal.
    std::vector<float> in(size_t(padded + p), 0.0f), out(size_t(padded + p), 0.0f), buf(size_t(p) + 2);
    std::copy(x, x + frames, in.begin() + hop);
    // With 10000 values and a hop of 4096, padded is 18192 and the frames start at 0, 4096, 8192
    // and 12288.
    for (int64_t at = 0; at + hop < padded; at += hop) {
        for (int32_t i = 0; i < p; ++i)
            buf[size_t(i)] = in[size_t(at + i)] * w[size_t(i)];
        RealFftForward(buf.data(), p);
        if (endGain) {
            // A sweep: the frame's gain between the start and the end curve by its place.
            const double t = padded > p ? std::clamp(double(at) / double(padded - p), 0.0, 1.0) : 0.0;
            for (int32_t k = 0; k <= hop; ++k)
                g[size_t(k)] = static_cast<float>(first[size_t(k)] * (1.0 - t) + last[size_t(k)] * t);
        }
        for (int32_t k = 0; k <= hop; ++k) {
            buf[size_t(2 * k)] *= g[size_t(k)];
            buf[size_t(2 * k + 1)] *= g[size_t(k)];
        }
        CcsFftInverse(buf.data(), p);
        for (int32_t i = 0; i < p; ++i)
            out[size_t(at + i)] += buf[size_t(i)] * w[size_t(i)];
    }
    // Skips the leading half frame of padding, so the result lines up with the input.
    std::copy(out.begin() + hop, out.begin() + hop + frames, x);
    return true;
}

namespace {

// The trace of an analysis or a filtering: the project given and the one the signal comes from
// (the same project here).
void TraceProjects(const ProjektInfo* project) {
    const char* name = project ? project->pi_FileName : "";
    TraceLog("orginal %s\n", name);
    TraceLog("signal %s\n", name);
}

} // namespace

bool AnalyseProjectRange(ProjektInfo* project, int32_t start, int32_t count, int32_t channels, int32_t n,
                         float* spectrum) {
    // Traced before the checks, so a refused call leaves its lines in the log too.
    TraceProjects(project);
    std::vector<int16_t> values;
    int32_t ch = 1;
    if (!PowerOfTwo(n) || !spectrum || !gater::ReadProjectValues16(project, &values, &ch))
        return false;
    const int64_t frames = int64_t(values.size()) / ch;
    start = std::max(start, 0);
    const int64_t length = std::min<int64_t>(count, frames - start);
    if (length <= 0)
        return false;
    const int32_t h = n / 2;
    std::vector<float> x(static_cast<size_t>(length)), part(static_cast<size_t>(h)),
        sum(static_cast<size_t>(h), 0.0f);
    for (int32_t c = 0; c < ch; ++c) {
        // The choice applies to two-channel projects; there 2 takes the right channel, 3 both, and
        // any other value the left. Other channel counts add up every channel.
        if (ch == 2 && channels != 3 && c != (channels == 2 ? 1 : 0))
            continue;
        for (int64_t i = 0; i < length; ++i)
            x[size_t(i)] = values[size_t((start + i) * ch + c)];
        AnalyseSignalSpectrum(x.data(), length, n, part.data());
        for (int32_t k = 0; k < h; ++k)
            sum[size_t(k)] += part[size_t(k)];
    }
    // The caller's array is written here at the end, so a false return leaves it untouched.
    std::copy(sum.begin(), sum.end(), spectrum);
    return true;
}

bool FilterProjectRange(ProjektInfo* project, int32_t start, int32_t end, const float* gain, int32_t n,
                        const float* endGain) {
    TraceProjects(project);
    std::vector<int16_t> values;
    int32_t ch = 1;
    if (!PowerOfTwo(n) || !gain || !gater::ReadProjectValues16(project, &values, &ch))
        return false;
    const int64_t frames = int64_t(values.size()) / ch;
    start = std::max(start, 0);
    const int64_t last = std::min<int64_t>(end, frames);
    if (last <= start)
        return false;
    const int64_t length = last - start;
    std::vector<float> x(static_cast<size_t>(length));
    for (int32_t c = 0; c < ch; ++c) {
        for (int64_t i = 0; i < length; ++i)
            x[size_t(i)] = values[size_t((start + i) * ch + c)];
        // The result needs no test: n, gain and a length above 0 were checked above.
        FilterSignal(x.data(), length, gain, n, endGain);
        for (int64_t i = 0; i < length; ++i)
            values[size_t((start + i) * ch + c)] =
                static_cast<int16_t>(std::lround(std::clamp(x[size_t(i)], -32768.0f, 32767.0f)));
    }
    // Offset and length count single values, not frames, hence the factor ch; values outside the
    // range are not written.
    return gater::WriteProjectValues16(project, int64_t(start) * ch, values.data() + int64_t(start) * ch,
                                       length * ch);
}

} // namespace spectral
