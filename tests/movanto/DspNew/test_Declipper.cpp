// The declipper engine: the cubic fill, the monotony window, clip runs through the trackers, the
// look-ahead limiter and the whole stream at its fixed delay, under the real-time checker; a
// sox-clipped sine beside ffmpeg's adeclip and sox's stats.
#include "DspNew/Declipper.h"

#include "TestSupport.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace spectral;

constexpr double kPi = 3.14159265358979323846;

TEST(DeclipFill, CubicThroughFourPointsAndParabolaThroughThree) {
    struct Case {
        float px[4], py[4];
        double a, b, c, d; // expected y = a + b t + c t^2 + d t^3
    };
    // y = 2 - t + 0.5 t^2 + 0.25 t^3 sampled at the points; and a repeated point: the parabola.
    auto cubic = [](double t) { return 2 - t + 0.5 * t * t + 0.25 * t * t * t; };
    auto parabola = [](double t) { return 1 + 3 * t - 0.5 * t * t; };
    const Case cases[] = {
        {{-3, -1, 7, 10},
         {float(cubic(-3)), float(cubic(-1)), float(cubic(7)), float(cubic(10))},
         2,
         -1,
         0.5,
         0.25},
        {{-3, -1, 10, 10},
         {float(parabola(-3)), float(parabola(-1)), float(parabola(10)), float(parabola(10))},
         1,
         3,
         -0.5,
         0},
    };
    for (const Case& k : cases) {
        float v[10];
        CubicFill(v, 10, k.px, k.py);
        for (int i = 0; i < 10; ++i) {
            const double want = k.a + k.b * i + k.c * i * i + k.d * i * i * i;
            EXPECT_NEAR(v[i], want, 1e-3 * (1 + std::fabs(want))) << i;
        }
    }
}

TEST(DeclipFill, MonotonicReturnPassesOrShiftsTheWindow) {
    struct Case {
        float window[3];
        float x, reference;
        int32_t order, result;
        float after[3];
    };
    const Case cases[] = {
        {{900, 500, 0}, 100, 1, 2, 1, {900, 500, 100}}, // falling towards zero above it
        {{900, 500, 0}, 600, 1, 2, 0, {500, 600, 600}}, // not falling: shifts
        {{-900, -500, 0}, -100, -1, 2, 1, {-900, -500, -100}},
        {{-900, -500, 0}, -600, -1, 2, 0, {-500, -600, -600}},
        {{5, 7, 0}, 9, 0, 2, 1, {5, 7, 9}}, // no reference sign: passes
        {{0, 0, 0}, 300, 1, 0, 1, {300, 0, 0}},
    };
    for (const Case& k : cases) {
        float w[20] = {k.window[0], k.window[1], k.window[2]};
        EXPECT_EQ(IsMonotonicReturn(k.x, k.reference, w, k.order), k.result) << k.x;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(w[i], k.after[i]) << k.x << " " << i;
    }
}

// A run of `run` samples at +level between a rising and a falling good part; the tracker's
// repair length.
int32_t RepairOf(const std::vector<float>& x, const ClipSettings& s, std::vector<float>* fill) {
    ClipTracker t;
    fill->assign(kMaxRunSamples, 0);
    int32_t last = 0;
    for (float v : x) {
        const int32_t n = ClipTrackerStep(t, v, s, fill->data());
        if (n)
            last = n;
    }
    return last;
}

