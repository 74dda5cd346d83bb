/*
 * Checks the life of the shared sample base record: its start values, a repeated start, its
 * release, and the services that hang on it, such as the current project and the listener
 * accumulator. The fixture creates the record before each of its tests and frees it afterwards.
 * The settings record and the noise table are globals beside it, which one test changes and
 * rebuilds.
 */
#include "audio/samples/SbGlobals.h"

#include "audio/samples/PageMemory.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SampleBaseHelpers.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/ConfiguredDirectories.h"
#include "core/ProgramListeners.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// InitSampleBase must return 1 before a test body may touch SampleBase; with the ASSERT in SetUp,
// a failed start skips the body.
class SbGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override { FreeSampleBase(); }
};

TEST_F(SbGlobalsTest, StartsWithEmptyListsAndItsStartValues) {
    SbGlobals* sb = SampleBase;
    ASSERT_NE(sb, nullptr);
    for (const TCountedList* l : {&sb->sb_ProjektList, &sb->sb_PLProjektList, &sb->sb_RecordList,
                                  &sb->sb_PositionQueue, &sb->sb_MeterQueue, &sb->sb_ViewList}) {
        EXPECT_EQ(l->count, 0);
        EXPECT_EQ(ListFirst(&l->list), nullptr);
    }
    EXPECT_EQ(sb->sb_MaxPages, 8);
    EXPECT_EQ(sb->sb_TimeRulerHeight, 22);
    EXPECT_EQ(sb->sb_OutputRate, 44100);
    EXPECT_EQ(sb->sb_Word2, 2);
    // First and last entry stand in for the whole of both tables.
    EXPECT_EQ(sb->sb_Tables[0][0], -1);
    EXPECT_EQ(sb->sb_Tables[1][31], -1);
    EXPECT_EQ(sb->sb_NextObjectId, 0u);
    // The thread that calls InitSampleBase is recorded as the GUI thread, here the test's own.
    EXPECT_EQ(sb->sb_GuiThreadId, GetCurrentThreadId());
    EXPECT_EQ(sb->sb_CurveHandleSize[2][1], 6);
    // The accumulator is the program's: model events reach listeners through it.
    ASSERT_NE(sb->sb_ListenerAccu, nullptr);
    EXPECT_EQ(GetProgramListenerAccu(), sb->sb_ListenerAccu);

    // The first two sample pages, empty.
    ASSERT_EQ(sb->sb_PageList.count, 2);
    for (auto* p = CountedListFirst<PageEntry>(sb->sb_PageList); p; p = CountedListNext(p)) {
        EXPECT_EQ(p->pe_Sample, nullptr);
        EXPECT_EQ(p->pe_BufferSize, PAGE_SIZE_BYTES);
    }
    EXPECT_NE(sb->sb_OsVersionInfo, nullptr);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // name is a date, of which only the length is checked.
    EXPECT_EQ(std::string(sb->sb_DefaultProjectName).rfind("Disque ", 0), 0u) << sb->sb_DefaultProjectName;
    EXPECT_EQ(std::strlen(sb->sb_DefaultProjectName), std::strlen("Disque 2026-01-01"));
}

TEST_F(SbGlobalsTest, SettingsRecordGetsItsStartValues) {
    const TSaveSampleBase& s = SaveSampleBase;
    EXPECT_EQ(s.ssb_StudioBuffer, 32768);
    EXPECT_EQ(s.ssb_MaxWaveLen, 2097152);
    EXPECT_EQ(s.ssb_VideoCacheWidth, INT32_MIN);
    EXPECT_EQ(s.ssb_MaxGPUFrameCaches, -1);
    EXPECT_EQ(s.ssb_SampleRate, 48000);
    EXPECT_EQ(s.ssb_NormalisePercent, 100);
    EXPECT_EQ(s.ssb_MixSampleFormat, 2);
    EXPECT_EQ(s.ssb_VideoOptions, 0x10000007u);
    EXPECT_EQ(s.ssb_VideoWidth, 720);
    EXPECT_DOUBLE_EQ(s.ssb_AspectRatio, 4.0 / 3.0);
    // Without a configuration manager the folders lie below the program folder.
    const std::string projects = GetVipDirectory();
    // Stops the test on a shorter path, where size() - 15 would wrap around and substr would
    // throw.
    ASSERT_GE(projects.size(), std::strlen("My Audio Video/"));
    EXPECT_EQ(projects.substr(projects.size() - 15), "My Audio Video/");
    EXPECT_EQ(std::string(GetHDDirectory()), projects + "AudioTemp/");
    EXPECT_EQ(std::string(s.ssb_ImportDirectory0), projects + "AudioTemp/");
    EXPECT_EQ(std::string(s.ssb_CustomImportDirectory[2]), projects);
    // 19 is the length of the expected tail, as 15 is that of "My Audio Video/" above.
    EXPECT_EQ(std::string(s.ssb_MixToFilePath).substr(std::strlen(s.ssb_MixToFilePath) - 19),
              "HDP/PlaySession.wav");

    // Triangular dither without a mean; kind 1 clears the table.
    double sum = 0, largest = 0;
    for (float v : s.ssb_NoiseTable) {
        sum += v;
        largest = std::max(largest, static_cast<double>(std::fabs(v)));
    }
    EXPECT_NEAR(sum / NOISE_TABLE_SIZE, 0.0, 1e-6);
    EXPECT_GT(largest, 0.0);
    // 16384 / 128 = 128 is the bound; the small margin leaves room for float rounding.
    EXPECT_LE(largest, 128.0 + 1e-3); // amplitude 2^0 / 128 times at most 16384
    SaveSampleBase.ssb_NoiseKind = NOISE_KIND_NONE;
    // The table does not follow the kind by itself: it is rebuilt on this call, so the kind has to
    // be set first.
    BuildNoiseTable();
    EXPECT_EQ(SaveSampleBase.ssb_NoiseTable[123], 0.0f);
    // Puts the global kind and table back to the triangular form.
    SaveSampleBase.ssb_NoiseKind = NOISE_KIND_TRIANGULAR;
    BuildNoiseTable();
}

