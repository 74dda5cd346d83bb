// The stream format the component is told, by disc type and the encoder's report.
#include "disc/DiscContentFormat.h"
#include "disc/DiscTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how FillContentFormat turns an encoder report, a disc type and a still flag into the
// component's record, and how AspectOfContentFormat reads an aspect back out of such a record. Pal
// supplies a report that the tests then alter field by field, and Asked supplies the record as it
// comes in. Disc types 0 and 3 give layout 0, which holds small codes; type 12 gives layout 1,
// which holds the real width and ratio.
TEncoderFormat Pal(int32_t w, int32_t h, double aspect, uint32_t codec) {
    TEncoderFormat e{};
    e.streamKind = 0x2000000u;
    e.width = w;
    e.height = h;
    e.rate = 25.0;
    e.aspect = aspect;
    e.formatTag = 0x2000;
    e.sampleRate = 48000;
    e.bits = 16;
    e.audioCodec = codec;
    return e;
}

// The values 7 and 9 are markers: filling the record must leave the kept words as they came in.
// cbSize has to match the record, or the filling is refused.
TContentFormat Asked() {
    TContentFormat r{};
    r.cbSize = sizeof r;
    r.kept[0] = 7;
    r.kept[2] = 9;
    return r;
}

TEST(DiscContentFormat, TheClassicLayoutByFrameSizeAspectAndAudio) {
    struct Case {
        int32_t w, h;
        double aspect;
        uint32_t codec;
        HRESULT result;
        uint32_t frameSize, aspectCode, audioFormat;
    } cases[] = {
        {720, 576, 16.0 / 9.0, 4, S_OK, 0, 0, 3},  {704, 480, 4.0 / 3.0, 3, S_OK, 1, 1, 0},
        {352, 576, 4.0 / 3.0, 2, S_OK, 2, 1, 2},   {352, 288, 4.0 / 3.0, 2, S_OK, 3, 1, 2},
        {720, 540, 16.0 / 9.0, 2, S_OK, 0, 0, 2},  // no standard size: full DVD size
        {720, 576, 4.0 / 3.0, 0, E_FAIL, 0, 1, 2}, // unknown audio on a DVD fails
    };
    // The fields are compared in the failing row too: with audio codec 0 the call returns E_FAIL,
    // yet the record carries frame size 0, aspect 1 and audio format 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " codec " << c.codec);
        TContentFormat r = Asked();
        EXPECT_EQ(FillContentFormat(&r, Pal(c.w, c.h, c.aspect, c.codec), 0, false), c.result);
        EXPECT_EQ(r.layout, 0);
        EXPECT_EQ(r.frameSize, c.frameSize);
        EXPECT_EQ(r.aspect, c.aspectCode);
        EXPECT_EQ(r.audioFormat, c.audioFormat);
        EXPECT_EQ(r.kept[0], 7u);
        EXPECT_EQ(r.kept[2], 9u);
    }
    TContentFormat r = Asked();
    TEncoderFormat hi = Pal(720, 576, 16.0 / 9.0, 4);
    hi.sampleRate = 96000;
    ASSERT_EQ(FillContentFormat(&r, hi, 3, false), S_OK);
    EXPECT_EQ(r.highSampleRate, 1u);
    EXPECT_EQ(r.bitrateType, 1u); // VBR value 0
    // The same record is filled again, so the high sample rate flag set by 96000 must be cleared
    // and not merely left unset.
    hi.sampleRate = 44100;
    ASSERT_EQ(FillContentFormat(&r, hi, 3, false), S_OK);
    EXPECT_EQ(r.highSampleRate, 0u);
}

TEST(DiscContentFormat, TheExtendedLayoutAndStills) {
    TContentFormat r = Asked();
    // Audio codec 0, which fails in the classic layout, is accepted here and reported as no audio.
    TEncoderFormat e = Pal(1920, 1080, 16.0 / 9.0, 0);
    ASSERT_EQ(FillContentFormat(&r, e, 12, false), S_OK);
    EXPECT_EQ(r.layout, 1);
    EXPECT_EQ(r.genEncoderType, 1u);
    EXPECT_EQ(r.genAudioFormat, 1u); // no audio
    EXPECT_EQ(r.width, 1920u);
    EXPECT_FLOAT_EQ(r.aspectRatio, 16.0f / 9.0f);
    e.streamKind = 0x1234u;
    EXPECT_EQ(FillContentFormat(&r, e, 12, false), E_FAIL);
    e.streamKind = 32u;
    e.audioCodec = 9;
    EXPECT_EQ(FillContentFormat(&r, e, 8, false), E_FAIL);

    // A still takes the aspect the component asked for.
    TContentFormat wide = Asked();
    // Aspect code 0 means 16:9 and the picture is 4:3. The result stays 0, where a moving picture
    // of this shape would get 1.
    wide.aspect = 0;
    wide.frameSize = 1; // not all zero: the component asked for 16:9
    ASSERT_EQ(FillContentFormat(&wide, Pal(720, 576, 4.0 / 3.0, 2), 0, true), S_OK);
    EXPECT_EQ(wide.aspect, 0u);
    EXPECT_EQ(wide.audioWord, 2u);
    TContentFormat bad = Asked();
    bad.cbSize = 100;
    EXPECT_EQ(FillContentFormat(&bad, e, 0, false), E_FAIL);
}

TEST(DiscContentFormat, TheAskedAspect) {
    EXPECT_DOUBLE_EQ(AspectOfContentFormat(nullptr), 4.0 / 3.0);
    TContentFormat r{};
    r.cbSize = sizeof r;
    EXPECT_DOUBLE_EQ(AspectOfContentFormat(&r), 4.0 / 3.0); // all zero
    // Aspect code 0 counts as 16:9 only once something else in the record is set; an all-zero
    // record reads as 4:3.
    r.frameSize = 2;
    EXPECT_DOUBLE_EQ(AspectOfContentFormat(&r), 16.0 / 9.0);
    r.aspect = 1;
    EXPECT_DOUBLE_EQ(AspectOfContentFormat(&r), 4.0 / 3.0);
    // In layout 1 the ratio is taken from aspectRatio, and the aspect code still standing at 1 is
    // ignored.
    r.layout = 1;
    r.aspectRatio = 2.35f;
    EXPECT_NEAR(AspectOfContentFormat(&r), 2.35, 1e-6);
}

TEST(DiscContentFormat, WithoutAModuleTheNormIsTheProgramsDefault) {
    ResetDiscTypes();
    const int32_t norm = GetCurrentVideoNorm();
    // The default may be either norm, so the test only holds it to the two valid values.
    EXPECT_TRUE(norm == 0 || norm == 1);
}

} // namespace
