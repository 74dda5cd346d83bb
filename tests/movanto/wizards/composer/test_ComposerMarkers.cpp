// The emotion markers on a real arrangement: placing renames a marker within two seconds, the
// end of the emotions never moves back, removing the second-to-last removes the last, captions
// and colours for the marker drawing, and emotion indexes of odd names.
#include "wizards/composer/ComposerMarkers.h"

#include "../StyleFixture.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"

#include <string>
#include <vector>

namespace {

using styletest::kRate;

class ComposerMarkersTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        arrangement = NewArrangement();
        ASSERT_NE(arrangement, nullptr);
        ResetEmotionMarkerTables();
    }
    // The emotion markers as "name@seconds".
    std::vector<std::string> Emotions() {
        std::vector<std::string> out;
        for (auto* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m;
             m = CountedListNext(m))
            if (m->mle_Type == MT_EMOTION)
                out.push_back(std::string(m->mle_Name) + "@" + std::to_string(m->mle_StartSample / kRate));
        return out;
    }
    ProjektInfo* arrangement = nullptr;
};

TEST_F(ComposerMarkersTest, PlacingAndRemoving) {
    using V = std::vector<std::string>;
    PlaceEmotionMarker(arrangement, 0, 0, 60 * kRate, 10 * kRate);
    EXPECT_EQ(Emotions(), (V{"0@10", "-1@60"}));
    PlaceEmotionMarker(arrangement, 2, 0, 60 * kRate, 30 * kRate);
    EXPECT_EQ(Emotions(), (V{"0@10", "2@30", "-1@60"}));
    // Within two seconds of an emotion: renamed, not added.
    PlaceEmotionMarker(arrangement, 1, 0, 60 * kRate, 31 * kRate);
    EXPECT_EQ(Emotions(), (V{"0@10", "1@30", "-1@60"}));
    // A range end before the old end keeps the old end.
    PlaceEmotionMarker(arrangement, 3, 0, 45 * kRate, 40 * kRate);
    EXPECT_EQ(Emotions(), (V{"0@10", "1@30", "3@40", "-1@60"}));
    // Near the end of the emotions no emotion is added: the marker placed there closes them.
    PlaceEmotionMarker(arrangement, 4, 0, 60 * kRate, 59 * kRate);
    EXPECT_EQ(Emotions(), (V{"0@10", "1@30", "3@40", "-1@59"}));
    for (auto* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == MT_EMOTION)
            EXPECT_EQ(m->mle_Flags & 0x3u, IsEmotionEndMarker(m) ? 0x3u : 0x1u) << m->mle_Name;

    // The colours go round the table by the number of emotion markers before each.
    const COLORREF twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SetEmotionMarkerColourTable(twelve, 12);
    EXPECT_EQ(GetEmotionMarkerColourCount(), 10);
    SetEmotionMarkerColourTable(twelve, 3);
    std::vector<COLORREF> colours;
    for (auto* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == MT_EMOTION) {
            COLORREF c = 0;
            EXPECT_TRUE(GetEmotionMarkerColour(m, arrangement, &c));
            colours.push_back(c);
        }
    EXPECT_EQ(colours, (std::vector<COLORREF>{1, 2, 3, 1}));

    // Inside the range only while the composer is open.
    EXPECT_FALSE(IsInEmotionRange(arrangement, 20 * kRate));
    SetEmotionMarkersShown(true);
    EXPECT_TRUE(IsInEmotionRange(arrangement, 20 * kRate));
    EXPECT_TRUE(IsInEmotionRange(arrangement, 59 * kRate));
    EXPECT_FALSE(IsInEmotionRange(arrangement, 60 * kRate));
    EXPECT_FALSE(IsInEmotionRange(arrangement, 9 * kRate));
    SetEmotionMarkersShown(false);

    // Removing: the latest marker before the position goes; with one left it goes as well.
    EXPECT_TRUE(RemoveEmotionMarkerNear(arrangement, 35 * kRate));
    EXPECT_EQ(Emotions(), (V{"0@10", "3@40", "-1@59"}));
    EXPECT_TRUE(RemoveEmotionMarkerNear(arrangement, 45 * kRate));
    EXPECT_EQ(Emotions(), (V{"0@10", "-1@59"}));
    EXPECT_TRUE(RemoveEmotionMarkerNear(arrangement, 12 * kRate));
    EXPECT_EQ(Emotions(), V{});
    EXPECT_FALSE(RemoveEmotionMarkerNear(arrangement, 12 * kRate));

    PlaceEmotionMarker(arrangement, 0, 0, 60 * kRate, 10 * kRate);
    RemoveAllEmotionMarkers(arrangement);
    EXPECT_EQ(Emotions(), V{});
}

TEST(ComposerMarkerNames, CaptionsAndIndexes) {
    ResetEmotionMarkerTables();
    SetEmotionMarkerCaptions({"Calme", "", "Joie"});
    struct Case {
        const char* name;
        bool result;
        const char* text;
    } cases[] = {
        {"0", true, "Calme"},      {"2", true, "Joie"}, {"1", false, "untouched"},
        {"3", false, "untouched"}, {"-1", false, ""},   {"x", true, "Calme"},
    };
    for (const Case& c : cases) {
        char buffer[32] = "untouched";
        EXPECT_EQ(GetEmotionMarkerCaption(c.name, 29, buffer, sizeof buffer), c.result) << c.name;
        EXPECT_STREQ(buffer, c.text) << c.name;
    }
    char tiny[4] = "abc";
    EXPECT_FALSE(GetEmotionMarkerCaption("0", 29, tiny, sizeof tiny)); // does not fit
    EXPECT_STREQ(tiny, "abc");

    struct Index {
        const char* name;
        int count, want;
    } indexes[] = {{"7", 6, 1},   {"5", 6, 5},           {"-1", 6, 0}, {"abc", 6, 0},
                   {"12x", 5, 2}, {"99999999999", 6, 3}, {"3", 0, 3}};
    for (const Index& i : indexes)
        EXPECT_EQ(EmotionIndexOfName(i.name, i.count), i.want) << i.name;
}

} // namespace