TEST(SampleBaseHelpers, MouseModesAndSizeClasses) {
    EXPECT_EQ(MouseModeBitsOfCommand(485), 16386u);
    EXPECT_EQ(MouseModeBitsOfCommand(500), 262144u);
    EXPECT_EQ(MouseModeCommandOfBits(1026), 482);
    EXPECT_EQ(MouseModeCommandOfBits(1234), 488);
    const struct {
        int64_t kilobytes;
        const char* label;
    } sizes[] = {
        {3, "01 0K-3K"}, {4, "02 3K-100K"}, {9437184, "18 5G-9G"}, {9437185, "19 >9G"}, {-5, "01 0K-3K"}};
    for (const auto& c : sizes) {
        char label[64];
        FileSizeClassName(label, sizeof label, c.kilobytes);
        EXPECT_STREQ(label, c.label) << c.kilobytes;
    }
}

TEST_F(SbGlobalsTest, SecondStartKeepsTheRecordAndFreeClearsEverything) {
    SbGlobals* first = SampleBase;
    // A value no fresh record has (it starts at 0), so a second start that reset the record would
    // show.
    first->sb_NextObjectId = 7;
    EXPECT_EQ(InitSampleBase(), 1);
    EXPECT_EQ(SampleBase, first);
    EXPECT_EQ(SampleBase->sb_NextObjectId, 7u);
    // Starts are not counted: one free ends the record even after two starts.
    FreeSampleBase();
    EXPECT_EQ(SampleBase, nullptr);
    EXPECT_EQ(GetProgramListenerAccu(), nullptr);
    FreeSampleBase(); // nothing left to free
    // Leaves a live record for TearDown, as in the other tests of the fixture.
    ASSERT_EQ(InitSampleBase(), 1);
}

TEST_F(SbGlobalsTest, CurrentVipIsForgottenOnceTheProjectIsClosed) {
    ProjektInfo arrangement{};
    SetCurrentVIP(&arrangement);
    // The pointer is stored but withheld: the query checks it against the open project list.
    // Adding the project below is enough to make it appear, without setting it again.
    EXPECT_EQ(GetCurrentVIP(), nullptr); // not an open project
    ListAddTail(&SampleBase->sb_PLProjektList.list, &arrangement.pi_Node, &SampleBase->sb_PLProjektList.count,
                0);
    EXPECT_EQ(GetCurrentVIP(), &arrangement);
    // Takes the node out before the local project goes out of scope; the list links the object
    // itself.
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
    // Start values differ from what the broadcast delivers, so a listener that was never called
    // fails the checks.
    TProgramEvent lastEvent = -1;
    ProjektInfo* lastArrangement = nullptr;
    int64_t lastValue = 0;
};

TEST_F(SbGlobalsTest, BroadcastPlayPositionReachesPlayStateListeners) {
    PositionListener listener;
    SampleBase->sb_ListenerAccu->AddPlayStateListener(&listener);
    ProjektInfo arrangement{};
    BroadcastPlayPosition(&arrangement, 48000, 0);
    // The listener lives on the stack, so it is removed before the test returns. The values are
    // read right afterwards, which requires the broadcast to deliver before it returns.
    SampleBase->sb_ListenerAccu->RemovePlayStateListener(&listener);
    EXPECT_EQ(listener.lastEvent, PE_PLAY_POSITION);
    EXPECT_EQ(listener.lastArrangement, &arrangement);
    EXPECT_EQ(listener.lastValue, 48000);
}

} // namespace
