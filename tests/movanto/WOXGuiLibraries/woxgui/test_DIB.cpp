// The GUI bitmap itself: ownership and adoption, row addressing, pixels, fill, pasting, copies,
// resampling and rotation.
#include "WOXDIB.h"
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include <gtest/gtest.h>
#include <imaging/RuviIpl.h>

#include <cstring>
#include <vector>

namespace {

// A blank bitmap whose pixel (x, y) has blue x, green y, red 10 x + y (alpha 200 at 32 bits).
void MakeNumbered(CWOX_DIBBase& dib, int width, int height, int bits = 24) {
    // A failed ASSERT leaves this helper but not the calling test, and it needs a function that
    // returns void.
    ASSERT_TRUE(dib.CreateBlank(width, height, bits, 0));
    const int bytes = bits / 8;
    for (int y = 0; y < dib.GetAbsHeight(); ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are addressed from the top, so the numbering is the same whether the bitmap is
            // stored bottom-up or top-down.
            uint8_t* p = dib.GetRowPointer(y) + x * bytes;
            p[0] = uint8_t(x);
            if (bytes > 1)
                p[1] = uint8_t(y);
            if (bytes > 2)
                p[2] = uint8_t(10 * x + y);
            if (bytes > 3)
                p[3] = 200;
        }
}

// The colour MakeNumbered gives a pixel of at least 24 bits. Pixel (4, 2) is RGB(42, 2, 4), so a
// shifted or swapped read shows up as another colour.
COLORREF Numbered(int x, int y) {
    return RGB(10 * x + y, y, x);
}

COLORREF At(const CWOX_DIBBase& dib, int x, int y) {
    return dib.GetPixel(POINT{x, y});
}

// A loader that leaves owned memory in the record and fails.
class FailingLoader : public IWOX_DIBLoader {
public:
    // The owned flag is set before the failure is reported, so whoever called Load has to release
    // both blocks although it got false.
    bool Load(WOXDIBData* record) override {
        record->flags = WOXDIB_FLAG_OWNED;
        record->header = static_cast<BITMAPINFO*>(AllocDIBMemory(1064));
        record->bits = static_cast<uint8_t*>(AllocDIBMemory(100));
        return false;
    }
};

} // namespace

TEST(DIBCore, EmptyBitmapAnswersDefaultsAndRefusesPixelWork) {
    CWOX_DIB dib;
    // The defaults of an empty bitmap are not all zero: the width is -1 and the height 1. IsEmpty
    // is the way to ask.
    EXPECT_EQ(dib.GetWidth(), -1);
    EXPECT_EQ(dib.GetAbsHeight(), 1);
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(dib.GetStride(), 0);
    // 0xFF00FF, full red and blue, is the answer for a pixel that cannot be read.
    EXPECT_EQ(At(dib, 0, 0), 0xFF00FFu);
    EXPECT_EQ(dib.GetRowPointer(0), nullptr);
    // Filling without pixels must simply return.
    dib.Fill(RGB(1, 2, 3));

    CWOX_DIB target;
    MakeNumbered(target, 4, 4);
    dib.PasteInto(target, 0, 0);
    EXPECT_EQ(At(target, 0, 0), Numbered(0, 0));
    // Resizing is refused whether the empty bitmap is the source or the destination.
    EXPECT_FALSE(dib.ResizeTo(target, 1));
    EXPECT_FALSE(target.ResizeTo(dib, 1));

    CWOX_DIB copy(dib);
    EXPECT_TRUE(copy.IsEmpty());
    // A CWOX_DIB reports its base as runtime class, so a runtime class check does not tell the two
    // apart.
    EXPECT_TRUE(CWOX_DIB().GetRuntimeClass() == RUNTIME_CLASS(CWOX_DIBBase));
}

TEST(DIBCore, RowsAreCountedFromTheTopInBothOrders) {
    alignas(4) uint8_t bits[3 * 8] = {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 2; // 6 bytes, padded to 8
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biPlanes = 1;
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(&info, bits, 0, 3), bits + 16); // bottom-up: last stored row
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(&info, bits, 2, 3), bits);
    // The valid rows are 0 to 2. The height itself and negative rows give null instead of an
    // address outside the block.
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(&info, bits, 3, 3), nullptr);
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(&info, bits, -1, 3), nullptr);
    // The row order follows the sign of the height argument. The header's own height is still 0
    // here and plays no part.
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(&info, bits, 0, -3), bits); // top-down
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(&info, bits, 2, -3), bits + 16);
    EXPECT_EQ(CWOX_DIBBase::GetRowPointer(nullptr, bits, 2, 3), bits); // no header: stride 0
}

