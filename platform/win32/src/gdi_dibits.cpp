// Device-independent bits: GetDIBits, SetDIBits, StretchDIBits and SetDIBitsToDevice.
#include "gdi_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace win32;
using namespace win32::gdi;

namespace {

// The colour table GetDIBits gives for a depth when the bitmap has none of its own.
std::vector<RGBQUAD> DefaultTable(int bpp) {
    std::vector<RGBQUAD> t;
    if (bpp == 1) {
        t = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (bpp == 4) {
        static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                        {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto& c : vga)
            t.push_back(RGBQUAD{c[2], c[1], c[0], 0});
    } else if (bpp == 8) {
        // A 6x6x6 colour cube and a ramp of 40 greys.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51),
                                        static_cast<BYTE>(r * 51), 0});
        for (int i = 0; i < 40; ++i) {
            BYTE v = static_cast<BYTE>(i * 255 / 39);
            t.push_back(RGBQUAD{v, v, v, 0});
        }
    }
    return t;
}

// The pixels of a DIB as a surface: the DIB memory itself for standard 32-bit rows, else
// converted. A copy that reads only part of the DIB (`part`, in top-down rows) gets only that
// part converted, into memory the thread keeps for the next one; (left, top) is then the
// part's corner in the DIB. An empty part checks the bits and makes no surface.
struct DibSource {
    std::shared_ptr<Surface> surface;
    std::vector<uint8_t> rle;
    int left = 0, top = 0;
};

// Parts up to this many pixels are converted into the thread's scratch memory.
constexpr size_t kScratchPixels = size_t{1} << 20;

