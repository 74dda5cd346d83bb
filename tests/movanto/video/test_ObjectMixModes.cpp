// Mix types and mode names of objects, the colour and luma keys and the relief.
#include "video/ObjectMixModes.h"

#include "../model/TraceLogCapture.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A playlist entry tied to its own sample, with everything not named left at zero. The entry
// points at the sample member beside it, so a copied Object would still point into the one it was
// copied from.
struct Object {
    explicit Object(uint32_t sampleFlags, uint32_t word0 = 0, uint32_t word2 = 0) {
        sample.si_Flags = sampleFlags;
        entry.ple_Sample = &sample;
        entry.ple_PictureFlags = word0;
        entry.ple_PictureFlags3 = word2;
    }
    // Returns the object itself so that several key words can be set in one chain.
    Object& Key(VideoKeyWord w, int32_t v) {
        entry.ple_VideoWords[w] = v;
        return *this;
    }
    SampleInfo sample{};
    PlayListEntry entry{};
};

// A 24-bit picture filled with one colour, given in the stored order blue, green, red. biHeight is
// positive, so the rows are bottom up; Set and At count stored rows and do not check their
// arguments.
struct Picture {
    Picture(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // Rounds each row up to a multiple of four bytes: 3 pixels take 9 bytes and get 12, 5
        // pixels take 15 and get 16.
        stride = ((w * 24 + 31) / 32) * 4;
        pixels.assign(static_cast<size_t>(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, b, g, r);
    }
    void Set(int x, int y, uint8_t b, uint8_t g, uint8_t r) {
        uint8_t* p = pixels.data() + static_cast<size_t>(stride) * y + 3 * x;
        p[0] = b, p[1] = g, p[2] = r;
    }
    std::array<uint8_t, 3> At(int x, int y) const {
        const uint8_t* p = pixels.data() + static_cast<size_t>(stride) * y + 3 * x;
        return {p[0], p[1], p[2]};
    }
    BITMAPINFOHEADER header{};
    int stride;
    std::vector<uint8_t> pixels;
};

} // namespace

TEST(ObjectMixModes, MixTypeAndModeNameFollowTheMixWords) {
    struct Case {
        uint32_t sample, word0, word2;
        int32_t type, name;
    };
    // The rows also fix which mode wins when several are set: relief goes before the blue box, and
    // so does ghost, which sits in the other word.
    const Case cases[] = {
        {SI_VIDEO, 0, 0, VIDEO_MIX_ADD, 3352},
        {SI_VIDEO, GRAPHIC_SOLID, 0, VIDEO_MIX_ALPHA, -1}, // exactly 0x400: no name
        {SI_VIDEO, GRAPHIC_ALPHA_KEYING, 0, VIDEO_MIX_ALPHA, 3350},
        {SI_VIDEO, GRAPHIC_BLUE_BOX, 0, VIDEO_MIX_COLOUR_KEY, 3345},
        {SI_PICTURE, GRAPHIC_GREEN_BOX, 0, VIDEO_MIX_COLOUR_KEY, 3346},
        {SI_VIDEO, GRAPHIC_COLOR_KEYING, 0, VIDEO_MIX_COLOUR_KEY, 3349},
        {SI_VIDEO, GRAPHIC_RELIEF | GRAPHIC_BLUE_BOX, 0, VIDEO_MIX_RELIEF, 3344},
        {SI_VIDEO, GRAPHIC_BLUE_BOX, GRAPHIC2_GHOST, VIDEO_MIX_GHOST, 3342},
        {SI_VIDEO, 0, GRAPHIC2_WATER, VIDEO_MIX_WATER, 3343},
        {SI_EFFECTLIB, GRAPHIC_BLUE_BOX, 0, VIDEO_MIX_ALPHA, -1}, // not a visual sample: no name
        {SI_WAVE, GRAPHIC_ADD_MIX, 0, VIDEO_MIX_ADD, -1},
        {SI_TITLE, 0, 0, VIDEO_MIX_ADD, -1},                  // a title is plain without relief
        {SI_TITLE, GRAPHIC_BLUE_BOX, 0, VIDEO_MIX_ALPHA, -1}, // titles key themselves
        {SI_TITLE, GRAPHIC_RELIEF, 0, VIDEO_MIX_ALPHA, 3344},
    };
    for (const Case& c : cases) {
        Object o(c.sample, c.word0, c.word2);
        EXPECT_EQ(GetObjectMixType(&o.entry), c.type)
            << std::hex << c.sample << " " << c.word0 << " " << c.word2;
        EXPECT_EQ(GetMixModeNameId(&o.entry), c.name)
            << std::hex << c.sample << " " << c.word0 << " " << c.word2;
    }
    EXPECT_EQ(GetObjectMixType(nullptr), VIDEO_MIX_ALPHA);
    EXPECT_EQ(GetMixModeNameId(nullptr), -1);
}

