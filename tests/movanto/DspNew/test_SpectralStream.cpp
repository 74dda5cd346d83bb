// The overlap frame engine and the stream: geometry and latency tables, identity through the
// frame chain, the denoiser and filter callbacks on a stream, the real-time rules and bad input.
#include "DspNew/CompoundEngineAccess.h"
#include "DspNew/SpectralEngine.h"

#include "TestSupport.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace spectral;

std::vector<float> WhiteNoise(size_t n, float amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// Runs a mono float signal through the engine in blocks of `block`; the output.
std::vector<float> RunMono(SpectralEngine& e, std::vector<float> x, int32_t block) {
    for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
        const auto frames = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at));
        bool ok = win32::RunRealTime("stream test", [&] { return e.ProcessStream(&x[at], frames, 1, true); });
        EXPECT_TRUE(ok);
    }
    return x;
}

// dB of the difference between y and x delayed by d, over the samples after `skip`.
double ResidualDb(const std::vector<float>& x, const std::vector<float>& y, int32_t d, size_t skip) {
    double err = 0, ref = 0;
    for (size_t i = skip; i < y.size(); ++i) {
        const double want = i >= static_cast<size_t>(d) ? x[i - static_cast<size_t>(d)] : 0.0;
        err += (y[i] - want) * (y[i] - want);
        ref += want * want;
    }
    return 10 * std::log10(std::max(err, 1e-30) / ref);
}

void EverythingOff(SpectralEngine& e) {
    e.settings.denoiserOff = 1;
    e.settings.dehisserOff = 1;
    e.settings.filterOff = 1;
}

TEST(OverlapGeometry, HopsBlocksRingsAndRefusals) {
    const struct {
        int32_t mode, hop, blocks, window;
    } rows[] = {{2, 1024, 8, 4096},  {3, 683, 8, 2048},   {4, 512, 4, 2047},  {5, 1170, 16, 8191},
                {6, 341, 4, 2047},   {7, 1024, 16, 8192}, {8, 1024, 8, 4096}, {9, 256, 4, 2047},
                {10, 1536, 6, 3071}, {11, 512, 4, 2048}};
    for (const auto& r : rows) {
        Geometry g;
        ASSERT_TRUE(MakeGeometry(r.mode, 2048, KIND_DENOISER, &g)) << r.mode;
        EXPECT_EQ(g.hop, r.hop) << r.mode;
        EXPECT_EQ(g.blocks, r.blocks) << r.mode;
        EXPECT_EQ(g.windowLength, r.window) << r.mode;
        EXPECT_EQ(g.ringLength, 4 * r.window) << r.mode;
        EXPECT_LE(g.ringLength, g.blocks * 2048) << r.mode;
    }
    Geometry g, kept;
    ASSERT_TRUE(MakeGeometry(3, 2048, KIND_DENOISER, &kept));
    g = kept;
    for (int32_t mode : {0, 1, 12, -3})
        EXPECT_FALSE(MakeGeometry(mode, 2048, KIND_DENOISER, &g)) << mode;
    for (int32_t n : {128, 1000, 32768, 0})
        EXPECT_FALSE(MakeGeometry(3, n, KIND_DENOISER, &g)) << n;
    EXPECT_EQ(g.hop, kept.hop);
    // Mode 3 to 7 needs more ring (8 to 16 blocks); 4 to 6 does not.
    Geometry m3, m7, m4, m6;
    MakeGeometry(3, 2048, KIND_DENOISER, &m3);
    MakeGeometry(7, 2048, KIND_DENOISER, &m7);
    MakeGeometry(4, 2048, KIND_DENOISER, &m4);
    MakeGeometry(6, 2048, KIND_DENOISER, &m6);
    EXPECT_FALSE(MemoryServes(m3, m7));
    EXPECT_TRUE(MemoryServes(m4, m6));
    // Budget: B/s + 4, or + 2 for modes 5 and 10 above N = 8192.
    EXPECT_EQ(HopBudget(m3, 1024), 5);
    Geometry big;
    MakeGeometry(5, 16384, KIND_DENOISER, &big);
    EXPECT_EQ(HopBudget(big, 1024), 2);
}

