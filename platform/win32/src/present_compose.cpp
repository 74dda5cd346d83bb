// Composing a window tree from the surfaces of its windows, and captures to PNG.
#include "present_internal.h"

#include "win32/png.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace win32 {

namespace {

RECT ClientRectOnScreen(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&rc, origin.x, origin.y);
    return rc;
}

// Copies the part `clip` (screen coordinates) of a window's surface into the image whose
// top-left lies at `imageOrigin` on the screen.
void CopyWindowPixels(Surface& image, POINT imageOrigin, HWND hwnd, const RECT& windowRect,
                      const RECT& clip) {
    SurfacePtr source = GetWindowSurface(hwnd);
    // A window that has drawn nothing yet (one whose parent paints its place, as a header
    // inside a list does) leaves what lies under it showing, as on the system's screen.
    if (!source || source->version() == 0)
        return;
    RECT area{};
    RECT surfaceRect{windowRect.left, windowRect.top, windowRect.left + source->width(),
                     windowRect.top + source->height()};
    if (!IntersectRect(&area, &clip, &surfaceRect))
        return;
    RECT imageRect{imageOrigin.x, imageOrigin.y, imageOrigin.x + image.width(),
                   imageOrigin.y + image.height()};
    if (!IntersectRect(&area, &area, &imageRect))
        return;
    const int width = area.right - area.left;
    // The window's thread may be drawing into the surface: its pixel lock, with nothing else
    // held (the image is this thread's own).
    const auto pixels = LockPixels(*source);
    const Surface& shown = *source;
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* from = shown.row(y - windowRect.top) + (area.left - windowRect.left);
        uint32_t* to = image.row(y - imageOrigin.y) + (area.left - imageOrigin.x);
        std::memcpy(to, from, static_cast<size_t>(width) * sizeof(uint32_t));
    }
}

using RectList = std::vector<RECT>;

RectList Intersect(const RectList& rects, const RECT& with) {
    RectList out;
    for (const RECT& r : rects) {
        RECT i{};
        if (IntersectRect(&i, &r, &with))
            out.push_back(i);
    }
    return out;
}

// The parts of `rects` outside `hole`.
RectList Subtract(const RectList& rects, const RECT& hole) {
    RectList out;
    for (const RECT& r : rects) {
        RECT i{};
        if (!IntersectRect(&i, &r, &hole)) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top)
            out.push_back(RECT{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom)
            out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left)
            out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right)
            out.push_back(RECT{i.right, i.top, r.right, i.bottom});
    }
    return out;
}

// The parts of `rects` inside the window's region, when it has one.
RectList ClipToWindowRegion(const RectList& rects, HWND hwnd, const RECT& windowRect) {
    RectList region;
    if (!WindowRegionRects(hwnd, POINT{windowRect.left, windowRect.top}, region))
        return rects;
    RectList out;
    for (const RECT& r : region) {
        const RectList part = Intersect(rects, r);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Draws the visible children of `parent` within `clip` (screen rectangles), clipped to the
// parent's client area. Siblings are drawn as the system paints them: from the top of the
// z-order down, so a lower sibling draws over an upper one (the way a group box shows the
// controls inside it), except where a window with WS_CLIPSIBLINGS stays out of the siblings
// above it (out of what they show: a sibling with a region covers only its region).
void ComposeChildren(Surface& image, POINT imageOrigin, HWND parent, const RectList& parentClip, int depth) {
    if (depth > 64)
        return; // a tree that deep is broken; stop rather than overflow the stack
    const RectList clip = Intersect(parentClip, ClientRectOnScreen(parent));
    if (clip.empty())
        return;
    RectList above;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        RECT childRect{};
        if (!(style & WS_VISIBLE) || !GetWindowRect(child, &childRect))
            continue;
        // A window with a region shows only inside it; outside, what lies under it shows.
        RectList childClip = ClipToWindowRegion(Intersect(clip, childRect), child, childRect);
        if (style & WS_CLIPSIBLINGS) {
            for (const RECT& r : above)
                childClip = Subtract(childClip, r);
        }
        const RectList shape = ClipToWindowRegion(RectList{childRect}, child, childRect);
        above.insert(above.end(), shape.begin(), shape.end());
        if (childClip.empty())
            continue;
        for (const RECT& r : childClip)
            CopyWindowPixels(image, imageOrigin, child, childRect, r);
        ComposeChildren(image, imageOrigin, child, childClip, depth + 1);
    }
}

} // namespace

bool WindowRegionRects(HWND hwnd, POINT offset, std::vector<RECT>& out) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    if (!rgn)
        return false;
    const bool has = GetWindowRgn(hwnd, rgn) != ERROR;
    if (has) {
        const DWORD size = GetRegionData(rgn, 0, nullptr);
        std::vector<BYTE> data(size);
        auto* rd = reinterpret_cast<RGNDATA*>(data.data());
        if (size >= sizeof(RGNDATAHEADER) && GetRegionData(rgn, size, rd) == size) {
            const auto* rects = reinterpret_cast<const RECT*>(rd->Buffer);
            for (DWORD i = 0; i < rd->rdh.nCount; ++i) {
                RECT r = rects[i];
                OffsetRect(&r, offset.x, offset.y);
                out.push_back(r);
            }
        }
    }
    DeleteObject(rgn);
    return has;
}

SurfacePtr ComposeWindowTree(HWND hwnd) {
    RECT windowRect{};
    if (!IsWindow(hwnd) || !GetWindowRect(hwnd, &windowRect)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const int width = std::max(1, static_cast<int>(windowRect.right - windowRect.left));
    const int height = std::max(1, static_cast<int>(windowRect.bottom - windowRect.top));
    auto image = std::make_shared<Surface>(width, height);
    POINT origin{windowRect.left, windowRect.top};
    // Outside a top-level window's region the picture stays empty.
    const RectList shown = ClipToWindowRegion(RectList{windowRect}, hwnd, windowRect);
    for (const RECT& r : shown)
        CopyWindowPixels(*image, origin, hwnd, windowRect, r);
    ComposeChildren(*image, origin, hwnd, shown, 0);
    return image;
}

SurfacePtr ComposeWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    PaintPendingWindows();
    return ComposeWindowTree(hwnd);
}

BOOL CaptureWindow(HWND hwnd, const char* pngPath) {
    if (!pngPath || !*pngPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SurfacePtr image = ComposeWindow(hwnd);
    if (!image)
        return FALSE;
    return SaveSurfacePng(*image, pngPath, PngAlpha::Opaque) ? TRUE : FALSE;
}

} // namespace win32
