// The DV camcorder's controller: its rules as tables (transport codes, AV/C seek bytes read back
// by the device's own parser, time-code seeks and readings, the signal standard, the capture
// statistics, the stop rule), then the controller over the camcorder whose tape ffmpeg made:
// opening, seeking by time code, the wind rule, and the batch thread's waits released.
#include "TestSupport.h"
#include "capture/DVBatchRecorder.h"
#include "capture/DVController.h"
#include "capture/RecordItem.h"
#include "RuViCore/CoreFile.h"

#include <dshow/CaptureDevices.h>
#include <dshow/DvTape.h>
#include <dshow/graph.h>
#include <edevdefs.h>
#include <win32/timeapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace {

// The table walks both edges of the run 32 to 38 as well as its members: 31 and 39 answer 0, as do
// 0, 2 and -1, so an unlisted code never turns into a neighbour's mode.
TEST(DvControllerRules, TransportCodesTurnIntoTheirModes) {
    const struct {
        int32_t code;
        long mode;
    } cases[] = {{1, ED_MODE_STOP},
                 {9, ED_MODE_PLAY},
                 {32, ED_MODE_FREEZE},
                 {33, ED_MODE_FF},
                 {34, ED_MODE_REW},
                 {35, ED_MODE_RECORD},
                 {36, ED_MODE_RECORD_FREEZE},
                 {37, ED_MODE_STEP_FWD},
                 {38, ED_MODE_STEP_REV},
                 {0, 0},
                 {2, 0},
                 {31, 0},
                 {39, 0},
                 {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mode, dvrules::TransportModeFor(c.code)) << c.code;
}

TEST(DvControllerRules, SeeksSendTheTrackTheDeviceReadsBack) {
    // The values sit where the encoding could lose bits: 127/128 and 0x7FFF/0x8000 straddle the
    // points where doubling carries into the next byte, and 0x3FFFFF doubled is 0x7FFFFE, which
    // still fits the three bytes that carry the track.
    const uint32_t tracks[] = {0, 1, 127, 128, 1500, 0x7FFF, 0x8000, 0x3FFFFF};
    for (uint32_t atn : tracks) {
        uint8_t bytes[8];
        dvrules::MakeAtnSeek(atn, bytes);
        // A refusal by the parser becomes 0xFFFFFFFF, which is no track of the table, so it shows
        // up as a plain mismatch with the track printed.
        EXPECT_EQ(atn, dshow::ParseAvcAtnSeek(bytes, 8).value_or(0xFFFFFFFF)) << atn;
    }
    uint8_t bytes[8];
    dvrules::MakeAtnSeek(1500, bytes);
    // The round trip alone would pass if maker and parser shared a mistake, so one seek is pinned
    // byte by byte. Track 1500 doubled is 3000, or 0x0BB8, and goes out low byte first as B8 0B
    // 00.
    const uint8_t expected[8] = {0x00, 0x20, 0x52, 0x20, 0xB8, 0x0B, 0x00, 0xFF};
    EXPECT_EQ(0, std::memcmp(expected, bytes, 8));

    // Time-code seeks: 24 (625/50) or 20 (525/60) track units a frame, shifted for the blank flag.
    const struct {
        // Expected positions are frame counts times the units: 5 s at 25 frames is 125 frames, so
        // 3000. The ten-minute 525/60 case counts drop-frame: 18000 nominal frames less the 18
        // skipped numbers is 17982, which is 2 * (1 + 8990). Each refused row puts a single field
        // out of range.
        DvTimecode tc;
        bool pal;
        int64_t position; // -1: nothing sent
    } cases[] = {
        {{0, 0, 5, 0}, true, 125 * 24},
        {{0, 1, 2, 3}, true, (62 * 25 + 3) * 24},
        {{1, 0, 0, 0}, true, 90000 * 24},
        {{0, 0, 1, 0}, false, 30 * 20},
        {{0, 10, 0, 0}, false, (2 * (1 + 8990)) * 20},
        {{0, 0, 0, 31}, true, -1},
        {{0, 60, 0, 0}, true, -1},
        {{0, 0, 60, 0}, false, -1},
        {{60, 0, 0, 0}, true, -1},
        {{0, 0, -1, 0}, true, -1},
    };
    for (const auto& c : cases) {
        // The optional is widened to 64 bits before the comparison, so that -1 can stand for no
        // position without matching a real 32-bit one.
        const std::optional<uint32_t> p = dvrules::TimecodeSeekPosition(c.tc, c.pal);
        EXPECT_EQ(c.position, p ? int64_t(*p) : -1)
            << c.tc.hours << ":" << c.tc.minutes << ":" << c.tc.seconds << ":" << c.tc.frames;
    }
}

TEST(DvControllerRules, TimeCodesReadFromDecimalCodedWords) {
    const struct {
        // Each pair of hex digits is read as a decimal number, hours in the top byte: 0x23595924
        // is 23:59:59:24.
        uint32_t word;
        DvTimecode tc;
    } cases[] = {{0x01234512, {1, 23, 45, 12}}, {0x00000000, {0, 0, 0, 0}}, {0x23595924, {23, 59, 59, 24}}};
    for (const auto& c : cases) {
        const DvTimecode tc = dvrules::TimecodeFromBcd(c.word);
        EXPECT_TRUE(tc.hours == c.tc.hours && tc.minutes == c.tc.minutes && tc.seconds == c.tc.seconds &&
                    tc.frames == c.tc.frames)
            << std::hex << c.word;
    }
    // The packed form has the same byte order but holds plain binary: 23 is 0x17, 45 is 0x2D and
    // 12 is 0x0C. The two words for one time therefore differ (0x01234512 against 0x01172D0C) and
    // cannot be exchanged. Seeks take the packed form.
    EXPECT_EQ(0x01172D0Cu, dvrules::PackTimecode({1, 23, 45, 12}));
}

TEST(DvControllerRules, StandardStatisticsAndTheStopRule) {
    AM_MEDIA_TYPE dv{};
    dv.formattype = FORMAT_DvInfo;
    // A DV frame has 12 tracks in 625/50 and 10 in 525/60, at 12000 bytes a track, which gives the
    // two sample sizes 144000 and 120000.
    dv.lSampleSize = 144000;
    EXPECT_EQ(16, dvrules::VideoStandardOf(&dv));
    dv.lSampleSize = 120000;
    EXPECT_EQ(1, dvrules::VideoStandardOf(&dv));
    // The sample size is still 120000 here, yet the answer goes back to 16: the size counts only
    // under the DV format type. Any doubt, a null type included, falls to the same answer as a
    // 144000-byte frame.
    dv.formattype = FORMAT_VideoInfo;
    EXPECT_EQ(16, dvrules::VideoStandardOf(&dv));
    EXPECT_EQ(16, dvrules::VideoStandardOf(nullptr));

    // The two inputs differ in their second word (7 and 9) and in their frame counts (250 and 0),
    // so the checks below show that the combined words and frames come from the video side.
    QzTeeStatistics video{40, 7, 144000ull * 250, 250, {}}, audio{40, 9, 1280000, 0, {}};
    for (bool ntsc : {false, true}) {
        const dvrules::DvStatistics s = dvrules::CombineStatistics(&video, &audio, ntsc);
        EXPECT_EQ(40u, s.words[0]);
        EXPECT_EQ(7u, s.words[1]);
        EXPECT_EQ(250u, s.frames);
        // Each frame adds a fixed overhead to the video bytes: 36,000,000 grows by 250 * 384 =
        // 96,000 in 625/50 and by 250 * 320 = 80,000 in 525/60. The sound grows by 10,000 in both
        // standards.
        EXPECT_EQ(144000ull * 250 + 250 * (ntsc ? 320 : 384), s.videoBytes);
        EXPECT_EQ(1290000u, s.soundBytes);
        EXPECT_EQ(s.videoBytes + s.soundBytes, s.totalBytes);
    }
    // Without video statistics the video bytes are 0, even though sound statistics are present.
    EXPECT_EQ(0u, dvrules::CombineStatistics(nullptr, &audio, false).videoBytes);

    // Kept in 64 bits because the rule works on ten times this limit, 42,781,900,800 bytes, which
    // overflows a 32-bit product.
    const int64_t fat = 0xFF000000;
    const struct {
        // Two separate reasons can stop a take. The bytes reach ten files' worth, where equality
        // already stops and one byte less does not, or a device with a tape reports a known mode
        // of stop or freeze. Mode 0 and a mode that could not be read leave the take running.
        uint64_t bytes;
        bool tape, haveMode;
        long mode;
        bool stop;
    } cases[] = {
        {uint64_t(fat) * 10, false, false, 0, true},
        {uint64_t(fat) * 10 - 1, false, false, 0, false},
        {0, true, true, ED_MODE_PLAY, false},
        {0, true, true, ED_MODE_RECORD_FREEZE, false},
        {0, true, true, 0, false},
        {0, true, true, ED_MODE_STOP, true},
        {0, true, true, ED_MODE_FREEZE, true},
        {0, false, true, ED_MODE_STOP, false}, // a camera, no tape
        {0, true, false, ED_MODE_STOP, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stop, dvrules::ShouldStop(c.bytes, fat, c.tape, c.haveMode, c.mode))
            << c.bytes << " " << c.mode;
}

// Fixture for the tests with a real graph. SetUp prepares COM, the graph classes, an eight-second
// tape and a controller that is not yet opened. Open is left to each test, because some of them
// first have to change the clock or the tape that the camcorder will use.
class DvControllerOverTape : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        tape = dir.file("tape.dv");
        // Eight seconds at 25 frames a second give 200 frames. Tests that start at frame 50 rely
        // on this length: the longest take plays 72 frames from there and so ends at frame 122.
        ASSERT_EQ(0,
                  testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                          "testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                          "-t 8 -target pal-dv " +
                                          tape));
        // This variable names the file the camcorder plays as its tape, and it has to be set
        // before Open. The test without a tape replaces it between SetUp and Open.
        setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
        controller = new CDVController;
        controller->AddRef();
    }
    void TearDown() override {
        // The pointer is still null if an assertion ended SetUp early. Otherwise this gives back
        // the reference taken in SetUp, or the one held on the controller that a test put in its
        // place.
        if (controller)
            controller->Release();
        unsetenv("MOVANTO_DV_TAPE");
    }
    // Opens the camcorder, found among the IEEE 1394 devices of the controller's list.
    void Open() {
        int count = 0;
        // The enumeration has to come first: GetDeviceInfo and the list index in the open record
        // both refer to the list it builds.
        ASSERT_TRUE(SUCCEEDED(controller->EnumDevices(&count, WOX_ENUM_KINDS | WOX_ENUM_1394)));
        ASSERT_EQ(1, count);
        int index = -1;
        for (int i = 0; i < count && index < 0; ++i) {
            WOXVideoDevice d{};
            d.size = WOX_VIDEO_DEVICE_SIZE;
            if (SUCCEEDED(controller->GetDeviceInfo(i, &d)) &&
                std::string(d.friendlyName) == "Movanto DV Camcorder")
                index = i;
        }
        ASSERT_GE(index, 0);
        WOXDeviceOpenRecord open{};
        open.size = 40;
        // With this flag the device is chosen by listIndex, so the index found by name above is
        // all that the record needs to carry.
        open.flags = WOX_OPEN_FROM_LIST;
        open.listIndex = DWORD(index);
        ASSERT_EQ(S_OK, controller->InitDevice(&open));
    }
    testsupport::ScopedTempDir dir;
    std::string tape;
    CDVController* controller = nullptr;
};

