// Header helpers, depth conversion and the alpha routines of the GUI bitmaps.
#include "WOXDIB.h"
#include "WOXDIBPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

COLORREF At(const CWOX_DIBBase& dib, int x, int y) {
    return dib.GetPixel(POINT{x, y});
}

// The values are positional: 40 is the header's own size, 1 the plane count, and colours lands in
// biClrUsed, where 0 means the full table of the depth. A negative height marks a top-down bitmap.
BITMAPINFOHEADER Header(int width, int height, int bits, DWORD colours = 0) {
    return BITMAPINFOHEADER{40, width, height, 1, WORD(bits), BI_RGB, 0, 0, 0, colours, 0};
}

} // namespace

TEST(DIBPixels, HeaderHelpers) {
    struct Case {
        int width, height, bits;
        DWORD colours;
        // Counted in entries, not bytes. With biClrUsed at 0 the depth decides (2, 16, 256, or
        // none from 16 bits up); a nonzero count wins, as with 17 at 8 bits or 4 at 24 bits.
        int palette;
        // Bytes per row, rounded up to a multiple of four: 13 pixels of 24 bits take 39 bytes and
        // so 40, and 7 pixels of 1 bit take 4.
        int64_t stride;
    } cases[] = {
        {7, 3, 1, 0, 2, 4},    {7, 3, 4, 0, 16, 4}, {5, -3, 8, 0, 256, 8}, {5, 3, 8, 17, 17, 8},
        {13, 2, 24, 0, 0, 40}, {3, 2, 16, 0, 0, 8}, {3, 2, 32, 0, 0, 12},  {3, 2, 24, 4, 4, 12},
    };
    for (const Case& c : cases) {
        const BITMAPINFOHEADER h = Header(c.width, c.height, c.bits, c.colours);
        EXPECT_EQ(GetDIBPaletteSize(&h), c.palette) << c.bits;
        EXPECT_EQ(GetDIBStrideFromHeader(&h), c.stride) << c.bits << " " << c.width;
        EXPECT_EQ(GetDIBAbsHeightFromHeader(&h), c.height < 0 ? -c.height : c.height);
        EXPECT_EQ(GetDIBImageSizeFromHeader(&h), c.stride * GetDIBAbsHeightFromHeader(&h));
        EXPECT_TRUE(IsDIBHeaderInfo(&h));
    }
    // An OS/2 core header: size 12, 16-bit width, height, planes, bit count.
    const uint8_t core[40] = {12, 0, 0, 0, 4, 0, 2, 0, 1, 0, 8, 0};
    // The array is a full 40 bytes, so reading it through the larger header type stays in bounds.
    // In the core layout the bit count sits at offset 10, so the helper has to look at the size
    // field before it picks a layout; the 8 found there gives 256 entries.
    const auto* coreHeader = reinterpret_cast<const BITMAPINFOHEADER*>(core);
    EXPECT_FALSE(IsDIBHeaderInfo(coreHeader));
    EXPECT_EQ(GetDIBPaletteSize(coreHeader), 256);
    const BITMAPINFOHEADER h32 = Header(2, 2, 32);
    uint8_t bits[16] = {};
    EXPECT_TRUE(IsDIB32(&h32, bits));
    EXPECT_FALSE(IsDIB32(&h32, nullptr));
}

