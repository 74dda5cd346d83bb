// The button animations on a clock the tests step: the level curve, stop and restart, and each
// effect's pixels.
#include "WOXDIB.h"
#include "WOXGUIAnimation.h"
#include "WOXGUIAnimationEffects.h"

#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The time in milliseconds that the animations see. It moves only when a test changes it, so
// levels can be checked exactly.
DWORD g_now = 0;
DWORD Now() {
    return g_now;
}

// A picture with its effect and snapshot buffers, as the button hands them over.
struct Buffers {
    int width, height;
    std::vector<uint8_t> output, effect, snapshot;
    // The picture is random but repeatable through its seed. The other two buffers get fixed
    // patterns that differ from it, so what Start or Step writes there can be told apart.
    Buffers(int w, int h, unsigned seed = 3) : width(w), height(h) {
        const size_t bytes = CGUIAnimation::ImageBytes(w, h, 24);
        output.resize(bytes);
        effect.resize(bytes, 0x55);
        snapshot.resize(bytes, 0x66);
        std::mt19937 rng(seed);
        for (auto& b : output)
            b = uint8_t(rng());
    }
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    size_t Stride() const { return (width * 3 + 3) / 4 * 4; }
    uint8_t* Pixel(std::vector<uint8_t>& v, int x, int y) { return v.data() + y * Stride() + x * 3; }
};

class GUIAnimation : public testing::Test {
protected:
    // Puts the test clock in place of the system's and keeps the former source for TearDown, so
    // that later tests get it back.
    void SetUp() override {
        g_now = 100000;
        previous = win32::SetTimeGetTimeSource(&Now);
    }
    void TearDown() override { win32::SetTimeGetTimeSource(previous); }
    win32::TimeSource previous = nullptr;
};

// Passes the buffers with the defaults most tests use: 500 ms for a fade and 0 for both effect
// parameters.
void Start(CGUIAnimation& animation, Buffers& b, DWORD duration = 500, int first = 0, int second = 0) {
    animation.Start(b.output.data(), b.effect.data(), b.snapshot.data(), b.width, b.height, duration, first,
                    second, 24);
}

} // namespace

TEST_F(GUIAnimation, LevelFadesInThenPulsesBetweenFullAndTheMinimum) {
    CFCAnimation animation;
    Buffers b(4, 2);
    Start(animation, b);
    // The level rises from 0 to 255 in one duration, then falls to 180 and climbs back in one
    // duration each. Division truncates the distance moved, so halfway down is 255 - 37 = 218 but
    // halfway up is 180 + 37 = 217.
    const struct {
        DWORD at;
        int level;
    } cases[] = {{0, 0},      {250, 127},  {499, 254},  {500, 255},  {750, 218},
                 {1000, 180}, {1250, 217}, {1500, 255}, {2500, 255}, {3000, 180}};
    for (const auto& c : cases) {
        g_now = 100000 + c.at;
        EXPECT_EQ(animation.CurrentLevel(), c.level) << c.at;
    }
    // The clock may wrap between start and now.
    g_now = 0xFFFFFF00u;
    Start(animation, b);
    // The unsigned difference between now and start stays right across the wrap: 256 ms to reach
    // zero and 150 after it.
    g_now += 0x100 + 150; // 406 ms later, across the wrap
    EXPECT_EQ(animation.CurrentLevel(), 406 * 255 / 500);
}

TEST_F(GUIAnimation, ZeroDurationCountsAsOneMillisecond) {
    CFCAnimation animation;
    Buffers b(3, 3);
    Start(animation, b, 0);
    EXPECT_EQ(animation.CurrentLevel(), 0);
    // With one millisecond per phase each tick ends one: full at 1, the minimum 180 at 2, and
    // after Stop the fade-out is over at the next tick.
    g_now += 1;
    EXPECT_EQ(animation.CurrentLevel(), 255);
    g_now += 1;
    EXPECT_EQ(animation.CurrentLevel(), 180);
    animation.Stop();
    g_now += 1;
    EXPECT_EQ(animation.CurrentLevel(), 0);
    EXPECT_TRUE(animation.Step());
}

