// Tint, mirror and flip kernels, and conversions between planes, 24-bit and 32-bit pictures.
#include "frames/bm_lpbi_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Tints, mirrors and flips 24-bit pictures in place and moves bytes between 8-bit planes and
// 24-bit or 32-bit pictures. GetView checks a header and its bits and gives a View, and the loops
// address pixels through such views. The mirrors and the vertical flip go through ApplyWithPlane,
// which runs one kernel on the picture and again on a 24-bit expansion of the optional plane, then
// takes the plane bytes back. Stored row 0 is the bottom row of the picture throughout, so the top
// half lies at the high row numbers.
constexpr int64_t kSizeLimit = INT32_MAX;
// ApplyWithPlane allocates and frees its temporary with this one type, and CombineAlpha32 returns
// its bitmap under it, so whoever releases that bitmap needs the same type.
constexpr TMemoryType kTemporary = 12;

// The stored rows of a bottom-up BI_RGB picture of the given depth whose rows all lie inside the
// image size its header announces.
struct View {
    BYTE* bits = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    int64_t stride = 0;
    // Row 0 is the lowest picture row. The 64-bit product keeps large offsets from wrapping.
    BYTE* Row(int64_t row) const { return bits + row * stride; }
};

// Fills the view only when every check has passed, so a caller that gets false still holds an
// empty one. Top-down pictures, which have a negative height, are refused here.
bool GetView(const BITMAPINFOHEADER* header, const BYTE* bits, WORD bitCount, View* view) {
    if (!header || !bits || header->biCompression != BI_RGB || header->biBitCount != bitCount ||
        header->biWidth <= 0 || header->biHeight <= 0)
        return false;
    // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 * 4
    // = 16 bytes for 15 bytes of pixels.
    const int64_t stride = (static_cast<int64_t>(header->biWidth) * bitCount + 31) / 32 * 4;
    // Dividing the limit avoids forming stride * height first, a product that could overflow even
    // 64 bits for extreme header values.
    if (stride > kSizeLimit / header->biHeight)
        return false;
    // BI_RGB headers may leave biSizeImage at 0, so only a stated size that is too small for the
    // rows is refused.
    if (header->biSizeImage != 0 && header->biSizeImage < static_cast<uint64_t>(stride * header->biHeight))
        return false;
    // One View type serves sources and destinations, so const is dropped here. Code that views a
    // const picture must only read through it.
    view->bits = const_cast<BYTE*>(bits);
    view->width = header->biWidth;
    view->height = header->biHeight;
    view->stride = stride;
    return true;
}

bool SameSize(const View& a, const View& b) {
    return a.width == b.width && a.height == b.height;
}

// The optional plane of a picture: absent, or an 8-bit plane of the picture's size.
bool GetPlane(const View& picture, const BITMAPINFOHEADER* header, const BYTE* bits, View* plane, bool* present) {
    *present = header || bits;
    // A header without bits, or bits without a header, counts as present and then fails in
    // GetView. Only when both are null does the picture go without a plane.
    if (!*present)
        return true;
    return GetView(header, bits, 8, plane) && SameSize(picture, *plane);
}

void SwapPixels(BYTE* a, BYTE* b) {
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
}

// ---- the 24-bit kernels --------------------------------------------------------------------------

// Stored row `to` := stored row `from`.
void CopyRow(const View& v, int64_t to, int64_t from) {
    // Just the pixel bytes are copied; the padding at the end of the target row keeps its old
    // content.
    std::memcpy(v.Row(to), v.Row(from), static_cast<size_t>(v.width * 3));
}

void MirrorRowsDown(const View& v) { // keep top: the bottom half becomes the top's mirror
    // With height 5, stored rows 0 and 1 receive rows 4 and 3, and the middle row 2 is left alone.
    for (int64_t i = 0; i < v.height / 2; ++i)
        CopyRow(v, i, v.height - 1 - i);
}

void MirrorRowsUp(const View& v) { // keep bottom
    for (int64_t i = 0; i < v.height / 2; ++i)
        CopyRow(v, v.height - 1 - i, i);
}

// Within stored rows first..last - 1: keep left copies pixel j to w - 1 - j, keep right the reverse.
void MirrorColumns(const View& v, int64_t first, int64_t last, bool keepLeft) {
    for (int64_t row = first; row < last; ++row) {
        BYTE* p = v.Row(row);
        // Stopping at width / 2 leaves the middle column of an odd width untouched: for width 5
        // the pairs are 0 with 4 and 1 with 3.
        for (int64_t j = 0; j < v.width / 2; ++j) {
            BYTE* left = p + j * 3;
            BYTE* right = p + (v.width - 1 - j) * 3;
            if (keepLeft)
                std::memcpy(right, left, 3);
            else
                std::memcpy(left, right, 3);
        }
    }
}