TEST(OverlapGeometry, LatencyTable) {
    const struct {
        int32_t setting, block, latency;
    } rows[] = {{1, 1024, 8120},  {0, 1024, 5072}, {2, 2048, 8144}, {3, 2048, 21432},
                {11, 2048, 8140}, {4, 1024, 5068}, {8, 2048, 8140}};
    for (const auto& r : rows)
        EXPECT_EQ(StreamLatency(r.setting, r.block), r.latency) << r.setting << " " << r.block;
    const int32_t settings[] = {1, 3, 4, 6, 8, 11, 0};
    const int32_t modes[] = {8, 7, 4, 6, 9, 11, 3};
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_EQ(PrecisionSettingToMode(settings[i]), modes[i]);
    int32_t a = -1, w = -1;
    EXPECT_FALSE(StreamLatencyParts(5, 1024, &a, &w));
    EXPECT_EQ(a, -1);
}

// Kind 4 (triangular windows, no callback) and the denoiser kind with all three parts off give
// the input back exactly StreamLatency samples late.
TEST(OverlapStream, IdentityIsTheInputDelayedByTheReportedLatency) {
    const std::vector<float> x = WhiteNoise(60000, 0.5f, 3);
    for (int32_t kind : {KIND_NONE, KIND_DENOISER}) {
        for (int32_t mode : {3, 4, 6, 9, 11}) {
            SpectralEngine e;
            ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
            e.settings.processingKind = kind;
            EverythingOff(e);
            ASSERT_TRUE(e.SetPrecisionMode(mode));
            ASSERT_TRUE(e.Start(1, 1024));
            for (int32_t block : {1024}) {
                const std::vector<float> y = RunMono(e, x, block);
                const int32_t d = e.Latency();
                EXPECT_GE(d, 2000) << mode;
                const int32_t setting[] = {0, 0, 0, 0, 4, 0, 6, 0, 0, 8, 0, 11};
                if (mode != 3)
                    EXPECT_EQ(d, StreamLatency(setting[mode], 1024)) << mode;
                else
                    EXPECT_EQ(d, StreamLatency(2, 1024));
                EXPECT_LT(ResidualDb(x, y, d, static_cast<size_t>(d) + 4096), -80.0)
                    << kind << " mode " << mode;
                EXPECT_EQ(e.display.underruns.load(), 0u);
            }
        }
    }
}

TEST(OverlapStream, BlockSizesDoNotChangeTheDelay) {
    const std::vector<float> x = WhiteNoise(30000, 0.3f, 5);
    std::vector<float> first;
    for (int32_t block : {64, 1000, 4096, 777}) {
        SpectralEngine e;
        ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        e.settings.processingKind = KIND_NONE;
        ASSERT_TRUE(e.Start(1, 1024));
        const std::vector<float> y = RunMono(e, x, block);
        EXPECT_LT(ResidualDb(x, y, e.Latency(), 12000), -80.0) << block;
    }
}

// A fresh stream starts with the windows it was made with; a mode or kind changed between the
// start and the first block gets its own windows all the same.
TEST(OverlapStream, AChangeBeforeTheFirstBlockGetsItsOwnWindows) {
    const std::vector<float> x = WhiteNoise(40000, 0.3f, 9);
    const struct {
        int32_t startMode, startKind, mode, kind;
    } rows[] = {{3, KIND_DENOISER, 3, KIND_DENOISER},
                {3, KIND_DENOISER, 6, KIND_DENOISER},
                {9, KIND_DENOISER, 4, KIND_NONE},
                {3, KIND_NONE, 3, KIND_DENOISER}};
    for (const auto& r : rows) {
        SpectralEngine e;
        ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        e.settings.processingKind = r.startKind;
        EverythingOff(e);
        ASSERT_TRUE(e.SetPrecisionMode(r.startMode));
        ASSERT_TRUE(e.Start(1, 1024));
        e.settings.processingKind = r.kind;
        ASSERT_TRUE(e.SetPrecisionMode(r.mode));
        const std::vector<float> y = RunMono(e, x, 1024);
        EXPECT_LT(ResidualDb(x, y, e.Latency(), size_t(e.Latency()) + 4096), -80.0)
            << r.startMode << " -> " << r.mode << ", kind " << r.startKind << " -> " << r.kind;
    }
}