TEST_F(GUIAnimation, StopFadesOutFromTheStopLevelAndStepReportsTheEnd) {
    CFCAnimation animation;
    Buffers b(5, 3);
    Start(animation, b);
    // 1136 ms are 500 of fade-in, 500 of falling and 136 of climbing.
    g_now += 1136; // on the way up from 180: 180 + 136 * 75 / 500 = 200
    ASSERT_EQ(animation.CurrentLevel(), 200);
    animation.Stop();
    EXPECT_TRUE(animation.IsStopping());
    // The fade-out falls at the pace of the fade-in, 255 per duration, but starts from the level
    // at the stop: 200 - 250 * 255 / 500 = 73. It reaches 0 after about 392 ms, before its full
    // duration is over.
    g_now += 250;
    EXPECT_EQ(animation.CurrentLevel(), 73);
    EXPECT_FALSE(animation.Step());
    g_now += 150;
    EXPECT_EQ(animation.CurrentLevel(), 0);
    // The Step that finds the level at 0 returns true and ends the stopping state. The frame count
    // covers the two Step calls, not the reads of CurrentLevel.
    EXPECT_TRUE(animation.Step());
    EXPECT_FALSE(animation.IsStopping());
    EXPECT_EQ(animation.GetFrameCount(), 2);
}

TEST_F(GUIAnimation, StartWhileFadingOutRestartsAfterTheFadeOut) {
    CFCAnimation animation;
    Buffers b(4, 4);
    Start(animation, b);
    // Taken after the first Start, which has already filled the snapshot with the shown picture.
    const std::vector<uint8_t> snapshot = b.snapshot;
    g_now += 600;
    animation.Step();
    animation.Stop();
    // A second start during the fade-out keeps the images (the shown pixels are mid-blend).
    Start(animation, b);
    EXPECT_TRUE(animation.IsRestartPending());
    EXPECT_EQ(b.snapshot, snapshot);
    g_now += 600;
    // The pending restart turns what would be the end into a fresh start, so Step returns false
    // and the new fade-in counts from this moment: 250 ms later the level is 127.
    EXPECT_FALSE(animation.Step()); // the end of the fade-out becomes a new fade-in
    EXPECT_FALSE(animation.IsRestartPending());
    EXPECT_FALSE(animation.IsStopping());
    EXPECT_EQ(animation.CurrentLevel(), 0);
    g_now += 250;
    EXPECT_EQ(animation.CurrentLevel(), 127);
    animation.Reset();
    EXPECT_FALSE(animation.IsStopping());
}

TEST_F(GUIAnimation, ColourSwapBlendMatchesNumpy) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    testsupport::ScopedTempDir dir;
    std::ofstream file(dir.file("fc.bin"), std::ios::binary);
    // The widths 7 and 33 give padded rows and 120 gives rows without padding; the times cover
    // fade-in and pulse.
    const struct {
        int width, height;
        DWORD at;
    } cases[] = {{120, 32, 0}, {120, 32, 130}, {7, 5, 499}, {7, 5, 1000}, {1, 1, 777}, {33, 9, 1600}};
    for (const auto& c : cases) {
        CFCAnimation animation;
        Buffers b(c.width, c.height, c.width + c.at);
        const std::vector<uint8_t> shown = b.output;
        g_now = 5000;
        Start(animation, b);
        // Start copies the shown picture into the snapshot, the unchanged source of the later
        // blends.
        EXPECT_EQ(b.snapshot, shown);
        g_now += c.at;
        animation.Step();
        // Each record is width, height and level as 32-bit integers, then snapshot and output with
        // their row padding. With the level stored, the script can check the blend apart from the
        // level curve.
        const int32_t head[3] = {c.width, c.height, animation.GetLevel()};
        file.write(reinterpret_cast<const char*>(head), sizeof head);
        file.write(reinterpret_cast<const char*>(b.snapshot.data()), std::streamsize(b.snapshot.size()));
        file.write(reinterpret_cast<const char*>(b.output.data()), std::streamsize(b.output.size()));
    }
    // Closing flushes the file before the script opens it.
    file.close();
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python +
                                          " " MOVANTO_SOURCE_DIR
                                          "/tests/movanto/WOXGuiLibraries/woxgui/animation_check.py " +
                                          dir.file("fc.bin"),
                                      &out),
              0)
        << out;
    EXPECT_NE(out.find("mismatches 0\n"), std::string::npos) << out;
}

