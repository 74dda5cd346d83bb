// Layered and decoration windows, their opacity property under an animation, and SafeShowWindow.
#include "WOXAnimationBase.h"
#include "WOXLayeredWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the layered window wrapper on real window handles. MakeTopLevel gives the tests a hidden
// popup that serves as parent or as the window to show. CreateOver lays a decoration window over
// such a parent, FollowParent brings it back after the parent moved, and the opacity property
// passes its values on to the window's alpha. The last test lets an animation drive that property
// and destroys the window half way.
HWND MakeTopLevel(int x, int y, int w, int h) {
    return CreateWindowExA(0, "Static", "", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

TEST(LayeredWindow, OpacityStartsOpaqueAndConstantAlphaAppliesItClipped) {
    CWOX_LayeredWindow plain;
    EXPECT_EQ(plain.opacity.Get(), 255);

    HWND parent = MakeTopLevel(40, 30, 300, 200);
    ASSERT_NE(parent, nullptr);
    CWOX_DecorationWindow decoration;
    ASSERT_TRUE(decoration.CreateOver(parent));
    EXPECT_FALSE(IsWindowVisible(decoration.GetSafeHwnd())); // made hidden
    RECT covered{}, over{};
    GetWindowRect(parent, &covered);
    GetWindowRect(decoration.GetSafeHwnd(), &over);
    EXPECT_TRUE(EqualRect(&covered, &over));

    // Values from 0 to 255 pass unchanged, 300 is cut to 255 and -5 is raised to 0.
    struct Case {
        short value;
        BYTE alpha;
    } cases[] = {{0, 0}, {100, 100}, {255, 255}, {300, 255}, {-5, 0}};
    for (const Case& c : cases) {
        decoration.opacity = c.value;
        COLORREF key = 0;
        // No case expects an alpha of 1, so a call that left the variable alone would be noticed.
        BYTE alpha = 1;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(decoration.GetSafeHwnd(), &key, &alpha, &flags));
        EXPECT_EQ(alpha, c.alpha) << c.value;
        EXPECT_EQ(flags, LWA_COLORKEY | LWA_ALPHA);
        EXPECT_EQ(key, decoration.GetColorKey());
        EXPECT_EQ(decoration.opacity.Get(), c.value); // the property keeps the value given
    }

    // Position and size both change, so FollowParent has to carry over both.
    SetWindowPos(parent, nullptr, 10, 10, 120, 80, SWP_NOZORDER);
    EXPECT_TRUE(decoration.FollowParent());
    GetWindowRect(parent, &covered);
    GetWindowRect(decoration.GetSafeHwnd(), &over);
    EXPECT_TRUE(EqualRect(&covered, &over));

    decoration.DestroyWindow();
    DestroyWindow(parent);
}

TEST(LayeredWindow, DecorationNeedsAParentAndSafeShowNeedsAWindow) {
    CWOX_DecorationWindow decoration;
    // Cleared first, so the code read below must have been set by CreateOver.
    SetLastError(0);
    EXPECT_FALSE(decoration.CreateOver(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(decoration.ApplyLayeredAttributes());
    decoration.opacity = 10; // without a window only the value is kept
    EXPECT_EQ(decoration.opacity.Get(), 10);

    // The casts choose the overload, since a bare nullptr would fit both.
    EXPECT_FALSE(SafeShowWindow(static_cast<HWND>(nullptr), SW_SHOW));
    EXPECT_FALSE(SafeShowWindow(static_cast<const CWnd*>(nullptr), SW_SHOW));
    HWND window = MakeTopLevel(0, 0, 50, 50);
    EXPECT_TRUE(SafeShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
    EXPECT_FALSE(SafeShowWindow(window, SW_SHOW)); // a destroyed handle is not shown
}

TEST(LayeredWindow, FadeOfADecorationWindowAndItsDestructionMidFade) {
    using Base = woxlibs::animation::AnimationBase<short, CWOX_LayeredWindow>;
    HWND parent = MakeTopLevel(0, 0, 200, 100);
    auto decoration = std::make_unique<CWOX_DecorationWindow>();
    ASSERT_TRUE(decoration->CreateOver(parent));
    decoration->opacity = 0;

    woxlibs::animation::AnimationManager manager;
    // The animation is given a pointer to the property, a member of a window that it does not own.
    SmartPointer<Base> fade(new Base(&decoration->opacity));
    fade->to = 100;
    fade->duration = 200;
    manager.Add(SmartPointer<woxlibs::animation::IAnimation>(fade), 1);
    // Three steps of 30 make 90 of the duration of 200, so the fade has begun and is not finished:
    // alpha must lie strictly between 0 and 100.
    for (int i = 0; i < 3; ++i)
        manager.Step(WOXTimerTick{30, 0, 30});
    BYTE alpha = 0;
    GetLayeredWindowAttributes(decoration->GetSafeHwnd(), nullptr, &alpha, nullptr);
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 100);
    EXPECT_EQ(alpha, decoration->opacity.Get());

    decoration.reset(); // the window goes while it fades
    // The target is gone by now, so this step must drop the animation, which the count of 0
    // confirms.
    manager.Step(WOXTimerTick{30, 0, 30});
    EXPECT_EQ(manager.GetCount(), 0u);
    fade.Release();
    DestroyWindow(parent);
}

} // namespace
