// The frames drawn for the disc-maker component: the frame's size at the arrangement's aspect
// (multiples of 4) and its placement in the target, and the refusal of targets too small.
#include "disc/DiscChapters.h"
#include "disc/DiscPreview.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownFrame, SizedToTheAspectAndCentred) {
    struct Case {
        RECT target;
        double aspect;
        int32_t width, height;
        RECT placed, part;
    } cases[] = {
        // Wider than 16:9: the height decides; 4 pixels of border at the left, the middle rows.
        {{0, 0, 101, 50}, 16.0 / 9.0, 92, 52, {4, 0, 96, 50}, {0, 1, 92, 51}},
        // Taller than 4:3: the width decides, the frame sits in the middle rows.
        {{0, 0, 160, 200}, 4.0 / 3.0, 160, 120, {0, 40, 160, 160}, {0, 0, 160, 120}},
        // Exactly the aspect, sizes already multiples of 4.
        {{10, 20, 170, 140}, 4.0 / 3.0, 160, 120, {10, 20, 170, 140}, {0, 0, 160, 120}},
        // A negative corner is moved to 0 keeping the size.
        {{-8, -4, 152, 116}, 4.0 / 3.0, 160, 120, {0, 0, 160, 120}, {0, 0, 160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.right);
        TShownFrameLayout l{};
        ASSERT_TRUE(LayoutShownFrame(c.target.left, c.target.top, c.target.right, c.target.bottom, c.aspect, &l));
        EXPECT_EQ(l.frameWidth, c.width);
        EXPECT_EQ(l.frameHeight, c.height);
        EXPECT_EQ(l.target.left, c.placed.left);
        EXPECT_EQ(l.target.top, c.placed.top);
        EXPECT_EQ(l.target.right, c.placed.right);
        EXPECT_EQ(l.target.bottom, c.placed.bottom);
        EXPECT_EQ(l.source.left, c.part.left);
        EXPECT_EQ(l.source.top, c.part.top);
        EXPECT_EQ(l.source.right, c.part.right);
        EXPECT_EQ(l.source.bottom, c.part.bottom);
    }
    TShownFrameLayout l{};
    for (RECT small : {RECT{0, 0, 1, 50}, RECT{0, 0, 50, 1}, RECT{10, 10, 5, 40}})
        EXPECT_FALSE(LayoutShownFrame(small.left, small.top, small.right, small.bottom, 1.5, &l));
    EXPECT_FALSE(LayoutShownFrame(0, 0, 100, 100, 0.0, &l));
    TFrameRequest request{};
    request.right = request.bottom = 100;
    EXPECT_EQ(CBShowFrame(nullptr, &request), 1);
}

TEST(DiscTime, TicksAndSamples) {
    TDiscTime t{};
    SamplesToDiscTime(&t, 44100, nullptr);
    EXPECT_EQ(t.value, 44100); // no rate: unchanged
    EXPECT_EQ(DiscTimeToSamples(TDiscTime{0, 0, 48000}, nullptr), 44100);
    EXPECT_EQ(DiscTimeToSamples(TDiscTime{1, 0, 1234}, nullptr), 1234);
}

} // namespace
