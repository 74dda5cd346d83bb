// The skinned up-down control set up from its skin template: the template's steps, and the arrow
// pictures it paints in their pressed, highlighted and default states; a picker made from its
// own template hands the up-down template on.
#include "WOXComboBoxTemplate.h"
#include "WOXControlFactory.h"
#include "WOXDIB.h"
#include "WOXDateTimeCtrl.h"
#include "WOXSpinButtonCtrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/commctrl.h>
#include <win32/present.h>

#include <memory>
#include <string>

namespace {

// Up-down controls are set up from skin templates, and the result is checked in the control's
// state and in the pixels it paints. The fixture supplies a visible parent window for the template
// steps and the painting tests, while the picker test builds its own and reaches the up-down
// control through the factory. The templates refer to pictures by raw pointer, so each test keeps
// its bitmaps alive for as long as the control uses them.
class SpinTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override { parent.DestroyWindow(); }
    CWnd parent;
};

// A picture of the placement's size inside a larger bitmap: a band of `border` pixels in one
// colour around a centre of another, and a third colour outside the placement, which must never
// be drawn. Uniform bands make every stretch exact.
struct ArrowPicture {
    CWOX_DIB dib;
    ArrowPicture(COLORREF band, COLORREF centre, const RECT& placement, int border) {
        dib.CreateBlank(24, 16, 24, 0);
        dib.Fill(RGB(255, 0, 255));
        for (int y = placement.top; y < placement.bottom; ++y) {
            uint8_t* row = dib.GetRowPointer(y);
            for (int x = placement.left; x < placement.right; ++x) {
                // With placement {4, 2, 14, 12} and border 2 the band covers columns 4, 5, 12 and
                // 13 and rows 2, 3, 10 and 11, which leaves a 6 x 6 centre. The right and bottom
                // edges are exclusive.
                const bool inBand = x < placement.left + border || x >= placement.right - border ||
                                    y < placement.top + border || y >= placement.bottom - border;
                const COLORREF c = inBand ? band : centre;
                // A 24-bit bitmap stores three bytes per pixel in the order blue, green, red.
                row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
            }
        }
    }
};