TEST_F(DvControllerOverTape, OpensTheTapeSeeksByTimeCodeAndWindsAsTheTapeDoes) {
    Open();
    EXPECT_TRUE(controller->HasTransport());
    EXPECT_EQ(ED_DEVTYPE_VCR, controller->DeviceType());
    EXPECT_EQ(40, controller->MillisecondsPerFrame());
    // The batch recorder's seek: a packed time code through the transport interface.
    int32_t size = 4;
    int32_t packed = int32_t(dvrules::PackTimecode({0, 0, 5, 0}));
    // The last argument says what the value is: 2 marks a packed time code, for this seek as for
    // the GetValue call further down.
    ASSERT_EQ(S_OK, controller->SendCommand(2, &size, &packed, 2));
    // Starting from -1 keeps a call that reports success without writing anything from passing the
    // comparisons, since 0 is an expected value for three of the fields.
    int32_t h = -1, m = -1, s = -1, f = -1, atn = -1;
    ASSERT_EQ(S_OK, controller->GetTimecode(&h, &m, &s, &f));
    EXPECT_TRUE(h == 0 && m == 0 && s == 5 && f == 0) << h << ":" << m << ":" << s << ":" << f;
    ASSERT_EQ(S_OK, controller->GetATN(&atn));
    // Positions are read in tracks, 12 to a 625/50 frame, so frame 125 is track 1500. The seek
    // tables count 24 units a frame because the value sent there is doubled.
    EXPECT_EQ(125 * 12, atn);
    int32_t value = 0;
    ASSERT_EQ(S_OK, controller->GetValue(1, &size, &value, 2));
    EXPECT_EQ(int32_t(dvrules::PackTimecode({0, 0, 5, 0})), value);

    IAMExtTransport* transport = nullptr;
    // The mode is read from the device filter's own transport interface, so the steps compare what
    // the tape really does with what the controller remembers as its last command.
    IBaseFilter* device = controller->CaptureFilter();
    ASSERT_EQ(S_OK, device->QueryInterface(IID_IAMExtTransport, reinterpret_cast<void**>(&transport)));
    const auto mode = [&] {
        long m = 0;
        transport->get_Mode(&m);
        return m;
    };
    // Winding from a stopped tape winds; from a playing tape it plays fastest, the last command
    // kept; stop clears that, and a code outside the table is kept and moves nothing.
    const struct {
        int32_t code;
        long mode;
        int32_t last;
    } steps[] = {
        {DV_TRANSPORT_WIND, ED_MODE_FF, DV_TRANSPORT_WIND},
        {DV_TRANSPORT_STOP, ED_MODE_STOP, DV_TRANSPORT_STOP},
        {DV_TRANSPORT_PLAY, ED_MODE_PLAY, DV_TRANSPORT_PLAY},
        {DV_TRANSPORT_WIND, ED_MODE_PLAY_FASTEST_FWD, DV_TRANSPORT_PLAY},
        {DV_TRANSPORT_REWIND, ED_MODE_PLAY_FASTEST_REV, DV_TRANSPORT_PLAY},
        {DV_TRANSPORT_STOP, ED_MODE_STOP, DV_TRANSPORT_STOP},
        {DV_TRANSPORT_REWIND, ED_MODE_REW, DV_TRANSPORT_REWIND},
        {DV_TRANSPORT_PAUSE, ED_MODE_FREEZE, DV_TRANSPORT_PAUSE},
        {77, ED_MODE_FREEZE, 77},
    };
    // The rows form one session and their order matters, since each starts in the mode the row
    // before left. The same rewind code gives fastest reverse play in the fifth row, where the
    // tape still plays, and a plain rewind in the seventh, after the stop.
    for (const auto& step : steps) {
        ASSERT_EQ(S_OK, controller->TransportCommand(step.code));
        EXPECT_EQ(step.mode, mode()) << step.code;
        EXPECT_EQ(step.last, controller->LastTransportCommand()) << step.code;
    }
    // Paused tape: a take would stop; playing: not.
    EXPECT_EQ(1, controller->ShouldStopCapture());
    controller->TransportCommand(DV_TRANSPORT_PLAY);
    EXPECT_EQ(0, controller->ShouldStopCapture());
    // The interface belongs to the device's filter, so this reference is given back before the
    // device is closed.
    transport->Release();
    EXPECT_EQ(S_OK, controller->CloseDevice());
    EXPECT_FALSE(controller->HasTransport());
    // After closing, a transport command fails. This differs from an open camcorder without a
    // tape, where the same command answers S_OK.
    EXPECT_EQ(E_FAIL, controller->TransportCommand(DV_TRANSPORT_PLAY));
}

