// The user's arrangement as the engine reads it: emotion markers reported with their emotion
// (names beyond the emotions taken modulo), first and last marks, the music a span keeps, the
// positions converted between the rates; and the length question of a new emotion.
#include "wizards/composer/ComposerUserSide.h"

#include "../StyleFixture.h"
#include "ShownMessages.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "wizards/composer/ComposerMarkers.h"
#include "wizards/composer/ComposerStyles.h"

#include <cstring>

namespace {

using styletest::kRate;

class ComposerUserSideTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        a = NewArrangement();
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 6; ++i) {
            SECAEmotion* e = new SECAEmotion;
            e->index = static_cast<int16_t>(i);
            std::snprintf(e->name, sizeof e->name, "E%d", i);
            style.emotions.AddTail(e);
        }
    }
    void TearDown() override {
        FreeStyleContents(style);
        StyleTest::TearDown();
    }
    void Mark(const char* name, int seconds) {
        const MarkerDescriptor d{seconds * kRate, seconds * kRate, 0x7FFF, -0x8000, name};
        NewCursorEntry(a, MT_EMOTION, &d, nullptr);
    }
    ProjektInfo* a = nullptr;
    SECAStyle style;
};

TEST_F(ComposerUserSideTest, MarkersAreReportedWithTheirEmotions) {
    Mark("7", 10);
    Mark("abc", 20);
    Mark("-1", 40);
    SECAMarkerInfo info;
    int32_t position = -1;
    EXPECT_EQ(NextUserEmotionMarker(a, nullptr, 0, true, &info, position), 4);
    ASSERT_EQ(NextUserEmotionMarker(a, &style, 44100, true, &info, position), 0);
    EXPECT_EQ(position, 10 * kRate);
    EXPECT_EQ(info.position, 10 * 44100);
    EXPECT_STREQ(info.emotion->name, "E1"); // 7 of six emotions
    EXPECT_TRUE(info.isFirst);
    EXPECT_FALSE(info.isLast);
    SECAMarkerInfo second;
    ASSERT_EQ(NextUserEmotionMarker(a, &style, 0, true, &second, position), 0);
    EXPECT_STREQ(second.emotion->name, "E0");
    EXPECT_FALSE(second.isFirst);
    // Music that stays: a composed object not selected in the span, unless everything varies.
    PlayListEntry* music = Clip(a, 4, 25 * kRate, 35 * kRate, &audio);
    music->ple_Flags2 |= PLE2_COMPOSED_MUSIC;
    int32_t again = 10 * kRate;
    SECAMarkerInfo kept;
    ASSERT_EQ(NextUserEmotionMarker(a, &style, 0, false, &kept, again), 0);
    EXPECT_TRUE(kept.hasMusic);
    again = 10 * kRate;
    ASSERT_EQ(NextUserEmotionMarker(a, &style, 0, true, &kept, again), 0);
    EXPECT_FALSE(kept.hasMusic);
    music->ple_Flags |= PLE_SELECTED;
    again = 10 * kRate;
    ASSERT_EQ(NextUserEmotionMarker(a, &style, 0, false, &kept, again), 0);
    EXPECT_FALSE(kept.hasMusic);
    SECAMarkerInfo last;
    ASSERT_EQ(NextUserEmotionMarker(a, &style, 0, true, &last, position), 0);
    EXPECT_TRUE(last.isLast);
    EXPECT_EQ(NextUserEmotionMarker(a, &style, 0, true, &last, position), 1);

    EXPECT_EQ(UserToStylePosition(48001, 48000, 44100), 44101);
    EXPECT_EQ(StyleToUserPosition(44101, 48000, 44100), 48001);
    EXPECT_EQ(StyleToUserPosition(-5, 48000, 44100), -5);
    EXPECT_EQ(UserToStylePosition(100, 0, 44100), 100);
}

