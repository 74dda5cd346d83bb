/*
 * Checks an arrangement's ranges first, then the timeline colours that a skin supplies. The range
 * tests work on a fresh arrangement per test and go through one helper that sets a range by its
 * key, so slot choice, list order, key names and undo can be checked from the returned records.
 * The colour tests feed values either through a registered reader backed by global maps or through
 * an ini file on disk. Colours are cached after the first read, so a test that changes its source
 * has to call SetSkinValueReader again before new values show.
 */
#include "model/Ranges.h"

#include "model/Markers.h"
#include "model/RangeListEntry.h"
#include "model/TimelineColors.h"
#include "model/UndoHistory.h"

#include "ArrangementFixture.h"
#include "ConfigurationFixture.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

class RangesTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Names given to keys outlive an arrangement, so without this reset a name set by one test
        // would turn up in the default ranges of the next.
        ResetRangeKeyNames();
        a = NewArrangement(1, 480000);
        ASSERT_NE(a, nullptr);
    }
    // Sets the range of a key and returns its record, or null when the key is refused or no slot
    // is free. A null key is passed on as it is, which the refusal test relies on.
    RangeListEntry* Set(const char* key, int32_t start, int32_t end, const char* name = "") {
        RangeDescriptor d{start, end, name, key};
        return SetRange(a, &d);
    }
    ProjektInfo* a = nullptr;
};

TEST_F(RangesTest, SixteenDefaultRangesTakeTheKeysInOrderAndTheSeventeenthFails) {
    // With beats of 24000 samples, 30000 is 1.25 beats and rounds down to 24000, while 100000 is
    // about 4.17 beats and rounds to 96000. The markers stay put, so all sixteen ranges get this
    // same span.
    MarkerDescriptor d{30000, 30000, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(a, MT_START, &d, nullptr);
    d.md_Position = 100000;
    NewCursorEntry(a, MT_END, &d, nullptr);
    for (int i = 0; i < MAX_RANGES; ++i) {
        RangeListEntry* r = NewDefaultRange(a);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->ble_Slot, i);
        EXPECT_STREQ(r->ble_Key, RangeKeyText(i + 1));
        EXPECT_EQ(r->ble_Start, 24000); // rounded to the beat (24000 samples at 120 BPM)
        EXPECT_EQ(r->ble_End, 96000);
    }
    const int32_t undo = GetUndoCount(a);
    EXPECT_EQ(NewDefaultRange(a), nullptr);
    EXPECT_EQ(a->pi_RangeList.count, MAX_RANGES);
    EXPECT_EQ(GetUndoCount(a), undo); // a failure is no edit
    // The defaults used up the keys with index 1 to 16, and "stop" is not one of them, although
    // SetRange accepts it as a key.
    EXPECT_EQ(FindRangeByKey(a, "stop"), nullptr);
    EXPECT_EQ(SetRange(a, nullptr), nullptr);
}

TEST_F(RangesTest, AKeyWithARangeIsUpdatedInPlace) {
    Set("A", 0, 100);
    RangeListEntry* d = Set("D", 200, 300, "verse");
    // The same pointer comes back, so a second set on a key rewrites the existing record and uses
    // no further slot.
    EXPECT_EQ(Set("D", 1000, 2000, "chorus"), d);
    EXPECT_EQ(d->ble_Slot, 1);
    EXPECT_EQ(d->ble_Start, 1000);
    EXPECT_STREQ(d->ble_Name, "chorus");
    EXPECT_EQ(a->pi_RangeList.count, 2);
    EXPECT_EQ(FindRangeByKeyIndex(a, RangeKeyIndex("D")), d);
}

