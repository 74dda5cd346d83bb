// The cursor side of the markers: arrow keys, nudges, follow scrolling, the monitor frame, the
// disc-chapter hooks and the position-marker name prompt.
#include "model/Markers.h"

#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/SearchServices.h"
#include "model/ViewServices.h"

#include "ArrangementFixture.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

constexpr int32_t kFrame = 1920; // 25 fps at 48 kHz

class MarkersCursorTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        a = NewArrangement(1, 1000000);
        ASSERT_NE(a, nullptr);
        a->pi_CurrentView = 0;
        Show(a, 0, 100000);
        start = Make(a, MT_START, 0);
        ASSERT_NE(start, nullptr);
        TakeFrameRequest(a, nullptr);
    }
    void TearDown() override {
        Keys(false, false);
        SetSnapSettings(snapToFrames, gridFlags);
        SetFollowCursorOption(true);
        SetMarkerChapterHooks(nullptr);
        SetTextPromptService(nullptr);
        ArrangementTest::TearDown();
    }
    static void Show(ProjektInfo* p, int32_t from, int32_t to) {
        TrackViewState& tvs = Track(p, 0)->si_TrackViews[0];
        tvs.tvs_Width = 500;
        tvs.tvs_Start = from;
        tvs.tvs_End = to;
    }
    static MarkerListEntry* Make(ProjektInfo* p, int32_t type, int32_t position, const char* name = nullptr) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        return NewCursorEntry(p, type, &d, nullptr);
    }
    static void Keys(bool shift, bool ctrl) {
        BYTE state[256] = {};
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
    }
    int32_t ViewStart() { return Track(a, 0)->si_TrackViews[0].tvs_Start; }
    ProjektInfo* a = nullptr;
    MarkerListEntry* start = nullptr;
    const int32_t snapToFrames = GetAlwaysSnapToFrames();
    const uint32_t gridFlags = GetGridFlags();
};

TEST_F(MarkersCursorTest, ArrowKeysNudgeStartByTheGridStep) {
    a->pi_RasterOn = 1;
    a->pi_GridStep = 1000.0;
    struct Case {
        UINT key;
        bool ctrl;
        int32_t from, to;
    };
    const Case cases[] = {
        {VK_RIGHT, false, 2000, 3000}, {VK_LEFT, false, 2000, 1000},
        {VK_RIGHT, true, 5000, 10000}, // five grid steps with Ctrl
        {VK_LEFT, false, 0, 0},        // never before 0
        {VK_UP, false, 2000, 2000},    // only the left and right arrows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.from);
        MoveRangeStartMarker(a, c.from, -1, 0);
        Keys(false, c.ctrl);
        HandleMarkerKey(a, c.key, 1, 0, 0, nullptr);
        EXPECT_EQ(start->mle_StartSample, c.to);
        EXPECT_EQ(GetCursorPosition(a), c.to);
    }
}

TEST_F(MarkersCursorTest, HeldShiftArrowsGrowFromFramesToPercentsToWholeViews) {
    a->pi_RasterOn = 1;
    SetSnapSettings(1, GetGridFlags()); // a frame step is one video frame
    a->pi_GridStep = 1.0;               // no grid rounding of the steps
    MoveRangeStartMarker(a, 5 * kFrame, -1, 0);
    Keys(true, false);
    struct Press {
        UINT key;
        uint32_t flags;
        int32_t repeat;
        int32_t to;
    };
    const Press presses[] = {
        {VK_RIGHT, 0, 1, 6 * kFrame},      // counter 0: one frame
        {VK_RIGHT, 0x4000, 1, 7 * kFrame}, // counter 1: still one frame
        {VK_RIGHT, 0x4000, 1, 18000},      // counter 2: 5 x 1 % of the view
        {VK_RIGHT, 0x4000, 50, 100000},    // counter 52: a whole view
        {VK_RIGHT, 0, 1, 53 * kFrame},     // a fresh press: one frame again
        {VK_LEFT, 0, 1, 52 * kFrame},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(testing::Message() << "to " << p.to);
        HandleMarkerKey(a, p.key, p.repeat, p.flags, 0, nullptr);
        EXPECT_EQ(start->mle_StartSample, p.to);
    }
    // START left the view at 53 frames: the view was scrolled to it.
    EXPECT_EQ(IsCursorInView(a), 1);
    EXPECT_GT(ViewStart(), 0);
}

