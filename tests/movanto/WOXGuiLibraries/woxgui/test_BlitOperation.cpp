/*
 * Checks, pixel by pixel, what the shared plain, alpha and transparent blit operations and the
 * free colour-key and per-pixel-alpha copies leave in a destination surface. A case fills small
 * surfaces, copies between their device contexts and reads single pixels back. The operations and
 * the blend entry points behind them are shared state: the fixture initialises the operations
 * before a case and puts the entry points back after it, so a case may replace or release them.
 */
#include "WOXBlitOperation.h"

#include "WOXMemoryLayer.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

using drawtest::Surface;

namespace {

class BlitOperationTest : public ::testing::Test {
protected:
    void SetUp() override { InitGenericBltOperations(); }
    // Two cases set an entry point to null; without this reset, later cases in the same process
    // would find blending switched off. The operations are not released here, so the next SetUp
    // initialises them again while they still exist.
    void TearDown() override { SetBlendEntryPoints(&AlphaBlend, &TransparentBlt); }
};

} // namespace

TEST_F(BlitOperationTest, PlainPrimitiveNeedsRecordAndUsesItsRop) {
    Surface src(4, 4, RGB(0xF0, 0x0F, 0x33));
    Surface dst(4, 4, RGB(0xFF, 0xFF, 0x00));
    WOXBltOperationPtr op = GetBitBltOperation();
    ASSERT_TRUE(op);
    // The raster operation comes from the record, so with a null record both forms refuse and the
    // destination keeps its colour.
    EXPECT_FALSE(op->Blt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, nullptr));
    EXPECT_FALSE(op->BltStretched(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, nullptr));
    EXPECT_EQ(dst.At(0, 0), RGB(0xFF, 0xFF, 0x00));

    WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    record.ROP = SRCINVERT;
    ASSERT_TRUE(op->Blt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, &record));
    // SRCINVERT is an XOR per channel: F0^FF=0F, 0F^FF=F0, 33^00=33.
    EXPECT_EQ(dst.At(1, 1), RGB(0x0F, 0xF0, 0x33));
    record.ROP = 0; // taken as SRCCOPY
    ASSERT_TRUE(op->BltStretched(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, &record));
    // Pixel (3,3) lies outside the 2 x 2 area drawn before, so it shows that the stretch filled
    // all of the 4 x 4 target.
    EXPECT_EQ(dst.At(3, 3), RGB(0xF0, 0x0F, 0x33));
}

TEST_F(BlitOperationTest, AlphaPrimitiveBlendsPremultipliedSourceWithRecordAlpha) {
    Surface src(2, 2);
    src.Set(0, 0, 0x80800000u); // alpha 128, red 128, premultiplied
    Surface dst(2, 2, RGB(255, 255, 255));
    WOXBltOperationPtr op = GetAlphaBlendOperation();
    ASSERT_TRUE(op->Blt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, nullptr));
    // With a null record the source counts in full. Red is 128 + 255*127/255 = 255 and green is 0
    // + 127 = 127; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(GetRValue(dst.At(0, 0)), 255, 1);
    EXPECT_NEAR(GetGValue(dst.At(0, 0)), 127, 1);

    dst.Fill(RGB(255, 255, 255));
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    // The record's alpha scales the whole source on top of its per-pixel alpha, so 0 leaves white
    // untouched.
    record.alpha = 0;
    op->Blt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, &record);
    EXPECT_EQ(dst.At(0, 0), RGB(255, 255, 255));

    // The operation was fetched before this change and still fails, so the entry point is looked
    // up at the call and not kept from creation.
    SetBlendEntryPoints(nullptr, &TransparentBlt);
    EXPECT_FALSE(op->Blt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, nullptr));
}

TEST_F(BlitOperationTest, TransparentPrimitiveUsesRecordColourOrMagenta) {
    Surface src(2, 1);
    src.Set(0, 0, 0x00FF00FFu);
    src.Set(1, 0, 0x0000FF00u);
    WOXBltOperationPtr op = GetTransparentBltOperation();
    Surface dst(2, 1, RGB(1, 2, 3));
    ASSERT_TRUE(op->Blt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, nullptr));
    EXPECT_EQ(dst.At(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(dst.At(1, 0), RGB(0, 255, 0));

    dst.Fill(RGB(1, 2, 3));
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    // The key moves from the default magenta to green, so the two pixels swap roles: magenta is
    // now copied and green is left out.
    record.transparency = RGB(0, 255, 0);
    ASSERT_TRUE(op->Blt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, &record));
    EXPECT_EQ(dst.At(0, 0), RGB(255, 0, 255));
    EXPECT_EQ(dst.At(1, 0), RGB(1, 2, 3));

    SetBlendEntryPoints(&AlphaBlend, nullptr);
    EXPECT_FALSE(op->Blt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, nullptr));
}

