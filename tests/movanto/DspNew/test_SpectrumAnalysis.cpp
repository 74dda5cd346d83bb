// The analyses of sample memory: the plain spectrum against numpy's rfft of the same frames, its
// floors and scaling, the floor-subtracted frame power, the noise print, and the block transfer
// between sample memory and float frames.
#include "../audio/samples/AudioSampleFixture.h"

#include "DspNew/BlockTransfer.h"
#include "DspNew/FftLayer.h"
#include "DspNew/SpectrumAnalysis.h"

#include <cmath>
#include <random>

namespace {

using namespace spectral;
using audiotest::TestSample;

class Analysis : public audiotest::SampleBaseTest {
protected:
    // A 16-bit mono memory sample holding `values`.
    void Fill(TestSample& s, const std::vector<int16_t>& values, int32_t channels = 1) {
        s.Memory(static_cast<int64_t>(values.size()), 16, channels);
        VPointer* p = CreateVPointer(&s.si, 0, VP_READ | VP_WRITE, 2, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        for (int16_t v : values)
            WriteSampleFromFloat(p, v);
        FreeVPointer(p, __FILE__, __LINE__);
    }
    void FillFloat(TestSample& s, const std::vector<float>& values, int32_t channels = 1) {
        s.Memory(static_cast<int64_t>(values.size()), 32, channels);
        VPointer* p = CreateVPointer(&s.si, 0, VP_READ | VP_WRITE, 4, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        for (float v : values)
            WriteSampleFromFloat(p, v);
        FreeVPointer(p, __FILE__, __LINE__);
    }
};

std::vector<int16_t> Noise(size_t n, int amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    std::vector<int16_t> v(n);
    for (auto& x : v)
        x = static_cast<int16_t>(d(rng));
    return v;
}

TEST_F(Analysis, SpectrumEqualsNumpyOfTheSameFrames) {
    // numpy reads the values as written and takes mean |rfft| of Hann frames at the same hop,
    // the short last frame repeating what it holds, floored at 1 and scaled by 100 / N.
    struct Case {
        int32_t n, overlap;
        size_t length;
    };
    const Case cases[] = {
        {1024, 0, 1024 * 7 + 300}, {1024, 1, 2600}, {2048, 0, 1000}, {512, 0, 512 * 4 + 100}};
    for (const Case& k : cases) {
        std::vector<int16_t> x = Noise(k.length, 12000, 5);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<int16_t>(x[i] / 4 + 8000 * std::sin(0.05 * double(i)));
        TestSample s;
        Fill(s, x);
        const std::string raw = dir.file("x.raw"), want = dir.file("want.f32");
        std::string bytes(reinterpret_cast<const char*>(x.data()), x.size() * 2);
        audiotest::WriteBytes(raw, bytes);
        const std::string py = "import numpy as np\n"
                               "x=np.fromfile('" +
                               raw +
                               "',dtype='<i2').astype(np.float64)\n"
                               "n=" +
                               std::to_string(k.n) + ";ov=" + std::to_string(k.overlap) +
                               ";l=len(x)\n"
                               "hop=n if ov==0 else n//2\n"
                               "f=(l//n) if ov==0 else (2*l//n)\n"
                               "r=(l-f*n if f<=5 else 0) if ov==0 else (l-f*hop if f<=2 else 0)\n"
                               "w=0.5*(1-np.cos(6.283185*np.arange(n)/(n-1)))\n"
                               "acc=np.zeros(n//2+1)\n"
                               "for k in range(f+(1 if r else 0)):\n"
                               "  a=k*hop; seg=x[a:a+n]\n"
                               "  if len(seg)<n: seg=np.resize(seg,n) if len(seg) else np.zeros(n)\n"
                               "  acc+=np.abs(np.fft.rfft(seg*w))\n"
                               "acc=np.maximum(acc,1)\n"
                               "d=f+r//n\n"
                               "acc=(acc/d if d else acc)/n*100\n"
                               "acc.astype('<f4').tofile('" +
                               want + "')\n";
        audiotest::WriteBytes(dir.file("a.py"), py);
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + dir.file("a.py") + "'"), 0);
        const std::string w = audiotest::ReadBytes(want);
        ASSERT_EQ(w.size(), (k.n / 2 + 1) * 4u);
        std::vector<float> expected(k.n / 2 + 1);
        std::memcpy(expected.data(), w.data(), w.size());

        std::vector<float> curve(k.n / 2 + 1, 0.0f);
        SpectrumSettings st;
        st.fftSize = k.n;
        st.overlap = k.overlap;
        AnalysisRange range{&s.si, 0, static_cast<int64_t>(x.size()), static_cast<int64_t>(x.size()), 1, 0};
        SpectrumLimits limits;
        ASSERT_EQ(AnalyseSpectrumToCurve(range, st, curve.data(), &limits, nullptr), ANALYSIS_DONE);
        for (int32_t b = 0; b <= k.n / 2; ++b)
            ASSERT_NEAR(curve[b], expected[b], 1e-4 * std::max(1.0f, std::fabs(expected[b])))
                << k.n << "/" << k.overlap << " bin " << b;
        // The display limits follow the curve over bins 1 .. N/2 - 3.
        const auto [lo, hi] = std::minmax_element(curve.begin() + 1, curve.begin() + k.n / 2 - 2);
        EXPECT_FLOAT_EQ(limits.maximum, *hi);
        EXPECT_FLOAT_EQ(limits.minimum, *lo);
    }
}

TEST_F(Analysis, SilenceFloatsAndTheSecondPassOfBothChannels) {
    // Silence over F whole frames: 100 / (F N) in every bin.
    TestSample quiet;
    Fill(quiet, std::vector<int16_t>(4096, 0));
    std::vector<float> curve(513, 0.0f);
    SpectrumSettings st;
    st.fftSize = 1024;
    AnalysisRange range{&quiet.si, 0, 4096, 4096, 1, 0};
    float frames = 0;
    ASSERT_EQ(AnalyseSpectrumToCurve(range, st, curve.data(), nullptr, &frames), ANALYSIS_DONE);
    EXPECT_EQ(frames, 4.0f);
    for (float v : curve)
        ASSERT_FLOAT_EQ(v, 100.0f / (4 * 1024));

    // A float stereo sample: left 0.25 full scale, right silent. Averaging both channels: the
    // first pass unscaled, the second divides the sum by 2F.
    std::vector<float> lr(2 * 4096);
    for (size_t i = 0; i < 4096; ++i)
        lr[2 * i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 64 * double(i) / 1024));
    TestSample stereo;
    FillFloat(stereo, lr, 2);
    std::vector<float> both(513, 0.0f);
    st.averaging = 3;
    st.noScaling = true;
    AnalysisRange left{&stereo.si, 0, 4096, 4096, 2, 0}, right{&stereo.si, 0, 4096, 4096, 2, 1};
    ASSERT_EQ(AnalyseSpectrumToCurve(left, st, both.data(), nullptr, nullptr), ANALYSIS_DONE);
    st.noScaling = false;
    ASSERT_EQ(AnalyseSpectrumToCurve(right, st, both.data(), nullptr, nullptr), ANALYSIS_DONE);
    // The Hann frame of a bin-centred sine of amplitude A has |X| = A N / 4 at its bin.
    const double a = 0.25 * 32768 * 1024 / 4 * 4; // four frames of the left channel
    EXPECT_NEAR(both[64], (a + 1) / 8 / 1024 * 100, 0.01 * a / 8 / 1024 * 100);
}

