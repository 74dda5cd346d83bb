// Header helpers, row converters and alpha routines of the GUI bitmaps.
#include "WOXDIBPixels.h"

#include <cstdlib>
#include <cstring>

namespace {

// Computes DIB row sizes and header facts, converts rows between depths and rewrites the alpha of
// 32-bit pixels. Row sizes come from one formula that pads to four bytes, and the converters and
// the alpha walk step by it, so buffers must be laid out the same way. The converters to 24 bits
// share one loop and differ in the callback that turns a source pixel into a colour. The alpha
// routines likewise pass a per-pixel function to one walker, which refuses bitmaps that are not
// 32-bit. Nothing here allocates, so callers supply buffers that are large enough.
int64_t RowBytes(int width, int bitCount) {
    return ((int64_t(width) * bitCount + 31) / 32) * 4;
}

// Bytes of one 24-bit row: 3 x width padded to a multiple of four.
int64_t Row24(int width) {
    return RowBytes(width, 24);
}

// The channel byte of (pixel AND mask), shifted so the mask's highest bit lands on bit 7.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    // Without this exit an empty mask would keep the search below from ever finding a set bit.
    if (mask == 0)
        return 0;
    int highest = 31;
    while (!(mask & (uint32_t(1) << highest)))
        --highest;
    const uint32_t value = pixel & mask;
    // For the 5-6-5 green mask 0x07E0 the highest bit is 10, so a full channel gives 0x07E0 >> 3 =
    // 252. For the blue mask 0x001F it is 4, the shift is -3, and a full channel gives 0x1F << 3 =
    // 248. Low bits are not filled in, so narrow channels stop short of 255.
    const int shift = highest - 7;
    return uint8_t(shift >= 0 ? value >> shift : value << -shift);
}

bool Is32(const BITMAPINFOHEADER* header, const uint8_t* bits) {
    return header && bits && header->biBitCount == 32 && header->biWidth >= 0;
}

} // namespace

bool IsDIBHeaderInfo(const BITMAPINFOHEADER* header) {
    return header && header->biSize != 12;
}

int GetDIBPaletteSize(const BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    WORD bitCount = header->biBitCount;
    if (!IsDIBHeaderInfo(header)) {
        // Core header: size, 16-bit width and height, planes, bit count.
        const auto* raw = reinterpret_cast<const uint8_t*>(header);
        // The bit count sits at offset 10, after 4 bytes of size and three 16-bit fields. Reading
        // biBitCount or biClrUsed through the larger structure would take the wrong bytes or run
        // past the 12-byte header.
        bitCount = WORD(raw[10] | raw[11] << 8);
    }
    int entries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    // A stated colour count wins at any depth, so a 24-bit bitmap can have a table too. The clamp
    // keeps counts above the int range from turning negative.
    if (IsDIBHeaderInfo(header) && header->biClrUsed != 0)
        entries = header->biClrUsed > 0x7FFFFFFF ? 0x7FFFFFFF : int(header->biClrUsed);
    return entries;
}

int GetDIBWidthFromHeader(const BITMAPINFOHEADER* header) {
    return header ? header->biWidth : 0;
}

int GetDIBAbsHeightFromHeader(const BITMAPINFOHEADER* header) {
    if (!header)
        return 0;
    const int64_t height = header->biHeight;
    // Negative heights mark top-down bitmaps. Negating in 64 bits lets -2147483648 be handled; it
    // is clamped to 2147483647.
    return int(height < 0 ? -height > 0x7FFFFFFF ? 0x7FFFFFFF : -height : height);
}

int64_t GetDIBStrideFromHeader(const BITMAPINFOHEADER* header) {
    if (!header || header->biWidth < 0)
        return 0;
    // Five pixels of 24 bits are 120 bits; (120 + 31) / 32 = 4 words, so 16 bytes with one byte of
    // padding.
    return RowBytes(header->biWidth, header->biBitCount);
}

int64_t GetDIBImageSizeFromHeader(const BITMAPINFOHEADER* header) {
    return GetDIBStrideFromHeader(header) * GetDIBAbsHeightFromHeader(header);
}