TEST_F(RangesTest, AFreedSlotIsTakenAgainAndFullSlotsRefuseAnyKey) {
    const char* keys[] = {"A", "S", "D", "F", "G", "H"};
    for (const char* k : keys)
        Set(k, 0, 10);
    // Removing F leaves a hole at slot 3. J must fill that hole instead of taking slot 6, and its
    // record must be linked between slots 2 and 4, because the list is kept in slot order.
    DeleteRange(a, FindRangeBySlot(a, 3));
    RangeListEntry* r = Set("J", 0, 10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ble_Slot, 3);
    std::vector<int32_t> order;
    for (auto* x = CountedListFirst<RangeListEntry>(a->pi_RangeList); x; x = CountedListNext(x))
        order.push_back(x->ble_Slot);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    // Six ranges stand here (A, S, D, J, G, H), so these ten keys fill the sixteen slots exactly.
    // F stays without a range.
    const char* more[] = {"K", "Y", "X", "C", "V", "B", "N", "M", ";", "stop"};
    for (const char* k : more)
        EXPECT_NE(Set(k, 0, 10), nullptr) << k;
    EXPECT_EQ(a->pi_RangeList.count, 16);
    DeleteRange(a, FindRangeByKey(a, "stop"));
    Set("stop", 0, 10);
    EXPECT_EQ(Set("Q", 0, 10), nullptr); // not a key
}

TEST_F(RangesTest, UnknownKeysAndIndicesAreRefused) {
    EXPECT_EQ(Set("Q", 0, 10), nullptr);
    EXPECT_EQ(Set(nullptr, 0, 10), nullptr);
    // Key indices count from 1 and ";" is the last of them. Lookup is case-sensitive, and an index
    // outside the range gives an empty string, not null.
    EXPECT_EQ(RangeKeyIndex(";"), 16);
    EXPECT_EQ(RangeKeyIndex("a"), -1);
    EXPECT_STREQ(RangeKeyText(17), "");
    EXPECT_STREQ(RangeKeyName(-1), "");
    EXPECT_EQ(a->pi_RangeList.count, 0);
}

TEST_F(RangesTest, ANameGivenToAKeyIsOfferedToItsNextDefaultRange) {
    Set("A", 0, 10, "Refrain");
    EXPECT_STREQ(RangeKeyName(1), "Refrain");
    // A second arrangement shows that the name is remembered per key and not per arrangement: its
    // first default range takes key A and "Refrain" with it.
    ProjektInfo* b = NewArrangement(1, 480000);
    RangeListEntry* r = NewDefaultRange(b);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ble_Key, "A");
    EXPECT_STREQ(r->ble_Name, "Refrain");
}

// Slots 1 and 3 tie at 100 and slots 0, 2 and 4 tie at 500. Slot 1 is picked first and 3 follows,
// then the ties at 500 come out backwards as 4, 2, 0.
TEST_F(RangesTest, SlotsByStartKeepTiesAsTheListDoes) {
    Set("A", 500, 600); // slot 0
    Set("S", 100, 200); // slot 1
    Set("D", 500, 900); // slot 2
    Set("F", 100, 300); // slot 3
    Set("G", 500, 700); // slot 4
    // First pick: the first of the smallest starts; later picks: the last of equal starts.
    EXPECT_EQ(GetRangeSlotsByStart(a), (std::vector<int32_t>{1, 3, 4, 2, 0}));
}

TEST_F(RangesTest, BeatsAndMusicalPositions) {
    EXPECT_EQ(RoundToBeat(a, 11999), 0);
    EXPECT_EQ(RoundToBeat(a, 12001), 24000);
    // The start is 5.5 beats in. With four beats to the bar and counting from 1, that is bar 2,
    // beat 2, and the half beat is 48 ticks, so a beat has 96. The end at 9 beats is bar 3, beat
    // 2.
    RangeListEntry* r = Set("A", 24000 * 5 + 12000, 24000 * 9);
    EXPECT_EQ(r->ble_StartPos.mp_Bar, 2);
    EXPECT_EQ(r->ble_StartPos.mp_Beat, 2);
    EXPECT_EQ(r->ble_StartPos.mp_Tick, 48);
    EXPECT_EQ(r->ble_EndPos.mp_Bar, 3);
    EXPECT_EQ(r->ble_EndPos.mp_Beat, 2);
}

