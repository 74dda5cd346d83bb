// Painting a surface offscreen: meters (full and incremental bands), buttons and their parent's
// images, fader thumbs by value, link group numbers and label shadows by zoom.
#include "MixerTestFiles.h"
#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"

#include "DibSurface.h"

#include <gtest/gtest.h>

using testsupport::DibSurface;

namespace {

// The top byte is opaque alpha, which At() masks off, so comparisons use kBack & 0xFFFFFF. No test
// image uses the remaining 0x101010, so a pixel still holding it was not painted.
constexpr uint32_t kBack = 0xFF101010;
constexpr uint32_t kLit = 0x00FF0000, kDark = 0x000000FF, kParentOn = 0x0000FF00;

// Root, group and surface are all 100 x 60 at 0,0, so at zoom 1 a control's coordinates are also
// pixel coordinates on the surface.
class SCtrlPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout flag and the zoom live outside the fixture and outlast a test, which is why
        // TearDown puts both back.
        NSMState().layoutReady = true;
        NSMSetZoom(1.0, 1.0);
        const auto& d = scratch.dir;
        mixertest::WriteBmp24(d / "lit.bmp", 8, 50, [](int, int) { return kLit; });
        mixertest::WriteBmp24(d / "dark.bmp", 8, 50, [](int, int) { return kDark; });
        // Each pixel encodes its own position, so a test can tell which part of the image was
        // copied. Pixel (30,20) is 0xFF00 + 30 + 5120 = 0x1131E; the carry out of the green byte
        // does no harm because the sums stay distinct.
        mixertest::WriteBmp24(d / "on.bmp", 100, 60,
                              [](int x, int y) { return kParentOn + uint32_t(x + 256 * y); });
        mixertest::WriteBmp24(d / "thumb1.bmp", 10, 5, [](int, int) { return 0x00111111u; });
        mixertest::WriteBmp24(d / "thumb2.bmp", 10, 5, [](int, int) { return 0x00222222u; });
        root = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
        SCtrlInit(root, SCTRL_ROOT, 0, 0, 100, 60);
        // The cache gets the scratch folder before any control exists, since the tests name their
        // bitmaps by bare file name.
        NSMInitBitmapCache(&root->cache, d.c_str());
        root->dc = surface.dc;
        group = SCtrlCreate(root, SCTRL_GROUP, 0, 0, 100, 60);
        for (int i = 0; i < surface.w * surface.h; ++i)
            surface.bits[i] = kBack;
    }
    void TearDown() override {
        SCtrlFree(root);
        NSMState().layoutReady = false;
        NSMSetZoom(1.0, 1.0);
    }
    uint32_t At(int x, int y) const { return surface.bits[y * surface.w + x] & 0xFFFFFF; }
    mixertest::Scratch scratch;
    DibSurface surface{100, 60};
    SCtrlSurface* root = nullptr;
    SCtrl* group = nullptr;
};

} // namespace

TEST_F(SCtrlPaintTest, MeterLightsItsBandAndRedrawsOnlyTheChange) {
    auto* m = static_cast<SCtrlMeter*>(SCtrlCreate(group, SCTRL_METER, 4, 5, 8, 50));
    m->meterFlags = SCM_OWNBAR | SCM_NOSOURCE;
    SCtrlSetBitmaps(m, "dark.bmp", "lit.bmp", nullptr);
    m->level = 0.8;
    SCtrlPaint(root);
    // trunc(50 x 0.8) = 40 lit rows at the bottom.
    for (int y = 5; y < 55; ++y)
        ASSERT_EQ(At(6, y), y < 5 + 10 ? kDark : kLit) << y;
    // Wiping the surface behind the meter's back exposes what the next draw touches: rows it skips
    // keep the background.
    for (int i = 0; i < surface.w * surface.h; ++i)
        surface.bits[i] = kBack;
    m->level = 0.5;
    // The lit part shrinks from 40 rows to trunc(50 x 0.5) = 25, so its top moves from y = 15 to y
    // = 30. Just rows 15 to 29 are drawn, in the dark image.
    SCtrlDrawMeter(m, surface.dc, true, false);
    for (int y = 0; y < 60; ++y)
        ASSERT_EQ(At(6, y), y >= 15 && y < 30 ? kDark : (kBack & 0xFFFFFF)) << y;
    // The remembered level is counted in lit rows, not as a fraction.
    EXPECT_EQ(m->drawnLevel, 25);
    // A level that is no fraction lights nothing beyond the meter.
    m->level = 7.0;
    // With -1 no earlier level is remembered, so the draw cannot be cut down to a difference from
    // the 25 rows above.
    m->drawnLevel = -1;
    SCtrlDrawMeter(m, surface.dc, false, false);
    EXPECT_EQ(At(6, 5), kLit);
    EXPECT_EQ(At(6, 4), kBack & 0xFFFFFF);
}

