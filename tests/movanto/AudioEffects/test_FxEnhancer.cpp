// The stereo enhancer and karaoke: the channel matrix against sox's remix, the full width against
// sox's oops, the 16-bit limits, the meters, the display mapping, the scope picture, bad input.
#include "FxTestSupport.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/FxEnhancer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

using namespace fxtest;

namespace {

// Gives the effect up through Release() instead of delete, so a failed ASSERT that leaves a test
// early still returns the reference.
struct EnhancerDeleter {
    void operator()(CEnhancer* e) const { e->Release(); }
};
using EnhancerPtr = std::unique_ptr<CEnhancer, EnhancerDeleter>;

// Prepares the effect at 48000 Hz first and then sets ids 0 to 5 in the order of v, so each id is
// an index into that array. Tests that later set a single id rely on this numbering: 1 and 2 are
// levels in dB, 3 and 4 the inversions, 5 the copy mode.
EnhancerPtr MakeEnhancer(int32_t format, float enhance, float left = 0, float right = 0, float invertL = 0,
                         float invertR = 0, float copy = 0) {
    EnhancerPtr e(new CEnhancer(true));
    Prepare(e.get(), format, 48000);
    const float v[6] = {enhance, left, right, invertL, invertR, copy};
    for (int32_t id = 0; id < 6; ++id)
        e->SetParameterValueById(id, v[id], true, false);
    return e;
}

// The result is interleaved, left at even and right at odd indices, so it holds frames * 2 values.
// The fixed seed repeats the same samples on each run, which keeps a failure reproducible.
std::vector<float> StereoNoise(size_t frames, float amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> v(frames * 2);
    for (float& x : v)
        x = u(rng);
    return v;
}

// Nine decimals keep the rounding of a coefficient within 5e-10, far below the 1e-6 that the remix
// comparison allows.
std::string Num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9f", v);
    return b;
}

} // namespace

TEST(Enhancer, OutputEqualsSoxRemixOfTheSameInput) {
    struct Case {
        float enhance, left, right, invL, invR, copy;
    } cases[] = {{0, 0, 0, 0, 0, 0},   {50, 0, 0, 0, 0, 0},  {140, 0, 0, 0, 0, 0},  {200, 0, 0, 0, 0, 0},
                 {140, -6, 3, 0, 0, 0}, {60, 0, -3, 1, 0, 0}, {170, 2, 0, 0, 1, 1}, {30, -1, -2, 0, 0, 2},
                 {120, 0, 0, 1, 1, 3}};
    // The largest matrix row in the table sums to about 2.42 (width 170, +2 dB, right inverted,
    // copy 1), so noise of 0.15 stays near 0.36 and does not reach full scale in sox.
    const std::vector<float> in = StereoNoise(20000, 0.15f, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enhance " << c.enhance << " copy " << c.copy);
        EnhancerPtr e = MakeEnhancer(STEREOFLOAT, c.enhance, c.left, c.right, c.invL, c.invR, c.copy);
        std::vector<float> ours = in;
        ASSERT_EQ(e->UserSynchronCalc(ours.data(), static_cast<int32_t>(ours.size() * 4), nullptr), 0);
        // The matrix from (L, R) to the outputs, from the published rule.
        const double w = 2.0 * c.enhance / 200.0 - 1.0, a = -w, k = 1.0 + w / 3.0;
        // For enhance 140 the rule above gives w = 0.4, a = -0.4 and k = 1.1333. A level of -6 dB
        // then makes gl 0.501, and an inversion only flips the sign of the gain.
        const double gl = std::pow(10.0, c.left / 20.0) * (c.invL > 0.5 ? -1 : 1);
        const double gr = std::pow(10.0, c.right / 20.0) * (c.invR > 0.5 ? -1 : 1);
        const int mode = static_cast<int>(c.copy);
        // Mode 1 feeds both sides from the left channel, mode 2 both from the right, mode 3 swaps
        // them, and mode 0 leaves each side its own.
        const int srcL = (mode == 2 || mode == 3) ? 1 : 0, srcR = (mode == 1 || mode == 3) ? 0 : 1;
        double m[2][2] = {{0, 0}, {0, 0}};
        // The gains belong to the side being fed, not to the channel it is fed from. When copying
        // makes srcL equal srcR, both terms of a row fall into one cell and must add up: mode 1
        // gives m[0][0] = k * (gl + a * gr) and leaves m[0][1] at 0.
        m[0][srcL] += k * gl;
        m[0][srcR] += k * a * gr;
        m[1][srcR] += k * gr;
        m[1][srcL] += k * a * gl;
        // The -m option keeps sox from scaling a mix by itself, so the volumes written here are
        // the whole matrix.
        const std::string remix = "remix -m 1v" + Num(m[0][0]) + ",2v" + Num(m[0][1]) + " 1v" + Num(m[1][0]) +
                                  ",2v" + Num(m[1][1]);
        testsupport::ScopedTempDir dir;
        std::string log;
        std::vector<float> sox = Sox(dir, in, 2, 48000, remix, &log);
        // The loop below indexes both vectors by the size of one, so a length mismatch has to stop
        // the test here.
        ASSERT_EQ(sox.size(), ours.size()) << log;
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, static_cast<double>(std::fabs(ours[i] - sox[i])));
        EXPECT_LT(worst, 1e-6) << remix;
    }
}

