// The dialog's drawing handler and the dialog's answers to its manager, on a headless window:
// the manager made on first use, memory drawing following the dialog flag, invalidation with and
// without WS_CLIPCHILDREN, the background under a control and composition of a dirty background.
#include "WOXMemoryDrawingHandler.h"
#include "WOXMemoryLayer.h"
#include "test_MemoryDrawingControl.h"

#include <gtest/gtest.h>

using memtest::OwnerLog;
using memtest::RgbAt;
using memtest::SameRect;
using memtest::SolidControl;

namespace {

// A top-level window attached to a CWnd for the test's lifetime.
class TestWindow {
public:
    // Windows may mark a new visible window for painting. Validating it here makes UpdateRect
    // report only what the test itself invalidates.
    explicit TestWindow(DWORD style) {
        HWND hwnd = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE | style, 0, 0, 100, 80, nullptr,
                                    nullptr, nullptr, nullptr);
        m_wnd.Attach(hwnd);
        ValidateRect(hwnd, nullptr);
    }
    // The handle is detached first, so that m_wnd no longer refers to the window when its own
    // destructor runs.
    ~TestWindow() { DestroyWindow(m_wnd.Detach()); }
    CWnd* get() { return &m_wnd; }
    // Reads the pending area without erasing or validating it, so it can be asked repeatedly. The
    // result is empty when nothing is pending.
    RECT UpdateRect() {
        RECT rect{0, 0, 0, 0};
        GetUpdateRect(m_wnd.GetSafeHwnd(), &rect, FALSE);
        return rect;
    }

private:
    CWnd m_wnd;
};

TEST(MemoryDrawingHandler, ManagerIsMadeOnFirstUseWithTheOrderOptionAndTheOwnerSubscribed) {
    OwnerLog owner;
    SolidControl a("a", {0, 0, 20, 20}, 0xFF0000FF), b("b", {10, 10, 30, 30}, 0xFF00FF00);
    // Lives outside the block so that the manager survives its handler. Being declared after the
    // controls, it is released before they are destroyed.
    SmartPointer<CWOXMemoryRCDrawingManager> kept;
    {
        CWOXMemoryRCDrawingHandler handler(&owner, WOXRC_HANDLER_REVERSE_ORDER);
        EXPECT_FALSE(handler.HasManager());
        EXPECT_TRUE(handler.RegisterDrawer(&a));
        EXPECT_TRUE(handler.HasManager());
        EXPECT_TRUE(handler.RegisterDrawer(&b));
        // A second registration of the same drawer is refused and leaves the first in place.
        EXPECT_FALSE(handler.RegisterDrawer(&b));
        kept = handler.GetManager();
        // The point lies in both rectangles, 0..20 and 10..30, so the answer depends on the order
        // alone.
        EXPECT_EQ(kept->HitTest(POINT{15, 15}), &a); // reverse order: the earlier one is on top

        // The manager needs the old rectangle to know what a move uncovers. The area reported
        // below is the union of old and new, which here equals the old 20 by 20 square.
        a.FireSetDrawerRect(&a, {0, 0, 20, 20});
        a.MoveTo({0, 0, 5, 5});
        ASSERT_EQ(owner.invalidated.size(), 1u);
        EXPECT_TRUE(SameRect(owner.invalidated[0], {0, 0, 20, 20}));
        EXPECT_TRUE(handler.UnregisterDrawer(&a));
        EXPECT_FALSE(handler.UnregisterDrawer(&a));
    }
    // The handler is gone but the manager lives on: the owner is no longer called.
    b.MoveTo({0, 0, 5, 5});
    EXPECT_EQ(owner.invalidated.size(), 1u);
    EXPECT_EQ(kept->GetDrawerCount(), 1u);
}

TEST(MemoryDrawingHandler, ManagedDrawingFollowsTheDialogFlag) {
    TestWindow window(WS_CLIPCHILDREN);
    CWOXMemoryRCDrawingHandler handler(nullptr);
    CWOXMemoryRCDialogListener dialog(window.get(), &handler);
    // The control asks the manager and the manager asks its listeners, so the dialog can only
    // answer once it is added here.
    handler.GetManager()->AddListenerWithMask(&dialog, 0);
    SolidControl control("c", {0, 0, 10, 10}, 0xFF0000FF);
    handler.RegisterDrawer(&control);

    EXPECT_FALSE(handler.IsMemoryDrawing());
    EXPECT_FALSE(control.FireIsManagedDrawing(&control));
    // The extra bit shows that the one flag is tested and not the whole value.
    handler.SetDialogFlags(WOXBDLG_FLG_USE_CONTROL_BLITTING | 0x8);
    EXPECT_TRUE(handler.IsMemoryDrawing());
    EXPECT_TRUE(control.FireIsManagedDrawing(&control));
}

