// The title picture's processing: content rectangle, trimming, unpremultiplying, outline, shadow
// and 3D.
#include "frames/bm_lpbi.h"
#include "titles/TitleEffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns one DIB and frees it at the end of its scope. Helpers take it by reference, because every
// object frees the header it holds. Coordinates count from the top left, whatever the storage
// order is.
struct Dib {
    BITMAPINFOHEADER* h = nullptr;
    // The 17 passed here is the same number the destructor hands to FreeDIB; keep the two equal.
    Dib(LONG w, LONG hgt, WORD bits, COLORREF fill = 0) { h = AllocFilledDIB(w, hgt, bits, 17, fill); }
    // Takes over a header that a tested function allocated, such as the two outputs of
    // CropTitleBitmaps, so that it is freed here too.
    explicit Dib(BITMAPINFOHEADER* taken) : h(taken) {}
    ~Dib() { FreeDIB(h, 17); }
    BYTE* Bits() const { return GetDIBBits(h); }
    // Rows are stored bottom up: in a picture 8 rows high, y 0 is stored row 7 and y 7 is stored
    // row 0.
    BYTE* Row(LONG y) const { return Bits() + GetDIBStride(h) * (h->biHeight - 1 - y); }
    // Indexes by one byte per pixel, so it fits 8 bit pictures only.
    BYTE& A(LONG x, LONG y) const { return Row(y)[x]; }
    // For 24 bit pictures only. A COLORREF keeps red in its lowest byte while the pixel stores
    // blue first, so the bytes are swapped here and swapped back in Get.
    void Set(LONG x, LONG y, COLORREF c) const {
        BYTE* p = Row(y) + 3 * x;
        p[0] = (c >> 16) & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = c & 0xFF;
    }
    COLORREF Get(LONG x, LONG y) const {
        const BYTE* p = Row(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
};

// The rectangle starts uninitialised, so every value a test sees was written by FindContentRect.
RECT Content(const Dib& d, COLORREF bg, const ContentEdges* e = nullptr) {
    RECT r;
    FindContentRect(&r, d.h, d.Bits(), bg, e);
    return r;
}

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

} // namespace

TEST(FindContentRect, CutsBackgroundRowsAndColumnsFromTheAskedEdges) {
    Dib d(10, 8, 24, 0xFFFFFF);
    d.Set(3, 2, 0);
    d.Set(6, 5, 0x00FF00);
    // Right and bottom are exclusive: the last text pixel (6, 5) gives 7 and 6.
    ExpectRect(Content(d, 0xFFFFFF), 3, 2, 7, 6);
    ContentEdges leftTop{true, true, false, false};
    // An edge that is not asked for stays at the picture's border, here 10 and 8.
    ExpectRect(Content(d, 0xFFFFFF, &leftTop), 3, 2, 10, 8);
    // A column whose only text pixel lies in the first content row stays inside.
    Dib e(10, 8, 24, 0xFFFFFF);
    e.Set(1, 2, 0);
    e.Set(5, 4, 0);
    ExpectRect(Content(e, 0xFFFFFF), 1, 2, 6, 5);
}

TEST(FindContentRect, EmptyAndInvalidPictures) {
    Dib d(5, 5, 24, 0x808080);
    // A picture of nothing but background still yields one pixel, not an empty rectangle. With the
    // right edge not asked for, that becomes the full width of 5 by one row.
    ExpectRect(Content(d, 0x808080), 0, 0, 1, 1);
    ContentEdges noRight{true, true, false, true};
    ExpectRect(Content(d, 0x808080, &noRight), 0, 0, 5, 1);
    Dib grey(5, 5, 8);
    // Only the bit depth is wrong here, and the answer is an all-zero rectangle, which differs
    // from the one pixel of an empty picture.
    ExpectRect(Content(grey, 0), 0, 0, 0, 0);
    // Filled with nines to prove that the rectangle is overwritten even when the bits are missing.
    RECT r{9, 9, 9, 9};
    FindContentRect(&r, d.h, nullptr, 0);
    ExpectRect(r, 0, 0, 0, 0);
}

TEST(CropTitleBitmaps, AddsBackgroundBeyondTheSourceAndRefusesWholeOrEmpty) {
    Dib c(4, 4, 24, 0xFFFFFF), a(4, 4, 8, 0);
    c.Set(0, 0, 0x123456);
    a.A(0, 0) = 200;
    BITMAPINFOHEADER *oc = nullptr, *oa = nullptr;
    ASSERT_TRUE(CropTitleBitmaps(&oc, &oa, c.h, c.Bits(), a.h, a.Bits(), RECT{-2, -1, 3, 3}, 0xFFFFFF));
    Dib cc(oc), ca(oa);
    EXPECT_EQ(cc.h->biWidth, 5);
    EXPECT_EQ(cc.h->biHeight, 4);
    // The rectangle starts 2 columns left of and 1 row above the source, so source pixel (0, 0)
    // lands at (2, 1). The added area takes the background colour and zero alpha.
    EXPECT_EQ(cc.Get(2, 1), 0x123456u);
    EXPECT_EQ(ca.A(2, 1), 200);
    EXPECT_EQ(cc.Get(0, 0), 0xFFFFFFu);
    EXPECT_EQ(ca.A(0, 0), 0);
    // A rectangle equal to the whole picture leaves nothing to cut and one of zero width leaves
    // nothing to keep; both return false.
    EXPECT_FALSE(CropTitleBitmaps(&oc, &oa, c.h, c.Bits(), a.h, a.Bits(), RECT{0, 0, 4, 4}, 0));
    EXPECT_FALSE(CropTitleBitmaps(&oc, &oa, c.h, c.Bits(), a.h, a.Bits(), RECT{2, 2, 2, 3}, 0));
}

TEST(TrimTitleBitmaps, LeavesRoomForTheEffectsAndCentresHorizontally) {
    Dib c(40, 20, 24, 0), a(40, 20, 8, 0);
    for (LONG x = 10; x < 14; ++x)
        c.Set(x, 8, 0xFFFFFF);
    TitleRecord r;
    r.flags = TTL_OUTLINE | TTL_SHADOW;
    r.outlineWidth = 2; // room 3 on every side
    // The shadow needs extra room only on the side it falls to: right is 14 + 3 + 4 = 21, top is 8
    // - 3 - 2 = 3.
    r.shadowX = 4;
    r.shadowY = -2;
    BITMAPINFOHEADER *oc = nullptr, *oa = nullptr;
    ASSERT_TRUE(TrimTitleBitmaps(r, &oc, &oa, c.h, c.Bits(), a.h, a.Bits(), 0));
    Dib cc(oc), ca(oa);
    // Content (10, 8, 14, 9) grows to (7, 3, 21, 12); the gaps 7 and 19 become 7 and 7.
    EXPECT_EQ(cc.h->biWidth, 40 - 14);
    EXPECT_EQ(cc.h->biHeight, 9);
    // With 7 columns cut on the left and 3 rows on top, text pixel (10, 8) moves to (3, 5).
    EXPECT_EQ(cc.Get(3, 5), 0xFFFFFFu);
}

TEST(RemovePremultiplication, TablesAndDirectDivisionAgreeWithTheirRules) {
    struct Case {
        COLORREF background;
        BYTE value, coverage, expected;
    };
    // Black by the table rounds (v 255 / a + 0.5); white and grey divide the blend back out.
    const Case cases[] = {
        {0, 64, 128, 128}, {0, 100, 255, 100}, {0xFFFFFF, 191, 128, 128}, {0xFFFFFF, 7, 0, 0},
        {0x808080, 128, 64, 128}, {0x808080, 32, 64, 0},
    };
    // Traced for white: (191 * 255 - 127 * 255) / 128 + 0.5 gives 128. For grey 128 at coverage
    // 64: (128 * 255 - 191 * 128) / 64 gives 128. A value darker than the background's own share
    // would come out negative and is held at 0.
    for (const Case& k : cases) {
        Dib c(300, 300, 24, RGB(k.value, k.value, k.value)), a(300, 300, 8, k.coverage);
        FillBitmapBytes(a.h, a.Bits(), k.coverage, nullptr);
        ASSERT_TRUE(RemovePremultiplication(c.h, c.Bits(), a.h, a.Bits(), k.background));
        EXPECT_EQ(c.Row(7)[3 * 9], k.expected) << std::hex << k.background << " v " << std::dec << int(k.value)
                                               << " a " << int(k.coverage);
    }
}

TEST(RemovePremultiplication, GreyTableIsBuiltForLargePicturesOnlyAndRebuiltForAnotherGrey) {
    auto run = [](LONG size, COLORREF bg) {
        Dib c(size, size, 24, 0x404040), a(size, size, 8);
        FillBitmapBytes(a.h, a.Bits(), 100, nullptr);
        return RemovePremultiplication(c.h, c.Bits(), a.h, a.Bits(), bg);
    };
    ASSERT_TRUE(run(300, 0x808080));
    // The counter runs on across tests in the same process, so only differences from this point
    // are compared.
    const int afterFirst = GetUnpremultiplyTableBuilds();
    ASSERT_TRUE(run(300, 0x808080));
    EXPECT_EQ(GetUnpremultiplyTableBuilds(), afterFirst);
    ASSERT_TRUE(run(300, 0x404040));
    EXPECT_EQ(GetUnpremultiplyTableBuilds(), afterFirst + 1);
    // This grey is new too, but a picture of 100 by 100 is divided directly, so the count stays.
    ASSERT_TRUE(run(100, 0x202020));
    EXPECT_EQ(GetUnpremultiplyTableBuilds(), afterFirst + 1);
}

TEST(RemovePremultiplication, ColourBackgroundsDivideEachChannelByItsOwnComponent) {
    // Pure red: the third byte of a pixel is red; 50 % coverage over red 255.
    Dib c(4, 4, 24), a(4, 4, 8);
    FillBitmapBytes(a.h, a.Bits(), 128, nullptr);
    c.Set(1, 1, RGB(200, 100, 100));
    ASSERT_TRUE(RemovePremultiplication(c.h, c.Bits(), a.h, a.Bits(), 0x0000FF));
    const COLORREF p = c.Get(1, 1);
    // Red takes the background's share off first: 73 * 255 / 128 + 0.5 gives 145. Green has no
    // background share, so 100 becomes 199.
    EXPECT_EQ(GetRValue(p), static_cast<BYTE>((200 * 255 - 127 * 255) / 128.0 + 0.5));
    EXPECT_EQ(GetGValue(p), static_cast<BYTE>(100 * 255 / 128.0 + 0.5));
    // Colour and alpha must have the same size; one row more is refused.
    Dib wrong(4, 5, 8);
    EXPECT_FALSE(RemovePremultiplication(c.h, c.Bits(), wrong.h, wrong.Bits(), 0));
}

TEST(GrowAlphaByOnePixel, DilatesOrAveragesWithAZeroBorder) {
    Dib s(6, 6, 8, 0), d(6, 6, 8, 0);
    FillBitmapBytes(s.h, s.Bits(), 0, nullptr);
    s.A(2, 2) = 100;
    s.A(3, 2) = 50;
    s.A(0, 0) = 9;
    GrowAlphaByOnePixel(d.h, d.Bits(), s.h, s.Bits(), false);
    // A pixel that had coverage itself becomes opaque, while an empty one takes the largest value
    // among its neighbours: (1, 1) sees 100 and 9 and gets 100.
    EXPECT_EQ(d.A(2, 2), 255);
    EXPECT_EQ(d.A(1, 1), 100);
    EXPECT_EQ(d.A(4, 3), 50);
    // The outermost pixels are written as 0 even where the source has coverage. The 9 at this
    // corner still counts as a neighbour of (1, 1), as the average below shows.
    EXPECT_EQ(d.A(0, 0), 0);
    EXPECT_EQ(d.A(1, 0), 0);
    GrowAlphaByOnePixel(d.h, d.Bits(), s.h, s.Bits(), true);
    // Only neighbours with coverage enter the average: 100 and 50 give 75, not a ninth of their
    // sum.
    EXPECT_EQ(d.A(2, 3), 75);
    EXPECT_EQ(d.A(1, 1), (100 + 9) / 2);
}

TEST(RenderTitleEffects, HollowOutlineLeavesARingAndNothingInside) {
    Dib c(20, 20, 24, 0x0000FF), a(20, 20, 8, 0);
    FillBitmapBytes(a.h, a.Bits(), 0, nullptr);
    for (LONG y = 8; y < 12; ++y)
        for (LONG x = 8; x < 12; ++x)
            a.A(x, y) = 255;
    TitleRecord r;
    r.flags = TTL_OUTLINE;
    r.outlineWidth = 3;
    r.outlineColour = 0x00FF00;
    r.outlineFilled = 0;
    ASSERT_TRUE(RenderTitleEffects(r, c.h, c.Bits(), a.h, a.Bits()));
    // The text square covers 8 to 11 in both directions. Going left from it, two pixels are
    // opaque, the third is soft, and pixel 3 lies beyond the outline.
    EXPECT_EQ(a.A(9, 9), 0);
    EXPECT_EQ(a.A(7, 9), 255);
    EXPECT_EQ(a.A(6, 9), 255);
    EXPECT_GT(a.A(5, 9), 0);
    EXPECT_EQ(a.A(3, 9), 0);
    EXPECT_EQ(c.Get(6, 9), 0x00FF00u);
}

TEST(RenderTitleEffects, ThreeDLayersRoundBeforeTruncatingAndNoEffectChangesNothing) {
    // One text pixel; depth (4, -2) puts layers at (4, -1), (3, -1), (2, 0), (1, 0).
    Dib c(20, 20, 24, 0), a(20, 20, 8, 0);
    FillBitmapBytes(a.h, a.Bits(), 0, nullptr);
    a.A(5, 10) = 255;
    c.Set(5, 10, 0xFFFFFF);
    TitleRecord r;
    // The record has no flags yet, so the call succeeds and leaves the alpha as it was.
    ASSERT_TRUE(RenderTitleEffects(r, c.h, c.Bits(), a.h, a.Bits()));
    EXPECT_EQ(a.A(6, 10), 0);
    r.flags = TTL_3D;
    r.colour3D = 0x0000FF;
    r.depth3DX = 4;
    // Each of the four layers moves y by -0.5, and 0.5 is added before the fraction is cut off: -2
    // becomes -1, -1.5 becomes -1, -1 and -0.5 become 0.
    r.depth3DY = -2;
    ASSERT_TRUE(RenderTitleEffects(r, c.h, c.Bits(), a.h, a.Bits()));
    for (auto [x, y] : {std::pair{9, 9}, {8, 9}, {7, 10}, {6, 10}}) {
        EXPECT_EQ(a.A(x, y), 255) << x << "," << y;
        // The engine's blend kernel rounds to within one level.
        EXPECT_GE(GetRValue(c.Get(x, y)), 254) << x << "," << y;
        EXPECT_EQ(c.Get(x, y) & 0xFFFF00u, 0u) << x << "," << y;
    }
    // This is where the deepest layer would land if its full depth of -2 were used.
    EXPECT_EQ(a.A(9, 8), 0);
    // The text is drawn over its layers: green and blue would be 0 here if the red layer covered
    // it.
    EXPECT_GE(GetGValue(c.Get(5, 10)), 254);
    EXPECT_GE(GetBValue(c.Get(5, 10)), 254);
}

TEST(TitleBitmapHelpers, FirstChannelAndInversion) {
    Dib c(3, 2, 24, 0), a(3, 2, 8, 0);
    c.Set(1, 1, RGB(1, 2, 77));
    ASSERT_TRUE(CopyFirstChannelToAlpha(a.h, a.Bits(), c.h, c.Bits()));
    // The first stored byte of a pixel is blue, hence 77 and not the red value 1.
    EXPECT_EQ(a.A(1, 1), 77);
    // The rectangle reaches past the 3 by 2 picture and is clipped to it; column 0 lies outside
    // and keeps its 0.
    ASSERT_TRUE(InvertBitmapRect(a.h, a.Bits(), RECT{1, 0, 9, 9}));
    EXPECT_EQ(a.A(1, 1), 255 - 77);
    EXPECT_EQ(a.A(0, 1), 0);
    Dib wrong(3, 3, 8);
    EXPECT_FALSE(CopyFirstChannelToAlpha(wrong.h, wrong.Bits(), c.h, c.Bits()));
}
