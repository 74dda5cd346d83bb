// The engine's drawing of a picture into a frame with arbitrary sizes, rectangles, flag words,
// angles and quadrangles (fractions, huge values, NaN and infinities among them): the move and
// stretch, the turned drawing, the perspective warp and the quarter turns stay inside their
// pictures.
#include "video/MoveStretch.h"
#include "video/PerspectiveWarp.h"
#include "video/QuarterTurns.h"

#include "FuzzHexInput.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Hands out the input front to back, so the order of the calls decides which byte feeds which
// parameter. Once the input is used up it yields zeros, and even an empty input gives a full set
// of arguments.
struct TReader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    int32_t Int(int32_t range) {
        // The remainder keeps the sign of the value: with range 100, -250 becomes -50 and results
        // lie in -99..99. Range 0 means no reduction, which gives the whole 16-bit range.
        const int32_t v = int32_t(int16_t(Byte() | Byte() << 8));
        return range ? v % range : v;
    }
    double Double() {
        // Four of the 16 selector values give special numbers; 3e9 is one that no longer fits an
        // int32_t. The rest give -512 to just under 512 in steps of 1/64. A used-up input selects
        // case 0, so missing doubles are NaN.
        switch (Byte() % 16) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -1e300;
        case 3:
            return 3e9;
        default:
            return Int(0) / 64.0;
        }
    }
};

// A bottom-up picture of its own size, in a block of exactly its bytes.
struct TPicture {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    TPicture(LONG width, LONG height, WORD bitCount) {
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        header.biCompression = BI_RGB;
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
        // gives 16 bytes. With no spare bytes behind the last row, an access past it leaves the
        // vector's storage.
        bits.assign(size_t((width * bitCount + 31) / 32 * 4) * height, 0x55);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        TReader in{bytes, n};
        // Sizes run from 1 to 48, never 0: a byte of 80 gives 80 % 48 + 1 = 33.
        const LONG sw = 1 + in.Byte() % 48, sh = 1 + in.Byte() % 48, dw = 1 + in.Byte() % 48,
                   dh = 1 + in.Byte() % 48;
        // Bit 0 passes a source alpha picture, bit 1 a destination one, and bit 2 makes the turned
        // drawing get a null flags pointer.
        const uint8_t planes = in.Byte();
        TPicture src(sw, sh, 24), dst(dw, dh, 24), srcAlpha(sw, sh, 8), dstAlpha(dw, dh, 8);
        BITMAPINFOHEADER* sa = planes & 1 ? &srcAlpha.header : nullptr;
        BYTE* sab = planes & 1 ? srcAlpha.bits.data() : nullptr;
        BITMAPINFOHEADER* da = planes & 2 ? &dstAlpha.header : nullptr;
        BYTE* dab = planes & 2 ? dstAlpha.bits.data() : nullptr;
        // Values of -99..99 against pictures of at most 48 pixels also give rectangles that are
        // reversed, empty or partly or wholly outside.
        const RECT srcRect{in.Int(100), in.Int(100), in.Int(100), in.Int(100)};
        const DRECT rectD{in.Double(), in.Double(), in.Double(), in.Double()};
        const RECT rect{in.Int(0), in.Int(0), in.Int(0), in.Int(0)};
        // The three bytes cover bits 0-7, 4-11 and 24-31; bits 12-23 stay clear.
        uint32_t flags = uint32_t(in.Byte()) << 4 | uint32_t(in.Byte()) << 24 | in.Byte();
        const double angle = in.Double();
        DQUAD quad{};
        for (DPOINT& p : quad.p)
            p = DPOINT{in.Double(), in.Double()};
        // The selector is read after the shared parameters, so these take up input even for a case
        // that ignores them.
        switch (in.Byte() % 5) {
        case 0:
            MoveStretchFrameBuffers(&dst.header, dst.bits.data(), da, dab, &rect, &rectD, &src.header,
                                    src.bits.data(), sa, sab, &srcRect, &flags);
            break;
        case 1: {
            RECT out{};
            MoveStretchRotateBuffers(&dst.header, dst.bits.data(), da, dab, &src.header, src.bits.data(), sa, sab,
                                     in.Double(), &rectD, &srcRect, (planes & 4) ? nullptr : &flags, angle, &out,
                                     in.Byte() & 1 ? -1 : 0x123456);
            break;
        }
        case 2: {
            RECT out{};
            WarpPerspectiveQuad(&dst.header, dst.bits.data(), da, dab, &quad, &out, &src.header, src.bits.data(), sa,
                                sab, &srcRect);
            break;
        }
        case 3:
            // Colour and alpha pictures are turned whatever the planes byte says, each with its
            // own unreduced turn value from 0 to 255.
            QuarterTurnRegion(&dst.header, dst.bits.data(), &src.header, src.bits.data(), &srcRect, in.Byte());
            QuarterTurnRegion(&dstAlpha.header, dstAlpha.bits.data(), &srcAlpha.header, srcAlpha.bits.data(),
                              &srcRect, in.Byte());
            break;
        default: {
            // Quads near a real frame: small perturbations of the destination's corners.
            DQUAD near{{{0, 0}, {double(dw), 0}, {double(dw), double(dh)}, {0, double(dh)}}};
            // A signed byte over 4 shifts a coordinate by -32 to 31.75 pixels, so 10 means 2.5.
            // Used-up input leaves the corners exactly on the frame.
            for (DPOINT& p : near.p)
                p.x += int8_t(in.Byte()) / 4.0, p.y += int8_t(in.Byte()) / 4.0;
            WarpPerspectiveQuad(&dst.header, dst.bits.data(), da, dab, &near, nullptr, &src.header, src.bits.data(),
                                sa, sab, &srcRect);
            break;
        }
        }
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Written as hex digits after an H, because a plain C string would end at the first zero byte.
    static const char* const seeds[] = {
        "H1010202003000000001000100400040008000000000800000004022100080008",
        "H20203030010000000020002000000000000000000001000800800001800808028004",
        "H0f0f1010030000000010001000040004000400040004000400040004000100000402",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
