/*
 * Checks a table of 256 random values, the generator that fills it, and an image kept between
 * calls. The generator has one shared state, so each sequence starts with CrtSrand. Reading walks
 * the table and picks a new offset after a full round, while the image is kept until its format
 * changes.
 */
#include "model/NoiseTable.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(NoiseTable, ValuesAndTheirSequence) {
    // The C run time's generator from seed 1: 41, 18467, 6334, ...
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
    EXPECT_EQ(CrtRand(), 18467);
    EXPECT_EQ(CrtRand(), 6334);

    NoiseTable table;
    CrtSrand(7);
    FillNoiseTable(&table);
    EXPECT_EQ(table.counter, 0);
    EXPECT_EQ(table.offset, 0);
    float low = 1, high = -1;
    for (float v : table.values) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, -0.9f);
    EXPECT_GT(high, 0.9f);

    // The counter moves before the read, so the first call gives entry 1 and the 255th entry 255;
    // the call after that returns to counter 0.
    for (int i = 1; i <= 255; ++i)
        EXPECT_EQ(NextNoiseValue(&table), table.values[i]) << i; // consecutive values
    EXPECT_EQ(table.counter, 255);
    const float next = NextNoiseValue(&table); // a new offset
    EXPECT_EQ(table.counter, 0);
    EXPECT_GE(table.offset, 0);
    EXPECT_LT(table.offset, 256);
    EXPECT_EQ(next, table.values[table.offset]);

    table.counter = 1000; // a damaged table never reads outside
    NextNoiseValue(&table);
    EXPECT_NE(GetProgramNoiseTable(), nullptr);
}

TEST(NoiseTable, TheCachedImageIsMadeOncePerFormat) {
    EffectImageFormat format{};
    format.width = 33;
    format.height = 10;
    format.channels = 3;
    format.depth = 8;
    strcpy(format.colorModel, "RGB");
    strcpy(format.channelSequence, "BGR");
    format.alignment = 4;
    IplImage* first = EnsureEffectImage(format);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->widthStep, 100); // 99 bytes, aligned to 4
    EXPECT_EQ(first->imageSize, 1000);
    char* data = first->imageData;
    strcpy(format.colorModel, "rgb"); // case does not matter
    EXPECT_EQ(EnsureEffectImage(format), first);
    EXPECT_EQ(first->imageData, data);
    format.width = 34;
    IplImage* second = EnsureEffectImage(format);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->width, 34);
    format.depth = 12;
    // 12 is no IplImage depth, so nothing is made, and the image kept so far is gone too.
    EXPECT_EQ(EnsureEffectImage(format), nullptr);
    EXPECT_EQ(GetEffectImage(), nullptr);
    ReleaseEffectImage();
}