TEST(DIBCore, OwnershipAdoptionAndFailedLoadsKeepThePicture) {
    CWOX_DIB dib;
    MakeNumbered(dib, 5, 3);
    EXPECT_TRUE(dib.IsOwned());
    FailingLoader failing;
    // The picture is replaced after a successful load, so a failing loader leaves the old one
    // readable.
    EXPECT_FALSE(dib.LoadFrom(failing)); // what the loader left is freed (leak checkers see it)
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(At(dib, 4, 2), Numbered(4, 2));

    std::vector<uint8_t> bits(16 * 2);
    BITMAPINFO info{};
    info.bmiHeader = {40, 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    CWOX_DIB borrowed;
    EXPECT_FALSE(borrowed.Wrap(nullptr, bits.data()));
    EXPECT_FALSE(borrowed.Wrap(&info, nullptr));
    EXPECT_TRUE(borrowed.IsEmpty());
    // Wrap borrows the header and pixels, so the caller must keep both alive while the bitmap uses
    // them. Freeing them here would release the vector's memory twice.
    ASSERT_TRUE(borrowed.Wrap(&info, bits.data()));
    EXPECT_FALSE(borrowed.IsOwned());
    EXPECT_FALSE(borrowed.IsPremultiplied());
    borrowed.FreeBits(); // the caller's memory stays alive and untouched
    EXPECT_TRUE(borrowed.IsEmpty());
    // No flag of the wrapped picture may stay, or the next one would inherit it.
    EXPECT_EQ(borrowed.GetFlags(), 0u);
}

TEST(DIBCore, PixelsAreReadOnlyInsideTheBitmap) {
    CWOX_DIB dib;
    MakeNumbered(dib, 5, 3);
    // Two opposite corners that can be read, then one step beyond each of the four edges.
    struct Case {
        int x, y;
        COLORREF expected;
    } cases[] = {{0, 0, Numbered(0, 0)}, {4, 2, Numbered(4, 2)}, {5, 0, 0xFF00FF},
                 {0, 3, 0xFF00FF},       {-1, 0, 0xFF00FF},      {0, -1, 0xFF00FF}};
    for (const Case& c : cases)
        EXPECT_EQ(At(dib, c.x, c.y), c.expected) << c.x << "," << c.y;

    CWOX_DIB grey;
    ASSERT_TRUE(grey.CreateBlank(4, 1, 8, 0));
    grey.GetRowPointer(0)[3] = 0x40; // last byte of the row: no neighbour is read
    // An 8-bit pixel comes back as its raw byte in blue, with green and red at 0.
    EXPECT_EQ(At(grey, 3, 0), RGB(0, 0, 0x40));
    CWOX_DIB mono;
    // Pixels of one bit are not read: a position inside the bitmap still gives 0xFF00FF.
    ASSERT_TRUE(mono.CreateBlank(8, 1, 1, 0));
    EXPECT_EQ(At(mono, 0, 0), 0xFF00FFu);
}

TEST(DIBCore, ClampRectKeepsRectanglesInsideThePicture) {
    CWOX_DIB dib;
    MakeNumbered(dib, 10, 6);
    // Each edge is clamped by itself: -5 becomes 0, 20 becomes 10 and -1 becomes 0. The edges are
    // not put in order, so the bottom 0 ends up above the top 2.
    RECT r{-5, 2, 20, -1};
    dib.ClampRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 0);
}