TEST_F(MarkersCursorTest, ShiftStepsAreMeasuredOnTheOtherProjectWhenThisOneIsNotShown) {
    ProjektInfo* other = NewArrangement(1, 1000000);
    ASSERT_NE(other, nullptr);
    other->pi_CurrentView = 0;
    Show(other, 0, 20000); // 1 % is 200 samples there
    a->pi_RasterOn = 0;
    a->pi_GridStep = 1.0;
    MoveRangeStartMarker(a, 10000, -1, 0);
    Keys(true, false);
    HandleMarkerKey(a, VK_RIGHT, 2, 0x4000, 0, other); // counter 2 at once
    EXPECT_EQ(start->mle_StartSample, 11000);
    a->pi_View = other; // shown now: measured on itself (1 % = 1000)
    HandleMarkerKey(a, VK_RIGHT, 0, 0x4000, 0, other);
    EXPECT_EQ(start->mle_StartSample, 16000);
    a->pi_View = nullptr;
}

TEST_F(MarkersCursorTest, NudgesMoveFourStepsWhenStoppedAndStayInside) {
    a->pi_RasterOn = 1;
    a->pi_GridStep = 1000.0;
    a->pi_RasterUnit = 6; // small steps
    MoveCursorEntry(a, start, 10000, -1, 0, nullptr);
    NudgeStartMarkerRight(a);
    EXPECT_EQ(start->mle_StartSample, 14000);
    NudgeStartMarkerLeft(a);
    NudgeStartMarkerLeft(a);
    EXPECT_EQ(start->mle_StartSample, 6000);
    a->pi_RasterUnit = 1; // large steps: five grid steps, four times
    NudgeStartMarkerLeft(a);
    EXPECT_EQ(start->mle_StartSample, 0);
    MoveCursorEntry(a, start, 990000, -1, 0, nullptr);
    NudgeStartMarkerRight(a);
    EXPECT_EQ(start->mle_StartSample, 1000000);
    ProjektInfo stray{};
    NudgeStartMarkerRight(&stray); // not an open project: nothing
    NudgeStartMarkerRight(nullptr);
}

TEST_F(MarkersCursorTest, TheViewFollowsAMarkerIntoItsMargins) {
    struct Case {
        bool follow;
        int32_t viewFrom, from, to, margin;
        int32_t viewAfter;
    };
    const Case cases[] = {
        {true, 0, 50000, 95000, 10, 95000},         // into the right margin: the view begins there
        {true, 0, 50000, 85000, 10, 0},             // outside the margin
        {true, 200000, 250000, 205000, 10, 105000}, // into the left margin: the view ends there
        {true, 0, 50000, 5000, 10, 0},              // the view already starts at 0
        {true, 900000, 950000, 999000, 10, 900000}, // the view already ends at pi_Size
        {true, 0, 50000, 95000, -1, 0},             // a negative margin never scrolls
        {false, 0, 50000, 95000, 10, 0},            // follow option off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.to);
        SetFollowCursorOption(c.follow);
        Show(a, c.viewFrom, c.viewFrom + 100000);
        MoveCursorEntry(a, start, c.from, -1, 0, nullptr);
        MoveCursorEntry(a, start, c.to, c.margin, 0, nullptr);
        EXPECT_EQ(start->mle_StartSample, c.to);
        EXPECT_EQ(ViewStart(), c.viewAfter);
    }
}

