// Memory DC layers: construction, release and copying back to a device context.
#include "WOXMemoryLayer.h"

#include "WOXBlitPaintInfo.h"
#include "WOXDIB.h"

#include <cstring>

namespace {

// Every memory DC of a layer scales with HALFTONE from a brush origin of (0, 0).
void PrepareMemoryDC(HDC dc) {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
}

bool IsWorkingHeader(const BITMAPINFO* header) {
    const BITMAPINFOHEADER& h = header->bmiHeader;
    return h.biSize == sizeof(BITMAPINFOHEADER) && h.biBitCount == 32 && h.biCompression == BI_RGB &&
           h.biPlanes == 1 && h.biClrUsed == 0 && h.biWidth > 0 && h.biHeight > 0;
}

// Set when this thread's shelf is gone (at thread exit): layers released after it, by objects
// that outlive it, free their surfaces as layers without a shelf do.
thread_local bool t_shelfGone = false;

// The working surfaces of released layers, kept on each thread for its next layers of the same
// size: painting makes and drops many small layers of a few sizes, and a new memory DC with a DIB
// section costs far more than clearing a kept one. A kept DC has the state it was made with saved
// and restored before it is kept, so a reused layer starts as a new one would: the prepared
// modes, nothing else selected, its pixels zeroed.
class WorkingSurfaceShelf {
public:
    ~WorkingSurfaceShelf() {
        for (int i = 0; i < m_count; ++i)
            Delete(m_kept[i]);
        m_count = 0;
        t_shelfGone = true;
    }
    bool Take(int width, int height, WOXDCLayerSurface& out) {
        for (int i = m_count - 1; i >= 0; --i) {
            if (m_kept[i].rect.right != width || m_kept[i].rect.bottom != height)
                continue;
            out = m_kept[i];
            m_pixels -= int64_t{width} * height;
            for (int j = i + 1; j < m_count; ++j)
                m_kept[j - 1] = m_kept[j];
            --m_count;
            std::memset(out.bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            return true;
        }
        return false;
    }
    // A full shelf makes room by freeing its oldest surfaces: the sizes drawn last are the ones
    // likely drawn next. False for a surface larger than the whole shelf: the caller frees it.
    bool Keep(const WOXDCLayerSurface& s) {
        const int64_t pixels = int64_t{s.rect.right} * s.rect.bottom;
        if (pixels > kMaxPixels)
            return false;
        while (m_count > 0 && (m_count == kMaxKept || m_pixels + pixels > kMaxPixels)) {
            Delete(m_kept[0]);
            m_pixels -= int64_t{m_kept[0].rect.right} * m_kept[0].rect.bottom;
            for (int i = 1; i < m_count; ++i)
                m_kept[i - 1] = m_kept[i];
            --m_count;
        }
        m_kept[m_count++] = s;
        m_pixels += pixels;
        return true;
    }
    int Count() const { return m_count; }
    static void Delete(const WOXDCLayerSurface& s) {
        SelectObject(s.dc, s.previous);
        DeleteDC(s.dc);
        DeleteObject(s.bitmap);
    }

private:
    static constexpr int kMaxKept = 16;
    static constexpr int64_t kMaxPixels = 512 * 1024;
    WOXDCLayerSurface m_kept[kMaxKept];
    int m_count = 0;
    int64_t m_pixels = 0;
};

thread_local WorkingSurfaceShelf t_workingSurfaces;

} // namespace

BITMAPINFO MakeWorkingHeader32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void PrepareWorkingSurfaces() {
    if (!t_shelfGone)
        static_cast<void>(t_workingSurfaces.Count());
}

CWOXDCLayer::CWOXDCLayer() = default;

CWOXDCLayer::CWOXDCLayer(const CWOXDCLayer& other) {
    if (!other.IsReady())
        return;
    const RECT& rect = other.m_surface.rect;
    if (!CreateSurface(other.m_surface.dc, rect.right, rect.bottom))
        return;
    BitBlt(m_surface.dc, 0, 0, rect.right, rect.bottom, other.m_surface.dc, 0, 0, SRCCOPY);
    m_surface.alpha = other.m_surface.alpha;
    m_surface.rect = rect;
    m_surface.ready = true;
}

CWOXDCLayer::CWOXDCLayer(HDC dc, CWOX_DIBBase& bitmap) {
    InitFromBitmap(dc, bitmap);
}

CWOXDCLayer::CWOXDCLayer(HDC dc, const BITMAPINFO* header) {
    InitFromHeader(dc, header);
}

CWOXDCLayer::CWOXDCLayer(HDC dc, const RECT& rect, bool copyContents) {
    Init(dc, rect, 255, copyContents);
}

CWOXDCLayer::CWOXDCLayer(HDC dc, const RECT& rect, uint8_t alpha) {
    Init(dc, rect, alpha, true);
}

CWOXDCLayer::~CWOXDCLayer() {
    Release();
}

bool CWOXDCLayer::Release() {
    WOXDCLayerSurface& s = m_surface;
    if (s.savedLevel > 0 && s.dc && s.bitmap && !t_shelfGone) {
        // Back to its first state (the bitmap selected again) and saved anew for the next user.
        WOXDCLayerSurface kept = s;
        kept.ready = false;
        kept.alpha = 0;
        kept.offsetX = kept.offsetY = 0;
        if (RestoreDC(kept.dc, s.savedLevel) && (kept.savedLevel = SaveDC(kept.dc)) > 0 &&
            t_workingSurfaces.Keep(kept)) {
            s = WOXDCLayerSurface{};
            return true;
        }
    }
    if (s.dc) {
        if (s.previous)
            SelectObject(s.dc, s.previous);
        DeleteDC(s.dc);
    }
    if (s.bitmap)
        DeleteObject(s.bitmap);
    s = WOXDCLayerSurface{};
    return true;
}

bool CWOXDCLayer::CreateSurface(HDC dc, int width, int height) {
    if (!dc || width <= 0 || height <= 0)
        return false;
    Release();
    m_surface.dc = CreateCompatibleDC(dc);
    if (!m_surface.dc)
        return false;
    PrepareMemoryDC(m_surface.dc);
    m_surface.bitmap = CreateCompatibleBitmap(dc, width, height);
    if (!m_surface.bitmap)
        return false;
    m_surface.previous = SelectObject(m_surface.dc, m_surface.bitmap);
    return true;
}

// A layer is ready only when both its DC and its bitmap exist: drawing into a half-made layer
// would fail silently and copy nothing back.
void CWOXDCLayer::Init(HDC dc, const RECT& rect, uint8_t alpha, bool copyContents) {
    if (!CreateSurface(dc, rect.right, rect.bottom)) {
        Release();
        return;
    }
    if (copyContents)
        BitBlt(m_surface.dc, 0, 0, rect.right, rect.bottom, dc, 0, 0, SRCCOPY);
    m_surface.alpha = alpha;
    m_surface.rect = rect;
    m_surface.ready = true;
}

void CWOXDCLayer::InitFromBitmap(HDC dc, CWOX_DIBBase& bitmap) {
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetAbsHeight();
    if (bitmap.IsEmpty() || !CreateSurface(dc, width, height)) {
        Release();
        return;
    }
    if (GetTransparentBltProc())
        bitmap.DrawColorKey(m_surface.dc, 0, 0, WOX_TRANSPARENT_MAGENTA, 0, false);
    else
        bitmap.Draw(m_surface.dc, 0, 0, SRCCOPY);
    m_surface.alpha = 255;
    m_surface.rect = RECT{0, 0, width, height};
    m_surface.ready = true;
}

void CWOXDCLayer::InitFromHeader(HDC dc, const BITMAPINFO* header) {
    Release();
    if (!dc || !header)
        return;
    const bool working = IsWorkingHeader(header);
    const int width = header->bmiHeader.biWidth, height = header->bmiHeader.biHeight;
    if (working && !t_shelfGone && t_workingSurfaces.Take(width, height, m_surface)) {
        m_surface.alpha = 255;
        m_surface.ready = true;
        return;
    }
    m_surface.dc = CreateCompatibleDC(dc);
    if (!m_surface.dc)
        return;
    PrepareMemoryDC(m_surface.dc);
    void* bits = nullptr;
    m_surface.bitmap = CreateDIBSection(dc, header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_surface.bitmap) {
        Release();
        return;
    }
    m_surface.previous = SelectObject(m_surface.dc, m_surface.bitmap);
    m_surface.alpha = 255;
    m_surface.rect = RECT{0, 0, width, height};
    m_surface.bits = bits;
    if (working && bits && !t_shelfGone)
        m_surface.savedLevel = SaveDC(m_surface.dc);
    m_surface.ready = true;
}

void CWOXDCLayer::Recreate(HDC dc, const RECT& rect, uint8_t alpha, bool copyContents) {
    Release();
    Init(dc, rect, alpha, copyContents);
}

void CWOXDCLayer::Recreate(HDC dc, const RECT& rect) {
    Recreate(dc, rect, 255, true);
}

void CWOXDCLayer::InitFromDIB(HDC dc, CWOX_DIBBase& bitmap) {
    Release();
    InitFromBitmap(dc, bitmap);
}

void CWOXDCLayer::SetOffset(int32_t x, int32_t y) {
    m_surface.offsetX = x;
    m_surface.offsetY = y;
}

bool CWOXDCLayer::BlitTo(HDC dst, const RECT* rect) const {
    if (!IsReady() || !rect)
        return false;
    return BitBlt(dst, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                  m_surface.dc, rect->left, rect->top, SRCCOPY) != FALSE;
}

bool CWOXDCLayer::CopyToDIB(CWOX_DIBBase& bitmap, int bitCount) const {
    if (!IsReady())
        return false;
    const RECT& rect = m_surface.rect;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!bitmap.CreateBlank(width, height, bitCount, 0))
        return false;
    const int lines = GetDIBits(m_surface.dc, m_surface.bitmap, 0, UINT(height), bitmap.GetBits(),
                                bitmap.GetHeader(), DIB_RGB_COLORS);
    return lines == height;
}
