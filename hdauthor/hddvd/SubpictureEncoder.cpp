/*
 * Turns a bitmap of colour numbers into a subpicture unit: a header, the run-length coded even
 * rows, the odd rows, then one control sequence that points back at both fields.
 * EncodeSubpictureUnit builds all this in a growing byte vector, where the current size serves as
 * the offset of the next part, so the parts must be appended in that order. The header is reserved
 * first and filled last, once the sizes are known. WriteHdSubpictureFile puts such a unit into a
 * temporary file. ReadBmpFileOfSize stands apart and only loads pixels of the expected picture
 * size.
 */
#include "hddvd/SubpictureEncoder.h"

#include "bluray/MenuGraphics.h"
#include "support/Conversions.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

#include <cstring>
#include <vector>

namespace {

// Most significant bits first; the codes are grown as needed, so no field can overrun a fixed area.
class BitWriter {
public:
    // Keeps a reference, so the vector must outlive the writer.
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Put(5, 4) appends 0101. Bits short of a full byte wait in current_ and reach the vector only
    // through further bits or Align.
    void Put(uint32_t value, uint32_t bits) {
        for (uint32_t i = bits; i-- > 0;) {
            current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++used_ == 8) {
                out_.push_back(current_);
                current_ = 0;
                used_ = 0;
            }
        }
    }
    // Pads with zero bits to the next byte; on a byte boundary it adds nothing.
    void Align() {
        if (used_)
            Put(0, 8 - used_);
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t current_ = 0;
    uint32_t used_ = 0;
};

// Length of the run of equal masked pixels from x on, at least 1; x must be below width.
uint32_t RunAt(const uint8_t* row, uint32_t x, uint32_t width, uint8_t mask) {
    const uint8_t v = row[x] & mask;
    uint32_t n = 1;
    while (x + n < width && (row[x + n] & mask) == v)
        ++n;
    return n;
}

// Only the low two bits of a pixel are meaningful here.
void CodeRow2Bit(BitWriter& bits, const uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width;) {
        const uint32_t v = row[x] & 3;
        uint32_t n = RunAt(row, x, width, 3);
        if (x + n == width) {
            // A count of 0 in the longest code means up to the end of the row, so the last run
            // takes 16 bits whatever its length.
            bits.Put(v, 16); // rest of the row
        } else {
            // The longest code has 8 bits for the count: a run of 300 inside a row becomes 255 and
            // then 45.
            if (n > 255)
                n = 255;
            // Count and colour are the same in all four forms and only the leading zero bits grow,
            // which tells a reader the code's length. A run of 10 in colour 2 is 0x2A in 8 bits; a
            // run of 20 in colour 1 is 0x051 in 12.
            if (n < 4)
                bits.Put((n << 2) | v, 4);
            else if (n < 16)
                bits.Put((n << 2) | v, 8);
            else if (n < 64)
                bits.Put((n << 2) | v, 12);
            else
                bits.Put((n << 2) | v, 16);
        }
        x += n;
    }
    bits.Align();
}

// The first bit of a code tells a run from a single pixel, the second an 8-bit colour from a 2-bit
// one. For a run the length follows the colour: colour 200 twenty times is 11, 11001000, then
// 0x8B.
void CodeRow8Bit(BitWriter& bits, const uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width;) {
        const uint32_t v = row[x];
        uint32_t n = RunAt(row, x, width, 0xFF);
        const bool toEnd = x + n == width;
        // A single pixel that ends the row is coded as a run to the end instead.
        if (n == 1 && !toEnd) {
            if (v <= 3)
                bits.Put(v, 4);
            else
                bits.Put((1u << 8) | v, 10);
        } else {
            if (v <= 3)
                bits.Put((2u << 2) | v, 4);
            else
                bits.Put((3u << 8) | v, 10);
            if (toEnd) {
                // The long form with a count of 0, which no counted run produces, means the rest
                // of the row.
                bits.Put(0x80, 8);
            } else {
                if (n > 136)
                    n = 136;
                // Lengths 2 to 9 are stored as 0 to 7 in 4 bits with the top bit clear. Lengths 10
                // to 136 are stored as 1 to 127 behind a set top bit, hence the limit of 136.
                if (n <= 9)
                    bits.Put(n - 2, 4);
                else
                    bits.Put(0x80 | (n - 9), 8);
            }
        }
        x += n;
    }
    // Each row starts on a byte boundary; without this the last bits of a field would also be
    // lost.
    bits.Align();
}