TEST_F(DvControllerOverTape, AWaitForTheTakeEndsWhenTheCaptureStopsOrTheBatchEnds) {
    Open();
    const auto waitFrom = [&](const std::function<void()>& release) {
        // The wait blocks its caller, so it runs on its own thread. The explicit async policy
        // matters: a deferred task would not start until get, and wait_for would answer deferred
        // instead of timeout.
        std::future<HRESULT> waiting = std::async(std::launch::async, [&] {
            int32_t size = 0;
            return controller->SendCommand(5, &size, nullptr, 1);
        });
        // Still waiting before anything releases it.
        EXPECT_EQ(std::future_status::timeout, waiting.wait_for(std::chrono::milliseconds(100)));
        release();
        EXPECT_EQ(std::future_status::ready, waiting.wait_for(std::chrono::seconds(10)));
        // If the case's own release did not end the wait, this does, so that get below returns
        // instead of hanging the run. When the wait has already ended, its answer is settled and
        // this changes nothing in it.
        controller->FinishBatch(); // the test goes on either way
        return waiting.get();
    };
    // Each case gets a new controller, so that a release left over from the case before cannot end
    // the next wait. The new one is not opened: the wait works without a device.
    const auto fresh = [&] {
        controller->Release();
        controller = new CDVController;
        controller->AddRef();
    };
    // The take's end answers S_OK (the batch goes on with the take's end steps); a capture
    // stopped, a batch finished or a take given up let the wait go with S_FALSE.
    int32_t size = 0;
    const struct {
        const char* what;
        // The functions capture by reference and reach the controller through the fixture, so they
        // act on the one fresh has just made, not on the one that existed when the table was
        // built.
        std::function<void()> release;
        HRESULT answer;
    } cases[] = {
        {"end position reached", [&] { controller->Notify(); }, S_OK},
        {"capture stopped", [&] { controller->StopCapture(); }, S_FALSE},
        {"batch finished", [&] { controller->FinishBatch(); }, S_FALSE},
        {"take given up", [&] { controller->SendCommand(6, &size, nullptr, 0); }, S_FALSE},
    };
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(c.answer, waitFrom(c.release)) << c.what;
    }
    // With 0 as the last argument the same command fails at once instead of waiting, where the
    // waits above pass 1.
    EXPECT_EQ(E_FAIL, controller->SendCommand(5, &size, nullptr, 0));
}

