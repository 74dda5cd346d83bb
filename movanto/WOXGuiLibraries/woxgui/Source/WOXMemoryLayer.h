// Off-screen surfaces for flicker-free and translucent drawing: a memory DC with a bitmap, the
// rectangle of interest in the originating DC's coordinates and a constant alpha. A layer made
// from a DC and a rectangle is rectangle.right x rectangle.bottom pixels, so its (x, y) is the
// DC's (x, y).
#pragma once

#include "Forward.h"

#include <windows.h>

#include <cstdint>

struct WOXDCLayerSurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr; // what the memory DC had selected before the bitmap
    uint8_t alpha = 0;
    RECT rect{0, 0, 0, 0};
    bool ready = false;
    int32_t offsetX = 0; // placement when blended into a layer with another rectangle
    int32_t offsetY = 0;
    void* bits = nullptr; // a working surface's pixels
    int savedLevel = 0;   // > 0: a working surface, kept for reuse when released
};

class CWOXDCLayer {
public:
    // Empty and not ready.
    CWOXDCLayer();
    // A copy of a ready layer's pixels, alpha and rectangle; empty when the other is not ready.
    CWOXDCLayer(const CWOXDCLayer& other);
    CWOXDCLayer& operator=(const CWOXDCLayer&) = delete;
    // The bitmap's size, with the bitmap drawn at (0, 0) (magenta left out when colour keys can
    // be drawn); alpha 255.
    CWOXDCLayer(HDC dc, CWOX_DIBBase& bitmap);
    // A DIB section made from the header (32-bit working surfaces); null header: not ready.
    CWOXDCLayer(HDC dc, const BITMAPINFO* header);
    CWOXDCLayer(HDC dc, const RECT& rect, bool copyContents);
    // Copies the DC's contents and takes the alpha.
    CWOXDCLayer(HDC dc, const RECT& rect, uint8_t alpha);
    virtual ~CWOXDCLayer();

    // Frees DC and bitmap; the layer is empty afterwards. Returns true.
    bool Release();
    // Releases and makes a compatible memory DC with a width x height bitmap; nothing when the DC
    // is null or a size is not positive. True when DC and bitmap were made.
    bool CreateSurface(HDC dc, int width, int height);
    void Recreate(HDC dc, const RECT& rect, uint8_t alpha, bool copyContents);
    void Recreate(HDC dc, const RECT& rect);
    void InitFromDIB(HDC dc, CWOX_DIBBase& bitmap);

    // Blends the source over this layer with the source's constant alpha; the result of the last
    // GDI call, false when nothing was done.
    bool BlendFrom(const CWOXDCLayer& source);
    // Copies the source over this layer leaving magenta out.
    bool TransparentFrom(const CWOXDCLayer& source);
    // Copies rect from the layer to the same place of the destination.
    bool BlitTo(HDC dst, const RECT* rect) const;
    // The rectangle's width x height into a new blank bitmap of the bit count.
    bool CopyToDIB(CWOX_DIBBase& bitmap, int bitCount) const;

    HDC GetLayerDC() const { return m_surface.dc; }
    HBITMAP GetLayerBitmap() const { return m_surface.bitmap; }
    // Null when not ready.
    const RECT* GetRect() const { return m_surface.ready ? &m_surface.rect : nullptr; }
    bool IsReady() const { return m_surface.ready; }
    uint8_t GetAlpha() const { return m_surface.alpha; }
    void SetAlpha(uint8_t alpha) { m_surface.alpha = alpha; }
    void SetOffset(int32_t x, int32_t y);
    POINT GetOffset() const { return POINT{m_surface.offsetX, m_surface.offsetY}; }

private:
    void Init(HDC dc, const RECT& rect, uint8_t alpha, bool copyContents);
    void InitFromBitmap(HDC dc, CWOX_DIBBase& bitmap);
    void InitFromHeader(HDC dc, const BITMAPINFO* header);

    WOXDCLayerSurface m_surface;
};

// The header of a 32-bit BI_RGB working surface (a layer made from it starts zeroed).
BITMAPINFO MakeWorkingHeader32(int width, int height);
// Makes this thread's shelf of kept working surfaces now: a thread-local holder of layers made
// after this call is destroyed before the shelf its layers go back to.
void PrepareWorkingSurfaces();

// The blend and colour-key entry points. Here they are the platform's own blits; the binding
// keeps its states (1 not yet bound, 0 bound, -1 unavailable for good) so that the paths that do
// without them stay reachable.
using WOXAlphaBlendProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using WOXTransparentBltProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
void BindMsimg32();
WOXAlphaBlendProc GetAlphaBlendProc();
WOXTransparentBltProc GetTransparentBltProc();
// At exit: the entry points are unavailable from then on.
void ReleaseMsimg32();
// Replaces the bound entry points (either may be null: that primitive is missing).
void SetBlendEntryPoints(WOXAlphaBlendProc alphaBlend, WOXTransparentBltProc transparentBlt);
