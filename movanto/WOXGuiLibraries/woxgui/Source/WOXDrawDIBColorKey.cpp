// Colour-key, constant-alpha and grey draws of 24-bit bitmaps; other depths are drawn whole.
#include "WOXDrawDIB.h"

#include "WOXMemoryLayer.h"

#include <optional>

namespace {

struct Bgr {
    int blue, green, red;
};

Bgr PixelAt(const uint8_t* row, int column) {
    const uint8_t* p = row + int64_t(column) * 3;
    return Bgr{p[0], p[1], p[2]};
}

bool IsKey(const Bgr& p, COLORREF key) {
    return p.red == int(GetRValue(key)) && p.green == int(GetGValue(key)) && p.blue == int(GetBValue(key));
}

int Distance(const Bgr& p, COLORREF key) {
    const int r = int(GetRValue(key)) - p.red;
    const int g = int(GetGValue(key)) - p.green;
    const int b = int(GetBValue(key)) - p.blue;
    return r * r + g * g + b * b;
}

// The whole picture at its size, without any key.
int DrawWhole(const CWOX_DIBBase& dib, HDC dc, int x, int y) {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    return StretchDIBits(dc, x, y, dib.GetWidth(), dib.GetAbsHeight(), 0, 0, dib.GetWidth(),
                         dib.GetAbsHeight(), dib.GetBits(), dib.GetHeader(), DIB_RGB_COLORS, SRCCOPY);
}

// What is drawn before any per-pixel work: nothing without a picture or a DC, other depths than
// 24 bits whole. Empty when the caller goes on with the 24-bit picture.
std::optional<int> DrawUnkeyed(const CWOX_DIBBase& dib, HDC dc, int x, int y) {
    if (dib.IsEmpty() || !dc)
        return 0;
    if (dib.GetBitCount() != 24)
        return DrawWhole(dib, dc, x, y);
    return std::nullopt;
}

// Hands every pixel of the 24-bit picture to visit(column, row, pixel); answers the row count.
template <class Visit> int VisitPixels(const CWOX_DIBBase& dib, Visit&& visit) {
    const int width = dib.GetWidth(), height = dib.GetAbsHeight();
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = dib.GetRowPointer(row);
        for (int column = 0; column < width; ++column)
            visit(column, row, PixelAt(line, column));
    }
    return height;
}

} // namespace

int CWOX_DIBBase::DrawTransparent(HDC dc, int x, int y) const {
    if (const auto drawn = DrawUnkeyed(*this, dc, x, y))
        return *drawn;
    return VisitPixels(*this, [&](int column, int row, const Bgr& p) {
        if (!IsKey(p, WOX_TRANSPARENT_MAGENTA))
            ::SetPixel(dc, x + column, y + row, RGB(p.red, p.green, p.blue));
    });
}

int CWOX_DIBBase::DrawColorKey(HDC dc, int x, int y, COLORREF key, int tolerance, bool perPixel) {
    if (const auto drawn = DrawUnkeyed(*this, dc, x, y))
        return *drawn;
    const int width = GetWidth(), height = GetAbsHeight();
    WOXTransparentBltProc transparentBlt = GetTransparentBltProc();
    if (!transparentBlt || perPixel) {
        return VisitPixels(*this, [&](int column, int row, const Bgr& p) {
            if (Distance(p, key) > tolerance)
                SetPixelV(dc, x + column, y + row, RGB(p.red, p.green, p.blue));
        });
    }
    // Near-key pixels become the key in the picture itself, so that the blit leaves them out.
    for (int row = 0; row < height; ++row) {
        uint8_t* line = GetRowPointer(row);
        for (int column = 0; column < width; ++column) {
            if (Distance(PixelAt(line, column), key) < tolerance) {
                uint8_t* p = line + int64_t(column) * 3;
                p[0] = GetBValue(key);
                p[1] = GetGValue(key);
                p[2] = GetRValue(key);
            }
        }
    }
    CWOXDCLayer picture(dc, RECT{0, 0, width, height}, false);
    if (!picture.IsReady())
        return 0;
    Draw(picture.GetLayerDC(), 0, 0, SRCCOPY);
    return transparentBlt(dc, x, y, width, height, picture.GetLayerDC(), 0, 0, width, height, key);
}

