// Packed bitmaps: size arithmetic, allocation, clears, fills, pixels, lines and rectangle copies.
//
// Every size is computed in 64 bits and refused above what CoreAlloc can give (31 bits), so a
// header read from outside never makes an operation reach past its block: operations on rows
// also require that stride x height fits the image size the header announces.
#include "frames/bm_lpbi.h"

#include "frames/MediaSubtypes.h"
#include "imaging/PictureBands.h"
#include "core/AppServices.h"
#include "core/Logger.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Sizes, allocates, fills, draws on and copies device-independent bitmaps held as a header, an
// optional colour table and pixel rows. Image size comes from one pair of helpers, which round
// each row up to four bytes and multiply by the unsigned height. Row operations first turn the
// header into a small record of stride, width and height, then clip, then touch memory. Several
// size queries write a missing header size or image size back into the caller's header, so later
// calls see the completed values. Blocks are freed by a size worked out again from the header, so
// its size fields must still describe the allocation. The only state shared between calls is the
// atomic choice of copy method.
const char kUnit[] = "bm_lpbi.cpp";
constexpr int64_t kSizeLimit = INT32_MAX;

// Widens before negating, because the lowest 32-bit height has no positive 32-bit counterpart:
// -2147483648 becomes 2147483648 here, which the size limit then refuses.
int64_t AbsHeight(const BITMAPINFOHEADER* header) {
    return header->biHeight < 0 ? -static_cast<int64_t>(header->biHeight) : header->biHeight;
}

// The bit-exact stride, also for formats without rows (their image size needs it).
int64_t RawStride(const BITMAPINFOHEADER* header) {
    // Without this a negative width would turn into a huge unsigned number in the cast below.
    if (header->biWidth < 0)
        return 0;
    const uint64_t bits = static_cast<uint64_t>(header->biWidth) * header->biBitCount;
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes, the last one padding.
    return static_cast<int64_t>((bits + 31) / 32 * 4);
}

// Stride x |height| of the sized set, or -1 when the format has no computed size or it is too big.
int64_t ComputedImageSize(const BITMAPINFOHEADER* header) {
    if (!IsSizedDIBCompression(header->biCompression))
        return -1;
    const int64_t stride = RawStride(header);
    const int64_t height = AbsHeight(header);
    // The division tests the product against the limit before it is formed. A stride of 0 skips
    // the division and gives a size of 0, which callers must tell apart from -1.
    if (stride > kSizeLimit || height > kSizeLimit || (stride != 0 && height > kSizeLimit / stride))
        return -1;
    return stride * height;
}

void FixHeaderSize(BITMAPINFOHEADER* header) {
    // Only a zero size is filled in, with 40. Any other value is kept, and the offsets to table
    // and bits follow it.
    if (header->biSize == 0)
        header->biSize = sizeof(BITMAPINFOHEADER);
}

// The row walk of a picture: stored rows of stride bytes, all inside the announced image.
struct Rows {
    // Start of the lowest stored row. Functions that take picture coordinates treat this row as
    // the bottom of the picture.
    BYTE* bits;
    int64_t stride;
    int64_t width;
    int64_t height;
    int bitCount;
};

// Gatekeeper of the row operations: it fails for planar formats, empty pictures and oversized
// images, and fills the record only when all checks have passed. The header is read but not
// changed.
bool GetRows(BITMAPINFOHEADER* header, BYTE* bits, Rows* rows) {
    if (!header || !bits || !IsRowDIBCompression(header->biCompression) || header->biWidth <= 0 ||
        header->biHeight == 0 || header->biBitCount == 0)
        return false;
    const int64_t size = ComputedImageSize(header);
    if (size <= 0)
        return false;
    // An announced size smaller than stride x height is refused, since the row walk would leave
    // the image. Zero means nothing was announced, and the computed size stands in.
    if (header->biSizeImage != 0 && header->biSizeImage < static_cast<uint64_t>(size))
        return false;
    rows->bits = bits;
    rows->stride = RawStride(header);
    rows->width = header->biWidth;
    rows->height = AbsHeight(header);
    rows->bitCount = header->biBitCount;
    return true;
}

// Clips rect to the picture; false when nothing remains.
bool ClipToPicture(const Rows& rows, const RECT& rect, int64_t* left, int64_t* top, int64_t* right,
                   int64_t* bottom) {
    *left = std::max<int64_t>(rect.left, 0);
    *top = std::max<int64_t>(rect.top, 0);
    *right = std::min<int64_t>(rect.right, rows.width);
    *bottom = std::min<int64_t>(rect.bottom, rows.height);
    // Right and bottom are exclusive, so equal edges mean nothing is left. A rectangle wholly
    // outside the picture ends up inverted and is refused here too.
    return *left < *right && *top < *bottom;
}

// Lets FillBitmapBytes treat a covering rectangle like no rectangle at all, which also makes it
// work for planar formats that have no simple rows.
bool CoversPicture(const BITMAPINFOHEADER* header, const RECT& rect) {
    return rect.left <= 0 && rect.top <= 0 && header->biWidth >= 0 && rect.right >= header->biWidth &&
           rect.bottom >= AbsHeight(header);
}

// Sets count bytes to value.
void SetBytes(BYTE* target, BYTE value, size_t count) {
    std::memset(target, value, count);
}