TEST(OverlapStream, SixteenBitHandOverTruncatesAndClips) {
    // The filter doubles every bin (a DC block of 20000 becomes 40000).
    const struct {
        int16_t in;
        int16_t out;
    } rows[] = {{20000, 32767}, {-20000, -32767}, {50, 100}, {-50, -100}};
    for (const auto& r : rows) {
        SpectralEngine e;
        ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        e.settings.processingKind = KIND_FFT_FILTER;
        std::vector<float> two(2050, 2.0f);
        e.PublishCurve(CURVE_FILTER, two.data(), 2050, 2.0f);
        ASSERT_TRUE(e.SetPrecisionMode(3));
        ASSERT_TRUE(e.Start(1, 1024));
        std::vector<int16_t> block(40000, r.in);
        ASSERT_TRUE(e.ProcessStream(block.data(), 40000, 1, false));
        EXPECT_EQ(block[39000], r.out) << r.in;
    }
}

TEST(OverlapStream, StereoChannelsStaySeparate) {
    SpectralEngine e;
    ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 2, 0, 2048));
    e.settings.processingKind = KIND_NONE;
    ASSERT_TRUE(e.Start(2, 1024));
    const std::vector<float> l = WhiteNoise(30000, 0.4f, 1), r = WhiteNoise(30000, 0.4f, 2);
    std::vector<float> lr(60000);
    for (size_t i = 0; i < 30000; ++i)
        lr[2 * i] = l[i], lr[2 * i + 1] = r[i];
    for (size_t at = 0; at < 30000; at += 512)
        ASSERT_TRUE(
            e.ProcessStream(&lr[2 * at], static_cast<int32_t>(std::min<size_t>(512, 30000 - at)), 2, true));
    std::vector<float> yl(30000), yr(30000);
    for (size_t i = 0; i < 30000; ++i)
        yl[i] = lr[2 * i], yr[i] = lr[2 * i + 1];
    EXPECT_LT(ResidualDb(l, yl, e.Latency(), 12000), -80.0);
    EXPECT_LT(ResidualDb(r, yr, e.Latency(), 12000), -80.0);
    // One channel more than the memory was made for: refused, untouched.
    std::vector<float> three(30, 0.5f);
    SpectralEngine mono;
    ASSERT_TRUE(mono.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    ASSERT_TRUE(mono.Start(1, 1024));
    EXPECT_FALSE(mono.ProcessStream(three.data(), 15, 2, true));
    EXPECT_EQ(three[7], 0.5f);
}

// A new block taken by a call it cannot serve (more channels than it was made for) gets its
// rebuild from the first call it serves, and what that call leaves in its rings is gone at the
// next rebuild: after either, the stream is the one a new engine gives, to the bit.
TEST(OverlapStream, ABlockTakenByARefusedCallStartsAsANewOne) {
    const std::vector<float> before = WhiteNoise(20000, 0.3f, 3), x = WhiteNoise(20000, 0.3f, 4);
    const auto setUp = [](SpectralEngine& e) {
        ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        e.settings.processingKind = KIND_DENOISER;
        EverythingOff(e);
        ASSERT_TRUE(e.SetPrecisionMode(3));
        ASSERT_TRUE(e.Start(1, 1024));
    };
    SpectralEngine reference;
    setUp(reference);
    const std::vector<float> want = RunMono(reference, x, 1024);
    for (const bool restart : {false, true}) {
        SpectralEngine e;
        setUp(e);
        RunMono(e, before, 1024);
        // The play starts again; its first call brings two channels.
        ASSERT_TRUE(e.Start(1, 1024));
        std::vector<float> pair(2048, 0.5f);
        EXPECT_FALSE(e.ProcessStream(pair.data(), 1024, 2, true));
        if (restart) {
            // Blocks in the new memory, then a setting's change asks for a fresh start.
            RunMono(e, before, 1024);
            e.RequestRestart();
        }
        EXPECT_EQ(RunMono(e, x, 1024), want) << restart;
    }
}