bool MakeDibSource(const DibFormat& f0, const void* bits, size_t size, DibSource& out,
                   const RECT* part = nullptr) {
    DibFormat f = f0;
    const auto* data = static_cast<const uint8_t*>(bits);
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        if (!DecodeRle(f, data, size, out.rle))
            return false;
        f.compression = BI_RGB;
        data = out.rle.data();
    } else if (size < f.imageBytes()) {
        return false;
    }
    if (part && (part->left >= part->right || part->top >= part->bottom))
        return true; // an empty part: the bits are checked, nothing is read
    try {
        bool direct = f.bpp == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF &&
                      out.rle.empty();
        if (direct) {
            auto* base = const_cast<uint8_t*>(data);
            uint8_t* top =
                f.bottomUp ? base + static_cast<size_t>(f.height - 1) * static_cast<size_t>(f.stride) : base;
            out.surface =
                std::make_shared<Surface>(f.width, f.height, top, f.bottomUp ? -f.stride : f.stride);
            return true;
        }
        RECT r{0, 0, f.width, f.height};
        if (part) {
            RECT p{std::max(part->left, LONG{0}), std::max(part->top, LONG{0}),
                   std::min(part->right, LONG{f.width}), std::min(part->bottom, LONG{f.height})};
            if (p.left < p.right && p.top < p.bottom)
                r = p;
        }
        const int w = r.right - r.left, h = r.bottom - r.top;
        const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
        if (part && pixels <= kScratchPixels) {
            thread_local std::vector<uint32_t> scratch;
            if (scratch.size() < pixels)
                scratch.resize(pixels);
            out.surface = std::make_shared<Surface>(w, h, scratch.data(), w * 4);
        } else {
            out.surface = std::make_shared<Surface>(w, h);
        }
        out.left = r.left;
        out.top = r.top;
        for (int y = 0; y < h; ++y) {
            const int row = r.top + y;
            const int stored = f.bottomUp ? f.height - 1 - row : row;
            ReadDibRow(f, data + static_cast<size_t>(stored) * static_cast<size_t>(f.stride),
                       out.surface->row(y), r.left, w);
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

// An unscaled, unmirrored SRCCOPY of an uncompressed DIB: the rows under each clip box are
// converted straight into the target, as Stretch would copy them from a converted source
// (destination pixels whose source lies outside the DIB stay as they are).
void CopyDibToTarget(DrawScope& scope, const DibFormat& f, const uint8_t* data, const StretchRequest& rq) {
    Surface& dst = scope.surface();
    const POINT o = scope.origin();
    const int dx = rq.dx + o.x, dy = rq.dy + o.y;
    // The destination area whose source lies inside the DIB, in surface coordinates.
    const int left = std::max(dx, dx - rq.sx), right = std::min(dx + rq.sw, dx - rq.sx + f.width);
    const int top = std::max(dy, dy - rq.sy), bottom = std::min(dy + rq.sh, dy - rq.sy + f.height);
    int n = 0;
    const pixman_box32_t* boxes = scope.clip().boxes(&n);
    // Every pixel of the target written: pixels it shares with another surface need no copy.
    if (n == 1 && boxes[0].x1 <= 0 && boxes[0].y1 <= 0 && boxes[0].x2 >= dst.width() &&
        boxes[0].y2 >= dst.height() && left <= 0 && top <= 0 && right >= dst.width() &&
        bottom >= dst.height())
        dst.aboutToOverwrite();
    for (int b = 0; b < n; ++b) {
        const int xa = std::max({boxes[b].x1, left, 0}), xb = std::min({boxes[b].x2, right, dst.width()});
        const int ya = std::max({boxes[b].y1, top, 0}), yb = std::min({boxes[b].y2, bottom, dst.height()});
        for (int y = ya; y < yb && xa < xb; ++y) {
            const int row = rq.sy + (y - dy);
            const int stored = f.bottomUp ? f.height - 1 - row : row;
            ReadDibRow(f, data + static_cast<size_t>(stored) * static_cast<size_t>(f.stride), dst.row(y) + xa,
                       rq.sx + (xa - dx), xb - xa);
        }
    }
}

// Bytes a caller's DIB holds: biSizeImage when given for compressed data, else the rows.
size_t DibDataSize(const BITMAPINFO* info, const DibFormat& f) {
    if ((f.compression == BI_RLE8 || f.compression == BI_RLE4) && info->bmiHeader.biSize >= 40)
        return info->bmiHeader.biSizeImage;
    return f.imageBytes();
}

} // namespace

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    auto b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    auto dc = hdc ? DCFromHandle(hdc) : nullptr;
    if (!b || (hdc && !dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!info || info->bmiHeader.biSize < 12) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    bool core = h.biSize == 12;
    if (core) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (!bits && h.biBitCount == 0) {
        // Query: describe the bitmap.
        h.biWidth = b->width;
        h.biHeight = b->dib && !b->bottomUp ? -b->height : b->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->bpp);
        h.biCompression = b->dib ? b->compression : BI_RGB;
        if (!b->dib && b->bpp == 32)
            h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bpp) * static_cast<size_t>(b->height));
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = h.biClrImportant = 0;
        return b->height;
    }
    // Output format from the caller's header.
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DibFormat f;
    f.width = h.biWidth;
    f.height = std::abs(h.biHeight);
    f.bottomUp = h.biHeight > 0;
    f.bpp = bpp;
    f.compression = h.biCompression;
    f.stride = static_cast<int>(DibStride(f.width, bpp));
    auto* masks = reinterpret_cast<DWORD*>(reinterpret_cast<uint8_t*>(info) + h.biSize);
    if (f.compression == BI_BITFIELDS) {
        if (!masks[0] || !masks[1] || !masks[2]) {
            // Asked for bitfields without masks: give the standard ones.
            masks[0] = bpp == 16 ? 0xF800 : 0xFF0000;
            masks[1] = bpp == 16 ? 0x07E0 : 0xFF00;
            masks[2] = bpp == 16 ? 0x001F : 0xFF;
        }
        std::memcpy(f.masks, masks, sizeof(f.masks));
    } else if (bpp == 16) {
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    } else if (bpp == 32) {
        f.masks[0] = 0xFF0000;
        f.masks[1] = 0xFF00;
        f.masks[2] = 0xFF;
    }
    if (bpp <= 8) {
        f.colors = (b->dib && b->bpp == bpp && !b->colors.empty()) ? b->colors : DefaultTable(bpp);
        auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + h.biSize);
        if (usage == DIB_PAL_COLORS) {
            auto* idx = reinterpret_cast<WORD*>(table);
            for (size_t i = 0; i < f.colors.size(); ++i)
                idx[i] = static_cast<WORD>(i);
        } else {
            std::memcpy(table, f.colors.data(), f.colors.size() * sizeof(RGBQUAD));
        }
        h.biClrUsed = 0;
    }
    h.biSizeImage = static_cast<DWORD>(f.imageBytes());
    if (!bits)
        return f.height;
    if (b->shadowed())
        b->importBits();
    UINT total = static_cast<UINT>(f.height);
    if (start >= total)
        return 0;
    lines = std::min(lines, total - start);
    std::vector<uint32_t> row(static_cast<size_t>(f.width));
    auto* out = static_cast<uint8_t*>(bits);
    for (UINT i = 0; i < lines; ++i) {
        UINT scan = start + i;
        // Scan lines count from the bottom for bottom-up output.
        int y = f.bottomUp ? f.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        std::fill(row.begin(), row.end(), 0);
        if (y < b->height) {
            int n = std::min(f.width, b->width);
            std::memcpy(row.data(), b->surface->row(y), static_cast<size_t>(n) * 4);
        }
        uint8_t* dst = out + static_cast<size_t>(i) * static_cast<size_t>(f.stride);
        std::memset(dst, 0, static_cast<size_t>(f.stride));
        WriteDibRow(f, dst, row.data(), 0, f.width);
    }
    return static_cast<int>(lines);
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    auto b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    auto dc = hdc ? DCFromHandle(hdc) : nullptr;
    if (!b || (hdc && !dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibFormat f;
    if (!bits || !ParseDibFormat(info, usage, dc.get(), f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (b->stock)
        return 0;
    std::vector<uint8_t> rle, written; // run-length data leaves the pixels it skips as they were
    const auto* data = static_cast<const uint8_t*>(bits);
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        if (!DecodeRle(f, data, DibDataSize(info, f), rle, &written)) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        f.compression = BI_RGB;
        data = rle.data();
        start = 0;
        lines = static_cast<UINT>(f.height);
    }
    UINT total = static_cast<UINT>(f.height);
    if (start >= total)
        return 0;
    lines = std::min(lines, total - start);
    if (b->shadowed())
        b->importBits();
    std::vector<uint32_t> row(static_cast<size_t>(f.width));
    for (UINT i = 0; i < lines; ++i) {
        UINT scan = start + i;
        int y = f.bottomUp ? f.height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        if (y >= b->height)
            continue;
        ReadDibRow(f, data + static_cast<size_t>(rle.empty() ? i : scan) * static_cast<size_t>(f.stride),
                   row.data(), 0, f.width);
        uint32_t* dst = b->surface->row(y);
        int n = std::min(f.width, b->width);
        const uint8_t* set = written.empty() ? nullptr : written.data() + static_cast<size_t>(scan) * f.width;
        for (int x = 0; x < n; ++x)
            if (!set || set[x])
                dst[x] = b->mono() ? MonoOf(row[static_cast<size_t>(x)]) : row[static_cast<size_t>(x)];
    }
    b->exportBits();
    b->surface->touch();
    return static_cast<int>(lines);
}

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibFormat f;
    if (!bits || !ParseDibFormat(info, usage, dc.get(), f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return 0;
    POINT a = dc->toDevice(xd, yd), c = dc->toDevice(xd + wd, yd + hd);
    StretchRequest rq;
    rq.dx = a.x;
    rq.dy = a.y;
    rq.dw = c.x - a.x;
    rq.dh = c.y - a.y;
    // For bottom-up DIBs the source y counts from the bottom row up to the rectangle's bottom.
    rq.sx = xs;
    rq.sw = ws;
    rq.sh = hs;
    rq.sy = f.bottomUp ? f.height - (ys + hs) : ys;
    if (f.bottomUp && hs < 0) {
        // A negative source height mirrors: keep the same rows, flipped.
        rq.sy = f.height - ys;
    }
    rq.rop = static_cast<uint8_t>((rop >> 16) & 0xFF);
    // An unscaled, unmirrored copy reads only the source pixels under the visible part of its
    // destination: only those are converted.
    RECT part{};
    const bool partial = ws > 0 && hs > 0 && rq.dw == ws && rq.dh == hs;
    if (partial) {
        const RECT vis = scope.clip().bounds();
        const POINT o = scope.origin();
        part.left = std::max(xs, xs + static_cast<int>(vis.left) - (rq.dx + o.x));
        part.right = std::min(xs + ws, xs + static_cast<int>(vis.right) - (rq.dx + o.x));
        part.top = std::max(rq.sy, rq.sy + static_cast<int>(vis.top) - (rq.dy + o.y));
        part.bottom = std::min(rq.sy + hs, rq.sy + static_cast<int>(vis.bottom) - (rq.dy + o.y));
    }
    if (partial && rq.rop == 0xCC && !dc->mono() && f.compression != BI_RLE8 && f.compression != BI_RLE4) {
        // A plain copy: each visible row is read from the DIB straight into the target.
        if (DibDataSize(info, f) < f.imageBytes()) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        CopyDibToTarget(scope, f, static_cast<const uint8_t*>(bits), rq);
        return std::abs(hs);
    }
    DibSource src;
    if (!MakeDibSource(f, bits, DibDataSize(info, f), src, partial ? &part : nullptr)) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    if (!src.surface)
        return std::abs(hs); // nothing of it is visible
    rq.sx -= src.left;
    rq.sy -= src.top;
    if (!Stretch(scope, src.surface.get(), false, 0, rq)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::abs(hs);
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DibFormat f;
    if (!bits || !ParseDibFormat(info, usage, dc.get(), f) || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The bits hold scan lines [startScan, startScan + scanLines) only.
    UINT total = static_cast<UINT>(f.height);
    if (startScan >= total)
        return 0;
    scanLines = std::min(scanLines, total - startScan);
    DibFormat band = f;
    band.height = static_cast<int>(scanLines);
    DibSource src;
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
        band = f;
        startScan = 0;
        scanLines = total;
    }
    if (!MakeDibSource(band, bits, DibDataSize(info, band), src)) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    // Source rows of the request in scan numbering, intersected with the band.
    int reqLo = ys, reqHi = ys + static_cast<int>(h); // scans [ys, ys + h)
    int lo = std::max(reqLo, static_cast<int>(startScan)),
        hi = std::min(reqHi, static_cast<int>(startScan + scanLines));
    if (lo >= hi)
        return static_cast<int>(scanLines);
    DrawScope scope(*dc);
    if (!scope.ok())
        return 0;
    StretchRequest rq;
    POINT a = dc->toDevice(xd, yd);
    int bandRows = band.height;
    rq.sx = xs;
    rq.sw = static_cast<int>(w);
    rq.dw = static_cast<int>(w);
    rq.dx = a.x;
    rq.sh = hi - lo;
    rq.dh = hi - lo;
    if (f.bottomUp) {
        // Scan s (from the bottom) lands on destination row yd + (h - 1 - (s - ys)).
        rq.sy = bandRows - 1 - (hi - 1 - static_cast<int>(startScan));
        rq.dy = a.y + (reqHi - hi);
    } else {
        rq.sy = lo - static_cast<int>(startScan);
        rq.dy = a.y + (lo - reqLo);
    }
    rq.rop = 0xCC;
    Stretch(scope, src.surface.get(), false, 0, rq);
    return static_cast<int>(scanLines);
}