std::vector<float> ClippedSine(int32_t n, double period, double amplitude, float clip) {
    std::vector<float> x(n);
    for (int32_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(
            std::clamp(amplitude * std::sin(2 * kPi * i / period), -double(clip), double(clip)));
    return x;
}

TEST(DeclipRuns, RunsRepairOnlyWhenLongEnoughSameSignedAndShort) {
    ClipSettings s;
    s.threshold = 20000;
    s.windowOrder = 1;
    s.repairMode = 0;
    std::vector<float> fill;
    struct Case {
        const char* what;
        std::vector<float> x;
        int32_t minimumRun;
        bool repaired;
    };
    // A half sine of 200 samples, clipped at 20000 from 30000: about 60 samples above the level.
    const std::vector<float> sine = ClippedSine(100, 200, 30000, 20001);
    std::vector<float> longRun(1200, 20001);
    longRun.insert(longRun.begin(), {0, 5000, 10000, 15000});
    longRun.insert(longRun.end(), {15000, 10000, 5000, 0, 0});
    std::vector<float> flipped = {0, -100, 20001, 20001, 20001, 20001, 15000, 9000, 1000, 0};
    const Case cases[] = {
        {"clipped half sine", sine, 2, true},
        {"shorter than the minimum run", sine, 90, false},
        {"a run of 1000 or more", longRun, 2, false},
        {"first clipped value of the other sign", flipped, 2, false},
    };
    for (const Case& k : cases) {
        s.minimumRun = k.minimumRun;
        EXPECT_EQ(RepairOf(k.x, s, &fill) > 0, k.repaired) << k.what;
    }
}

TEST(DeclipRuns, RepairModesClassifyFlatAndRoundedTops) {
    // A digital clip (a flat top at full scale) against a rounded top beyond the level (an
    // analogue overload): mode 0 repairs both, mode 1 only flat runs, mode 2 also runs whose top
    // is flat within 1 % of their peak.
    std::vector<float> flat = {0, 8000, 16000, 24000};
    flat.insert(flat.end(), 20, 32767.0f);
    flat.insert(flat.end(), {24000, 16000, 8000, 0, 0});
    const std::vector<float> rounded = ClippedSine(100, 200, 30000, 40000); // never flattened
    struct Case {
        const char* what;
        const std::vector<float>* x;
        int32_t mode;
        bool repaired;
    };
    const Case cases[] = {
        {"flat, mode 0", &flat, 0, true},        {"flat, mode 1", &flat, 1, true},
        {"flat, mode 2", &flat, 2, true},        {"rounded, mode 0", &rounded, 0, true},
        {"rounded, mode 1", &rounded, 1, false}, {"rounded, mode 2", &rounded, 2, true},
    };
    std::vector<float> fill;
    for (const Case& k : cases) {
        ClipSettings s;
        s.threshold = 20000;
        s.windowOrder = 1;
        s.minimumRun = 2;
        s.repairMode = k.mode;
        EXPECT_EQ(RepairOf(*k.x, s, &fill) > 0, k.repaired) << k.what;
    }
}

TEST(DeclipRuns, TheFillFollowsTheSineItCut) {
    // A sine of period 400 at 30000 clipped at 24000: the cubic through the samples around each
    // clipped top comes far closer to the sine than the flat top.
    ClipSettings s;
    s.threshold = 23990;
    s.windowOrder = 1;
    s.repairMode = 0;
    const int32_t n = 200;
    std::vector<float> x = ClippedSine(n, 400, 30000, 24000);
    ClipTracker t;
    std::vector<float> fill(kMaxRunSamples);
    int64_t at = 0;
    int32_t length = 0;
    for (int32_t i = 0; i < n && !length; ++i) {
        length = ClipTrackerStep(t, x[i], s, fill.data());
        at = i;
    }
    ASSERT_GT(length, 20);
    double flat = 0, repaired = 0;
    for (int32_t i = 0; i < length; ++i) {
        const int64_t k = at - length + i;
        const double truth = 30000 * std::sin(2 * kPi * k / 400.0);
        flat += std::pow(truth - x[k], 2);
        repaired += std::pow(truth - fill[i], 2);
    }
    EXPECT_LT(repaired, flat / 10) << "flat " << flat << " repaired " << repaired;
}

TEST(DeclipLimiter, SineSilenceAndClick) {
    DynamicsRecord r;
    DynamicsConfigure(r);
    DynamicsSetup(r, 0, 44100);
    DynamicsReset(r);
    EXPECT_NEAR(r.table[0], 0.98855, 1e-5);
    EXPECT_EQ(r.table[1], 1.0f);
    EXPECT_EQ(DynamicsDelay(r), kLimiterSpan);
    // A 0 dBFS sine (stereo) stays at the ceiling.
    const int32_t frames = 44100;
    std::vector<float> x(frames * 2);
    for (int32_t i = 0; i < frames; ++i)
        x[2 * i] = x[2 * i + 1] = static_cast<float>(32767 * std::sin(2 * kPi * 440 * i / 44100.0));
    std::vector<float> y = x;
    ASSERT_TRUE(win32::RunRealTime("limiter", [&] {
        for (int32_t f = 0; f < frames; f += 512)
            DynamicsProcessBlock(r, y.data() + 2 * f, std::min(512, frames - f), 2, true);
        return true;
    }));
    float top = 0;
    for (float v : y)
        top = std::max(top, std::fabs(v));
    EXPECT_LE(top, 32392.5f);
    EXPECT_GT(top, 32000.0f);

    // Silence: the gain stays 1 and the signal only moves by the delay.
    DynamicsReset(r);
    std::vector<float> quiet(4000, 0.0f);
    quiet[3000] = 1000;
    DynamicsProcessBlock(r, quiet.data(), 4000, 1, true);
    EXPECT_EQ(r.gain, 1.0);
    EXPECT_EQ(quiet[3000], 0.0f);
    EXPECT_FLOAT_EQ(quiet[3000 + DynamicsDelay(r)], 1000.0f);

    // A lone full-scale click among quiet samples is brought down before it leaves the ring:
    // the output stage sees it the look-ahead earlier, so even the click itself stays below.
    DynamicsReset(r);
    std::vector<float> click(6000, 100.0f);
    click[3000] = 32767;
    DynamicsProcessBlock(r, click.data(), 6000, 1, true);
    const int32_t out = 3000 + DynamicsDelay(r);
    EXPECT_LE(click[out], 32392.5f);
    EXPECT_LT(click[out - r.lookAhead / 2], 100.0f); // the gain already falls ahead of it
}

// Runs a stream through the engine in blocks; the output.
std::vector<int16_t> Stream(DeclipperEngine& e, std::vector<int16_t> x, int32_t channels,
                            const DeclipSettings& s, int32_t block = 1024) {
    const int32_t frames = static_cast<int32_t>(x.size()) / channels;
    for (int32_t f = 0; f < frames; f += block) {
        const int32_t n = std::min(block, frames - f);
        EXPECT_TRUE(win32::RunRealTime("declip block", [&] {
            return e.DeclipBlock(x.data() + static_cast<size_t>(f) * channels, n, channels, false, s,
                                 nullptr);
        }));
    }
    return x;
}

TEST(DeclipStream, BypassInverseAndLongRunsKeepTheFixedDelay) {
    const int32_t frames = 20000;
    std::vector<int16_t> x(frames * 2);
    std::vector<double> truth(frames);
    for (int32_t i = 0; i < frames; ++i) {
        truth[i] = 40000 * std::sin(2 * kPi * i / 441.0);
        x[2 * i] = static_cast<int16_t>(std::clamp(truth[i], -32767.0, 32767.0));
        x[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * kPi * i / 100.0));
    }
    // A run of 1500 samples at full scale on the left: no clip the declipper can mend.
    for (int32_t i = 10000; i < 11500; ++i)
        x[2 * i] = 32767;
    struct Case {
        const char* what;
        int32_t bypass, inverse, limiter;
    };
    const Case cases[] = {{"bypass", 1, 0, 1}, {"processed", 0, 0, 0}, {"inverse", 0, 1, 1}};
    const double gain = std::pow(10.0, -7 / 20.0);
    for (const Case& k : cases) {
        DeclipperEngine e;
        DeclipSettings s;
        s.bypass = k.bypass;
        s.inverse = k.inverse;
        s.limiter = k.limiter;
        s.outputLevel = -7;
        s.repairMode = 0;
        const std::vector<int16_t> y = Stream(e, x, 2, s);
        for (int32_t i = 0; i < kDeclipLatency; ++i)
            ASSERT_EQ(y[2 * i], 0) << k.what << " " << i;
        double clippedError = 0, repairedError = 0;
        for (int32_t i = kDeclipLatency; i < frames; ++i) {
            const int32_t j = i - kDeclipLatency;
            const int32_t in = x[2 * j], out = y[2 * i], right = y[2 * i + 1];
            if (k.bypass) {
                ASSERT_EQ(out, in) << i;
                ASSERT_EQ(right, x[2 * j + 1]) << i;
                continue;
            }
            if (k.inverse) {
                ASSERT_EQ(right, 0) << i; // nothing was removed from the unclipped channel
                continue;
            }
            ASSERT_NEAR(right, x[2 * j + 1] * gain, 1.0) << i;
            if (j >= 10000 && j < 11500) {
                ASSERT_NEAR(out, in * gain, 1.0) << "long run " << i;
            } else if (j < 9000 || j > 12500) {
                clippedError += std::pow(truth[j] - in, 2);
                repairedError += std::pow(truth[j] * gain - out, 2);
            }
        }
        if (k.inverse)
            EXPECT_GT(e.RepairedRuns(), 10);
        if (!k.bypass && !k.inverse)
            EXPECT_LT(repairedError, clippedError * gain * gain / 16)
                << "12 dB under the clipped input's error";
    }
}

