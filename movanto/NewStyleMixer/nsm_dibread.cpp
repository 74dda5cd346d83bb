/*
 * Turns BMP bytes into one movable global block of 40-byte header, colour table, optional masks
 * and rows, and makes palettes and device bitmaps from such blocks. Bytes pass through Frame,
 * which puts a missing file header in front, then Parse, which bounds the sizes, and only then
 * MakeBlock, which allocates from those sizes. The file functions just fetch bytes and hand them
 * to the byte functions. The caller owns each block, palette and bitmap returned.
 */
#include "NewStyleMixer/nsm_dibread.h"

#include "imaging/BmpDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoBytes = 40;
constexpr uint32_t kCoreBytes = 12;
constexpr uint32_t kMaskBytes = 12;

// The decoder reads files that begin with "BM": a DIB without its file header gets one in front,
// whose pixel offset of 0 lets the rows follow the colour table.
struct DibBytes {
    // Points either at the caller's bytes, which must then outlive this struct, or into `copy`; a
    // copied struct would still point into the first one's vector.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t prefix = 0; // bytes put in front of the caller's
    std::vector<uint8_t> copy;
};

// Bytes that already carry a file header are used in place; others are copied behind a new one. A
// bare DIB of 1000 bytes becomes 1014 with prefix 14, so offsets into the framed bytes are 14 too
// large for the caller.
bool Frame(const uint8_t* data, size_t size, DibBytes* out) {
    if (!data || size < 4)
        return false;
    if (LooksLikeBmp(data, size)) {
        out->data = data;
        out->size = size;
        return true;
    }
    try {
        out->copy.assign(kFileHeaderBytes + size, 0);
    } catch (...) {
        return false;
    }
    WriteBmpFileRecord(out->copy.data(), uint32_t(std::min<size_t>(out->copy.size(), UINT32_MAX)), 0);
    std::memcpy(out->copy.data() + kFileHeaderBytes, data, size);
    out->data = out->copy.data();
    out->size = out->copy.size();
    out->prefix = kFileHeaderBytes;
    return true;
}

// The decoder's checks, then the mixer's bounds: every size the block is made from fits.
bool Parse(const DibBytes& b, BmpHeader* h) {
    if (!ReadBmpHeader(b.data, b.size, h))
        return false;
    if (h->width > kNSMDibMaxSide || h->height > kNSMDibMaxSide)
        return false;
    // The product is taken in 64 bits so that it cannot wrap before the test. A 24-bit picture of
    // 16384 x 16384 passes the side limits but needs 49152 * 16384 = 805306368 bytes, above the
    // 268435456 allowed.
    const uint64_t rows = uint64_t(h->Stride()) * uint64_t(h->height);
    if (rows == 0 || rows > kNSMDibMaxBytes)
        return false;
    // A 4-bit file may list at most 16 colours, an 8-bit one 256. Deeper files may still carry a
    // table, which the last test holds to 256.
    if (h->bitCount <= 8 && h->colourCount > (1u << h->bitCount))
        return false;
    return h->colourCount <= 256;
}

uint32_t TableBytes(const BmpHeader& h) {
    return h.colourCount * 4 + (h.bitFields ? kMaskBytes : 0);
}

// A block of the 40-byte header and the colour table (and masks), room for `extra` bytes behind.
HGLOBAL MakeBlock(const DibBytes& b, const BmpHeader& h, uint64_t extra) {
    std::vector<uint8_t> table;
    if (!ReadBmpColourTable(b.data, b.size, h, &table))
        return nullptr;
    const uint64_t bytes = uint64_t(kInfoBytes) + TableBytes(h) + extra;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(bytes));
    if (!block)
        return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER info{};
    info.biSize = kInfoBytes;
    info.biWidth = h.width;
    info.biHeight = h.height; // rows are kept bottom-up
    info.biPlanes = 1;
    info.biBitCount = h.bitCount;
    // The file's run-length code is kept here although biSizeImage counts expanded rows;
    // NSMReadDibBytes changes it to BI_RGB once it has stored such rows.
    info.biCompression = h.bitFields ? BI_BITFIELDS : h.compression;
    info.biSizeImage = uint32_t(uint64_t(h.Stride()) * uint64_t(h.height));
    info.biXPelsPerMeter = h.xPelsPerMeter;
    info.biYPelsPerMeter = h.yPelsPerMeter;
    info.biClrUsed = h.colourCount;
    info.biClrImportant = std::min(h.colourImportant, h.colourCount);
    WriteBmpInfoRecord(p, info);
    if (!table.empty())
        std::memcpy(p + kInfoBytes, table.data(), table.size());
    if (h.bitFields)
        for (int i = 0; i < 3; ++i)
            std::memcpy(p + kInfoBytes + h.colourCount * 4 + 4 * i, &h.masks[i], 4);
    GlobalUnlock(block);
    return block;
}

} // namespace