// Completes a rectangle whose first (bottom) row is written: full-width rectangles by doubling
// the rows already written, narrower ones by copying the first row into each following row.
void ReplicateFirstRow(BYTE* first, int64_t stride, int64_t rowBytes, int64_t rowCount, bool fullWidth) {
    // Copies whole strides, so padding bytes of the first row are repeated as well. This is
    // allowed only when the rectangle spans every pixel of a row.
    if (fullWidth) {
        int64_t done = 1;
        // The finished rows are the source of the next copy, and source and target never overlap.
        // With 7 rows, the count goes 1, 2, 4, and the copy after the loop adds the last 3.
        while (done * 2 <= rowCount) {
            std::memcpy(first + done * stride, first, static_cast<size_t>(done * stride));
            done *= 2;
        }
        if (done < rowCount)
            std::memcpy(first + done * stride, first, static_cast<size_t>((rowCount - done) * stride));
        return;
    }
    for (int64_t row = 1; row < rowCount; ++row)
        std::memcpy(first + row * stride, first, static_cast<size_t>(rowBytes));
}

// The rows of a colour fill and its rectangle (the whole picture without one), clipped; false
// for a picture without rows or an empty or inverted rectangle.
bool ColourFillArea(BITMAPINFOHEADER* header, BYTE* bits, const RECT* rect, Rows* rows, int64_t* left,
                    int64_t* top, int64_t* right, int64_t* bottom) {
    if (!GetRows(header, bits, rows))
        return false;
    if (rect && (rect->right <= rect->left || rect->bottom <= rect->top))
        return false;
    // The cast cannot lose anything, because GetRows has already refused heights above the 31-bit
    // limit.
    const RECT whole{0, 0, header->biWidth, static_cast<LONG>(rows->height)};
    return ClipToPicture(*rows, rect ? *rect : whole, left, top, right, bottom);
}

// The starting value of -1 matches none of the numbered methods, so FastCopy takes its default
// branch until SetFastCopyMethod is called.
std::atomic<int32_t> g_copyMethod{-1};

} // namespace

// Formats whose image size is stride x height. The planar ones among them have a size but no
// walkable rows, so this set is wider than that of IsRowDIBCompression.
bool IsSizedDIBCompression(DWORD c) {
    return c == BI_RGB || c == BI_BITFIELDS || c == FOURCC_I420 || c == FOURCC_Y411 || c == FOURCC_YV12 ||
           c == FOURCC_V422 || c == FOURCC_YUY2 || c == FOURCC_RGBA || c == FOURCC_YUNV || c == FOURCC_IYUV ||
           c == FOURCC_YUYV;
}

bool IsRowDIBCompression(DWORD c) {
    return c == BI_RGB || c == BI_BITFIELDS || c == FOURCC_V422 || c == FOURCC_YUY2 || c == FOURCC_RGBA ||
           c == FOURCC_YUNV || c == FOURCC_YUYV;
}

// These four codes are all handled as the same packed layout of 16 bits per pixel, with Y, U, Y, V
// bytes for each pair.
bool IsYUYVCompression(DWORD c) {
    return c == FOURCC_V422 || c == FOURCC_YUY2 || c == FOURCC_YUNV || c == FOURCC_YUYV;
}

// Takes a writable header because a zero biSize is replaced in place.
DWORD GetDIBHeaderSize(BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    FixHeaderSize(header);
    return header->biSize;
}

// Counts only what the header states: an 8-bit bitmap with biClrUsed 0 has a table of 0 bytes
// here, while GetDIBColorTableSize assumes 256 entries and answers 1024.
DWORD GetDIBTableSize(BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    // Three 32-bit channel masks take the place of the table, and biClrUsed is then ignored.
    if (header->biCompression == BI_BITFIELDS)
        return 12;
    const uint64_t bytes = uint64_t{4} * header->biClrUsed;
    return bytes > static_cast<uint64_t>(kSizeLimit) ? 0 : static_cast<DWORD>(bytes);
}

// Planar formats answer 0 although RawStride can compute a number for them, because that number is
// no distance between rows of their planes.
DWORD GetDIBStride(const BITMAPINFOHEADER* header) {
    if (!header || !IsRowDIBCompression(header->biCompression))
        return 0;
    const int64_t stride = RawStride(header);
    return stride > kSizeLimit ? 0 : static_cast<DWORD>(stride);
}

DWORD GetDIBImageSize(BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    // An announced size wins and is not compared with the dimensions. Row operations make that
    // comparison themselves in GetRows.
    if (header->biSizeImage != 0)
        return header->biSizeImage;
    const int64_t size = ComputedImageSize(header);
    if (size <= 0)
        return 0;
    // Stores the result, so the next call returns it directly. Changing width, height or bit count
    // afterwards requires biSizeImage to be reset or set anew.
    header->biSizeImage = static_cast<DWORD>(size);
    return header->biSizeImage;
}

BYTE* GetDIBBits(BITMAPINFOHEADER* header) {
    if (!header)
        return nullptr;
    FixHeaderSize(header);
    // Uses the stated colour count, as GetDIBTableSize does. A 40-byte header with biClrUsed 256
    // puts the bits at byte 40 + 1024 = 1064.
    const uint64_t table = header->biCompression == BI_BITFIELDS ? 12 : uint64_t{4} * header->biClrUsed;
    return reinterpret_cast<BYTE*>(header) + header->biSize + table;
}

