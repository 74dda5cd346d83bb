// The range keys: Ctrl + keypad n makes the play range n whole bars from a bar line; a later start
// asked for during playback waits for the play position.
#include "wizards/SmartPreviewRange.h"

#include "model/Markers.h"

#include "../model/ArrangementFixture.h"

namespace {

using arrangementtest::ArrangementTest;

bool g_playing = false;
bool g_control = true;

class SmartPreviewRangeTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        SetSmartRangeProbesForTesting([] { return g_playing; }, [] { return g_control; });
        g_playing = false;
        g_control = true;
        a = NewArrangement(2, 96000 * 20);
        ASSERT_NE(a, nullptr);
        a->pi_Periods = 48000;
        a->pi_BPM = 120.0; // a bar of 96000 samples
        SetCurrentArrangement(a);
        ASSERT_NE(CreateSmartPreviewRange(), nullptr);
    }
    void TearDown() override {
        DeleteSmartPreviewRange();
        SetSmartRangeProbesForTesting(nullptr, nullptr);
        ArrangementTest::TearDown();
    }
    void Range(int32_t from, int32_t to) {
        SetCursorEntry(a, nullptr, MT_START, from, 0);
        SetCursorEntry(a, nullptr, MT_END, to, 0);
    }
    int32_t Start() { return GetRangeStartPos(a); }
    int32_t End() { return GetRangeEndPos(a); }
    static constexpr int32_t kBar = 96000;
    ProjektInfo* a = nullptr;
};

TEST_F(SmartPreviewRangeTest, KeysMakeWholeBarRangesAsTable) {
    struct Case {
        int32_t from, to;
        UINT key;
        int32_t start, end;
    };
    const Case cases[] = {
        {2 * kBar, 4 * kBar, VK_NUMPAD4, 2 * kBar, 6 * kBar}, // 2 bars at bar 3 -> bars 3 to 7
        {2 * kBar, 4 * kBar, VK_NUMPAD1, 2 * kBar, 3 * kBar},
        {2 * kBar + 1000, 3 * kBar, VK_NUMPAD2, 2 * kBar, 4 * kBar}, // the start snaps to the grid
        {0, kBar / 3, VK_NUMPAD9, 0, 9 * kBar},
        // Start and end snap to the same bar line: the start goes one bar earlier.
        {5 * kBar - 20000, 5 * kBar + 40000, VK_NUMPAD3, 4 * kBar, 7 * kBar},
    };
    for (const Case& c : cases) {
        Range(c.from, c.to);
        EXPECT_TRUE(HandleSmartRangeKey(c.key, 0, 0, nullptr));
        EXPECT_EQ(Start(), c.start) << c.from << " " << c.key;
        EXPECT_EQ(End(), c.end) << c.from << " " << c.key;
        MarkerListEntry* s = FindCursorEntry(a, MT_START, nullptr);
        MarkerListEntry* e = FindCursorEntry(a, MT_END, nullptr);
        ASSERT_TRUE(s && e);
        EXPECT_NE(s->mle_Group, 0);
        EXPECT_EQ(s->mle_Group, e->mle_Group);
    }
}

TEST_F(SmartPreviewRangeTest, OtherKeysAreNotHandledAndForgetTheArrangement) {
    Range(2 * kBar, 4 * kBar);
    CSmartPreviewRange* range = GetSmartPreviewRange();
    EXPECT_TRUE(HandleSmartRangeKey(VK_NUMPAD2, 0, 0, nullptr));
    EXPECT_EQ(range->Arrangement(), a);
    for (UINT key : {UINT(VK_NUMPAD0), UINT('4'), UINT(VK_F4)}) {
        EXPECT_FALSE(HandleSmartRangeKey(key, 0, 0, nullptr)) << key;
        EXPECT_EQ(range->Arrangement(), nullptr);
    }
    g_control = false;
    EXPECT_FALSE(HandleSmartRangeKey(VK_NUMPAD4, 0, 0, nullptr));
    EXPECT_EQ(End(), 4 * kBar);
}

TEST_F(SmartPreviewRangeTest, StartOnTheEndMovesOneBarEarlier) {
    Range(3 * kBar - 10, 3 * kBar);
    CSmartPreviewRange* range = GetSmartPreviewRange();
    range->OnKey(VK_NUMPAD1, 0, 0, a); // stores the arrangement
    Range(3 * kBar - 10, 3 * kBar);
    EXPECT_EQ(range->SnappedStart(nullptr, 0), 2 * kBar);
}

TEST_F(SmartPreviewRangeTest, LaterStartWaitsDuringPlaybackEarlierIsApplied) {
    Range(2 * kBar, 4 * kBar);
    CSmartPreviewRange* range = GetSmartPreviewRange();
    ASSERT_TRUE(range->OnKey(VK_NUMPAD2, 0, 0, a));
    g_playing = true;
    range->MoveStart(1); // later: waits
    EXPECT_EQ(Start(), 2 * kBar);
    EXPECT_EQ(range->PendingStart(), 3 * kBar);
    UpdateSmartPreviewRange(3 * kBar - 1);
    EXPECT_EQ(Start(), 2 * kBar);
    UpdateSmartPreviewRange(3 * kBar + 1);
    EXPECT_EQ(Start(), 3 * kBar);
    EXPECT_EQ(range->PendingStart(), -1);
    range->MoveStart(-2); // earlier: at once
    EXPECT_EQ(Start(), kBar);
    // Another arrangement current: the pending start is dropped at the next step.
    range->MoveStart(1);
    EXPECT_EQ(range->PendingStart(), 2 * kBar);
    ProjektInfo* other = NewArrangement(1);
    SetCurrentArrangement(other);
    UpdateSmartPreviewRange(10 * kBar);
    EXPECT_EQ(range->PendingStart(), -1);
    EXPECT_EQ(range->Arrangement(), nullptr);
    EXPECT_EQ(Start(), kBar);
}

} // namespace
