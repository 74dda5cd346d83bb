// uidemo: a frame with a few controls, a timer-driven animation, text in several fonts and an
// alpha-blended bitmap, shown on the display (or headless) to look at the window layer.
//
//   uidemo                      run until the window is closed
//   uidemo --capture F --exit-after MS
//                               capture the frame to F after MS milliseconds, then quit
//   uidemo --cursor ID          the frame's client area shows the program's cursor of that id
//   uidemo --control-dir D      outside checks: writes D/ready ("left top right bottom
//                               checkX checkY editX editY", screen coordinates) once shown; on
//                               D/capture-request it captures the frame to D/capture.png,
//                               writes D/state (animation, the edit's text, the frame's
//                               place) and then D/captured; D/quit ends it
#include <windows.h>

#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/present.h"
#include "win32/user.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Startup builds one frame with child controls, and from then on everything runs on the message
// loop's thread: timers and button clicks reach FrameProc, which changes the shared g_demo state
// and invalidates the animation area, and Paint redraws the picture from that state. The
// control-directory polling and the timed exit are timer ticks as well, so they never overlap a
// paint or need locking. Destroying the frame posts the quit message that ends the loop, after
// which main releases the bitmap and stops the presenter.
constexpr int kAnimateId = 101;
constexpr int kResetId = 102;
constexpr int kEditId = 103;
constexpr int kLabelId = 104;
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT_PTR kControlTimer = 2;
constexpr UINT_PTR kExitTimer = 3;
// Client coordinates, used both to draw the track and to invalidate it on a tick. Anything
// animated has to stay inside this rectangle, or its old pixels would not be repainted.
constexpr RECT kAnimationArea{16, 200, 456, 260};

// State shared by the window procedure, the painter and the control-directory polling. The handles
// stay null until main creates the objects, and stay null if creation fails, so users of the
// controls and the bitmap test them first.
struct Demo {
    HWND frame = nullptr;
    HWND animate = nullptr;
    HWND edit = nullptr;
    HBITMAP alphaBitmap = nullptr;
    // Position in the ball's sine cycle. Reset sets it back to 0, while frames keeps counting
    // across resets.
    int phase = 0;
    int frames = 0;
    int resets = 0;
    std::string capturePath;
    std::string controlDir;
    bool readyWritten = false;
} g_demo;

// Asks the checkbox itself rather than keeping a copy of its state. The auto-checkbox toggles on
// its own, so FrameProc needs no handler for its clicks. Without a checkbox the answer is false
// and the ball stands still.
bool Animating() {
    return g_demo.animate && SendMessageA(g_demo.animate, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A 64×64 orange square whose alpha runs from clear on the left to opaque on the right,
// premultiplied as AlphaBlend with AC_SRC_ALPHA expects.
HBITMAP MakeAlphaBitmap() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 64;
    // A negative height makes the bitmap top-down, so row y starts at px[y * 64]. At 32 bits per
    // pixel the rows need no padding.
    bi.bmiHeader.biHeight = -64;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits)
        return bmp;
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Maps column 0 to alpha 0 and column 63 to exactly 255. Column 32 gives 32 * 255 / 63
            // = 129, hence red 129 and green 128 * 129 / 255 = 64.
            const uint32_t a = static_cast<uint32_t>(x * 255 / 63);
            const uint32_t r = 255 * a / 255, g = 128 * a / 255, b = 0;
            // Cuts a round hole of radius 10 about (32, 32): x = 41 on the centre row is inside
            // (81 < 100), x = 42 is not. The whole pixel becomes 0, colour included, because a
            // premultiplied colour left under zero alpha would still be added to the background.
            const bool hole = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 100;
            px[y * 64 + x] = hole ? 0 : (a << 24 | r << 16 | g << 8 | b);
        }
    }
    return bmp;
}

void DrawLabel(HDC dc, int x, int y, const char* face, int height, int weight, bool italic, COLORREF colour,
               const char* text) {
    // A negative height asks for the character height without internal leading; a positive one
    // would be taken as the cell height and give smaller letters.
    HFONT font = CreateFontA(-height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             NONANTIALIASED_QUALITY, 0, face);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
    // The font must leave the DC before it is deleted, since GDI objects are not to be deleted
    // while selected. The brushes and the bitmap in Paint follow the same order.
    SelectObject(dc, old);
    DeleteObject(font);
}

