// Headless presenter: mode choice, window composition and captures.
#include <windows.h>

#include "win32/gdi.h"
#include "win32/png.h"
#include "win32/present.h"
#include "win32/user.h"

#include "TestSupport.h"
#include "test_present_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using presenttest::FillProc;

class PresentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FillProc;
        wc.lpszClassName = "PresentFill";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        for (HWND w : made_)
            DestroyWindow(w);
    }
    HWND Make(HWND parent, int x, int y, int w, int h, COLORREF colour, bool visible = true,
              DWORD extra = 0) {
        DWORD style = (parent ? WS_CHILD : WS_POPUP) | (visible ? WS_VISIBLE : 0) | extra;
        HWND hwnd =
            CreateWindowExA(0, "PresentFill", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!parent)
            made_.push_back(hwnd);
        return hwnd;
    }
    static uint32_t Rgb(const win32::Surface& s, int x, int y) { return s.pixel(x, y) & 0xFFFFFF; }

    std::vector<HWND> made_;
};

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

TEST_F(PresentTest, HeadlessWhenForced) {
    EXPECT_EQ(win32::StartPresenter(), win32::PresenterMode::Headless);
    EXPECT_EQ(win32::GetPresenterMode(), win32::PresenterMode::Headless);
    EXPECT_TRUE(win32::FlushPresenter(10));
    HWND top = Make(nullptr, 0, 0, 20, 20, RGB(255, 0, 0));
    EXPECT_TRUE(IsWindowVisible(top));
}

// Children are drawn over their parent, clipped to the parent's client area, the upper of two
// overlapping WS_CLIPSIBLINGS siblings on top; hidden children and their subtrees are left out.
TEST_F(PresentTest, ComposesChildrenClippedAndInZOrder) {
    HWND top = Make(nullptr, 300, 200, 100, 80, RGB(255, 0, 0));
    HWND a = Make(top, 10, 10, 40, 30, RGB(0, 0, 255), true, WS_CLIPSIBLINGS);
    HWND b = Make(top, 30, 20, 40, 30, RGB(0, 255, 0), true, WS_CLIPSIBLINGS);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Make(a, 30, 20, 30, 30, RGB(255, 255, 0)); // sticks out of a: clipped to it
    HWND hidden = Make(top, 80, 60, 10, 10, RGB(0, 0, 255), false);
    Make(hidden, 0, 0, 5, 5, RGB(0, 255, 0));
    Make(top, 90, 70, 40, 40, RGB(0, 0, 255)); // clipped by the frame's edge

    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 100);
    ASSERT_EQ(image->height(), 80);
    struct Probe {
        int x, y;
        uint32_t rgb;
    } probes[] = {
        {0, 0, kRed},     {9, 9, kRed},   {10, 10, kBlue},  {29, 19, kBlue},  {30, 20, kGreen},
        {69, 49, kGreen}, {70, 50, kRed}, {40, 30, kGreen}, {45, 35, kGreen}, {41, 31, kGreen},
        {85, 65, kRed},   {80, 60, kRed}, {95, 75, kBlue},  {99, 79, kBlue},  {40, 15, kBlue},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Rgb(*image, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

// Without WS_CLIPSIBLINGS the lower sibling is painted after the upper one and shows over it,
// as the controls inside a group box do.
TEST_F(PresentTest, LowerSiblingWithoutClipSiblingsShowsOverUpper) {
    HWND top = Make(nullptr, 0, 0, 60, 60, RGB(255, 0, 0));
    HWND group = Make(top, 0, 0, 60, 60, RGB(0, 0, 255));
    HWND inside = Make(top, 10, 10, 20, 20, RGB(0, 255, 0));
    SetWindowPos(group, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(top, GW_CHILD), group);
    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 15, 15), kGreen);
    EXPECT_EQ(Rgb(*image, 5, 5), kBlue);
    (void)inside;
}

TEST_F(PresentTest, GrandchildOutsideSiblingOverlapShowsOwnColour) {
    HWND top = Make(nullptr, 0, 0, 60, 60, RGB(255, 0, 0));
    HWND a = Make(top, 0, 0, 40, 40, RGB(0, 0, 255));
    Make(a, 20, 20, 40, 40, RGB(255, 255, 0)); // only its part inside a shows
    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 25, 25), kYellow);
    EXPECT_EQ(Rgb(*image, 39, 39), kYellow);
    EXPECT_EQ(Rgb(*image, 45, 45), kRed);
    EXPECT_EQ(Rgb(*image, 10, 10), kBlue);
}

