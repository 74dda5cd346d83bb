// Colour-key and per-pixel alpha copies between device contexts.
#include "WOXBlitOperation.h"

namespace {

// A memory DC compatible with `dc` holding a new bitmap; both freed on destruction.
class ScratchDC {
public:
    // Construction can fail at any step without throwing; Ok() has to be asked before Get() is
    // used for drawing.
    ScratchDC(HDC dc, int width, int height, bool monochrome) {
        m_dc = CreateCompatibleDC(dc);
        // The colour bitmap is made from the given DC and not from m_dc: a fresh memory DC holds a
        // one-pixel monochrome bitmap, so a bitmap compatible with it would be monochrome too.
        m_bitmap = monochrome ? CreateBitmap(width, height, 1, 1, nullptr)
                              : CreateCompatibleBitmap(dc, width, height);
        if (m_dc && m_bitmap)
            m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~ScratchDC() {
        if (m_dc) {
            // The old bitmap goes back in first, because GDI does not delete a bitmap that is
            // still selected into a DC.
            if (m_previous)
                SelectObject(m_dc, m_previous);
            DeleteDC(m_dc);
        }
        if (m_bitmap)
            DeleteObject(m_bitmap);
    }
    // A copy would free the same DC and bitmap twice.
    ScratchDC(const ScratchDC&) = delete;
    ScratchDC& operator=(const ScratchDC&) = delete;
    // m_previous is set only when the selection worked, so this covers all three steps.
    bool Ok() const { return m_dc && m_bitmap && m_previous; }
    HDC Get() const { return m_dc; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
};

} // namespace

bool TransparentBltEmulation(HDC dst, int x, int y, HDC src, int width, int height, COLORREF colour) {
    if (!dst || !src || width <= 0 || height <= 0)
        return false;
    ScratchDC mask(dst, width, height, true);
    ScratchDC inverse(dst, width, height, true);
    ScratchDC work(dst, width, height, false);
    ScratchDC backup(dst, width, height, false);
    // All four surfaces are checked before the first copy, so a failure here leaves source and
    // destination untouched.
    if (!mask.Ok() || !inverse.Ok() || !work.Ok() || !backup.Ok())
        return false;

    SetMapMode(src, GetMapMode(dst));
    // The source DC serves as a work surface below and loses its key-coloured pixels, hence this
    // copy.
    BitBlt(backup.Get(), 0, 0, width, height, src, 0, 0, SRCCOPY);

    // Colour-to-monochrome: pixels of the source's background colour turn white.
    const COLORREF oldBk = SetBkColor(src, colour);
    BitBlt(mask.Get(), 0, 0, width, height, src, 0, 0, SRCCOPY);
    SetBkColor(src, oldBk);
    // The mask is white on key-coloured pixels and black elsewhere; the inverse is the opposite.
    BitBlt(inverse.Get(), 0, 0, width, height, mask.Get(), 0, 0, NOTSRCCOPY);

    // Monochrome-to-colour takes white from the background and black from the text colour.
    const COLORREF workBk = SetBkColor(work.Get(), RGB(255, 255, 255));
    const COLORREF workText = SetTextColor(work.Get(), RGB(0, 0, 0));
    const COLORREF srcBk = SetBkColor(src, RGB(255, 255, 255));
    const COLORREF srcText = SetTextColor(src, RGB(0, 0, 0));
    // A key pixel: the background D AND white stays D, the source AND black becomes 0, and D OR 0
    // gives D. Any other pixel S: the background AND black becomes 0, the source AND white stays
    // S, and 0 OR S gives S.
    BitBlt(work.Get(), 0, 0, width, height, dst, x, y, SRCCOPY);
    BitBlt(work.Get(), 0, 0, width, height, mask.Get(), 0, 0, SRCAND);
    BitBlt(src, 0, 0, width, height, inverse.Get(), 0, 0, SRCAND);
    BitBlt(work.Get(), 0, 0, width, height, src, 0, 0, SRCPAINT);
    // The destination is written once, with the finished picture, so no half-masked state appears
    // on it.
    BitBlt(dst, x, y, width, height, work.Get(), 0, 0, SRCCOPY);
    SetBkColor(src, srcBk);
    SetTextColor(src, srcText);
    SetBkColor(work.Get(), workBk);
    SetTextColor(work.Get(), workText);

    // The caller's source shows its picture again.
    BitBlt(src, 0, 0, width, height, backup.Get(), 0, 0, SRCCOPY);
    return true;
}

bool TransparentCopy(HDC dst, const RECT& destRect, HDC src, const RECT& srcRect, COLORREF colour) {
    if (!dst || !src)
        return false;
    if (IsOSGenerationWin9x())
        return TransparentBltEmulation(dst, destRect.left, destRect.top, src, destRect.right - destRect.left,
                                       destRect.bottom - destRect.top, colour);
    // Makes the instances if they are missing, so callers need no set-up of their own.
    InitGenericBltOperations();
    WOXBltOperationPtr operation = GetTransparentBltOperation();
    // Another thread may release the instances between the two calls above; the pointer is then
    // empty. Once held, it keeps the operation alive for the copy.
    if (!operation)
        return false;
    // Of this record the colour-key operation reads only the transparency colour.
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    record.transparency = colour;
    return operation->BltStretched(dst, destRect.left, destRect.top, destRect.right - destRect.left,
                                   destRect.bottom - destRect.top, src, srcRect.left, srcRect.top,
                                   srcRect.right - srcRect.left, srcRect.bottom - srcRect.top, &record);
}

// Source and destination have the same size, taken from destRect. The default record has alpha
// 255, so the picture's own alpha alone decides how much shows through.
bool AlphaBlendCopy(HDC dst, const RECT& destRect, HDC src, POINT srcPoint) {
    InitGenericBltOperations();
    WOXBltOperationPtr operation = GetAlphaBlendOperation();
    if (!operation)
        return false;
    const WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    return operation->Blt(dst, destRect.left, destRect.top, destRect.right - destRect.left,
                          destRect.bottom - destRect.top, src, srcPoint.x, srcPoint.y, &record);
}