TEST(MemoryDrawingHandler, InvalidationMarksTheBackgroundDirtyAndComposingClearsIt) {
    // The update rectangle is the union of both places: left 10, top 5, right 40, bottom 20. This
    // way the old image is erased and the new one painted in one go.
    struct Case {
        DWORD style;
        RECT expected; // the window's update rectangle after a move from (10,10,20,20) to (30,5,40,15)
    } cases[] = {
        {WS_CLIPCHILDREN, {10, 5, 40, 20}},
        {0, {0, 0, 100, 80}}, // without WS_CLIPCHILDREN the whole client area
    };
    for (const Case& c : cases) {
        TestWindow window(c.style);
        CWOXMemoryRCDrawingHandler handler(nullptr);
        CWOXMemoryRCDialogListener dialog(window.get(), &handler);
        handler.GetManager()->AddListenerWithMask(&dialog, 0);
        SolidControl control("c", {10, 10, 20, 20}, 0xFF0000FF);
        handler.RegisterDrawer(&control);
        // Gives the manager the starting place; without it the move would have no old rectangle to
        // include.
        handler.GetManager()->SetDrawerRect(&control, {10, 10, 20, 20});

        EXPECT_FALSE(dialog.IsBackgroundDirty());
        control.MoveTo({30, 5, 40, 15});
        EXPECT_TRUE(dialog.IsBackgroundDirty());
        const RECT update = window.UpdateRect();
        EXPECT_TRUE(SameRect(update, c.expected)) << c.style << ": " << update.left << "," << update.top
                                                  << "," << update.right << "," << update.bottom;

        CWOXControlRC target(100, 80);
        // Returns true when it composed and false when the background was clean, as the second
        // call shows.
        ASSERT_TRUE(dialog.ComposeIfDirty(handler, &target, {0, 0, 100, 80}));
        EXPECT_FALSE(dialog.IsBackgroundDirty());
        // The pixel (32, 7) lies only in the new place, 30..40 by 5..15, so blue there means that
        // the moved control was drawn.
        EXPECT_EQ(RgbAt(target, 32, 7), 0x0000FFu); // the control's blue surface
        EXPECT_FALSE(dialog.ComposeIfDirty(handler, &target, {0, 0, 100, 80}));
    }
}

TEST(MemoryDrawingHandler, BackgroundUnderAControlIsCopiedOnlyWithClipChildren) {
    for (DWORD style : {DWORD(WS_CLIPCHILDREN), DWORD(0)}) {
        TestWindow window(style);
        CWOXControlRC screen(100, 80);
        ASSERT_NE(screen.GetDC(), nullptr);
        CWOXDCLayer background(screen.GetDC()->GetSafeHdc(), RECT{0, 0, 100, 80}, false);
        ASSERT_TRUE(background.IsReady());
        // Background: grey, with a green square at (20..30, 10..20).
        RECT all{0, 0, 100, 80}, square{20, 10, 30, 20};
        HBRUSH grey = CreateSolidBrush(RGB(50, 50, 50)), green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(background.GetLayerDC(), &all, grey);
        FillRect(background.GetLayerDC(), &square, green);
        DeleteObject(grey);
        DeleteObject(green);

        CWOXMemoryRCDrawingHandler handler(nullptr);
        CWOXMemoryRCDialogListener dialog(window.get(), &handler);
        // The dialog takes the background from this layer, not from the window, so the test can
        // decide each pixel.
        dialog.SetBackgroundLayer(&background);
        handler.GetManager()->AddListenerWithMask(&dialog, 0);
        SolidControl control("c", {20, 10, 30, 20}, 0xFF0000FF);
        handler.RegisterDrawer(&control);

        CWOXControlRC surface(10, 10);
        ASSERT_NE(surface.GetDC(), nullptr);
        // The rectangle is in window coordinates and its corner (15, 10) becomes (0, 0) of the
        // surface. Pixel (0, 0) is therefore grey, 50 = 0x32 in each channel, and (6, 5) is the
        // window's (21, 15), inside the green square.
        control.FirePaintDrawerBackground(&control, surface.GetDC(), {15, 10, 25, 20});
        const bool copies = style == WS_CLIPCHILDREN;
        // Without the style nothing is copied and the surface keeps its zeros. The control's own
        // blue does not appear in either case, as only the background is asked for.
        EXPECT_EQ(RgbAt(surface, 0, 0), copies ? 0x323232u : 0u) << style;
        EXPECT_EQ(RgbAt(surface, 6, 5), copies ? 0x00FF00u : 0u) << style;
    }
}

} // namespace