// A child that paints nothing (its parent draws its place, as a list draws its header) shows
// the parent's pixels until it draws something itself.
TEST_F(PresentTest, ChildThatHasDrawnNothingShowsItsParent) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_ERASEBKGND)
            return 1;
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    };
    wc.lpszClassName = "PresentNothing";
    RegisterClassA(&wc);
    HWND top = Make(nullptr, 0, 0, 60, 60, RGB(255, 0, 0));
    HWND blank = CreateWindowExA(0, "PresentNothing", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(blank, nullptr);
    UpdateWindow(top);
    UpdateWindow(blank);
    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 20, 20), kRed);

    HDC dc = GetDC(blank);
    RECT part{0, 0, 5, 5};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &part, brush);
    DeleteObject(brush);
    ReleaseDC(blank, dc);
    image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 12, 12), kBlue);
}

TEST_F(PresentTest, CaptureWritesTheComposedImage) {
    testsupport::ScopedTempDir dir;
    HWND top = Make(nullptr, 5, 5, 30, 20, RGB(0, 0, 255));
    Make(top, 10, 5, 10, 10, RGB(0, 255, 0));
    const std::string path = dir.file("capture.png");
    ASSERT_TRUE(win32::CaptureWindow(top, path));
    win32::SurfacePtr png = win32::LoadPng(path);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), 30);
    ASSERT_EQ(png->height(), 20);
    EXPECT_EQ(png->pixel(0, 0), 0xFF0000FFu); // opaque
    EXPECT_EQ(Rgb(*png, 15, 10), kGreen);
    EXPECT_EQ(Rgb(*png, 25, 10), kBlue);

    // A child can be captured on its own.
    HWND child = GetWindow(top, GW_CHILD);
    ASSERT_TRUE(win32::CaptureWindow(child, dir.file("child.png")));
    win32::SurfacePtr small = win32::LoadPng(dir.file("child.png"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 10);
    EXPECT_EQ(Rgb(*small, 5, 5), kGreen);
}

// The presenter composes on a thread of its own while the window's thread draws: each composed
// picture shows every drawing whole or not at all. Each drawing paints the whole client area in
// one colour (a fill, blits from a memory DC and from DIB bits, a scroll of the one-coloured
// area), so a picture of more than one colour caught a drawing half done.
TEST_F(PresentTest, ComposingOnAnotherThreadSeesOnlyWholeDrawings) {
    constexpr int kW = 256, kH = 192;
    HWND top = Make(nullptr, 0, 0, kW, kH, RGB(255, 0, 0));
    ASSERT_TRUE(win32::ComposeWindow(top)); // painted once by its own thread
    const RECT all{0, 0, kW, kH};

    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, kW, kH);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = -kH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> bits(static_cast<size_t>(kW) * kH);

    using Drawing = std::function<void(HDC, COLORREF)>;
    const Drawing drawings[] = {
        [&](HDC dc, COLORREF c) {
            HBRUSH brush = CreateSolidBrush(c);
            FillRect(dc, &all, brush);
            DeleteObject(brush);
        },
        [&](HDC dc, COLORREF c) {
            HBRUSH brush = CreateSolidBrush(c);
            FillRect(memory, &all, brush);
            DeleteObject(brush);
            BitBlt(dc, 0, 0, kW, kH, memory, 0, 0, SRCCOPY);
        },
        [&](HDC dc, COLORREF c) {
            const uint32_t pixel = (static_cast<uint32_t>(GetRValue(c)) << 16) |
                                   (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
            std::fill(bits.begin(), bits.end(), pixel);
            SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, bits.data(), &info, DIB_RGB_COLORS);
        },
        [&](HDC, COLORREF) { ScrollWindowEx(top, 3, 5, nullptr, nullptr, nullptr, nullptr, 0); },
    };

    std::atomic<bool> stop{false};
    std::atomic<int> pictures{0}, mixed{0};
    std::thread presenter([&] {
        while (!stop.load()) {
            win32::SurfacePtr image = win32::ComposeWindow(top);
            if (!image)
                continue;
            const uint32_t first = Rgb(*image, 0, 0);
            bool one = true;
            for (int y = 0; y < image->height() && one; ++y)
                for (int x = 0; x < image->width() && one; ++x)
                    one = Rgb(*image, x, y) == first;
            if (!one)
                mixed.fetch_add(1);
            pictures.fetch_add(1);
        }
    });
    HDC dc = GetDC(top);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)};
    for (int round = 0; round < 600 || pictures.load() < 200; ++round)
        drawings[round % 4](dc, colours[(round / 4 + round) % 3]);
    ReleaseDC(top, dc);
    stop.store(true);
    presenter.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << pictures.load() << " pictures";

    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// A window with a region shows only inside it; outside, what lies under it shows, and outside a
