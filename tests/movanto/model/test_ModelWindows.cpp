// Window services over the window manager: the band of child windows and the floating windows.
#include "model/ModelMessages.h"

#include "win32/gdi.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The static initializer registers the class on the first call only; a second registration under
// the same name would fail.
const char* ChildClass() {
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ModelWindowsTestChild";
        RegisterClassA(&wc);
        return "ModelWindowsTestChild";
    }();
    return name;
}

// Screen coordinates become client coordinates of the parent. A RECT has the layout of two POINTs,
// so one call maps both corners.
RECT ClientRectOf(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class ModelWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = CreateWindowExA(0, ChildClass(), "parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    // Takes the remaining children with it, so the tests don't destroy them one by one.
    void TearDown() override { DestroyWindow(parent); }
    // Takes both edges and not a height, to match the way the band and the expected results are
    // written.
    HWND Child(int top, int bottom) {
        return CreateWindowExA(0, ChildClass(), "", WS_CHILD | WS_VISIBLE, 10, top, 100, bottom - top, parent,
                               nullptr, nullptr, nullptr);
    }
    HWND parent = nullptr;
};

TEST_F(ModelWindowsTest, BandIsCutOutOfTheChildren) {
    HWND above = Child(0, 40);
    HWND inside = Child(60, 90);
    HWND straddling = Child(90, 130);
    HWND below = Child(150, 170);
    HWND spanning = Child(30, 160);
    // The band from 50 to 100 is 50 high. Edges above it stay, edges inside it move to 50, and
    // edges below it rise by 50. So 90 to 130 becomes 50 to 80, and 30 to 160 becomes 30 to 110. A
    // child wholly inside is destroyed.
    ShiftChildWindows(parent, 50, 100, TRUE);
    EXPECT_FALSE(IsWindow(inside));
    const struct {
        HWND window;
        LONG top, bottom;
    } expected[] = {{above, 0, 40}, {straddling, 50, 80}, {below, 100, 120}, {spanning, 30, 110}};
    for (const auto& e : expected) {
        const RECT r = ClientRectOf(parent, e.window);
        EXPECT_EQ(r.top, e.top);
        EXPECT_EQ(r.bottom, e.bottom);
    }
}

TEST_F(ModelWindowsTest, NothingMovesWithoutApplyOrWithAnEmptyBand) {
    HWND below = Child(150, 170);
    ShiftChildWindows(parent, 50, 100, FALSE);
    EXPECT_EQ(ClientRectOf(parent, below).top, 150);
    // A window of no height right at the band's edge: if the empty band were handled like a real
    // one, this window would count as inside and be destroyed.
    HWND flat = Child(50, 50);
    ShiftChildWindows(parent, 50, 50, TRUE);
    EXPECT_TRUE(IsWindow(flat));
    EXPECT_EQ(ClientRectOf(parent, below).top, 150);
}

TEST_F(ModelWindowsTest, FloatingWindowsComeToTheTop) {
    HWND first =
        CreateWindowExA(0, ChildClass(), "tool", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND second =
        CreateWindowExA(0, ChildClass(), "mixer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Puts the parent above both popups first, so the order checked below can only come from the
    // call under test.
    SetWindowPos(parent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetFloatingWindow(FLOATING_MIXER_1, second);
    SetFloatingWindow(FLOATING_TOOL_WINDOW, first);
    BringFloatingWindowsToTop();
    // The tool window goes last, so it ends above the mixer window.
    HWND top = GetWindow(first, GW_HWNDFIRST);
    EXPECT_EQ(top, first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    // The registered handles outlive the test, so they are cleared before the windows they name
    // are destroyed.
    SetFloatingWindow(FLOATING_MIXER_1, nullptr);
    SetFloatingWindow(FLOATING_TOOL_WINDOW, nullptr);
    DestroyWindow(first);
    DestroyWindow(second);
    BringFloatingWindowsToTop(); // nothing registered: nothing happens
}

// Measured with the font of a device context.
TEST(ModelWindowsTextTest, FitTextInADeviceContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    SIZE full{};
    const char* text = "Bonjour tout le monde";
    // 21 is the length of the text without its terminator. The measured width serves as the limit
    // below, since absolute widths depend on the font.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text, 21, &full));
    CString fits(text);
    // A limit equal to the text's own width still counts as fitting.
    FitTextWithEllipsis(dc, fits, full.cx, FALSE);
    EXPECT_STREQ(fits.GetString(), text);
    CString cut(text);
    // How many characters survive depends on the font, so only the width limit, the dots and the
    // first letters are checked.
    FitTextWithEllipsis(dc, cut, full.cx / 2, FALSE);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, cut.GetString(), cut.GetLength(), &size));
    EXPECT_LE(size.cx, full.cx / 2);
    EXPECT_EQ(cut.Right(3), CString("..."));
    EXPECT_EQ(cut.Left(3), CString("Bon"));
    DeleteDC(dc);
}

} // namespace