TEST_F(DvControllerOverTape, ATakeFromThePlayingTapeIsWrittenUntouchedAsATypeOneFile) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    // The clock is put under the test's control before Open, so device and capture run on it from
    // the start. From here the tape moves only when the test advances the clock, 40 ms for each
    // 625/50 frame.
    win32::SetManualTickCount(true, 1000);
    Open();
    int32_t size = 4;
    int32_t packed = int32_t(dvrules::PackTimecode({0, 0, 2, 0}));
    ASSERT_EQ(S_OK, controller->SendCommand(2, &size, &packed, 2));
    RecordItem* take = CreateRecordItem();
    const std::string path = dir.file("take.avi"), wave = dir.file("take.wav");
    std::strncpy(take->Info().basePath, path.c_str(), MAX_PATH - 1);
    // With its sound in a separate wave file too.
    std::strncpy(take->Info().secondPath, wave.c_str(), MAX_PATH - 1);
    take->Info().flags |= 0x4;
    // Play and record start at one tick of the clock: the take begins at the head, frame 50.
    ASSERT_EQ(S_OK, controller->TransportCommand(DV_TRANSPORT_PLAY));
    ASSERT_EQ(S_OK, controller->StartCapture(take, nullptr, nullptr));
    EXPECT_EQ(0, controller->IsIdle());
    // The call is declared to fill a QzTeeStatistics, but the controller's combined figures are
    // read from that buffer in the DvStatistics layout, which is where the frame count is found.
    const auto frames = [&] {
        QzTeeStatistics s{};
        controller->GetCaptureStatistics(&s, nullptr);
        return reinterpret_cast<const dvrules::DvStatistics&>(s).frames;
    };
    // One frame's time is added, then the loop waits for that frame to be counted before adding
    // more. Without the wait the clock would run ahead of the threads that deliver and write the
    // frames. After 1000 tries it goes on anyway, and the count checked below shows the shortfall.
    for (int period = 0; period < 50; ++period) {
        const uint64_t before = frames();
        win32::AdvanceTickCount(40);
        for (int wait = 0; wait < 1000 && frames() == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(50u, frames());
    EXPECT_EQ(0, controller->ShouldStopCapture());
    ASSERT_EQ(S_OK, controller->StopCapture());
    EXPECT_EQ(1, controller->IsIdle());
    // Real time returns only after StopCapture, so no stray frame can join the take while it is
    // being closed.
    win32::SetManualTickCount(false);
    ASSERT_EQ(1u, take->PhysFiles().size());
    EXPECT_EQ(path, take->PhysFiles()[0]->path);
    take->Release();
    std::string out;
    // The checker is given the take, the tape, the first tape frame expected and the number of
    // frames: 50 frames from frame 50, the 2 s the seek went to. Its output is kept so that a
    // failure can be printed.
    EXPECT_EQ(0,
              testsupport::RunCommand(testsupport::SystemPython() +
                                          " " MOVANTO_SOURCE_DIR "/tests/movanto/capture/dv_type1_check.py " +
                                          path + " " + tape + " 50 50 " + wave + " 2>&1",
                                      &out))
        << out;
}

// A drive that holds small files only: the take goes into the lettered files "A", "B"... each
// filled up to the limit with whole frames, each read by ffprobe and the RIFF walker, together
// the unbroken run of the tape's frames (none lost or doubled at a split); the files never
// written are not left behind; with all ten full the take is to stop.
TEST_F(DvControllerOverTape, ATakeOnASmallFileDriveGoesIntoLetteredFilesHoldingTheUnbrokenRun) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    // The limit is a process-wide setting. Holding it in an object puts it back to 0 on each way
    // out of the test, a failed assertion or a skip included, so later tests record into single
    // files again.
    const struct Limit {
        Limit() { SetConfiguredMaxFileSizeMB(1); }
        ~Limit() { SetConfiguredMaxFileSizeMB(0); }
    } limit;
    // Checked first, because if the limit did not lead to split files the counts below would fail
    // for a reason that is hard to see.
    EXPECT_TRUE(
        dvrules::UsesSplitFiles(GetMaxFileSizeForPath(nullptr, dir.file("take.avi").c_str()), false, false));
    win32::SetManualTickCount(true, 1000);
    Open();
    // 1 MiB holds 7 frames of 144000 bytes: 50 frames go into 7 files of 7 and one of the last
    // frame; a take longer than the ten files hold ends with them full, and the controller says
    // the take must stop.
    const int perFile = 1048576 / 144000;
    const struct {
        const char* name;
        // In the second case frames 71 and 72 are played but find all ten files full, so 70 stay
        // recorded and the stop answer turns to 1.
        int played, recorded, files, stop;
    } cases[] = {{"take", 50, 50, 8, 0}, {"full", 72, 70, 10, 1}};
    for (const auto& c : cases) {
        int32_t size = 4;
        int32_t packed = int32_t(dvrules::PackTimecode({0, 0, 2, 0}));
        // Both cases start from frame 50 again, so the same arithmetic gives the expected tape
        // frames of their files.
        ASSERT_EQ(S_OK, controller->SendCommand(2, &size, &packed, 2));
        RecordItem* take = CreateRecordItem();
        const std::string path = dir.file(std::string(c.name) + ".avi");
        std::strncpy(take->Info().basePath, path.c_str(), MAX_PATH - 1);
        ASSERT_EQ(S_OK, controller->TransportCommand(DV_TRANSPORT_PLAY));
        ASSERT_EQ(S_OK, controller->StartCapture(take, nullptr, nullptr));
        const auto frames = [&] {
            QzTeeStatistics s{};
            controller->GetCaptureStatistics(&s, nullptr);
            return reinterpret_cast<const dvrules::DvStatistics&>(s).frames;
        };
        for (int period = 0; period < c.played; ++period) {
            const uint64_t before = frames();
            win32::AdvanceTickCount(40);
            // For the last two periods of the "full" case the count can no longer move, so each of
            // them uses up all 1000 tries, about a second or more, before the loop goes on.
            for (int wait = 0; wait < 1000 && frames() == before; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(uint64_t(c.recorded), frames()) << c.name;
        EXPECT_EQ(c.stop, controller->ShouldStopCapture()) << c.name;
        ASSERT_EQ(S_OK, controller->StopCapture());
        // The tape is stopped between the cases, so the next seek does not start from a playing
        // tape.
        controller->TransportCommand(DV_TRANSPORT_STOP);
        // This has to end the test on a mismatch, since the loop below indexes the list of files
        // up to the expected count.
        ASSERT_EQ(size_t(c.files), take->PhysFiles().size()) << c.name;
        for (int i = 0; i < c.files; ++i) {
            const std::string part = dir.file(std::string(c.name) + char('A' + i) + ".avi");
            EXPECT_EQ(part, take->PhysFiles()[size_t(i)]->path);
            // Each file is full except perhaps the last. In the 50-frame take, file H (i = 7)
            // holds min(7, 50 - 49) = 1 frame, and it starts at tape frame 50 + 49 = 99.
            const int count = std::min(perFile, c.recorded - i * perFile);
            std::string out;
            EXPECT_EQ(0, testsupport::RunCommand(
                             testsupport::SystemPython() +
                                 " " MOVANTO_SOURCE_DIR "/tests/movanto/capture/dv_type1_check.py " + part +
                                 " " + tape + " " + std::to_string(50 + i * perFile) + " =" +
                                 std::to_string(count) + " 2>&1",
                             &out))
                << part << ": " << out;
        }
        for (int i = c.files; i < 10; ++i)
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(c.name) + char('A' + i) + ".avi")))
                << c.name << " " << i;
        // A split take writes under lettered names alone, so the unlettered path it was given must
        // not appear.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        take->Release();
    }
    win32::SetManualTickCount(false);
}