TEST(DeclipStream, HolderRefusesPartFramesAndRestartsOnLayout) {
    SpectralEngineHolder* h = SpectralEngineHolder::CreateDeclipper(44100);
    ASSERT_NE(h, nullptr);
    DeclipSettings s;
    std::vector<int16_t> x(101, 1234);
    EXPECT_EQ(h->ProcessBlock(x.data(), 101 * 2 - 1, 0, s, nullptr), 0);
    EXPECT_EQ(h->ProcessBlock(x.data(), 3 * 2, 2, s, nullptr), 0); // 1.5 stereo frames
    EXPECT_EQ(x[0], 1234);
    EXPECT_EQ(h->ProcessBlock(nullptr, 8, 0, s, nullptr), 0);
    std::vector<float> f(200, 0.25f);
    DeclipLevels levels;
    EXPECT_EQ(h->ProcessBlock(f.data(), 800, 1 | 2, s, &levels), 1);
    EXPECT_EQ(f[0], 0.0f); // delayed
    EXPECT_NEAR(levels.input, 20 * std::log10(8192 / 32767.0), 0.01);
    f.assign(200, std::nanf(""));
    EXPECT_EQ(h->ProcessBlock(f.data(), 800, 1, s, &levels), 1);
    for (float v : f)
        EXPECT_TRUE(std::isfinite(v));
    delete h;
}

} // namespace