// The kept half's rows get their other side mirrored, then the kept half fills the other. For odd
// heights the middle row stays as it was, like the halves' mirrors leave it.
void MirrorQuadrantKernel(const View& v, bool keepLeft, bool keepTop) {
    const int64_t n = v.height / 2;
    if (keepTop) {
        // The top half is the last n stored rows. Its columns have to be mirrored before the rows
        // are copied, because MirrorRowsDown then carries the finished rows to the other half.
        MirrorColumns(v, v.height - n, v.height, keepLeft);
        MirrorRowsDown(v);
    } else {
        MirrorColumns(v, 0, n, keepLeft);
        MirrorRowsUp(v);
    }
}

void FlipRows(const View& v) {
    // One spare row is enough for swapping rows pairwise. It holds pixel bytes only, so padding
    // stays where it was.
    std::vector<BYTE> line(static_cast<size_t>(v.width * 3));
    for (int64_t i = 0; i < v.height / 2; ++i) {
        BYTE* a = v.Row(i);
        BYTE* b = v.Row(v.height - 1 - i);
        std::memcpy(line.data(), a, line.size());
        std::memcpy(a, b, line.size());
        std::memcpy(b, line.data(), line.size());
    }
}

void FlipColumns(const View& v) {
    for (int64_t row = 0; row < v.height; ++row) {
        BYTE* p = v.Row(row);
        for (int64_t j = 0; j < v.width / 2; ++j)
            SwapPixels(p + j * 3, p + (v.width - 1 - j) * 3);
    }
}

void ExpandRows(const View& picture, const View& plane) {
    for (int64_t row = 0; row < plane.height; ++row) {
        const BYTE* in = plane.Row(row);
        BYTE* out = picture.Row(row);
        for (int64_t x = 0; x < plane.width; ++x)
            out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = in[x];
    }
}

// Reads the blue byte of each pixel. With mask set, a value from 1 to 255 becomes 255 and 0 stays
// 0; otherwise the byte is passed on as it is.
void TakeRows(const View& picture, const View& plane, bool mask) {
    for (int64_t row = 0; row < plane.height; ++row) {
        const BYTE* in = picture.Row(row);
        BYTE* out = plane.Row(row);
        for (int64_t x = 0; x < plane.width; ++x)
            out[x] = mask ? (in[x * 3] ? 255 : 0) : in[x * 3];
    }
}

// Runs the kernel on the picture and, when there is one, on the expanded plane. Nothing is touched
// when the arguments do not fit or the plane's temporary cannot be had.
template <typename Kernel>
bool ApplyWithPlane(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                    Kernel kernel) {
    View picture, plane;
    bool hasPlane = false;
    // Picture and plane are both checked before the kernel runs, so a plane that does not fit
    // cannot leave the picture changed on its own.
    if (!GetView(header, bits, 24, &picture) || !GetPlane(picture, alphaHeader, alphaBits, &plane, &hasPlane))
        return false;
    BITMAPINFOHEADER* expanded = nullptr;
    View expandedView;
    if (hasPlane) {
        // The temporary is made before the picture is touched; if the kernel ran first, a failed
        // allocation would leave picture and plane out of step.
        expanded = AllocExpandedPlane(alphaHeader, alphaBits, kTemporary);
        if (!expanded)
            return false;
        GetView(expanded, GetDIBBits(expanded), 24, &expandedView);
    }
    kernel(picture);
    if (expanded) {
        kernel(expandedView);
        // Expansion wrote the same value to all three bytes and the kernels move whole pixels, so
        // the blue byte alone gives the plane value back.
        TakeRows(expandedView, plane, false);
        FreeExpandedPlane(expanded, kTemporary);
    }
    return true;
}

} // namespace