TEST_F(GUIAnimation, FactoryMakesTheAnimationOfEachNumber) {
    // Numbers 3 and 5 share one class, and numbers outside the range, such as 0, 12 and -4, give
    // the fisheye.
    const struct {
        int number;
        const std::type_info& type;
    } cases[] = {
        {1, typeid(CFCAnimation)},      {2, typeid(CFisheyeAnimation)},  {3, typeid(CSparkleAnimation)},
        {5, typeid(CSparkleAnimation)}, {6, typeid(CContourAnimation)},  {7, typeid(CHueSatAnimation)},
        {8, typeid(CStarAnimation)},    {9, typeid(CLightSatAnimation)}, {10, typeid(CLightHueAnimation)},
        {11, typeid(CBlitAnimation)},   {0, typeid(CFisheyeAnimation)},  {12, typeid(CFisheyeAnimation)},
        {-4, typeid(CFisheyeAnimation)}};
    for (const auto& c : cases) {
        std::unique_ptr<CGUIAnimation> animation(CreateGUIAnimation(c.number));
        ASSERT_TRUE(animation);
        // typeid of the dereferenced pointer names the class actually made, not the base class.
        EXPECT_EQ(typeid(*animation), c.type) << c.number;
    }
    std::unique_ptr<CGUIAnimation> contour(CreateGUIAnimation(6));
    EXPECT_EQ(contour->GetPulseMinimum(), 0);
    EXPECT_EQ(contour->GetDuration(), 500u);
}

TEST_F(GUIAnimation, HlsShiftsAndTheirDefaults) {
    CHueSatAnimation hueSat;
    CLightSatAnimation lightSat;
    CLightHueAnimation lightHue;
    EXPECT_EQ(hueSat.GetHueShift(), -30);
    EXPECT_EQ(hueSat.GetSaturationShift(), -20);
    EXPECT_EQ(hueSat.GetLightnessShift(), 0);
    EXPECT_EQ(lightSat.GetLightnessShift(), -20);
    EXPECT_EQ(lightSat.GetSaturationShift(), 30);
    EXPECT_EQ(lightHue.GetLightnessShift(), 100);
    EXPECT_EQ(lightHue.GetHueShift(), -30);
    lightHue.SetParameters(40, -7);
    EXPECT_EQ(lightHue.GetLightnessShift(), 40);
    EXPECT_EQ(lightHue.GetHueShift(), -7);
    // The pair 0, 0 asks for the defaults, so the lightness shift returns to 100.
    lightHue.SetParameters(0, 0);
    EXPECT_EQ(lightHue.GetLightnessShift(), 100);

    // (hue, lightness, saturation) moved by a hue-and-saturation or a light-and-saturation pair.
    const struct {
        // The hue is stored in half degrees from 0 to 179, so a shift in degrees is halved first:
        // -30 moves 10 to -5, which wraps to 175. Lightness and saturation are shifted in full and
        // clamped to 0 to 255.
        bool light;
        int first, second;
        uint8_t in[3], out[3];
    } shifts[] = {
        {false, -30, 0, {10, 100, 100}, {175, 100, 100}}, // -15 wraps below 0
        {false, -31, 0, {10, 100, 100}, {175, 100, 100}}, // halves round toward zero
        {false, 60, 0, {170, 100, 100}, {20, 100, 100}},  // wraps past 179
        {false, 2, 300, {0, 100, 100}, {1, 100, 255}},    // saturation clamps at 255
        {true, 100, 0, {5, 200, 250}, {5, 255, 250}},     // lightness clamps at 255
        {true, -250, -251, {5, 200, 250}, {5, 0, 0}},     // and at 0
    };
    for (const auto& s : shifts) {
        std::unique_ptr<CHLSAnimation> a;
        if (s.light)
            a = std::make_unique<CLightSatAnimation>();
        else
            a = std::make_unique<CHueSatAnimation>();
        a->SetParameters(s.first, s.second);
        uint8_t p[3] = {s.in[0], s.in[1], s.in[2]};
        a->ShiftPixel(p);
        EXPECT_EQ(p[0], s.out[0]) << s.first << " " << s.second;
        EXPECT_EQ(p[1], s.out[1]) << s.first << " " << s.second;
        EXPECT_EQ(p[2], s.out[2]) << s.first << " " << s.second;
    }
}

