// titledemo: a picture (a colour test pattern, or a BMP file) with a quadrangle tracker laid over
// it in its own window. A press on a handle or inside drags it (the edges stay a rectangle); the
// quadrangle is printed after every drag, Escape during a drag restores it; Q quits.
//
//   titledemo [--rect L T R B] [--picture FILE.bmp] [--keep-aspect A] [--exit-after MS]
//   titledemo --edit MOVIE.ovq [--save OUT.ovq] [--at SECONDS] [--templates DIR] [--control-dir D]
//             [--thumbnails DIR] [--answer-font SPEC] [--press ID]... [--cancel]
//
// With --edit the title editor opens on the movie as the title command opens it: on the title at
// the position (--at, else the movie's cursor), the title below the object there, or a new title
// from the standard template; OK saves the movie to OUT. On the display the editor runs for a
// person (D/ready gives the screen places "edit", "ok" and "cancel" once it is made); headless
// it is answered: the commands ID pressed in order, then OK (or Cancel). SPEC answers the font
// dialog ("FACE|POINTS|WEIGHT|ITALIC|UNDERLINE|STRIKEOUT|COLOUR"). --thumbnails writes the preset
// list as its control holds it into DIR (presets.txt, each row's two thumbnails as PPM). At the
// end it prints "result ok|cancel", "title START END NAME" for each title and "titles N".
//
// Printed lines (standard output, flushed): "ready X Y" with the picture's screen origin once it
// is shown, "handle H L T R B" for each shown handle in the picture's client coordinates, then
// "quad X0 Y0 X1 Y1 X2 Y2 X3 Y3 changed|unchanged" after each drag.
#include <windows.h>

#include "EditorMode.h"
#include "WOXQuadrangleTracker.h"
#include "win32/present.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kPictureWidth = 480, kPictureHeight = 320;
constexpr UINT_PTR kReadyTimer = 1, kExitTimer = 2;

struct Demo {
    HWND frame = nullptr;
    HWND picture = nullptr;
    HBITMAP bitmap = nullptr;
    std::unique_ptr<CQuadrangleTracker> tracker;
    RECT rect{0, 0, 200, 100};
    double keepAspect = 0.0;
    bool ready = false;
} g_demo;

void PrintQuadrangle(bool changed) {
    const Quadrangle& q = g_demo.tracker->GetQuadrangle();
    std::printf("quad %ld %ld %ld %ld %ld %ld %ld %ld %s\n", long(q.pt[0].x), long(q.pt[0].y),
                long(q.pt[1].x), long(q.pt[1].y), long(q.pt[2].x), long(q.pt[2].y), long(q.pt[3].x),
                long(q.pt[3].y), changed ? "changed" : "unchanged");
    std::fflush(stdout);
}

void PrintReady() {
    POINT origin{0, 0};
    ClientToScreen(g_demo.picture, &origin);
    std::printf("ready %ld %ld\n", long(origin.x), long(origin.y));
    const UINT mask = g_demo.tracker->GetHandleMask(false);
    for (int h = 0; h < 8; ++h) {
        if (!(mask & (1u << h)))
            continue;
        RECT r;
        g_demo.tracker->GetHandleRect(h, &r);
        std::printf("handle %d %ld %ld %ld %ld\n", h, long(r.left), long(r.top), long(r.right),
                    long(r.bottom));
    }
    std::fflush(stdout);
}

