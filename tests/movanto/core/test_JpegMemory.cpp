/*
 * Drives one JpegDecodeContext through successive PrepareBitmap calls and checks that the block
 * size, the row addresses and the refusal of bad input follow from each call's arguments.
 */
#include "core/JpegMemory.h"

#include <gtest/gtest.h>

TEST(JpegMemory, BitmapBlockIsSizedAndKept) {
    JpegDecodeContext context;
    context.InitContext();
    EXPECT_FALSE(context.AttachSource(nullptr, 10, 0));
    EXPECT_FALSE(context.PrepareBitmap(640, 480, 0, 0, 0));
    ASSERT_TRUE(context.PrepareBitmap(640, 480, 0, 24, 0));
    EXPECT_EQ(context.bitmapSize, 40 + 921600);
    uint8_t* block = context.bitmap;
    ASSERT_TRUE(context.PrepareBitmap(320, 240, 0, 24, 0));
    EXPECT_EQ(context.bitmap, block); // smaller: the block is kept
    EXPECT_EQ(context.Header()->biSizeImage, 320u * 240 * 3);
    EXPECT_EQ(context.GetRow(2), block + 40 + 2 * 960);

    ASSERT_TRUE(context.PrepareBitmap(10, 2, 0, 8, 0));
    EXPECT_EQ(context.GetRow(0), context.bitmap + 40 + 1024); // behind the palette
    // A compressed image has no fixed rows, so row 1 answers the start of the data, 40 bytes into
    // the block.
    ASSERT_TRUE(context.PrepareBitmap(16, 2, mmioFOURCC('M', 'J', 'P', 'G'), 24, 5000));
    EXPECT_EQ(context.GetRow(1), context.bitmap + 40);
    context.FreeBitmap();
    EXPECT_EQ(context.GetRow(0), nullptr);
}
