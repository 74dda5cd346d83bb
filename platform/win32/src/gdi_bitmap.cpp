// Bitmaps: device bitmaps, DIB sections, their bits and colour tables.
#include "gdi_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace win32::gdi {

namespace {
// 2^28 pixels take 1 GiB at four bytes each. The 64-bit type makes the comparison with width *
// height free of int overflow.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Describes the bitmap's stored bits for the row converters. The colour table is copied, so a
// DibFormat made before a table change still holds the old colours; build a new one for each
// conversion.
DibFormat FormatOf(const Bitmap& b) {
    DibFormat f;
    f.width = b.width;
    f.height = b.height;
    f.bottomUp = b.bottomUp;
    f.bpp = b.bpp;
    f.compression = b.compression;
    std::memcpy(f.masks, b.masks, sizeof(f.masks));
    f.colors = b.colors;
    f.stride = b.dibStride;
    return f;
}

// Supplies the usual masks where the format implies them: 5-5-5 for 16 bits and one byte a channel
// for 24 and 32. Masks given with BI_BITFIELDS are kept, and indexed depths have none.
void SetDefaultMasks(Bitmap& b) {
    if (b.compression == BI_BITFIELDS)
        return;
    if (b.bpp == 16) {
        b.masks[0] = 0x7C00;
        b.masks[1] = 0x03E0;
        b.masks[2] = 0x001F;
    } else if (b.bpp == 32 || b.bpp == 24) {
        b.masks[0] = 0xFF0000;
        b.masks[1] = 0xFF00;
        b.masks[2] = 0xFF;
    }
}

} // namespace

// ownsBits is false once the surface has adopted the memory, so the block is released by one side
// only. The surface may outlive the bitmap if someone else still holds it.
Bitmap::~Bitmap() {
    surface.reset();
    if (ownsBits)
        std::free(bits);
}

// Decodes the program's bits into the 32-bit surface that drawing uses. It does nothing for a
// bitmap that isn't shadowed, so it may be called without checking.
void Bitmap::importBits() {
    if (!shadowed() || !surface)
        return;
    DibFormat f = FormatOf(*this);
    for (int y = 0; y < height; ++y) {
        // Surface rows run from the top, bottom-up storage from the last row: at height 3, row 0
        // is stored row 2. exportBits uses the same rule, so the two undo each other's flip.
        int r = bottomUp ? height - 1 - y : y;
        ReadDibRow(f, bits + static_cast<size_t>(r) * static_cast<size_t>(dibStride), surface->row(y), 0,
                   width);
    }
}

// The way back: encodes the surface in the section's own format. It overwrites every stored row,
// so anything written to the bits since the last importBits is lost.
void Bitmap::exportBits() {
    if (!shadowed() || !surface)
        return;
    DibFormat f = FormatOf(*this);
    for (int y = 0; y < height; ++y) {
        int r = bottomUp ? height - 1 - y : y;
        WriteDibRow(f, bits + static_cast<size_t>(r) * static_cast<size_t>(dibStride), surface->row(y), 0,
                    width);
    }
}

