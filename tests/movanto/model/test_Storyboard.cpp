/*
 * Checks that inserting a loose object, with or without a partner for the track below, keeps the
 * clips of a storyboard track back to back and shifts what lies behind. The tests build an
 * arrangement, insert through InsertObjectsIntoStoryboard and compare the tracks as text made by
 * Spans. An object belongs to the test until an insertion succeeds; after a refused call the test
 * still has to free it.
 */
#include "model/Storyboard.h"

#include "ArrangementFixture.h"
#include "model/ModelWalk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using arrangementtest::ArrangementTest;

// The spans of a track's objects in list order, "start-end ...".
std::string Spans(SampleInfo* t) {
    std::string out;
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        out += (out.empty() ? "" : " ") + std::to_string(o->ple_StartZeit) + "-" +
               std::to_string(o->ple_EndZeit);
    return out;
}

// The object is on no track yet, so the caller must either insert it or free it. The temporary end
// is set together with the real one so that the two agree.
PlayListEntry* Loose(int32_t start, int32_t end) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    o->ple_StartZeit = start;
    o->ple_EndZeit = o->ple_TempEndZeit = end;
    return o;
}

class StoryboardTest : public ArrangementTest {};

TEST_F(StoryboardTest, AClipAtAnIndexMovesTheClipsBehindAndTheirPartners) {
    struct Case {
        int32_t index;
        const char* clips;
        const char* below;
    } cases[] = {
        {1, "0-100 100-150 150-350", "0-100 100-150 150-350 450-470"},
        {0, "0-50 50-150 150-350", "0-50 50-150 150-350 450-470"},
        {2, "0-100 100-300 300-350", "0-100 100-300 300-350 450-470"},
        // Beyond the last clip (and below zero) the index is clamped.
        {99, "0-100 100-300 300-350", "0-100 100-300 300-350 450-470"},
        {-4, "0-50 50-150 150-350", "0-50 50-150 150-350 450-470"},
    };
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        AddObject(a, 0, 0, 100);
        AddObject(a, 0, 100, 300);
        AddObject(a, 1, 0, 100);
        AddObject(a, 1, 100, 300);
        // Below, behind the partners: everything from the insertion on moves with the clips.
        AddObject(a, 1, 400, 420);
        // The odd start of 7000 shows that just the length of 50 counts: at index 1 the clip lands
        // at 100-150, and the object at 400-420 below moves by the same 50 to 450-470.
        PlayListEntry* clip = Loose(7000, 7050);
        PlayListEntry* partner = Loose(7000, 7050);
        ASSERT_EQ(InsertObjectsIntoStoryboard(clip, partner, a, 0, c.index, STORYBOARD_NO_REDRAW), S_OK);
        EXPECT_EQ(Spans(Track(a, 0)), c.clips) << c.index;
        EXPECT_EQ(Spans(Track(a, 1)), c.below) << c.index;
        EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 3);
        EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 4);
        DeleteProjekt(a);
    }
}

TEST_F(StoryboardTest, BadArgumentsChangeNothing) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 100);
    // Both objects go through several refused calls and must stay unattached, because they are
    // freed at the end.
    PlayListEntry* clip = Loose(0, 10);
    PlayListEntry* partner = Loose(0, 10);
    EXPECT_EQ(InsertObjectsIntoStoryboard(nullptr, nullptr, a, 0, 0, 0), E_POINTER);
    EXPECT_EQ(InsertObjectsIntoStoryboard(clip, nullptr, nullptr, 0, 0, 0), E_POINTER);
    EXPECT_EQ(InsertObjectsIntoStoryboard(clip, nullptr, a, 1, 0, 0), E_INVALIDARG);
    EXPECT_EQ(InsertObjectsIntoStoryboard(clip, nullptr, a, -1, 0, 0), E_INVALIDARG);
    // A partner needs a track below.
    EXPECT_EQ(InsertObjectsIntoStoryboard(clip, partner, a, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(Spans(Track(a, 0)), "0-100");
    // An empty storyboard begins at 0.
    ProjektInfo* b = NewArrangement(1);
    // Neither its start of 500 nor index 3 matters on an empty track: the length of 20 is kept and
    // gives 0-20.
    PlayListEntry* late = Loose(500, 520);
    ASSERT_EQ(InsertObjectsIntoStoryboard(late, nullptr, b, 0, 3, 0), S_OK);
    EXPECT_EQ(Spans(Track(b, 0)), "0-20");
    FreePlayListEntry(clip);
    FreePlayListEntry(partner);
}

} // namespace