TEST_F(Analysis, NoiseSpectrumTellsOfShortSamplesAndAnalysesThemAllTheSame) {
    struct Case {
        int32_t n;
        size_t length;
        const char* message; // null: nothing told
    };
    const Case cases[] = {
        {2048, 1500, "Enregistrez un échantillon de bruit plus long."},
        {4096, 3000, "sélectionnez une résolution plus faible."},
        {1024, 3000, nullptr},
    };
    for (const Case& k : cases) {
        TestSample s;
        Fill(s, Noise(k.length, 10000, 4));
        testsupport::ShownMessages shown;
        std::vector<float> analysis(k.n / 2, 123.0f);
        SpectrumSettings st;
        st.fftSize = k.n;
        st.noScaling = true; // cleared first, then summed
        AnalysisRange range{&s.si, 0, static_cast<int64_t>(k.length), static_cast<int64_t>(k.length), 1, 0};
        SpectrumLimits limits{5, 6};
        ASSERT_EQ(AnalyseNoiseSpectrum(range, st, analysis.data(), &limits), ANALYSIS_DONE) << k.n;
        EXPECT_EQ(shown.Contains(k.message ? k.message : "échantillon"), k.message != nullptr) << k.n;
        // One frame of noise of amplitude 10000 sums to far more than the 123 it held.
        const float top = *std::max_element(analysis.begin(), analysis.end());
        EXPECT_GT(top, 10000.0f) << k.n;
        // Curve source 1: the limits start afresh from the spectrum over bins 5 .. N/2 - 1.
        EXPECT_FLOAT_EQ(limits.maximum, *std::max_element(analysis.begin() + 5, analysis.end())) << k.n;
        EXPECT_FLOAT_EQ(limits.minimum, *std::min_element(analysis.begin() + 5, analysis.end())) << k.n;
    }
    TestSample s;
    Fill(s, Noise(4096, 100, 1));
    AnalysisRange range{&s.si, 0, 4096, 4096, 1, 0};
    EXPECT_EQ(AnalyseNoiseSpectrum(range, SpectrumSettings{}, nullptr, nullptr), ANALYSIS_NO_POINTER);
}

