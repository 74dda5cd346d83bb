// The one BMP decoder: headers through their named layouts, then the colour table, the stored rows
// and their conversion.
#include "imaging/BmpDecoder.h"
#include "imaging/ImageRecordLayouts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Always returns false, so a caller can record the code and leave in one statement; the error
// pointer may be null.
bool Fail(BmpError* error, BmpError code) {
    if (error)
        *error = code;
    return false;
}

// The older core header is not among these sizes; ReadBmpHeader tests for it separately.
bool KnownInfoSize(uint32_t size) {
    return size == bmpinfo::kSize || size == bmpinfo::kSizeV2 || size == bmpinfo::kSizeV3 ||
           size == bmpinfo::kSizeV4 || size == bmpinfo::kSizeV5;
}

// A mask's value scaled to 0..255.
struct MaskScale {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;
    int widthBits = 0;
    bool shiftOnly = false;
    MaskScale(uint32_t m, BmpFieldScaling scaling) : mask(m), shiftOnly(scaling == BmpFieldScaling::Shift) {
        // For the mask 0x07E0 the shift is 5, the maximum 63 and the width 6 bits. A zero mask
        // keeps maximum 0, which Of takes as an absent field.
        if (m) {
            shift = std::countr_zero(m);
            maximum = m >> shift;
            widthBits = std::bit_width(maximum);
        }
    }
    // The absent value is returned when the mask is zero, which lets the caller choose 0 for a
    // colour and 255 for alpha.
    uint8_t Of(uint32_t pixel, uint8_t absent) const {
        if (!maximum)
            return absent;
        const uint32_t v = (pixel & mask) >> shift;
        // Wide fields keep their top eight bits: 1023 in ten bits becomes 255, and an eight-bit
        // value passes unchanged.
        if (widthBits >= 8)
            return uint8_t(v >> (widthBits - 8));
        // Shifting alone leaves the low bits zero, so a full five-bit field (31) gives 248 and not
        // 255.
        if (shiftOnly)
            return uint8_t(v << (8 - widthBits));
        // The bits repeated until they fill the byte: 0 stays 0, all ones become 255.
        uint32_t wide = 0;
        int filled = 0;
        // A five-bit 16 takes two rounds: the ten bits 1000010000 (528), shifted right by 2, give
        // 132.
        for (; filled < 8; filled += widthBits)
            wide = (wide << widthBits) | v;
        return uint8_t(wide >> (filled - 8));
    }
};

} // namespace

// The stored offset counts only when it lies at or behind the end of the colour table; a smaller
// one, such as 0, is replaced by that end.
uint64_t BmpHeader::PixelStart() const {
    const uint64_t tableEnd = uint64_t(paletteOffset) + uint64_t(colourCount) * paletteEntryBytes;
    return pixelOffset >= tableEnd ? pixelOffset : tableEnd;
}