// At full width each output is the difference of the channels: what is centred cancels.
TEST(Enhancer, KaraokeCancelsCentredMaterialAsSoxOops) {
    std::vector<float> in = StereoNoise(10000, 0.2f, 5);
    for (size_t i = 0; i < in.size(); i += 2)
        in[i + 1] = in[i]; // centred
    // Here i counts samples, so the sine advances 0.02 radians per frame. This term is the only
    // difference between the channels and is what must remain after the subtraction.
    for (size_t i = 0; i < in.size(); i += 2)
        in[i] += 0.1f * std::sin(0.01f * static_cast<float>(i)); // and a side signal on the left
    // Width 200 gives w = 1, a = -1 and k = 4/3, so left becomes 4/3 (L - R) and right 4/3 (R -
    // L). The oops effect puts L - R on both channels, hence the minus sign in the second
    // comparison.
    EnhancerPtr e = MakeEnhancer(STEREOFLOAT, 200);
    std::vector<float> ours = in;
    ASSERT_EQ(e->UserSynchronCalc(ours.data(), static_cast<int32_t>(ours.size() * 4), nullptr), 0);
    testsupport::ScopedTempDir dir;
    std::string log;
    std::vector<float> oops = Sox(dir, in, 2, 48000, "oops", &log);
    ASSERT_EQ(oops.size(), ours.size()) << log;
    const float k = 1.0f + 1.0f / 3.0f;
    for (size_t i = 0; i < ours.size(); i += 2) {
        ASSERT_NEAR(ours[i], k * oops[i], 1e-6) << i;
        ASSERT_NEAR(ours[i + 1], -k * oops[i + 1], 1e-6) << i;
    }

    // Centred only: silence, and the meter reads 20 log10(1 / 32768).
    std::vector<float> centred(512, 0.5f);
    ASSERT_EQ(e->UserSynchronCalc(centred.data(), 2048, nullptr), 0);
    for (float x : centred)
        ASSERT_EQ(x, 0.0f);
    // The louder block processed earlier was never read from the meter, and its peak must not
    // linger in this reading.
    EXPECT_NEAR(e->GetParameterValueById(7), -90.309f, 1e-3f);

    // The karaoke effect: only width and levels, full width by default, the same presets.
    IAudioEffect* made = CreateAudioEffect(172, nullptr, 0, nullptr);
    ASSERT_NE(made, nullptr);
    // The cast gives null if the factory built another class for 172, which the next assertion
    // reports.
    auto* karaoke = dynamic_cast<CKaraoke*>(made);
    ASSERT_NE(karaoke, nullptr);
    EXPECT_EQ(karaoke->GetTypeId(), 172);
    EXPECT_EQ(karaoke->GetParameterCount(), 3);
    EXPECT_FLOAT_EQ(karaoke->GetParameterValueById(0), 140.0f); // the factory's "Wide"
    // At width 140 the answer is 0; the neutral width of 100 in the next test answers 1.
    EXPECT_EQ(karaoke->UpdateParameter(-1), 0);
    EXPECT_EQ(karaoke->GetCopyMode(), 0);
    // By the plain decibel rule -50 would leave a gain of 0.00316. The expected value is exactly
    // 0, so the low end of the level mutes.
    karaoke->SetParameterValueById(1, -50.0f, true, false);
    EXPECT_EQ(karaoke->GetLeftGain(), 0.0f);
    made->Release();
}