// Redraws the whole client area from g_demo every time. BeginPaint clips to the invalidated
// region, so an animation tick changes only the track on screen although all the drawing calls
// run.
void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));

    SetBkMode(dc, TRANSPARENT);
    DrawLabel(dc, 200, 12, "Arial", 22, FW_BOLD, false, RGB(0, 0, 128), "Movanto");
    DrawLabel(dc, 200, 42, "Times New Roman", 18, 400, true, RGB(128, 0, 0), "Times, italic");
    DrawLabel(dc, 200, 68, "Courier New", 14, 400, false, RGB(0, 0, 0), "Courier New 14");
    DrawLabel(dc, 200, 88, "Tahoma", 12, 400, false, RGB(0, 96, 0), "Tahoma 12: the quick brown fox");

    // Stripes under the alpha-blended square show what shines through.
    for (int i = 0; i < 8; ++i) {
        RECT stripe{200 + i * 10, 112, 205 + i * 10, 184};
        HBRUSH brush = CreateSolidBrush(i % 2 ? RGB(0, 0, 255) : RGB(255, 255, 255));
        FillRect(dc, &stripe, brush);
        DeleteObject(brush);
    }
    if (g_demo.alphaBitmap) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, g_demo.alphaBitmap);
        // The constant alpha of 255 adds no further fading, so the bitmap's per-pixel alpha alone
        // decides the blend.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(dc, 208, 116, 64, 64, mem, 0, 0, 64, 64, blend);
        SelectObject(mem, old);
        DeleteDC(mem);
    }

    // The animation: a ball running along a track.
    RECT track = kAnimationArea;
    HBRUSH trackBrush = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &track, trackBrush);
    DeleteObject(trackBrush);
    FrameRect(dc, &track, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The 48 is the ball's 40 pixels plus a 4-pixel margin at either end. The span is 440 - 48 =
    // 392, so x runs from 20 to 412 and the right edge reaches at most 452, inside the track's
    // 456.
    const int span = (track.right - track.left) - 48;
    // The sine is scaled to 0..1, so phase 0 puts the ball mid-track at 16 + 4 + 196 = 216, not at
    // the left end. A full swing there and back takes about 79 ticks (2π / 0.08).
    const int x = track.left + 4 + static_cast<int>((std::sin(g_demo.phase * 0.08) * 0.5 + 0.5) * span);
    HBRUSH ball = CreateSolidBrush(RGB(220, 40, 40));
    HGDIOBJ oldBrush = SelectObject(dc, ball);
    Ellipse(dc, x, track.top + 8, x + 40, track.top + 48);
    SelectObject(dc, oldBrush);
    DeleteObject(ball);
    EndPaint(hwnd, &ps);
}

void WriteText(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
    }
    std::rename(temp.c_str(), path.c_str()); // the reader never sees half a file
}