TEST_F(Analysis, FrameFloorPowerOfKnownPeaks) {
    // Magnitudes 10 everywhere, peaks of 100 at bins 200 and 300, 2 at bin 250: the floor point
    // 5.92 at bin 250, a line from 0.1 at bin 0, constant 12 * 0.12328 from bin 250 on.
    const int32_t n = 2048, half = n / 2;
    auto make = [&](const std::vector<std::pair<int, float>>& marks) {
        std::vector<float> f(n + 2, 0.0f);
        for (int b = 0; b <= half; ++b)
            f[2 * b] = 10;
        for (auto [b, m] : marks)
            f[2 * b] = m;
        CcsFftInverse(f.data(), n);
        return f;
    };
    std::vector<float> work(3 * (half + 1)), power(half + 1);
    std::vector<float> frame = make({{200, 100}, {300, 100}, {250, 2}});
    FrameFloorPower(frame.data(), n, power.data(), work.data());
    auto expect = [&](int b, double a, double floor) {
        const double p = a * a;
        EXPECT_NEAR(power[b], p * std::max(0.0, 1 - floor / a), 1e-3 * p + 1e-3) << b;
    };
    expect(100, 10, 12 * (0.1 + 5.82 * 100 / 250));
    expect(200, 100, 12 * (0.1 + 5.82 * 200 / 250));
    expect(400, 10, 12 * 0.12328);
    expect(0, 10, 1.2);
    // One peak only, or a frame too short for peaks: the powers pass unchanged.
    struct Case {
        int32_t n;
        std::vector<std::pair<int, float>> marks;
    };
    for (const Case& k : {Case{2048, {{200, 100}}}, Case{256, {{100, 100}, {120, 100}}}}) {
        std::vector<float> f(k.n + 2, 0.0f);
        for (int b = 0; b <= k.n / 2; ++b)
            f[2 * b] = 10;
        for (auto [b, m] : k.marks)
            f[2 * b] = m;
        std::vector<float> spectrum = f;
        CcsFftInverse(f.data(), k.n);
        std::vector<float> w(3 * (k.n / 2 + 1)), pw(k.n / 2 + 1);
        FrameFloorPower(f.data(), k.n, pw.data(), w.data());
        for (int b = 0; b <= k.n / 2; ++b)
            ASSERT_NEAR(pw[b], spectrum[2 * b] * spectrum[2 * b], 1e-2) << k.n << " " << b;
    }
}

