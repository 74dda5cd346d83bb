// Video for Windows drawing over StretchDIBits: a handle is only a token of an open drawing.
#include <vfw.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

std::mutex g_lock;
std::set<HDRAWDIB>& OpenHandles() {
    static std::set<HDRAWDIB> handles;
    return handles;
}

struct DrawDibToken {
    uint32_t magic = 0x44445744u;
};

bool IsOpen(HDRAWDIB hdd) {
    std::lock_guard<std::mutex> guard(g_lock);
    return hdd && OpenHandles().count(hdd) != 0;
}

// Bytes of the colour table after the header.
size_t ColourBytes(const BITMAPINFOHEADER* h) {
    if (h->biCompression == BI_BITFIELDS)
        return 12;
    if (h->biClrUsed)
        return size_t(h->biClrUsed) * 4;
    return h->biBitCount <= 8 ? (size_t(1) << h->biBitCount) * 4 : 0;
}

} // namespace

HDRAWDIB DrawDibOpen() {
    auto* token = new DrawDibToken;
    std::lock_guard<std::mutex> guard(g_lock);
    OpenHandles().insert(reinterpret_cast<HDRAWDIB>(token));
    return reinterpret_cast<HDRAWDIB>(token);
}

BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, BITMAPINFOHEADER* lpbi,
                 void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags) {
    if (!IsOpen(hdd) || !lpbi || lpbi->biSize < sizeof(BITMAPINFOHEADER) || lpbi->biWidth <= 0 ||
        lpbi->biHeight == 0)
        return FALSE;
    if (wFlags & DDF_DONTDRAW)
        return TRUE;
    if (dxSrc == -1)
        dxSrc = lpbi->biWidth;
    if (dySrc == -1)
        dySrc = std::abs(lpbi->biHeight);
    if (dxDst == -1)
        dxDst = dxSrc;
    if (dyDst == -1)
        dyDst = dySrc;
    const void* bits =
        lpBits ? lpBits : reinterpret_cast<const uint8_t*>(lpbi) + lpbi->biSize + ColourBytes(lpbi);
    // DrawDib scales pictures itself: a DC left in the default BLACKONWHITE mode would AND the
    // pixels a shrink drops into the ones it keeps, and a small picture of a frame (a track's
    // thumbnail) would come out in dark, coarse colours. The caller's halftone stays.
    const int mode = GetStretchBltMode(hdc);
    const bool combining = mode == BLACKONWHITE || mode == WHITEONBLACK;
    if (combining)
        SetStretchBltMode(hdc, COLORONCOLOR);
    const int drawn = StretchDIBits(hdc, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, bits,
                                    reinterpret_cast<const BITMAPINFO*>(lpbi), DIB_RGB_COLORS, SRCCOPY);
    if (combining)
        SetStretchBltMode(hdc, mode);
    return drawn > 0 ? TRUE : FALSE;
}

BOOL DrawDibClose(HDRAWDIB hdd) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!hdd || !OpenHandles().erase(hdd))
        return FALSE;
    delete reinterpret_cast<DrawDibToken*>(hdd);
    return TRUE;
}
