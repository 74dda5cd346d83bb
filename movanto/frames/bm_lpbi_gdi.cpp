// Packed bitmaps through GDI: conversion of any drawable bitmap to 24 bits, DrawDib rendering,
// device bitmaps captured, blitted and copied, DIB sections and the key-colour blit.
#include "frames/bm_lpbi_pixels.h"

#include "core/Logger.h"

#include <vfw.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr TMemoryType kBitmapCache = 17;
constexpr TMemoryType kBitmapInfo = 52;
constexpr int64_t kSizeLimit = INT32_MAX;

std::atomic<TTransparentBlit> g_transparentBlit{nullptr};

std::once_flag g_drawDibOnce;
HDRAWDIB g_drawDib = nullptr;

LONG AbsHeight(const BITMAPINFOHEADER* header) {
    return header->biHeight < 0 ? -header->biHeight : header->biHeight;
}

// Stride x |height| of a BI_RGB picture, -1 when unusable.
int64_t RgbImageSize(const BITMAPINFOHEADER* header) {
    if (header->biWidth <= 0 || header->biHeight == 0 || header->biBitCount == 0 || header->biBitCount > 32)
        return -1;
    const int64_t stride = (static_cast<int64_t>(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    const int64_t height = AbsHeight(header);
    if (stride > kSizeLimit / height)
        return -1;
    return stride * height;
}

// A 24-bit BI_RGB destination with positive sizes whose rows fit the image size it announces.
bool IsUsable24(const BITMAPINFOHEADER* header) {
    if (!header || header->biCompression != BI_RGB || header->biBitCount != 24)
        return false;
    const int64_t size = RgbImageSize(header);
    return size > 0 && (header->biSizeImage == 0 || header->biSizeImage >= size);
}

// A source GDI can take: drawable compression, positive width, a readable image size.
bool IsUsableSource(const BITMAPINFOHEADER* header) {
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || !IsDIBCompressionDrawable(header))
        return false;
    if (header->biCompression == BI_RGB)
        return RgbImageSize(header) > 0;
    return header->biWidth > 0 && header->biHeight > 0 && header->biSizeImage > 0;
}

// The screen's context, released on leaving.
class ScreenDC {
public:
    ScreenDC() : m_dc(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (m_dc)
            ReleaseDC(nullptr, m_dc);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// A memory context compatible with another (null: the display) holding a bitmap while it lives.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : m_dc(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() {
        if (m_dc) {
            if (m_previous)
                SelectObject(m_dc, m_previous);
            DeleteDC(m_dc);
        }
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    bool Select(HBITMAP bitmap) {
        if (!m_dc || !bitmap)
            return false;
        HGDIOBJ previous = SelectObject(m_dc, bitmap);
        if (!m_previous)
            m_previous = previous;
        return previous != nullptr;
    }
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_previous = nullptr;
};

class OwnedBitmap {
public:
    explicit OwnedBitmap(HBITMAP bitmap = nullptr) : m_bitmap(bitmap) {}
    ~OwnedBitmap() { DeleteGdiObject(m_bitmap); }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    HBITMAP Get() const { return m_bitmap; }
    HBITMAP Release() {
        HBITMAP b = m_bitmap;
        m_bitmap = nullptr;
        return b;
    }

private:
    HBITMAP m_bitmap;
};

// A header with a grey table of 2^bits entries (up to 256) in place of a picture's own.
struct GreyInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

void MakeGreyInfo(const BITMAPINFOHEADER* source, GreyInfo* info) {
    std::memcpy(&info->header, source, sizeof(BITMAPINFOHEADER));
    info->header.biSize = sizeof(BITMAPINFOHEADER);
    const int count = source->biBitCount <= 8 ? 1 << source->biBitCount : 0;
    info->header.biClrUsed = static_cast<DWORD>(count);
    info->header.biClrImportant = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE level = static_cast<BYTE>(count > 1 ? i * 255 / (count - 1) : 0);
        info->colours[i] = RGBQUAD{level, level, level, 0};
    }
}

bool RectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

bool IsDIBCompressionDrawable(const BITMAPINFOHEADER* header) {
    if (!header)
        return false;
    return header->biCompression == BI_RGB || (header->biCompression == BI_RLE8 && header->biBitCount == 8) ||
           (header->biCompression == BI_RLE4 && header->biBitCount == 4);
}

bool ConvertDIB(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                const BYTE* sourceBits) {
    if (!destination || !destinationBits || !source || !sourceBits)
        return false;
    if (source->biCompression == BI_RGB && source->biBitCount == 24) {
        if (!IsUsable24(destination) || !IsUsable24(source) || destination->biWidth != source->biWidth ||
            destination->biHeight != source->biHeight ||
            GetDIBColorTableSize(destination) != GetDIBColorTableSize(source))
            return false;
        std::memcpy(destinationBits, sourceBits, static_cast<size_t>(RgbImageSize(source)));
        return true;
    }
    return ConvertDIBThroughGDI(destination, destinationBits, source, sourceBits);
}

BITMAPINFOHEADER* ConvertToDIB24(BITMAPINFOHEADER* source) {
    if (!IsUsableSource(source))
        return nullptr;
    const BYTE* bits = GetDIBPaletteBits(source);
    BITMAPINFOHEADER* made = AllocDIB(source->biWidth, source->biHeight, 24, kBitmapCache);
    if (!made)
        return nullptr;
    if (!ConvertDIB(made, GetDIBBits(made), source, bits)) {
        FreeDIB(made, kBitmapCache);
        return nullptr;
    }
    return made;
}

bool ConvertToDIB24Into(BITMAPINFOHEADER* destination, BITMAPINFOHEADER* source, const BYTE* sourceBits) {
    if (!destination || !IsUsableSource(source) || !sourceBits)
        return false;
    BITMAPINFOHEADER header;
    if (!InitDIBHeader(&header, source->biWidth, source->biHeight, 24, 0, false))
        return false;
    *destination = header;
    return ConvertDIB(destination, reinterpret_cast<BYTE*>(destination) + sizeof(BITMAPINFOHEADER), source,
                      sourceBits);
}

HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* header) {
    const DWORD count = GetDIBColorCount(header);
    if (count == 0 || count > 256)
        return nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER));
    for (DWORD i = 0; i < count; ++i)
        palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    return CreatePalette(palette);
}

