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

// The window's procedure without the painter; the context is the window.
LRESULT FrameRest(void* context, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = static_cast<HWND>(context);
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

// A painter the window hands its messages to from its own procedure.
CCaptionPainter* g_attached = nullptr;

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_attached && g_attached->Wants(msg))
        return g_attached->Dispatch(msg, wParam, lParam);
    return FrameRest(hwnd, msg, wParam, lParam);
}

// The painter hooked into the window, or attached to the window's own procedure.
enum class Way { Hooked, Attached };

class CaptionPainterWays : public ::testing::TestWithParam<Way> {
protected:
    static void SetUpTestSuite() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "CaptionPainterTest";
        RegisterClassA(&wc);
    }
    static HWND MakeFrame() {
        return CreateWindowExA(0, "CaptionPainterTest", "Cadre", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                               200, nullptr, nullptr, nullptr, nullptr);
    }
    static BOOL Put(CCaptionPainter& painter, HWND frame) {
        if (GetParam() == Way::Hooked)
            return painter.Install(CWnd::FromHandle(frame), kPaintCaption);
        if (!painter.Attach(CWnd::FromHandle(frame), kPaintCaption, &FrameRest, frame))
            return FALSE;
        g_attached = &painter;
        return TRUE;
    }
    void TearDown() override { g_attached = nullptr; }
};

TEST_P(CaptionPainterWays, DrawsOncePerSizeAndStateAndLeavesForeignRegionsAlone) {
    HWND frame = MakeFrame();
    ASSERT_TRUE(frame);
    g_requests.clear();
    {
        CCaptionPainter painter;
        ASSERT_TRUE(Put(painter, frame));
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
        g_attached = nullptr;
    }
    // Unhooked with the painter: the window's own procedure again.
    g_requests.clear();
    SendMessageA(frame, WM_NCPAINT, 1, 0);
    EXPECT_TRUE(g_requests.empty());
    DestroyWindow(frame);
}

// A window destroyed under its painter leaves it free: the painter takes another window, and a
// second painter takes none that is taken.
TEST_P(CaptionPainterWays, LetsGoOfAWindowDestroyedUnderIt) {
    CCaptionPainter painter;
    HWND first = MakeFrame();
    ASSERT_TRUE(Put(painter, first));
    CCaptionPainter other;
    EXPECT_FALSE(other.Install(CWnd::FromHandle(first), kPaintCaption));
    EXPECT_FALSE(other.Attach(CWnd::FromHandle(first), kPaintCaption, &FrameRest, first));
    DestroyWindow(first);
    EXPECT_EQ(painter.GetHookedWindow(), nullptr);
    g_attached = nullptr;
    HWND second = MakeFrame();
    ASSERT_TRUE(Put(painter, second));
    g_requests.clear();
    SendMessageA(second, WM_NCPAINT, 1, 0);
    EXPECT_EQ(g_requests, std::vector<int>{0});
    g_attached = nullptr;
    painter.HookWindow(static_cast<HWND>(nullptr));
    DestroyWindow(second);
}

INSTANTIATE_TEST_SUITE_P(Ways, CaptionPainterWays, ::testing::Values(Way::Hooked, Way::Attached),
                         [](const auto& info) { return info.param == Way::Hooked ? "Hooked" : "Attached"; });

} // namespace