TEST_F(SCtrlPaintTest, ClipLampShowsOnlyWhileTheMeterHoldsAClip) {
    auto* m = static_cast<SCtrlMeter*>(SCtrlCreate(group, SCTRL_METER, 4, 5, 8, 50));
    m->meterFlags = SCM_OWNBAR | SCM_NOSOURCE;
    SCtrlSetBitmaps(m, "dark.bmp", "lit.bmp", nullptr);
    // A COLORREF keeps red in its low byte while a surface pixel keeps it in the third, hence the
    // two spellings of one colour.
    m->colours2[1] = static_cast<int32_t>(RGB(255, 48, 48)); // pixel 0xFF3030
    m->level = 0.0;
    // The last pass without the clip proves that the lamp is painted over again, not just left
    // unlit at the start.
    for (bool clipped : {false, true, false}) {
        m->state = clipped ? (m->state | SCF_CLIPPED) : (m->state & ~SCF_CLIPPED);
        m->drawnLevel = -1;
        SCtrlDrawMeter(m, surface.dc, false, false);
        // The 4 x 4 corner at the bottom left, and the column beside it that never holds the lamp.
        EXPECT_EQ(At(4, 53), clipped ? 0xFF3030u : kDark) << clipped;
        // The lamp covers x 4 to 7 and y 51 to 54. This is its top right corner; the next two
        // points lie just outside it, one to the right and one above.
        EXPECT_EQ(At(7, 51), clipped ? 0xFF3030u : kDark) << clipped;
        EXPECT_EQ(At(8, 53), kDark) << clipped;
        EXPECT_EQ(At(4, 50), kDark) << clipped;
    }
}

TEST_F(SCtrlPaintTest, ButtonOnWithoutItsImageShowsTheParentsOnImage) {
    // The image goes to the group alone; the button gets none of its own. The expected colours use
    // surface coordinates, so the button must show the part of the parent's image lying under it,
    // not that image's top left corner.
    SCtrlSetBitmap(group, 1, "on.bmp");
    auto* b = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 30, 20, 10, 6));
    b->buttonState = 1;
    SCtrlPaint(root);
    for (int y = 20; y < 26; ++y)
        for (int x = 30; x < 40; ++x)
            ASSERT_EQ(At(x, y), kParentOn + uint32_t(x + 256 * y)) << x << "," << y;
    // The group does not paint its slot 1 image by itself; it appears only within the button's
    // rectangle.
    EXPECT_EQ(At(29, 20), kBack & 0xFFFFFF);
}

TEST_F(SCtrlPaintTest, FaderThumbFollowsValueAndDefault) {
    auto* f = SCtrlAsFader(SCtrlCreate(group, SCTRL_VFADER, 10, 0, 14, 44));
    SCtrlSetBitmap(f, 1, "thumb1.bmp");
    SCtrlSetBitmap(f, 2, "thumb2.bmp");
    // A 5-pixel thumb in a 44-pixel fader can travel 39 pixels. Value 1.0 puts it at the top, 0.0
    // at 39, and 0.5 at 19, the half pixel of 19.5 being dropped.
    f->geometry[kVThumbLength] = 5;
    f->geometry[kVThumbX] = 2;
    const struct {
        double value;
        int thumbTop;
        uint32_t colour;
    } cases[] = {{1.0, 0, 0x222222}, {0.5, 19, 0x111111}, {0.0, 39, 0x111111}};
    for (const auto& c : cases) {
        for (int i = 0; i < surface.w * surface.h; ++i)
            surface.bits[i] = kBack;
        f->value = c.value;
        SCtrlPaint(root);
        // Column 14 is inside the thumb, which starts at 10 + 2 = 12 and is 10 wide. The first and
        // last thumb rows are checked, so a wrong length shows too.
        EXPECT_EQ(At(14, c.thumbTop), c.colour) << c.value;
        EXPECT_EQ(At(14, c.thumbTop + 4), c.colour) << c.value;
        // At the top position there is no row above, and At() would read before the start of the
        // pixels.
        if (c.thumbTop > 0) {
            EXPECT_EQ(At(14, c.thumbTop - 1), kBack & 0xFFFFFF) << c.value;
        }
    }
}