LONG GetDIBWidth(const BITMAPINFOHEADER* header) {
    return header && header->biWidth > 0 ? header->biWidth : 0;
}

DWORD GetDIBColorCount(const BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    if (header->biClrUsed != 0)
        return header->biClrUsed;
    // Below 16 bits a zero count means the full palette, such as 1 << 4 = 16 entries for 4 bits.
    // From 16 bits on there is no implied table.
    return header->biBitCount < 16 ? (1u << header->biBitCount) : 0;
}

DWORD GetDIBColorTableSize(const BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    if (header->biCompression == BI_BITFIELDS)
        return 12;
    const uint64_t bytes = uint64_t{4} * GetDIBColorCount(header);
    return bytes > static_cast<uint64_t>(kSizeLimit) ? 0 : static_cast<DWORD>(bytes);
}

BYTE* GetDIBPaletteBits(BITMAPINFOHEADER* header) {
    if (!header)
        return nullptr;
    // Counts from the fixed 40-byte header and includes an implied palette, unlike GetDIBBits. For
    // 8 bits with biClrUsed 0 this gives byte 1064, where GetDIBBits gives byte 40, so the two are
    // not interchangeable.
    uint64_t offset = sizeof(BITMAPINFOHEADER) + uint64_t{4} * GetDIBColorCount(header);
    if (header->biCompression == BI_BITFIELDS)
        offset += 12;
    return reinterpret_cast<BYTE*>(header) + offset;
}

DWORD GetDIBPackedSize(BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    FixHeaderSize(header);
    const uint64_t table = header->biCompression == BI_BITFIELDS ? 12 : uint64_t{4} * header->biClrUsed;
    uint64_t image = header->biSizeImage;
    if (image == 0) {
        const int64_t computed = ComputedImageSize(header);
        // A known format that is too big answers 0, whereas a format without a computed size goes
        // on and is counted as header and table alone.
        if (computed < 0 && IsSizedDIBCompression(header->biCompression))
            return 0; // too big to hold
        if (computed > 0) {
            header->biSizeImage = static_cast<DWORD>(computed);
            image = static_cast<uint64_t>(computed);
        }
    }
    // The 64-bit table term widens the sum, so large header fields cannot wrap round to a small
    // total before the limit is tested.
    const uint64_t total = header->biSize + table + image;
    return total > static_cast<uint64_t>(kSizeLimit) ? 0 : static_cast<DWORD>(total);
}

void SetGreyColorTable(BITMAPINFOHEADER* header) {
    // A null header yields a count of 0 and ends the function. Otherwise the caller must own room
    // for 4 bytes per entry behind the 40-byte header, 1024 bytes for 8 bits.
    const DWORD count = GetDIBColorCount(header);
    if (count == 0)
        return;
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER));
    for (DWORD i = 0; i < count; ++i) {
        // One entry cannot ramp: it stays black.
        const BYTE level = count > 1 ? static_cast<BYTE>(uint64_t{i} * 255 / (count - 1)) : 0;
        table[i] = RGBQUAD{level, level, level, 0};
    }
}

bool InitDIBHeader(BITMAPINFOHEADER* header, LONG width, LONG height, WORD bitCount, DWORD colorCount,
                   bool grey) {
    if (!header || width <= 0 || height == 0)
        return false;
    // Built in a local copy, so the caller's header stays untouched when the size is refused.
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = BI_RGB;
    const int64_t size = ComputedImageSize(&h);
    // Only a size beyond the limit fails. A bit count of 0 gives size 0 and passes, so AllocDIB
    // excludes it by itself.
    if (size < 0)
        return false;
    h.biSizeImage = static_cast<DWORD>(size);
    h.biClrUsed = colorCount;
    *header = h;
    // Writes behind the header. Even with colorCount 0, a bit count below 16 implies a full
    // palette, so pass grey only for a block with space for it.
    if (grey)
        SetGreyColorTable(header);
    return true;
}

// Stores the values as given and computes nothing. An imageSize of 0 is left for GetDIBImageSize
// or GetDIBPackedSize to complete when the format has a computed size.
bool InitDIBHeaderEx(BITMAPINFOHEADER* header, LONG width, LONG height, WORD bitCount, DWORD compression,
                     DWORD imageSize, LONG xPelsPerMeter, LONG yPelsPerMeter, DWORD colorsUsed,
                     DWORD colorsImportant) {
    if (!header || width < 1 || height == 0)
        return false;
    *header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                               width,
                               height,
                               1,
                               bitCount,
                               compression,
                               imageSize,
                               xPelsPerMeter,
                               yPelsPerMeter,
                               colorsUsed,
                               colorsImportant};
    return true;
}

BITMAPINFOHEADER* AllocBitmapInfo(LONG width, LONG height, WORD bitCount) {
    if (width <= 0 || height == 0)
        return nullptr;
    // Depths up to 15 bits get a full palette: 8 bits means 256 entries and a block of 40 + 1024 =
    // 1064 bytes. The block holds header and table, with no room for pixels.
    const DWORD colors = bitCount <= 15 ? (1u << bitCount) : 0;
    auto* info = static_cast<BITMAPINFOHEADER*>(
        CoreAlloc(static_cast<int32_t>(sizeof(BITMAPINFOHEADER) + 4 * colors), 52));
    if (!info)
        return nullptr;
    if (!InitDIBHeader(info, width, height, bitCount, colors, true)) {
        // The header may not have been written at this point, so the size is repeated from the
        // local colour count instead of going through FreeBitmapInfo.
        CoreFree(info, static_cast<int32_t>(sizeof(BITMAPINFOHEADER) + 4 * colors), 52);
        return nullptr;
    }
    return info;
}

