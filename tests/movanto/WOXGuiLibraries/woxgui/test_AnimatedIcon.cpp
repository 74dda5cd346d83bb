// Animated icons of controls: frames cut from a strip ImageMagick made, compared with its own
// crops, and the frame sequence of a timer-driven animation stepped tick by tick.
#include "WOXAnimatedIconControl.h"
#include "WOXDIB.h"

#include "TestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window-backed control with an icon, as the button and the static are.
class IconWindow : public CWnd, public CWOXAnimatedIconControl {
public:
    // The popup has no parent and is not made visible; the icon code only needs a window handle
    // for its timer and redraws.
    bool Make(int width, int height) {
        return CreateEx(0, nullptr, "icon", WS_POPUP, 0, 0, width, height, nullptr, nullptr) != FALSE;
    }
    // The window must go while this object is still whole, because destroying it sends messages to
    // its handlers. The check covers objects on which Make was not called.
    ~IconWindow() override {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    // Counts the call before handing it on, so a test can tell how many redraws an action caused.
    int RedrawIcon() override {
        ++redraws;
        return CWOXAnimatedIconControl::RedrawIcon();
    }
    int redraws = 0;
};

// A control that is no window object.
class PlainControl : public CWOXAnimatedIconControl {};

// A 32-bit top-down surface in a memory DC, cleared to one colour.
struct Canvas {
    // The members are destroyed after the destructor's body, so the DC is still valid when the old
    // bitmap is selected back.
    CDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top, so At can index them as y * width +
        // x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        dc.CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc.GetSafeHdc(), &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        // The bitmap selected before is kept because the DIB section cannot be deleted while it is
        // still selected in a DC.
        old = SelectObject(dc.GetSafeHdc(), bitmap);
        bits = static_cast<uint32_t*>(p);
    }
    ~Canvas() {
        SelectObject(dc.GetSafeHdc(), old);
        DeleteObject(bitmap);
    }
    void Clear() {
        for (int i = 0; i < width * height; ++i)
            bits[i] = 0xFF000000u;
    }
    // The surface stores red in bits 16 to 23, a COLORREF in bits 0 to 7. The channels are
    // repacked so that the result compares directly with GetPixel and RGB.
    COLORREF At(int x, int y) const {
        const uint32_t v = bits[y * width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

} // namespace

TEST(AnimatedIcon, TicksShowTheFramesImageMagickCrops) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::ScopedTempDir dir;
    // Five 20 x 20 frames of different gradients side by side, and ImageMagick's own crops.
    const std::string strip = dir.file("strip.bmp");
    // The fourth gradient is flipped and others are rotated, so no two frames look alike and a
    // match names one frame. The 45 degree turn enlarges its image, and -extent cuts it back to 20
    // x 20 to keep the strip at 100 pixels.
    ASSERT_EQ(
        testsupport::RunCommand("convert -size 20x20 gradient:'#204080'-'#e0c010' "
                                "\\( -size 20x20 gradient:'#10a030'-'#301020' -rotate 90 \\) "
                                "\\( -size 20x20 gradient:'#f0f0f0'-'#000000' -rotate 45 -gravity center "
                                "-extent 20x20 \\) \\( -size 20x20 gradient:'#40ff40'-'#4040ff' -flip \\) "
                                "\\( -size 20x20 gradient:'#808000'-'#00ffff' -rotate 270 \\) +append "
                                "-type TrueColor BMP3:" +
                                strip),
        0);
    std::vector<CWOX_DIB> crops(5);
    for (int i = 0; i < 5; ++i) {
        const std::string crop = dir.file("frame" + std::to_string(i) + ".bmp");
        // +repage drops the offset that -crop leaves on the image, so each file is a plain 20 x 20
        // picture with its origin at 0, 0.
        ASSERT_EQ(testsupport::RunCommand("convert " + strip + " -crop 20x20+" + std::to_string(20 * i) +
                                          "+0 +repage -type TrueColor BMP3:" + crop),
                  0);
        ASSERT_TRUE(crops[i].LoadFile(crop.c_str())) << crop;
    }
    CWOX_DIB source;
    ASSERT_TRUE(source.LoadFile(strip.c_str()));
    ASSERT_EQ(source.GetWidth(), 100);

    IconWindow control;
    ASSERT_TRUE(control.Make(40, 30));
    const RECT all{0, 0, 100, 20};
    ASSERT_EQ(control.LoadIconFrames(&source, &all, 5, WOXICON_FLG_DRAW_TRANSPARENT), 1);
    // The answer has left 0 although 3 is being set: the call hands back the margins in force
    // before it.
    EXPECT_EQ(control.SetIconMargins(RECT{3, 4, 0, 0}).left, 0);
    AnimationParameters parameters;
    parameters.firstFrame = 2;
    parameters.lastFrame = 4;
    // Two rounds over frames 2 to 4 make six frames, and the loop below draws eight times to look
    // past the end.
    parameters.cycles = 2;
    ASSERT_EQ(control.SetIconAnimation(parameters), 1);
    const UINT_PTR timer = control.StartIconAnimation();
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(control.GetAnimatedIcon()->GetTimerId(), timer);

    Canvas canvas(40, 30);
    std::vector<int> shown;
    for (int tick = 0; tick < 8; ++tick) {
        // The first round draws without a tick, so the sequence begins with the frame the start
        // call set. Eight drawings therefore need only seven ticks.
        if (tick)
            control.OnIconTimer(timer);
        // Black is restored before each drawing; otherwise pixels of the last frame could pass for
        // the new one, and the checks outside the frame would mean nothing.
        canvas.Clear();
        ASSERT_EQ(control.DrawIconToDC(&canvas.dc), 1);
        GdiFlush();
        // Which crop sits at the margins' corner, the rest untouched.
        int match = -1;
        // Searches for the first crop equal in all 400 pixels. If none fits, match stays -1 and
        // shows up as such in the sequence.
        for (int i = 0; i < 5 && match < 0; ++i) {
            bool same = true;
            for (int y = 0; y < 20 && same; ++y)
                for (int x = 0; x < 20 && same; ++x)
                    same = canvas.At(3 + x, 4 + y) == crops[i].GetPixel(POINT{x, y});
            if (same)
                match = i;
        }
        // The frame covers x 3 to 22 and y 4 to 23. These two pixels lie just left of its top left
        // corner and just beyond its bottom right one.
        EXPECT_EQ(canvas.At(2, 4), RGB(0, 0, 0));
        EXPECT_EQ(canvas.At(23, 24), RGB(0, 0, 0));
        shown.push_back(match);
    }
    // The two rounds are 2, 3, 4 and 2, 3, 4. The tick after the sixth frame ends the animation on
    // its last frame instead of going back to the first, so 4 repeats.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 2, 3, 4, 4, 4}));
    EXPECT_EQ(control.GetAnimatedIcon()->GetTimerId(), 0u) << "stopped after two cycles";
    control.OnIconTimer(timer); // a late tick of the killed timer changes nothing
    EXPECT_EQ(control.GetIconFrame(), 4u);
}

TEST(AnimatedIcon, FramesSplitTheStripByIntegerDivision) {
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(100, 7, 24, 0));
    IconWindow control;
    ASSERT_TRUE(control.Make(50, 50));
    const RECT all{0, 0, 100, 7};
    // 100 / 3 gives 33 pixels a frame, so the frames start at 0, 33 and 66, and column 99 belongs
    // to none of them.
    ASSERT_EQ(control.LoadIconFrames(&source, &all, 3, 0), 1);
    auto* icon = static_cast<CWOXAnimatedIcon*>(control.GetAnimatedIcon());
    const int lefts[] = {0, 33, 66};
    for (uint32_t i = 0; i < 3; ++i) {
        RECT r{};
        ASSERT_TRUE(icon->GetFrameRect(i, &r));
        EXPECT_EQ(r.left, lefts[i]);
        EXPECT_EQ(r.right - r.left, 33);
        EXPECT_EQ(r.bottom, 7);
    }
    RECT r{};
    EXPECT_FALSE(icon->GetFrameRect(3, &r)) << "a frame past the strip is never drawn";
    EXPECT_EQ(icon->GetDrawFlags(), 0u);
}