TEST(Enhancer, MembersFromParameters) {
    // Width 100 gives w = 0, a = 0 and k = 1, which is the identity matrix, so the effect counts
    // as switched off.
    EnhancerPtr e = MakeEnhancer(STEREOFLOAT, 100);
    EXPECT_FALSE(e->IsSwitchedOn());
    EXPECT_EQ(e->UpdateParameter(-1), 1);
    // The rows sit on the thresholds: an inversion needs more than 0.5, the copy mode is rounded
    // (1.4 to 1, 1.5 to 2), -100 dB mutes, and 6 dB is 10^0.3.
    struct Case {
        int32_t id;
        float value;
        float leftGain, rightGain;
        int32_t copy;
    } cases[] = {{3, 0.5f, 1, 1, 0},   {3, 0.51f, -1, 1, 0}, {4, 0.51f, 1, -1, 0}, {5, 1.4f, 1, 1, 1},
                 {5, 1.5f, 1, 1, 2},   {1, -100, 0, 1, 0},   {2, -100, 1, 0, 0},   {1, 6, 1.9952623f, 1, 0}};
    for (const Case& c : cases) {
        // A new effect for each row, so that a setting from an earlier one cannot hide a wrong
        // default.
        EnhancerPtr x = MakeEnhancer(STEREOFLOAT, 100);
        x->SetParameterValueById(c.id, c.value, true, false);
        EXPECT_FLOAT_EQ(x->GetLeftGain(), c.leftGain) << c.id << " " << c.value;
        EXPECT_FLOAT_EQ(x->GetRightGain(), c.rightGain) << c.id << " " << c.value;
        EXPECT_EQ(x->GetCopyMode(), c.copy) << c.id << " " << c.value;
    }
}

TEST(Enhancer, SixteenBitLimitsFloatUnlimitedAndMeters) {
    EnhancerPtr e = MakeEnhancer(STEREO16, 0); // "Mono": k = 2/3, a = 1
    int16_t v[4] = {32767, 32767, -32768, -32768};
    ASSERT_EQ(e->UserSynchronCalc(v, 8, nullptr), 0);
    // Without a limit 32767 would become 32767 * 2/3 * 2 = 43689. The limit is symmetric, so the
    // negative side stops at -32735 and not at -32768.
    EXPECT_EQ(v[0], 32735);
    EXPECT_EQ(v[1], 32735);
    EXPECT_EQ(v[2], -32735);

    EnhancerPtr f = MakeEnhancer(STEREOFLOAT, 0);
    float one[2] = {1.0f, 1.0f};
    ASSERT_EQ(f->UserSynchronCalc(one, 8, nullptr), 0);
    EXPECT_NEAR(one[0], 1.3333333f, 1e-6f);

    // Float peaks near full scale read as level 32763; beyond as trunc(p x 32767).
    struct Case {
        float peak;
        float dB;
    } cases[] = {{1.0005f, -0.00106f}, {1.002f, 0.01720f}, {0.5f, -6.0206f}};
    for (const Case& c : cases) {
        // Width 100 adds no gain and copy mode 1 sends the left sample to both sides, so both
        // meters see c.peak unchanged.
        EnhancerPtr g = MakeEnhancer(STEREOFLOAT, 100, 0, 0, 0, 0, 1); // copy mode 1: left to both
        // The quieter second frame checks that the peak of the first one survives to the end of
        // the block.
        float s[4] = {c.peak, 0.0f, 0.1f, 0.0f};
        ASSERT_EQ(g->UserSynchronCalc(s, 16, nullptr), 0);
        EXPECT_NEAR(g->GetParameterValueById(7), c.dB, 2e-4f) << c.peak;
        EXPECT_NEAR(g->GetParameterValueById(8), c.dB, 2e-4f) << c.peak;
    }
}

TEST(Enhancer, BadInputLeavesBufferAndMetersAlone) {
    std::vector<float> v(64, 0.3f);
    const std::vector<float> original = v;
    {
        EnhancerPtr e = MakeEnhancer(STEREOFLOAT, 100); // neutral: switched off
        EXPECT_EQ(e->UserSynchronCalc(v.data(), 256, nullptr), 0);
        EXPECT_EQ(v, original);
        EXPECT_FLOAT_EQ(e->GetParameterValueById(7), -100.0f);
    }
    EnhancerPtr e = MakeEnhancer(STEREOFLOAT, 140);
    // Three bytes are less than one stereo float frame, which takes eight.
    EXPECT_EQ(e->UserSynchronCalc(v.data(), 3, nullptr), -2);
    EXPECT_EQ(e->UserSynchronCalc(nullptr, 256, nullptr), -2);
    EnhancerPtr mono = MakeEnhancer(MONOFLOAT, 140);
    EXPECT_EQ(mono->UserSynchronCalc(v.data(), 256, nullptr), -2);
    EXPECT_EQ(v, original);
    EXPECT_FLOAT_EQ(mono->GetParameterValueById(7), -100.0f);

    // Host switch 1 stops frames only when it goes off during a block: off before the block (as
    // nothing in the program switches it on) or on throughout, the block is processed.
    IAudioHost* host = GetProgramAudioHost();
    // The host is shared by the program, so the old switch value is kept and put back at the end.
    // The loop uses EXPECT, not ASSERT, so that a failure still reaches the restore.
    const intptr_t before = host->GetHostSwitch(1);
    e->SetHost(host);
    for (int64_t state : {0, 1}) {
        host->SetHostSwitch(1, &state, 0, 0, 0);
        std::vector<float> w = original;
        EXPECT_EQ(e->UserSynchronCalc(w.data(), 256, nullptr), 0);
        EXPECT_NE(w, original) << state;
    }
    const int64_t restore = before;
    host->SetHostSwitch(1, &restore, 0, 0, 0);
}