TEST_F(SpinTemplateTest, TemplateStepsRunInOrder) {
    CWOX_DIB picture;
    picture.CreateBlank(4, 4, 24, 0);
    // Each row gives the template's input first and then what the control must look like
    // afterwards. The rectangle, flags and look are compared only where the result is true.
    const struct {
        const char* name;
        DWORD options, flags;
        bool dialogItem;
        // The correction is added edge by edge when the move option is set: the item at {40, 50,
        // 56, 80} with {2, -3, 4, 5} ends at {42, 47, 60, 85}. A correction of -40 on the right
        // and bottom turns the created 10 x 10 window inside out, since 10 - 40 is -30, and the
        // result is then a 1 x 1 window at the same corner.
        RECT correction;
        bool result;
        RECT rect; // in the parent, when made
        DWORD spinFlags;
        // Tells whether the template's pictures and placements must have reached the control.
        bool look;
    } cases[] = {
        {"no step", 0, 0, false, {}, false, {}, 0, false},
        {"create", WOXSP_OPT_CREATE, 0, false, {}, true, {0, 0, 10, 10}, 0, false},
        {"attach", WOXSP_OPT_SUBCLASS, 0, true, {}, true, {40, 50, 56, 80}, 0, false},
        {"attach, no item", WOXSP_OPT_SUBCLASS, 0, false, {}, false, {}, 0, false},
        {"attach and correct",
         WOXSP_OPT_SUBCLASS | WOXSP_OPT_MOVEWINDOW,
         0,
         true,
         {2, -3, 4, 5},
         true,
         {42, 47, 60, 85},
         0,
         false},
        {"inside out",
         WOXSP_OPT_CREATE | WOXSP_OPT_MOVEWINDOW,
         0,
         false,
         {0, 0, -40, -40},
         true,
         {0, 0, 1, 1},
         0,
         false},
        {"flags without init",
         WOXSP_OPT_CREATE,
         WOXSP_FLAG_OWNERDRAWN,
         false,
         {},
         true,
         {0, 0, 10, 10},
         0,
         false},
        {"init",
         WOXSP_OPT_CREATE | WOXSP_OPT_INIT,
         WOXSP_FLAG_OWNERDRAWN | WOXSP_FLAG_NOOVERLAP,
         false,
         {},
         true,
         {0, 0, 10, 10},
         WOXSP_FLAG_OWNERDRAWN | WOXSP_FLAG_NOOVERLAP,
         false},
        {"pictures", WOXSP_OPT_CREATE | WOXSP_OPT_SETDIBS, 0, false, {}, true, {0, 0, 10, 10}, 0, true},
    };
    for (const auto& c : cases) {
        HWND item = nullptr;
        if (c.dialogItem)
            item = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 40, 50, 16, 30,
                                   parent.GetSafeHwnd(), reinterpret_cast<HMENU>(77), nullptr, nullptr);
        WOXSpinButtonTemplate t;
        t.dwOptions = c.options;
        t.dwFlags = c.flags;
        t.rcCorrection = c.correction;
        // Every case carries a picture and a placement, so finding them on the control shows that
        // the picture step ran, and finding null and 0 shows that it did not.
        t.pDIBs[WOXSP_DEFAULT_UP] = &picture;
        t.rcPlacements[WOXSP_PRESSED_DOWN] = RECT{1, 1, 3, 3};
        auto spin = std::make_unique<CWOX_SpinButtonCtrl>();
        EXPECT_EQ(spin->ConfigureFromTemplate(&parent, 77, &t), c.result) << c.name;
        if (c.result) {
            ASSERT_NE(spin->GetSafeHwnd(), nullptr) << c.name;
            // Attaching must take over the existing window; a second one created with the same id
            // would pass the id checks below.
            if (c.dialogItem) {
                EXPECT_EQ(spin->GetSafeHwnd(), item) << c.name;
            }
            EXPECT_EQ(::GetDlgCtrlID(spin->GetSafeHwnd()), 77) << c.name;
            EXPECT_EQ(spin->GetControlId(), 77) << c.name;
            CRect r;
            spin->GetWindowRect(&r);
            // The window rectangle comes in screen coordinates, while the table gives it relative
            // to the parent.
            parent.ScreenToClient(&r);
            EXPECT_EQ(r, CRect(c.rect)) << c.name;
            EXPECT_EQ(spin->GetSpinFlags(), c.spinFlags) << c.name;
            EXPECT_EQ(spin->GetLook().pDIBs[WOXSP_DEFAULT_UP], c.look ? &picture : nullptr) << c.name;
            EXPECT_EQ(spin->GetLook().rcPlacements[WOXSP_PRESSED_DOWN].right, c.look ? 3 : 0) << c.name;
        }
        // An attached item is destroyed through the control; it is destroyed directly only if
        // attaching failed. No window with id 77 may be left over, because the case without an
        // item expects the lookup to find none.
        if (spin->GetSafeHwnd())
            spin->DestroyWindow();
        else if (item)
            ::DestroyWindow(item);
    }
    CWOX_SpinButtonCtrl spin;
    EXPECT_FALSE(spin.ConfigureFromTemplate(&parent, 77, nullptr));
}