TEST_F(Analysis, NoisePrintFollowsTheNoiseAndRefusesBadInput) {
    // A hum of 1 kHz (bin 46 at 44.1 kHz, N = 2048) over quiet noise: the print stands out at
    // the hum and stays far lower elsewhere; silence gives a print of zeros.
    const size_t len = 44100 * 2;
    std::vector<int16_t> x = Noise(len, 300, 3);
    for (size_t i = 0; i < len; ++i)
        x[i] = static_cast<int16_t>(x[i] + 6000 * std::sin(2 * M_PI * 1000 * double(i) / 44100));
    TestSample s;
    Fill(s, x);
    for (int32_t mode : {3, 4, 10, 7, 5}) {
        std::vector<float> print(1024, 0.0f);
        ASSERT_EQ(AnalyseNoisePrint(&s.si, 2048, mode, len, len, 1, 0, print.data()), ANALYSIS_DONE) << mode;
        const int hum = static_cast<int>(std::lround(1000.0 * 2048 / 44100));
        float top = 0;
        int at = 0;
        for (int b = 0; b < 1024; ++b)
            if (print[b] > top)
                top = print[b], at = b;
        EXPECT_NEAR(at, hum, 1) << mode;
        EXPECT_GT(top, 20 * print[600]) << mode;
        for (float v : print)
            ASSERT_TRUE(std::isfinite(v) && v >= 0);
    }
    TestSample quiet;
    Fill(quiet, std::vector<int16_t>(20000, 0));
    std::vector<float> zero(1024, 0.0f);
    ASSERT_EQ(AnalyseNoisePrint(&quiet.si, 2048, 3, 20000, 20000, 1, 0, zero.data()), ANALYSIS_DONE);
    for (float v : zero)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(AnalyseNoisePrint(nullptr, 2048, 3, 100, 100, 1, 0, zero.data()), ANALYSIS_BAD_ARGUMENTS);
    EXPECT_EQ(AnalyseNoisePrint(&quiet.si, 1000, 3, 100, 100, 1, 0, zero.data()), ANALYSIS_BAD_ARGUMENTS);
    EXPECT_EQ(AnalyseNoisePrint(&quiet.si, 2048, 3, 100, 100, 1, 30000, zero.data()), ANALYSIS_NO_POINTER);
}