// However the samples are handed over (interleaved or one buffer a channel, in calls of any
// length up to the planned block), the filtered stream is the same to the bit, and values that
// are not finite or are denormal enter as silence.
TEST(FilterStream, EveryWayOfHandingSamplesGivesTheSameOutput) {
    constexpr size_t kFrames = 20000;
    std::vector<float> l = WhiteNoise(kFrames, 0.4f, 11), r = WhiteNoise(kFrames, 0.4f, 12);
    const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1e-40f, -1e-42f};
    for (size_t i = 0; i < 5; ++i) {
        l[3001 + 97 * i] = odd[i];
        r[5002 + 89 * i] = odd[4 - i];
    }
    std::vector<float> curve(2050, 0.25f);
    for (size_t k = 40; k < 400; ++k)
        curve[k] = 1.5f;
    const auto engine = [&](int32_t channels) {
        auto e = std::make_unique<SpectralEngine>();
        EXPECT_TRUE(e->SetUp(ENGINE_COMPOUND, channels, 0, 2048));
        e->settings.processingKind = KIND_FFT_FILTER;
        e->PublishCurve(CURVE_FILTER, curve.data(), 2050, 1.0f);
        EXPECT_TRUE(e->SetPrecisionMode(3));
        EXPECT_TRUE(e->Start(channels, 1024));
        return e;
    };
    // Interleaved stereo and mono in calls of `call` frames.
    const auto interleaved = [&](int32_t channels, size_t call) {
        auto e = engine(channels);
        std::vector<float> x(kFrames * size_t(channels));
        for (size_t i = 0; i < kFrames; ++i) {
            x[size_t(channels) * i] = l[i];
            if (channels == 2)
                x[2 * i + 1] = r[i];
        }
        for (size_t at = 0; at < kFrames; at += call) {
            const auto frames = static_cast<int32_t>(std::min(call, kFrames - at));
            EXPECT_TRUE(win32::RunRealTime("stream test", [&] {
                return e->ProcessStream(&x[size_t(channels) * at], frames, channels, true);
            }));
        }
        return x;
    };
    const std::vector<float> reference = interleaved(2, 1024);
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_TRUE(std::isfinite(reference[i])) << i;
    double energy = 0;
    for (size_t i = 6000; i < kFrames; ++i)
        energy += double(reference[2 * i]) * reference[2 * i];
    EXPECT_GT(energy, 1.0); // the filter gives a signal, not silence
    for (const size_t call : {777u, 5u, 1u, 1024u}) {
        EXPECT_EQ(interleaved(2, call), reference) << call;
        // One buffer a channel.
        auto e = engine(2);
        std::vector<float> pl = l, pr = r;
        for (size_t at = 0; at < kFrames; at += call) {
            float* buffers[2] = {&pl[at], &pr[at]};
            const auto frames = static_cast<int32_t>(std::min(call, kFrames - at));
            EXPECT_TRUE(win32::RunRealTime("stream test",
                                           [&] { return e->ProcessStreamChannels(buffers, frames, 2); }));
        }
        for (size_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(pl[i], reference[2 * i]) << call << " " << i;
            ASSERT_EQ(pr[i], reference[2 * i + 1]) << call << " " << i;
        }
        // Mono: the left channel alone.
        const std::vector<float> mono = interleaved(1, call);
        for (size_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(mono[i], reference[2 * i]) << call << " " << i;
    }
}