bool TintWithMask(BITMAPINFOHEADER* destination, LONG destinationRow, LONG destinationX,
                  const BITMAPINFOHEADER* mask, LONG maskRow, LONG maskX, LONG rows, LONG columns, COLORREF colour,
                  bool invert) {
    View d, m;
    // The bits are taken from directly behind the 40-byte header, which holds only for a plain
    // header with no colour table; other layouts are refused.
    if (!destination || !mask || destination->biSize != sizeof(BITMAPINFOHEADER) ||
        mask->biSize != sizeof(BITMAPINFOHEADER) || destination->biClrUsed != 0 || mask->biClrUsed != 0)
        return false;
    const BYTE* maskBits = reinterpret_cast<const BYTE*>(mask) + sizeof(BITMAPINFOHEADER);
    BYTE* destinationBits = reinterpret_cast<BYTE*>(destination) + sizeof(BITMAPINFOHEADER);
    if (!GetView(destination, destinationBits, 24, &d) || !GetView(mask, maskBits, 24, &m))
        return false;
    if (destinationRow < 0 || destinationX < 0 || maskRow < 0 || maskX < 0)
        return false;
    // The block shrinks to what both pictures still hold from their start positions. Negative
    // starts were refused above, so only the far edges need clamping.
    const int64_t cols = std::min<int64_t>({columns, d.width - destinationX, m.width - maskX});
    const int64_t count = std::min<int64_t>({rows, d.height - destinationRow, m.height - maskRow});
    // A block that is empty or lies wholly outside counts as success with nothing drawn.
    if (cols <= 0 || count <= 0)
        return true;

    double share[256];
    // Signed distance from a byte value to the target channel, looked up by that value; together
    // with share it leaves one multiplication per byte.
    int32_t toward[3][256];
    // COLORREF keeps red in its lowest byte while pixels are stored blue first, so the channels
    // are listed as blue, green, red.
    const int32_t channel[3] = {static_cast<int32_t>((colour >> 16) & 0xFF),
                                static_cast<int32_t>((colour >> 8) & 0xFF), static_cast<int32_t>(colour & 0xFF)};
    for (int v = 0; v < 256; ++v) {
        share[v] = invert ? 1.0 - v / 255.0 : v / 255.0;
        for (int c = 0; c < 3; ++c)
            toward[c][v] = channel[c] - v;
    }
    for (int64_t r = 0; r < count; ++r) {
        BYTE* out = d.Row(destinationRow + r) + destinationX * 3;
        const BYTE* in = m.Row(maskRow + r) + maskX * 3;
        for (int64_t x = 0; x < cols; ++x) {
            const double a = share[in[x * 3]];
            for (int c = 0; c < 3; ++c) {
                BYTE& byte = out[x * 3 + c];
                // Adding 0.5 before the cast rounds to nearest. Byte 100 toward 200 with mask 51
                // gives a share of 0.2, so 100 + 20 + 0.5 is cut to 120. The result lies between
                // the old byte and the target, so it fits a BYTE.
                byte = static_cast<BYTE>(static_cast<int32_t>(byte + a * toward[c][byte] + 0.5));
            }
        }
    }
    return true;
}

bool MirrorVertical(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                    bool keepTop) {
    return ApplyWithPlane(header, bits, alphaHeader, alphaBits,
                          [keepTop](const View& v) { keepTop ? MirrorRowsDown(v) : MirrorRowsUp(v); });
}

bool MirrorHorizontal(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                      bool keepLeft) {
    return ApplyWithPlane(header, bits, alphaHeader, alphaBits,
                          [keepLeft](const View& v) { MirrorColumns(v, 0, v.height, keepLeft); });
}

bool MirrorQuadrant(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                    bool keepLeft, bool keepTop) {
    return ApplyWithPlane(header, bits, alphaHeader, alphaBits,
                          [=](const View& v) { MirrorQuadrantKernel(v, keepLeft, keepTop); });
}

bool FlipVertical(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits) {
    return ApplyWithPlane(header, bits, alphaHeader, alphaBits, [](const View& v) { FlipRows(v); });
}

bool FlipHorizontal(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits) {
    View picture, plane;
    bool hasPlane = false;
    if (!GetView(header, bits, 24, &picture) || !GetPlane(picture, alphaHeader, alphaBits, &plane, &hasPlane))
        return false;
    // A plane row can be reversed in place, one byte per pixel, so no temporary is needed here.
    // The reversal ends at the width and leaves the padding out.
    FlipColumns(picture);
    if (hasPlane)
        for (int64_t row = 0; row < plane.height; ++row)
            std::reverse(plane.Row(row), plane.Row(row) + plane.width);
    return true;
}