// An owner-drawn up-down control 16 x 30 shows each arrow's picture for its state, the placement
// stretched over the arrow's half with its borders kept; a missing highlighted picture shows the
// default one.
TEST_F(SpinTemplateTest, ArrowsShowThePictureOfTheirState) {
    const RECT placement{4, 2, 14, 12};
    const COLORREF bands[WOXSP_IMAGE_COUNT] = {RGB(200, 0, 0),   RGB(0, 200, 0),   RGB(0, 0, 200),
                                               RGB(200, 200, 0), RGB(0, 200, 200), RGB(200, 0, 200)};
    // The template stores the address of each bitmap, and the vector may move its elements as it
    // grows. Holding the pictures by pointer keeps those addresses valid.
    std::vector<std::unique_ptr<ArrowPicture>> pictures;
    WOXSpinButtonTemplate t;
    t.dwOptions = WOXSP_OPT_SUBCLASS | WOXSP_OPT_INIT | WOXSP_OPT_SETDIBS;
    t.dwFlags = WOXSP_FLAG_OWNERDRAWN;
    for (int i = 0; i < WOXSP_IMAGE_COUNT; ++i) {
        // Band and centre both depend on the index, so each image can be told from the others:
        // image 3, for example, has the centre RGB(30, 50, 90).
        pictures.push_back(std::make_unique<ArrowPicture>(bands[i], RGB(10 * i, 50, 90), placement, 2));
        t.rcPlacements[i] = placement;
        t.rcBorders[i] = RECT{2, 2, 2, 2};
        // This one slot stays null so that the step over the lower arrow has to show the default
        // picture.
        if (i != WOXSP_HILITE_DOWN)
            t.pDIBs[i] = &pictures.back()->dib;
    }
    HWND item = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, 40, 50, 16, 30,
                                parent.GetSafeHwnd(), reinterpret_cast<HMENU>(78), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    CWOX_SpinButtonCtrl spin;
    ASSERT_TRUE(spin.ConfigureFromTemplate(&parent, 78, &t));
    ASSERT_EQ(spin.GetSafeHwnd(), item);

    // The expected pixel of an arrow half [top, bottom) drawn from image.
    const auto expect = [&](int image, int x, int y, int top, int bottom) {
        // The 10 x 10 placement is stretched to 16 x 15 for each half, but its borders stay 2
        // pixels wide. In the upper half the band is therefore rows 0, 1, 13 and 14, in the lower
        // half rows 15, 16, 28 and 29, and columns 0, 1, 14 and 15 in both.
        const bool inBand = x < 2 || x >= 16 - 2 || y < top + 2 || y >= bottom - 2;
        return inBand ? bands[image] : RGB(10 * image, 50, 90);
    };
    const auto check = [&](const char* state, int upper, int lower) {
        // A failed assertion leaves only this lambda, so the remaining steps still run and report
        // under their own names.
        win32::SurfacePtr image = win32::ComposeWindow(spin.GetSafeHwnd());
        ASSERT_TRUE(image) << state;
        ASSERT_EQ(image->width(), 16);
        ASSERT_EQ(image->height(), 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t p = image->pixel(x, y);
                // The surface keeps red in bits 16 to 23 and blue in the lowest byte, while a
                // COLORREF has them the other way round, so the colour is rebuilt from its parts.
                // The top byte is ignored.
                const COLORREF got = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                const COLORREF want = y < 15 ? expect(upper, x, y, 0, 15) : expect(lower, x, y, 15, 30);
                ASSERT_EQ(got, want) << state << " at " << x << ", " << y;
            }
    };
    // The rows form one sequence: each starts from the state the row before has left, so they
    // cannot be reordered or run alone. Message 0 sends nothing and checks the control as first
    // shown. Arrow 0 is the upper one, 1 the lower, and -1 means none.
    const struct {
        const char* name;
        UINT message;
        WPARAM keys;
        POINT at;
        int upper, lower;
        int pressed, hot;
    } steps[] = {
        {"shown", 0, 0, {}, WOXSP_DEFAULT_UP, WOXSP_DEFAULT_DOWN, -1, -1},
        {"over the lower arrow", WM_MOUSEMOVE, 0, {8, 20}, WOXSP_DEFAULT_UP, WOXSP_DEFAULT_DOWN, -1, 1},
        {"over the upper arrow", WM_MOUSEMOVE, 0, {8, 5}, WOXSP_HILITE_UP, WOXSP_DEFAULT_DOWN, -1, 0},
        {"upper pressed", WM_LBUTTONDOWN, MK_LBUTTON, {8, 5}, WOXSP_PRESSED_UP, WOXSP_DEFAULT_DOWN, 0, 0},
        {"held onto the lower",
         WM_MOUSEMOVE,
         MK_LBUTTON,
         {8, 20},
         WOXSP_PRESSED_UP,
         WOXSP_DEFAULT_DOWN,
         0,
         1},
        {"released", WM_LBUTTONUP, 0, {8, 20}, WOXSP_DEFAULT_UP, WOXSP_DEFAULT_DOWN, -1, 1},
        {"lower pressed", WM_LBUTTONDOWN, MK_LBUTTON, {8, 20}, WOXSP_DEFAULT_UP, WOXSP_PRESSED_DOWN, 1, 1},
        {"left", WM_MOUSELEAVE, 0, {}, WOXSP_DEFAULT_UP, WOXSP_DEFAULT_DOWN, -1, -1},
    };
    for (const auto& s : steps) {
        if (s.message)
            spin.SendMessage(s.message, s.keys, MAKELPARAM(s.at.x, s.at.y));
        // Pressed and hot are tracked separately: dragging from the upper arrow onto the lower
        // with the button held gives pressed 0 and hot 1, and the upper arrow keeps its pressed
        // picture.
        EXPECT_EQ(spin.GetPressedArrow(), s.pressed) << s.name;
        EXPECT_EQ(spin.GetHotArrow(), s.hot) << s.name;
        EXPECT_EQ(spin.ImageOfArrow(0), s.upper) << s.name;
        EXPECT_EQ(spin.ImageOfArrow(1), s.lower) << s.name;
        check(s.name, s.upper, s.lower);
    }
    // The last press in the table was followed by the mouse leaving, not by a button-up message,
    // so the release is sent before the window goes.
    spin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    spin.DestroyWindow();
}