// Finds the entry with the smallest squared distance in red, green and blue. On a tie the lowest
// index wins, and an empty table gives 0. The largest possible distance, 3 * 255 * 255 = 195075,
// is far below the starting value, so the first entry is always taken as a candidate.
uint32_t Bitmap::paletteIndexFor(uint32_t bgra) const {
    uint32_t best = 0;
    int bestD = 1 << 30;
    for (size_t i = 0; i < colors.size(); ++i) {
        int dr = static_cast<int>((bgra >> 16) & 0xFF) - colors[i].rgbRed;
        int dg = static_cast<int>((bgra >> 8) & 0xFF) - colors[i].rgbGreen;
        int db = static_cast<int>(bgra & 0xFF) - colors[i].rgbBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

// Device bitmaps are recorded as 1 or 32 bits deep, yet both keep their pixels in a 32-bit
// Surface; bpp only governs how they are interpreted and packed.
std::shared_ptr<Bitmap> MakeDDB(int width, int height, int bpp) {
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxPixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Allocation failure is turned into a null result and an error code here, so no exception
    // reaches the API functions through this path.
    try {
        auto b = std::make_shared<Bitmap>();
        b->width = width;
        b->height = height;
        b->bpp = bpp == 1 ? 1 : 32;
        b->surface = std::make_shared<Surface>(width, height);
        return b;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

std::shared_ptr<Bitmap> MakeDIB(const BITMAPINFO* info, UINT usage, const DC* dc) {
    DibFormat f;
    // Run-length formats have no fixed place for a pixel, so they can't serve as bits that a
    // program writes into directly.
    if (!ParseDibFormat(info, usage, dc, f) || f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    b->dib = true;
    b->width = f.width;
    b->height = f.height;
    b->bpp = f.bpp;
    b->bottomUp = f.bottomUp;
    b->compression = f.compression;
    std::memcpy(b->masks, f.masks, sizeof(b->masks));
    b->colors = f.colors;
    b->dibStride = f.stride;
    size_t bytes = f.imageBytes();
    // At least one byte is requested, since calloc may return null for a size of zero and that
    // would look like a failure. The bits start out zeroed.
    b->bits = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!b->bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Set before the surface is made: if that throws, the Bitmap destructor frees the bits.
    b->ownsBits = true;
    SetDefaultMasks(*b);
    // When the stored layout equals the surface's own, drawing can work on the program's memory
    // itself. This also covers BI_BITFIELDS with these same masks. Other formats need a separate
    // surface, kept in step by importBits and exportBits.
    b->direct = f.bpp == 32 && b->masks[0] == 0xFF0000 && b->masks[1] == 0xFF00 && b->masks[2] == 0xFF;
    try {
        if (b->direct) {
            // For bottom-up storage the surface begins at the last stored row and steps backwards.
            // With height 3 and stride 8, row 0 is at byte 16, row 1 at 8 and row 2 at 0.
            uint8_t* top = f.bottomUp
                               ? b->bits + static_cast<size_t>(f.height - 1) * static_cast<size_t>(f.stride)
                               : b->bits;
            b->surface = std::make_shared<Surface>(f.width, f.height, top, f.bottomUp ? -f.stride : f.stride);
            // The surface owns the bits, so holders of the surface never see freed memory.
            b->surface->adoptMemory(b->bits);
            // From here on the surface frees the memory; leaving the flag set would free it twice.
            b->ownsBits = false;
        } else {
            // Even zeroed bits need decoding: in an indexed format they mean entry 0 of the colour
            // table, which need not be black.
            b->surface = std::make_shared<Surface>(f.width, f.height);
            b->importBits();
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return b;
}

} // namespace win32::gdi

using namespace win32::gdi;

namespace {

// Passes null through without touching the last error, so the code set by the failed maker reaches
// the caller.
HBITMAP ToHandle(const std::shared_ptr<Bitmap>& b) {
    return b ? reinterpret_cast<HBITMAP>(Register(b)) : nullptr;
}

// Loads packed rows of a device bitmap (word-aligned, top-down; 1 or 32 bits).
void LoadDDBBits(Bitmap& b, const uint8_t* src, size_t size) {
    // Rows are padded to 16 bits: 17 pixels of 1 bit take (17 + 15) / 16 * 2 = 4 bytes, where 16
    // pixels take 2.
    size_t rowBytes = static_cast<size_t>(((b.width * b.bpp + 15) / 16) * 2);
    for (int y = 0; y < b.height; ++y) {
        size_t at = static_cast<size_t>(y) * rowBytes;
        // A row that the data doesn't fully cover is left as it was, so nothing is read beyond
        // size.
        if (at + rowBytes > size)
            break;
        uint32_t* row = b.surface->row(y);
        const uint8_t* s = src + at;
        for (int x = 0; x < b.width; ++x) {
            // The leftmost pixel is the highest bit of its byte. Set bits are stored as white and
            // clear ones as black, which fits the nonzero-colour test used wherever monochrome
            // pixels are read.
            if (b.bpp == 1)
                row[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 0x00FFFFFFu : 0u;
            else
                row[x] = s[4 * x] | (s[4 * x + 1] << 8) | (s[4 * x + 2] << 16) |
                         (static_cast<uint32_t>(s[4 * x + 3]) << 24);
        }
    }
    b.surface->touch();
}

} // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    if (width < 0 || height < 0 || planes > 1 ||
        (bpp != 1 && bpp != 32 && bpp != 24 && bpp != 16 && bpp != 8 && bpp != 4 && bpp != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty size yields the shared stock bitmap's handle, not a new object.
    if (width == 0 || height == 0)
        return reinterpret_cast<HBITMAP>(StockBitmap()->handle);
    int depth = bpp == 1 ? 1 : 32;
    auto b = MakeDDB(width, height, depth);
    if (!b)
        return nullptr;
    if (bits) {
        if (bpp == 1 || bpp == 32) {
            size_t rowBytes = static_cast<size_t>(((width * depth + 15) / 16) * 2);
            LoadDDBBits(*b, static_cast<const uint8_t*>(bits), rowBytes * static_cast<size_t>(height));
        } else {
            // Other depths: word-aligned rows of that format, converted once.
            DibFormat f;
            f.width = width;
            f.height = height;
            f.bpp = static_cast<int>(bpp);
            f.bottomUp = false;
            // Device bitmap rows are padded to 2 bytes, DIB rows to 4, so the stride can't be
            // taken from a DIB rule: three pixels of 24 bits take 10 bytes here, 12 in a DIB.
            f.stride = ((width * static_cast<int>(bpp) + 15) / 16) * 2;
            // Sixteen-bit device data is read as 5-6-5, whereas a 16-bit DIB without masks gets
            // 5-5-5 from SetDefaultMasks.
            if (bpp == 16) {
                f.masks[0] = 0xF800;
                f.masks[1] = 0x07E0;
                f.masks[2] = 0x001F;
            }
            // Indexed data comes without a table of its own, so the stock palette supplies the
            // colours.
            if (bpp <= 8)
                for (auto& e : StockPalette()->entries)
                    f.colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
            for (int y = 0; y < height; ++y)
                ReadDibRow(f,
                           static_cast<const uint8_t*>(bits) +
                               static_cast<size_t>(y) * static_cast<size_t>(f.stride),
                           b->surface->row(y), 0, width);
        }
    }
    return ToHandle(b);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0)
        return reinterpret_cast<HBITMAP>(StockBitmap()->handle);
    std::shared_ptr<Bitmap> sel;
    {
        // Only the pointer is copied under the lock. The shared reference keeps the bitmap alive
        // afterwards, even if another one is selected into the DC.
        std::lock_guard<std::recursive_mutex> g(dc->lock);
        if (dc->kind == DC::Kind::Memory)
            sel = dc->st.bitmap;
    }
    // Compatible with what the DC holds: a memory DC with its default bitmap is monochrome;
    // one holding a DIB section gets a DIB section of the same format.
    if (sel && sel->mono())
        return ToHandle(MakeDDB(width, height, 1));
    if (sel && sel->dib) {
        // Room for the header plus the largest colour table, with 12 bytes more for three masks.
        // Zeroing it leaves the unset header fields at 0.
        std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + 12, 0);
        auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = width;
        // The sign carries the row order, so the new section is stored the same way up as the
        // selected one.
        bi->bmiHeader.biHeight = sel->bottomUp ? height : -height;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = static_cast<WORD>(sel->bpp);
        bi->bmiHeader.biCompression = sel->compression;
        // Masks and colour table occupy the same place right after the header, so only one of them
        // is written.
        if (sel->compression == BI_BITFIELDS) {
            std::memcpy(buf.data() + sizeof(BITMAPINFOHEADER), sel->masks, 12);
        } else if (!sel->colors.empty()) {
            bi->bmiHeader.biClrUsed = static_cast<DWORD>(sel->colors.size());
            std::memcpy(buf.data() + sizeof(BITMAPINFOHEADER), sel->colors.data(),
                        sel->colors.size() * sizeof(RGBQUAD));
        }
        return ToHandle(MakeDIB(bi, DIB_RGB_COLORS, dc.get()));
    }
    return ToHandle(MakeDDB(width, height, 32));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared before any check, so the caller finds null after every failure.
    if (bits)
        *bits = nullptr;
    // A null DC is allowed and simply passed on as null; a handle that names no DC is an error.
    auto dc = hdc ? DCFromHandle(hdc) : nullptr;
    if (hdc && !dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (section) {
        // Sections over file mappings are not offered by this layer.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Bitmap> b = MakeDIB(info, usage, dc.get());
    if (!b)
        return nullptr;
    // For a direct section this is the memory that drawing uses. For a shadowed one, what the
    // program writes here shows only after the next importBits.
    if (bits)
        *bits = b->bits;
    return ToHandle(b);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG w, h;
    WORD bpp;
    // A 12-byte header is the old core form with 16-bit fields: width at byte 4, height at 6, bit
    // count at 10. Reading it through the newer structure would take width and height together as
    // one number.
    if (header->biSize == 12) {
        const auto* raw = reinterpret_cast<const uint8_t*>(header);
        w = static_cast<int16_t>(raw[4] | (raw[5] << 8));
        h = static_cast<int16_t>(raw[6] | (raw[7] << 8));
        bpp = static_cast<WORD>(raw[10] | (raw[11] << 8));
    } else {
        w = header->biWidth;
        h = header->biHeight;
        bpp = header->biBitCount;
    }
    // A negative height marks top-down rows. Only the size matters for the new bitmap; SetDIBits
    // gets the original info and with it the row order.
    if (h < 0)
        h = -h;
    // A device bitmap compatible with the DC: colour, unless the DC holds a monochrome one.
    HBITMAP result = nullptr;
    auto dc = hdc ? DCFromHandle(hdc) : nullptr;
    // Without a DC the header's depth decides; with one, the DC does, whatever the header says.
    bool mono = (dc && dc->mono()) || (!hdc && bpp == 1);
    if (dc && !mono)
        result = CreateCompatibleBitmap(hdc, w, h);
    else
        result = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
    if (!result)
        return nullptr;
    // Initial bits need the flag, the data and its description together; otherwise the bitmap is
    // returned as created. If the transfer fails, the new bitmap is deleted, since the caller gets
    // no handle to do so.
    if ((init & CBM_INIT) && bits && info) {
        if (SetDIBits(hdc, result, 0, static_cast<UINT>(h), bits, info, usage) == 0) {
            DeleteObject(result);
            return nullptr;
        }
    }
    return result;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    auto b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    int depth = b->dib ? b->bpp : b->bpp;
    size_t rowBytes = static_cast<size_t>(((b->width * depth + 15) / 16) * 2);
    size_t total = rowBytes * static_cast<size_t>(b->height);
    // With no buffer the call only reports how many bytes the whole bitmap needs.
    if (!bits)
        return static_cast<LONG>(total);
    if (size <= 0)
        return 0;
    // The program may have written to a shadowed section's bits since the last drawing, so the
    // surface is refreshed before it is read.
    if (b->shadowed())
        b->importBits();
    auto* out = static_cast<uint8_t*>(bits);
    size_t limit = std::min(total, static_cast<size_t>(size));
    std::vector<uint8_t> row(rowBytes);
    DibFormat f = FormatOf(*b);
    for (int y = 0; y < b->height; ++y) {
        size_t at = static_cast<size_t>(y) * rowBytes;
        if (at >= limit)
            break;
        // One row buffer serves all rows. It must be cleared each time because the monochrome
        // branch only sets bits, and so that padding comes out as zero.
        std::fill(row.begin(), row.end(), 0);
        const uint32_t* src = b->surface->row(y);
        if (b->mono()) {
            for (int x = 0; x < b->width; ++x)
                if (src[x] & 0xFFFFFF)
                    row[static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
        } else if (!b->dib || b->bpp == 32) {
            std::memcpy(row.data(), src, static_cast<size_t>(b->width) * 4);
        } else {
            WriteDibRow(f, row.data(), src, 0, b->width);
        }
        // The final row may be cut short: with 40-byte rows and a limit of 100, two rows are
        // copied whole and the third gives 20 bytes.
        std::memcpy(out + at, row.data(), std::min(rowBytes, limit - at));
    }
    return static_cast<LONG>(limit);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    auto b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b || !bits) {
        SetLastError(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    // Stock bitmaps are shared by everything that uses them, so their pixels are not changed.
    if (b->stock)
        return 0;
    size_t rowBytes = static_cast<size_t>(((b->width * b->bpp + 15) / 16) * 2);
    size_t total = std::min(rowBytes * static_cast<size_t>(b->height), static_cast<size_t>(size));
    if (!b->dib) {
        LoadDDBBits(*b, static_cast<const uint8_t*>(bits), total);
    } else {
        DibFormat f = FormatOf(*b);
        for (int y = 0; y < b->height; ++y) {
            size_t at = static_cast<size_t>(y) * rowBytes;
            if (at + rowBytes > total)
                break;
            ReadDibRow(f, static_cast<const uint8_t*>(bits) + at, b->surface->row(y), 0, b->width);
        }
        // A shadowed section holds its pixels twice; without this step the next importBits would
        // bring the old ones back. For a direct section it does nothing.
        b->exportBits();
        b->surface->touch();
    }
    return static_cast<LONG>(total);
}

namespace {
// Returns the DIB section selected into a memory DC, or null for any other DC or bitmap. The
// returned reference keeps the section alive after the lock is released.
std::shared_ptr<Bitmap> SelectedDib(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || dc->kind != DC::Kind::Memory)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    return dc->st.bitmap && dc->st.bitmap->dib ? dc->st.bitmap : nullptr;
}
} // namespace

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    auto b = SelectedDib(hdc);
    // Testing start first keeps the subtraction below from wrapping, and also turns away sections
    // without a colour table.
    if (!b || !colors || start >= b->colors.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::memcpy(colors, b->colors.data() + start, n * sizeof(RGBQUAD));
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    auto b = SelectedDib(hdc);
    if (!b || !colors || start >= b->colors.size())
        return 0;
    // The count is cut to what the table holds from start on: 256 entries, start 250 and count 20
    // change 6. The table itself does not grow.
    UINT n = std::min<UINT>(count, static_cast<UINT>(b->colors.size()) - start);
    std::memcpy(b->colors.data() + start, colors, n * sizeof(RGBQUAD));
    b->importBits(); // the pixels now show the new colours
    b->surface->touch();
    return n;
}

namespace win32 {

// Returns the bitmap's own surface, not a copy, so later drawing into the bitmap shows in it. The
// shared pointer keeps the pixels valid after the bitmap is deleted.
SurfacePtr SurfaceFromBitmap(HBITMAP bitmap) {
    auto b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->shadowed())
        b->importBits();
    return b->surface;
}

HBITMAP CreateBitmapFromSurface(const Surface& s) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = s.width();
    // A negative height asks for top-down rows, so stored row y is surface row y and the copy
    // below needs no flip.
    bi.bmiHeader.biHeight = -s.height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!h)
        return nullptr;
    // At 32 bits a row is exactly width * 4 bytes with no padding, so the target offset follows
    // from the width. The source goes through row(), as its stride may differ.
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(s.width()) * 4,
                    s.row(y), static_cast<size_t>(s.width()) * 4);
    return h;
}

} // namespace win32
