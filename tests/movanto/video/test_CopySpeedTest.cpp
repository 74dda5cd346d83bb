// The copy-speed test of the cache dialogs: the frames it renders, what it restores, the report
// after a whole run and after Escape, and the comparison table.
#include "video/CopySpeedTest.h"

#include "frames/FrameCache.h"
#include "frames/bm_lpbi.h"
#include "model/Markers.h"
#include "model/ViewServices.h"

#include "../model/ArrangementFixture.h"

#include <windows.h>

#include "win32/messagebox.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

// The drawer is a plain function, so what it records lives in globals. SetUp clears the positions
// and the Escape count, but not g_flagsSeen.
std::vector<int32_t> g_positions;
uint32_t g_flagsSeen = 0;
int g_escapeAfter = -1; // frames after which Escape is held

void CountingDrawer(ProjektInfo*, int32_t position, uint32_t) {
    g_positions.push_back(position);
    g_flagsSeen = SampleBase->sb_FrameCacheFlags;
    // Equality injects the key once, right after the frame with that count. A value of -1 matches
    // no size, so no Escape comes.
    if (static_cast<int>(g_positions.size()) == g_escapeAfter)
        win32::InjectKey(VK_ESCAPE, true);
}

class CopySpeedTestTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        g_positions.clear();
        g_escapeAfter = -1;
        SetRealTimeFrameDrawer(CountingDrawer);
        // The hook answers with the default at once and keeps the text, so a test can compare the
        // report that was put up.
        previous_ = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        // Key state and hooks outlive a test: an Escape left held would cancel the next run.
        win32::InjectKey(VK_ESCAPE, false);
        win32::ResetInputState();
        win32::SetAnswerHook(previous_);
        SetRealTimeFrameDrawer(nullptr);
        ArrangementTest::TearDown();
    }
    std::vector<std::string> asked;

private:
    win32::AnswerHook previous_;
};

TEST_F(CopySpeedTestTest, RendersFortySecondsAndPutsTheRangeAndFlagsBack) {
    ProjektInfo* arrangement = NewArrangement(1);
    ASSERT_NE(arrangement, nullptr);
    ASSERT_EQ(SetRangeMarkers(arrangement, 4800, 96000), 1);
    SampleBase->sb_FrameCacheFlags = 0x10;
    TCopySpeedResult result;
    EXPECT_EQ(RunCopySpeedTest(arrangement, 0, 1, &result), 1) << "quiet: the quiet value";
    // 1000 frames of 1764 samples are 1764000 samples, which is 40 s at 44100 Hz and 25 frames a
    // second. The last frame starts one step before the end.
    ASSERT_EQ(g_positions.size(), 1000u);
    EXPECT_EQ(g_positions.front(), 0);
    EXPECT_EQ(g_positions[1], 1764);
    EXPECT_EQ(g_positions.back(), 1764000 - 1764);
    // The drawer read the flags during the run, so the 0x10 set above was replaced while frames
    // were drawn.
    EXPECT_EQ(g_flagsSeen, FCF_BUSY);
    EXPECT_EQ(SampleBase->sb_FrameCacheFlags, 0x10u) << "the flags word is restored";
    EXPECT_EQ(GetRangeStartPos(arrangement), 4800);
    EXPECT_EQ(GetRangeEndPos(arrangement), 96000);
    EXPECT_EQ(result.frames, 1000);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(asked.empty());
    // Without a range before, none is left after.
    ProjektInfo* second = NewArrangement(1);
    // -1 is the answer for a missing range. The run below also shows that the result pointer may
    // be null.
    ASSERT_EQ(GetRangeStartPos(second), -1);
    ASSERT_EQ(GetRangeEndPos(second), -1);
    RunCopySpeedTest(second, 0, 1, nullptr);
    EXPECT_EQ(GetRangeStartPos(second), -1);
    EXPECT_EQ(GetRangeEndPos(second), -1);
}

TEST_F(CopySpeedTestTest, EscapeReportsOverTheFramesRendered) {
    ProjektInfo* arrangement = NewArrangement(1);
    ASSERT_NE(arrangement, nullptr);
    g_escapeAfter = 100;
    TCopySpeedResult result;
    RunCopySpeedTest(arrangement, 0, 0, &result);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.frames, 100);
    EXPECT_EQ(result.averageMs, result.elapsedMs / 100);
    // 100 frames of 40 ms are 4000 ms of material, so 2000 ms elapsed would give 50; below 100 is
    // faster than real time.
    EXPECT_EQ(result.percentRealtime, static_cast<int32_t>(result.elapsedMs * 100 / 4000));
    // The quiet argument is 0 here, so the report is put up once, even after a cancel.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], FormatCopySpeedReport(result));
}

TEST(CopySpeedReport, Text) {
    TCopySpeedResult r;
    r.elapsedMs = 12345;
    r.averageMs = 12;
    r.percentRealtime = 30;
    EXPECT_EQ(FormatCopySpeedReport(r), "Duration: 12345 ms\nAverage per Frame 12 ms\nPercent Realtime 30");
}

TEST_F(CopySpeedTestTest, ComparisonRunsEveryRoutineAndRestoresTheChoice) {
    ProjektInfo* arrangement = NewArrangement(1);
    ASSERT_NE(arrangement, nullptr);
    SetFastCopyMethod(2);
    static int resets = 0;
    // The lambdas capture nothing and need static storage. A static is initialised once, so a
    // repeated run needs this reset.
    resets = 0;
    static const EnginePerformanceCounters counters = {
        [] { ++resets; },
        [](double ms[5]) {
            for (int i = 0; i < 5; ++i)
                ms[i] = 1.5 * (i + 1);
        },
    };
    SetEnginePerformanceCounters(&counters);
    std::string table = CompareCopyRoutines(arrangement);
    SetEnginePerformanceCounters(nullptr);
    // Six resets and 6000 frames mean six runs of 1000 frames, one per routine.
    EXPECT_EQ(resets, 6);
    EXPECT_EQ(g_positions.size(), 6000u);
    EXPECT_EQ(GetFastCopyMethod(), 2);
    const std::string header = "memcpy\t\t\treader\t\tin cache\t\tengine\t\tout cache\t\tframe\t\t\n\n";
    // rfind from position 0 can match at the start only, so this checks a prefix.
    ASSERT_EQ(table.rfind(header, 0), 0u);
    // The source cache's average is shown halved.
    EXPECT_NE(table.find("ORVEL Intel:\t\t  1.500 ms\t  1.500 ms\t  4.500 ms\t  6.000 ms\t  7.500 ms\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("SSE C-Linux: \t\t"), std::string::npos);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], table);
}

} // namespace
