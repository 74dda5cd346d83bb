// The glyph text: the character map, nothing without the main window, centred text in 24-bit
// pictures, "---" for text too wide, rebuilding for another height, and the white-on-black line
// in the luminance plane of a 12-bit frame.
#include "frames/TextBitmaps.h"
#include "core/AppServices.h"
#include "frames/bm_lpbi.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Text is drawn with DrawTextToBitmap and compared with the glyph bitmaps themselves, so no
// expected picture has to be stored and the look of the font does not matter. The glyphs are
// shared by the whole program and need a main window: MainWindow supplies one and frees the glyphs
// at its end, so the next test starts with none. Picture is the drawing target, and its fill byte
// shows up pixels written outside the text.
class TextTestApp : public CWinApp {
public:
    TextTestApp() : CWinApp("Movanto") {}
};

// The main window the glyphs are made for, for the test's lifetime.
struct MainWindow {
    // Declared before the window, so the application object is constructed first and destroyed
    // last.
    TextTestApp app;
    CWnd window;
    MainWindow() {
        window.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
        SetMainFrameHwnd(window.GetSafeHwnd());
    }
    ~MainWindow() {
        // The glyphs go while the window they were made for still exists, and the handle is
        // cleared before the window is destroyed, so nobody can pick up a dead handle.
        FreeGlyphs();
        SetMainFrameHwnd(nullptr);
        window.DestroyWindow();
    }
};

// Header and pixels share one block, with the pixels straight after the 40 header bytes, so
// comparing two blocks compares the headers as well.
struct Picture {
    std::vector<uint8_t> block;
    Picture(LONG w, LONG h, WORD bits, uint8_t fill) {
        // Rows are padded to four bytes: a 12-bit picture 66 wide has luminance rows of 68 bytes,
        // a 24-bit one 100 wide has rows of 300.
        const LONG stride = bits == 12 ? (w + 3) & ~3 : (3 * w + 3) & ~3;
        // A 12-bit image is the luminance plane plus half as much chroma: 68 x 48 = 3264 bytes,
        // 4896 with chroma.
        const size_t image = bits == 12 ? size_t(stride) * h * 3 / 2 : size_t(stride) * h;
        block.assign(40 + image, fill);
        auto* h0 = header();
        std::memset(h0, 0, 40);
        h0->biSize = 40, h0->biWidth = w, h0->biHeight = h, h0->biPlanes = 1, h0->biBitCount = bits;
        h0->biSizeImage = DWORD(image);
    }
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
    uint8_t* bits() { return block.data() + 40; }
};

// Stored-row pixel of a 24-bit picture with bits at byte 40.
const uint8_t* Pixel(const BITMAPINFOHEADER* h, LONG x, LONG storedRow) {
    const LONG stride = (3 * h->biWidth + 3) & ~3;
    return reinterpret_cast<const uint8_t*>(h) + 40 + int64_t(storedRow) * stride + 3 * x;
}

TEST(TextGlyphsTest, CharacterMap) {
    struct Case {
        unsigned char c;
        int index;
    };
    // Index 0 is the space, and it also stands for characters without a glyph, such as 'a', '/'
    // and 0xFF.
    for (const Case& c : {Case{' ', 0}, Case{'0', 1}, Case{'9', 10}, Case{':', 11}, Case{'.', 12},
                          Case{'-', 13}, Case{'A', 14}, Case{'Z', 39}, Case{'(', 40}, Case{')', 41},
                          Case{'a', 0}, Case{0xFF, 0}, Case{'/', 0}})
        EXPECT_EQ(TextGlyphIndex(c.c), c.index) << c.c;
}

TEST(TextGlyphsTest, NothingWithoutTheMainWindow) {
    Picture picture(40, 20, 24, 0x11);
    const std::vector<uint8_t> before = picture.block;
    DrawTextToBitmap(picture.header(), -1, 0, 12, "12", RGB(255, 255, 255), 0, 1);
    EXPECT_FALSE(AreTextGlyphsReady());
    EXPECT_EQ(picture.block, before);
    // A null picture or a null text only has to be survived; there is no result to compare.
    DrawTextToBitmap(nullptr, 0, 0, 12, "12", 0, 0, 0);
    DrawTextToBitmap(picture.header(), 0, 0, 12, nullptr, 0, 0, 0);
}