namespace {

TEST(DeclipStream, UnclippedAudioPassesSampleEqualWithTheDefaults) {
    // Noise under the clipping level, with the limiter on and unity output: the input, late.
    std::vector<int16_t> x(2 * 30000);
    uint32_t seed = 1;
    for (auto& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 22000);
    }
    for (int32_t channels : {1, 2}) {
        DeclipperEngine e;
        DeclipSettings s;
        s.outputLevel = 0;
        const std::vector<int16_t> y = Stream(e, x, channels, s, 700);
        const size_t lag = static_cast<size_t>(kDeclipLatency) * channels;
        for (size_t i = lag; i < x.size(); ++i)
            ASSERT_EQ(y[i], x[i - lag]) << channels << " " << i;
        EXPECT_EQ(e.RepairedRuns(), 0);
    }
}

} // namespace

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

template <typename T> std::vector<T> Raw(const std::string& path) {
    const std::string b = Bytes(path);
    std::vector<T> v(b.size() / sizeof(T));
    std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    return v;
}

double RmsDb(const std::vector<double>& e) {
    double s = 0;
    for (double v : e)
        s += v * v;
    return 10 * std::log10(s / static_cast<double>(e.size()) + 1e-30);
}

// sox clips a 440 Hz sine raised by 6 dB into 16 bits; the float sine it came from, at the scale
// of the samples sox did not clip, is the truth.
// Repair mode 0, output -7 dB, limiter off: the error against the sine at -7 dB lies 25 dB under
// its level and 12 dB under the clipped input's; ffmpeg's adeclip on the same file is printed
// beside. With the limiter on, sox's stats see no peak above -0.1 dBFS.
TEST(DeclipOutside, SoxClippedSineBesideAdeclipAndSoxStats) {
    testsupport::ScopedTempDir dir;
    const std::string clip = dir.file("clip.wav"), clipRaw = dir.file("clip.raw"),
                      exact = dir.file("exact.f32");
    ASSERT_EQ(testsupport::RunCommand("sox -D -n -r 44100 -b 16 '" + clip +
                                      "' synth 5 sine 440 gain +6 2>/dev/null"),
              0);
    ASSERT_EQ(testsupport::RunCommand("sox -D '" + clip + "' -t raw -e signed -b 16 '" + clipRaw + "'"), 0);
    ASSERT_EQ(testsupport::RunCommand("sox -D -n -r 44100 -t raw -e floating-point -b 32 '" + exact +
                                      "' synth 5 sine 440"),
              0);
    const std::vector<int16_t> x = Raw<int16_t>(clipRaw);
    const std::vector<float> truth = Raw<float>(exact);
    ASSERT_EQ(x.size(), truth.size());
    ASSERT_GT(x.size(), 100000u);
    const double gain = std::pow(10.0, -7 / 20.0);
    // The scale from the float sine to the 16-bit one, fitted on the samples sox did not clip.
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) < 20000) {
            sxy += truth[i] * x[i];
            sxx += double(truth[i]) * truth[i];
        }
    const double scale = sxy / sxx;
    ASSERT_GT(scale, 32768.0); // the 16-bit sine is the louder one
    auto errors = [&](const std::vector<int16_t>& y, size_t lag) {
        std::vector<double> ours, clipped, ref;
        for (size_t i = 5000; i + lag < y.size() - 5000; ++i) {
            const double want = truth[i] * scale * gain;
            ours.push_back(y[i + lag] - want);
            clipped.push_back(x[i] * gain - want);
            ref.push_back(want);
        }
        return std::array<double, 3>{RmsDb(ours), RmsDb(clipped), RmsDb(ref)};
    };
    DeclipperEngine e;
    DeclipSettings s;
    s.repairMode = 0;
    s.outputLevel = -7;
    s.limiter = 0;
    const std::vector<int16_t> y = Stream(e, x, 1, s);
    const auto [ours, clipped, level] = errors(y, kDeclipLatency);
    // ffmpeg's declipper on the clipped file, scaled alike.
    const std::string adeclip = dir.file("adeclip.raw");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + clip +
                                      "' -af adeclip,volume=-7dB -f s16le '" + adeclip + "'"),
              0);
    const auto [theirs, clipped2, level2] = errors(Raw<int16_t>(adeclip), 0);
    std::printf("error under the sine: ours %.1f dB, adeclip %.1f dB, clipped input %.1f dB\n", level - ours,
                level2 - theirs, level - clipped);
    EXPECT_GE(level - ours, 25.0);
    EXPECT_GE(clipped - ours, 12.0);

    // The limiter on: the restored peaks at 0 dB output stay under -0.1 dBFS.
    DeclipperEngine limited;
    s.limiter = 1;
    s.outputLevel = 0;
    const std::vector<int16_t> z = Stream(limited, x, 1, s);
    const std::string out = dir.file("out.raw"), outWav = dir.file("out.wav");
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(z.data()), std::streamsize(z.size() * 2));
    ASSERT_EQ(
        testsupport::RunCommand("sox -D -t raw -r 44100 -e signed -b 16 -c 1 '" + out + "' '" + outWav + "'"),
        0);
    std::string stats;
    ASSERT_EQ(testsupport::RunCommand("sox '" + outWav + "' -n stats 2>&1", &stats), 0);
    const size_t at = stats.find("Pk lev dB");
    ASSERT_NE(at, std::string::npos) << stats;
    const double peak = std::atof(stats.c_str() + at + 9);
    EXPECT_LE(peak, -0.1) << stats;
    int16_t top = 0;
    for (int16_t v : z)
        top = std::max<int16_t>(top, static_cast<int16_t>(std::abs(v)));
    EXPECT_LE(top, 32392);
}

} // namespace

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDeclipper.h"
#include "DspNew/CompoundEngineAccess.h"

