// Converters of 1, 4, 8, 16 and 32-bit BMP rows into 24-bit rows.
#include "core/ImageImport.h"

#include <cstdlib>
#include <cstring>

namespace {

// The way back from GetPixelFormat's codes to bits per pixel; 0 for a code without a depth here.
int DepthOfFormat(int format) {
    switch (format) {
    case 0:
        return 24;
    case 1:
        return 8;
    case 2:
        return 4;
    case 3:
        return 32;
    case 6:
        return 1;
    case 8:
        return 16;
    default:
        return 0;
    }
}

// Rows are padded to whole 32-bit units: 33 pixels of 1 bit take two units, 8 bytes.
int64_t SourceStride(int32_t width, int depth) {
    return ((int64_t(width) * depth + 31) / 32) * 4;
}

// Entries of a bitmap's palette: the colour count, or the depth's full palette when 0.
int64_t PaletteEntries(const BITMAPINFOHEADER* header) {
    // Counts at 16 and 32 bits too, where a colour table may still stand between header and rows
    // and has to be stepped over.
    if (header->biClrUsed)
        return header->biClrUsed;
    return header->biBitCount <= 8 ? int64_t(1) << header->biBitCount : 0;
}

} // namespace

int GetPixelFormat(const BITMAPINFOHEADER* header) {
    // Compressed bitmaps and those with colour masks get 11 like unknown depths, so Convert can
    // take 16-bit pixels as 5-5-5.
    if (!header || header->biCompression != BI_RGB)
        return 11;
    switch (header->biBitCount) {
    case 24:
        return 0;
    case 8:
        return 1;
    case 4:
        return 2;
    case 32:
        return 3;
    case 1:
        return 6;
    case 16:
        return 8;
    default:
        return 11;
    }
}

int CImageConversionBase::CanConvert(int sourceFormat, int destinationFormat) const {
    return sourceFormat == m_sourceFormat && destinationFormat == 0 ? IMPORT_OK : IMPORT_NO_CONVERTER;
}

int CImageConversionBase::CanConvertPair(int* pair, int sourceFormat, int destinationFormat) const {
    const int result = CanConvert(sourceFormat, destinationFormat);
    // The pair is written on success only; otherwise the caller's value stays.
    if (result == IMPORT_OK && pair)
        *pair = 0;
    return result;
}