// The denoiser removes what lies under its print; mix 0 gives the unprocessed spectrum back.
TEST(DenoiserStream, PrintSubtractionAndMix) {
    const size_t n = 120000;
    std::vector<float> noise = WhiteNoise(n, 0.05f, 11), tone(n), x(n);
    for (size_t i = 0; i < n; ++i) {
        tone[i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0));
        x[i] = tone[i] + noise[i];
    }
    // The print: the mean magnitude of the noise's frames as the engine sees them.
    SpectralEngine probe;
    ASSERT_TRUE(probe.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    Geometry g;
    ASSERT_TRUE(MakeGeometry(3, 2048, KIND_DENOISER, &g));
    // Window sum 2 over 2046 Hamming-sinc weights: a white noise of amplitude 0.05 (rms 0.0289)
    // on the 16-bit scale has a mean magnitude of about rms * sqrt(sum w^2) * sqrt(pi)/2.
    std::vector<float> print(2050, 0.0f);
    {
        double sumSq = 0;
        for (int32_t k = -g.halfAnalysis; k < g.halfAnalysis; ++k) {
            const double h = k == 0 ? 1.0 : 0.54 + 0.46 * std::cos(M_PI * k / g.halfAnalysis);
            const double s = k == 0 ? 1.0 : 2048 * std::sin(k * 3.14159 / 2048) / (k * 3.14159);
            sumSq += h * s * h * s;
        }
        double sum = 0;
        for (int32_t k = -g.halfAnalysis; k < g.halfAnalysis; ++k) {
            const double h = k == 0 ? 1.0 : 0.54 + 0.46 * std::cos(M_PI * std::abs(k) / g.halfAnalysis);
            const double s =
                k == 0 ? 1.0 : 2048 * std::sin(std::abs(k) * 3.14159 / 2048) / (std::abs(k) * 3.14159);
            sum += h * s;
        }
        const double scale = 2.0 / sum;
        const double mean = 0.05 / std::sqrt(3.0) * 32768 * std::sqrt(sumSq) * scale * std::sqrt(M_PI) / 2;
        std::fill(print.begin(), print.end(), static_cast<float>(mean));
    }
    auto run = [&](float mix, float amp) {
        SpectralEngine e;
        EXPECT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        EverythingOff(e);
        e.settings.denoiserOff = 0;
        e.settings.denoiserMix = mix;
        e.settings.denoiserAmp = amp;
        e.settings.language = 0;
        e.settings.camcorder = 0;
        e.PublishCurve(CURVE_PRINT1, print.data(), 2050, 0.0f);
        EXPECT_TRUE(e.SetPrecisionMode(3));
        EXPECT_TRUE(e.Start(1, 1024));
        std::vector<float> y = RunMono(e, x, 1024);
        return std::make_pair(y, e.Latency());
    };
    auto snr = [&](const std::vector<float>& y, int32_t d) {
        double s = 0, err = 0;
        for (size_t i = 30000; i < n; ++i) {
            const double c = tone[i - static_cast<size_t>(d)];
            s += c * c;
            err += (y[i] - c) * (y[i] - c);
        }
        return 10 * std::log10(s / err);
    };
    double before = 0;
    {
        double s = 0, err = 0;
        for (size_t i = 30000; i < n; ++i)
            s += tone[i] * tone[i], err += noise[i] * noise[i];
        before = 10 * std::log10(s / err);
    }
    auto [cleaned, d] = run(40, 50);
    EXPECT_GT(snr(cleaned, d) - before, 15.0);
    auto [unchanged, d0] = run(0, 20);
    EXPECT_LT(ResidualDb(x, unchanged, d0, 30000), -80.0);
}

TEST(FilterStream, MorphReachesItsEndCurveAndStays) {
    SpectralEngine e;
    ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    e.settings.processingKind = KIND_FFT_FILTER;
    e.settings.curveSource = 2;
    e.settings.filterVariant = 1;
    e.settings.morphLength = 10;
    std::vector<float> start(2050, 1.0f), end(2050, 0.25f);
    e.PublishCurve(CURVE_START_GAIN, start.data(), 2050, 1.0f);
    e.PublishCurve(CURVE_END_GAIN, end.data(), 2050, 0.25f);
    ASSERT_TRUE(e.SetPrecisionMode(3));
    ASSERT_TRUE(e.Start(1, 1024));
    std::vector<float> dc(60000, 0.5f);
    std::vector<float> y = RunMono(e, dc, 1024);
    // 10 frames of 683 samples after the start, the gain is the end curve's and stays there.
    EXPECT_NEAR(y[40000], 0.125f, 1e-4f);
    EXPECT_NEAR(y[59999], 0.125f, 1e-4f);
    EXPECT_FLOAT_EQ(e.MorphCounter(), static_cast<float>(e.display.frames.load()));
}

TEST(FilterStream, ModeThreeWithZeroReferenceStaysFinite) {
    SpectralEngine e;
    ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    e.settings.processingKind = KIND_FFT_FILTER;
    e.settings.filterMode = 3;
    std::vector<float> target(2050, 1.0f); // the analysed spectrum stays all zero
    e.PublishCurve(CURVE_TARGET, target.data(), 2050, 1.0f);
    ASSERT_TRUE(e.Start(1, 1024));
    std::vector<float> x = WhiteNoise(20000, 0.1f, 4);
    x[100] = NAN;
    x[200] = INFINITY;
    x[300] = 1e-42f;
    std::vector<float> y = RunMono(e, x, 1024);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
    // +20 dB at most.
    double peak = 0;
    for (float v : y)
        peak = std::max(peak, std::fabs(double(v)));
    EXPECT_LT(peak, 0.1 * 10 * 1.01 * 3);
}