// top-level window's region the picture stays empty.
TEST_F(PresentTest, WindowsShowOnlyInsideTheirRegions) {
    HWND top = Make(nullptr, 200, 100, 100, 80, RGB(255, 0, 0));
    HWND child = Make(top, 10, 10, 60, 40, RGB(0, 0, 255));
    const POINT diamond[] = {{30, 0}, {60, 20}, {30, 40}, {0, 20}};
    ASSERT_TRUE(SetWindowRgn(child, CreatePolygonRgn(diamond, 4, ALTERNATE), TRUE));
    HRGN frame = CreateRectRgn(0, 0, 100, 80);
    HRGN corner = CreateRectRgn(80, 60, 100, 80);
    CombineRgn(frame, frame, corner, RGN_DIFF);
    DeleteObject(corner);
    ASSERT_TRUE(SetWindowRgn(top, frame, TRUE));
    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    struct Probe {
        int x, y;
        uint32_t rgb;
    } probes[] = {
        {40, 30, kBlue}, // the diamond's middle
        {12, 12, kRed},  // the child's corner, outside its diamond: the frame shows
        {68, 48, kRed},   {40, 11, kBlue}, {5, 5, kRed},
        {90, 70, 0},     // outside the frame's region: nothing
        {79, 59, kRed},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Rgb(*image, p.x, p.y), p.rgb) << p.x << "," << p.y;
    // Without a region the whole child shows again.
    SetWindowRgn(child, nullptr, TRUE);
    image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 12, 12), kBlue);
}

// A WS_CLIPSIBLINGS window below a shaped sibling stays out of that sibling's region only: a grid
// of lines laid over a picture leaves the picture showing between its lines.
TEST_F(PresentTest, AClippedSiblingShowsAroundTheRegionOfTheSiblingAbove) {
    HWND top = Make(nullptr, 200, 100, 100, 80, RGB(255, 0, 0));
    HWND picture = Make(top, 0, 0, 100, 80, RGB(0, 0, 255), true, WS_CLIPSIBLINGS);
    HWND lines = Make(top, 0, 0, 100, 80, RGB(0, 255, 0));
    SetWindowPos(lines, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HRGN cross = CreateRectRgn(50, 0, 51, 80);
    HRGN row = CreateRectRgn(0, 40, 100, 41);
    CombineRgn(cross, cross, row, RGN_OR);
    DeleteObject(row);
    ASSERT_TRUE(SetWindowRgn(lines, cross, TRUE));
    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 20, 20), kBlue) << "between the lines";
    EXPECT_EQ(Rgb(*image, 50, 20), kGreen) << "on a line";
    EXPECT_EQ(Rgb(*image, 80, 40), kGreen);
    (void)picture;
}

TEST_F(PresentTest, BadHandlesAndPathsFail) {
    testsupport::ScopedTempDir dir;
    SetLastError(0);
    EXPECT_FALSE(win32::CaptureWindow(nullptr, dir.file("x.png")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    HWND gone =
        CreateWindowExA(0, "PresentFill", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    SetLastError(0);
    EXPECT_FALSE(win32::CaptureWindow(gone, dir.file("x.png")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(win32::ComposeWindow(gone), nullptr);

    HWND top = Make(nullptr, 0, 0, 10, 10, RGB(1, 2, 3));
    EXPECT_FALSE(win32::CaptureWindow(top, dir.file("no/such/folder/x.png")));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(win32::CaptureWindow(top, ""));
    EXPECT_FALSE(win32::CaptureWindow(top, static_cast<const char*>(nullptr)));
}

} // namespace