TEST_F(GUIAnimation, HueShiftEffectAtFullLevel) {
    // Pure red (bytes in header order R, G, B) shifted by -120 hue: 0 - 60 -> 120 half degrees,
    // i.e. 240 degrees: blue. Saturation unchanged (second parameter 0 is not the default pair).
    CHueSatAnimation animation;
    Buffers b(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The red must be in place before Start, which takes its picture from the output
            // buffer.
            uint8_t* p = b.Pixel(b.output, x, y);
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    Start(animation, b, 500, -120, 0);
    g_now += 500;
    animation.Step();
    ASSERT_EQ(animation.GetLevel(), 255);
    const uint8_t* p = b.Pixel(b.output, 2, 1);
    // At level 255 the effect has weight 255 and the snapshot weight 1, out of 256. The old red
    // shrinks to 255 >> 8 = 0 and the new blue reaches 65025 >> 8 = 254; the tolerance of 1 allows
    // for rounding in the colour conversion.
    EXPECT_NEAR(p[0], 1 * 255 >> 8, 1);
    EXPECT_NEAR(p[1], 1 * 255 >> 8, 1);
    EXPECT_NEAR(p[2], 255 * 255 >> 8, 1);
    EXPECT_EQ(b.snapshot[0], 255); // the snapshot stays the picture
}

TEST_F(GUIAnimation, ContourDilatesAndFisheyeAndBlitHoldTheirLevel) {
    {
        CContourAnimation contour;
        Buffers b(5, 5);
        std::fill(b.output.begin(), b.output.end(), 0);
        b.Pixel(b.output, 2, 2)[1] = 200;
        Start(contour, b);
        // Start has already built the effect picture, before any Step: the single bright pixel has
        // spread to its eight neighbours, a block of 3 by 3.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(b.Pixel(b.effect, x, y)[1], std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 200 : 0);
        g_now += 1000;
        EXPECT_EQ(contour.CurrentLevel(), 0); // pulses down to nothing
    }
    {
        CFisheyeAnimation fisheye;
        Buffers b(20, 10);
        Start(fisheye, b);
        g_now += 1000; // the pulse would be at its minimum
        fisheye.Step();
        EXPECT_EQ(fisheye.GetLevel(), 255);
        EXPECT_NE(b.effect, b.snapshot); // the lens moved pixels
        fisheye.Stop();                  // from the level of the curve (180), not the one held
        // The fade starts at the curve's 180, so halfway it is at 180 - 127 = 53; from the held
        // 255 it would be 128.
        g_now += 250;
        fisheye.Step();
        EXPECT_EQ(fisheye.GetLevel(), 53);
    }
    // The first parameter is the mode. Mode 0 holds the level at 255, mode 1 pulses down to the
    // second parameter, and modes 2 and -1 finish on the first Step with the picture untouched.
    // Their level of -1 is not compared.
    const struct {
        int mode, second;
        bool endsAtOnce;
        int levelAt1000;
        int minimum;
    } blits[] = {
        {0, 0, false, 255, 180}, {1, 40, false, 40, 40}, {2, 0, true, -1, 0}, {-1, 0, true, -1, 180}};
    for (const auto& c : blits) {
        CBlitAnimation blit;
        Buffers b(6, 4);
        const std::vector<uint8_t> shown = b.output;
        Start(blit, b, 500, c.mode, c.second);
        EXPECT_EQ(blit.GetPulseMinimum(), c.minimum) << c.mode;
        g_now += 1000;
        EXPECT_EQ(blit.Step(), c.endsAtOnce) << c.mode;
        if (c.endsAtOnce)
            EXPECT_EQ(b.output, shown) << c.mode;
        else
            EXPECT_EQ(blit.GetLevel(), c.levelAt1000) << c.mode;
    }
}

TEST_F(GUIAnimation, SparkleLaysItsPictureOverTheSnapshot) {
    CSparkleAnimation first(1), third(3);
    const CWOX_DIB* picture = first.GetSparkleImage();
    ASSERT_TRUE(picture) << "Palette/blend1.jpg of the program's data";
    ASSERT_TRUE(third.GetSparkleImage());
    ASSERT_EQ(third.GetSparkleImage()->GetWidth(), 20);
    {
        // As wide as the picture: never placed, finished at once.
        Buffers b(20, 40);
        Start(third, b);
        EXPECT_FALSE(third.IsPlaced());
        EXPECT_TRUE(third.Step());
    }
    Buffers b(40, 30);
    // Fixes the C library's random sequence, so a place taken from std::rand repeats on each run.
    std::srand(9);
    Start(first, b);
    ASSERT_TRUE(first.IsPlaced());
    const int w = picture->GetWidth(), h = picture->GetAbsHeight();
    // The place is chosen so that the picture lies wholly inside the buffer.
    EXPECT_LE(first.GetX() + w, 40);
    EXPECT_LE(first.GetY() + h, 30);
    g_now += 120; // level 61: the snapshot alone
    first.Step();
    EXPECT_EQ(b.output, b.snapshot);
    g_now += 380; // 500 ms, level 255: opacity 254 over the snapshot kept whole
    first.Step();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                // Outside the sparkle the output must equal the snapshot, so that is the starting
                // expectation.
                const int d = b.Pixel(b.snapshot, x, y)[c];
                int want = d;
                const int px = x - first.GetX(), py = y - first.GetY();
                if (px >= 0 && px < w && py >= 0 && py < h) {
                    // A positive height means that the rows are stored bottom up, so row py from
                    // the top is stored row h - 1 - py.
                    const int s =
                        picture->GetRowPointer(picture->GetHeight() > 0 ? h - 1 - py : py)[3 * px + c];
                    // The two weights add up to more than 256, so bright places saturate: 100 over
                    // 50 gives 149, but 100 over 200 gives 298, cut to 255.
                    want = std::min(255, (s * 254 + d * 255) / 256);
                }
                ASSERT_EQ(b.Pixel(b.output, x, y)[c], want) << x << "," << y;
            }
    first.Stop();
    g_now += 600;
    EXPECT_TRUE(first.Step());
}

