// The hover mark in the arranger's window: in a storyboard mode it follows the mouse from clip to
// clip and goes when the mouse leaves the window; a saved movie does not keep it.
#include "views/ArrangerView.h"

#include "../project/PhysicalProjectsFixture.h"
#include "ArrangerWindowFixture.h"
#include "model/HoverMarks.h"
#include "model/PlayListEntry.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "project/ProjectReader.h"

#include <win32/userinject.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Both tests move the mouse through the system's input queue, so a hover change shows up only
// after the pending messages have been pumped.
class ArrangerHoverTest : public ArrangerWindowFixture {
protected:
    // Each row shows positions 0 to 1000000, so both clips, which end at 800000, are in view. The
    // input state is reset after the base set-up so that no earlier mouse position counts.
    void SetUp() override {
        ArrangerWindowFixture::SetUp();
        win32::ResetInputState();
        for (int i = 0; i < 4; ++i) {
            Row(i).tvs_Start = 0;
            Row(i).tvs_End = 1000000;
        }
    }
    // The mouse goes far off and the resulting messages are pumped while the window still exists.
    // Only then does the base class tear it down.
    void TearDown() override {
        win32::InjectMouseMove(2000, 2000);
        win32::PumpPendingMessages();
        ArrangerWindowFixture::TearDown();
    }
    // The mouse moved over the middle of the span on track 0, as the hardware would move it.
    void MoveOver(int32_t from, int32_t to) {
        // The middle is taken between the two pixel positions of the span's ends. The point is in
        // client coordinates, while the injected move takes screen coordinates, hence the
        // conversion.
        POINT p{(PositionToViewXClamped(&Row(0), from) + PositionToViewXClamped(&Row(0), to)) / 2,
                Row(0).tvs_Y + Row(0).tvs_Height / 2};
        ClientToScreen(window, &p);
        win32::InjectMouseMove(p.x, p.y);
        win32::PumpPendingMessages();
    }
    static bool Hovered(const PlayListEntry* o) { return (o->ple_DisplayMarks & PLE_MARK_HOVER) != 0; }
    // Member initialisers run when the fixture is constructed, before SetUp. The two clips share
    // the edge at 400000 without a gap, so moving from one middle to the other must clear one mark
    // and set the other.
    PlayListEntry* first = model.AddObject(model.Track(a, 0), 0, 400000, model.Media(SI_PICTURE));
    PlayListEntry* second = model.AddObject(model.Track(a, 0), 400000, 800000, model.Media(SI_VIDEO));
};

TEST_F(ArrangerHoverTest, TheMarkFollowsTheMouseOverTheStoryboardAndGoesWhenItLeaves) {
    a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    ASSERT_GE(a->pi_DrawMode, 0);
    MoveOver(0, 400000);
    EXPECT_TRUE(Hovered(first));
    EXPECT_FALSE(Hovered(second));
    EXPECT_TRUE(IsObjectHighlighted(first));
    EXPECT_TRUE(IsTrackHovered(model.Track(a, 0)));
    // The window asked to hear of the mouse leaving it.
    TRACKMOUSEEVENT query{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
    // TME_QUERY starts no tracking: it fills the structure with the request now in force, which
    // names the window and the leave flag.
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, window);
    EXPECT_TRUE(query.dwFlags & TME_LEAVE);

    MoveOver(400000, 800000);
    EXPECT_FALSE(Hovered(first));
    EXPECT_TRUE(Hovered(second));

    RECT r{};
    GetWindowRect(window, &r);
    win32::InjectMouseMove(r.right + 50, r.bottom + 50);
    win32::PumpPendingMessages();
    EXPECT_FALSE(Hovered(first) || Hovered(second));
    EXPECT_FALSE(IsTrackHovered(model.Track(a, 0)));
}

TEST_F(ArrangerHoverTest, TheTimelineLeavesTheClipsUnmarked) {
    MoveOver(0, 400000);
    EXPECT_FALSE(Hovered(first));
    EXPECT_FALSE(IsTrackHovered(model.Track(a, 0)));
}

class HoverSavingTest : public physicaltest::PhysicalProjectsTest {};

TEST_F(HoverSavingTest, ASavedMovieKeepsNoHoverMark) {
    ProjektInfo* media = Media("clip.wav");
    ProjektInfo* a = NewArrangement(2);
    ASSERT_TRUE(media && a);
    PlayListEntry* o = Play(a, 0, media, 0, 4800);
    ASSERT_NE(o, nullptr);
    // The mark is set directly in the record, without window or mouse, so the save has something
    // to leave out.
    o->ple_DisplayMarks |= PLE_MARK_HOVER;
    ASSERT_TRUE(ClearTrackHoverMark(a, Track(a, 0), true));
    const std::string path = folder.file("Survol.OVQ");
    ASSERT_TRUE(Save(a, path));
    DeleteProjekt(a);

    ProjektInfo* q = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    ASSERT_NE(q, nullptr);
    PlayListEntry* read = CountedListFirst<PlayListEntry>(Track(q, 0)->si_PlayListEntryList);
    ASSERT_NE(read, nullptr);
    // The whole word is compared with 0, so no other display mark may come back either.
    EXPECT_EQ(read->ple_DisplayMarks, 0);
    EXPECT_FALSE(IsObjectHighlighted(read));
    EXPECT_FALSE(IsTrackHovered(Track(q, 0)));
    DeleteProjekt(q);
    CloseProjekt(media);
}

} // namespace