// Rows first, first + 2, ... of the picture; row r is stored bottom-up as row H - 1 - r.
void CodeField(std::vector<uint8_t>& out, const uint8_t* pixels, uint32_t stride, uint32_t width,
               uint32_t height, uint32_t first, bool eightBit) {
    BitWriter bits(out);
    // An odd last row is not coded.
    for (uint32_t r = first; r < (height / 2) * 2; r += 2) {
        const uint8_t* row = pixels + static_cast<size_t>(height - 1 - r) * stride;
        if (eightBit)
            CodeRow8Bit(bits, row, width);
        else
            CodeRow2Bit(bits, row, width);
    }
}

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint8_t PackNibbles(uint8_t high, uint8_t low) {
    return static_cast<uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
}

// Packs each start and end pair as two 12-bit numbers into 3 bytes and leaves out the two top and
// two bottom rows. For 720 x 480 that is 0 to 719 as 0x0002CF and 2 to 477 as 0x0021DD.
void PutDisplayArea(std::vector<uint8_t>& out, uint32_t width, uint32_t height) {
    const uint32_t xs = 0, xe = width - 1, ys = 2, ye = height - 3;
    PutBe(out, ((xs & 0xFFF) << 12) | (xe & 0xFFF), 3);
    PutBe(out, ((ys & 0xFFF) << 12) | (ye & 0xFFF), 3);
}

// Appends the unit's only control sequence. Offsets count from the start of the unit, so out must
// already hold the header and both fields.
void AppendControlSequence(std::vector<uint8_t>& out, const HdDvdSubpictureAttributes& a, uint32_t width,
                           uint32_t height, uint32_t topOffset, uint32_t bottomOffset) {
    const uint32_t self = static_cast<uint32_t>(out.size());
    PutBe(out, 0, 2);
    // The link to the next sequence points at this one itself, which marks it as the last.
    PutBe(out, self, 4);
    out.push_back(0x00);
    if (a.depthCode == kSpuDepth8Bit) {
        out.push_back(0x83);
        out.insert(out.end(), a.palette256, a.palette256 + sizeof a.palette256);
        out.push_back(0x84);
        out.insert(out.end(), a.alpha256, a.alpha256 + sizeof a.alpha256);
        out.push_back(0x85);
        PutDisplayArea(out, width, height);
    } else {
        out.push_back(0x03);
        out.push_back(PackNibbles(a.pixelMap[0], a.pixelMap[1]));
        out.push_back(PackNibbles(a.pixelMap[2], a.pixelMap[3]));
        out.push_back(0x04);
        out.push_back(PackNibbles(a.contrast[0], a.contrast[1]));
        out.push_back(PackNibbles(a.contrast[2], a.contrast[3]));
        out.push_back(0x05);
        PutDisplayArea(out, width, height);
    }
    // Only this depth has 16-bit addresses. A larger offset would be cut here, but the size check
    // in EncodeSubpictureUnit then rejects the whole unit.
    if (a.depthCode == kSpuDepth2Bit16) {
        out.push_back(0x06);
        PutBe(out, topOffset + 2, 2);
        PutBe(out, bottomOffset + 2, 2);
    } else {
        out.push_back(0x86);
        PutBe(out, topOffset + 4, 4);
        PutBe(out, bottomOffset + 4, 4);
    }
    out.push_back(0xFF);
}

} // namespace

// Leaves *unit null on every failure once the pointer itself has been checked.
HdResult EncodeSubpictureUnit(const HdDvdSubpictureAttributes* attributes, uint32_t videoMode,
                              const wchar_t* bitmapPath, HdMemBlock* unit) {
    if (!unit)
        return kSpuErrNullOut;
    *unit = nullptr;
    if (!attributes)
        return HD_ERR_INVALIDARG_401;
    const HdDvdSubpictureAttributes& a = *attributes;
    const bool sixteen = a.depthCode == kSpuDepth2Bit16;
    const uint32_t headerSize = sixteen ? 4 : 10;

    HdMemBlock pixels = nullptr;
    uint32_t bw = 0, bh = 0, bpp = 0;
    HdResult err = ReadBmpFile(bitmapPath, &bw, &bh, &bpp, &pixels);
    if (err)
        return err;
    uint32_t width = 0, height = 0;
    hdauthor::GetPictureSize(a.pictureSize, videoMode, &width, &height, nullptr);
    // A size still 0 means that no picture size was found for these attributes and video mode.
    if (width == 0 || height == 0 || bw != width || bh != height) {
        HdMemFree(&pixels);
        return kSpuErrBitmapSize;
    }
    // Rows are read as one byte per pixel; a bitmap of another depth would be read past its data.
    if (bpp != 8) {
        HdMemFree(&pixels);
        return kSpuErrBitmapContent;
    }
    // BMP rows are padded to multiples of 4 bytes: 718 pixels take 720.
    const uint32_t stride = (width + 3) / 4 * 4;

    std::vector<uint8_t> out(headerSize, 0);
    const bool eightBit = a.depthCode == kSpuDepth8Bit;
    const uint32_t topOffset = static_cast<uint32_t>(out.size());
    CodeField(out, pixels, stride, width, height, 0, eightBit);
    const uint32_t bottomOffset = static_cast<uint32_t>(out.size());
    CodeField(out, pixels, stride, width, height, 1, eightBit);
    HdMemFree(&pixels);
    const uint32_t controlOffset = static_cast<uint32_t>(out.size());
    AppendControlSequence(out, a, width, height, topOffset, bottomOffset);
    // Pads the unit to an even length; this has to come before the size is taken for the header.
    if (out.size() & 1)
        out.push_back(0xFF);
    if (out.size() > 0xFFFFFFF0u || (sixteen && out.size() > 0xFFFF))
        return kSpuErrUnitTooLarge;
    const uint32_t size = static_cast<uint32_t>(out.size());
    if (sixteen) {
        out[0] = static_cast<uint8_t>(size >> 8);
        out[1] = static_cast<uint8_t>(size);
        out[2] = static_cast<uint8_t>(controlOffset >> 8);
        out[3] = static_cast<uint8_t>(controlOffset);
    } else {
        // The first two bytes stay 0 in this form, while the 16-bit form has its nonzero size
        // there.
        HdWriteBe32(out.data() + 2, size);
        HdWriteBe32(out.data() + 6, controlOffset);
    }
    HdMemBlock block = nullptr;
    if ((err = HdMemAlloc(size, &block)))
        return err;
    std::memcpy(block, out.data(), size);
    *unit = block;
    return HD_OK;
}