namespace {

// The declipper effect over the engine services: after the play start its blocks allocate
// nothing and take no lock (10,000 blocks under the real-time checker), a clipped stretch is
// repaired, and the sound comes out at the delay the effect reports.
TEST(DeclipEffect, BlocksAfterThePlayStartRunUnderTheRealTimeRules) {
    spectral::RegisterSpectralEngineServices();
    auto* d = dynamic_cast<CAEDeclipper*>(CreateAudioEffect(193, nullptr, 0, nullptr));
    ASSERT_NE(d, nullptr);
    d->SetActive(true);
    ASSERT_EQ(d->SetProperty(11, FORMAT_STEREO16), 0);
    d->SetParameterValueById(DECLIP_OUTPUT_LEVEL_SCALE, -6, false, true);
    ASSERT_EQ(d->UserGlobalPlayStart(), 0);
    const int32_t frames = 256, blocks = 10000;
    std::vector<int16_t> block(2 * frames);
    int64_t at = 0;
    bool ok = true;
    for (int32_t k = 0; k < blocks && ok; ++k) {
        for (int32_t f = 0; f < frames; ++f, ++at) {
            const double v = 45000 * std::sin(2 * M_PI * double(at) / 300.0);
            block[2 * f] = block[2 * f + 1] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
        }
        ok = win32::RunRealTime("declipper effect", [&] {
            return d->UserSynchronCalc(block.data(), static_cast<int32_t>(block.size() * 2), nullptr) == 0;
        });
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(d->UserGetPreviewOffsetInSamples(), kDeclipLatency);
    EXPECT_GT(d->GetEngineHolder()->Engine()->GetRepairedRuns(), 1000);
    // The restored tops stand above the clipped level at -6 dB.
    int16_t top = 0;
    for (int16_t v : block)
        top = std::max<int16_t>(top, static_cast<int16_t>(std::abs(v)));
    EXPECT_GT(top, 32767 * std::pow(10.0, -6 / 20.0) * 1.15);
    d->Release();
    ::SetSpectralEngineServices(nullptr);
}

} // namespace