// Rebuilds the allocated size from biClrUsed, so that field must not change during the life of the
// block. It must not be used for blocks from AllocDIB, which include pixels.
void FreeBitmapInfo(BITMAPINFOHEADER* info) {
    if (info)
        CoreFree(info, static_cast<int32_t>(sizeof(BITMAPINFOHEADER) + 4 * info->biClrUsed), 52);
}

BITMAPINFOHEADER* AllocDIB(LONG width, LONG height, WORD bitCount, TMemoryType memoryType) {
    if (width <= 0 || height == 0 || bitCount == 0)
        return nullptr;
    BITMAPINFOHEADER h{};
    // Passes a colour count of 0, so the block has no table even at 8 bits, and its bits start at
    // byte 40.
    if (!InitDIBHeader(&h, width, height, bitCount, 0, false))
        return nullptr;
    // The image alone may fit the limit while header and image together do not, hence the second
    // test.
    const int64_t total = int64_t{sizeof(BITMAPINFOHEADER)} + h.biSizeImage;
    if (total > kSizeLimit)
        return nullptr;
    auto* block = static_cast<BITMAPINFOHEADER*>(CoreAlloc(static_cast<int32_t>(total), memoryType));
    // Only the header is written here. Callers must fill the image bytes before reading them.
    if (block)
        *block = h;
    return block;
}

BITMAPINFOHEADER* AllocFilledDIB(LONG width, LONG height, WORD bitCount, TMemoryType memoryType,
                                 COLORREF color) {
    // Null comes back only when the allocation fails; the result of the fill does not change what
    // is returned.
    BITMAPINFOHEADER* block = AllocDIB(width, height, bitCount, memoryType);
    if (block)
        FillBitmapColorRef(block, GetDIBBits(block), color, nullptr);
    return block;
}

BITMAPINFOHEADER* DuplicateDIB(BITMAPINFOHEADER* header, const BYTE* bits, TMemoryType memoryType) {
    if (!header)
        return nullptr;
    // Starts as a plain uncompressed bitmap of the same dimensions. The source's own compression
    // code arrives only with the header copy below.
    BITMAPINFOHEADER* copy = AllocDIB(header->biWidth, header->biHeight, header->biBitCount, memoryType);
    if (!copy)
        return nullptr;
    const uint64_t sourceHead = uint64_t{GetDIBHeaderSize(header)} + GetDIBTableSize(header);
    // Contents are copied only from a source whose bits start at byte 40 and whose image size
    // equals the new one, which is what guarantees the fit. GetDIBImageSize also completes the
    // source's biSizeImage before the header is copied. In other cases the caller gets the block
    // with the header from AllocDIB and no copied pixels.
    if (bits && sourceHead == sizeof(BITMAPINFOHEADER) && GetDIBImageSize(header) == copy->biSizeImage) {
        std::memcpy(copy, header, sizeof(BITMAPINFOHEADER));
        std::memcpy(GetDIBBits(copy), bits, copy->biSizeImage);
    }
    return copy;
}

void FreeDIB(BITMAPINFOHEADER* header, TMemoryType memoryType) {
    // The size comes from the header as it is now, so fields that enter the packed size must still
    // match the allocation.
    if (header)
        CoreFree(header, static_cast<int32_t>(GetDIBPackedSize(header)), memoryType);
}

void MediaSubtypeFromDIB(GUID* subtype, const BITMAPINFOHEADER* header) {
    if (!subtype)
        return;
    *subtype = GUID_NULL_SUBTYPE;
    if (!header)
        return;
    const DWORD c = header->biCompression;
    // Uncompressed depths other than 8, 24 and 32 keep the null subtype set above.
    if (c == BI_RGB) {
        if (header->biBitCount == 8)
            *subtype = MEDIASUBTYPE_RGB8;
        else if (header->biBitCount == 24)
            *subtype = MEDIASUBTYPE_RGB24;
        else if (header->biBitCount == 32)
            *subtype = MEDIASUBTYPE_RGB32;
    } else if (c == FOURCC_RGBA) {
        *subtype = MEDIASUBTYPE_RGB32;
    } else if (c == FOURCC_YV12) {
        *subtype = MEDIASUBTYPE_YV12;
    } else if (IsYUYVCompression(c)) {
        *subtype = MEDIASUBTYPE_YUY2;
    }
}

DWORD FourCCFromMediaSubtype(const GUID& subtype) {
    // Zero is the real code of uncompressed RGB, so unsupported subtypes need a different mark,
    // the all-ones value at the end. RGB8 and RGB32 also get that mark, so this does not reverse
    // every answer of MediaSubtypeFromDIB.
    if (subtype == MEDIASUBTYPE_RGB24)
        return 0;
    if (subtype == MEDIASUBTYPE_YUY2)
        return FOURCC_YUY2;
    if (subtype == MEDIASUBTYPE_YV12)
        return FOURCC_YV12;
    return 0xFFFFFFFFu;
}