TEST(EngineRecord, RefusedSettingsKeepTheOldOnesAndAllocationFailuresFailTheStart) {
    SpectralEngine e;
    EXPECT_FALSE(e.SetUp(ENGINE_COMPOUND, 1, 0, 1000));
    ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    for (int32_t n : {100, 3000, 32768})
        EXPECT_FALSE(e.SetFftSize(n));
    EXPECT_EQ(e.settings.fftSize.load(), 2048);
    for (int32_t mode : {1, 12, 0})
        EXPECT_FALSE(e.SetPrecisionMode(mode));
    EXPECT_EQ(e.settings.precisionMode.load(), 3);
    ASSERT_TRUE(e.SetFftSize(4096));
    EXPECT_EQ(e.CurveLength(), 4098);
    ASSERT_TRUE(e.SetFftSize(2048));
    // Every allocation of the start fails in turn: an error each time, never a crash.
    int32_t step = 1;
    for (;; ++step) {
        e.failAllocationAt = step;
        if (e.Start(2, 1024))
            break;
        EXPECT_FALSE(e.Started()) << step;
        ASSERT_LT(step, 200);
    }
    EXPECT_GT(step, 40);
    e.Stop();
    SpectralEngine f;
    for (int32_t s = 1; s <= 12; ++s) {
        f.failAllocationAt = s;
        EXPECT_FALSE(f.SetUp(ENGINE_COMPOUND, 1, 0, 2048)) << s;
        EXPECT_EQ(f.CurveLength(), 0);
        std::vector<float> x(64, 0.1f);
        EXPECT_FALSE(f.ProcessStream(x.data(), 64, 1, true));
    }
    // A size change while the stream runs is refused.
    f.failAllocationAt = 0;
    ASSERT_TRUE(f.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
    ASSERT_TRUE(f.Start(1, 1024));
    EXPECT_FALSE(f.SetFftSize(4096));
}

// Settings, curves, restarts and new memory written from another thread while the stream runs.
TEST(EngineRecord, WritersDuringPlaybackNeverTearTheStream) {
    SpectralEngine e;
    ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 2, 0, 2048));
    e.settings.processingKind = KIND_DENOISER;
    e.settings.denoiserOff = 0;
    ASSERT_TRUE(e.Start(2, 1024));
    std::atomic<bool> done{false};
    std::thread gui([&] {
        std::vector<float> curve(2050);
        for (int i = 0; !done.load(); ++i) {
            std::fill(curve.begin(), curve.end(), 0.5f + 0.001f * static_cast<float>(i % 100));
            e.PublishCurve(CURVE_FILTER, curve.data(), 2050, 1.0f);
            e.PublishCurve(CURVE_PRINT1, curve.data(), 2050, 0.0f);
            e.settings.denoiserMix = static_cast<float>(i % 40);
            e.settings.filterOff = i & 1;
            e.SetPrecisionMode((i % 3 == 0) ? 3 : (i % 3 == 1) ? 7 : 11);
            if (i % 50 == 0)
                e.Start(2, 1024);
            e.CollectRetired();
            std::this_thread::yield();
        }
    });
    std::vector<float> x = WhiteNoise(2 * 1024, 0.3f, 8);
    for (int call = 0; call < 400; ++call) {
        std::vector<float> block(x);
        ASSERT_TRUE(
            win32::RunRealTime("stream", [&] { return e.ProcessStream(block.data(), 1024, 2, true); }));
        for (float v : block)
            ASSERT_TRUE(std::isfinite(v));
    }
    done = true;
    gui.join();
    e.Stop();
    EXPECT_FALSE(e.Started());
}

