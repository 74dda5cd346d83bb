// The caption painter: the window draws its caption once per size and state, repeated activation
// with the same state draws nothing, a non-client paint outside the caption leaves it alone, and
// the capture shows the window's own caption picture (PIL).
#include "dialogs/CaptionPainter.h"

#include "TestSupport.h"

#include "win32/present.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kPaintCaption = WM_APP + 7;
std::vector<int> g_requests; // the state of each drawing request; -1 for a reset

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kPaintCaption) {
        auto* request = reinterpret_cast<CaptionPaintRequest*>(lParam);
        g_requests.push_back(request ? static_cast<int>(wParam) : -1);
        if (request) {
            RECT r{0, 0, request->width, request->height};
            HBRUSH b = CreateSolidBrush(wParam ? RGB(220, 20, 20) : RGB(20, 20, 220));
            FillRect(request->dc->GetSafeHdc(), &r, b);
            DeleteObject(b);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(CaptionPainter, DrawsOncePerSizeAndStateAndLeavesForeignRegionsAlone) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "CaptionPainterTest";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "CaptionPainterTest", "Cadre", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    g_requests.clear();
    {
        CCaptionPainter painter;
        ASSERT_TRUE(painter.Install(CWnd::FromHandle(frame), kPaintCaption));
        struct Step {
            const char* what;
            std::function<void()> act;
            std::vector<int> requests; // all requests so far
        } steps[] = {
            {"first paint", [&] { SendMessageA(frame, WM_NCPAINT, 1, 0); }, {0}},
            {"paint again", [&] { SendMessageA(frame, WM_NCPAINT, 1, 0); }, {0}},
            {"activated", [&] { SendMessageA(frame, WM_NCACTIVATE, TRUE, 0); }, {0, 1}},
            {"activated again", [&] { SendMessageA(frame, WM_NCACTIVATE, TRUE, 0); }, {0, 1}},
            {"wider", [&] {
                 SetWindowPos(frame, nullptr, 0, 0, 360, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                 SendMessageA(frame, WM_NCPAINT, 1, 0);
                 SendMessageA(frame, WM_NCPAINT, 1, 0);
             }, {0, 1, 1}},
            {"outside the caption", [&] {
                 RECT w;
                 GetWindowRect(frame, &w);
                 HRGN below = CreateRectRgn(w.left, w.bottom - 10, w.right, w.bottom);
                 SendMessageA(frame, WM_NCPAINT, reinterpret_cast<WPARAM>(below), 0);
                 DeleteObject(below);
             }, {0, 1, 1}},
            {"colours changed", [&] { SendMessageA(frame, WM_SYSCOLORCHANGE, 0, 0); }, {0, 1, 1, -1}},
            {"deactivated", [&] { SendMessageA(frame, WM_NCACTIVATE, FALSE, 0); }, {0, 1, 1, -1, 0}},
        };
        for (const Step& s : steps) {
            s.act();
            EXPECT_EQ(g_requests, s.requests) << s.what;
        }
        SendMessageA(frame, WM_NCACTIVATE, TRUE, 0);
        // The capture: the caption is the window's red picture.
        testsupport::ScopedTempDir dir;
        const std::string png = dir.file("caption.png");
        ASSERT_TRUE(win32::CaptureWindow(frame, png));
        RECT caption;
        CSubclassWnd::GetCaptionRect(&caption, frame);
        const std::string python = testsupport::SystemPython();
        ASSERT_FALSE(python.empty());
        std::string out;
        const std::string code = "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
                                 "print(*im.getpixel((int(sys.argv[2]), int(sys.argv[3]))))";
        ASSERT_EQ(testsupport::RunCommand(python + " -c \"" + code + "\" '" + png + "' " +
                                              std::to_string((caption.left + caption.right) / 2) + " " +
                                              std::to_string((caption.top + caption.bottom) / 2),
                                          &out),
                  0)
            << out;
        EXPECT_EQ(out, "220 20 20\n");
    }
    // Unhooked with the painter: the window's own procedure again.
    g_requests.clear();
    SendMessageA(frame, WM_NCPAINT, 1, 0);
    EXPECT_TRUE(g_requests.empty());
    DestroyWindow(frame);
}

} // namespace