TEST_F(Analysis, FrameBlocksThroughSampleMemory) {
    // Reading: a negative offset gives leading zeros, floats scale to the 16-bit scale, reading
    // past the end gives zeros. Writing: limits and gain, nothing outside the range.
    TestSample f;
    FillFloat(f, {0.5f, -0.25f, 0.125f, 1.0f});
    FrameSource src;
    src.first = &f.si;
    src.length = 4;
    std::vector<float> frames(8 * 2, -1.0f);
    EXPECT_EQ(ReadFrameBlock(nullptr, src, 0, 8, -2, true, true), 8 * 4);
    ReadFrameBlock(frames.data(), src, 0, 8, -2, true, true);
    const float want[8] = {0, 0, 16384, -8192, 4096, 32768, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(frames[i], want[i]) << i;

    TestSample s;
    Fill(s, std::vector<int16_t>(10, 7));
    FrameDestination d;
    d.first = &s.si;
    d.length = 10;
    d.validStart = 3;
    const std::vector<float> out = {40000, 0, -40000, 0, 1000, 0, 2000, 0, 3000, 0, 4000, 0};
    ASSERT_TRUE(WriteFrameBlock(out.data(), d, 0, 6, 2, true, -6.0f, false));
    // Frames 0..5 at positions 2..7; position 2 lies before the valid start.
    const int32_t expected[10] = {7, 7, 7, -20047, 501, 1002, 1503, 2004, 7, 7};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ValueAt(s, i), expected[i]) << i;
    ASSERT_TRUE(WriteFrameBlock(out.data(), d, 0, 1, 8, true, 0.0f, false));
    EXPECT_EQ(ValueAt(s, 8), 32767);
    // Memory destinations of 16 bits keep -32767.
    int16_t mem[4] = {};
    FrameDestination m;
    m.memory = mem;
    ASSERT_TRUE(WriteFrameBlock(out.data(), m, 0, 2, 0, false, 0.0f, false));
    EXPECT_EQ(mem[0], 32767);
    EXPECT_EQ(mem[2], -32767);
    float table[256][2] = {};
    table[0][0] = 1, table[0][1] = 10;
    table[1][0] = 2, table[1][1] = 0;
    EXPECT_NEAR(AverageTableGain(table), 20.0 / 256, 1e-6);
}

} // namespace

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxCleaning.h"
#include "AudioEffects/SpectralEngine.h"
#include "DspNew/CompoundEngineAccess.h"

namespace {

TEST_F(Analysis, TheCompoundLearnsItsNoisePrintFromASample) {
    // The noise-print manager of the compound asks the engine's analysis for one print a channel
    // and stores them as the denoiser's "NBQKanal1" and "NBQKanal2".
    spectral::RegisterSpectralEngineServices();
    IAudioEffect* effect = CreateAudioEffect(203, nullptr, 0, nullptr);
    auto* c = dynamic_cast<CCompoundDenoisDehiss*>(effect);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->CreateFXObject(), 1);
    ASSERT_NE(c->GetEngine(), nullptr);
    ::SpectralEngine* record = c->GetEngine();
    ::CDSP1* manager = record->GetNoisePrintManager();
    ASSERT_NE(manager, nullptr);
    // Stereo: hum on the left, quiet noise on the right.
    std::vector<int16_t> x(2 * 44100);
    std::vector<int16_t> hiss = Noise(44100, 200, 2);
    for (size_t i = 0; i < 44100; ++i) {
        x[2 * i] = static_cast<int16_t>(5000 * std::sin(2 * M_PI * 1000 * double(i) / 44100));
        x[2 * i + 1] = hiss[i];
    }
    TestSample s;
    Fill(s, x, 2);
    EXPECT_FALSE(manager->LearnNoisePrintFrom(nullptr, nullptr));
    ASSERT_TRUE(manager->LearnNoisePrintFrom(&s.si, nullptr));
    std::vector<float> left(2049), right(2049);
    IAudioEffect* denoiser = c->FindDenoiser();
    ASSERT_NE(denoiser, nullptr);
    ASSERT_GT(::ReadEffectFloats(denoiser, 11, left.data(), 2049), 1000);
    ASSERT_GT(::ReadEffectFloats(denoiser, 12, right.data(), 2049), 1000);
    const auto top = std::max_element(left.begin(), left.begin() + 1024) - left.begin();
    EXPECT_NEAR(top, 46, 1);
    EXPECT_GT(left[46], 10 * *std::max_element(right.begin(), right.begin() + 1024));
    // Without the engine's services nothing is learned and the prints stay.
    ::SetSpectralEngineServices(nullptr);
    EXPECT_FALSE(manager->LearnNoisePrintFrom(&s.si, nullptr));
    std::vector<float> again(2049);
    ::ReadEffectFloats(denoiser, 11, again.data(), 2049);
    EXPECT_EQ(again, left);
    effect->Release();
}

} // namespace