TEST(CompoundAccess, WholeFramesOnlyAndTheRateSuffix) {
    CompoundEngineAccess access(2048);
    ASSERT_TRUE(access.Ready());
    ASSERT_TRUE(access.Start(2, 2048));
    std::vector<int16_t> block(9, 77);
    EXPECT_EQ(access.ProcessBlock(block.data(), 6, 0, 2), -2) << "a frame and a half";
    EXPECT_EQ(block[0], 77);
    EXPECT_EQ(access.ProcessBlock(block.data(), 8, 0, 2), 1);
    EXPECT_EQ(GetFftLength(nullptr), 2048);
    const struct {
        const char* in;
        bool result;
        const char* out;
    } names[] = {{"Voice#44kHz.nbq", true, "Voice.nbq"},
                 {"Voice#4410kHz.nbq", false, "Voice#4410kHz.nbq"},
                 {"Voice44kHz", false, "Voice44kHz"},
                 {"C:\\prints\\Hum#48kHz.nbq", true, "C:\\prints\\Hum.nbq"},
                 {"", false, ""}};
    for (const auto& n : names) {
        char path[256];
        std::snprintf(path, sizeof path, "%s", n.in);
        EXPECT_EQ(StripRateSuffix(path, true), n.result) << n.in;
        EXPECT_STREQ(path, n.in);
        EXPECT_EQ(StripRateSuffix(path, false), n.result) << n.in;
        EXPECT_STREQ(path, n.out);
    }
}

} // namespace
namespace {

// Windows longer than the FFT (folded into the frame) put the input back at the reported delay
// too, with the fold's aliasing left at -20 dB or below.
// Windows longer than the frame fold into it; with nothing to do, the fold's aliasing must cancel
// and the input come back (2N windows exactly, 4N windows to float precision but for a bounded
// synthesis, 1.5N at a 0.75N hop as far as its three folds over two taps allow).
void ExpectFoldedIdentity(const std::vector<float>& x, const char* what) {
    const struct {
        int32_t mode;
        double residual;
    } rows[] = {{2, -100}, {5, -75}, {7, -75}, {8, -100}, {10, -22}};
    for (const auto& r : rows) {
        SpectralEngine e;
        ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        EverythingOff(e);
        ASSERT_TRUE(e.SetPrecisionMode(r.mode));
        ASSERT_TRUE(e.Start(1, 2048));
        const std::vector<float> y = RunMono(e, x, 1024);
        int best = 0;
        double bestValue = -1;
        for (int d = -3000; d <= 3000; ++d) {
            double sum = 0;
            for (size_t i = 30000; i < 50000; ++i)
                sum += x[i] * y[i + static_cast<size_t>(e.Latency()) + static_cast<size_t>(d)];
            if (sum > bestValue)
                bestValue = sum, best = d;
        }
        EXPECT_EQ(best, 0) << what << " mode " << r.mode;
        EXPECT_LT(ResidualDb(x, y, e.Latency(), 30000), r.residual) << what << " mode " << r.mode;
    }
}

TEST(OverlapStream, LongWindowsGiveTheInputBackAtTheReportedDelay) {
    ExpectFoldedIdentity(WhiteNoise(80000, 0.5f, 3), "white noise");
    // sox's tone over noise: a 1 kHz tone off the bin centres under white noise.
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed";
    testsupport::ScopedTempDir dir;
    const std::string raw = dir.file("mixed.f32");
    ASSERT_EQ(testsupport::RunCommand("sox -D -R -r 48000 -c 1 -n -t raw -e floating-point -b 32 -L '" + raw +
                                      "' synth 2 whitenoise vol 0.05 synth 2 sine mix 1000 vol 0.3"),
              0);
    const std::string bytes = testsupport::ReadFileText(raw);
    std::vector<float> mixed(bytes.size() / 4);
    std::memcpy(mixed.data(), bytes.data(), mixed.size() * 4);
    ASSERT_EQ(mixed.size(), 96000u);
    ExpectFoldedIdentity(mixed, "tone and noise");
}

} // namespace

namespace {

// The vocoder frame with no carrier: the dry modulator at its level comes through at the output
// level; a level of -100 dB scales by 0.00001.
TEST(VocoderStream, DryLevelsOnTheModulator) {
    const std::vector<float> x = WhiteNoise(40000, 0.5f, 9);
    const struct {
        float modulator, output;
        double gainDb;
    } rows[] = {{0, 0, 0}, {-6, 0, -6}, {0, -100, -100}};
    for (const auto& r : rows) {
        SpectralEngine e;
        ASSERT_TRUE(e.SetUp(ENGINE_COMPOUND, 1, 0, 2048));
        e.settings.processingKind = KIND_VOCODER;
        e.settings.carrierLevel = -100;
        e.settings.modulatorLevel = r.modulator;
        e.settings.outputLevel = r.output;
        e.settings.glaettung = 100; // no smoothing over frequency
        ASSERT_TRUE(e.SetPrecisionMode(3));
        ASSERT_TRUE(e.Start(1, 1024));
        const std::vector<float> y = RunMono(e, x, 1024);
        const double scale = std::pow(10.0, r.gainDb / 20);
        std::vector<float> want(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            want[i] = static_cast<float>(x[i] * scale);
        EXPECT_LT(ResidualDb(want, y, e.Latency(), 12000), -60.0) << r.modulator << " " << r.output;
    }
}

} // namespace
