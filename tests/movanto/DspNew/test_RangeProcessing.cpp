// Offline range processing: block geometry, identity through the cross-faded blocks, nothing
// written outside the range, cancelling, the static filter, and the denoiser run over a range
// with the program's own noise print beside sox's noisered.
#include "../audio/samples/AudioSampleFixture.h"

#include "DspNew/RangeProcessing.h"
#include "DspNew/SpectralEngine.h"
#include "DspNew/SpectrumAnalysis.h"

#include <cmath>
#include <random>

namespace {

using namespace spectral;
using audiotest::TestSample;

class Range : public audiotest::SampleBaseTest {
protected:
    void Fill(TestSample& s, const std::vector<int16_t>& values) {
        s.Memory(static_cast<int64_t>(values.size()), 16, 1);
        VPointer* p = CreateVPointer(&s.si, 0, VP_READ | VP_WRITE, 2, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        for (int16_t v : values)
            WriteSampleFromFloat(p, v);
        FreeVPointer(p, __FILE__, __LINE__);
    }
    std::vector<int16_t> Values(TestSample& s) {
        std::vector<int16_t> v(static_cast<size_t>(s.si.si_Size));
        VPointer* p = CreateVPointer(&s.si, 0, VP_READ, 2, __FILE__, __LINE__);
        for (auto& x : v)
            x = static_cast<int16_t>(ReadSampleAs16(p));
        FreeVPointer(p, __FILE__, __LINE__);
        return v;
    }
    void TearDown() override {
        SetContinueFlag(1);
        audiotest::SampleBaseTest::TearDown();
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

TEST(RangeGeometry, HopsStartsAndCounts) {
    struct Case {
        int32_t mode;
        int64_t start, length;
        int32_t hop, fade;
        int64_t first, blocks;
    };
    const Case cases[] = {
        {0, 0, 10000, 1792, 256, -1792, (int64_t)((1.5 * 2048 + 10000) * 1.25 / 2048)},
        {1, 5000, 10000, 1536, 512, 5000 - 1536, (int64_t)((1.5 * 2048 + 10000) * 1.5 / 2048)},
        {2, 10000, 10000, 1024, 1024, 7952, 2 * (10000 + 4096) / 2048},
    };
    for (const Case& k : cases) {
        BlockGeometry g;
        ASSERT_TRUE(MakeBlockGeometry(k.mode, 2048, k.start, k.length, &g));
        EXPECT_EQ(g.hop, k.hop) << k.mode;
        EXPECT_EQ(g.fade, k.fade) << k.mode;
        EXPECT_EQ(g.firstStart, k.first) << k.mode;
        EXPECT_EQ(g.blocks, k.blocks) << k.mode;
        // The blocks reach past the range's end.
        EXPECT_GE(g.firstStart + g.blocks * g.hop, k.start + k.length) << k.mode;
    }
    BlockGeometry g;
    EXPECT_FALSE(MakeBlockGeometry(3, 2048, 0, 100, &g));
}

TEST_F(Range, BlocksPassTheRangeUnchangedAndWriteNothingOutside) {
    const std::vector<int16_t> x = Noise(30000, 20000, 9);
    struct Case {
        int32_t mode;
        int64_t start, length;
    };
    // A range in the middle, one from sample 0, one ending 100 samples before the end.
    const Case cases[] = {
        {0, 0, 12000}, {1, 5000, 10000}, {2, 10000, 10000}, {2, 19900, 10000}, {0, 3001, 26899}};
    for (const Case& k : cases) {
        TestSample s;
        Fill(s, x);
        RangeJob j;
        j.sample = &s.si;
        j.start = k.start;
        j.length = k.length;
        j.sampleLength = 30000;
        j.mode = k.mode;
        ASSERT_EQ(ProcessRangeBlocks(j, nullptr, nullptr), RANGE_DONE) << k.mode;
        const std::vector<int16_t> y = Values(s);
        for (int64_t i = 0; i < 30000; ++i) {
            if (i < k.start || i >= k.start + k.length)
                ASSERT_EQ(y[i], x[i]) << k.mode << " outside " << i;
            else
                ASSERT_NEAR(y[i], x[i], 1) << k.mode << " inside " << i;
        }
    }
}

TEST_F(Range, FilterHalvesAndCancelKeepsWhatWasWritten) {
    const std::vector<int16_t> x = Noise(20000, 20000, 4);
    TestSample s;
    Fill(s, x);
    std::vector<float> gains(1025, 0.5f);
    StaticFilter f{gains.data()};
    RangeJob j;
    j.sample = &s.si;
    j.start = 2000;
    j.length = 15000;
    j.sampleLength = 20000;
    j.mode = 2;
    ASSERT_EQ(ProcessRangeBlocks(j, StaticFilterFrame, &f), RANGE_DONE);
    std::vector<int16_t> y = Values(s);
    for (int64_t i = 2000; i < 17000; ++i)
        ASSERT_NEAR(y[i], x[i] * 0.5, 1.01) << i;
    // Cancelled before the first block: nothing changes, and the caller is told.
    SetContinueFlag(0);
    EXPECT_EQ(ProcessRangeBlocks(j, StaticFilterFrame, &f), RANGE_CANCELLED);
    EXPECT_EQ(Values(s), y);
    SetContinueFlag(1);
    // Bad input: no sample, a range of nothing, an FFT size that is no power of two.
    RangeJob bad = j;
    bad.sample = nullptr;
    EXPECT_EQ(ProcessRangeBlocks(bad, nullptr, nullptr), RANGE_BAD_ARGUMENTS);
    bad = j;
    bad.length = 0;
    EXPECT_EQ(ProcessRangeBlocks(bad, nullptr, nullptr), RANGE_BAD_ARGUMENTS);
    bad = j;
    bad.fftSize = 1000;
    EXPECT_EQ(ProcessRangeBlocks(bad, nullptr, nullptr), RANGE_BAD_ARGUMENTS);
}

TEST_F(Range, CancelMidRunKeepsTheWrittenBlocksAndFloatSamplesKeepTheirScale) {
    // The user cancels during the run (the frame callback clears the flag at its sixth frame):
    // the blocks written before stay halved, the rest of the range is as it was.
    const std::vector<int16_t> x = Noise(40000, 20000, 6);
    TestSample s;
    Fill(s, x);
    struct Halve {
        int32_t frames = 0;
    } state;
    auto halve = [](float* frame, int32_t n, void* context) {
        auto* h = static_cast<Halve*>(context);
        if (++h->frames == 6)
            SetContinueFlag(0);
        for (int32_t i = 0; i < n; ++i)
            frame[i] *= 0.5f;
    };
    RangeJob j;
    j.sample = &s.si;
    j.start = 0;
    j.length = 40000;
    j.sampleLength = 40000;
    j.mode = 2;
    EXPECT_EQ(ProcessRangeBlocks(j, halve, &state), RANGE_CANCELLED);
    SetContinueFlag(1);
    const std::vector<int16_t> y = Values(s);
    // Blocks start at -2048 every 1024: the sixth (start 3072) was the last one written.
    for (int64_t i = 0; i < 3072; ++i)
        ASSERT_NEAR(y[i], x[i] * 0.5, 1.01) << i;
    for (int64_t i = 4096; i < 40000; ++i)
        ASSERT_EQ(y[i], x[i]) << i;

    // A float sample: read on the 16-bit scale and written back on its own.
    TestSample f;
    f.Memory(8192, 32, 1);
    {
        VPointer* p = CreateVPointer(&f.si, 0, VP_READ | VP_WRITE, 4, __FILE__, __LINE__);
        for (int i = 0; i < 8192; ++i)
            WriteSampleFromFloat(p, 0.5f * static_cast<float>(std::sin(0.01 * i)));
        FreeVPointer(p, __FILE__, __LINE__);
    }
    std::vector<float> gains(1025, 0.5f);
    StaticFilter filter{gains.data()};
    RangeJob jf;
    jf.sample = &f.si;
    jf.start = 1000;
    jf.length = 6000;
    jf.sampleLength = 8192;
    jf.mode = 1;
    ASSERT_EQ(ProcessRangeBlocks(jf, StaticFilterFrame, &filter), RANGE_DONE);
    VPointer* p = CreateVPointer(&f.si, 0, VP_READ, 4, __FILE__, __LINE__);
    for (int i = 0; i < 8192; ++i) {
        const float v = ReadSampleAsFloat(p);
        const float want = 0.5f * static_cast<float>(std::sin(0.01 * i)) * (i >= 1000 && i < 7000 ? 0.5f : 1.0f);
        ASSERT_NEAR(v, want, 1e-4) << i;
    }
    FreeVPointer(p, __FILE__, __LINE__);
}

TEST(RangeAnalysis, StretchOfTheSelectedRangeByCurveSource) {
    struct Case {
        int32_t source;
        int64_t start, length;
        double seconds;
        int64_t wantStart, wantLength;
    };
    const Case cases[] = {
        {1, 1000, 300000, 0, 1000, 300000},            // no seconds: the whole range
        {2, 1000, 300000, 0, 1000, 300000},
        {1, 1000, 300000, 2, 1000, 88200},             // two seconds at 44.1 kHz
        {2, 1000, 300000, 10, 1000, 150000},           // at most half the range
        {3, 1000, 300000, 2, 1000 + 300000 - 88200, 88200}, // the last 88200 samples
        {3, 0, 300000, 0, 150000, 150000},             // no seconds: the second half
    };
    for (const Case& k : cases) {
        const AnalysisStretch a = DialogAnalysisStretch(k.source, k.start, k.length, 44100, k.seconds);
        EXPECT_EQ(a.start, k.wantStart) << k.source << " " << k.seconds;
        EXPECT_EQ(a.length, k.wantLength) << k.source << " " << k.seconds;
    }
}

TEST_F(Range, AnalysisOfTooShortARangeTellsAndAnalysesNothing) {
    // 3000 samples: refused at N = 4096 (and at 2048 under 1536), analysed at N = 1024.
    TestSample s;
    Fill(s, Noise(3000, 10000, 8));
    struct Case {
        int32_t n;
        int64_t length;
        const char* message; // null: analysed
    };
    const Case cases[] = {
        {4096, 3000, "Please choose lower resolution or increase the lenght! "},
        {2048, 1500, "Sample or Range not long enough! Please increase the lenght! "},
        {2048, 3000, nullptr},
        {1024, 3000, nullptr},
    };
    for (const Case& k : cases) {
        testsupport::ShownMessages shown;
        RangeJob j;
        j.sample = &s.si;
        j.length = k.length;
        j.sampleLength = 3000;
        j.fftSize = k.n;
        std::vector<float> curve(k.n / 2 + 1, 0.0f);
        bool told = false;
        EXPECT_EQ(AnalyseRangeToCurve(j, 0, curve.data(), &told), 1) << k.n;
        EXPECT_EQ(told, k.message != nullptr) << k.n;
        if (k.message) {
            EXPECT_TRUE(shown.Contains(k.message)) << k.n;
            for (float v : curve)
                ASSERT_EQ(v, 0.0f); // nothing analysed
        } else {
            EXPECT_TRUE(shown.texts.empty()) << k.n;
            EXPECT_GT(*std::max_element(curve.begin(), curve.end()), 1.0f) << k.n;
        }
    }
}

double SnrDb(const std::vector<double>& clean, const std::vector<double>& y, size_t from, size_t to) {
    double s = 0, e = 0;
    for (size_t i = from; i < to; ++i) {
        s += clean[i] * clean[i];
        e += (y[i] - clean[i]) * (y[i] - clean[i]);
    }
    return 10 * std::log10(s / e);
}

// The SNR of y brought to the clean signal's level by least squares first (a level change of a
// fraction of a dB is no noise); `level` (may be null) receives y's level against it in dB.
double ScaledSnrDb(const std::vector<double>& clean, const std::vector<double>& y, size_t from, size_t to,
                   double* level = nullptr) {
    double cy = 0, yy = 0, cc = 0;
    for (size_t i = from; i < to; ++i) {
        cy += clean[i] * y[i];
        yy += y[i] * y[i];
        cc += clean[i] * clean[i];
    }
    std::vector<double> scaled(y);
    for (double& v : scaled)
        v *= yy > 0 ? cy / yy : 1.0;
    if (level)
        *level = 10 * std::log10(yy / cc);
    return SnrDb(clean, scaled, from, to);
}

TEST_F(Range, DenoiserWithItsOwnPrintBesideSoxNoisered) {
    // sox makes the fixture: white noise over 4 s, a 1 kHz tone from 1 s on. The print is taken
    // from the first second, the rest is cleaned offline; sox's noisered cleans the same with a
    // profile of the same lead.
    const std::string noise = dir.file("noise.wav"), tone = dir.file("tone.wav"),
                      mixed = dir.file("mixed.wav");
    const std::string fmt = " -r 44100 -c 1 -b 16 -e signed ";
    ASSERT_EQ(testsupport::RunCommand("sox -D -R -n" + fmt + "'" + noise + "' synth 4 whitenoise vol 0.05"),
              0);
    ASSERT_EQ(
        testsupport::RunCommand("sox -D -R -n" + fmt + "'" + tone + "' synth 3 sine 1000 vol 0.25 pad 1 0"),
        0);
    ASSERT_EQ(
        testsupport::RunCommand("sox -D -R -m -v 1 '" + tone + "' -v 1 '" + noise + "' '" + mixed + "'"), 0);
    const std::string lead = dir.file("lead.wav"), prof = dir.file("noise.prof"),
                      soxOut = dir.file("sox.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -D -R '" + mixed + "' '" + lead + "' trim 0 1"), 0);
    ASSERT_EQ(testsupport::RunCommand("sox -D -R '" + lead + "' -n noiseprof '" + prof + "'"), 0);
    ASSERT_EQ(
        testsupport::RunCommand("sox -D -R '" + mixed + "' '" + soxOut + "' noisered '" + prof + "' 0.21"),
        0);
    const std::vector<int32_t> m = audiotest::SoxValues(mixed), t = audiotest::SoxValues(tone),
                               so = audiotest::SoxValues(soxOut);
    ASSERT_EQ(m.size(), 4u * 44100);
    ASSERT_EQ(t.size(), m.size());
    std::vector<int16_t> x(m.size());
    std::vector<double> clean(m.size()), before(m.size()), soxY(m.size());
    for (size_t i = 0; i < m.size(); ++i) {
        x[i] = static_cast<int16_t>(m[i] >> 16);
        before[i] = x[i];
        clean[i] = t[i] / 65536.0;
        soxY[i] = i < so.size() ? so[i] / 65536.0 : 0.0; // noisered's output ends a little early
    }
    TestSample s;
    Fill(s, x);
    std::vector<float> print(1024 + 2, 0.0f);
    ASSERT_EQ(AnalyseNoisePrint(&s.si, 2048, 3, 44100, 44100, 1, 0, print.data()), ANALYSIS_DONE);

    SpectralEngine e;
    ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    e.settings.dehisserOff = 1;
    e.settings.filterOff = 1;
    e.settings.denoiserOff = 0;
    e.settings.denoiserMix = 40;
    e.settings.denoiserAmp = 70;
    e.settings.language = 0;
    e.settings.camcorder = 0;
    e.PublishCurve(CURVE_PRINT1, print.data(), 1026, 0.0f);
    ASSERT_TRUE(e.SetPrecisionMode(3));
    RangeJob j;
    j.sample = &s.si;
    j.start = 44100;
    j.length = 3 * 44100 - 5000;
    j.sampleLength = static_cast<int64_t>(x.size());
    ASSERT_EQ(ProcessRangeStream(j, e), RANGE_DONE);
    const std::vector<int16_t> y16 = Values(s);
    std::vector<double> y(y16.begin(), y16.end());
    // Outside the range nothing moved.
    for (size_t i = 0; i < x.size(); ++i)
        if (i < 44100 || i >= static_cast<size_t>(j.start + j.length))
            ASSERT_EQ(y16[i], x[i]) << i;
    const size_t from = 50000, to = static_cast<size_t>(j.start + j.length) - 1000;
    double level = 0;
    const double gainOurs = ScaledSnrDb(clean, y, from, to, &level) - SnrDb(clean, before, from, to);
    const double gainSox = ScaledSnrDb(clean, soxY, from, to) - SnrDb(clean, before, from, to);
    std::printf("SNR gain: ours %.1f dB, sox noisered %.1f dB; the tone's level %+.2f dB\n", gainOurs,
                gainSox, level);
    EXPECT_GE(gainOurs, 15.0);
    EXPECT_GE(gainOurs, gainSox - 1.0);
    EXPECT_LE(std::fabs(level), 1.0);
}

} // namespace