TEST_F(RangesTest, RangesTravelWithTheUndoHistory) {
    Set("A", 0, 10);
    // Each push follows its edit, so one undo returns to the state holding A alone and the redo
    // brings S back in slot 1.
    PushUndoProjekt(a);
    Set("S", 20, 30);
    PushUndoProjekt(a);
    UndoProjekt(a);
    EXPECT_EQ(a->pi_RangeList.count, 1);
    RedoProjekt(a);
    EXPECT_EQ(a->pi_RangeList.count, 2);
    EXPECT_EQ(FindRangeByKey(a, "S")->ble_Slot, 1);
}

// The skin's values for the colour tests.
std::map<std::string, uint32_t> g_colours;
std::map<std::string, RECT> g_rects;

// Looks up "section/key" in the map. A missing entry returns false and leaves the output
// untouched.
bool ReadColour(const char* section, const char* key, uint32_t* colour) {
    auto it = g_colours.find(std::string(section) + "/" + key);
    if (it == g_colours.end())
        return false;
    *colour = it->second;
    return true;
}

bool ReadRect(const char* section, const char* key, RECT* rect) {
    auto it = g_rects.find(std::string(section) + "/" + key);
    if (it == g_rects.end())
        return false;
    *rect = it->second;
    return true;
}

int32_t g_skinIndex = 0;
int32_t SkinIndex() {
    return g_skinIndex;
}

TEST(TimelineColors, ASkinWithoutEntriesGivesTheDefaults) {
    SetSkinValueReader(nullptr);
    EXPECT_EQ(GetTimelineColours(nullptr), 0);
    TimelineColourBlock b{};
    ASSERT_EQ(GetTimelineColours(&b), 1);
    EXPECT_EQ(b.tc_FontColour, 0u);
    for (uint32_t c : b.tc_RangeColours)
        EXPECT_EQ(c, 0x00CCCCCCu);
    EXPECT_EQ(b.tc_UpperFrameColour, 0x00BEBEBEu);
    EXPECT_EQ(b.tc_LowerFrameColour, 0x00FFFFFFu);
    EXPECT_EQ(b.tc_Top, 15);
    EXPECT_EQ(b.tc_Bottom, 24);
    EXPECT_EQ(GetCursorColour(), 255u);
}

TEST(TimelineColors, TheSkinsValuesAreReadOnce) {
    g_colours = {{"TIMELINE/fontColor", 0x123456u}, {"TIMELINE/RangeColor_07", 0xFF00u}};
    // For a colour held in a RECT, left, top and right are red, green and blue: 1 + 2 * 256 + 3 *
    // 65536 is 0x030201. For YPosition only top and bottom count.
    g_rects = {{"TIMELINE/YPosition", RECT{0, 3, 0, 9}},
               {"ARRANGER/CURSOR_COLOR", RECT{1, 2, 3, 0}},
               {"ARRANGER/CURSOR_COLOR_Skin02", RECT{0x10, 0x20, 0x30, 0}}};
    SkinValueReader reader{ReadColour, ReadRect, SkinIndex};
    SetSkinValueReader(&reader);
    TimelineColourBlock b{};
    GetTimelineColours(&b);
    EXPECT_EQ(b.tc_FontColour, 0x123456u);
    EXPECT_EQ(b.tc_RangeColours[7], 0xFF00u);
    EXPECT_EQ(b.tc_RangeColours[6], 0x00CCCCCCu);
    EXPECT_EQ(b.tc_Top, 3);
    EXPECT_EQ(b.tc_Bottom, 9);
    g_skinIndex = 0;
    EXPECT_EQ(GetCursorColour(), 0x030201u);
    g_skinIndex = 2;
    EXPECT_EQ(GetCursorColour(), 0x302010u);
    // Skin 1 has no entry of its own and gets the default red, not the plain CURSOR_COLOR that
    // skin 0 uses.
    g_skinIndex = 1;
    EXPECT_EQ(GetCursorColour(), 255u);
    g_colours["TIMELINE/fontColor"] = 0x1u; // kept from the first read
    GetTimelineColours(&b);
    EXPECT_EQ(b.tc_FontColour, 0x123456u);
    // The reader is a local of this test and the skin index is shared, so both are put back before
    // the test ends.
    SetSkinValueReader(nullptr);
    g_skinIndex = 0;
}