// A batch take whose start fails (its folder is gone) leaves nothing of its chain: the take
// recorded next at once holds every frame of the tape, not those the failed take's track limits
// would have let through, and the failed take names no file.
TEST_F(DvControllerOverTape, ATakeThatFailsToStartLeavesNoFilterForTheNextTake) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    win32::SetManualTickCount(true, 1000);
    Open();
    int32_t size = 4;
    int32_t packed = int32_t(dvrules::PackTimecode({0, 0, 2, 0}));
    ASSERT_EQ(S_OK, controller->SendCommand(2, &size, &packed, 2));
    RecordItem* failed = CreateRecordItem();
    // The folder "gone" is never created, so the take's file cannot be made and the start has to
    // fail.
    const std::string nowhere = dir.file("gone/take.avi");
    std::strncpy(failed->Info().basePath, nowhere.c_str(), MAX_PATH - 1);
    // Tracks 0 to 12: a limiter left behind would pass no frame from 2 s on.
    std::vector<uint8_t> parameters = dvbatch::CaptureParameters(0, 12);
    uint8_t block40[40] = {};
    // The block is laid out as the batch recorder sends it, with its fixed 8 and 1, but with no
    // one to notify. It holds plain pointers to the two local buffers, which therefore have to
    // outlive the StartCapture call.
    DvCaptureControlBlock control{{0, 0}, 8, block40, parameters.data(), nullptr, 1};
    EXPECT_TRUE(FAILED(controller->StartCapture(failed, nullptr, &control)));
    EXPECT_TRUE(failed->PhysFiles().empty());
    // A failed start has to bring the controller back to idle by itself: the test does not call
    // StopCapture before the next take.
    EXPECT_EQ(1, controller->IsIdle());
    failed->Release();
    RecordItem* take = CreateRecordItem();
    const std::string path = dir.file("take.avi");
    std::strncpy(take->Info().basePath, path.c_str(), MAX_PATH - 1);
    ASSERT_EQ(S_OK, controller->TransportCommand(DV_TRANSPORT_PLAY));
    ASSERT_EQ(S_OK, controller->StartCapture(take, nullptr, nullptr));
    const auto frames = [&] {
        QzTeeStatistics s{};
        controller->GetCaptureStatistics(&s, nullptr);
        return reinterpret_cast<const dvrules::DvStatistics&>(s).frames;
    };
    for (int period = 0; period < 25; ++period) {
        const uint64_t before = frames();
        win32::AdvanceTickCount(40);
        for (int wait = 0; wait < 1000 && frames() == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The next take started at frame 50, which is track 600, far beyond the failed take's limit of
    // 12. A limiter still in the graph would have left this count at 0.
    EXPECT_EQ(25u, frames());
    ASSERT_EQ(S_OK, controller->StopCapture());
    win32::SetManualTickCount(false);
    take->Release();
    std::string out;
    EXPECT_EQ(0,
              testsupport::RunCommand(testsupport::SystemPython() +
                                          " " MOVANTO_SOURCE_DIR "/tests/movanto/capture/dv_type1_check.py " +
                                          path + " " + tape + " 50 25 2>&1",
                                      &out))
        << out;
}

TEST_F(DvControllerOverTape, ACamcorderGoneDuringATakeLeavesTheTakeWhole) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    win32::SetManualTickCount(true, 1000);
    Open();
    // There is no seek in this test, so the take begins at tape frame 0, which is the first frame
    // the checker is told to expect at the end.
    RecordItem* take = CreateRecordItem();
    const std::string path = dir.file("lost.avi");
    std::strncpy(take->Info().basePath, path.c_str(), MAX_PATH - 1);
    ASSERT_EQ(S_OK, controller->TransportCommand(DV_TRANSPORT_PLAY));
    ASSERT_EQ(S_OK, controller->StartCapture(take, nullptr, nullptr));
    const auto frames = [&] {
        QzTeeStatistics s{};
        controller->GetCaptureStatistics(&s, nullptr);
        return reinterpret_cast<const dvrules::DvStatistics&>(s).frames;
    };
    for (int period = 0; period < 30; ++period) {
        const uint64_t before = frames();
        win32::AdvanceTickCount(40);
        for (int wait = 0; wait < 1000 && frames() == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(30u, frames());
    // The unplugged state belongs to the process, not to this device, so it is set back below
    // before other tests open the camcorder.
    dshow::testpattern::SetUnplugged(true);
    int32_t lost = 0;
    // The loss reaches the controller as a graph event, so it is polled for, up to 200 times with
    // 10 ms between, while the clock keeps moving.
    for (int wait = 0; wait < 200 && !lost; ++wait) {
        win32::AdvanceTickCount(40);
        ASSERT_EQ(S_OK, controller->HandleGraphEvent(&lost));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    dshow::testpattern::SetUnplugged(false);
    win32::SetManualTickCount(false);
    EXPECT_EQ(1, lost);
    // StopCapture is never called here: handling the loss has itself ended the take, closed its
    // file and dropped the transport.
    EXPECT_EQ(1, controller->IsIdle());
    EXPECT_FALSE(controller->HasTransport());
    EXPECT_EQ(E_FAIL, controller->TransportCommand(DV_TRANSPORT_PLAY));
    take->Release();
    // The 30 frames before the loss, from the tape's start, in a whole type-1 file.
    std::string out;
    EXPECT_EQ(0,
              testsupport::RunCommand(testsupport::SystemPython() +
                                          " " MOVANTO_SOURCE_DIR "/tests/movanto/capture/dv_type1_check.py " +
                                          path + " " + tape + " 0 30 2>&1",
                                      &out))
        << out;
}

TEST_F(DvControllerOverTape, WithoutATapeTheTransportAnswersNoMedia) {
    const std::string notDv = dir.file("not.dv");
    // A sound-only WAV file stands in the tape's place: the file exists, but it holds no DV
    // frames.
    ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine -t 1 -f wav " +
                                         notDv));
    setenv("MOVANTO_DV_TAPE", notDv.c_str(), 1);
    Open();
    // The device is there, its standard stays as it was, transport commands move nothing.
    EXPECT_TRUE(controller->HasTransport());
    EXPECT_EQ(40, controller->MillisecondsPerFrame());
    // The command is accepted although nothing can move. Only the position and time-code readings
    // fail, so success here does not show that a tape is present.
    EXPECT_EQ(S_OK, controller->TransportCommand(DV_TRANSPORT_PLAY));
    int32_t atn = 0;
    EXPECT_TRUE(FAILED(controller->GetATN(&atn)));
    int32_t h, m, s, f;
    EXPECT_TRUE(FAILED(controller->GetTimecode(&h, &m, &s, &f)));
}

} // namespace