TEST(DIBPixels, RowConvertersFollowTheirDepths) {
    // 1 bit, 7 pixels: rows of 4 bytes; set bits are white whatever the colour table says.
    const uint8_t mono[8] = {0xA0, 0, 0, 0, 0x02, 0, 0, 0};
    uint8_t out[2 * 24] = {};
    ASSERT_TRUE(ConvertDIB1To24(out, mono, 7, 2));
    // The most significant bit is the leftmost pixel. 0xA0 is 1010 0000, so pixels 0 and 2 are
    // white and pixel 1 is black; in the second row 0x02 sets pixel 6, which starts at 24 + 6 * 3.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[6 + 2], 255);
    EXPECT_EQ(out[24 + 18], 255); // pixel 6 of row 2
    EXPECT_EQ(out[24 + 15], 0);

    RGBQUAD colours[16] = {};
    colours[1] = RGBQUAD{10, 11, 12, 0};
    colours[2] = RGBQUAD{20, 21, 22, 0};
    // The high nibble comes first: pixel 0 takes colour 1 and pixel 1 colour 2. Output is blue,
    // green, red, so byte 5 is the red of pixel 1.
    const uint8_t nibbles[4] = {0x12, 0, 0, 0};
    uint8_t out4[8] = {};
    ASSERT_TRUE(ConvertDIB4To24(out4, nibbles, colours, 2, 1));
    EXPECT_EQ(out4[0], 10);
    EXPECT_EQ(out4[5], 22);

    struct Case16 {
        // Channels are shifted up to eight bits without filling the low ones, so a full 5-bit
        // channel gives 31 * 8 = 248 and a full 6-bit one 63 * 4 = 252, not 255.
        uint16_t pixel, red, green, blue;
        uint8_t b, g, r;
    } cases16[] = {
        {0x7FFF, 0x7C00, 0x03E0, 0x001F, 248, 248, 248},
        {0x001F, 0x7C00, 0x03E0, 0x001F, 248, 0, 0},
        {0xFFFF, 0xF800, 0x07E0, 0x001F, 248, 252, 248}, // 5-6-5 bit fields
    };
    for (const Case16& c : cases16) {
        const uint8_t in[4] = {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0};
        uint8_t px[4] = {};
        ASSERT_TRUE(ConvertDIB16To24(px, in, c.red, c.green, c.blue, 1, 1));
        EXPECT_EQ(px[0], c.b) << std::hex << c.pixel;
        EXPECT_EQ(px[1], c.g) << std::hex << c.pixel;
        EXPECT_EQ(px[2], c.r) << std::hex << c.pixel;
    }
    const uint8_t in32[4] = {0x11, 0x22, 0x33, 0x44};
    uint8_t px[4] = {};
    ASSERT_TRUE(ConvertDIB32To24(px, in32, 0xFF0000, 0xFF00, 0xFF, 1, 1));
    EXPECT_EQ(px[0], 0x11);
    EXPECT_EQ(px[2], 0x33);
    ASSERT_TRUE(ConvertDIB32To24(px, in32, 0xFFF00000, 0, 0x0000FFFF, 1, 1)); // wide masks drop low bits
    // Read as a little-endian number the pixel is 0x44332211. The blue mask selects 0x2211 and
    // keeps its top byte 0x22, the empty green mask yields 0, and the red mask selects 0x443 and
    // keeps 0x44.
    EXPECT_EQ(px[0], 0x22);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0x44);

    EXPECT_FALSE(ConvertDIB8To24(px, in32, nullptr, 1, 1));
    EXPECT_FALSE(ConvertDIB1To24(px, mono, 0, 1));
    RGBQUAD grey[256];
    // The filler makes bytes the conversion leaves alone recognisable, here rgbReserved.
    std::memset(grey, 0x77, sizeof(grey));
    EXPECT_FALSE(ConvertDIB24To8Grey(nullptr, grey, px, 1, 1));
    EXPECT_EQ(grey[200].rgbGreen, 200); // the ramp is written even then
    EXPECT_EQ(grey[200].rgbReserved, 0x77);
}

