// GDI bitmaps: copies of a bitmap handle into a GUI bitmap, and GUI bitmaps drawn into a new
// screen-compatible bitmap fitted to a size.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include <afxgdi.h>

#include <cstring>

namespace {

// The screen's DC for the length of a scope.
class ScreenDC {
public:
    // GetDC can fail, so users test get() before drawing or querying.
    ScreenDC() : m_dc(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (m_dc)
            ReleaseDC(nullptr, m_dc);
    }
    // A copy would release the same DC a second time.
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

} // namespace

// Asks GDI twice: first for the bitmap's format, then, with memory sized from the answer, for its
// colour table and rows.
bool LoadDIBFromHBITMAP(WOXDIBData* record, HBITMAP bitmap) {
    if (!record)
        return false;
    *record = WOXDIBData();
    record->flags = WOXDIB_FLAG_OWNED;
    ScreenDC screen;
    BITMAPINFO query{};
    query.bmiHeader.biSize = 40;
    // With no pixel buffer and a bit count of 0, GetDIBits fills in just the header, so the small
    // BITMAPINFO on the stack is enough.
    if (!screen.get() || !bitmap ||
        GetDIBits(screen.get(), bitmap, 0, 0, nullptr, &query, DIB_RGB_COLORS) == 0)
        return FailDIBLoad(record, ERROR_INVALID_HANDLE);
    BITMAPINFOHEADER h = query.bmiHeader;
    const int bits = h.biBitCount;
    const int64_t absHeight = GetDIBAbsHeightFromHeader(&h);
    if (h.biWidth <= 0 || absHeight <= 0 || h.biWidth > WOXDIB_MAX_DIMENSION ||
        absHeight > WOXDIB_MAX_DIMENSION)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    // GetDIBits writes the table behind the header, so its length must be known before allocating:
    // 16 entries for 4 bits, three masks for bit fields, none for 24 bits.
    int tableEntries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if ((bits == 16 || bits == 32) && h.biCompression == BI_BITFIELDS)
        tableEntries = 3;
    record->header =
        static_cast<BITMAPINFO*>(AllocDIBMemory(40 + size_t(tableEntries) * sizeof(RGBQUAD) + 4));
    const int64_t size = GetDIBStrideFromHeader(&h) * absHeight;
    record->bits = static_cast<uint8_t*>(AllocDIBMemory(size_t(size)));
    if (!record->header || !record->bits)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    // Must precede the second call, which reads the wanted format from this header.
    record->header->bmiHeader = h;
    if (GetDIBits(screen.get(), bitmap, 0, UINT(absHeight), record->bits, record->header, DIB_RGB_COLORS) ==
        0)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    if (bits == 1)
        record->header->bmiHeader.biClrUsed = 2;
    return true;
}

// A negative width or height stands for the picture's own. The target keeps its old bitmap if
// either DC cannot be had, but ends empty if the new bitmap cannot be made.
bool WriteDIBToHBITMAP(const WOXDIBData* record, CBitmap* target, int width, int height,
                       COLORREF background) {
    if (!record || !record->header || !record->bits || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BITMAPINFOHEADER& h = record->header->bmiHeader;
    const int sourceWidth = h.biWidth;
    const int sourceHeight = GetDIBAbsHeightFromHeader(&h);
    if (width < 0)
        width = sourceWidth;
    if (height < 0)
        height = sourceHeight;
    ScreenDC screen;
    if (!screen.get())
        return false;
    HDC memory = CreateCompatibleDC(screen.get());
    if (!memory)
        return false;
    target->DeleteObject();
    HBITMAP made = CreateCompatibleBitmap(screen.get(), width, height);
    if (!made) {
        DeleteDC(memory);
        return false;
    }
    // From here the target owns the bitmap, even if the drawing below fails and false is returned.
    target->Attach(made);
    HGDIOBJ previous = SelectObject(memory, made);
    const int previousMode = SetStretchBltMode(memory, HALFTONE);
    POINT previousOrigin{};
    // GDI requires the brush origin to be set again after choosing HALFTONE, or the brush may be
    // misaligned.
    SetBrushOrgEx(memory, 0, 0, &previousOrigin);

    int drawnWidth = width, drawnHeight = height;
    // Compares aspects by cross-multiplying in 64 bits, without rounding or overflow. A 200 by 100
    // picture on 100 by 100 gives 20000 against 10000, so it is drawn 100 * 100 / 200 = 50 high at
    // the top and the lower 50 rows show the background. Equal aspects cover everything and need
    // no fill.
    if (int64_t(height) * sourceWidth != int64_t(sourceHeight) * width && sourceWidth > 0 &&
        sourceHeight > 0) {
        // Fit inside keeping the picture's aspect; the rest shows the background.
        if (int64_t(width) * sourceHeight > int64_t(height) * sourceWidth)
            drawnWidth = int(int64_t(height) * sourceWidth / sourceHeight);
        else
            drawnHeight = int(int64_t(width) * sourceHeight / sourceWidth);
        HBRUSH brush = CreateSolidBrush(background);
        const RECT all{0, 0, width, height};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
    }
    const int lines = StretchDIBits(memory, 0, 0, drawnWidth, drawnHeight, 0, 0, sourceWidth, sourceHeight,
                                    record->bits, record->header, DIB_RGB_COLORS, SRCCOPY);
    SetBrushOrgEx(memory, previousOrigin.x, previousOrigin.y, nullptr);
    SetStretchBltMode(memory, previousMode);
    // The new bitmap must leave the DC before the DC is deleted, since a bitmap can be selected
    // into just one DC at a time and the target's user may want to select it.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return lines > 0;
}

bool woxlibs::graphics::CWOX_DIBLoaderFromBitmap::Load(WOXDIBData* record) {
    return LoadDIBFromHBITMAP(record, m_bitmap);
}

bool woxlibs::graphics::CWOX_DIBWriterToBitmap::Write(const WOXDIBData* record) {
    return WriteDIBToHBITMAP(record, m_target, m_width, m_height, m_background);
}
