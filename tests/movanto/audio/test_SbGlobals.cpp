/*
 * Checks the life of the global record behind SampleBase: its start values, a repeated start, its
 * release, and the two things that depend on it, the current VIP and the program's listener
 * accumulator. The fixture builds the record before each test and frees it afterwards, so tests
 * share no state through it.
 */
#include "audio/SbGlobals.h"

#include "audio/PlaybackState.h"
#include "core/ProgramListeners.h"
#include "model/ProjektInfo.h"

#include <gtest/gtest.h>

namespace {

class SbGlobalsTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test goes on with a null
    // SampleBase.
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override { FreeSampleBase(); }
};

TEST_F(SbGlobalsTest, StartsWithEmptyListsAndItsStartValues) {
    SbGlobals* sb = SampleBase;
    ASSERT_NE(sb, nullptr);
    for (const TCountedList* l :
         {&sb->sb_ProjektList, &sb->sb_PLProjektList, &sb->sb_RecordList, &sb->sb_PageList,
          &sb->sb_PositionQueue, &sb->sb_MeterQueue, &sb->sb_ViewList}) {
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(ListFirst(&l->list), nullptr);
    }
    EXPECT_EQ(sb->sb_MaxPages, 8);
    EXPECT_EQ(sb->sb_TimeRulerHeight, 22);
    EXPECT_EQ(sb->sb_OutputRate, 44100);
    EXPECT_EQ(sb->sb_Word2, 2);
    EXPECT_EQ(sb->sb_Tables[0][0], -1);
    EXPECT_EQ(sb->sb_Tables[1][31], -1);
    EXPECT_EQ(sb->sb_NextObjectId, 0u);
    EXPECT_EQ(sb->sb_GuiThreadId, GetCurrentThreadId());
    EXPECT_EQ(sb->sb_CurveHandleSize[2][1], 6);
    // The accumulator is the program's: model events reach listeners through it.
    ASSERT_NE(sb->sb_ListenerAccu, nullptr);
    EXPECT_EQ(GetProgramListenerAccu(), sb->sb_ListenerAccu);
}

TEST_F(SbGlobalsTest, SecondStartKeepsTheRecordAndFreeClearsEverything) {
    SbGlobals* first = SampleBase;
    // 7 is a marker: a second start that rebuilt the record would put the id back to 0.
    first->sb_NextObjectId = 7;
    EXPECT_EQ(InitSampleBase(), 1);
    EXPECT_EQ(SampleBase, first);
    EXPECT_EQ(SampleBase->sb_NextObjectId, 7u);
    FreeSampleBase();
    EXPECT_EQ(SampleBase, nullptr);
    EXPECT_EQ(GetProgramListenerAccu(), nullptr);
    FreeSampleBase(); // nothing left to free
    ASSERT_EQ(InitSampleBase(), 1);
}

TEST_F(SbGlobalsTest, CurrentVipIsForgottenOnceTheProjectIsClosed) {
    ProjektInfo arrangement{};
    SetCurrentVIP(&arrangement);
    EXPECT_EQ(GetCurrentVIP(), nullptr); // not an open project
    // Being linked in sb_PLProjektList is what counts. The pointer set above was remembered all
    // along, so it shows up now without a second SetCurrentVIP.
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement.pi_Node, &SampleBase->sb_PLProjektList.count,
                0);
    EXPECT_EQ(GetCurrentVIP(), &arrangement);
    ListRemove(&arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    EXPECT_EQ(GetCurrentVIP(), nullptr);
    EXPECT_FALSE(IsPlaying(nullptr, PLAY_FLAG_PREVIEW));
    EXPECT_EQ(GetPlayPosition(&arrangement), -1);
}

class PositionListener : public IPlayStateListener {
public:
    void OnPlayStateEvent(int, TProgramEvent event, ProjektInfo* arrangement, int64_t value) override {
        lastEvent = event;
        lastArrangement = arrangement;
        lastValue = value;
    }
    TProgramEvent lastEvent = -1;
    ProjektInfo* lastArrangement = nullptr;
    int64_t lastValue = 0;
};

TEST_F(SbGlobalsTest, BroadcastPlayPositionReachesPlayStateListeners) {
    PositionListener listener;
    SampleBase->sb_ListenerAccu->AddPlayStateListener(&listener);
    ProjektInfo arrangement{};
    BroadcastPlayPosition(&arrangement, 48000, 0);
    // The listener lives on the stack, so it has to leave the accumulator before the test returns.
    // The checks below also need the broadcast to have called it synchronously.
    SampleBase->sb_ListenerAccu->RemovePlayStateListener(&listener);
    EXPECT_EQ(listener.lastEvent, PE_PLAY_POSITION);
    EXPECT_EQ(listener.lastArrangement, &arrangement);
    EXPECT_EQ(listener.lastValue, 48000);
}

} // namespace
