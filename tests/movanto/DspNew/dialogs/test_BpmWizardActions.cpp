// The BPM and bar wizard's actions on a real arrangement: the cut at the bars (names, group,
// flags, colours, the ratio question), the bar grid offset, the object move, the length range,
// and the tempo given to the arrangement.
#include "../../objects/ObjectsFixture.h"

#include "DspNew/BeatMarkers.h"
#include "DspNew/BpmTools.h"
#include "DspNew/dialogs/BpmWizardActions.h"
#include "model/PlayListEntry.h"

#include <win32/messagebox.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using objectstest::ObjectsTest;
using namespace bpm;

// The length is divided by the rate and cut to whole seconds before it is compared with 15 and
// 600. So 601 * 44100 - 1 samples still count as 600 and pass, while 15 * 44100 - 1 count as 14
// and fail. A rate of 0 is refused.
TEST(BpmWizardRules, TheLengthRangeIsInWholeSeconds) {
    const struct {
        int32_t length, rate;
        bool ok;
    } cases[] = {{15 * 44100, 44100, true},   {600 * 44100, 44100, true},     {15 * 44100 - 1, 44100, false},
                 {601 * 44100, 44100, false}, {601 * 44100 - 1, 44100, true}, {1000, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(WizardLengthAccepted(c.length, c.rate), c.ok) << c.length << " at " << c.rate;
}

// The suffix is a space, R and at least three digits. The 29-character base is cut to 24, which
// with the 5 of " R003" makes 29 again. An empty base keeps the leading space, and piece 1000
// simply takes a fourth digit.
TEST(BpmWizardRules, PieceNamesFitTwentyNineCharacters) {
    const struct {
        const char* base;
        int32_t piece;
        const char* name;
    } cases[] = {{"Drums", 1, "Drums R001"},
                 {"abcdefghijklmnopqrstuvwxyzABC", 3, "abcdefghijklmnopqrstuvwx R003"},
                 {"", 12, " R012"},
                 {"Loop", 1000, "Loop R1000"}};
    for (const auto& c : cases)
        EXPECT_EQ(SplitPieceName(c.base, c.piece), c.name) << c.base;
}

class BpmWizardActions : public ObjectsTest {
protected:
    // The fixture's own set-up runs first. The state behind Bpm() is shared by all tests, so it is
    // reset before the grid rate and the beats per bar are set.
    void SetUp() override {
        ObjectsTest::SetUp();
        ResetBpmWrapper();
        ClearAnalysisResult();
        Bpm().gridRate = 48000;
        Bpm().beatsPerBar = 4;
    }
};

TEST_F(BpmWizardActions, TheNearestBarLineOfTheGrid) {
    // 120 BPM at 48000 Hz: bars of 96000 samples; the arrangement holds bar lines 0 to 384000.
    ProjektInfo* a = NewArrangement(1, 480000);
    ProjektInfo* p = MemoryWave(1000, 1);
    // The offset is what must be added to x to reach the nearest bar line. 140000 is 44000 past
    // 96000 but 52000 short of 192000, so it goes back. Positions before 0 or beyond the last line
    // at 384000 give 0 instead of being pulled to the edge.
    const struct {
        int32_t x, offset;
    } cases[] = {{96001, -1},     {95999, 1},       {96000, 0},  {0, 0},
                 {100000, -4000}, {140000, -44000}, {384001, 0}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestBarOffset(p, a, c.x, 120.0, nullptr, nullptr), c.offset) << c.x;
    // The last two parameters are optional, as the null pointers above show. Here they return the
    // position of the line found, 192000, and the bar length: 4 beats of 24000 samples.
    int32_t bar = 0, length = 0;
    EXPECT_EQ(NearestBarOffset(p, a, 190000, 120.0, &bar, &length), 2000);
    EXPECT_EQ(bar, 192000);
    EXPECT_EQ(length, 96000);
    // A bar length cannot be computed from a tempo or grid rate of 0. The result is then 0, the
    // same value as for a position already on a bar line, so the return value alone does not tell
    // the two apart.
    EXPECT_EQ(NearestBarOffset(p, a, 190000, 0.0, nullptr, nullptr), 0) << "tempo 0";
    Bpm().gridRate = 0;
    EXPECT_EQ(NearestBarOffset(p, a, 190000, 120.0, nullptr, nullptr), 0) << "grid rate 0";
    EXPECT_EQ(NearestBarOffset(nullptr, a, 190000, 120.0, nullptr, nullptr), 0);
}

TEST_F(BpmWizardActions, ShiftingKeepsTheObjectInsideTheArrangement) {
    ProjektInfo* a = NewArrangement(1, 10000);
    PlayListEntry* o = AddObject(a, 0, 500, 1500);
    // 500 - 1000 would start at -500. The object is placed at 0 instead and loses its first 500
    // source samples, so the rest still sounds at the shifted time and ends at 1500 - 1000 = 500.
    ShiftObject(a, o, -1000, false);
    EXPECT_EQ(o->ple_StartZeit, 0);
    EXPECT_EQ(o->ple_StartSample, 500);
    EXPECT_EQ(o->ple_EndZeit, 500);
    PlayListEntry* late = AddObject(a, 0, 9000, 9800);
    // The shift would give 9500 to 10300. Without leave to grow, the end is cut at the
    // arrangement's 10000, and of the 800 source samples 500 remain.
    ShiftObject(a, late, 500, false);
    EXPECT_EQ(late->ple_EndZeit, 10000);
    EXPECT_EQ(late->ple_EndSample, 500);
    // With the last argument true the arrangement grows instead: the object moves from 9500 to
    // 10000, its 500 samples stay whole, and the new size is 10500.
    ShiftObject(a, late, 500, true);
    EXPECT_EQ(a->pi_Size, 10500);
}

// A 10 s wave with bars every 2 s from 1 s (DSP bar markers), placed at 48000 on track 0 of an
// arrangement at 120 BPM.
struct Scene {
    ProjektInfo* a;
    ProjektInfo* p;
    PlayListEntry* o;
};

TEST_F(BpmWizardActions, TheObjectIsCutAtItsBarsIntoOneGroup) {
    ProjektInfo* a = NewArrangement(1, 48000 * 60);
    a->pi_BPM = 120.0;
    ProjektInfo* p = MemoryWave(48000 * 10, 1, 16, "Drums.wav");
    p->pi_Periods = 48000;
    ASSERT_TRUE(p);
    for (int32_t bar : {48000, 144000, 240000})
        ASSERT_TRUE(AddBeatMarker(p, bar, 3));
    // A marker of another kind between two bars. It must not cause a cut, and the expected starts
    // indeed have none at 96000 + 24000 = 120000.
    AddBeatMarker(p, 96000, 2);
    PlayListEntry* o = Place(a, p, 0, 48000);
    ASSERT_TRUE(o);
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "Drums");
    o->ple_Group = 7;
    // The object plays source 24000 to 312000: the three bars lie inside it.
    o->ple_StartSample = 24000;
    o->ple_EndSample = 312000;
    // The timeline length has to match the source range, 312000 - 24000 = 288000, and both end
    // fields are set alike.
    o->ple_EndZeit = o->ple_TempEndZeit = 48000 + 288000;
    // The same tempo as the arrangement's, so the ratio is 1 and the refusal tested further down
    // does not arise.
    Bpm().tempoToApply = 120.0;
    Bpm().barColour1 = 0x204080;
    Bpm().barColour2 = 0xC0C0C0;
    ASSERT_TRUE(SplitObjectAtBars(p, a, o, true));
    std::vector<std::string> names;
    std::vector<int32_t> starts;
    // -1 stands for "no piece seen yet". The first piece supplies the group number and the later
    // ones are compared with it.
    int32_t group = -1;
    for (PlayListEntry* x = modelwalk::FirstObject(Track(a, 0)); x; x = modelwalk::NextObject(x)) {
        names.push_back(x->ple_Name);
        starts.push_back(x->ple_StartZeit);
        EXPECT_TRUE(x->ple_Flags2 & 0x2000000u) << x->ple_Name;
        if (group == -1)
            group = x->ple_Group;
        EXPECT_EQ(x->ple_Group, group) << x->ple_Name;
    }
    // Timeline = source + 24000: cuts at 72000, 168000 and 264000.
    EXPECT_EQ(names, (std::vector<std::string>{"Drums", "Drums R001", "Drums R002", "Drums R003"}));
    EXPECT_EQ(starts, (std::vector<int32_t>{48000, 72000, 168000, 264000}));
    // The pieces share a new group, not the object's old group 7.
    EXPECT_NE(group, 7);
    EXPECT_GT(group, 0);
    EXPECT_EQ(modelwalk::FirstObject(Track(a, 0))->ple_PrevGroup, 7)
        << "the first piece keeps its former group";
    PlayListEntry* last = modelwalk::LastObject(Track(a, 0));
    EXPECT_EQ(last->ple_Colour, 0x204080u);
    EXPECT_FALSE(last->ple_Flags & PLE_SELECTED);
    EXPECT_TRUE(last->ple_Flags & PLE_CHANGED);
    // The cut also leaves its result in the shared state: the end of the last piece becomes the
    // mixdown end.
    EXPECT_EQ(Bpm().mixdownEnd, last->ple_EndZeit);
}

TEST_F(BpmWizardActions, ARefusedRatioOrNoMarkersLeaveTheObjectWhole) {
    ProjektInfo* a = NewArrangement(1, 48000 * 60);
    a->pi_BPM = 100.0;
    ProjektInfo* p = MemoryWave(48000 * 10, 1, 16, "Loop.wav");
    p->pi_Periods = 48000;
    PlayListEntry* o = Place(a, p, 0, 0);
    ASSERT_TRUE(o);
    Bpm().tempoToApply = 250.0;
    {
        // The probe collects the texts of the messages, and the preselected Cancel answers them.
        // The first call fails for want of markers, the second because 250 against 100 BPM raises
        // a question that Cancel refuses: two messages in all.
        objectstest::ShownMessagesProbe shown; // Cancel is preselected
        EXPECT_FALSE(SplitObjectAtBars(p, a, o, true)) << "no markers yet";
        ASSERT_TRUE(AddBeatMarker(p, 96000, 3));
        EXPECT_FALSE(SplitObjectAtBars(p, a, o, true));
        EXPECT_EQ(shown.texts.size(), 2u);
    }
    // A refusal must come before anything is cut, so the track still holds its single object.
    EXPECT_EQ(Objects(a, 0).size(), 1u);
    Bpm().tempoToApply = 0.0;
    EXPECT_FALSE(SplitObjectAtBars(p, a, o, true)) << "tempo 0";
    Bpm().tempoToApply = 120.0;
    // Removes the marker again over the whole wave. The tempo is valid by now, so the missing
    // markers are what stops the cut.
    DeleteBeatMarkers(p, 0, p->pi_Size, 0, 0x3);
    EXPECT_FALSE(SplitObjectAtBars(p, a, o, true)) << "no DSP markers";
    EXPECT_EQ(Objects(a, 0).size(), 1u);
}

TEST_F(BpmWizardActions, TheArrangementTakesTheDetectedTempo) {
    ProjektInfo* a = NewArrangement(1, 48000 * 60);
    a->pi_BPM = 100.0;
    ProjektInfo* p = MemoryWave(48000 * 20, 1, 16, "Song.wav");
    PlayListEntry* o = Place(a, p, 0, 0);
    ASSERT_TRUE(o);
    Bpm().tempoToApply = 0.0;
    EXPECT_FALSE(ApplyTempoToArrangement(o, a));
    Bpm().tempoToApply = 120.0;
    // The tempo goes to both sides: the arrangement's 100 is replaced, and the wave behind the
    // object receives the same value with a multiple of 1.
    ASSERT_TRUE(ApplyTempoToArrangement(o, a));
    EXPECT_DOUBLE_EQ(a->pi_BPM, 120.0);
    EXPECT_DOUBLE_EQ(p->pi_BPM, 120.0);
    EXPECT_DOUBLE_EQ(p->pi_BPMMultipleToVIP, 1.0);
}

} // namespace