TEST_F(MarkersCursorTest, AMovedMarkerShowsItsFrameInTheMonitor) {
    MarkerListEntry* end = Make(a, MT_END, 500000);
    struct Case {
        MarkerListEntry** marker;
        int32_t to;
        uint32_t flags;
        bool shown;
        int32_t frame, async;
    };
    const Case cases[] = {
        {&start, 4000, 0, true, 4000, 0},
        {&start, 8000, MCE_ASYNC_FRAME, true, 8000, 1},
        {&start, 8000, 0, false, 0, 0}, // not moved
        {&start, 9000, MCE_NO_FRAME, false, 0, 0},
        {&end, 1000000, 0, true, 1000000 - 50, 0}, // an END at the very end shows the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.to);
        MoveCursorEntry(a, *c.marker, c.to, -1, c.flags, nullptr);
        FrameRequest r{};
        ASSERT_EQ(TakeFrameRequest(a, &r), c.shown);
        if (c.shown) {
            EXPECT_EQ(r.fr_Position, c.frame);
            EXPECT_EQ(r.fr_Async, c.async);
        }
    }
}

// The disc host's record of which markers carry chapters.
std::vector<std::string> g_chapterEvents;
std::string Describe(const char* what, const MarkerListEntry* m) {
    return std::string(what) + " " + m->mle_Name + "@" + std::to_string(m->mle_StartSample);
}

TEST_F(MarkersCursorTest, TheDiscHostHearsOfFreedAndCopiedMarkers) {
    g_chapterEvents.clear();
    const MarkerChapterHooks hooks{
        [](MarkerListEntry* m) { g_chapterEvents.push_back(Describe("freed", m)); },
        [](MarkerListEntry* copy, const MarkerListEntry* source) {
            g_chapterEvents.push_back(Describe("copied", copy) + " from " +
                                      std::to_string(source->mle_StartSample));
        }};
    SetMarkerChapterHooks(&hooks);
    MarkerListEntry* c = Make(a, MT_CHAPTER, 3000, "Ch");
    Make(a, MT_CHAPTER, 9000, "Late");
    ProjektInfo* b = NewArrangement(1, 100000);
    ASSERT_NE(b, nullptr);
    CopyMarkersInRange(a, b, 1000, 5000);
    DeleteCursorEntry(a, c);
    DeleteProjekt(b);
    EXPECT_EQ(g_chapterEvents,
              (std::vector<std::string>{"copied Ch@2000 from 3000", "freed Ch@3000", "freed Ch@2000"}));
}

TEST_F(MarkersCursorTest, PositionMarkersAboveTenTakeTheTypedName) {
    static std::string typed;
    static int asked = 0;
    asked = 0;
    SetTextPromptService([](char* result, int32_t size, HWND, UINT, const char*) {
        ++asked;
        std::snprintf(result, static_cast<size_t>(size), "%s", typed.c_str());
        return !typed.empty();
    });
    a->RangeInfo.ri_Left = 4000;
    typed = "Refrain";
    EXPECT_STREQ(SetPositionMarker(a, 11, 0)->mle_Name, "Refrain");
    typed.clear(); // cancelled: the number names it
    EXPECT_STREQ(SetPositionMarker(a, 12, 0)->mle_Name, "12");
    EXPECT_STREQ(SetPositionMarker(a, 3, 0)->mle_Name, "3");
    EXPECT_EQ(asked, 2);
    SetTextPromptService(nullptr); // no prompt: as cancelled
    EXPECT_STREQ(SetPositionMarker(a, 13, 1)->mle_Name, "13");
}

TEST_F(MarkersCursorTest, SetCursorPositionMovesStartOrOnlyScrolls) {
    SetCursorPosition(a, 300000, 0);
    EXPECT_EQ(start->mle_StartSample, 300000);
    EXPECT_EQ(ViewStart(), 0); // moving alone does not scroll
    SetCursorPosition(a, 0, 1);
    EXPECT_EQ(start->mle_StartSample, 300000);
    EXPECT_EQ(IsCursorInView(a), 1);
    DeleteCursorEntry(a, start);
    SetCursorPosition(a, 7000, 0);
    EXPECT_EQ(a->RangeInfo.ri_Left, 7000);
    // Jumps and the start scroll the view as well.
    SetCursorToPosition(a, 600000);
    EXPECT_EQ(IsCursorInView(a), 1);
    SetPositionMarker(a, 4, 0);
    SetCursorToStart(a);
    EXPECT_EQ(ViewStart(), 0);
    GotoPositionMarker(a, 4);
    EXPECT_EQ(GetRangeStartPos(a), 600000);
    EXPECT_EQ(IsCursorInView(a), 1);
}

} // namespace