bool FillBitmapBytes(BITMAPINFOHEADER* header, BYTE* bits, BYTE value, const RECT* rect) {
    if (!header || !bits)
        return false;
    if (rect && CoversPicture(header, *rect))
        rect = nullptr;
    if (!rect) {
        // Fills as many bytes as the header announces, padding included, so the caller's buffer
        // must really hold biSizeImage bytes.
        const DWORD count = GetDIBImageSize(header);
        if (count == 0)
            return false;
        SetBytes(bits, value, count);
        return true;
    }
    Rows rows;
    if (!GetRows(header, bits, &rows) || rect->right <= rect->left || rect->bottom <= rect->top)
        return false;
    int64_t left, top, right, bottom;
    if (!ClipToPicture(rows, *rect, &left, &top, &right, &bottom))
        return false;
    // Picture rows count from the top and stored rows from the bottom. With height 10, top 2 and
    // bottom 5, the fill starts at stored row 5 and covers rows 5 to 7.
    BYTE* first = rows.bits + (rows.height - bottom) * rows.stride;
    const int64_t rowCount = bottom - top;
    // Full rows lie next to each other, so one run covers them together with their padding.
    if (left == 0 && right == rows.width) {
        SetBytes(first, value, static_cast<size_t>(rows.stride * rowCount));
        return true;
    }
    // At 24 bits, left 2 and right 5 give an offset of 6 bytes and a run of 9 bytes in each row.
    const int64_t offset = left * rows.bitCount / 8;
    const int64_t bytes = ((right - left) * rows.bitCount + 7) / 8;
    for (int64_t row = 0; row < rowCount; ++row)
        SetBytes(first + row * rows.stride + offset, value, static_cast<size_t>(bytes));
    return true;
}

bool ClearBitmap(BITMAPINFOHEADER* header, BYTE* bits, const RECT* rect) {
    return FillBitmapBytes(header, bits, 0, rect);
}

bool FillBitmapRGB(BITMAPINFOHEADER* header, BYTE* bits, DWORD color, const RECT* rect) {
    // The colour is 0xRRGGBB with blue in the lowest byte, the reverse of a COLORREF.
    const BYTE blue = color & 0xFF, green = (color >> 8) & 0xFF, red = (color >> 16) & 0xFF;
    // Equal channels make all bytes alike, so greys take the byte fill and also work on formats
    // that the 24-bit test below refuses.
    if (blue == green && green == red)
        return FillBitmapBytes(header, bits, blue, rect);
    Rows rows;
    int64_t left, top, right, bottom;
    // A null header slips past this test on purpose of order only; ColourFillArea refuses it
    // through GetRows.
    if (header && (header->biBitCount != 24 || header->biCompression != BI_RGB))
        return false;
    if (!ColourFillArea(header, bits, rect, &rows, &left, &top, &right, &bottom))
        return false;
    BYTE* first = rows.bits + (rows.height - bottom) * rows.stride + left * 3;
    const int64_t rowBytes = (right - left) * 3;
    first[0] = blue;
    first[1] = green;
    first[2] = red;
    // Each byte repeats the one three places earlier, which spreads the first pixel along the row.
    // It must run forward, as it reads bytes it has just written.
    for (int64_t i = 3; i < rowBytes; ++i)
        first[i] = first[i - 3];
    const bool fullWidth = left == 0 && right == rows.width;
    ReplicateFirstRow(first, rows.stride, rowBytes, bottom - top, fullWidth);
    return true;
}

bool FillBitmapColorRef(BITMAPINFOHEADER* header, BYTE* bits, COLORREF color, const RECT* rect) {
    // Swaps the red and blue ends: a COLORREF of 0x0000FF, pure red, becomes 0xFF0000 for
    // FillBitmapRGB.
    const DWORD rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return FillBitmapRGB(header, bits, rgb, rect);
}

bool FillBitmapYUYV(BITMAPINFOHEADER* header, BYTE* bits, BYTE y, BYTE u, BYTE v, const RECT* rect) {
    if (y == u && u == v)
        return FillBitmapBytes(header, bits, y, rect);
    Rows rows;
    int64_t left, top, right, bottom;
    if (header && (!IsYUYVCompression(header->biCompression) || header->biBitCount != 16))
        return false;
    if (!ColourFillArea(header, bits, rect, &rows, &left, &top, &right, &bottom))
        return false;
    BYTE* first = rows.bits + (rows.height - bottom) * rows.stride + left * 2;
    // Two pixels share one U and one V, so colour is written in units of 4 bytes. A width of 5
    // gives 2 units, 8 bytes.
    const int64_t pairs = (right - left) / 2;
    const BYTE word[4] = {y, u, y, v};
    for (int64_t i = 0; i < pairs; ++i)
        std::memcpy(first + i * 4, word, 4);
    // An odd last pixel stays as it was on every row, so only even full-width rows double.
    const bool fullWidth = left == 0 && right == rows.width && (right - left) % 2 == 0;
    ReplicateFirstRow(first, rows.stride, pairs * 4, bottom - top, fullWidth);
    return true;
}