TEST(TextGlyphsTest, CentredGlyphsAndSpacesForOtherCharacters) {
    MainWindow main;
    DrawText(16, RGB(255, 255, 255), RGB(0, 0, 0));
    ASSERT_TRUE(AreTextGlyphsReady());
    for (int i = 0; i < TEXT_GLYPH_COUNT; ++i)
        ASSERT_NE(GetTextGlyph(i), nullptr) << i;
    const LONG width = TextGlyphWidth("12:34");
    ASSERT_GT(width, 0);
    // The text must fit the 100-pixel picture, or dashes would be drawn in its place.
    ASSERT_LT(width, 100);
    Picture picture(100, 24, 24, 0x40);
    DrawTextToBitmap(picture.header(), -1, 2, 16, "12:34", RGB(255, 255, 255), RGB(0, 0, 0), 0);
    // The x of -1 asks for centring. Both halves are whole numbers: a text 41 wide would start at
    // 50 - 20 = 30.
    const LONG left = 50 - width / 2;
    LONG x = left;
    for (char c : std::string("12:34")) {
        const BITMAPINFOHEADER* glyph = GetTextGlyph(TextGlyphIndex(c));
        // The y of 2 counts stored rows from the bottom, so glyph row 0 lands in stored row 2 of
        // the picture.
        for (LONG row = 0; row < std::abs(glyph->biHeight); ++row)
            ASSERT_EQ(
                std::memcmp(Pixel(picture.header(), x, 2 + row), Pixel(glyph, 0, row), 3 * glyph->biWidth), 0)
                << c << " row " << row;
        x += glyph->biWidth;
    }
    EXPECT_EQ(Pixel(picture.header(), left - 1, 5)[0], 0x40) << "left of the text untouched";
    EXPECT_EQ(Pixel(picture.header(), x, 5)[0], 0x40) << "right of the text untouched";
    EXPECT_EQ(Pixel(picture.header(), left, 1)[0], 0x40) << "below the text untouched";

    Picture lower(100, 24, 24, 0x40), spaces(100, 24, 24, 0x40);
    DrawTextToBitmap(lower.header(), 3, 0, 16, "ab", RGB(255, 255, 255), RGB(0, 0, 0), 0);
    DrawTextToBitmap(spaces.header(), 3, 0, 16, "  ", RGB(255, 255, 255), RGB(0, 0, 0), 0);
    EXPECT_EQ(lower.block, spaces.block) << "lower-case letters draw space glyphs";
}

TEST(TextGlyphsTest, TooWideTextShowsDashesAndAnotherHeightRebuilds) {
    MainWindow main;
    Picture wide(40, 20, 24, 0x40), dashes(40, 20, 24, 0x40);
    DrawTextToBitmap(wide.header(), -1, 0, 14, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", RGB(255, 255, 0), RGB(0, 0, 0),
                     0);
    DrawTextToBitmap(dashes.header(), -1, 0, 14, "---", RGB(255, 255, 0), RGB(0, 0, 0), 0);
    EXPECT_EQ(wide.block, dashes.block);
    // Rules out that the two pictures match merely because nothing was drawn in either.
    EXPECT_NE(wide.block, Picture(40, 20, 24, 0x40).block);
    // Kept as a number, because the glyph is fetched afresh after the rebuild.
    const LONG before = std::abs(GetTextGlyph(1)->biHeight);
    DrawTextToBitmap(wide.header(), 0, 0, 28, "1", RGB(255, 255, 0), RGB(0, 0, 0), 0);
    ASSERT_NE(GetTextGlyph(1), nullptr);
    EXPECT_GT(std::abs(GetTextGlyph(1)->biHeight), before) << "rebuilt for the new height";
    // MainWindow's destructor calls this again, so freeing twice has to be harmless.
    FreeGlyphs();
    EXPECT_FALSE(AreTextGlyphsReady());
    EXPECT_EQ(GetTextGlyph(1), nullptr);
}

TEST(TextGlyphsTest, PlanarFramesGetTheTextInTheBottomLuminanceRows) {
    MainWindow main;
    // A width of 66 gives rows of 68 bytes, so code that took the width for the row length would
    // miss its place.
    const LONG w = 66, h = 48, stride = (w + 3) & ~3;
    Picture frame(w, h, 12, 0x55);
    // The position 0, 7 has no effect here: the line is expected centred and on the bottom rows.
    DrawTextToBitmap(frame.header(), 0, 7, 16, "8", RGB(255, 255, 255), RGB(0, 0, 0), 0);
    const BITMAPINFOHEADER* glyph = GetTextGlyph(TextGlyphIndex('8'));
    ASSERT_NE(glyph, nullptr);
    const LONG gw = glyph->biWidth, gh = std::abs(glyph->biHeight), left = w / 2 - gw / 2;
    int inked = 0;
    for (LONG i = 0; i < gh; ++i) {
        // Luminance rows run from the top down: for a glyph 16 high the line takes rows 32 to 47
        // of 48.
        const uint8_t* row = frame.bits() + (h - gh + i) * stride;
        for (LONG k = 0; k < gw; ++k) {
            // Glyph rows are stored bottom-up, so the line's first row is the glyph's last stored
            // one.
            const uint8_t* p = Pixel(glyph, k, gh - 1 - i);
            // A glyph pixel with any colour at all becomes full white; there are no grey steps.
            const uint8_t want = (p[0] | p[1] | p[2]) ? 255 : 0;
            ASSERT_EQ(row[left + k], want) << "row " << i << " column " << k;
            inked += want != 0;
        }
        EXPECT_EQ(row[left - 1], 0x55);
        EXPECT_EQ(row[left + gw], 0x55);
    }
    EXPECT_GT(inked, 0) << "the digit leaves ink";
    EXPECT_EQ(frame.bits()[(h - gh - 1) * stride + left], 0x55) << "rows above the line untouched";
    // The byte at 68 x 48 = 3264 is the first one after the luminance plane.
    EXPECT_EQ(frame.bits()[h * stride], 0x55) << "chroma untouched";
}

} // namespace