TEST(Enhancer, DisplayMapping) {
    EnhancerPtr e = MakeEnhancer(STEREOFLOAT, 100, -3, -6);
    // Display 1 moves both levels together. Position 240 puts left at 6 dB, a rise of 9 from -3,
    // and right follows from -6 to 3, keeping the difference of 3 dB.
    EXPECT_EQ(e->NewDisplayHandle(1, 240), nullptr);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(1), 6.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(2), 3.0f);
    EXPECT_FLOAT_EQ(e->GetDisplayValue(1), 240.0f);
    // Positions run to 240, so 60 is a quarter of the width range: 0.25 * 200 = 50.
    e->NewDisplayHandle(0, 60);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(0), 50.0f);
    EXPECT_FLOAT_EQ(e->GetDisplayValue(0), 60.0f);
}

TEST(Enhancer, ScopeBlockAndPicture) {
    EnhancerPtr e = MakeEnhancer(STEREOFLOAT, 0); // mono: L = R
    e->AddInterfaceUser(4);
    e->SignalAllGraphicContexts();
    // The context has to be ready before the block is processed, as that block is the one read
    // back below.
    ASSERT_TRUE(e->IsGraphicContextReady(0));
    std::vector<float> v(2 * 100);
    for (size_t i = 0; i < 100; ++i)
        v[2 * i] = v[2 * i + 1] = static_cast<float>(i) / 200.0f;
    ASSERT_EQ(e->UserSynchronCalc(v.data(), static_cast<int32_t>(v.size() * 4), nullptr), 0);
    int32_t size = 0;
    auto* block = static_cast<int16_t*>(e->GetGraphicContextBuffer(0, 0, &size));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(size, 2048);
    // v now holds the output, 4/3 of the input. Frame 50 went in as 0.25, comes out as 0.3333 and
    // is stored as 10922. The 2048 bytes hold 512 such frames of two 16-bit values.
    EXPECT_EQ(block[2 * 50], static_cast<int16_t>(std::trunc(v[100] * 32768.0f)));
    EXPECT_EQ(block[2 * 100], 0); // beyond the processed frames: zeros
    EXPECT_EQ(block[1023], 0);

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 64;
    bi.bmiHeader.biHeight = -64;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so count() can walk the bitmap as one array of
    // 64 * 64 words.
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    auto count = [&] {
        int n = 0;
        for (int i = 0; i < 64 * 64; ++i)
            n += static_cast<uint32_t*>(bits)[i] != 0;
        return n;
    };
    RECT rc{0, 0, 64, 64};
    EXPECT_EQ(e->OnDrawGraphicContext(0, dc, &rc, block, size), -2);
    // A mono signal draws a vertical line through the centre column.
    int onCentre = 0, elsewhere = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (GetPixel(dc, x, y) == RGB(255, 10, 10))
                (x == 32 ? onCentre : elsewhere)++;
    EXPECT_GT(onCentre, 5);
    EXPECT_EQ(elsewhere, 0);
    const int drawn = count();
    RECT tiny{0, 0, 5, 64}; // half width 2: nothing drawn, no division by zero
    RECT flat{0, 0, 64, 1};
    // Both calls answer -2 just as the full picture did, so only the unchanged pixel count shows
    // that they drew nothing.
    EXPECT_EQ(e->OnDrawGraphicContext(0, dc, &tiny, block, size), -2);
    EXPECT_EQ(e->OnDrawGraphicContext(0, dc, &flat, block, size), -2);
    EXPECT_EQ(count(), drawn);
    EXPECT_EQ(e->OnDrawGraphicContext(0, nullptr, &rc, block, size), -3);
    EXPECT_EQ(e->OnDrawGraphicContext(0, dc, nullptr, block, size), -3);
    EXPECT_EQ(e->OnDrawGraphicContext(0, dc, &rc, nullptr, size), -3);
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    e->ReleaseInterface();
}