TEST(DIBPixels, ConvertDepthToTwentyFourAndGrey) {
    CWOX_DIB palette;
    ASSERT_TRUE(palette.CreateBlank(3, 2, 8, 0));
    palette.GetHeader()->bmiColors[5] = RGBQUAD{30, 60, 90, 0};
    palette.GetRowPointer(1)[2] = 5;
    palette.SetName("p.bmp");
    ASSERT_TRUE(palette.ConvertDepth(24));
    EXPECT_EQ(palette.GetBitCount(), 24);
    EXPECT_EQ(At(palette, 2, 1), RGB(90, 60, 30));
    EXPECT_EQ(At(palette, 0, 0), RGB(0, 0, 0));
    EXPECT_TRUE(palette.IsOwned());
    EXPECT_STREQ(palette.GetName().GetString(), "");
    EXPECT_FALSE(palette.ConvertDepth(24)); // already 24 bits: unchanged
    ASSERT_TRUE(palette.ConvertDepth(8));
    EXPECT_EQ(palette.GetBitCount(), 8);
    // The plain mean of 30, 60 and 90 is 60; the usual luma weights would give about 65. The index
    // equals the grey value because the new colour table is a ramp.
    EXPECT_EQ(palette.GetRowPointer(1)[2], 60);
    EXPECT_EQ(palette.GetHeader()->bmiColors[60].rgbRed, 60);

    CWOX_DIB fields; // 16 bits with 5-6-5 masks behind the header
    ASSERT_TRUE(fields.CreateBlank(2, 1, 16, 0));
    // With this compression the three DWORDs behind the header are the red, green and blue masks
    // instead of colours, so it has to be set before the conversion reads them.
    fields.GetHeader()->bmiHeader.biCompression = BI_BITFIELDS;
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(fields.GetHeader()->bmiColors, masks, sizeof(masks));
    fields.GetBits()[0] = 0xE0; // green 0x07E0 full
    fields.GetBits()[1] = 0x07;
    ASSERT_TRUE(fields.ConvertDepth(24));
    EXPECT_EQ(At(fields, 0, 0), RGB(0, 252, 0));

    CWOX_DIB topDown, borrowedFrom;
    ASSERT_TRUE(topDown.CreateBlank(2, -2, 32, 0));
    EXPECT_FALSE(topDown.ConvertDepth(24));
    ASSERT_TRUE(borrowedFrom.CreateBlank(2, 2, 32, 0));
    CWOX_DIB borrowed;
    // The wrapping bitmap borrows header and bits. Conversion is refused for it and the depth
    // stays 32; its source is declared earlier and so outlives it.
    ASSERT_TRUE(borrowed.Wrap(borrowedFrom.GetHeader(), borrowedFrom.GetBits()));
    EXPECT_FALSE(borrowed.ConvertDepth(24));
    EXPECT_EQ(borrowed.GetBitCount(), 32);
    EXPECT_FALSE(borrowedFrom.ConvertDepth(16));
}

TEST(DIBPixels, AlphaRoutines) {
    CWOX_DIB dib;
    ASSERT_TRUE(dib.CreateBlank(2, 1, 32, 0));
    uint8_t* p = dib.GetRowPointer(0);
    const uint8_t pixels[8] = {200, 100, 50, 128, 255, 0, 255, 255};
    std::memcpy(p, pixels, 8);
    ASSERT_TRUE(dib.PremultiplyAlpha());
    // Each colour byte becomes value * alpha / 255: 200 * 128 / 255 is 100 and 50 * 128 / 255 is
    // 25, while alpha itself stays. A second pass would darken 100 to 50, hence the flag that
    // refuses it.
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[3], 128);
    EXPECT_TRUE(dib.IsPremultiplied());
    EXPECT_FALSE(dib.PremultiplyAlpha()); // once only
    EXPECT_EQ(p[0], 100);

    const BITMAPINFOHEADER* h = &dib.GetHeader()->bmiHeader;
    // The second pixel had alpha 255, so premultiplying left its 255, 0, 255 intact and it still
    // matches the key: it turns transparent, and the other pixel gets the given alpha of 200.
    ASSERT_TRUE(SetDIBAlphaByColorKey(h, dib.GetBits(), 0, RGB(255, 0, 255), 200));
    EXPECT_EQ(p[3], 200);
    EXPECT_EQ(p[7], 0);

    const uint8_t text[8] = {255, 255, 255, 0, 128, 128, 128, 0};
    std::memcpy(p, text, 8);
    // The grey level becomes the alpha and the colour bytes are replaced. The low byte of each
    // 16-bit channel is used, so 0x1234 arrives as 0x34 in the red byte.
    ASSERT_TRUE(SetDIBAlphaFromGrey(h, dib.GetBits(), WOXColour16{0x1234, 0x0056, 0x0078}));
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[7], 128);
    EXPECT_EQ(p[0], 0x78);
    EXPECT_EQ(p[1], 0x56);
    EXPECT_EQ(p[2], 0x34);

    CWOX_DIB rgb;
    ASSERT_TRUE(rgb.CreateBlank(2, 1, 24, 0));
    EXPECT_FALSE(rgb.PremultiplyAlpha());
    EXPECT_FALSE(rgb.IsPremultiplied());
    EXPECT_FALSE(SetDIBAlphaFromGrey(&rgb.GetHeader()->bmiHeader, rgb.GetBits(), WOXColour16{}));
    CWOX_DIB empty32; // no rows at all
    ASSERT_TRUE(empty32.CreateBlank(0, 0, 32, 0));
    EXPECT_TRUE(PremultiplyDIBAlpha(&empty32.GetHeader()->bmiHeader, empty32.GetBits()));
}