// The caller fills in the destination header beforehand: 24 bits, the same width, and the same
// height with either sign. Each buffer is one block that starts with its header, and the sizes
// count the header too.
int CImageConversionBase::Convert(const BITMAPINFOHEADER* source, int32_t sourceSize,
                                  BITMAPINFOHEADER* destination, int32_t destinationSize) const {
    if (!source || !destination)
        return IMPORT_FAILED;
    const int depth = DepthOfFormat(m_sourceFormat);
    const int32_t width = source->biWidth;
    // Heights in 64 bits: -2^31 has no positive 32-bit counterpart.
    const int64_t rowCount = std::abs(int64_t(source->biHeight));
    if (GetPixelFormat(source) != m_sourceFormat || destination->biBitCount != 24 || width <= 0 ||
        rowCount == 0 || rowCount > INT32_MAX || destination->biWidth != width ||
        std::abs(int64_t(destination->biHeight)) != rowCount)
        return IMPORT_FAILED;
    const auto height = static_cast<int32_t>(rowCount);

    const int64_t entries = PaletteEntries(source);
    // Deeper formats skip this test, as their pixels do not index the table.
    if (depth <= 8 && entries > (int64_t(1) << depth))
        return IMPORT_FAILED; // a palette larger than the depth can address: not a sound bitmap
    const int64_t stride = SourceStride(width, depth);
    const int64_t paletteBytes = entries * 4;
    if (int64_t(sourceSize) < 40 + paletteBytes + stride * height)
        return IMPORT_FAILED;
    const int64_t outStride = Rows24Stride(width);
    if (int64_t(destinationSize) < 40 + outStride * height)
        return IMPORT_FAILED;

    // The layout read is a 40-byte header, the palette in entries of four bytes, then the rows.
    const auto* palette = reinterpret_cast<const uint8_t*>(source) + 40;
    const uint8_t* rows = palette + paletteBytes;
    auto* out = reinterpret_cast<uint8_t*>(destination) + 40;
    // A negative height means the top row comes first; with 4 rows, source row 0 then goes to
    // output row 3.
    const bool topDown = source->biHeight < 0;

    // A palette colour; an index past the palette is black.
    auto colour = [&](unsigned index, uint8_t* px) {
        // An entry's first three bytes are already in the order of a 24-bit pixel; the fourth is
        // left out.
        if (int64_t(index) < entries) {
            memcpy(px, palette + index * 4, 3);
        } else {
            px[0] = px[1] = px[2] = 0;
        }
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rows + stride * y;
        // The output is bottom-up: a top-down source's first row is the picture's top.
        uint8_t* d = out + outStride * (topDown ? height - 1 - y : y);
        switch (depth) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            for (int32_t x = 0; x < width; ++x)
                colour((s[x >> 3] >> (7 - (x & 7))) & 1, d + 3 * x);
            break;
        case 4:
            // Even pixels sit in the high half of the byte, odd ones in the low half.
            for (int32_t x = 0; x < width; ++x)
                colour((x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4, d + 3 * x);
            break;
        case 8:
            for (int32_t x = 0; x < width; ++x)
                colour(s[x], d + 3 * x);
            break;
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                // Put together from two bytes, low byte first. Each 5-bit part moves up by 3 bits
                // with zeros below, so full intensity 31 becomes 248, not 255; the top bit is
                // ignored.
                const unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
                d[3 * x] = uint8_t((v & 0x1F) << 3);
                d[3 * x + 1] = uint8_t(((v >> 5) & 0x1F) << 3);
                d[3 * x + 2] = uint8_t(((v >> 10) & 0x1F) << 3);
            }
            break;
        case 32:
            // The fourth byte of each pixel is dropped, so any transparency is lost.
            for (int32_t x = 0; x < width; ++x)
                memcpy(d + 3 * x, s + 4 * x, 3);
            break;
        default:
            return IMPORT_FAILED;
        }
        // Clears the padding behind the last pixel, so the output does not depend on what the
        // buffer held before.
        memset(d + 3 * int64_t(width), 0, size_t(outStride - 3 * int64_t(width)));
    }
    // The rows now lie bottom-up, so the height must be positive even if the caller passed a
    // negative one. It is set last: a failed conversion leaves the header unchanged.
    destination->biHeight = height;
    return IMPORT_OK;
}

// The caller owns the converter. Indices 0 to 4 must each give one, as ConvertTo24 uses the result
// without a null test.
std::unique_ptr<IImageConversionInterface> CreateConverter(int index) {
    switch (index) {
    case 0:
        return std::make_unique<CBmp1to24>();
    case 1:
        return std::make_unique<CBmp4to24>();
    case 2:
        return std::make_unique<CBmp8to24>();
    case 3:
        return std::make_unique<CBmp16to24>();
    case 4:
        return std::make_unique<CBmp32to24>();
    default:
        return nullptr;
    }
}

int ConvertTo24(const BITMAPINFOHEADER* source, int32_t sourceSize, BITMAPINFOHEADER* destination,
                int32_t destinationSize) {
    const int sourceFormat = GetPixelFormat(source);
    const int destinationFormat = GetPixelFormat(destination);
    // The bound goes with the cases of CreateConverter and has to change with them.
    for (int index = 0; index < 5; ++index) {
        auto converter = CreateConverter(index);
        // A converter whose Convert fails is passed over like one that does not match, so the
        // caller gets IMPORT_NOT_MINE in both cases and cannot tell them apart.
        if (converter->CanConvert(sourceFormat, destinationFormat) == IMPORT_OK &&
            converter->Convert(source, sourceSize, destination, destinationSize) == IMPORT_OK)
            return IMPORT_OK;
    }
    return IMPORT_NOT_MINE;
}