// Gives a point an outside tool can click to hit the control. A client rectangle starts at 0,0, so
// a 160 by 22 client area yields (80, 11) before the conversion to screen coordinates.
POINT CentreOnScreen(HWND control) {
    RECT rc{};
    GetClientRect(control, &rc);
    POINT p{(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2};
    ClientToScreen(control, &p);
    return p;
}

// Runs on each control-timer tick and does at most one round of work: ready on the first call,
// then one capture request, then quit. Because quit is tested last, a request found in the same
// tick is still served before the frame goes away.
void ServeControlDir() {
    namespace fs = std::filesystem;
    const fs::path dir = g_demo.controlDir;
    std::error_code ec;
    if (!g_demo.readyWritten) {
        win32::FlushPresenter();
        RECT wr{};
        GetWindowRect(g_demo.frame, &wr);
        // A control that could not be created is reported as -1 -1, which keeps the eight fields
        // in their places.
        POINT check = g_demo.animate ? CentreOnScreen(g_demo.animate) : POINT{-1, -1};
        POINT edit = g_demo.edit ? CentreOnScreen(g_demo.edit) : POINT{-1, -1};
        WriteText((dir / "ready").string(), std::to_string(wr.left) + " " + std::to_string(wr.top) + " " +
                                                std::to_string(wr.right) + " " + std::to_string(wr.bottom) +
                                                " " + std::to_string(check.x) + " " +
                                                std::to_string(check.y) + " " + std::to_string(edit.x) + " " +
                                                std::to_string(edit.y) + "\n");
        g_demo.readyWritten = true;
    }
    if (fs::exists(dir / "capture-request", ec)) {
        // The request is removed before the capture, so one request is not served again on the
        // next tick.
        fs::remove(dir / "capture-request", ec);
        win32::FlushPresenter();
        win32::CaptureWindow(g_demo.frame, (dir / "capture.png").string());
        // Stays an empty string when there is no edit control. Longer text is cut to 255
        // characters plus the terminator.
        char text[256] = "";
        if (g_demo.edit)
            GetWindowTextA(g_demo.edit, text, sizeof text);
        RECT wr{};
        GetWindowRect(g_demo.frame, &wr);
        WriteText((dir / "state").string(), std::string("animating=") + (Animating() ? "1" : "0") +
                                                "\nframes=" + std::to_string(g_demo.frames) +
                                                "\nedit=" + text + "\nwindow=" + std::to_string(wr.left) +
                                                " " + std::to_string(wr.top) + "\n");
        // Written last, as the signal that the picture and the state file have been dealt with; a
        // reader waiting for it should not be told earlier.
        WriteText((dir / "captured").string(), "1\n");
    }
    if (fs::exists(dir / "quit", ec))
        DestroyWindow(g_demo.frame);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1; // WM_PAINT fills everything
    case WM_TIMER:
        // The timer keeps running while the box is unchecked; such ticks change nothing, so the
        // ball resumes from where it stopped.
        if (wParam == kAnimationTimer && Animating()) {
            ++g_demo.phase;
            ++g_demo.frames;
            InvalidateRect(hwnd, &kAnimationArea, FALSE);
        } else if (wParam == kControlTimer) {
            ServeControlDir();
        } else if (wParam == kExitTimer) {
            // SetTimer repeats until killed, so this makes the exit a one-time event.
            KillTimer(hwnd, kExitTimer);
            if (!g_demo.capturePath.empty() && !win32::CaptureWindow(hwnd, g_demo.capturePath))
                std::fprintf(stderr, "uidemo: cannot write %s\n", g_demo.capturePath.c_str());
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kResetId && HIWORD(wParam) == BN_CLICKED) {
            g_demo.phase = 0;
            ++g_demo.resets;
            // Needed because with the animation off no tick would repaint the ball at its starting
            // place.
            InvalidateRect(hwnd, &kAnimationArea, FALSE);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// Creates a visible child whose id travels in the menu parameter, as Win32 does for child windows;
// WM_COMMAND later carries it back in the low word of wParam. A failure is reported and returns
// null, and the demo carries on without that control.
HWND MakeControl(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
                 int id) {
    HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (!hwnd)
        std::fprintf(stderr, "uidemo: no \"%s\" control (error %u)\n", cls,
                     static_cast<unsigned>(GetLastError()));
    return hwnd;
}

} // namespace

int main(int argc, char** argv) {
    int exitAfter = 0;
    int cursorId = 0; // a program cursor for the frame's client area
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails the i + 1 test and ends up at the usage
        // message with exit code 2.
        if (arg == "--capture" && i + 1 < argc)
            g_demo.capturePath = argv[++i];
        else if (arg == "--exit-after" && i + 1 < argc)
            exitAfter = std::atoi(argv[++i]);
        else if (arg == "--control-dir" && i + 1 < argc)
            g_demo.controlDir = argv[++i];
        else if (arg == "--cursor" && i + 1 < argc)
            cursorId = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: uidemo [--capture file.png --exit-after ms] [--control-dir dir] "
                                 "[--cursor resource-id]\n");
            return 2;
        }
    }
    // The capture to this path happens in the exit timer, so asking for it without a positive
    // delay would never produce it; 500 ms is filled in. --exit-after on its own quits without a
    // capture.
    if (!g_demo.capturePath.empty() && exitAfter <= 0)
        exitAfter = 500;

    const win32::PresenterMode mode = win32::StartPresenter();
    std::printf("uidemo: %s\n", mode == win32::PresenterMode::Display ? "on the display" : "headless");
    std::fflush(stdout);

    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "UiDemoFrame";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (cursorId > 0) {
        if (HCURSOR program = LoadCursorA(nullptr, MAKEINTRESOURCEA(cursorId)))
            wc.hCursor = program;
        else
            std::fprintf(stderr, "uidemo: no cursor %d\n", cursorId);
    }
    if (!RegisterClassA(&wc)) {
        std::fprintf(stderr, "uidemo: cannot register the frame class\n");
        return 1;
    }
    g_demo.alphaBitmap = MakeAlphaBitmap();
    // WS_CLIPCHILDREN keeps Paint's full background fill from drawing over the controls.
    g_demo.frame = CreateWindowExA(0, "UiDemoFrame", "Movanto UI demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                   40, 40, 480, 320, nullptr, nullptr, nullptr, nullptr);
    if (!g_demo.frame) {
        std::fprintf(stderr, "uidemo: cannot create the frame (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    g_demo.animate = MakeControl(g_demo.frame, "Button", "Animate", BS_AUTOCHECKBOX | WS_TABSTOP, 16, 16, 160,
                                 22, kAnimateId);
    if (g_demo.animate)
        SendMessageA(g_demo.animate, BM_SETCHECK, BST_CHECKED, 0);
    MakeControl(g_demo.frame, "Button", "Reset", BS_PUSHBUTTON | WS_TABSTOP, 16, 46, 100, 26, kResetId);
    MakeControl(g_demo.frame, "Static", "Your text:", SS_LEFT, 16, 86, 160, 18, kLabelId);
    g_demo.edit = MakeControl(g_demo.frame, "Edit", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 16, 106, 160,
                              24, kEditId);

    ShowWindow(g_demo.frame, SW_SHOW);
    // Sends the pending WM_PAINT straight away, so the frame is drawn once before the timers
    // start.
    UpdateWindow(g_demo.frame);
    SetTimer(g_demo.frame, kAnimationTimer, 30, nullptr);
    if (!g_demo.controlDir.empty())
        SetTimer(g_demo.frame, kControlTimer, 50, nullptr);
    if (exitAfter > 0)
        SetTimer(g_demo.frame, kExitTimer, static_cast<UINT>(exitAfter), nullptr);

    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; the > 0 test ends the loop on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Every paint selects this bitmap, so it has to live until the loop is over.
    if (g_demo.alphaBitmap)
        DeleteObject(g_demo.alphaBitmap);
    win32::StopPresenter();
    return static_cast<int>(msg.wParam);
}