// The mask emulation and the colour-key copy give the same picture; the source stays as it was.
TEST_F(BlitOperationTest, ColourKeyCopiesLeaveKeyOutAndKeepSource) {
    for (bool emulation : {true, false}) {
        SCOPED_TRACE(emulation ? "emulation" : "TransparentCopy");
        Surface src(5, 3, RGB(255, 0, 255));
        // Set takes red in the high byte (0x00RRGGBB), while RGB() puts it in the low one; hence
        // At gives RGB(0x12, 0x34, 0x56) for this value.
        src.Set(1, 1, 0x00123456u);
        src.Set(4, 2, 0x00FFFFFFu);
        Surface dst(8, 6, RGB(7, 7, 7));
        if (emulation)
            ASSERT_TRUE(TransparentBltEmulation(dst.dc(), 2, 1, src.dc(), 5, 3, RGB(255, 0, 255)));
        else
            ASSERT_TRUE(
                TransparentCopy(dst.dc(), RECT{2, 1, 7, 4}, src.dc(), RECT{0, 0, 5, 3}, RGB(255, 0, 255)));
        // The target starts at (2,1), so source (1,1) lands on (3,2) and source (4,2) on (6,3).
        // The points (2,1) and (5,2) receive key pixels, and (0,0) is outside the target.
        EXPECT_EQ(dst.At(3, 2), RGB(0x12, 0x34, 0x56));
        EXPECT_EQ(dst.At(6, 3), RGB(255, 255, 255));
        EXPECT_EQ(dst.At(2, 1), RGB(7, 7, 7));
        EXPECT_EQ(dst.At(5, 2), RGB(7, 7, 7));
        EXPECT_EQ(dst.At(0, 0), RGB(7, 7, 7));
        EXPECT_EQ(src.At(0, 0), RGB(255, 0, 255));
        EXPECT_EQ(src.At(1, 1), RGB(0x12, 0x34, 0x56));
        EXPECT_EQ(src.At(4, 2), RGB(255, 255, 255));
    }
    Surface any(2, 2);
    EXPECT_FALSE(TransparentCopy(nullptr, RECT{0, 0, 2, 2}, any.dc(), RECT{0, 0, 2, 2}, 0));
    EXPECT_FALSE(TransparentBltEmulation(any.dc(), 0, 0, nullptr, 2, 2, 0));
}

TEST_F(BlitOperationTest, AlphaBlendCopyUsesPerPixelAlpha) {
    Surface src(3, 3);
    src.Set(2, 2, 0xFF00FF00u); // opaque green
    Surface dst(3, 3, RGB(200, 0, 0));
    // The point is the source origin: destination (1,1) reads source (2,2), the opaque pixel, and
    // destination (0,0) reads source (1,1).
    ASSERT_TRUE(AlphaBlendCopy(dst.dc(), RECT{0, 0, 2, 2}, src.dc(), POINT{1, 1}));
    EXPECT_EQ(dst.At(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(dst.At(0, 0), RGB(200, 0, 0)); // alpha 0 leaves the destination
}

TEST_F(BlitOperationTest, SharedOperationsAndGeneration) {
    EXPECT_TRUE(GetAlphaBlendOperation() && GetTransparentBltOperation() && GetBitBltOperation());
    EXPECT_EQ(GetOSGeneration(), 1); // the platform reports Windows 7
    EXPECT_FALSE(IsOSGenerationWin9x() || IsOSGenerationWin2000() || IsOSGenerationVista());
    // Release leaves the getters empty, and a later initialisation must create the operations
    // again rather than run once per process.
    ReleaseGenericBltOperations();
    EXPECT_FALSE(GetBitBltOperation());
    InitGenericBltOperations();
    EXPECT_TRUE(GetBitBltOperation());
}