TEST_F(GUIAnimation, StarDrawsOnlyAboveLevel192AroundItsPlace) {
    CStarAnimation star;
    Buffers b(60, 40);
    // A flat picture makes each pixel of the star stand out; it is filled before Start takes the
    // snapshot.
    std::fill(b.output.begin(), b.output.end(), 20);
    Start(star, b);
    EXPECT_EQ(star.GetPulseMinimum(), 64);
    // 377 * 255 / 500 = 192, and the star needs more than that, so this Step leaves the snapshot
    // as it is.
    g_now += 377; // level 192
    ASSERT_EQ(star.CurrentLevel(), 192);
    star.Step();
    EXPECT_EQ(b.output, b.snapshot);
    g_now += 123; // level 255: radius 14
    star.Step();
    EXPECT_NEAR(star.GetAngle(), 0.0942f, 1e-6);
    // The loop checks that differences stay within 14 pixels of the centre; this flag makes sure
    // there are some at all.
    bool changed = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool differs = std::memcmp(b.Pixel(b.output, x, y), b.Pixel(b.snapshot, x, y), 3) != 0;
            changed |= differs;
            if (differs) {
                EXPECT_TRUE(std::abs(x - star.GetX()) <= 14 && std::abs(y - star.GetY()) <= 14)
                    << x << "," << y;
            }
        }
    EXPECT_TRUE(changed);
}

TEST_F(GUIAnimation, WithoutPicturesOnlyTheLevelIsKept) {
    CFCAnimation never;
    // Before any Start there are no buffers to draw into, so Apply returns false but still stores
    // the level.
    EXPECT_FALSE(never.Apply(100, 0));
    EXPECT_EQ(never.GetLevel(), 100);
    EXPECT_FALSE(never.IsAtFull());
    Buffers b(1, 1);
    CFCAnimation empty;
    // A width of zero leaves nothing to draw, yet the clock runs: after 500 ms the level is full,
    // and Step returns false because the animation has not ended.
    empty.Start(b.output.data(), b.effect.data(), b.snapshot.data(), 0, 5, 500, 0, 0, 24);
    g_now += 500;
    EXPECT_FALSE(empty.Step());
    EXPECT_TRUE(empty.IsAtFull());
    // Null buffers are accepted in the same way, even with a valid size.
    empty.Start(nullptr, nullptr, nullptr, 4, 4, 500, 0, 0, 24);
    EXPECT_FALSE(empty.Step());
}