// Fields are gathered in a local header and copied out only after the last check, so a failed call
// leaves the caller's header untouched. Each read comes after a check that its bytes are there.
bool ReadBmpHeader(const uint8_t* data, size_t size, BmpHeader* header, BmpError* error) {
    if (error)
        *error = BmpError::None;
    if (!data || !header)
        return Fail(error, BmpError::NotBmp);
    BmpHeader h;
    if (size < bmpfile::kSize || bmpfile::Magic.Read(data) != bmpfile::kMagic)
        return Fail(error, size >= 2 && LooksLikeBmp(data, size) ? BmpError::Truncated : BmpError::NotBmp);
    h.fileSize = bmpfile::FileSize.Read(data);
    h.pixelOffset = bmpfile::PixelOffset.Read(data);
    // The four bytes of the header's own size must be present before they can tell which layout
    // follows.
    if (size < bmpfile::kSize + 4)
        return Fail(error, BmpError::Truncated);
    const uint8_t* info = data + bmpfile::kSize;
    h.headerSize = bmpinfo::HeaderSize.Read(info);
    const bool core = h.headerSize == bmpcore::kSize;
    if (!core && !KnownInfoSize(h.headerSize))
        return Fail(error, BmpError::UnknownHeader);
    if (size < bmpfile::kSize + h.headerSize)
        return Fail(error, BmpError::Truncated);
    int64_t height = 0;
    if (core) {
        h.width = bmpcore::Width.Read(info);
        height = bmpcore::Height.Read(info);
        h.planes = bmpcore::Planes.Read(info);
        h.bitCount = bmpcore::BitCount.Read(info);
        // Core colour tables hold three bytes an entry; PixelStart and ReadBmpColourTable step by
        // this size.
        h.paletteEntryBytes = 3;
    } else {
        h.width = bmpinfo::Width.Read(info);
        height = bmpinfo::Height.Read(info);
        h.planes = bmpinfo::Planes.Read(info);
        h.bitCount = bmpinfo::BitCount.Read(info);
        h.compression = bmpinfo::Compression.Read(info);
        h.sizeImage = bmpinfo::SizeImage.Read(info);
        h.xPelsPerMeter = bmpinfo::XPelsPerMeter.Read(info);
        h.yPelsPerMeter = bmpinfo::YPelsPerMeter.Read(info);
        h.colourCount = bmpinfo::ClrUsed.Read(info);
        h.colourImportant = bmpinfo::ClrImportant.Read(info);
    }
    // A negative height means rows stored from the top. The 64-bit variable lets even INT32_MIN be
    // negated; the result, 2147483648, is then refused as larger than INT32_MAX.
    h.topDown = height < 0;
    height = height < 0 ? -height : height;
    // The product is taken in 64 bits, so the pixel limit cannot be passed by wrapping round.
    if (h.width <= 0 || height <= 0 || height > INT32_MAX || int64_t(h.width) * height > kMaxPicturePixels)
        return Fail(error, BmpError::BadSize);
    h.height = int32_t(height);

    const int bits = h.bitCount;
    const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!knownDepth || (core && (bits == 16 || bits == 32)))
        return Fail(error, BmpError::BadDepth);
    switch (h.compression) {
    case kBmpRgb: break;
    case kBmpRle8:
        if (bits != 8)
            return Fail(error, BmpError::BadDepth);
        break;
    case kBmpRle4:
        if (bits != 4)
            return Fail(error, BmpError::BadDepth);
        break;
    case kBmpBitFields:
    case kBmpAlphaBitFields:
        if (bits != 16 && bits != 32)
            return Fail(error, BmpError::BadDepth);
        h.bitFields = true;
        break;
    default: return Fail(error, BmpError::BadCompression);
    }
    // Run-length data are expanded from the bottom row upwards, so they cannot be combined with a
    // top-down height.
    if (h.RunLength() && h.topDown)
        return Fail(error, BmpError::BadCompression);

    h.paletteOffset = bmpfile::kSize + h.headerSize;
    if (h.bitFields) {
        // A 40-byte header has the masks behind it; the later headers carry them.
        const uint8_t* masks = info;
        if (h.headerSize == bmpinfo::kSize) {
            // Three masks of four bytes, or four with alpha. The colour table starts behind them,
            // so paletteOffset moves on by the same count.
            const uint32_t count = h.compression == kBmpAlphaBitFields ? 16 : 12;
            if (size < size_t(h.paletteOffset) + count)
                return Fail(error, BmpError::Truncated);
            h.paletteOffset += count;
        }
        // The V5 layout has its masks straight after the first 40 bytes, so the same fields read
        // both the masks behind a short header and those inside a longer one.
        h.masks[0] = bmpv5::RedMask.Read(masks);
        h.masks[1] = bmpv5::GreenMask.Read(masks);
        h.masks[2] = bmpv5::BlueMask.Read(masks);
        // The V2 header ends after three masks; reading a fourth there would take bytes of
        // whatever follows the header.
        if (h.headerSize >= bmpinfo::kSizeV3 ||
            (h.headerSize == bmpinfo::kSize && h.compression == kBmpAlphaBitFields))
            h.masks[3] = bmpv5::AlphaMask.Read(masks);
    } else if (bits == 16) {
        // Without stored masks, 16-bit pixels are five bits each of red, green and blue; the top
        // bit belongs to no mask.
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    } else if (bits == 32) {
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
    }
    // A count of zero stands for a full table at these depths: 2, 16 or 256 entries.
    if (h.colourCount == 0 && bits <= 8)
        h.colourCount = 1u << bits;
    // Deeper pictures may carry a table too, of up to 256 entries, which PixelStart then has to
    // skip. A 4-bit picture with 17 entries is refused.
    if (h.colourCount > 256 || (bits <= 8 && h.colourCount > (1u << bits)))
        return Fail(error, BmpError::BadColourTable);
    *header = h;
    return true;
}