HdResult WriteHdSubpictureFile(const HdDvdSubpictureAttributes* attributes, const wchar_t* bitmapPath,
                               HdBstr* fileName, uint32_t videoMode) {
    if (!fileName)
        return HD_ERR_INVALIDARG_401;
    *fileName = nullptr;
    HdBstr name = nullptr;
    HdResult err = TempFileName(L"hdspu", &name);
    if (err)
        return err;
    HdMemBlock unit = nullptr;
    err = EncodeSubpictureUnit(attributes, videoMode, bitmapPath, &unit);
    if (!err) {
        HANDLE file = INVALID_HANDLE_VALUE;
        err = FileOpenW(name, HD_OPEN_WRITE, &file);
        if (!err) {
            err = FileWriteExact(file, unit, HdMemSize(unit));
            // The file is closed even after a failed write. A close error counts only if the write
            // succeeded, so the first error is the one returned.
            const HdResult closed = FileClose(&file);
            if (!err)
                err = closed;
        }
    }
    HdMemFree(&unit);
    if (err) {
        // The empty temporary file is ours; the caller gets no name and has nothing to clean up.
        FileDeleteW(name);
        BstrFree(&name);
        return err;
    }
    *fileName = name;
    return HD_OK;
}

// Reads the header fields itself and returns the rows in file order, with their padding to 4
// bytes. The caller frees the block.
HdResult ReadBmpFileOfSize(const HdDvdSubpictureAttributes* attributes, uint32_t videoMode,
                           const wchar_t* bitmapPath, HdMemBlock* pixels) {
    if (!attributes || !bitmapPath || !pixels)
        return HD_ERR_INVALIDARG_401;
    *pixels = nullptr;
    uint32_t width = 0, height = 0;
    hdauthor::GetPictureSize(attributes->pictureSize, videoMode, &width, &height, nullptr);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FileOpenW(bitmapPath, HD_OPEN_READ, &file))
        return kBdErrOpenBitmap;
    // The 14-byte file header plus the first 12 bytes of the next one, just enough to reach width
    // and height.
    uint8_t head[14 + 12];
    HdResult err = HD_OK;
    HdMemBlock data = nullptr;
    // Runs once; break leads every failure to the common close and free below.
    do {
        if (FileReadExact(file, head, sizeof head)) {
            err = kSpuErrBitmapContent;
            break;
        }
        if (head[0] != 'B' || head[1] != 'M') {
            err = kBdErrNotBmp;
            break;
        }
        const uint32_t offset = HdReadLe32(head + 10);
        const uint32_t w = HdReadLe32(head + 18);
        // A negative height marks a BMP stored top row first and is accepted. The 64-bit type lets
        // even the lowest 32-bit value be negated.
        const int64_t h = static_cast<int32_t>(HdReadLe32(head + 22));
        if (width == 0 || w != width || (h < 0 ? -h : h) != height) {
            err = kSpuErrBitmapSize;
            break;
        }
        const uint32_t size = (width + 3) / 4 * 4 * height;
        if ((err = HdMemAlloc(size, &data)))
            break;
        // The pixel data starts where the header says, not necessarily right after the bytes read
        // so far.
        if (FileSeek(file, offset, 0, FILE_BEGIN) || FileReadExact(file, data, size))
            err = kSpuErrBitmapContent;
    } while (false);
    FileClose(&file);
    if (err) {
        HdMemFree(&data);
        return err;
    }
    *pixels = data;
    return HD_OK;
}
