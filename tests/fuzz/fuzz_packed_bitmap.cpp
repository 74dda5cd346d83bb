// Packed bitmaps arrive from readers, import modules and files with any header: every bitmap
// operation, given a header with a block of the size the header itself announces, stays inside
// that block whatever the header's sizes, formats and rectangles say.
#include "frames/bm_lpbi.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Input: two 40-byte headers, two rectangles and a point (16 bytes each, 8 for the point), then
// operation bytes. Seeds: 24-bit, 32-bit, YUY2 and YV12, an 8-bit top-down one with a table and
// one with bit fields.
const char* const kSeeds[] = {
    "H28000000080000000600000001001800000000000000000000000000000000000000000000000000280000000500000"
    "00400000001001800000000000000000000000000000000000000000000000000ffffffff01000000060000000500000"
    "0020000000300000004000000030000000100000002000000000102030405060708090a0b0c0d0e0f101112131415161"
    "718191a1b1c1d1e1f",
    "H28000000080000000600000001002000000000000000000000000000000000000000000000000000280000000700000"
    "003000000010020000000000000000000000000000000000000000000000000000000000000000000080000000600000"
    "0fdfffffffeffffff1400000014000000feffffff01000000000102030405060708090a0b0c0d0e0f101112131415161"
    "718191a1b1c1d1e1f",
    "H28000000070000000400000001001000595559320000000000000000000000000000000000000000280000000800000"
    "00800000001000c005956313200000000000000000000000000000000000000000100000001000000060000000400000"
    "0000000000000000004000000040000000000000000000000000102030405060708090a0b0c0d0e0f101112131415161"
    "718191a1b1c1d1e1f",
    "H2800000004000000fcffffff01000800000000000000000000000000000000000001000000000000280000000400000"
    "004000000010008000300000000000000000000000000000000000000000000000000000000000000040000000400000"
    "0010000000100000003000000030000000300000003000000000102030405060708090a0b0c0d0e0f101112131415161"
    "718191a1b1c1d1e1f",
};

struct Block {
    std::vector<uint8_t> bytes;
    // Both pointers lead into bytes, so they hold only while that vector is not resized, and a
    // copied Block would still point at the first one's storage.
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    // Builds the block from a raw 40-byte header and returns false for a header that announces
    // nothing or more than 4 MiB, which bounds the memory one input can claim.
    bool Make(const uint8_t* raw) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, raw, sizeof h);
        const DWORD packed = GetDIBPackedSize(&h);
        if (packed == 0 || packed > (4u << 20))
            return false;
        // The block has at least the 40 bytes of the header copied in next, even if the announced
        // size is smaller. Pixels and any colour table start as 0x5A.
        bytes.assign(std::max<size_t>(packed, sizeof h), 0x5A);
        std::memcpy(bytes.data(), &h, sizeof h);
        header = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
        bits = GetDIBBits(header);
        // Equality is allowed: the bits may start exactly at the end, with no pixel bytes behind
        // them.
        return static_cast<size_t>(bits - bytes.data()) <= packed;
    }
};