int CWOX_DIBBase::DrawPartColorKey(HDC dc, int x, int y, int srcX, int srcY, int width, int height,
                                   COLORREF key) const {
    if (IsEmpty() || !dc)
        return 0;
    if (GetBitCount() != 24)
        return DrawPart(dc, x, y, width, height, srcX, srcY);
    if (width == -1)
        width = GetWidth();
    if (height == -1)
        height = GetAbsHeight();
    if (srcX < 0 || srcY < 0 || width < 0 || height < 0 || srcX + width > GetWidth() ||
        srcY + height > GetAbsHeight())
        return 0;
    // Source rows count from the bottom of the picture, as the DIB draws do. Each run of pixels
    // that differ from the key goes as a scan line of its own length.
    BITMAPINFO line{};
    line.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    line.bmiHeader.biHeight = 1;
    line.bmiHeader.biPlanes = 1;
    line.bmiHeader.biBitCount = 24;
    line.bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < height; ++i) {
        const uint8_t* bits = GetRowPointer(GetAbsHeight() - 1 - (srcY + i));
        const int row = y + height - 1 - i;
        int column = srcX;
        const int end = srcX + width;
        while (column < end) {
            while (column < end && IsKey(PixelAt(bits, column), key))
                ++column;
            const int start = column;
            while (column < end && !IsKey(PixelAt(bits, column), key))
                ++column;
            if (column > start) {
                line.bmiHeader.biWidth = column - start;
                SetDIBitsToDevice(dc, x + (start - srcX), row, DWORD(column - start), 1, 0, 0, 0, 1,
                                  bits + int64_t(start) * 3, &line, DIB_RGB_COLORS);
            }
        }
    }
    return height;
}

int CWOX_DIBBase::DrawColorKeyAlpha(HDC dc, int x, int y, COLORREF key, BYTE alpha) const {
    if (IsEmpty() || !dc || GetBitCount() != 24 || alpha == 0)
        return 0;
    const int width = GetWidth(), height = GetAbsHeight();
    if (alpha == 255) {
        // One scan line per run of pixels that differ from the key.
        BITMAPINFO line{};
        line.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        line.bmiHeader.biWidth = width;
        line.bmiHeader.biHeight = 1;
        line.bmiHeader.biPlanes = 1;
        line.bmiHeader.biBitCount = 24;
        line.bmiHeader.biCompression = BI_RGB;
        for (int row = 0; row < height; ++row) {
            const uint8_t* bits = GetRowPointer(row);
            int column = 0;
            while (column < width) {
                while (column < width && IsKey(PixelAt(bits, column), key))
                    ++column;
                const int start = column;
                while (column < width && !IsKey(PixelAt(bits, column), key))
                    ++column;
                if (column > start)
                    SetDIBitsToDevice(dc, x + start, y + row, DWORD(column - start), 1, start, 0, 0, 1, bits,
                                      &line, DIB_RGB_COLORS);
            }
        }
        return height;
    }
    const int a = alpha, rest = 255 - alpha;
    return VisitPixels(*this, [&](int column, int row, const Bgr& p) {
        if (IsKey(p, key))
            return;
        const COLORREF d = ::GetPixel(dc, x + column, y + row);
        const int red = (a * p.red + rest * int(GetRValue(d))) >> 8;
        const int green = (a * p.green + rest * int(GetGValue(d))) >> 8;
        const int blue = (a * p.blue + rest * int(GetBValue(d))) >> 8;
        ::SetPixel(dc, x + column, y + row, RGB(red, green, blue));
    });
}

int CWOX_DIBBase::DrawGrey(HDC dc, int x, int y, float strength) const {
    if (const auto drawn = DrawUnkeyed(*this, dc, x, y))
        return *drawn;
    return VisitPixels(*this, [&](int column, int row, const Bgr& p) {
        const int avg = (p.blue + p.green + p.red) / 3;
        auto grey = [&](int c) {
            if (strength <= -1.0f)
                return avg;
            return int((strength * float(avg) + float(c)) / (strength + 1.0f));
        };
        ::SetPixel(dc, x + column, y + row, RGB(grey(p.red), grey(p.green), grey(p.blue)));
    });
}
