// Skin images: loading a part of a skin bitmap with its paint record, drawing plainly, through
// the record and through a layer, and freeing.
#include "WOXBlitPaintInfo.h"
#include "WOXSkinImage.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

namespace {

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kGrey = RGB(9, 9, 9);

// 8 x 6: red left of x 4, green right of it; the bottom two rows blue.
CWOX_DIB MakeSkin() {
    return drawtest::MakePicture(8, 6, [](int x, int y) { return y >= 4 ? kBlue : x < 4 ? kRed : kGreen; });
}

TEST(SkinImage, LoadCopiesThePartAndPointsTheRecordAtTheCopy) {
    const CWOX_DIB skin = MakeSkin();
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    record.source = RECT{100, 200, 300, 400}; // where the part sat in the skin: elsewhere now
    record.borders = RECT{1, 1, 1, 1};
    record.transparency = RGB(1, 2, 3);

    CWOXImage image;
    ASSERT_TRUE(image.Load(&skin, RECT{4, 2, 8, 6}, &record));
    ASSERT_NE(image.GetPicture(), nullptr);
    ASSERT_NE(image.GetRecord(), nullptr);
    EXPECT_EQ(image.GetPicture()->GetWidth(), 4);
    EXPECT_EQ(image.GetPicture()->GetAbsHeight(), 4);
    EXPECT_EQ(drawtest::GetPixel24(*image.GetPicture(), 0, 0), kGreen);
    EXPECT_EQ(drawtest::GetPixel24(*image.GetPicture(), 3, 3), kBlue);
    const RECT& source = image.GetRecord()->source;
    EXPECT_EQ(source.left, 0);
    EXPECT_EQ(source.top, 0);
    EXPECT_EQ(source.right, 4);
    EXPECT_EQ(source.bottom, 4);
    EXPECT_EQ(image.GetRecord()->borders.left, 1);
    EXPECT_EQ(image.GetRecord()->transparency, RGB(1, 2, 3));
    EXPECT_EQ(record.source.left, 100); // the caller's record is not touched

    // Loading again frees the first contents; without a record the picture is drawn plainly.
    ASSERT_TRUE(image.Load(&skin, RECT{0, 0, 2, 2}, nullptr));
    EXPECT_EQ(image.GetPicture()->GetWidth(), 2);
    EXPECT_EQ(image.GetRecord(), nullptr);

    // A null source changes nothing; a failed copy leaves an empty picture and no record.
    EXPECT_FALSE(image.Load(nullptr, RECT{0, 0, 2, 2}, &record));
    EXPECT_EQ(image.GetPicture()->GetWidth(), 2);
    const CWOX_DIB empty;
    EXPECT_FALSE(image.Load(&empty, RECT{0, 0, 2, 2}, &record));
    EXPECT_EQ(image.GetRecord(), nullptr);
    EXPECT_TRUE(image.GetPicture() == nullptr || image.GetPicture()->IsEmpty());

    image.Free();
    EXPECT_EQ(image.GetPicture(), nullptr);
    drawtest::Surface surface(4, 4, kGrey);
    image.Draw(surface.dc(), RECT{0, 0, 4, 4}, nullptr); // nothing loaded: nothing drawn
    EXPECT_EQ(surface.At(0, 0), kGrey);
}

TEST(SkinImage, PlainDrawCopiesOnlyThePicturesTopLeftPart) {
    const CWOX_DIB skin = MakeSkin();
    CWOXImage image;
    ASSERT_TRUE(image.Load(&skin, RECT{2, 2, 6, 6}, nullptr)); // 4 x 4: red|green over blue

    drawtest::Surface large(10, 10, kGrey);
    image.Draw(large.dc(), RECT{1, 1, 10, 10}, nullptr);
    EXPECT_EQ(large.At(1, 1), kRed);
    EXPECT_EQ(large.At(4, 1), kGreen);
    EXPECT_EQ(large.At(1, 4), kBlue);
    EXPECT_EQ(large.At(5, 1), kGrey); // beyond the picture's width
    EXPECT_EQ(large.At(1, 5), kGrey); // beyond its height

    drawtest::Surface small(4, 4, kGrey);
    image.Draw(small.dc(), RECT{0, 0, 3, 2}, nullptr);
    EXPECT_EQ(small.At(0, 0), kRed); // the top rows, not the blue bottom
    EXPECT_EQ(small.At(2, 1), kGreen);
    EXPECT_EQ(small.At(0, 2), kGrey);
}

TEST(SkinImage, RecordDrawsDirectlyOrThroughALayerOfItsOwnSize) {
    const CWOX_DIB skin = MakeSkin();
    CWOXImage image;
    WOXBitmapPaintInfo stretch = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    ASSERT_TRUE(image.Load(&skin, RECT{0, 0, 8, 4}, &stretch)); // red | green

    drawtest::Surface direct(16, 8, kGrey);
    image.Draw(direct.dc(), RECT{0, 0, 16, 8}, nullptr);
    EXPECT_EQ(direct.At(1, 7), kRed);
    EXPECT_EQ(direct.At(14, 7), kGreen);

    // The layer is 8 x 4: the picture is stretched to it and copied unscaled, so a larger
    // destination shows only the layer's area.
    drawtest::Surface layered(16, 8, kGrey);
    const RECT layer{0, 0, 8, 4};
    image.Draw(layered.dc(), RECT{2, 2, 16, 8}, &layer);
    EXPECT_EQ(layered.At(2, 2), kRed);
    EXPECT_EQ(layered.At(9, 5), kGreen);
    EXPECT_EQ(layered.At(10, 2), kGrey);
    EXPECT_EQ(layered.At(2, 6), kGrey);
    EXPECT_EQ(layered.At(1, 1), kGrey);
}

} // namespace