bool ConvertDIBThroughGDI(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                          const BYTE* sourceBits) {
    if (!destination || !destinationBits || !source || !sourceBits || !IsUsableSource(source) ||
        !IsDIBCompressionDrawable(destination) || destination->biCompression != BI_RGB ||
        RgbImageSize(destination) <= 0 || destination->biWidth != source->biWidth ||
        AbsHeight(destination) != AbsHeight(source))
        return false;
    if (destination->biSizeImage != 0 && destination->biSizeImage < RgbImageSize(destination))
        return false;
    ScreenDC screen;
    if (!screen.Get())
        return false;
    HPALETTE palette = CreateDIBPalette(source);
    HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = SelectPalette(screen.Get(), palette, FALSE);
        RealizePalette(screen.Get());
    }
    const auto* sourceInfo = reinterpret_cast<const BITMAPINFO*>(source);
    const UINT rows = static_cast<UINT>(AbsHeight(source));
    HBITMAP made = CreateCompatibleBitmap(screen.Get(), source->biWidth, static_cast<int>(rows));
    if (!made) {
        void* sectionBits = nullptr;
        made = CreateDIBSection(screen.Get(), sourceInfo, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    }
    OwnedBitmap bitmap(made);
    bool ok = false;
    if (bitmap.Get()) {
        bool ready = true;
        if (!IsSizedDIBCompression(source->biCompression)) {
            // The pixels the compressed data skip stay black.
            std::memset(destinationBits, 0, static_cast<size_t>(RgbImageSize(destination)));
            ready = SetDIBits(screen.Get(), bitmap.Get(), 0, rows, destinationBits,
                              reinterpret_cast<const BITMAPINFO*>(destination), DIB_RGB_COLORS) != 0;
        }
        if (ready && SetDIBits(screen.Get(), bitmap.Get(), 0, rows, sourceBits, sourceInfo, DIB_RGB_COLORS) != 0)
            ok = GetDIBits(screen.Get(), bitmap.Get(), 0, rows, destinationBits,
                           reinterpret_cast<BITMAPINFO*>(destination), DIB_RGB_COLORS) != 0;
    }
    if (palette) {
        SelectPalette(screen.Get(), oldPalette, FALSE);
        DeleteObject(palette);
    }
    return ok;
}