TEST(DIBCore, FillGreyWritesTheWholeBlockAndColoursOnlyPixels) {
    CWOX_DIB dib;
    ASSERT_TRUE(dib.CreateBlank(5, 2, 24, 0)); // 15 bytes, padded to 16
    // With three equal channels every byte is the same, so the block can be filled as a whole: two
    // rows of 16 bytes, padding included.
    dib.Fill(RGB(0x80, 0x80, 0x80));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(dib.GetBits()[i], 0x80) << i;
    // Unequal channels are written pixel by pixel. This fill must come second, because the 0x80
    // left by the grey one shows that the padding was skipped.
    dib.Fill(RGB(1, 2, 3));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(dib, x, y), RGB(1, 2, 3));
        EXPECT_EQ(dib.GetRowPointer(y)[15], 0x80); // padding untouched
    }
    CWOX_DIB wide;
    ASSERT_TRUE(wide.CreateBlank(37, 1, 24, 0)); // more than two 16-pixel runs
    wide.Fill(RGB(9, 8, 7));
    // 37 pixels are two runs of 16 and five more, so the last pixel lies in the remainder.
    EXPECT_EQ(At(wide, 36, 0), RGB(9, 8, 7));

    CWOX_DIB argb;
    ASSERT_TRUE(argb.CreateBlank(2, 2, 32, 0));
    // At 32 bits the same grey fill leaves the first byte at 0.
    argb.Fill(RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(argb.GetBits()[0], 0);
}

TEST(DIBCore, PasteWrapsPositionsCutsAtEdgesAndClipsNegativePositions) {
    // The source is 4 x 3 and the destination 10 x 6. At (8, 5) two columns and one row fit, so
    // source (1, 0) lands on (9, 5). At (-2, -1) the first two columns and the first row are cut,
    // so source (2, 1) lands on (0, 0).
    struct Case {
        int x, y;
        int sourceX, sourceY; // source pixel expected at the destination's (destX, destY)
        int destX, destY;
        int untouchedX, untouchedY;
    } cases[] = {
        {3, 2, 0, 0, 3, 2, 2, 2},      // plain
        {10 + 3, 0, 0, 0, 3, 0, 2, 0}, // past the width: wraps to x = 3
        {8, 5, 1, 0, 9, 5, 7, 5},      // cut at the right and bottom
        {-2, -1, 2, 1, 0, 0, 0, 3},    // negative: the source's left and top are cut
    };
    for (const Case& c : cases) {
        // New bitmaps for each case keep the untouched pixel at 0 unless this very paste wrote to
        // it.
        CWOX_DIB source, dest;
        MakeNumbered(source, 4, 3);
        ASSERT_TRUE(dest.CreateBlank(10, 6, 24, 0));
        source.PasteInto(dest, c.x, c.y);
        EXPECT_EQ(At(dest, c.destX, c.destY), Numbered(c.sourceX, c.sourceY)) << c.x << "," << c.y;
        EXPECT_EQ(At(dest, c.untouchedX, c.untouchedY), 0u) << c.x << "," << c.y;
    }
    CWOX_DIB source, dest;
    MakeNumbered(source, 4, 3);
    ASSERT_TRUE(dest.CreateBlank(10, 6, 24, 0));
    // The source is four wide, so a shift of -4 leaves no column to paste, and a negative position
    // must not wrap to the right side.
    source.PasteInto(dest, -4, 0); // entirely left of the destination
    EXPECT_EQ(At(dest, 0, 0), 0u);
}

TEST(DIBCore, PasteConvertsDepthAndCarriesTheAlphaMark) {
    CWOX_DIB source, dest;
    MakeNumbered(source, 3, 2, 24);
    ASSERT_TRUE(dest.CreateBlank(4, 4, 32, 0));
    // The 3 x 2 source covers columns 1 to 3 and rows 1 to 2, so its last pixel (2, 1) lands on
    // (3, 2).
    source.PasteInto(dest, 1, 1);
    EXPECT_EQ(At(dest, 1, 1), Numbered(0, 0));
    EXPECT_EQ(At(dest, 3, 2), Numbered(2, 1));
    EXPECT_EQ(At(dest, 0, 0), 0u);

    CWOX_DIB alpha;
    MakeNumbered(alpha, 2, 2, 32);
    ASSERT_TRUE(alpha.PremultiplyAlpha());
    EXPECT_FALSE(dest.IsPremultiplied());
    // The mark belongs to the bitmap as a whole: pasting 2 x 2 premultiplied pixels marks the
    // entire 4 x 4 destination. Its owned flag must survive that change.
    alpha.PasteInto(dest, 0, 0);
    EXPECT_TRUE(dest.IsPremultiplied());
    EXPECT_TRUE(dest.IsOwned());
}