TEST_F(ComposerUserSideTest, LengthQuestion) {
    struct Display {
        double seconds, value;
        unsigned unit;
    } displays[] = {{60, 1.0, 6353}, {90, 1.5, 6354}, {45, 45.0, 6352}, {59.9, 59.9, 6352}};
    for (const Display& d : displays) {
        double v = 0;
        unsigned u = 0;
        EmotionLengthForDisplay(d.seconds, &v, &u);
        EXPECT_DOUBLE_EQ(v, d.value) << d.seconds;
        EXPECT_EQ(u, d.unit) << d.seconds;
    }

    SStyleInfo s;
    s.tempo = 0; // lengths at 90 beats per minute
    std::strcpy(s.emotions[0].base, "E0");
    std::strcpy(s.emotions[1].base, "E1");
    s.limits[0] = {45, 90}; // 30 s to 60 s at 90 bpm
    s.limits[1] = {45, 90};
    SECAEmotion* e = style.emotions.GetHead();
    CopyField(e->caption, "Calme");
    Mark("0", 10);
    ASSERT_EQ(SetRangeMarkers(a, 0, 500 * kRate), 1);
    MoveRangeStartMarker(a, 20 * kRate, 10, 0); // 10 s after the previous emotion: too short
    ASSERT_EQ(GetRangeStartPos(a), 20 * kRate);
    testsupport::ShownMessages shown;
    shown.answer = 1;
    int32_t position = -1;
    CheckEmotionLength(a, &s, e, 300 * kRate, position);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("L'ambiance Calme se trouve en dehors de la plage recommandée, entre 30.0 "
                                  "secondes et 1.0 minute."),
              std::string::npos)
        << shown.texts[0];
    EXPECT_EQ(position, 40 * kRate); // the previous emotion's shortest span
    // "Non": the length is accepted, the position stays.
    shown.answer = 2;
    position = -1;
    CheckEmotionLength(a, &s, e, 300 * kRate, position);
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(e->durationAccepted);
    // Within the recommendation, or within two seconds of a marker: nothing asked.
    shown.texts.clear();
    MoveRangeStartMarker(a, 50 * kRate, 10, 0);
    CheckEmotionLength(a, &s, e, 300 * kRate, position);
    MoveRangeStartMarker(a, 11 * kRate, 10, 0);
    CheckEmotionLength(a, &s, e, 300 * kRate, position);
    EXPECT_TRUE(shown.texts.empty());
    // A previous marker named beyond the emotions takes its limits modulo their count.
    Mark("13", 60); // emotion 13 % 2 = 1
    MoveRangeStartMarker(a, 75 * kRate, 10, 0);
    ASSERT_EQ(GetRangeStartPos(a), 75 * kRate);
    shown.answer = 1;
    CheckEmotionLength(a, &s, e, 300 * kRate, position);
    EXPECT_EQ(position, 90 * kRate) << shown.texts.size();
}

} // namespace

// A START linked to its END drags the END along to the right and stops where the END meets the
// arrangement's end (the range keeps its width); the composer's own moves leave the END alone
// and reach any place of the arrangement.
TEST_F(ComposerUserSideTest, TheStartMarkerPassesTheLinkedRangeOnlyWithoutItsEnd) {
    ASSERT_EQ(SetRangeMarkers(a, 0, 500 * kRate), 1);
    ASSERT_EQ(GetEndOfStart(a, GetRangeStartMarker(a)), FindCursorEntry(a, MT_END, nullptr));
    struct Move {
        int32_t to;
        uint32_t flags;
        int32_t start, end; // seconds after the move
    } moves[] = {{50, 0, 50, 550},
                 {300, 0, 100, 600},
                 {300, MCE_NO_LINKED, 300, 600},
                 {599, MCE_NO_LINKED, 599, 600},
                 {20, MCE_NO_LINKED, 20, 600}};
    for (const Move& m : moves) {
        ASSERT_EQ(MoveRangeStartMarker(a, m.to * kRate, 10, m.flags), 1);
        EXPECT_EQ(GetRangeStartPos(a), m.start * kRate) << m.to << " " << m.flags;
        EXPECT_EQ(GetRangeEndPos(a), m.end * kRate) << m.to << " " << m.flags;
    }
}