// Without the owner-drawn flag the native arrows stay: none of the skin's colours shows.
TEST_F(SpinTemplateTest, WithoutOwnerDrawingTheNativeArrowsStay) {
    ArrowPicture picture(RGB(200, 0, 0), RGB(0, 50, 90), RECT{0, 0, 24, 16}, 2);
    WOXSpinButtonTemplate t;
    t.dwOptions = WOXSP_OPT_CREATE | WOXSP_OPT_SETDIBS;
    // Every slot gets a picture, so a missing skin colour on screen cannot come from an empty
    // slot.
    for (auto& p : t.pDIBs)
        p = &picture.dib;
    CWOX_SpinButtonCtrl spin;
    ASSERT_TRUE(spin.ConfigureFromTemplate(&parent, 79, &t));
    // The create step makes a 10 x 10 window, as the table of template steps shows; it is enlarged
    // to the 16 x 30 used for the painted arrows.
    spin.SetWindowPos(nullptr, 0, 0, 16, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    win32::SurfacePtr image = win32::ComposeWindow(spin.GetSafeHwnd());
    ASSERT_TRUE(image);
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const uint32_t p = image->pixel(x, y) & 0xFFFFFFu;
            // These are the picture's two colours in the surface's order, red highest: 200 is C8
            // for the band, and 50 and 90 are 32 and 5A for the centre.
            ASSERT_NE(p, 0xC80000u) << x << ", " << y;
            ASSERT_NE(p, 0x00325Au) << x << ", " << y;
        }
    spin.DestroyWindow();
}

// The picker made by the factory from a template with the up-down part gives its native up-down
// child the template's "spin.template" look.
TEST(SpinTemplate, ThePickersTemplateHandsTheUpDownTemplateOn) {
    // The factory is looked up by class name, so the registration has to come first.
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_DateTimeCtrl", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CWOX_DIB picture;
    ASSERT_TRUE(picture.CreateBlank(8, 8, 24, 0));
    WOXSpinButtonTemplate spinLook;
    // Neither creating nor attaching is asked for, because the up-down window belongs to the
    // picker; only the flags and pictures are to be handed on.
    spinLook.dwOptions = WOXSP_OPT_INIT | WOXSP_OPT_SETDIBS;
    spinLook.dwFlags = WOXSP_FLAG_OWNERDRAWN;
    spinLook.pDIBs[WOXSP_DEFAULT_UP] = spinLook.pDIBs[WOXSP_DEFAULT_DOWN] = &picture;
    // Both rounds use the same record and differ only in the class name, so the name alone decides
    // whether the look is taken.
    for (const char* className : {"CWOX_SpinButtonCtrl", "CWOX_UniButton"}) {
        WOXDateTimeTemplate t;
        t.dwOptions = WOXDTP_PARTS;
        t.dwFlags = WOXDTP_PART_SPIN;
        t.spinTemplate.pRecord = &spinLook;
        t.spinTemplate.className = className;
        WOXControlDescription d;
        d.rcPlacement = {10, 20, 150, 44};
        // This style gives the native date picker an up-down child, the window that GetSpin is
        // expected to hold.
        d.dwStyle = DTS_UPDOWN;
        WOXControlCreateContext context;
        context.pDescription = &d;
        context.pParent = &parent;
        context.nId = 112;
        context.pTemplateRecord = &t;
        // The factory's create works without knowing the type, so the cast relies on the class
        // name looked up above.
        auto* made = static_cast<CWOX_DateTimeCtrl*>(ops.create());
        ASSERT_TRUE(ops.setup(made, context)) << className;
        CWOX_SpinButtonCtrl& spin = made->GetSpin();
        ASSERT_NE(spin.GetSafeHwnd(), nullptr) << className;
        // A template of another class is not taken for the up-down control's.
        const bool taken = std::string(className) == "CWOX_SpinButtonCtrl";
        EXPECT_EQ(spin.GetSpinFlags(), taken ? DWORD(WOXSP_FLAG_OWNERDRAWN) : 0u) << className;
        EXPECT_EQ(spin.GetLook().pDIBs[WOXSP_DEFAULT_DOWN], taken ? &picture : nullptr) << className;
        // The window is destroyed while its object still exists, and the object then goes back to
        // the factory that made it.
        made->DestroyWindow();
        ops.destroy(made);
    }
    parent.DestroyWindow();
}

} // namespace
