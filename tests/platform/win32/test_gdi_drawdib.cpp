// DrawDib's stretching: a shrink keeps the picture's colours whatever stretch mode the DC has,
// and leaves that mode as it was.
#include "test_gdi_support.h"

#include <vfw.h>

#include <cstdint>
#include <vector>

namespace {

TEST(DrawDibDraw, AShrinkKeepsThePicturesColoursInEveryStretchMode) {
    // 4 x 4 pixels close to mid grey whose bits differ: ANDed together they would give black.
    const uint8_t values[2] = {0x81, 0x7E};
    std::vector<uint8_t> dib(40 + 4 * 4 * 3);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    h->biSize = 40;
    h->biWidth = 4;
    h->biHeight = 4;
    h->biPlanes = 1;
    h->biBitCount = 24;
    h->biCompression = BI_RGB;
    for (int i = 0; i < 16 * 3; ++i)
        dib[40 + size_t(i)] = values[(i / 3 + i / 12) % 2];
    HDRAWDIB dd = DrawDibOpen();
    ASSERT_NE(dd, nullptr);
    for (const int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
        gditest::Canvas canvas(2, 2, RGB(0, 0, 255));
        SetStretchBltMode(canvas.dc, mode);
        EXPECT_TRUE(DrawDibDraw(dd, canvas.dc, 0, 0, 2, 2, h, dib.data() + 40, 0, 0, 4, 4, 0)) << mode;
        EXPECT_EQ(GetStretchBltMode(canvas.dc), mode);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int shift : {0, 8, 16}) {
                    const unsigned channel = (canvas.at(x, y) >> shift) & 0xFF;
                    EXPECT_GE(channel, 0x7Eu) << "mode " << mode << " at " << x << "," << y;
                    EXPECT_LE(channel, 0x81u) << "mode " << mode << " at " << x << "," << y;
                }
    }
    DrawDibClose(dd);
}

} // namespace