namespace {

// A pixel of three bytes at stored row y lies inside the image the header announces.
bool Pixel24Inside(const BITMAPINFOHEADER* header, const void* bits, LONG stride, LONG x, LONG y) {
    // Here y counts stored rows from the start of the bits, not picture rows from the top as in
    // the line functions. The stride is the caller's own.
    if (!header || !bits || x < 0 || y < 0 || x >= header->biWidth || y >= AbsHeight(header) || stride < 0)
        return false;
    // A format without a computed size yields -1, so the comparison below fails for every pixel.
    const int64_t image = header->biSizeImage != 0 ? header->biSizeImage : ComputedImageSize(header);
    return int64_t{y} * stride + int64_t{x} * 3 + 3 <= image;
}

} // namespace

void SetPixel24(const BITMAPINFOHEADER* header, BYTE* bits, LONG stride, LONG x, LONG y, COLORREF color) {
    if (!Pixel24Inside(header, bits, stride, x, y))
        return;
    BYTE* p = bits + int64_t{y} * stride + int64_t{x} * 3;
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

COLORREF GetPixel24(const BITMAPINFOHEADER* header, const BYTE* bits, LONG stride, LONG x, LONG y) {
    // White is the answer for a pixel outside, so the caller cannot tell it from a white pixel
    // inside.
    if (!Pixel24Inside(header, bits, stride, x, y))
        return 0x00FFFFFF;
    const BYTE* p = bits + int64_t{y} * stride + int64_t{x} * 3;
    return RGB(p[2], p[1], p[0]);
}

namespace {

bool Rows24(const BITMAPINFOHEADER* header, BYTE* bits, Rows* rows) {
    // The cast only satisfies the parameter type, since GetRows does not write to the header.
    return header && header->biBitCount == 24 && header->biCompression == BI_RGB &&
           GetRows(const_cast<BITMAPINFOHEADER*>(header), bits, rows);
}

void Put24(const Rows& rows, int64_t x, int64_t pictureY, COLORREF color) {
    // Flips the picture row: with height 10, row 0 goes to stored row 9. Nothing is checked here,
    // so callers must have validated x and y.
    BYTE* p = rows.bits + (rows.height - 1 - pictureY) * rows.stride + x * 3;
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

} // namespace

void DrawHLine24(const BITMAPINFOHEADER* header, BYTE* bits, LONG x0, LONG x1, LONG y, COLORREF color) {
    Rows rows;
    // A line that reaches outside is dropped whole, not clipped; DrawFrame24 clips beforehand.
    // Both ends are inclusive, and x0 above x1 draws nothing.
    if (!Rows24(header, bits, &rows) || x0 < 0 || x1 >= rows.width || y < 0 || y >= rows.height)
        return;
    for (int64_t x = x0; x <= x1; ++x)
        Put24(rows, x, y, color);
}

void DrawVLine24(const BITMAPINFOHEADER* header, BYTE* bits, LONG x, LONG y0, LONG y1, COLORREF color) {
    Rows rows;
    if (!Rows24(header, bits, &rows) || x < 0 || x >= rows.width || y0 < 0 || y1 >= rows.height)
        return;
    for (int64_t y = y0; y <= y1; ++y)
        Put24(rows, x, y, color);
}

void DrawFrame24(const BITMAPINFOHEADER* header, BYTE* bits, LONG left, LONG top, LONG right, LONG bottom,
                 COLORREF color) {
    Rows rows;
    if (!Rows24(header, bits, &rows))
        return;
    // Right and bottom are inclusive here, unlike in the RECT-based fills, so the last valid
    // values are width - 1 and height - 1.
    const LONG maxX = static_cast<LONG>(rows.width - 1), maxY = static_cast<LONG>(rows.height - 1);
    const LONG x0 = std::max<LONG>(left, 0), x1 = std::min<LONG>(right, maxX);
    // A side outside the picture is left out instead of being moved to the border, so a partly
    // visible frame shows only its real edges.
    if (top >= 0 && top <= maxY)
        DrawHLine24(header, bits, x0, x1, top, color);
    if (bottom >= 0 && bottom <= maxY && bottom != top)
        DrawHLine24(header, bits, x0, x1, bottom, color);
    const LONG y0 = std::max<LONG>(top, 0), y1 = std::min<LONG>(bottom, maxY);
    if (left >= 0 && left <= maxX)
        DrawVLine24(header, bits, left, y0, y1, color);
    if (right >= 0 && right <= maxX && right != left)
        DrawVLine24(header, bits, right, y0, y1, color);
}

bool ClipBlitRects(const BITMAPINFOHEADER* destination, RECT* destinationRect, const BITMAPINFOHEADER* source,
                   RECT* sourceRect) {
    if (!destination || !destinationRect || !source || !sourceRect)
        return false;
    const int64_t sw = std::max<LONG>(source->biWidth, 0), sh = AbsHeight(source);
    const int64_t dw = std::max<LONG>(destination->biWidth, 0), dh = AbsHeight(destination);
    int64_t sl = std::max<int64_t>(sourceRect->left, 0), st = std::max<int64_t>(sourceRect->top, 0);
    int64_t sr = std::min<int64_t>(sourceRect->right, sw), sb = std::min<int64_t>(sourceRect->bottom, sh);
    if (sl >= sr || st >= sb)
        return false;
    int64_t dl = destinationRect->left, dt = destinationRect->top;
    // Only the left and top of the destination rectangle are read. Its size is taken from the
    // clipped source, as nothing is scaled.
    int64_t dr = dl + (sr - sl), db = dt + (sb - st);
    // Tests the overlap before anything is written, so on failure both rectangles keep their
    // values and the cuts below cannot empty them.
    if (std::max<int64_t>(dl, 0) >= std::min<int64_t>(dr, dw) ||
        std::max<int64_t>(dt, 0) >= std::min<int64_t>(db, dh))
        return false;
    // Each cut moves both rectangles by the same amount to keep their sizes equal. A source of 0
    // to 100 placed at -10 on a destination 50 wide becomes source 10 to 60 and destination 0 to
    // 50.
    if (dl < 0) {
        sl -= dl;
        dl = 0;
    }
    if (dt < 0) {
        st -= dt;
        dt = 0;
    }
    if (dr > dw) {
        sr -= dr - dw;
        dr = dw;
    }
    if (db > dh) {
        sb -= db - dh;
        db = dh;
    }
    *sourceRect =
        RECT{static_cast<LONG>(sl), static_cast<LONG>(st), static_cast<LONG>(sr), static_cast<LONG>(sb)};
    *destinationRect =
        RECT{static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
    return true;
}

bool CopyBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, LONG x, LONG y,
                BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect) {
    // Pixels must be whole bytes so that any left edge falls on a byte. The two compression codes
    // may differ, and the bytes are then copied without conversion.
    if (!destination || !destinationBits || !source || !sourceBits || !sourceRect ||
        destination->biBitCount != source->biBitCount || source->biBitCount % 8 != 0 ||
        !IsSizedDIBCompression(source->biCompression) || !IsSizedDIBCompression(destination->biCompression))
        return false;
    RECT src = *sourceRect;
    const int64_t width = int64_t{src.right} - src.left, height = int64_t{src.bottom} - src.top;
    RECT dst{x, y, static_cast<LONG>(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX)),
             static_cast<LONG>(std::clamp<int64_t>(y + height, INT32_MIN, INT32_MAX))};
    if (!ClipBlitRects(destination, &dst, source, &src))
        return false;
    Rows from, to;
    // Planar formats pass the size test above but have no rows, so they are refused and logged
    // here.
    if (!GetRows(source, const_cast<BYTE*>(sourceBits), &from) ||
        !GetRows(destination, destinationBits, &to)) {
        TraceLog("%s(%ld) CopyBitmap failed to GetBits for source or dest bitmap\n", kUnit, __LINE__);
        return false;
    }
    const BYTE* s =
        from.bits + (from.height - src.bottom) * from.stride + int64_t{src.left} * from.bitCount / 8;
    BYTE* d = to.bits + (to.height - dst.bottom) * to.stride + int64_t{dst.left} * to.bitCount / 8;
    const int64_t rows = dst.bottom - dst.top;
    // Equal strides and full rows allow a single move, which also carries the source's padding
    // across.
    if (src.left == 0 && dst.left == 0 && from.stride == to.stride && dst.right == to.width) {
        if (s != d)
            std::memmove(d, s, static_cast<size_t>(to.stride * rows));
        return true;
    }
    const int64_t bytes = (int64_t{dst.right - dst.left} * to.bitCount + 7) / 8;
    for (int64_t row = 0; row < rows; ++row)
        std::memmove(d + row * to.stride, s + row * from.stride, static_cast<size_t>(bytes));
    return true;
}

// The strides are signed, so a negative one walks back through memory from the given pointer. No
// buffer sizes are known here, and the caller must ensure that every row lies inside its block.
void CopyRows(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
              LONG bytesPerRow, LONG rows) {
    if (!destination || !source || bytesPerRow <= 0)
        return;
    for (LONG row = 0; row < rows; ++row)
        std::memmove(destination + int64_t{row} * destinationStride, source + int64_t{row} * sourceStride,
                     static_cast<size_t>(bytesPerRow));
}

void CopyPlane(BYTE* destination, LONG destinationStride, const BYTE* source, LONG sourceStride,
               LONG bytesPerRow, LONG rows) {
    if (!destination || !source || bytesPerRow <= 0 || rows <= 0)
        return;
    // With no gap between rows on either side the plane is one block: 1920 bytes by 1080 rows move
    // as 2073600 bytes at once.
    if (destinationStride == bytesPerRow && sourceStride == bytesPerRow)
        std::memmove(destination, source, static_cast<size_t>(int64_t{bytesPerRow} * rows));
    else
        CopyRows(destination, destinationStride, source, sourceStride, bytesPerRow, rows);
}

// Rows are counted as stored, from the start of the bits, without the flip that CopyBitmap
// applies.
void CopyBlock24(BITMAPINFOHEADER* destination, LONG destinationRow, LONG destinationX,
                 const BITMAPINFOHEADER* source, LONG sourceRow, LONG sourceX, LONG rows, LONG columns) {
    // Both hold their bits at byte 40: a plain header without colour table.
    auto plain = [](const BITMAPINFOHEADER* h) {
        return h->biBitCount == 24 && h->biClrUsed == 0 && (h->biSize == 0 || h->biSize == 40) &&
               h->biCompression == BI_RGB;
    };
    // A colour table or a longer header would shift the bits away from byte 40, where both
    // pointers below expect them.
    if (!destination || !source || !plain(destination) || !plain(source))
        return;
    Rows to, from;
    BYTE* toBits = reinterpret_cast<BYTE*>(destination) + sizeof(BITMAPINFOHEADER);
    BYTE* fromBits =
        reinterpret_cast<BYTE*>(const_cast<BITMAPINFOHEADER*>(source)) + sizeof(BITMAPINFOHEADER);
    if (!GetRows(destination, toBits, &to) ||
        !GetRows(const_cast<BITMAPINFOHEADER*>(source), fromBits, &from))
        return;
    int64_t dr = destinationRow, dx = destinationX, sr = sourceRow, sx = sourceX, n = rows, m = columns;
    // Clamp the block to both pictures, moving both corners together.
    const int64_t skipRows = std::max<int64_t>({0, -dr, -sr});
    const int64_t skipColumns = std::max<int64_t>({0, -dx, -sx});
    dr += skipRows, sr += skipRows, n -= skipRows;
    dx += skipColumns, sx += skipColumns, m -= skipColumns;
    // Must follow the skip, because the room left in each picture depends on the corrected start
    // rows.
    n = std::min({n, to.height - dr, from.height - sr});
    m = std::min({m, to.width - dx, from.width - sx});
    if (n <= 0 || m <= 0)
        return;
    for (int64_t row = 0; row < n; ++row)
        std::memmove(to.bits + (dr + row) * to.stride + dx * 3, from.bits + (sr + row) * from.stride + sx * 3,
                     static_cast<size_t>(m * 3));
}

namespace {
// Copies from this size on are shared out among the helpers of a thread that lends them, in
// pieces of at least the second.
constexpr size_t kBandCopyBytes = size_t{1} << 20;
// The threshold above equals four of these pieces, so a shared copy is never limited to fewer than
// four by its size, only by the thread count.
constexpr size_t kBandCopyPiece = size_t{256} << 10;
} // namespace

// Accepts any number; values outside 1 to 5 select the default branch of FastCopy.
void SetFastCopyMethod(int32_t method) {
    g_copyMethod.store(method);
}

int32_t GetFastCopyMethod() {
    return g_copyMethod.load();
}

// The two ranges must not overlap, since several branches use memcpy. The result reports only
// whether both pointers were given.
bool FastCopy(void* destination, const void* source, size_t bytes) {
    if (!destination || !source)
        return false;
    auto* d = static_cast<BYTE*>(destination);
    auto* s = static_cast<const BYTE*>(source);
    switch (g_copyMethod.load()) {
    case 1:
        CopyMemoryBlockPrefetch(d, s, bytes);
        break;
    case 2:
        std::memcpy(d, s, bytes);
        break;
    case 3:
    case 4: {
        // These kernels move whole 16-byte pieces only; the rest follows here.
        const size_t whole = bytes / 16 * 16;
        if (g_copyMethod.load() == 3)
            CopyMemoryStreamingMmx(d, s, whole);
        else
            CopyMemoryStreamingMmxPrefetch(d, s, whole);
        // For 100 bytes the kernel moves 96 and this copies the last 4.
        std::memcpy(d + whole, s + whole, bytes - whole);
        break;
    }
    case 5:
        CopyMemoryStreamingSse(d, s, bytes);
        break;
    default:
        if (TPictureBands* bands = ThreadPictureBands(); bands && bytes >= kBandCopyBytes) {
            // A whole picture on a thread that lends helpers to its pictures: in pieces side by side.
            const int pieces =
                static_cast<int>(std::min<size_t>(size_t(bands->Threads()), bytes / kBandCopyPiece));
            // The lambda refers to local variables, so this relies on Run returning only after all
            // pieces are finished.
            bands->Run(pieces, [&](int piece) {
                // Each piece ends where the next begins, and the last ends at bytes, so rounding
                // leaves no gap. For 1048579 bytes in 4 pieces the borders are 0, 262144, 524289,
                // 786434 and 1048579.
                const size_t from = bytes * size_t(piece) / size_t(pieces);
                const size_t to = bytes * size_t(piece + 1) / size_t(pieces);
                FastCopyMemory(d + from, s + from, to - from);
            });
            break;
        }
        FastCopyMemory(d, s, bytes);
        break;
    }
    return true;
}

bool CopyDIBSameSize(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                     const BYTE* sourceBits) {
    if (!destination || !destinationBits || !source || !sourceBits)
        return false;
    const uint64_t headD = uint64_t{GetDIBHeaderSize(destination)} + GetDIBTableSize(destination);
    const uint64_t headS = uint64_t{GetDIBHeaderSize(source)} + GetDIBTableSize(source);
    const DWORD imageD = GetDIBImageSize(destination), imageS = GetDIBImageSize(source);
    // Compares byte counts, not dimensions: 100 x 50 and 50 x 100 at 32 bits are both 20000 bytes
    // and match. Equal heads make sure that the source's header and table fit over the
    // destination's.
    if (headD != headS || imageD != imageS || imageD == 0)
        return false;
    // Replaces the destination's header and table, so it takes on the source's dimensions and
    // format. Both must lie directly behind one another in memory, as the copy starts at the
    // header.
    std::memmove(destination, source, static_cast<size_t>(headS));
    return FastCopy(destinationBits, sourceBits, imageS);
}