// Widens the table to four bytes an entry, whether three or four are stored, so that
// ConvertBmpStoredRows can index it in one way. The table pointer must not be null; if the data
// are too short, the table is left at its full size with all entries zero.
bool ReadBmpColourTable(const uint8_t* data, size_t size, const BmpHeader& header, std::vector<uint8_t>* table,
                        BmpError* error) {
    if (error)
        *error = BmpError::None;
    table->assign(size_t(header.colourCount) * 4, 0);
    const uint64_t end = uint64_t(header.paletteOffset) + uint64_t(header.colourCount) * header.paletteEntryBytes;
    if (!data || end > size)
        return Fail(error, BmpError::Truncated);
    // Blue, green and red are copied; the fourth byte of each entry stays zero whatever the file
    // has there.
    for (uint32_t i = 0; i < header.colourCount; ++i)
        std::memcpy(&(*table)[size_t(i) * 4], data + header.paletteOffset + size_t(i) * header.paletteEntryBytes, 3);
    return true;
}

namespace {

// RLE8/RLE4 data into bottom-up index rows at the header's depth.
void ExpandRunLength(const uint8_t* in, size_t size, const BmpHeader& h, uint8_t* rows) {
    const int64_t stride = h.Stride();
    const bool four = h.compression == kBmpRle4;
    int64_t x = 0, y = 0;
    // Pixels outside the picture are dropped, but x still advances, so an overlong run never
    // spills into the next row. At four bits an even x takes the high half of its byte and an odd
    // x the low half, and the other half is kept.
    auto put = [&](uint8_t index) {
        if (x < h.width && y < h.height) {
            uint8_t* row = rows + y * stride;
            if (four)
                row[x / 2] = uint8_t((row[x / 2] & ((x & 1) ? 0xF0 : 0x0F)) | ((index & 15) << ((x & 1) ? 0 : 4)));
            else
                row[x] = index;
        }
        ++x;
    };
    size_t at = 0;
    // Each code takes two bytes. When the data or the rows run out the loop ends, and pixels not
    // reached keep the value the caller cleared them to.
    while (at + 1 < size && y < h.height) {
        const uint8_t count = in[at], value = in[at + 1];
        at += 2;
        if (count > 0) {
            // A four-bit run alternates the two halves of its value: count 5 with 0x12 gives 1, 2,
            // 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(four ? uint8_t((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta
            if (at + 1 >= size)
                break;
            // The move is relative and writes nothing, so skipped pixels keep their cleared index.
            // A move above the last row ends the loop.
            x += in[at];
            y += in[at + 1];
            at += 2;
        } else { // a literal run of `value` pixels, padded to a 16-bit boundary
            // Five four-bit pixels take 3 bytes, and the step below rounds that up to 4.
            const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            // A literal run that is not wholly there is dropped, not drawn in part.
            if (at + bytes > size)
                break;
            for (int i = 0; i < value; ++i)
                put(four ? uint8_t((i & 1) ? in[at + i / 2] & 15 : in[at + i / 2] >> 4) : in[at + i]);
            at += (bytes + 1) & ~size_t(1);
        }
    }
}

} // namespace