namespace {

// A still picture of the running preview, taken while the test's clock moves the tape on.
HRESULT SnapshotWhileTheTapeRuns(CDVController* controller, const std::string& jpeg) {
    // TakeSnapshot waits for a frame, and frames come only as the clock moves. It therefore runs
    // on its own thread while this one advances the clock by 40 ms every 5 ms, for at most 400
    // steps. Called directly under the manual clock, it would have nothing to wake it.
    std::future<HRESULT> snap =
        std::async(std::launch::async, [&] { return controller->TakeSnapshot(jpeg.c_str()); });
    for (int i = 0; i < 400 && snap.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready; ++i)
        win32::AdvanceTickCount(40);
    return snap.get();
}

// The frame under the head.
int HeadFrame(CDVController* controller) {
    // The track number divided by 12 gives the 625/50 frame: track 1500 is frame 125. If the
    // position cannot be read, the result is frame 0.
    int32_t atn = 0;
    controller->GetATN(&atn);
    return atn / 12;
}

} // namespace

// The preview: the tape's frames through the DV splitter and decoder into the display mode, a
// still picture of the frame under the head; a take while it shows keeps the picture (now from
// the take's splitter) and is written as untouched as without it.
TEST_F(DvControllerOverTape, ThePreviewShowsTheTapeAndStaysThroughATake) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    win32::SetManualTickCount(true, 1000);
    Open();
    EXPECT_EQ(E_FAIL, controller->TakeSnapshot(dir.file("none.jpg").c_str())) << "no preview yet";
    int32_t size = 4;
    int32_t packed = int32_t(dvrules::PackTimecode({0, 0, 5, 0}));
    ASSERT_EQ(S_OK, controller->SendCommand(2, &size, &packed, 2));
    HWND none = nullptr;
    // Command 8 starts the preview and takes a pointer to a window handle. The handle is null
    // here, so the preview runs without a window and is seen only through its snapshots.
    ASSERT_EQ(S_OK, controller->SendCommand(8, &size, &none, 0));
    ASSERT_EQ(S_OK, controller->TransportCommand(DV_TRANSPORT_PLAY));
    // The picture has to match one tape frame in the range from lo to hi. The output is returned
    // as well, so that the caller can look at the picture size printed in it.
    const auto check = [&](const std::string& jpeg, int lo, int hi) {
        std::string out;
        EXPECT_EQ(0, testsupport::RunCommand(
                         testsupport::SystemPython() +
                             " " MOVANTO_SOURCE_DIR "/tests/movanto/capture/dv_snapshot_check.py " + jpeg +
                             " " + tape + " " + std::to_string(lo) + " " + std::to_string(hi) + " 2>&1",
                         &out))
            << out;
        return out;
    };
    const std::string first = dir.file("first.jpg");
    ASSERT_EQ(S_OK, SnapshotWhileTheTapeRuns(controller, first));
    // Which frame gets caught depends on how many clock steps the snapshot took, so the upper
    // bound is read from the head afterwards. The size 360 by 288 is half of the tape's 720 by 576
    // each way.
    EXPECT_NE(std::string::npos, check(first, 125, HeadFrame(controller) + 1).find(" 360 288"))
        << "the normal preview is half size";

    // A take while the preview shows.
    RecordItem* take = CreateRecordItem();
    const std::string path = dir.file("take.avi");
    std::strncpy(take->Info().basePath, path.c_str(), MAX_PATH - 1);
    // Read just before the capture starts, while the clock stands still, so this is also the
    // take's first frame and the start given to the checker at the end.
    const int head = HeadFrame(controller);
    ASSERT_EQ(S_OK, controller->StartCapture(take, nullptr, nullptr));
    const auto frames = [&] {
        QzTeeStatistics s{};
        controller->GetCaptureStatistics(&s, nullptr);
        return reinterpret_cast<const dvrules::DvStatistics&>(s).frames;
    };
    for (int period = 0; period < 30; ++period) {
        const uint64_t before = frames();
        win32::AdvanceTickCount(40);
        for (int wait = 0; wait < 1000 && frames() == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string during = dir.file("during.jpg");
    ASSERT_EQ(S_OK, SnapshotWhileTheTapeRuns(controller, during));
    // The 30 recorded frames end at head + 29. The lower bound allows the picture one frame less
    // than that, but nothing from before the take's last frames.
    const int lo = head + 28;
    check(during, lo, HeadFrame(controller) + 1);
    // The snapshot moved the tape on, so the take now holds more than 30 frames. The real count is
    // read here, before StopCapture, and is what the checker expects.
    const int recorded = int(frames());
    ASSERT_EQ(S_OK, controller->StopCapture());
    win32::SetManualTickCount(false);
    take->Release();
    EXPECT_EQ(E_FAIL, controller->TakeSnapshot(dir.file("after.jpg").c_str()))
        << "the preview went with the take";
    std::string out;
    EXPECT_EQ(0, testsupport::RunCommand(
                     testsupport::SystemPython() +
                         " " MOVANTO_SOURCE_DIR "/tests/movanto/capture/dv_type1_check.py " + path + " " +
                         tape + " " + std::to_string(head) + " " + std::to_string(recorded) + " 2>&1",
                     &out))
        << out;
    // Releasing is accepted even though the preview has already gone with the take.
    EXPECT_EQ(S_OK, controller->ReleasePreview());
}
