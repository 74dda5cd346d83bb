/*
 * Checks that EnableNonClientRendering rejects a null or invalid window handle as an argument
 * error, and reports a general failure for a real window.
 */
#include "shell/WindowAppearance.h"

#include <gtest/gtest.h>

TEST(WindowAppearance, NonClientRenderingNeedsAWindowAndTheLibrary) {
    EXPECT_EQ(EnableNonClientRendering(nullptr), E_INVALIDARG);
    // An arbitrary number that belongs to no window, so a non-null handle alone is not enough.
    EXPECT_EQ(EnableNonClientRendering(reinterpret_cast<HWND>(0x1234)), E_INVALIDARG);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ShellAppearanceTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "ShellAppearanceTest", "w", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // No desktop window manager library here: the documented failure.
    EXPECT_EQ(EnableNonClientRendering(w), E_FAIL);
    DestroyWindow(w);
}