// Colour bars over a grey ramp, or the given bitmap stretched over the picture.
void PaintPicture(HDC dc) {
    if (g_demo.bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_demo.bitmap);
        BITMAP info{};
        GetObjectA(g_demo.bitmap, sizeof info, &info);
        StretchBlt(dc, 0, 0, kPictureWidth, kPictureHeight, memory, 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        return;
    }
    static const COLORREF bars[] = {RGB(192, 192, 192), RGB(192, 192, 0), RGB(0, 192, 192), RGB(0, 192, 0),
                                    RGB(192, 0, 192),   RGB(192, 0, 0),   RGB(0, 0, 192)};
    const int n = int(std::size(bars));
    for (int i = 0; i < n; ++i) {
        RECT r{i * kPictureWidth / n, 0, (i + 1) * kPictureWidth / n, kPictureHeight * 3 / 4};
        HBRUSH b = CreateSolidBrush(bars[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    for (int x = 0; x < kPictureWidth; x += 8) {
        const int v = x * 255 / kPictureWidth;
        RECT r{x, kPictureHeight * 3 / 4, x + 8, kPictureHeight};
        HBRUSH b = CreateSolidBrush(RGB(v, v, v));
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintPicture(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        if (g_demo.tracker) {
            const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
            const bool changed = g_demo.tracker->Track(hwnd, x, y, QT_TRACK_RECTANGLE, nullptr, nullptr);
            PrintQuadrangle(changed);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kReadyTimer && !g_demo.ready) {
            g_demo.ready = true;
            KillTimer(hwnd, kReadyTimer);
            win32::FlushPresenter();
            PrintReady();
        } else if (wParam == kExitTimer) {
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == 'Q')
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        g_demo.tracker.reset();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool ParseLong(const char* text, LONG* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end)
        return false;
    *out = LONG(v);
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: titledemo [--rect L T R B] [--picture FILE.bmp] [--keep-aspect A] "
                         "[--exit-after MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (IsEditorMode(argc, argv))
        return RunEditorMode(argc, argv);
    int exitAfter = 0;
    std::string picture;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rect" && i + 4 < argc) {
            if (!ParseLong(argv[i + 1], &g_demo.rect.left) || !ParseLong(argv[i + 2], &g_demo.rect.top) ||
                !ParseLong(argv[i + 3], &g_demo.rect.right) || !ParseLong(argv[i + 4], &g_demo.rect.bottom))
                return Usage();
            i += 4;
        } else if (a == "--picture" && i + 1 < argc) {
            picture = argv[++i];
        } else if (a == "--keep-aspect" && i + 1 < argc) {
            g_demo.keepAspect = std::atof(argv[++i]);
        } else if (a == "--exit-after" && i + 1 < argc) {
            exitAfter = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (!picture.empty()) {
        g_demo.bitmap = reinterpret_cast<HBITMAP>(
            LoadImageA(nullptr, picture.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        if (!g_demo.bitmap) {
            std::fprintf(stderr, "titledemo: cannot read the picture %s\n", picture.c_str());
            return 1;
        }
    }
    win32::StartPresenter();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA frameClass{};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    frameClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    frameClass.lpszClassName = "TitleDemoFrame";
    WNDCLASSA pictureClass = frameClass;
    pictureClass.lpfnWndProc = PictureProc;
    pictureClass.hbrBackground = nullptr;
    pictureClass.lpszClassName = "TitleDemoPicture";
    if (!RegisterClassA(&frameClass) || !RegisterClassA(&pictureClass))
        return 1;
    const int margin = 20;
    g_demo.frame = CreateWindowExA(0, "TitleDemoFrame", "Movanto titledemo",
                                   WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kPictureWidth + 2 * margin,
                                   kPictureHeight + 2 * margin, nullptr, nullptr, instance, nullptr);
    if (!g_demo.frame) {
        std::fprintf(stderr, "titledemo: the window could not be made\n");
        win32::StopPresenter();
        return 1;
    }
    g_demo.picture =
        CreateWindowExA(0, "TitleDemoPicture", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, margin, margin,
                        kPictureWidth, kPictureHeight, g_demo.frame, nullptr, instance, nullptr);
    g_demo.tracker = std::make_unique<CQuadrangleTracker>(g_demo.picture, DWORD(WS_CHILD));
    g_demo.tracker->SetColours(QT_OWNER_HANDLE_COLOUR, RGB(255, 255, 255));
    if (g_demo.keepAspect > 0.0) {
        g_demo.tracker->SetAspectRatio(g_demo.keepAspect);
        g_demo.tracker->SetKeepAspect(true);
    }
    g_demo.tracker->SetQuadrangle(QuadrangleFromRect(g_demo.rect), true);
    ShowWindow(g_demo.frame, SW_SHOW);
    UpdateWindow(g_demo.frame);
    SetFocus(g_demo.frame);
    SetTimer(g_demo.frame, kReadyTimer, 200, nullptr);
    if (exitAfter > 0)
        SetTimer(g_demo.frame, kExitTimer, UINT(exitAfter), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (g_demo.bitmap)
        DeleteObject(g_demo.bitmap);
    win32::StopPresenter();
    return 0;
}