// The first four bytes tell the header kinds apart, so they are read before either layout is
// assumed. A biClrUsed that is set is returned as it stands, even above 256; NSMCreateDibPalette
// caps it.
uint32_t NSMDibNumColors(const void* header) {
    if (!header)
        return 0;
    uint32_t size = 0;
    std::memcpy(&size, header, 4);
    uint16_t bits = 0;
    if (size == kCoreBytes) {
        std::memcpy(&bits, static_cast<const uint8_t*>(header) + 10, 2);
    } else {
        const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
        if (info->biClrUsed)
            return info->biClrUsed;
        bits = info->biBitCount;
    }
    switch (bits) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint32_t NSMDibPaletteSize(const void* header) {
    if (!header)
        return 0;
    uint32_t size = 0;
    std::memcpy(&size, header, 4);
    return NSMDibNumColors(header) * (size == kCoreBytes ? 3 : 4);
}

// An 8-bit block with 256 colours has its rows at 40 + 1024 = 1064, a bit-field block without
// colours at 40 + 12 = 52. MakeBlock and NSMReadDibBytes write to the same layout, so a change to
// one must be made in all.
uint32_t NSMDibBitsOffset(const BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    return header->biSize + NSMDibPaletteSize(header) +
           (header->biCompression == BI_BITFIELDS ? kMaskBytes : 0);
}

HGLOBAL NSMReadDibHeaderBytes(const uint8_t* data, size_t size, uint32_t* pixelStart) {
    DibBytes b;
    BmpHeader h;
    if (!Frame(data, size, &b) || !Parse(b, &h))
        return nullptr;
    // The decoder counts from the framed start, the caller from its own first byte. Rows at 1078
    // in a framed bare DIB are reported as 1078 - 14 = 1064.
    if (pixelStart)
        *pixelStart = uint32_t(std::min<uint64_t>(h.PixelStart() - b.prefix, UINT32_MAX));
    return MakeBlock(b, h, 0);
}

HGLOBAL NSMReadDibBytes(const uint8_t* data, size_t size) {
    DibBytes b;
    BmpHeader h;
    if (!Frame(data, size, &b) || !Parse(b, &h))
        return nullptr;
    std::vector<uint8_t> rows;
    // Short rows fail the read: a picture is never drawn from bytes the file did not hold.
    if (!ReadBmpStoredRows(b.data, b.size, h, &rows))
        return nullptr;
    const uint64_t image = uint64_t(h.Stride()) * uint64_t(h.height);
    if (rows.size() < image)
        return nullptr;
    HGLOBAL block = MakeBlock(b, h, image);
    if (!block)
        return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    const uint32_t offset = kInfoBytes + TableBytes(h);
    std::memcpy(p + offset, rows.data(), size_t(image));
    if (h.RunLength()) {
        // The rows are expanded: the block holds plain rows at the file's depth.
        BITMAPINFOHEADER info{};
        ReadBmpInfoRecord(p, &info);
        info.biCompression = BI_RGB;
        WriteBmpInfoRecord(p, info);
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL NSMReadDibHeader(HANDLE file) {
    if (!file || file == INVALID_HANDLE_VALUE)
        return nullptr;
    // The DIB may start in the middle of the file: the sizes and the final seek are relative to
    // this position.
    const DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    const DWORD total = GetFileSize(file, nullptr);
    if (start == INVALID_SET_FILE_POINTER || total == INVALID_FILE_SIZE || total < start)
        return nullptr;
    // The headers and the colour table lie in the first bytes; the rows are not needed here.
    const DWORD want =
        std::min<DWORD>(total - start, DWORD(kFileHeaderBytes + 124 + kMaskBytes + 4 + 256 * 4));
    // At most 14 + 124 + 12 + 4 + 1024 = 1178 bytes, less when the file ends sooner. With nothing
    // left the read is skipped and Frame refuses the empty vector.
    std::vector<uint8_t> bytes(want);
    DWORD got = 0;
    if (want && (!ReadFile(file, bytes.data(), want, &got, nullptr) || got != want))
        return nullptr;
    uint32_t pixelStart = 0;
    HGLOBAL block = NSMReadDibHeaderBytes(bytes.data(), bytes.size(), &pixelStart);
    if (!block)
        return nullptr;
    SetFilePointer(file, LONG(start + pixelStart), nullptr, FILE_BEGIN);
    return block;
}

HGLOBAL NSMReadDibFile(const char* path) {
    if (!path || !path[0])
        return nullptr;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const DWORD total = GetFileSize(file, nullptr);
    HGLOBAL block = nullptr;
    if (total != INVALID_FILE_SIZE && total > 0 && total <= kNSMDibMaxBytes + (1u << 20)) {
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(total);
        } catch (...) {
            bytes.clear();
        }
        DWORD got = 0;
        // A read that comes up short passes only `got` bytes on, and NSMReadDibBytes then fails if
        // rows are missing.
        if (!bytes.empty() && ReadFile(file, bytes.data(), total, &got, nullptr))
            block = NSMReadDibBytes(bytes.data(), got);
    }
    CloseHandle(file);
    return block;
}

// Fills the gaps in the caller's copy only; the block keeps its zeros. Rows are padded to 4 bytes:
// 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes, and 5 rows 160. A top-down DIB has a
// negative height, hence the absolute value.
bool NSMDibInfo(HGLOBAL block, BITMAPINFOHEADER* out) {
    if (!block || !out || GlobalSize(block) < kInfoBytes)
        return false;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    if (!p)
        return false;
    ReadBmpInfoRecord(p, out);
    GlobalUnlock(block);
    if (out->biSize == kInfoBytes) {
        if (out->biSizeImage == 0)
            out->biSizeImage =
                uint32_t(((int64_t(out->biWidth) * out->biBitCount + 31) / 32) * 4 * std::abs(out->biHeight));
        if (out->biClrUsed == 0)
            out->biClrUsed = NSMDibNumColors(out);
    }
    return true;
}

namespace {

// Red takes the lowest three bits of the index, green the next three and blue the top two. Entry
// 75 has red 3 * 32 = 96, green 1 * 32 = 32 and blue 1 * 64 = 64.
HPALETTE CubePalette() {
    std::vector<uint8_t> raw(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(raw.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        lp->palPalEntry[i].peRed = BYTE((i % 8) * 32);
        lp->palPalEntry[i].peGreen = BYTE(((i / 8) % 8) * 32);
        lp->palPalEntry[i].peBlue = BYTE((i / 64) * 64);
        lp->palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(lp);
}

} // namespace

// The colours are read straight behind the header, so the caller must have made sure the whole
// table is there, as NSMCreateDibPaletteFromBlock does. A 24-bit header that lists colours gets
// those and not the cube.
HPALETTE NSMCreateDibPalette(const BITMAPINFOHEADER* header) {
    if (!header || header->biSize != kInfoBytes)
        return nullptr;
    const uint32_t n = std::min<uint32_t>(NSMDibNumColors(header), 256);
    if (n) {
        std::vector<uint8_t> raw(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(raw.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(n);
        const auto* quads =
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + kInfoBytes);
        for (uint32_t i = 0; i < n; ++i) {
            lp->palPalEntry[i].peRed = quads[i].rgbRed;
            lp->palPalEntry[i].peGreen = quads[i].rgbGreen;
            lp->palPalEntry[i].peBlue = quads[i].rgbBlue;
            lp->palPalEntry[i].peFlags = 0;
        }
        return CreatePalette(lp);
    }
    if (header->biBitCount == 24)
        return CubePalette();
    return nullptr;
}

HPALETTE NSMCreateDibPaletteFromBlock(HGLOBAL block) {
    if (!block || GlobalSize(block) < kInfoBytes)
        return nullptr;
    const auto* p = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    if (!p)
        return nullptr;
    // The colour table must lie inside the block.
    HPALETTE palette = nullptr;
    if (p->biSize == kInfoBytes && uint64_t(kInfoBytes) + NSMDibPaletteSize(p) <= GlobalSize(block))
        palette = NSMCreateDibPalette(p);
    GlobalUnlock(block);
    return palette;
}

HBITMAP NSMBitmapFromDib(HGLOBAL block, HPALETTE palette) {
    BITMAPINFOHEADER info{};
    if (!NSMDibInfo(block, &info))
        return nullptr;
    const uint64_t offset = NSMDibBitsOffset(&info);
    // `info` has its zero fields filled in, so the test also holds for a header that leaves the
    // image size or colour count at 0. CreateDIBitmap is not told where the block ends.
    if (offset + info.biSizeImage > GlobalSize(block))
        return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HPALETTE old = nullptr;
    if (palette) {
        // CreateDIBitmap maps the colours through the palette realised in the DC. The old one is
        // selected back before the DC is released, so that the caller can later delete its
        // palette.
        old = SelectPalette(screen, palette, FALSE);
        RealizePalette(screen);
    }
    HBITMAP bitmap = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(p), CBM_INIT,
                                    p + offset, reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS);
    if (palette)
        SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);
    GlobalUnlock(block);
    return bitmap;
}