// Copied rather than cast, as the input need not be aligned. The edges are not put in order, so a
// rectangle may be inverted, empty or negative.
RECT ReadRect(const uint8_t* p) {
    RECT r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

void RunOne(const uint8_t* data, size_t size) {
    // 120 bytes: headers at 0 and 40, rectangles at 80 and 96, the point at 112. Operations start
    // at 120, so an input of exactly 120 bytes runs none.
    constexpr size_t kFixed = 40 + 40 + 16 + 16 + 8;
    if (size < kFixed)
        return;
    Block a, b;
    if (!a.Make(data) || !b.Make(data + 40))
        return;
    const RECT r1 = ReadRect(data + 80), r2 = ReadRect(data + 96);
    LONG point[2];
    std::memcpy(point, data + 112, sizeof point);
    const LONG stride = static_cast<LONG>(GetDIBStride(a.header));
    // Both blocks live through the whole loop, so each operation works on what the earlier ones
    // left behind.
    for (size_t i = kFixed; i < size; ++i) {
        const uint8_t op = data[i];
        // RGB keeps the low byte of each part: for op 31 the green product 403 becomes 147, while
        // red stays 217.
        const COLORREF colour = RGB(op * 7, op * 13, op);
        // The low four bits choose the operation, and in cases 0, 2 and 4 bit 0x10 chooses between
        // a rectangle and null. So 0x02 fills the whole picture and 0x12 only r2. The seeds end in
        // the bytes 00 to 1F, which runs every case twice, once with each setting of that bit.
        switch (op % 16) {
        case 0:
            ClearBitmap(a.header, a.bits, (op & 0x10) ? &r1 : nullptr);
            break;
        case 1:
            FillBitmapBytes(a.header, a.bits, op, &r1);
            break;
        case 2:
            FillBitmapRGB(a.header, a.bits, colour, (op & 0x10) ? &r2 : nullptr);
            break;
        case 3:
            FillBitmapColorRef(b.header, b.bits, colour, &r1);
            break;
        case 4:
            FillBitmapYUYV(a.header, a.bits, op, 128, 16, (op & 0x10) ? &r1 : nullptr);
            break;
        case 5:
            // The point comes straight from the input and may lie outside the picture; no check is
            // made before the call.
            SetPixel24(a.header, a.bits, stride, point[0], point[1], colour);
            break;
        case 6:
            (void)GetPixel24(a.header, a.bits, stride, point[0], point[1]);
            break;
        case 7:
            DrawHLine24(a.header, a.bits, r1.left, r1.right, r1.top, colour);
            break;
        case 8:
            DrawVLine24(a.header, a.bits, r1.left, r1.top, r1.bottom, colour);
            break;
        case 9:
            DrawFrame24(a.header, a.bits, r2.left, r2.top, r2.right, r2.bottom, colour);
            break;
        case 10:
            CopyBitmap(a.header, a.bits, point[0], point[1], b.header, b.bits, &r1);
            break;
        case 11:
            // Source and target are the same block here, so the two areas can overlap.
            CopyBitmap(a.header, a.bits, point[0], point[1], a.header, a.bits, &r2);
            break;
        case 12: {
            // The clipping changes its rectangles in place, so it gets copies; r1 and r2 must stay
            // as read for the operations that follow.
            RECT d = r2, s = r1;
            if (ClipBlitRects(a.header, &d, b.header, &s) &&
                (d.right - d.left != s.right - s.left || d.bottom - d.top != s.bottom - s.top || d.left < 0 ||
                 s.left < 0 || d.right > a.header->biWidth || s.right > b.header->biWidth))
                std::abort(); // clipped rectangles are equal and inside their pictures
            break;
        }
        case 13:
            // The order differs from the CopyBitmap calls: point[1] goes before point[0], and top
            // before left.
            CopyBlock24(a.header, point[1], point[0], b.header, r1.top, r1.left, r1.bottom, r1.right);
            break;
        case 14:
            CopyDIBSameSize(a.header, a.bits, b.header, b.bits);
            break;
        case 15: {
            // The duplicate is a separate block and is released at once; the 12 in both calls
            // should be changed together.
            BITMAPINFOHEADER* copy = DuplicateDIB(b.header, b.bits, 12);
            FreeDIB(copy, 12);
            GUID subtype;
            MediaSubtypeFromDIB(&subtype, a.header);
            (void)GetDIBColorTableSize(a.header);
            break;
        }
        }
    }
}

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    *count = sizeof(kSeeds) / sizeof(kSeeds[0]);
    return kSeeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The offsets in RunOne count within the bytes WithFuzzBytes hands over, which need not be the
    // raw input.
    WithFuzzBytes(data, size, RunOne);
    return 0;
}