HRESULT RenderDIBThroughDrawDib(BITMAPINFOHEADER* destination, BYTE* destinationBits,
                                BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    if (!destination || !destinationBits || !sourceBits || !sourceRect || !IsDIBCompressionDrawable(destination) ||
        destination->biCompression != BI_RGB || RgbImageSize(destination) <= 0 || !IsUsableSource(source) ||
        RectEmpty(*sourceRect))
        return E_INVALIDARG;
    if (destination->biSizeImage != 0 && destination->biSizeImage < RgbImageSize(destination))
        return E_INVALIDARG;
    std::call_once(g_drawDibOnce, [] { g_drawDib = DrawDibOpen(); });
    if (!g_drawDib)
        return E_FAIL;
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!display)
        return E_FAIL;
    const int rows = static_cast<int>(AbsHeight(destination));
    bool drew = false, read = false;
    {
        OwnedBitmap bitmap(CreateCompatibleBitmap(display, destination->biWidth, rows));
        {
            MemoryDC memory(display);
            if (memory.Select(bitmap.Get())) {
                GreyInfo grey;
                BITMAPINFOHEADER* drawn = source;
                if (source->biBitCount == 8) {
                    MakeGreyInfo(source, &grey);
                    drawn = &grey.header;
                }
                // DrawDib counts the source's rows as stored: bottom-up pictures from the bottom.
                const LONG sourceY =
                    source->biHeight > 0 ? source->biHeight - sourceRect->bottom : sourceRect->top;
                drew = DrawDibDraw(g_drawDib, memory.Get(), 0, 0, destination->biWidth, rows, drawn,
                                   const_cast<BYTE*>(sourceBits), sourceRect->left, sourceY,
                                   sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top,
                                   0) != FALSE;
            }
        } // the bitmap leaves the context before its rows are read
        read = drew && GetDIBits(display, bitmap.Get(), 0, static_cast<UINT>(rows), destinationBits,
                                 reinterpret_cast<BITMAPINFO*>(destination), DIB_RGB_COLORS) != 0;
    }
    DeleteDC(display);
    return read ? S_OK : E_FAIL;
}

HRESULT RenderWholeDIBThroughDrawDib(BITMAPINFOHEADER* destination, BYTE* destinationBits,
                                     BITMAPINFOHEADER* source, const BYTE* sourceBits) {
    if (!source)
        return E_INVALIDARG;
    const RECT whole{0, 0, source->biWidth, AbsHeight(source)};
    return RenderDIBThroughDrawDib(destination, destinationBits, source, sourceBits, &whole);
}

HBITMAP CaptureDCRect(HDC dc, const RECT* rect) {
    if (!dc)
        return nullptr;
    RECT area;
    if (rect)
        area = *rect;
    else if (GetClipBox(dc, &area) == ERROR)
        return nullptr;
    if (RectEmpty(area))
        return nullptr;
    const int width = area.right - area.left, height = area.bottom - area.top;
    OwnedBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
    {
        MemoryDC memory(dc);
        if (!memory.Select(bitmap.Get()) ||
            !BitBlt(memory.Get(), 0, 0, width, height, dc, area.left, area.top, SRCCOPY))
            return nullptr;
    }
    return bitmap.Release();
}

bool BlitBitmap(HDC dc, const RECT* destinationRect, HBITMAP bitmap, const RECT* sourceRect) {
    if (!dc || !destinationRect || !bitmap || !sourceRect || RectEmpty(*destinationRect) || RectEmpty(*sourceRect))
        return false;
    MemoryDC memory(dc);
    if (!memory.Select(bitmap))
        return false;
    const int dw = destinationRect->right - destinationRect->left, dh = destinationRect->bottom - destinationRect->top;
    const int sw = sourceRect->right - sourceRect->left, sh = sourceRect->bottom - sourceRect->top;
    if (dw == sw && dh == sh)
        return BitBlt(dc, destinationRect->left, destinationRect->top, dw, dh, memory.Get(), sourceRect->left,
                      sourceRect->top, SRCCOPY) != FALSE;
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    const bool ok = StretchBlt(dc, destinationRect->left, destinationRect->top, dw, dh, memory.Get(),
                               sourceRect->left, sourceRect->top, sw, sh, SRCCOPY) != FALSE;
    if (oldMode)
        SetStretchBltMode(dc, oldMode);
    return ok;
}

