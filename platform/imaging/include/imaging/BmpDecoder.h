// The BMP decoder of the program: the file header, every header size (the 12-byte core header and
// the 40, 52, 56, 108 and 124-byte information headers), bit-field masks, the colour table, rows
// stored bottom-up or top-down, uncompressed 1, 4, 8, 16, 24 and 32 bits and RLE8/RLE4. Every
// count and offset the file states is checked against the bytes given before anything is read.
#pragma once

#include "imaging/PictureFormats.h"
#include "imaging/PixelRows.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class BmpError : uint8_t {
    None,
    NotBmp,         // no "BM"
    Truncated,      // the bytes end inside a header, the colour table or the rows
    UnknownHeader,  // a header size none of the known ones
    BadSize,        // zero, negative or too large a width or height
    BadDepth,       // a bit count the header size or compression does not allow
    BadCompression, // an unknown compression, or RLE stored top-down
    BadColourTable, // more colours than the depth or 256
};

inline constexpr uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3, kBmpAlphaBitFields = 6;

struct BmpHeader {
    uint32_t fileSize = 0;       // as the file header states it
    uint32_t pixelOffset = 0;    // as the file header states it
    uint32_t headerSize = 0;     // 12, 40, 52, 56, 108 or 124
    int32_t width = 0;
    int32_t height = 0;          // always positive
    bool topDown = false;        // the stored height was negative
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = kBmpRgb;
    uint32_t sizeImage = 0;      // as stated (0 is allowed for uncompressed rows)
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colourCount = 0;    // entries of the colour table in the file
    uint32_t colourImportant = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha: the masks in force for 16 and 32 bits
    bool bitFields = false;      // BI_BITFIELDS or BI_ALPHABITFIELDS
    uint32_t paletteOffset = 0;  // from the file's start
    uint32_t paletteEntryBytes = 4; // 3 for the core header

    bool RunLength() const { return compression == kBmpRle8 || compression == kBmpRle4; }
    // The bytes of one stored uncompressed row (rounded up to four).
    int64_t Stride() const { return ((int64_t(width) * bitCount + 31) / 32) * 4; }
    // Where the pixels start: the stated offset, or right behind the colour table when the
    // offset points into the headers.
    uint64_t PixelStart() const;
};

// The headers of a BMP file from its first bytes (the file header, the information header and,
// for a 40-byte header with bit fields, the masks behind it). A BMP file starts with "BM".
bool ReadBmpHeader(const uint8_t* data, size_t size, BmpHeader* header, BmpError* error = nullptr);
inline bool LooksLikeBmp(const uint8_t* data, size_t size) {
    return data && size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// The colour table as 4-byte blue, green, red, zero entries (core triples widened), at most 256.
bool ReadBmpColourTable(const uint8_t* data, size_t size, const BmpHeader& header, std::vector<uint8_t>* table,
                        BmpError* error = nullptr);

// The rows as stored at the file's depth, bottom-up (top-down files turned over), each
// header.Stride() bytes; run-length data are expanded (pixels the data skip or never reach are
// index 0). False when the file ends before the last uncompressed row.
bool ReadBmpStoredRows(const uint8_t* data, size_t size, const BmpHeader& header, std::vector<uint8_t>* rows,
                       BmpError* error = nullptr);

// How a bit-field value narrower than 8 bits widens: to the full range by repeating its bits (31 of
// 5 bits is 255, as picture tools read it) or by shifting it to the top bits (31 is 248, as the
// display does).
enum class BmpFieldScaling : uint8_t { FullRange, Shift };

// Converts stored rows (bottom-up, header.Stride() each) into the target; the alpha of a 32-bit
// picture comes from its alpha mask, else it is opaque.
bool ConvertBmpStoredRows(const BmpHeader& header, const std::vector<uint8_t>& table, const uint8_t* rows,
                          size_t rowsSize, const PixelRows& target,
                          BmpFieldScaling scaling = BmpFieldScaling::FullRange);

// The whole file into the target (at least header.width x header.height): the three steps above.
bool DecodeBmp(const uint8_t* data, size_t size, const PixelRows& target, BmpHeader* header = nullptr,
               BmpError* error = nullptr, BmpFieldScaling scaling = BmpFieldScaling::FullRange);
// The whole file into top-down BGRA rows (format code 0 for BMP).
bool DecodeBmpPicture(const uint8_t* data, size_t size, PictureImage* image, BmpError* error = nullptr);

// The 40-byte information header and the 14-byte file header as records, field by field.
void ReadBmpInfoRecord(const uint8_t* raw, BITMAPINFOHEADER* header);
void WriteBmpInfoRecord(uint8_t* raw, const BITMAPINFOHEADER& header);
void WriteBmpFileRecord(uint8_t* raw, uint32_t fileSize, uint32_t pixelOffset);
