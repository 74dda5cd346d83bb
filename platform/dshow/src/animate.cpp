// The animation control over the AVIFile calls.
#include "dshow/animate.h"

#include "dshow/vfw.h"
#include "win32/commctrl.h"

#include <algorithm>
#include <cmath>

namespace {

// Plays the video stream of an AVI file in a window, moving one frame per timer tick. The state of
// each window is allocated at WM_NCCREATE, kept in the window's extra bytes and freed at
// WM_NCDESTROY. A successful Open must come before Play, which sets the range and starts the
// timer; Step then moves the shown index and invalidates, and Paint decodes and draws that index.
constexpr UINT_PTR kFrameTimer = 1;

struct Animation {
    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    PGETFRAME frames = nullptr;
    // The stream's own number for its first frame. The other indices count from 0, and Paint adds
    // this one back when it asks for a frame.
    LONG first = 0;
    LONG count = 0;
    // -1 means there is nothing to draw.
    LONG shown = -1;
    LONG from = 0, to = 0;
    int repeats = 0; // -1: for ever
    UINT periodMs = 100;
    bool playing = false;
};

Animation* Of(HWND hwnd) {
    return reinterpret_cast<Animation*>(GetWindowLongPtrA(hwnd, 0));
}

void Stop(HWND hwnd, Animation* a) {
    if (a->playing)
        KillTimer(hwnd, kFrameTimer);
    a->playing = false;
}

// Releases in reverse order of opening, since the frame decoder rests on the stream and the stream
// on the file. The null checks let Open call it on a half-opened state.
void Close(HWND hwnd, Animation* a) {
    Stop(hwnd, a);
    if (a->frames)
        AVIStreamGetFrameClose(a->frames);
    if (a->stream)
        AVIStreamRelease(a->stream);
    if (a->file)
        AVIFileRelease(a->file);
    *a = Animation{};
    InvalidateRect(hwnd, nullptr, TRUE);
}

BOOL Open(HWND hwnd, Animation* a, const char* path) {
    Close(hwnd, a);
    if (!path || !*path)
        return FALSE;
    AVIFileInit();
    if (AVIFileOpenA(&a->file, path, OF_READ, nullptr) != AVIERR_OK || !a->file ||
        AVIFileGetStream(a->file, &a->stream, streamtypeVIDEO, 0) != AVIERR_OK || !a->stream ||
        !(a->frames = AVIStreamGetFrameOpen(a->stream, nullptr))) {
        Close(hwnd, a);
        return FALSE;
    }
    a->first = AVIStreamStart(a->stream);
    a->count = std::max<LONG>(0, AVIStreamLength(a->stream));
    AVISTREAMINFOA info{};
    // Rate over scale is frames per second: 30000/1001 gives 1000 * 1001 / 30000, rounded to 33
    // ms. Without usable figures the default period stays.
    if (AVIStreamInfoA(a->stream, &info, sizeof info) == AVIERR_OK && info.dwRate && info.dwScale)
        a->periodMs = static_cast<UINT>(std::max(10.0, std::round(1000.0 * info.dwScale / info.dwRate)));
    a->shown = a->count > 0 ? 0 : -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return a->count > 0 ? TRUE : FALSE;
}

void Play(HWND hwnd, Animation* a, int repeats, LONG from, LONG to) {
    if (!a->frames || a->count <= 0)
        return;
    a->from = std::clamp<LONG>(from, 0, a->count - 1);
    // A negative end means the last frame. With 50 frames, from 10 to -1 plays 10 to 49, while an
    // end of 5 is raised to 10.
    a->to = to < 0 ? a->count - 1 : std::clamp<LONG>(to, a->from, a->count - 1);
    a->repeats = repeats;
    a->shown = a->from;
    a->playing = true;
    SetTimer(hwnd, kFrameTimer, a->periodMs, nullptr);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Step(HWND hwnd, Animation* a) {
    if (!a->playing)
        return;
    if (a->shown < a->to) {
        ++a->shown;
    } else if (a->repeats != 0) {
        // A negative count is not decremented, so it loops until stopped.
        if (a->repeats > 0)
            --a->repeats;
        a->shown = a->from;
    } else {
        Stop(hwnd, a);
        return;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd, Animation* a) {
    PAINTSTRUCT ps;
    // Called even with no frame to draw, because it validates the window; otherwise WM_PAINT would
    // keep coming.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    const auto* header = a->frames && a->shown >= 0
                             ? static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(a->frames, a->first + a->shown))
                             : nullptr;
    if (header) {
        const int w = header->biWidth, h = std::abs(header->biHeight);
        const auto* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize + header->biClrUsed * 4;
        const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
        if (GetWindowLongA(hwnd, GWL_STYLE) & ACS_CENTER) {
            // A 200 pixel picture in a 320 pixel client starts at x = 60. A larger picture gets a
            // negative offset and loses both edges.
            const int x = (client.right - w) / 2, y = (client.bottom - h) / 2;
            StretchDIBits(dc, x, y, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY);
        } else {
            StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK AnimateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Animation* a = Of(hwnd);
    switch (msg) {
    // Messages sent before this one find a null state, hence the checks on it below.
    case WM_NCCREATE:
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new Animation));
        break;
    case WM_NCDESTROY:
        if (a) {
            Close(hwnd, a);
            delete a;
            SetWindowLongPtrA(hwnd, 0, 0);
        }
        break;
    case ACM_OPENA: {
        const BOOL opened = a ? Open(hwnd, a, reinterpret_cast<const char*>(lParam)) : FALSE;
        if (opened && (GetWindowLongA(hwnd, GWL_STYLE) & ACS_AUTOPLAY))
            Play(hwnd, a, -1, 0, -1);
        return opened;
    }
    case ACM_PLAY:
        if (!a || !a->frames)
            return FALSE;
        // The words are sign-extended, so an end of 0xFFFF arrives as -1, the last frame.
        Play(hwnd, a, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<short>(LOWORD(lParam)),
             static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case ACM_STOP:
        if (a)
            Stop(hwnd, a);
        return TRUE;
    case ACM_ISPLAYING:
        return a && a->playing;
    case WM_TIMER:
        if (a && wParam == kFrameTimer)
            Step(hwnd, a);
        return 0;
    case WM_PAINT:
        if (a) {
            Paint(hwnd, a);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

BOOL RegisterAnimateControl() {
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, ANIMATE_CLASSA, &wc))
        return TRUE;
    wc.lpfnWndProc = &AnimateProc;
    // One pointer per window, the slot at offset 0 that Of reads.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = ANIMATE_CLASSA;
    return RegisterClassA(&wc) != 0;
}

namespace dshow {

int AnimateShownFrame(HWND control) {
    const Animation* a = control ? Of(control) : nullptr;
    return a ? a->shown : -1;
}

int AnimateFrameCount(HWND control) {
    const Animation* a = control ? Of(control) : nullptr;
    return a ? a->count : 0;
}

} // namespace dshow