bool DrawDIBToDC(HDC dc, const RECT* destinationRect, BITMAPINFOHEADER* header, const BYTE* bits,
                 const RECT* sourceRect) {
    if (!dc || !destinationRect || !bits || !IsUsableSource(header) || RectEmpty(*destinationRect))
        return false;
    const RECT whole{0, 0, header->biWidth, AbsHeight(header)};
    const RECT source = sourceRect ? *sourceRect : whole;
    if (RectEmpty(source))
        return false;
    GreyInfo grey;
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header);
    if (header->biBitCount <= 15) {
        MakeGreyInfo(header, &grey);
        info = reinterpret_cast<const BITMAPINFO*>(&grey);
    }
    const UINT rows = static_cast<UINT>(AbsHeight(header));
    OwnedBitmap bitmap(CreateCompatibleBitmap(dc, header->biWidth, static_cast<int>(rows)));
    if (!bitmap.Get() || SetDIBits(dc, bitmap.Get(), 0, rows, bits, info, DIB_RGB_COLORS) == 0)
        return false;
    return BlitBitmap(dc, destinationRect, bitmap.Get(), &source);
}

HBITMAP CreateDIBSectionCopy(HBITMAP bitmap, BITMAPINFOHEADER* header, BYTE** bits) {
    if (!bitmap || !header || !bits)
        return nullptr;
    BITMAP size{};
    if (!GetObject(bitmap, sizeof size, &size) || size.bmWidth <= 0 || size.bmHeight <= 0)
        return nullptr;
    if (!InitDIBHeader(header, size.bmWidth, size.bmHeight, 24, 0, false))
        return nullptr;
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!display)
        return nullptr;
    HBITMAP section = nullptr;
    {
        void* sectionBits = nullptr;
        OwnedBitmap made(CreateDIBSection(display, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS,
                                          &sectionBits, nullptr, 0));
        MemoryDC from(display), to(display);
        if (sectionBits && from.Select(bitmap) && to.Select(made.Get()) &&
            BitBlt(to.Get(), 0, 0, size.bmWidth, size.bmHeight, from.Get(), 0, 0, SRCCOPY)) {
            GdiFlush();
            *bits = static_cast<BYTE*>(sectionBits);
            section = made.Release();
        }
    }
    DeleteDC(display);
    return section;
}

void DeleteGdiObject(HGDIOBJ object) {
    if (object)
        DeleteObject(object);
}

bool CopyDeviceBitmap(HBITMAP source, const BITMAPINFOHEADER* size, HBITMAP destination) {
    if (!source || !size || !destination || size->biWidth <= 0 || size->biHeight == 0)
        return false;
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!display)
        return false;
    bool ok = false;
    {
        MemoryDC from(display), to(display);
        ok = from.Select(source) && to.Select(destination) &&
             BitBlt(to.Get(), 0, 0, size->biWidth, AbsHeight(size), from.Get(), 0, 0, SRCCOPY);
    }
    DeleteDC(display);
    return ok;
}

void SetTransparentBlit(TTransparentBlit blit) {
    g_transparentBlit.store(blit);
}

bool DrawTransparentBitmap(HDC dc, HBITMAP bitmap, LONG x, LONG y, COLORREF key) {
    const TTransparentBlit blit = g_transparentBlit.load();
    if (!dc || !bitmap || !blit)
        return false;
    BITMAP size{};
    if (!GetObject(bitmap, sizeof size, &size) || size.bmWidth <= 0 || size.bmHeight <= 0)
        return false;
    MemoryDC memory(dc);
    if (!memory.Select(bitmap))
        return false;
    SetMapMode(memory.Get(), GetMapMode(dc));
    POINT extent{size.bmWidth, size.bmHeight};
    DPtoLP(dc, &extent, 1);
    return blit(dc, static_cast<int>(x), static_cast<int>(y), memory.Get(), extent.x, extent.y, key);
}