// A negative step walks a side upwards, which is how a copy can reverse the row order. Each row
// goes through memcpy, so a source row must not overlap its destination row.
void CopyDIBRows(uint8_t* to, int64_t toStep, const uint8_t* from, int64_t fromStep, int rows, size_t bytes) {
    for (int j = 0; j < rows; ++j, to += toStep, from += fromStep)
        std::memcpy(to, from, bytes);
}

int GetDIBChannelBytes(int bitCount) {
    switch (bitCount) {
    case 8:
        return 1;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// The sign of the height is stored as given and decides the row order: positive is bottom-up. A
// leftover biClrUsed would still be counted by GetDIBPaletteSize, so a reused header needs it set
// separately.
void SetDIBHeaderRGB(BITMAPINFOHEADER& header, int width, int height, int bitCount) {
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = WORD(bitCount);
    header.biCompression = BI_RGB;
}

bool IsDIB32(const BITMAPINFOHEADER* header, const uint8_t* bits) {
    return header && bits && header->biBitCount >= 32;
}

// ---- row converters ----

namespace {

// Every pixel of the source rows (of sourceBits a pixel) as 24 bits; pixel(row, x) answers its
// colour.
template <typename Pixel>
void ConvertRowsTo24(uint8_t* destination, const uint8_t* source, int width, int height, int sourceBits,
                     Pixel&& pixel) {
    // Both sides have their own padding: three 1-bit pixels take 4 source bytes a row, but 12
    // destination bytes.
    const int64_t in = RowBytes(width, sourceBits), out = Row24(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = source + in * y;
        uint8_t* d = destination + out * y;
        for (int x = 0; x < width; ++x) {
            const RGBQUAD c = pixel(s, x);
            d[3 * x] = c.rgbBlue;
            d[3 * x + 1] = c.rgbGreen;
            d[3 * x + 2] = c.rgbRed;
        }
    }
}

RGBQUAD MaskedColour(uint32_t pixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    return RGBQUAD{MaskedChannel(pixel, blueMask), MaskedChannel(pixel, greenMask),
                   MaskedChannel(pixel, redMask), 0};
}

} // namespace

bool ConvertDIB1To24(uint8_t* destination, const uint8_t* source, int width, int height) {
    if (!destination || !source || width <= 0 || height <= 0)
        return false;
    ConvertRowsTo24(destination, source, width, height, 1, [](const uint8_t* s, int x) {
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1. Set bits become
        // white and clear ones black, without a colour table.
        const BYTE level = (s[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        return RGBQUAD{level, level, level, 0};
    });
    return true;
}

bool ConvertDIB4To24(uint8_t* destination, const uint8_t* source, const RGBQUAD* colours, int width,
                     int height) {
    if (!destination || !source || !colours || width <= 0 || height <= 0)
        return false;
    ConvertRowsTo24(destination, source, width, height, 4, [colours](const uint8_t* s, int x) {
        // Even pixels are in the high half of the byte: x = 4 takes the upper and x = 5 the lower
        // four bits of byte 2. The index reaches 15, so the table needs 16 entries.
        return colours[(x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4];
    });
    return true;
}

bool ConvertDIB8To24(uint8_t* destination, const uint8_t* source, const RGBQUAD* colours, int width,
                     int height) {
    if (!destination || !source || !colours || width <= 0 || height <= 0)
        return false;
    // Any byte value can be an index, so the table must hold 256 entries.
    ConvertRowsTo24(destination, source, width, height, 8,
                    [colours](const uint8_t* s, int x) { return colours[s[x]]; });
    return true;
}

bool ConvertDIB16To24(uint8_t* destination, const uint8_t* source, uint16_t redMask, uint16_t greenMask,
                      uint16_t blueMask, int width, int height) {
    if (!destination || !source || width <= 0 || height <= 0)
        return false;
    ConvertRowsTo24(destination, source, width, height, 16, [&](const uint8_t* s, int x) {
        // The pixel is put together from its low byte first, so the masks apply to the
        // little-endian value and the source needs no alignment.
        const uint32_t pixel = uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8;
        return MaskedColour(pixel, redMask, greenMask, blueMask);
    });
    return true;
}

bool ConvertDIB32To24(uint8_t* destination, const uint8_t* source, uint32_t redMask, uint32_t greenMask,
                      uint32_t blueMask, int width, int height) {
    if (!destination || !source || width <= 0 || height <= 0)
        return false;
    ConvertRowsTo24(destination, source, width, height, 32, [&](const uint8_t* s, int x) {
        const uint8_t* p = s + 4 * x;
        // The fourth byte takes part only if a mask covers it; with the usual 8-bit masks alpha is
        // dropped.
        const uint32_t pixel =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return MaskedColour(pixel, redMask, greenMask, blueMask);
    });
    return true;
}

bool ConvertDIB24To8Grey(uint8_t* destination, RGBQUAD* destinationColours, const uint8_t* source, int width,
                         int height) {
    bool converted = false;
    if (destination && source && width > 0 && height > 0) {
        const int64_t in = Row24(width), out = RowBytes(width, 8);
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source + in * y;
            uint8_t* d = destination + out * y;
            // The three channels weigh the same and the division truncates: 10, 20 and 31 sum to
            // 61 and give 20. The sum is an int, so 765 does not wrap.
            for (int x = 0; x < width; ++x)
                d[x] = uint8_t((s[3 * x] + s[3 * x + 1] + s[3 * x + 2]) / 3);
        }
        converted = true;
    }
    // Entry i is grey i, which lets the averages written above serve directly as colour indexes.
    if (destinationColours)
        for (int i = 0; i < 256; ++i) {
            destinationColours[i].rgbBlue = destinationColours[i].rgbGreen = destinationColours[i].rgbRed =
                BYTE(i);
        }
    return converted;
}

// ---- alpha ----

namespace {

// Calls f(pixel) on the four bytes of every pixel of a 32-bit bitmap.
template <typename F> bool ForEachPixel32(const BITMAPINFOHEADER* header, uint8_t* bits, F f) {
    if (!Is32(header, bits))
        return false;
    const int width = header->biWidth;
    // The absolute height covers both row orders; since each pixel is handled on its own, it does
    // not matter which row comes first.
    const int height = GetDIBAbsHeightFromHeader(header);
    const int64_t stride = GetDIBStrideFromHeader(header);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits + stride * y;
        for (int x = 0; x < width; ++x)
            f(row + 4 * x);
    }
    return true;
}

} // namespace

bool PremultiplyDIBAlpha(const BITMAPINFOHEADER* header, uint8_t* bits) {
    return ForEachPixel32(header, bits, [](uint8_t* p) {
        const unsigned alpha = p[3];
        // With alpha 128 a channel of 200 becomes 25600 / 255 = 100. A second pass would make it
        // 50, so run this once per bitmap.
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(p[c] * alpha / 255);
    });
}

bool SetDIBAlphaByColorKey(const BITMAPINFOHEADER* header, uint8_t* bits, BYTE keyAlpha, COLORREF key,
                           BYTE otherAlpha) {
    return ForEachPixel32(header, bits, [&](uint8_t* p) {
        // Pixels are stored blue, green, red, while a COLORREF has red in its low byte, hence the
        // reversed order. The key's top byte is masked off because RGB leaves it zero. Keying must
        // come before premultiplying, which changes the colours compared here.
        const COLORREF colour = RGB(p[2], p[1], p[0]);
        p[3] = colour == (key & 0xFFFFFF) ? keyAlpha : otherAlpha;
    });
}

bool SetDIBAlphaFromGrey(const BITMAPINFOHEADER* header, uint8_t* bits, const WOXColour16& colour) {
    return ForEachPixel32(header, bits, [&](uint8_t* p) {
        // The grey level must be taken before the colour bytes are overwritten: 30, 60 and 91 give
        // alpha 60. The new colour is stored at full strength, not premultiplied.
        p[3] = uint8_t((p[0] + p[1] + p[2]) / 3);
        p[0] = uint8_t(colour.blue & 0xFF);
        p[1] = uint8_t(colour.green & 0xFF);
        p[2] = uint8_t(colour.red & 0xFF);
    });
}