// Delivers the rows bottom-up however the file stores them, which is the order
// ConvertBmpStoredRows expects.
bool ReadBmpStoredRows(const uint8_t* data, size_t size, const BmpHeader& header, std::vector<uint8_t>* rows,
                       BmpError* error) {
    if (error)
        *error = BmpError::None;
    const int64_t stride = header.Stride();
    const uint64_t total = uint64_t(stride) * uint64_t(header.height);
    const uint64_t start = header.PixelStart();
    // Uncompressed rows must all be there before anything is allocated for them.
    if (!data || start > size || (!header.RunLength() && size - start < total))
        return Fail(error, BmpError::Truncated);
    try {
        rows->assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as a picture of unusable size instead of letting the
        // exception out.
        return Fail(error, BmpError::BadSize);
    }
    if (header.RunLength()) {
        uint64_t available = size - start;
        // The stored image size can only shorten the input; zero or a size beyond the file means
        // all bytes up to the end.
        if (header.sizeImage != 0 && header.sizeImage < available)
            available = header.sizeImage;
        ExpandRunLength(data + start, size_t(available), header, rows->data());
        // Run-length data that end early still count as success, with the rest of the picture at
        // index 0.
        return true;
    }
    if (!header.topDown) {
        std::memcpy(rows->data(), data + start, size_t(total));
        return true;
    }
    // Top-down rows are turned over: of three rows, stored row 0 goes to row 2.
    for (int64_t y = 0; y < header.height; ++y)
        std::memcpy(rows->data() + (header.height - 1 - y) * stride, data + start + uint64_t(y) * uint64_t(stride),
                    size_t(stride));
    return true;
}

// Expects the rows as ReadBmpStoredRows leaves them and the table as ReadBmpColourTable does. The
// target may be larger than the picture; the pixels beyond it are not written.
bool ConvertBmpStoredRows(const BmpHeader& h, const std::vector<uint8_t>& table, const uint8_t* rows,
                          size_t rowsSize, const PixelRows& target, BmpFieldScaling scaling) {
    const int64_t stride = h.Stride();
    if (!rows || !target.top || target.width < h.width || target.height < h.height ||
        rowsSize < uint64_t(stride) * uint64_t(h.height))
        return false;
    const int bits = h.bitCount;
    const int outBytes = target.BytesPerPixel();
    const MaskScale red(h.masks[0], scaling), green(h.masks[1], scaling), blue(h.masks[2], scaling),
        alpha(h.masks[3], scaling);
    const size_t entries = table.size() / 4;
    for (int32_t y = 0; y < h.height; ++y) {
        // Here y counts from the top of the picture, so the last stored row is read first.
        const uint8_t* in = rows + int64_t(h.height - 1 - y) * stride;
        uint8_t* out = target.Row(y);
        for (int32_t x = 0; x < h.width; ++x, out += outBytes) {
            uint8_t b = 0, g = 0, r = 0, a = 255;
            if (bits <= 8) {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits: at four bits x = 0 shifts by 4 and
                // x = 1 by 0; at one bit x = 0 shifts by 7.
                const int shift = 8 - bits * (1 + x % perByte);
                const size_t index = (in[x / perByte] >> shift) & ((1u << bits) - 1);
                // An index past the end of a short table leaves the pixel opaque black instead of
                // reading outside it.
                if (index < entries) {
                    b = table[index * 4];
                    g = table[index * 4 + 1];
                    r = table[index * 4 + 2];
                }
            } else if (bits == 24) {
                b = in[x * 3];
                g = in[x * 3 + 1];
                r = in[x * 3 + 2];
            } else {
                const uint32_t pixel = bits == 16 ? uint32_t(in[x * 2] | (in[x * 2 + 1] << 8))
                                                  : uint32_t(in[x * 4]) | (uint32_t(in[x * 4 + 1]) << 8) |
                                                        (uint32_t(in[x * 4 + 2]) << 16) |
                                                        (uint32_t(in[x * 4 + 3]) << 24);
                r = red.Of(pixel, 0);
                g = green.Of(pixel, 0);
                b = blue.Of(pixel, 0);
                // Without an alpha mask the pixel is opaque.
                a = alpha.Of(pixel, 255);
            }
            out[0] = b;
            out[1] = g;
            out[2] = r;
            if (outBytes == 4)
                out[3] = a;
        }
    }
    return true;
}

// Runs the three readers in order, since each needs the header and the rows need its table end,
// and then converts. The header is handed out before the conversion, so it is set even when the
// target turns out too small.
bool DecodeBmp(const uint8_t* data, size_t size, const PixelRows& target, BmpHeader* header, BmpError* error,
               BmpFieldScaling scaling) {
    BmpHeader h;
    std::vector<uint8_t> table, rows;
    if (!ReadBmpHeader(data, size, &h, error) || !ReadBmpColourTable(data, size, h, &table, error) ||
        !ReadBmpStoredRows(data, size, h, &rows, error))
        return false;
    if (header)
        *header = h;
    // The conversion reports no code of its own, so its failure becomes BadSize here.
    return ConvertBmpStoredRows(h, table, rows.data(), rows.size(), target, scaling) ||
           Fail(error, BmpError::BadSize);
}