TEST(DIBCore, CopiesTakeARequiredRectangleAndFollowTheSource) {
    CWOX_DIB source;
    MakeNumbered(source, 6, 5);
    source.SetName("skin/button.bmp");
    CWOX_DIB copy;
    // A null rectangle is refused and not taken as the whole picture.
    EXPECT_FALSE(copy.CopyFrom(source, nullptr));
    // Right and bottom are exclusive, so the copy is 5 - 2 = 3 wide and 4 - 1 = 3 high, and its
    // last pixel comes from (4, 3).
    const RECT part{2, 1, 5, 4};
    ASSERT_TRUE(copy.CopyFrom(source, &part));
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetHeight(), 3);
    EXPECT_EQ(At(copy, 0, 0), Numbered(2, 1));
    EXPECT_EQ(At(copy, 2, 2), Numbered(4, 3));
    EXPECT_STREQ(copy.GetName().GetString(), "skin/button.bmp");
    // The copy remembers which part of the source it came from, in the source's coordinates.
    EXPECT_EQ(copy.GetRect().left, 2);
    EXPECT_EQ(copy.GetRect().bottom, 4);

    // The source is 6 x 5, so these fail by a negative left edge, a right edge of 7, a bottom edge
    // of 6 and a width of zero.
    const RECT bad[] = {{-1, 0, 2, 2}, {0, 0, 7, 2}, {0, 0, 2, 6}, {3, 3, 3, 4}};
    for (const RECT& r : bad) {
        EXPECT_FALSE(copy.CopyFrom(source, &r));
        EXPECT_EQ(copy.GetWidth(), 3); // the previous picture stays
    }

    CWOX_DIB deep(source);
    // Blackening the source afterwards shows that the copy constructor duplicated the pixels.
    source.Fill(RGB(0, 0, 0));
    EXPECT_EQ(At(deep, 5, 4), Numbered(5, 4));
    CWOX_DIB assigned;
    assigned = deep;
    EXPECT_EQ(At(assigned, 1, 1), Numbered(1, 1));
    // Assignment gives the target its own block too, so either bitmap can be changed or freed
    // alone.
    EXPECT_NE(assigned.GetBits(), deep.GetBits());
    // Assigning an empty bitmap drops the present picture.
    assigned = CWOX_DIB();
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(DIBCore, LoadFromBitmapCopiesACallersTopDownDIB) {
    // Two pixels of 24 bits take 6 bytes, padded to 8, so the second row starts at index 8.
    std::vector<uint8_t> bits(8 * 2, 0);
    bits[0] = 1; // top row, first pixel (top-down)
    bits[8] = 2; // bottom row
    BITMAPINFO info{};
    // The negative height marks the rows as top-down.
    info.bmiHeader = {40, 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadFromBitmap(&info, bits.data()));
    EXPECT_GT(dib.GetHeight(), 0); // copies are stored bottom-up
    EXPECT_EQ(At(dib, 0, 0), RGB(0, 0, 1));
    EXPECT_EQ(At(dib, 0, 1), RGB(0, 0, 2));
    // The caller's buffer is changed after the load to show that the bitmap no longer depends on
    // it.
    bits[0] = 9;
    EXPECT_EQ(At(dib, 0, 0), RGB(0, 0, 1));
    EXPECT_FALSE(dib.LoadFromBitmap(nullptr, bits.data()));
}