TEST(ObjectMixModes, BlueBoxKeepsBlueAndReplacesGrey) {
    // Upper 50 and lower 20: hi 255, lo 102.
    Picture dst(4, 2, 10, 20, 30), src(4, 2, 128, 128, 128);
    src.Set(0, 0, 255, 0, 0);   // measure 510: destination stays
    src.Set(1, 0, 200, 60, 60); // measure 280: above hi, stays
    src.Set(2, 0, 150, 50, 50); // measure 200: blended
    // The measure is twice blue less green and red, so it reaches 510 at most, and the limits are
    // percentages of that: 50% is 255 and 20% is 102. At or above the upper limit the destination
    // stays, below the lower one the source replaces it, and between them the two are blended.
    BlueKey24(dst.pixels.data(), src.pixels.data(), 4, 2, dst.stride, 50, 20, 256);
    EXPECT_EQ(dst.At(0, 0), (std::array<uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(dst.At(1, 0), (std::array<uint8_t, 3>{10, 20, 30}));
    // The source's share in 256ths, in the same integer steps as the key: 16777216 / 153 = 109655,
    // times 55 and shifted gives 92. Blue becomes (150 x 92 + 10 x 164) >> 8 = 60.
    const int64_t w = ((int64_t{1} << 24) / (255 - 102) * (255 - 200)) >> 16;
    EXPECT_EQ(dst.At(2, 0)[0], (150 * w + 10 * (256 - w)) >> 8);
    EXPECT_EQ(dst.At(3, 0), (std::array<uint8_t, 3>{128, 128, 128}));
    EXPECT_EQ(dst.At(0, 1), (std::array<uint8_t, 3>{128, 128, 128}));
}

TEST(ObjectMixModes, KeysBelowFullVolumeSaturate) {
    // d = s + (256 - v) × d >> 8 exceeds 255 for bright pictures; it must not wrap.
    for (uint32_t v : {1u, 128u, 255u}) {
        Picture dst(2, 1, 250, 250, 250), src(2, 1, 200, 200, 200), white(2, 1, 255, 255, 255);
        BlackKey24(dst.pixels.data(), white.pixels.data(), 2, 1, dst.stride, 100, 100, v); // measure 0
        EXPECT_EQ(dst.At(0, 0)[0], 255) << v;
        Picture tdst(2, 1, 250, 250, 250);
        TransparentKey24(tdst.pixels.data(), src.pixels.data(), 2, 1, tdst.stride, 0, 10, 0, 10, 0, 10, v);
        // Volume 1 gives 200 + 249 and volume 128 gives 200 + 125, both cut to 255. Volume 255
        // adds 250 >> 8 = 0 and leaves 200, so the sum is also checked where nothing is cut.
        EXPECT_EQ(tdst.At(1, 0)[2], std::min<uint32_t>(255, 200 + ((256 - v) * 250 >> 8))) << v;
    }
    Picture dst(1, 1, 9, 9, 9), src(1, 1, 1, 1, 1);
    BlueKey24(dst.pixels.data(), src.pixels.data(), 1, 1, dst.stride, 50, 20, 0);
    EXPECT_EQ(dst.At(0, 0)[0], 9); // volume 0 does nothing
}

TEST(ObjectMixModes, TransparentBoxKeysOutUpToItsMarginOfFive) {
    // With each maximum at 10 the margin reaches 15. The first pixel lies exactly on that edge and
    // is keyed out, and the black one lies on the lower edge. The second has 16 in blue alone, and
    // one channel outside the box is enough to keep the pixel.
    Picture dst(3, 1, 77, 77, 77), src(3, 1, 15, 15, 15);
    src.Set(1, 0, 16, 0, 0);
    src.Set(2, 0, 0, 0, 0);
    Object o(SI_VIDEO, GRAPHIC_COLOR_KEYING);
    o.Key(VKW_TRANSPARENT_RED_MAX, 10).Key(VKW_TRANSPARENT_GREEN_MAX, 10).Key(VKW_TRANSPARENT_BLUE_MAX, 10);
    ColourKeyMix24(&dst.header, dst.pixels.data(), &src.header, src.pixels.data(), RECT{0, 0, 3, 1}, 256,
                   &o.entry);
    EXPECT_EQ(dst.At(0, 0), (std::array<uint8_t, 3>{77, 77, 77}));
    EXPECT_EQ(dst.At(1, 0), (std::array<uint8_t, 3>{16, 0, 0}));
    EXPECT_EQ(dst.At(2, 0), (std::array<uint8_t, 3>{77, 77, 77}));
}

TEST(ObjectMixModes, ColourKeyWorksInTheRegionOnly) {
    Picture dst(4, 4, 1, 1, 1), src(4, 4, 128, 128, 128);
    Object o(SI_VIDEO, GRAPHIC_WHITE_KEYING);
    o.Key(VKW_WHITE_UPPER, 100).Key(VKW_WHITE_LOWER, 90);
    // Picture rows 1..2, columns 2..3: stored rows 1 and 2.
    ColourKeyMix24(&dst.header, dst.pixels.data(), &src.header, src.pixels.data(), RECT{2, 1, 9, 3}, 256,
                   &o.entry);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.At(x, y)[1], (x >= 2 && (y == 1 || y == 2)) ? 128 : 1) << x << "," << y;
}

TEST(ObjectMixModes, LumaKeyRefusesPicturesOfOtherSizes) {
    Object o(SI_VIDEO);
    o.Key(VKW_LUMA_LOWER, 0).Key(VKW_LUMA_UPPER, 100);
    Picture dst(8, 4, 5, 5, 5), src(8, 4, 250, 250, 250), mask(8, 4, 255, 255, 255),
        small(4, 4, 255, 255, 255);
    {
        // The capture lives in its own block, so it covers just the refused call. A mask 4 pixels
        // wide does not fit pictures of 8, and even the last pixel must keep its old value.
        modeltest::TraceLogCapture log;
        LumaKeyMix24(&dst.header, dst.pixels.data(), &src.header, src.pixels.data(), &small.header,
                     small.pixels.data(), &o.entry);
        EXPECT_EQ(dst.At(7, 3)[0], 5);
        EXPECT_TRUE(log.Has("LumaKeyMix24 ERROR"));
    }
    mask.Set(1, 0, 0, 0, 0);
    mask.Set(2, 0, 128, 128, 128);
    LumaKeyMix24(&dst.header, dst.pixels.data(), &src.header, src.pixels.data(), &mask.header,
                 mask.pixels.data(), &o.entry);
    // Scales the sum of a mask pixel's three channels, 0 to 765, to a weight of 0 to 255 without
    // dividing for each pixel. 16777216 / 765 is cut to 21931.
    const int64_t k = (65536 / 256) * 65536 / 765;
    const int64_t full = (765 * k) >> 16; // 255: a white mask still blends by one step
    // The weight is 255 and not 256, so one part of the destination remains: (5 x 1 + 250 x 255)
    // >> 8 = 249, not 250.
    EXPECT_EQ(dst.At(0, 0)[0], (5 * (256 - full) + full * 250) >> 8);
    EXPECT_EQ(dst.At(1, 0)[0], 5); // black mask: the destination stays
    // Grey 128 sums to 384 and gives the weight 128, so the result is (5 x 128 + 250 x 128) >> 8 =
    // 127, rounded down.
    const int64_t w = (384 * k) >> 16;
    EXPECT_EQ(dst.At(2, 0)[0], (5 * (256 - w) + w * 250) >> 8);
}

TEST(ObjectMixModes, ReliefOfAFlatSourceLightsAllButTheFirstRow) {
    Picture dst(5, 4, 100, 150, 250), src(5, 4, 100, 100, 100);
    // A flat source at threshold 0 adds 25 to each channel from the second stored row on. Red
    // would go from 250 to 275 and has to stop at 255.
    CReliefEff(0, 2, 2, 2).Apply(dst.pixels.data(), dst.stride, src.pixels.data(), src.stride, 5, 4);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(dst.At(x, 0), (std::array<uint8_t, 3>{100, 150, 250}));
        for (int y = 1; y < 4; ++y)
            EXPECT_EQ(dst.At(x, y), (std::array<uint8_t, 3>{125, 175, 255})) << x << "," << y;
    }
    // Below the threshold each row takes the destination row above it: nothing changes.
    Picture same(5, 4, 100, 150, 250);
    // Needs a fresh picture, because the first call has already lightened dst. Copying from the
    // row above is invisible here, since all rows of the destination are the same.
    CReliefEff(1000, 2, 2, 2).Apply(same.pixels.data(), same.stride, src.pixels.data(), src.stride, 5, 4);
    EXPECT_EQ(same.At(3, 3), (std::array<uint8_t, 3>{100, 150, 250}));
}