TEST(SCtrlLinkNumbers, GroupsShowTheirNumber) {
    // From 70000 on the number is the last three digits plus one, so 70999 gives 1000 and 71000
    // starts again at 1. The smaller values listed give 0, which stands for no number.
    const struct {
        int32_t group;
        int shown;
    } cases[] = {{70005, 6},    {70999, 1000}, {71000, 1}, {76010, 11},
                 {75999, 1000}, {65000, 0},    {69999, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SCtrlLinkGroupNumber(c.group), c.shown) << c.group;
}

TEST_F(SCtrlPaintTest, LabelShadowOnlyAboveZoom08) {
    NSMInitFontTable();
    NSMBuildFonts(1.0);
    SCtrl* label = SCtrlCreate(group, SCTRL_STATIC, 5, 5, 60, 20);
    SCtrlSetLabel(label, "MMMM", 0, 0);
    label->style |= SCS_SHADOW;
    // Neither this colour nor the background is white, so white pixels can be counted as the
    // shadow's.
    label->colours[2] = 0x00000080;
    const auto whites = [&] {
        int n = 0;
        for (int i = 0; i < surface.w * surface.h; ++i)
            n += (surface.bits[i] & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    for (double zoom : {1.0, 0.75}) {
        for (int i = 0; i < surface.w * surface.h; ++i)
            surface.bits[i] = kBack;
        // The surface's zoom and the fonts are changed together, so the label is drawn with fonts
        // built for the zoom in use.
        root->zoomX = root->zoomY = zoom;
        NSMBuildFonts(zoom);
        SCtrlPaint(root);
        if (zoom > 0.8) {
            EXPECT_GT(whites(), 0) << zoom;
        } else {
            EXPECT_EQ(whites(), 0) << zoom;
        }
    }
    NSMDeleteFonts();
}

// The image a button shows, by state, hover and the images it and its parent have: each slot is
// a colour of its own, the parent's images carry a colour per slot too.
TEST_F(SCtrlPaintTest, ButtonSlotChoice) {
    // Adding 1 keeps slot 0 from being black, and the 0x80 red marks a parent image: slot 8 is
    // 0x90 on the button and 0x800090 on the parent.
    const auto colourOf = [](int slot, bool parent) {
        return uint32_t((parent ? 0x800000 : 0x000000) | (slot + 1) * 0x10);
    };
    for (int slot = 0; slot < 10; ++slot) {
        mixertest::WriteBmp24(scratch.dir / ("own" + std::to_string(slot) + ".bmp"), 10, 6,
                              [&](int, int) { return colourOf(slot, false); });
        mixertest::WriteBmp24(scratch.dir / ("par" + std::to_string(slot) + ".bmp"), 100, 60,
                              [&](int, int) { return colourOf(slot, true); });
    }
    // The rows fix the precedence: under hover the parent's slot 8 beats the button's own, and
    // state 1 without slot 2 borrows the parent's slot 1. State 2 without slot 3 falls back to the
    // button's own slot 1 unless the parent-image flag is set.
    const struct {
        const char* what;
        int state;
        bool hover;
        std::vector<int> own;    // the button's slots
        std::vector<int> parent; // the parent's slots
        bool parentFlag;
        int slot; // the slot shown (100 + n: the parent's slot n); -1 nothing
    } cases[] = {
        {"off", 0, false, {1, 2}, {1}, false, 1},
        {"off without slot 1, parent image style", 0, false, {2}, {0}, false, 100},
        {"hover, parent has slot 8", 0, true, {1, 8}, {8}, false, 108},
        {"hover, own slot 8", 0, true, {1, 8}, {1}, false, 8},
        {"on with slot 2", 1, false, {1, 2}, {1}, false, 2},
        {"on without slot 2: the parent's on look", 1, false, {1}, {1}, false, 101},
        {"state 2 with slot 3", 2, false, {1, 3}, {1}, false, 3},
        {"state 2 without slot 3", 2, false, {1}, {1}, false, 1},
        {"state 2 without slot 3, parent-image flag", 2, false, {1}, {1}, true, 101},
        {"state 9", 9, false, {1, 2, 3}, {1}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh group for each row, freed at its end, keeps one row's images out of the next.
        SCtrl* g = SCtrlCreate(root, SCTRL_GROUP, 0, 0, 100, 60);
        for (int s : c.parent)
            SCtrlSetBitmap(g, s, ("par" + std::to_string(s) + ".bmp").c_str());
        auto* b = SCtrlAsButton(SCtrlCreate(g, SCTRL_BUTTON, 30, 20, 10, 6));
        for (int s : c.own)
            SCtrlSetBitmap(b, s, ("own" + std::to_string(s) + ".bmp").c_str());
        // The style hangs on the wording of the row's description, so rewording that row changes
        // what it tests.
        if (std::string(c.what).find("parent image style") != std::string::npos)
            b->style |= SCS_PARENTIMAGE;
        b->buttonState = c.state;
        b->parentImage = c.parentFlag;
        if (c.hover)
            b->state |= SCF_HOVER;
        for (int i = 0; i < surface.w * surface.h; ++i)
            surface.bits[i] = kBack;
        // Painting the button alone keeps the group's own drawing off the surface.
        SCtrlPaint(b);
        const uint32_t want = c.slot < 0 ? (kBack & 0xFFFFFF) : colourOf(c.slot % 100, c.slot >= 100);
        EXPECT_EQ(At(33, 22), want) << std::hex << At(33, 22);
        SCtrlFree(g);
    }
}

// Hosted in a plain window: a change invalidates the control's zoomed rectangle (and its value box),
// without erasing; the root invalidates all and asks for the background.
TEST_F(SCtrlPaintTest, InvalidationInAPlainWindow) {
    HWND window = CreateWindowExA(0, "STATIC", "mixer", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    root->window = window;
    root->zoomX = root->zoomY = 1.25;
    NSMSetZoom(1.25, 1.25);
    auto* f = SCtrlAsFader(SCtrlCreate(group, SCTRL_VFADER, 8, 8, 30, 100));
    // Clears what creation left pending, so the update rectangle below comes from the value change
    // alone.
    ValidateRect(window, nullptr);
    SCtrlSetValue(f, 0.3, 0);
    RECT r{};
    ASSERT_TRUE(GetUpdateRect(window, &r, FALSE));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    // (8 + 30) x 1.25 = 47.5 is cut to 47, while the bottom, (8 + 100) x 1.25, is exactly 135.
    EXPECT_EQ(r.right, 47);
    EXPECT_EQ(r.bottom, 135);
    EXPECT_EQ(root->controlsNeedRepaint, 1);
    ValidateRect(window, nullptr);
    SCtrlSetValueBox(f, 0, 102, 30, -1);
    SCtrlSetValue(f, 0.4, 0);
    ASSERT_TRUE(GetUpdateRect(window, &r, FALSE));
    EXPECT_EQ(r.bottom, 155) << "the box below the fader: (8 + 102 + 14) x 1.25";
    // Hidden controls invalidate nothing.
    ValidateRect(window, nullptr);
    f->state &= ~SCF_VISIBLE;
    SCtrlSetValue(f, 0.5, 0);
    EXPECT_FALSE(GetUpdateRect(window, &r, FALSE));
    SCtrlInvalidate(root);
    ASSERT_TRUE(GetUpdateRect(window, &r, FALSE));
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(root->backgroundNeedsRepaint, 1);
    // Invalidating the root replaces the pending repaint of controls with one of the background;
    // the two flags are not set together.
    EXPECT_EQ(root->controlsNeedRepaint, 0);
    // The surface lets go of the window first, because TearDown frees the root after the window is
    // destroyed.
    root->window = nullptr;
    DestroyWindow(window);
}