TEST(DIBCore, ResizeSamplesByInterpolation) {
    CWOX_DIB source;
    MakeNumbered(source, 2, 2);
    for (int interpolation : {0, 1, 3, 7}) {
        CWOX_DIB dest;
        ASSERT_TRUE(dest.CreateBlank(4, 4, 24, 0));
        ASSERT_TRUE(source.ResizeTo(dest, interpolation)) << interpolation;
        // The corners keep the corner colours; nearest neighbour doubles every pixel.
        EXPECT_EQ(At(dest, 0, 0), Numbered(0, 0)) << interpolation;
        EXPECT_EQ(At(dest, 3, 3), Numbered(1, 1)) << interpolation;
        if (interpolation == 0) {
            // Each source pixel covers 2 x 2 destination pixels, so (1, 2) halves to source (0,
            // 1).
            EXPECT_EQ(At(dest, 1, 2), Numbered(0, 1));
        }
    }
    CWOX_DIB uniform, small;
    ASSERT_TRUE(uniform.CreateBlank(9, 9, 24, 0));
    // Interpolating equal colours must give that colour again, so weights that do not add up to
    // one, or reads beyond the edge, would show.
    uniform.Fill(RGB(40, 80, 120));
    ASSERT_TRUE(small.CreateBlank(2, 3, 24, 0));
    for (int interpolation : {1, 2, 3}) {
        ASSERT_TRUE(uniform.ResizeTo(small, interpolation));
        EXPECT_EQ(At(small, 1, 2), RGB(40, 80, 120)) << interpolation;
    }
    CWOX_DIB line; // one pixel wide, as skin edges are
    MakeNumbered(line, 1, 2);
    // Interpolation has no second column to blend with here, so the one column must serve for the
    // whole width.
    ASSERT_TRUE(line.ResizeTo(small, 1));
    EXPECT_EQ(At(small, 1, 0), Numbered(0, 0));

    CWOX_DIB other;
    ASSERT_TRUE(other.CreateBlank(4, 4, 32, 0));
    EXPECT_FALSE(source.ResizeTo(other, 1)); // depths must agree
}

TEST(DIBCore, RotateTurnsAboutTheCentre) {
    CWOX_DIB source, dest;
    MakeNumbered(source, 3, 3);
    ASSERT_TRUE(dest.CreateBlank(3, 3, 24, 0));
    // The centre (1, 1) stays in place, while source (2, 0) moves to (0, 0) and source (0, 0) to
    // (0, 2).
    ASSERT_TRUE(dest.RotateFrom(source, 1.0f, 1.0f, 90.0f));
    // Counter-clockwise on screen: the top-right corner comes to the top-left.
    EXPECT_EQ(At(dest, 0, 0), Numbered(2, 0));
    EXPECT_EQ(At(dest, 1, 1), Numbered(1, 1));
    EXPECT_EQ(At(dest, 0, 2), Numbered(0, 0));
    CWOX_DIB grey;
    ASSERT_TRUE(grey.CreateBlank(3, 3, 8, 0));
    // An 8-bit destination refuses a 24-bit source.
    EXPECT_FALSE(grey.RotateFrom(source, 1, 1, 10));
}

TEST(DIBCore, ImageLibraryHeaderDescribesTheOwnPixels) {
    struct Case {
        int width, height, bits;
        bool ok;
        int channels;
    };
    // At 24 and 32 bits a picture one pixel wide or high is refused, while a single 8-bit pixel is
    // accepted. 16 bits are refused at 4 x 4 too.
    const Case cases[] = {{3, 2, 24, true, 3}, {1, 5, 24, false, 0}, {5, 1, 32, false, 0},
                          {1, 1, 8, true, 1},  {4, 4, 32, true, 4},  {4, 4, 16, false, 0}};
    for (const Case& c : cases) {
        CWOX_DIB dib;
        ASSERT_TRUE(dib.CreateBlank(c.width, c.height, c.bits, c.bits == 8 ? 256 : 0));
        IplImage image{};
        EXPECT_EQ(dib.GetIplImage(&image), c.ok) << c.width << "x" << c.height << "x" << c.bits;
        if (!c.ok)
            continue;
        EXPECT_EQ(image.nChannels, c.channels);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // The step includes the row padding: three 24-bit pixels take 9 bytes but a step of 12.
        EXPECT_EQ(image.widthStep, dib.GetStride());
        // The header points at the bitmap's own pixels and copies none, so it must not be used
        // after the bitmap frees them.
        EXPECT_EQ(image.imageData, reinterpret_cast<char*>(dib.GetBits()));
        // The origin tells the image library whether the first stored row is the bottom or the top
        // one.
        EXPECT_EQ(image.origin, dib.GetHeight() > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL);
    }
    CWOX_DIB empty;
    IplImage image{};
    EXPECT_FALSE(empty.GetIplImage(&image));
}