TEST(AnimatedIcon, AnimationRangesOutsideTheStripAreRefused) {
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(40, 10, 24, 0));
    IconWindow control;
    ASSERT_TRUE(control.Make(20, 20));
    const RECT all{0, 0, 40, 10};
    ASSERT_EQ(control.LoadIconFrames(&source, &all, 4, 1), 1);
    AnimationParameters good;
    good.firstFrame = 1;
    good.lastFrame = 2;
    good.interval = 40;
    ASSERT_EQ(control.SetIconAnimation(good), 1);
    // Four frames have the indices 0 to 3. The rows are a reversed range, a last frame one past
    // the end, both ends past it, and a reversed range that also starts past it.
    const struct { uint32_t first, last; } bad[] = {{3, 1}, {0, 4}, {4, 4}, {5, 2}};
    for (const auto& b : bad) {
        AnimationParameters p;
        p.firstFrame = b.first;
        p.lastFrame = b.last;
        EXPECT_EQ(control.SetIconAnimation(p), 0) << b.first << "-" << b.last;
    }
    // A refused range must leave the accepted one whole, including its interval. The 40 was set
    // only in the good parameters, so it shows that no part of a bad set was taken over.
    const auto& kept = static_cast<CWOXAnimatedIcon*>(control.GetAnimatedIcon())->GetAnimation();
    EXPECT_EQ(kept.firstFrame, 1u);
    EXPECT_EQ(kept.lastFrame, 2u);
    EXPECT_EQ(kept.interval, 40u);
}

