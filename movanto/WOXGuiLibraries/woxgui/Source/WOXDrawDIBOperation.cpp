// Entry of a bitmap into the nine-part engine through a 32-bit working layer.
#include "WOXDrawDIB.h"

#include "WOXDrawDIBCache.h"
#include "WOXMemoryLayer.h"
#include "WOXNinePart.h"

namespace {

bool AllZero(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

} // namespace

BOOL CWOX_DIBBase::DrawOperation(HDC dc, const RECT& dest, const WOXBitmapPaintInfo& record) const {
    if (!dc || IsEmpty())
        return FALSE;
    WOXBitmapPaintInfo work = record;
    if (AllZero(work.source))
        work.source = GetFullRect();
    if (work.ROP == 0)
        work.ROP = SRCCOPY;

    const RECT& s = work.source;
    if (dest.right - dest.left == s.right - s.left && dest.bottom - dest.top == s.bottom - s.top &&
        s.left == 0 && s.top == 0) {
        if (work.flags & WOXDIB_IMG_FLAG_TRANSPARENT)
            return DrawTransparent(dc, dest.left, dest.top) != 0;
        return Draw(dc, dest.left, dest.top, SRCCOPY) != 0 || IsPremultiplied();
    }

    // A plain picture's working copy is kept between draws while its bytes stay the same.
    if (HDC kept = FindKeptWorkingCopy(dc, *this))
        return DrawBitmapGeneric(dc, dest, kept, work, IsPremultiplied()) ? TRUE : FALSE;
    const BITMAPINFO info = MakeWorkingHeader32(GetWidth(), GetAbsHeight());
    CWOXDCLayer layer(dc, &info);
    if (!layer.IsReady())
        return FALSE;
    // A premultiplied picture is blended onto the zeroed layer and so keeps its alpha.
    Draw(layer.GetLayerDC(), 0, 0, SRCCOPY);
    return DrawBitmapGeneric(dc, dest, layer.GetLayerDC(), work, IsPremultiplied()) ? TRUE : FALSE;
}

BOOL CWOX_DIBBase::DrawOperationTransparent(HDC dc, const RECT& dest,
                                            const WOXBitmapPaintInfo& record) const {
    WOXBitmapPaintInfo transparent = record;
    transparent.flags |= WOXDIB_IMG_FLAG_TRANSPARENT;
    return DrawOperation(dc, dest, transparent);
}

BOOL CWOX_DIBBase::DrawWithMargins(HDC dc, const RECT& dest, const RECT& source, const RECT& borders,
                                   int mode, const RECT* sideModes, const RECT* inner,
                                   COLORREF centreColour) const {
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(uint16_t(mode));
    record.source = source;
    if (inner)
        record.inner = *inner;
    record.borders = borders;
    if (sideModes) {
        record.left = sideModes->left;
        record.top = sideModes->top;
        record.right = sideModes->right;
        record.bottom = sideModes->bottom;
    } else {
        record.left = record.top = record.right = record.bottom = mode & 0xFFFF;
    }
    record.centerColor = centreColour;
    return DrawOperation(dc, dest, record);
}

bool DrawTextWithAlpha(HDC dc, const char* text, const RECT& rect, HFONT font, const WOXColour16& colour,
                       UINT format) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!dc || !text || !*text || width <= 0 || height <= 0 || !font)
        return false;
    const BITMAPINFO info = MakeWorkingHeader32(width, height);
    CWOXDCLayer layer(dc, &info);
    if (!layer.GetLayerDC())
        return false;

    // White text on black: the grey level is the text's coverage.
    HDC work = layer.GetLayerDC();
    SetBkMode(work, TRANSPARENT);
    HGDIOBJ previous = SelectObject(work, font);
    SetBkColor(work, RGB(0, 0, 0));
    SetTextColor(work, RGB(255, 255, 255));
    RECT area{0, 0, width, height};
    DrawText(work, text, -1, &area, format);
    SelectObject(work, previous);

    CWOX_DIB coverage;
    if (!layer.CopyToDIB(coverage, 32))
        return false;
    if (!SetDIBAlphaFromGrey(&coverage.GetHeader()->bmiHeader, coverage.GetBits(), colour))
        return false;
    coverage.PremultiplyAlpha();
    coverage.AlphaDraw(dc, rect.left, rect.top, width, height, 0, 0, width, height, 255);
    return true;
}

int CWOX_AlphaDIB::Draw(HDC dc, int x, int y) const {
    if (!m_mask.IsEmpty()) {
        m_mask.CWOX_DIBBase::Draw(dc, x, y, SRCAND);
        return CWOX_DIBBase::Draw(dc, x, y, SRCINVERT);
    }
    return CWOX_DIBBase::Draw(dc, x, y, SRCCOPY);
}

bool CWOX_AlphaDIB::WriteToHBITMAP(CBitmap* target, int width, int height, COLORREF background) const {
    if (width < 0)
        width = GetWidth();
    if (height < 0)
        height = GetAbsHeight();
    if (m_mask.IsEmpty() || width != GetWidth() || height != GetAbsHeight() || !target)
        return CWOX_DIBBase::WriteToHBITMAP(target, width, height, background);

    CWnd* main = AfxGetMainWnd();
    HWND window = main ? main->GetSafeHwnd() : nullptr;
    HDC screen = GetDC(window);
    if (!screen)
        return false;
    HDC memory = CreateCompatibleDC(screen);
    if (!memory) {
        ReleaseDC(window, screen);
        return false;
    }
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    bool done = false;
    if (bitmap) {
        target->DeleteObject();
        target->Attach(bitmap);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const int oldMode = SetStretchBltMode(memory, HALFTONE);
        POINT oldOrigin{};
        SetBrushOrgEx(memory, 0, 0, &oldOrigin);
        const RECT all{0, 0, width, height};
        const COLORREF oldBk = SetBkColor(memory, background);
        ExtTextOut(memory, 0, 0, ETO_OPAQUE, &all, "", 0, nullptr);
        SetBkColor(memory, oldBk);
        Draw(memory, 0, 0);
        SetStretchBltMode(memory, oldMode);
        SetBrushOrgEx(memory, oldOrigin.x, oldOrigin.y, nullptr);
        SelectObject(memory, previous);
        done = true;
    }
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return done;
}