// The image is reset before anything is read, so a failed call leaves it empty; it is filled only
// after the whole decode has succeeded.
bool DecodeBmpPicture(const uint8_t* data, size_t size, PictureImage* image, BmpError* error) {
    if (!image)
        return false;
    *image = PictureImage();
    BmpHeader h;
    if (!ReadBmpHeader(data, size, &h, error))
        return false;
    // Checked before the output is allocated, so a short file that declares a huge picture costs
    // no memory. Run-length data cannot be checked this way, because their length does not follow
    // from the picture's size.
    if (!h.RunLength() && (h.PixelStart() > size || size - h.PixelStart() < uint64_t(h.Stride()) * uint64_t(h.height)))
        return Fail(error, BmpError::Truncated);
    std::vector<uint8_t> bgra;
    try {
        bgra.assign(size_t(h.width) * size_t(h.height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return Fail(error, BmpError::BadSize);
    }
    if (!DecodeBmp(data, size, TopDownPixelRows(bgra.data(), h.width, h.height, ptrdiff_t(h.width) * 4,
                                                PixelLayout::Bgra32),
                   nullptr, error))
        return false;
    image->format = 0;
    image->width = h.width;
    image->height = h.height;
    // This goes by the depth and the presence of a mask; the alpha values themselves are not
    // looked at.
    image->hasAlpha = h.bitCount == 32 && h.masks[3] != 0;
    image->bgra = std::move(bgra);
    return true;
}

// Does no checking: raw must hold a full info header, and the values are passed on as stored,
// including a negative height.
void ReadBmpInfoRecord(const uint8_t* raw, BITMAPINFOHEADER* header) {
    BITMAPINFOHEADER& h = *header;
    h.biSize = bmpinfo::HeaderSize.Read(raw);
    h.biWidth = bmpinfo::Width.Read(raw);
    h.biHeight = bmpinfo::Height.Read(raw);
    h.biPlanes = bmpinfo::Planes.Read(raw);
    h.biBitCount = bmpinfo::BitCount.Read(raw);
    h.biCompression = bmpinfo::Compression.Read(raw);
    h.biSizeImage = bmpinfo::SizeImage.Read(raw);
    h.biXPelsPerMeter = bmpinfo::XPelsPerMeter.Read(raw);
    h.biYPelsPerMeter = bmpinfo::YPelsPerMeter.Read(raw);
    h.biClrUsed = bmpinfo::ClrUsed.Read(raw);
    h.biClrImportant = bmpinfo::ClrImportant.Read(raw);
}

// Needs bmpinfo::kSize bytes at raw. The header's own size is written as given in biSize, not set
// here.
void WriteBmpInfoRecord(uint8_t* raw, const BITMAPINFOHEADER& h) {
    std::memset(raw, 0, bmpinfo::kSize);
    bmpinfo::HeaderSize.Write(raw, h.biSize);
    bmpinfo::Width.Write(raw, h.biWidth);
    bmpinfo::Height.Write(raw, h.biHeight);
    bmpinfo::Planes.Write(raw, h.biPlanes);
    bmpinfo::BitCount.Write(raw, h.biBitCount);
    bmpinfo::Compression.Write(raw, h.biCompression);
    bmpinfo::SizeImage.Write(raw, h.biSizeImage);
    bmpinfo::XPelsPerMeter.Write(raw, h.biXPelsPerMeter);
    bmpinfo::YPelsPerMeter.Write(raw, h.biYPelsPerMeter);
    bmpinfo::ClrUsed.Write(raw, h.biClrUsed);
    bmpinfo::ClrImportant.Write(raw, h.biClrImportant);
}

void WriteBmpFileRecord(uint8_t* raw, uint32_t fileSize, uint32_t pixelOffset) {
    // Clearing first leaves the record's reserved bytes zero, as no write below touches them.
    std::memset(raw, 0, bmpfile::kSize);
    bmpfile::Magic.Write(raw, bmpfile::kMagic);
    bmpfile::FileSize.Write(raw, fileSize);
    bmpfile::PixelOffset.Write(raw, pixelOffset);
}