// The legacy skin's ini file, the program folder's "bitmaps/default/surface.ini", when no reader
// is registered.
class LegacySkinColoursTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        testsupport::ConfigurationTest::SetUp();
        ASSERT_EQ(InitSampleBase(), 1);
        std::filesystem::create_directories(P("prog/bitmaps/default"));
    }
    void TearDown() override {
        // The skin number lives in SampleBase, so it has to be reset before FreeSampleBase.
        SampleBase->sb_SkinNumber = 0;
        FreeSampleBase();
        SetSkinValueReader(nullptr);
        testsupport::ConfigurationTest::TearDown();
    }
    // Writes the skin file and has the colours read afresh.
    void WriteSkin(const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the cached colours are dropped.
        std::ofstream(P("prog/bitmaps/default/surface.ini"), std::ios::trunc) << text;
        SetSkinValueReader(nullptr);
    }
    uint32_t MarkerOfSkin(int32_t skin) {
        SampleBase->sb_SkinNumber = skin;
        return GetDestinationMarkerColour();
    }
};

TEST_F(LegacySkinColoursTest, DestinationMarkerColourPerSkinFromTheFileElseRed) {
    // Stops the test unless this file number resolves to the very path that WriteSkin writes.
    ASSERT_EQ(ProfilePrimaryFile(0x10009), CString(P("prog/bitmaps/default/surface.ini").c_str()));
    WriteSkin("[ARRANGER]\n"
              "DESTINATION_MARKER_COLOR=16,32,48\n"
              "DESTINATION_MARKER_COLOR_Skin03=1,2,3,0\n"
              "DESTINATION_MARKER_COLOR_Skin04=300,2\n"
              "DESTINATION_MARKER_COLOR_Skin05=\n"
              "CURSOR_COLOR=0,255,0\n");
    // For skin 4 the value "300,2" gives 300 - 256 = 44 (0x2C) as red, 2 as green and 0 as blue,
    // hence 0x00022C.
    const struct {
        int32_t skin;
        uint32_t colour;
    } cases[] = {
        {0, 0x302010u},  // red + green * 256 + blue * 65536
        {3, 0x030201u},  // the skin's own key
        {4, 0x00022Cu},  // each part keeps its low byte, a missing one is 0
        {5, 255u},       // an empty value is no value
        {1, 255u},       // no key for the skin
        {25, 0x302010u}, // beyond the skins: the first entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerOfSkin(c.skin), c.colour) << "skin " << c.skin;
    SampleBase->sb_SkinNumber = 0;
    EXPECT_EQ(GetCursorColour(), 0x00FF00u) << "the cursor colour comes from the same file";

    // Read once: a changed file is seen only once the colours are read afresh.
    std::ofstream(P("prog/bitmaps/default/surface.ini"), std::ios::trunc)
        << "[ARRANGER]\nDESTINATION_MARKER_COLOR=9,9,9\n";
    EXPECT_EQ(MarkerOfSkin(0), 0x302010u);
    WriteSkin("[ARRANGER]\nOTHER=1,2,3\n");
    EXPECT_EQ(MarkerOfSkin(0), 255u);
    std::filesystem::remove(P("prog/bitmaps/default/surface.ini"));
    SetSkinValueReader(nullptr);
    EXPECT_EQ(MarkerOfSkin(0), 255u) << "without the file";
}

} // namespace