TEST(AnimatedIcon, RunningHeldAndEndlessAnimations) {
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(50, 10, 24, 0));
    IconWindow control;
    ASSERT_TRUE(control.Make(20, 20));
    const RECT all{0, 0, 50, 10};
    ASSERT_EQ(control.LoadIconFrames(&source, &all, 5, 1), 1);
    // The cycle count is left at its default of 0, which is what makes this animation endless.
    AnimationParameters endless;
    endless.firstFrame = 0;
    endless.lastFrame = 1;
    ASSERT_EQ(control.SetIconAnimation(endless), 1);
    const UINT_PTR timer = control.StartIconAnimation();
    ASSERT_NE(timer, 0u);
    control.OnIconTimer(timer);
    EXPECT_EQ(control.GetIconFrame(), 1u);
    // A second start while running gives the same timer and keeps the frame.
    EXPECT_EQ(control.StartIconAnimation(), timer);
    EXPECT_EQ(control.GetIconFrame(), 1u);
    // A window can own several timers, so a tick counts only if its id is the icon's own.
    control.OnIconTimer(timer + 1); // another timer of the window
    EXPECT_EQ(control.GetIconFrame(), 1u);
    // A hundred ticks are fifty rounds over the two frames, far more than one cycle.
    for (int i = 0; i < 100; ++i)
        control.OnIconTimer(timer);
    EXPECT_NE(control.GetAnimatedIcon()->GetTimerId(), 0u) << "cycles 0 run without end";
    // The count is taken just before stopping. Stopping with true then goes back to the first
    // frame and redraws exactly once.
    const int redraws = control.redraws;
    control.StopIconAnimation(true);
    EXPECT_EQ(control.GetAnimatedIcon()->GetTimerId(), 0u);
    EXPECT_EQ(control.GetIconFrame(), 0u);
    EXPECT_EQ(control.redraws, redraws + 1);

    // Starts from the endless settings and adds hold. The timer still starts, but five ticks leave
    // the icon on its first frame, 3, instead of alternating with 4.
    AnimationParameters held = endless;
    held.hold = 1;
    held.firstFrame = 3;
    held.lastFrame = 4;
    ASSERT_EQ(control.SetIconAnimation(held), 1);
    const UINT_PTR again = control.StartIconAnimation();
    for (int i = 0; i < 5; ++i)
        control.OnIconTimer(again);
    EXPECT_EQ(control.GetIconFrame(), 3u);
    control.StopIconAnimation(false);
    EXPECT_EQ(control.GetIconFrame(), 3u);
}

TEST(AnimatedIcon, UnusedIconsAndControlsWithoutWindowOrStrip) {
    // The queries run on a control that has loaded nothing. They must answer zeros and empty
    // margins without creating an icon object, which the null pointer at the end confirms.
    IconWindow unused;
    EXPECT_EQ(unused.GetIconFrameCount(), 0u);
    EXPECT_EQ(unused.GetIconFrame(), 0u);
    const RECT margins = unused.GetIconMargins();
    EXPECT_TRUE(margins.left == 0 && margins.top == 0 && margins.right == 0 && margins.bottom == 0);
    RECT r{};
    EXPECT_EQ(unused.GetIconRect(&r), 0);
    EXPECT_EQ(unused.DrawIconToDC(nullptr), 0);
    EXPECT_EQ(unused.GetAnimatedIcon(), nullptr) << "queries make no icon";

    // Not a window object: no timer, no redraw; the animation stays stopped.
    PlainControl plain;
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(20, 10, 24, 0));
    const RECT all{0, 0, 20, 10};
    // Loading works without a window; only the timer, the redraw and the icon's rectangle depend
    // on one.
    ASSERT_EQ(plain.LoadIconFrames(&source, &all, 2, 1), 1);
    EXPECT_EQ(plain.RedrawIcon(), 0);
    EXPECT_EQ(plain.StartIconAnimation(), 0u);
    EXPECT_EQ(plain.GetAnimatedIcon()->GetTimerId(), 0u);
    EXPECT_EQ(plain.GetIconRect(&r), 0);

    // Bad strips: nothing loaded, and a failed copy leaves no strip to draw.
    IconWindow control;
    ASSERT_TRUE(control.Make(20, 20));
    EXPECT_EQ(control.LoadIconFrames(nullptr, &all, 2, 1), 0);
    EXPECT_EQ(control.LoadIconFrames(&source, nullptr, 2, 1), 0);
    EXPECT_EQ(control.LoadIconFrames(&source, &all, 0, 1), 0);
    // A good strip is loaded first so that the failing load after it has something to lose. The
    // failure must drop the old frames rather than keep them.
    ASSERT_EQ(control.LoadIconFrames(&source, &all, 2, 1), 1);
    // The rectangle runs to x 40, but the source is only 20 pixels wide.
    const RECT outside{10, 0, 40, 10};
    EXPECT_EQ(control.LoadIconFrames(&source, &outside, 2, 1), 0);
    EXPECT_EQ(control.GetIconFrameDIB(), nullptr);
    Canvas canvas(20, 20);
    canvas.Clear();
    control.DrawIconToDC(&canvas.dc);
    GdiFlush();
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
}
