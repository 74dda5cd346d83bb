// An owner window and owner for the compatibility mode's checks, and RGB24 frames to paint.
#pragma once

#include "frames/MediaSubtypes.h"
#include "preview/VideoModeOwner.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace vfwtest {

// Mouse messages the owner window received, with their points.
struct MouseMessage {
    UINT message;
    int x, y;
};
inline std::vector<MouseMessage>& OwnerMouse() {
    static std::vector<MouseMessage> messages;
    return messages;
}

inline LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP)
        OwnerMouse().push_back({message, short(LOWORD(lParam)), short(HIWORD(lParam))});
    return DefWindowProcA(window, message, wParam, lParam);
}

inline HWND MakeOwnerWindow(int width, int height, DWORD style = WS_POPUP | WS_VISIBLE) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VfWTestOwner";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "VfWTestOwner", "owner", style, 10, 10, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// A playback owner on a plain window: the compatibility mode at the given rectangle of the
// window, the aspect kept when asked.
class WindowOwner final : public CWoxVideoModeOwner {
public:
    WindowOwner(HWND window, RECT rect, bool keepAspect, int flags = 0)
        : m_window(window), m_rect(rect), m_keep(keepAspect) {
        RegisterOwner(flags);
    }
    ~WindowOwner() override { UnregisterOwner(0); }
    HRESULT GetVideoModeParams(VideoModeParams* p, VideoModeGraphInfo*, int modeType) override {
        InitVideoModeParams(p, false);
        p->ModeType = modeType == VIDEO_MODE_DEFAULT ? VIDEO_MODE_VFW : modeType;
        p->SettingsKind = VM_SETTINGS_PLAYBACK;
        p->OutputKind = VM_OUTPUT_PLAYBACK;
        p->ownerWindow = m_window;
        p->windowRect = m_rect;
        p->displayFlags = m_keep ? VMP_FLAG_KEEP_ASPECT : 0;
        p->aspectRatio = 4.0 / 3.0;
        return S_OK;
    }
    IWoxVideoMode** GetVideoModeHolder() override { return IsReleasing() ? nullptr : &mode; }
    int GetOwnerKind() override { return 2; }
    int GetFallbackMode(int) override { return -1; }
    IWoxVideoMode* mode = nullptr;

private:
    HWND m_window;
    RECT m_rect;
    bool m_keep;
};

// A frame of the format and size from the global allocator (contents not set), or null.
inline IWOXVideoFrame* MakeFrame(const GUID& subtype, int width, int height, double aspect) {
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)))
        return nullptr;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, subtype, SIZE{width, height}, aspect, 0);
    IWOXVideoFrame* frame = nullptr;
    allocator->AllocVideoFrame(&frame, &request, 0, __FILE__, __LINE__);
    allocator->Release();
    return frame;
}

// An RGB24 frame of the size: bottom-up rows, from top-down source rows when given (3 bytes a
// pixel, tightly packed), else of one colour.
inline IWOXVideoFrame* MakeRgbFrame(int width, int height, const unsigned char* topDownRows = nullptr,
                                    unsigned char b = 0, unsigned char g = 0, unsigned char r = 0,
                                    double aspect = 4.0 / 3.0) {
    IWOXVideoFrame* frame = MakeFrame(MEDIASUBTYPE_RGB24, width, height, aspect);
    if (!frame)
        return nullptr;
    BYTE* bits = frame->GetBits();
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        BYTE* row = bits + size_t(height - 1 - y) * stride;
        if (topDownRows) {
            const unsigned char* in = topDownRows + size_t(y) * width * 3;
            for (int x = 0; x < width; ++x) { // RGB in, BGR out
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
        }
    }
    return frame;
}

// The B, G, R bytes of a pixel of a bottom-up RGB24 frame, y counted from the top.
inline const BYTE* PixelAt(IWOXVideoFrame* frame, int x, int y) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const int stride = (h->biWidth * 3 + 3) & ~3;
    return frame->GetBits() + size_t(std::abs(h->biHeight) - 1 - y) * stride + 3 * x;
}

} // namespace vfwtest