bool ExpandPlaneTo24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const BITMAPINFOHEADER* plane,
                     const BYTE* planeBits) {
    View d, p;
    if (!GetView(destination, destinationBits, 24, &d) || !GetView(plane, planeBits, 8, &p) || !SameSize(d, p))
        return false;
    ExpandRows(d, p);
    return true;
}

bool TakePlaneFrom24(const BITMAPINFOHEADER* picture, const BYTE* pictureBits, BITMAPINFOHEADER* plane,
                     BYTE* planeBits) {
    View s, p;
    if (!GetView(picture, pictureBits, 24, &s) || !GetView(plane, planeBits, 8, &p) || !SameSize(s, p))
        return false;
    TakeRows(s, p, false);
    return true;
}

bool MaskPlaneFrom24(const BITMAPINFOHEADER* picture, const BYTE* pictureBits, BITMAPINFOHEADER* plane,
                     BYTE* planeBits) {
    View s, p;
    if (!GetView(picture, pictureBits, 24, &s) || !GetView(plane, planeBits, 8, &p) || !SameSize(s, p))
        return false;
    TakeRows(s, p, true);
    return true;
}

BITMAPINFOHEADER* AllocExpandedPlane(const BITMAPINFOHEADER* plane, const BYTE* planeBits, TMemoryType memoryType) {
    View p;
    if (!GetView(plane, planeBits, 8, &p))
        return nullptr;
    BITMAPINFOHEADER* made = AllocDIB(plane->biWidth, plane->biHeight, 24, memoryType);
    if (!made)
        return nullptr;
    // The header copy below overwrites biSizeImage with the plane's 8-bit size, so the 24-bit
    // value is kept and put back afterwards.
    const DWORD imageSize = made->biSizeImage;
    std::memcpy(made, plane, sizeof(BITMAPINFOHEADER));
    made->biSize = sizeof(BITMAPINFOHEADER);
    made->biBitCount = 24;
    made->biSizeImage = imageSize;
    // The colour counts describe the plane's table, which the 24-bit picture does not have.
    made->biClrUsed = 0;
    made->biClrImportant = 0;
    View d;
    GetView(made, GetDIBBits(made), 24, &d);
    ExpandRows(d, p);
    return made;
}

void FreeExpandedPlane(BITMAPINFOHEADER* bitmap, TMemoryType memoryType) {
    FreeDIB(bitmap, memoryType);
}

BITMAPINFOHEADER* CombineAlpha32(const BITMAPINFOHEADER* picture, const BYTE* pictureBits,
                                 const BITMAPINFOHEADER* plane, const BYTE* planeBits) {
    View s, p;
    if (!GetView(picture, pictureBits, 24, &s) || !GetView(plane, planeBits, 8, &p) || !SameSize(s, p))
        return nullptr;
    // The result belongs to the caller. Null stands for unfit arguments as well as for a failed
    // allocation.
    BITMAPINFOHEADER* made = AllocDIB(picture->biWidth, picture->biHeight, 32, kTemporary);
    if (!made)
        return nullptr;
    BYTE* out = GetDIBBits(made);
    for (int64_t row = 0; row < s.height; ++row) {
        const BYTE* colour = s.Row(row);
        const BYTE* alpha = p.Row(row);
        // 32-bit rows are always a multiple of four bytes, so width * 4 is the whole stride.
        BYTE* o = out + row * s.width * 4;
        for (int64_t x = 0; x < s.width; ++x) {
            std::memcpy(o + x * 4, colour + x * 3, 3);
            o[x * 4 + 3] = alpha[x];
        }
    }
    return made;
}

bool SplitAlpha32(const BITMAPINFOHEADER* combined, const BYTE* combinedBits, BITMAPINFOHEADER* picture,
                  BYTE* pictureBits, BITMAPINFOHEADER* plane, BYTE* planeBits) {
    View c, s, p;
    // All three pictures are checked before the first write, so a refused call changes neither
    // output.
    if (!GetView(combined, combinedBits, 32, &c) || !GetView(picture, pictureBits, 24, &s) ||
        !GetView(plane, planeBits, 8, &p) || !SameSize(c, s) || !SameSize(c, p))
        return false;
    for (int64_t row = 0; row < c.height; ++row) {
        const BYTE* in = c.Row(row);
        BYTE* colour = s.Row(row);
        BYTE* alpha = p.Row(row);
        for (int64_t x = 0; x < c.width; ++x) {
            std::memcpy(colour + x * 3, in + x * 4, 3);
            alpha[x] = in[x * 4 + 3];
        }
    }
    return true;
}
