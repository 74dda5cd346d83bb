// The style arrangement as the engine reads it, on a real arrangement: emotion markers, tracks
// from index -1 on, the objects of a group, and the dominant group of a span, whose ties fall
// by the framework map's walk (17 buckets, each from the entry added last).
#include "wizards/composer/ComposerStyleSide.h"

#include "../StyleFixture.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"

#include <cstring>

namespace {

using styletest::kRate;

class ComposerStyleSideTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        style = NewArrangement(3);
        ASSERT_NE(style, nullptr);
        Mark("e{Calme,4,64}", 0);
        Mark("b", 10 * kRate);
        Mark("e{Calme}", 20 * kRate);
    }
    void Mark(const char* name, int32_t position) {
        const MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        NewCursorEntry(style, MT_EMOTION, &d, nullptr);
    }
    PlayListEntry* Loop(int track, int32_t start, int32_t end, int32_t group) {
        PlayListEntry* o = Clip(style, track, start, end, &audio);
        o->ple_Group = group;
        return o;
    }
    ProjektInfo* style = nullptr;
};

TEST_F(ComposerStyleSideTest, MarkersTracksAndGroupObjects) {
    EXPECT_DOUBLE_EQ(StyleArrangementTempo(nullptr), 125.0);
    int32_t position = -1;
    SECAVIPMarker m;
    ASSERT_TRUE(NextStyleMarker(style, position, &m));
    EXPECT_STREQ(m.name, "e{Calme,4,64}");
    ASSERT_TRUE(NextStyleMarker(style, position, &m));
    EXPECT_EQ(m.position, 10 * kRate);
    EXPECT_EQ(position, 10 * kRate);
    ASSERT_TRUE(NextStyleMarker(style, position, &m));
    EXPECT_FALSE(NextStyleMarker(style, position, &m));

    std::strcpy(modelwalk::NextTrack(modelwalk::FirstTrack(style))->si_Name, "SO_Piano");
    SECATrack t;
    t.index = -1;
    ASSERT_TRUE(NextStyleTrack(style, &t));
    EXPECT_EQ(t.index, 0);
    ASSERT_TRUE(NextStyleTrack(style, &t));
    EXPECT_EQ(t.index, 1);
    EXPECT_STREQ(t.name, "SO_Piano");
    EXPECT_EQ(t.sampleRate, kRate);
    ASSERT_TRUE(NextStyleTrack(style, &t));
    EXPECT_FALSE(NextStyleTrack(style, &t));

    Loop(0, 0, 5 * kRate, 3);
    Loop(1, 2 * kRate, 6 * kRate, 3);
    Loop(1, 7 * kRate, 9 * kRate, 4);
    EXPECT_EQ(CountStyleGroupObjects(style, 3), 2);
    SECALoop loop;
    int32_t ordinal = 1, track = -1;
    ASSERT_TRUE(NextStyleGroupObject(style, 96, 3, &loop, ordinal, track));
    EXPECT_EQ(ordinal, 2);
    EXPECT_EQ(track, 1);
    EXPECT_EQ(loop.index, 1); // running index over all objects
    EXPECT_EQ(loop.start, 2 * kRate);
    EXPECT_EQ(loop.tempo, 96); // no source: the style's tempo
    EXPECT_FALSE(NextStyleGroupObject(style, 96, 3, &loop, ordinal, track));
}

TEST_F(ComposerStyleSideTest, DominantGroupAndItsTies) {
    // Equal groups 16 and 17 share a bucket: the one added first is walked last and wins.
    Loop(0, 0, 10 * kRate, 16);
    Loop(1, 0, 10 * kRate, 17);
    int32_t position = 0, group = -1;
    ASSERT_TRUE(DominantGroup(style, position, group));
    EXPECT_EQ(group, 16);
    EXPECT_EQ(position, 10 * kRate);
    // The group given is never chosen, even alone.
    position = 0;
    group = 16;
    ASSERT_TRUE(DominantGroup(style, position, group));
    EXPECT_EQ(group, 17);

    ProjektInfo* other = NewArrangement(3);
    const MarkerDescriptor d{10 * kRate, 10 * kRate, 0x7FFF, -0x8000, "b"};
    NewCursorEntry(other, MT_EMOTION, &d, nullptr);
    Clip(other, 0, 0, 10 * kRate, &audio)->ple_Group = 17;
    Clip(other, 1, 0, 10 * kRate, &audio)->ple_Group = 16;
    position = 0;
    group = -1;
    ASSERT_TRUE(DominantGroup(other, position, group));
    EXPECT_EQ(group, 17);
    // Group 1 (bucket 0) before 16 (bucket 1): 16 is met last.
    Clip(other, 2, 0, 10 * kRate, &audio)->ple_Group = 1;
    position = 0;
    group = 17;
    ASSERT_TRUE(DominantGroup(other, position, group));
    EXPECT_EQ(group, 16);
    // A choice needs the length and the count: two short loops of group 5, walked first, keep
    // the longer single loops walked after them out.
    position = 0;
    group = -1;
    Clip(other, 2, 0, 2 * kRate, &audio)->ple_Group = 5;
    Clip(other, 2, 2 * kRate, 4 * kRate, &audio)->ple_Group = 5;
    ASSERT_TRUE(DominantGroup(other, position, group));
    EXPECT_EQ(group, 5);

    // No emotion marker after the position: nothing, and the position becomes 0.
    position = 25 * kRate;
    group = -1;
    EXPECT_FALSE(DominantGroup(style, position, group));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(group, -1);
    // A span without objects: nothing chosen, the position still moves on.
    position = 10 * kRate;
    EXPECT_FALSE(DominantGroup(style, position, group));
    EXPECT_EQ(position, 20 * kRate);
}

} // namespace
