// The freehand filter's offline passes: a drawn notch's depth and the pass band left alone, the
// whole signal kept to its ends by a flat curve, a curve that cannot be read left as 1, and the
// analysis finding a tone's bin.
#include "DspNew/SpectralFilterProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace spectral;

constexpr int32_t kN = 1024;
constexpr double kRate = 48000; // bin k at k x 46.875 Hz

std::vector<float> Tone(double hz, int64_t frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        x[size_t(i)] = float(10000.0 * std::sin(2 * M_PI * hz * double(i) / kRate));
    return x;
}

// Takes the middle half, so that effects at the start and end stay out of the level. x needs at
// least two values, or the mean divides by zero.
double MiddleRms(const std::vector<float>& x) {
    double sum = 0;
    const size_t a = x.size() / 4, b = x.size() * 3 / 4;
    for (size_t i = a; i < b; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(b - a));
}

TEST(SpectralFilterProcess, CurvesChangeTonesByTheirGain) {
    std::vector<float> notch(kN / 2, 1.0f);
    for (int32_t k = 19; k <= 24; ++k) // 890 to 1125 Hz at -40 dB
        notch[size_t(k)] = 0.01f;
    const std::vector<float> half(kN / 2, 0.5f);
    std::vector<float> unreadable(kN / 2, 1.0f);
    // Bin 21 is the one next to the 1000 Hz tone (1000 / 46.875 = 21.3), so a NaN that got through
    // would spoil the measured level.
    unreadable[21] = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        const std::vector<float>* gain;
        double hz, dB, tolerance;
    };
    const Case cases[] = {
        {"the notch's middle", &notch, 1000, -40, 2.0},
        {"below the notch", &notch, 300, 0, 0.05},
        {"above the notch", &notch, 5000, 0, 0.05},
        {"just below it", &notch, 700, 0, 0.1},
        {"a flat half gain", &half, 3000, -6.0206, 0.01},
        {"a curve point that is no number", &unreadable, 1000, 0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x = Tone(c.hz, 96000);
        // Measured before the call, because FilterSignal writes its result over x.
        const double before = MiddleRms(x);
        ASSERT_TRUE(FilterSignal(x.data(), int64_t(x.size()), c.gain->data(), kN));
        EXPECT_NEAR(20 * std::log10(MiddleRms(x) / before), c.dB, c.tolerance);
    }
}

TEST(SpectralFilterProcess, AFlatCurveKeepsEveryValueToTheEnds) {
    const std::vector<float> flat(kN / 2, 1.0f);
    // Lengths shorter than the curve's 1024, a power of two and an odd one: none may lose its end
    // or need padding by the caller.
    for (int64_t frames : {1, 100, 4096, 12345}) {
        std::vector<float> x = Tone(1234, frames);
        const std::vector<float> was = x;
        ASSERT_TRUE(FilterSignal(x.data(), frames, flat.data(), kN));
        // 0.05 against a peak of 10000 is about -106 dB, and it holds from the first value to the
        // last, with no delay to allow for.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], was[i], 0.05) << "frames " << frames << " value " << i;
    }
}

TEST(SpectralFilterProcess, TheAnalysisFindsATonesBinAndRefusesBadLengths) {
    const std::vector<float> x = Tone(1500, 48000); // bin 32
    std::vector<float> spectrum(kN / 2);
    ASSERT_TRUE(AnalyseSignalSpectrum(x.data(), int64_t(x.size()), kN, spectrum.data()));
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 32);
    std::vector<float> y = x;
    // 1000 is no power of two; 2 is one, but too short.
    for (int32_t n : {0, 2, 1000}) {
        EXPECT_FALSE(AnalyseSignalSpectrum(x.data(), int64_t(x.size()), n, spectrum.data())) << n;
        EXPECT_FALSE(FilterSignal(y.data(), int64_t(y.size()), spectrum.data(), n)) << n;
    }
    // Three refused calls must have left the signal untouched, to the bit.
    EXPECT_EQ(y, x);
}

TEST(SpectralFilterProcess, ASweepMovesFromTheStartCurveToTheEndCurve) {
    // From unchanged to -40 dB over four seconds: the level falls along the way.
    const std::vector<float> start(kN / 2, 1.0f), end(kN / 2, 0.01f);
    std::vector<float> x = Tone(1000, 4 * int64_t(kRate));
    const std::vector<float> was = x;
    ASSERT_TRUE(FilterSignal(x.data(), int64_t(x.size()), start.data(), kN, end.data()));
    // Level after against level before over a tenth of a second, 4800 frames, starting at the
    // given fraction. The fraction must stay at or below 0.975, or the window runs past the end of
    // the four seconds.
    const auto gainAt = [&](double fraction) {
        const size_t a = size_t(fraction * double(x.size())), n = size_t(kRate / 10);
        double s = 0, r = 0;
        for (size_t i = a; i < a + n; ++i)
            s += double(x[i]) * x[i], r += double(was[i]) * was[i];
        return std::sqrt(s / r);
    };
    EXPECT_NEAR(gainAt(0.02), 1.0, 0.05);
    // The gain moves in a straight line, not in dB. The window's middle lies at 0.4875, where 1 -
    // 0.99 x 0.4875 = 0.517; a sweep even in dB would be near 0.1 here. At 0.95 the middle is
    // 0.9625, which gives 0.047.
    EXPECT_NEAR(gainAt(0.475), 0.5, 0.05);
    EXPECT_NEAR(gainAt(0.95), 0.047, 0.02);
}

} // namespace
