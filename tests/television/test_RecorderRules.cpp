// The TV recorder's decisions as tables: the usage minutes of a mode change, the start flags and
// usage keys of a recording, the 300 ms supervision of a timer recording on its clock, the disk
// reserve and the six-hour cap, the recorded time shown, and whether the close ends the program.
// The settings the recorder forces while it is open come back when it goes.
#include "television/RecorderRules.h"
#include "television/RecorderSettingsKeeper.h"

#include "preview/VideoMonitor.h"
#include "shell/ProgramSettings.h"

#include <gtest/gtest.h>

#include <string>

TEST(RecorderRules, AModeChangeCountsTheWholeMinutesOfTheModeItLeaves) {
    const struct {
        // The mode that is left picks the counter: 1 and 5 count as preview, 4 as timeshift, 3 and
        // 6 as normal recording. The new mode only matters where it keeps a recording going, as in
        // 3 to 4.
        int oldMode, newMode;
        int64_t seconds;
        // Chooses between the usage keys ending in Digital and in Analog; the device key is the
        // same for both.
        bool tuner;
        // Whole minutes, the rest dropped: 59 s give 0, 61 s give 1 and 185 s give 3. With 0
        // minutes both keys are expected empty, so nothing is booked.
        int minutes;
        const char *usage, *device;
    } cases[] = {
        {1, 2, 59, false, 0, "", ""},
        {1, 2, 61, false, 1, "UseVCR_previewminutes_Analog", "VCR_PreviewMinutes"},
        {5, 0, 185, true, 3, "UseVCR_previewminutes_Digital", "VCR_PreviewMinutes"},
        {4, 1, 600, true, 10, "UseVCR_recordminutes_TimeshiftDigital", "VCR_RecordMinutes_Timeshift"},
        {4, 5, 600, false, 10, "UseVCR_recordminutes_TimeshiftAnalog", "VCR_RecordMinutes_Timeshift"},
        {3, 1, 120, false, 2, "UseVCR_recordminutes_NormalAnalog", "VCR_RecordMinutes_Normal"},
        {6, 5, 3600, true, 60, "UseVCR_recordminutes_NormalDigital", "VCR_RecordMinutes_Normal"},
        // Playback and recordings ending in another recording mode count nothing.
        {2, 1, 600, false, 0, "", ""},
        {3, 4, 600, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        const ModeMinutes m = CountModeMinutes(c.oldMode, c.newMode, c.seconds, c.tuner);
        EXPECT_EQ(m.minutes, c.minutes) << c.oldMode << "->" << c.newMode;
        // As std::string the characters are compared, not the addresses of two literals.
        EXPECT_EQ(std::string(m.usageKey), c.usage) << c.oldMode << "->" << c.newMode;
        EXPECT_EQ(std::string(m.deviceKey), c.device) << c.oldMode << "->" << c.newMode;
    }
}

TEST(RecorderRules, TheStartFlagsUsageKeysAndStoredModeFollowTheSource) {
    EXPECT_EQ(CaptureStartFlags(true, 0, 4), 0x184u);
    // Bit 0 is the only difference between 0x87 and 0x86: it is set for the arguments 0 and 4, and
    // goes when the second becomes 1 or the third becomes 0.
    EXPECT_EQ(CaptureStartFlags(false, 0, 4), 0x87u);
    EXPECT_EQ(CaptureStartFlags(false, 1, 4), 0x86u);
    EXPECT_EQ(CaptureStartFlags(false, 0, 0), 0x86u);
    EXPECT_EQ(std::string(RecordUsageKey(true, 3, false, 0)), "UseVCR_record_DVBT");
    EXPECT_EQ(std::string(RecordUsageKey(true, 1, false, 0)), "UseVCR_record_DVBC");
    // With the first argument true the second alone picks the key, and 0 has none, even though the
    // third is true here.
    EXPECT_EQ(std::string(RecordUsageKey(true, 0, true, 0)), "");
    // With the first argument false the last one is read as bits: 0x3 gives Composite, 0x1 SVHS
    // and 0 the tuner. Without the third argument there is no key at all.
    EXPECT_EQ(std::string(RecordUsageKey(false, 0, true, 0x3)), "UseVCR_record_Composite");
    EXPECT_EQ(std::string(RecordUsageKey(false, 0, true, 0x1)), "UseVCR_record_SVHS");
    EXPECT_EQ(std::string(RecordUsageKey(false, 0, true, 0)), "UseVCR_record_TVTuner");
    EXPECT_EQ(std::string(RecordUsageKey(false, 0, false, 0)), "");
    // Only the analogue recording mode is turned into its digital counterpart; timeshift is stored
    // unchanged for a digital source too.
    EXPECT_EQ(StoredRecorderMode(kRecorderRecordAnalog, true), kRecorderRecordDigital);
    EXPECT_EQ(StoredRecorderMode(kRecorderRecordAnalog, false), kRecorderRecordAnalog);
    EXPECT_EQ(StoredRecorderMode(kRecorderTimeshift, true), kRecorderTimeshift);
}

TEST(RecorderRules, TheSupervisionStartsATimerRecordingItsLeadEarlyAndStopsItAtTheFirstTickAfterItsEnd) {
    const int64_t at20 = 1767297600000; // 2026-01-01 20:00:00 UTC in milliseconds
    // Start known, start, end known, end: a take of 20 seconds, in milliseconds like the clock
    // passed in.
    TimerTakeTimes take{true, at20, true, at20 + 20000};
    const struct {
        const char* what;
        int64_t now;
        // A tuner lengthens the lead from 2 to 8 seconds, so 3 seconds ahead is still too early
        // without one.
        bool runs, tuner;
        bool stop, prepare, start;
    } cases[] = {
        {"over a minute ahead", at20 - 61000, false, true, false, false, false},
        {"under a minute ahead", at20 - 59000, false, true, false, true, false},
        {"one second before the tuner's lead", at20 - 9000, false, true, false, true, false},
        {"the tuner's lead", at20 - 8000, false, true, false, true, true},
        {"before the plain lead", at20 - 3000, false, false, false, true, false},
        {"the plain lead", at20 - 2000, false, false, false, true, true},
        {"recording", at20 + 10000, true, true, false, false, false},
        {"recording at its end", at20 + 20000, true, true, false, false, false},
        {"first tick past its end", at20 + 20300, true, true, true, false, false},
        {"the clock an hour back while recording", at20 - 3600000, true, true, false, false, false},
        {"the clock past its end before the start", at20 + 1800000, false, true, true, false, false},
    };
    for (const auto& c : cases) {
        // The fixed false and 0 mean no pending timeshift stop and no length in minutes, so only
        // the clock, the running capture and the tuner decide. The end itself does not stop yet:
        // at 20000 ms the take goes on, at 20300 ms it stops.
        const SupervisionStep s = DecideSupervision(take, c.now, c.runs, false, 0, c.tuner);
        EXPECT_EQ(s.stop, c.stop) << c.what;
        // Preparing stays asked for on the tick that also starts, so a take first seen inside its
        // lead gets both at once.
        EXPECT_EQ(s.prepare, c.prepare) << c.what;
        EXPECT_EQ(s.start, c.start) << c.what;
    }
    // A take without start stops; a fast recording without end stops after its minutes.
    EXPECT_TRUE(DecideSupervision(TimerTakeTimes{}, at20, true, false, 0, true).stop);
    // No end is known here, so the limit comes from the minutes: 60 of them are 3600000 ms, which
    // still passes, while 3601000 ms stops. With 0 minutes there is no limit.
    const TimerTakeTimes fast{true, at20, false, 0};
    EXPECT_FALSE(DecideSupervision(fast, at20 + 3600000, true, false, 60, true).stop);
    EXPECT_TRUE(DecideSupervision(fast, at20 + 3601000, true, false, 60, true).stop);
    EXPECT_FALSE(DecideSupervision(fast, at20 + 99999000, true, false, 0, true).stop);
    // A pending timeshift stop lets the next take be prepared while the capture still runs.
    EXPECT_TRUE(DecideSupervision(take, at20 - 8000, true, true, 0, true).start);
}

TEST(RecorderRules, TheDiskReserveAndTheSixHourCapStopARecording) {
    constexpr int64_t MiB = 1048576;
    const struct {
        const char* what;
        // The estimate of free space is the free bytes at the start less those written: 150 - 60 =
        // 90 MiB is under 100 and asks for a measurement, 10000 - 100 does not.
        int64_t freeAtStart, written, exporter;
        bool system;
        // A measured value of -1 stands for no measurement.
        int64_t seconds, measured;
        bool measure, stopDisk, stopLength;
    } cases[] = {
        {"plenty", 10000 * MiB, 100 * MiB, 0, false, 60, -1, false, false, false},
        {"estimate under 100 MiB asks the disk", 150 * MiB, 60 * MiB, 0, false, 60, 80 * MiB, true, false,
         false},
        {"other drive above 25 MiB", 150 * MiB, 60 * MiB, 0, false, 60, 26 * MiB, true, false, false},
        {"other drive under 25 MiB", 150 * MiB, 60 * MiB, 0, false, 60, 24 * MiB, true, true, false},
        {"system drive under 100 MiB", 150 * MiB, 60 * MiB, 0, true, 60, 99 * MiB, true, true, false},
        {"system drive at 100 MiB", 150 * MiB, 60 * MiB, 0, true, 60, 100 * MiB, true, false, false},
        {"the exporter's bytes count", 150 * MiB, 60 * MiB, 2 * MiB, false, 60, 26 * MiB, true, true, false},
        {"six hours", 10000 * MiB, 0, 0, false, 21600, -1, false, false, false},
        {"past six hours", 10000 * MiB, 0, 0, false, 21601, -1, false, false, true},
    };
    for (const auto& c : cases) {
        RecordingProgressInput in;
        in.freeAtStart = c.freeAtStart;
        in.written = c.written;
        in.exporterWritten = c.exporter;
        in.onSystemDrive = c.system;
        in.recordedSeconds = c.seconds;
        // The first call has no measurement and only tells whether one is needed; the second gets
        // the row's value and decides. This keeps the real disk from being queried on every step.
        const RecordingProgressOutcome first = DecideRecordingProgress(in, -1);
        EXPECT_EQ(first.measureAgain, c.measure) << c.what;
        const RecordingProgressOutcome out = DecideRecordingProgress(in, c.measured);
        // The reserve is 100 MiB on the system drive and 25 MiB elsewhere, and reaching it exactly
        // on the system drive does not stop. The exporter's 2 MiB turn a measured 26 MiB, enough
        // without them, into a stop.
        EXPECT_EQ(out.stopForDisk, c.stopDisk) << c.what;
        // 6 x 3600 = 21600 seconds are still allowed and 21601 stop, however much disk is left.
        EXPECT_EQ(out.stopForLength, c.stopLength) << c.what;
    }
}

TEST(RecorderRules, TheRecordedTimeOfATimerTakeStartsAtItsProgrammedTime) {
    // Seconds here, whereas the supervision test fills the same type with milliseconds; the clock
    // passed along must use the same unit as the take.
    const int64_t at20 = 1767297600;
    const TimerTakeTimes take{true, at20, true, at20 + 20};
    EXPECT_EQ(RecordedSeconds(take, at20 - 8, true, 0), 0);
    // The last argument counts units of 100 ns, so 70000000 is 7 seconds already captured in the
    // lead. They are not shown, as the programmed time has not come.
    EXPECT_EQ(RecordedSeconds(take, at20 - 1, true, 70000000), 0);
    // The controller has 28 seconds, 8 of lead and 20 of programme; only the 20 are shown.
    EXPECT_EQ(RecordedSeconds(take, at20 + 20, true, 280000000), 20);
    // A manual recording shows the controller's duration.
    EXPECT_EQ(RecordedSeconds(TimerTakeTimes{}, at20, true, 123 * 10000000LL + 5), 123);
}

TEST(RecorderRules, ACloseEndsTheProgramOnlyWithoutAFollowUpStep) {
    // The baseline: the bits of 5, 0x1 and 0x4, do not hold the program open. Each of the next
    // four lines brings in one thing that does: bit 0x10, 0x8 or 0x20, or the last argument.
    EXPECT_TRUE(RecorderCloseEndsProgram(true, true, 5, false));
    EXPECT_FALSE(RecorderCloseEndsProgram(true, true, 5 | 0x10, false));
    EXPECT_FALSE(RecorderCloseEndsProgram(true, true, 0x8, false));
    EXPECT_FALSE(RecorderCloseEndsProgram(true, true, 0x20, false));
    EXPECT_FALSE(RecorderCloseEndsProgram(true, true, 5, true));
    EXPECT_FALSE(RecorderCloseEndsProgram(false, false, 5, false));
}

TEST(RecorderSettingsKeeper, TheTelevisionNormIsForcedWhileOpenAndTheEditingValuesComeBack) {
    // Except for the optimization mode, each value set here differs from the one the keeper
    // forces, so a setting that is not forced or not given back shows up.
    SaveSampleBase.ssb_VideoWidth = 1920;
    SaveSampleBase.ssb_VideoHeight = 1080;
    SaveSampleBase.ssb_AspectRatio = 16.0 / 9.0;
    SaveSampleBase.ssb_FrameRate = 50.0;
    SaveSampleBase.ssb_AntiCroppingShowFrame = 1;
    ProgramValues.pv_RealtimePrecision = 0x10002;
    ProgramValues.pv_VideoOptimizationMode = 6;
    MonitorSettings().stretchForMaximized = false;
    // The second round starts from what the first one gave back, so a value lost there would fail
    // here as well.
    for (int standard : {0, 1}) {
        {
            // The inner block ends the keeper's life, and its destructor restores the settings
            // before the checks that follow.
            CRecorderOriginalSettingsKeeper keeper(standard);
            EXPECT_EQ(SaveSampleBase.ssb_VideoWidth, 720);
            EXPECT_EQ(SaveSampleBase.ssb_VideoHeight, standard ? 480 : 576);
            EXPECT_DOUBLE_EQ(SaveSampleBase.ssb_AspectRatio, 4.0 / 3.0);
            // The tolerance accepts 29.97 as well as 30000/1001, about 29.97003.
            EXPECT_NEAR(SaveSampleBase.ssb_FrameRate, standard ? 29.97 : 25.0, 0.001);
            EXPECT_EQ(ProgramValues.pv_RealtimePrecision, 0x20001);
            EXPECT_EQ(SaveSampleBase.ssb_AntiCroppingShowFrame, 0);
            EXPECT_TRUE(MonitorSettings().stretchForMaximized);
            // Checked while the keeper lives: this setting is left alone, not forced and then
            // restored.
            EXPECT_EQ(ProgramValues.pv_VideoOptimizationMode, 6);
        }
        EXPECT_EQ(SaveSampleBase.ssb_VideoWidth, 1920);
        EXPECT_EQ(SaveSampleBase.ssb_VideoHeight, 1080);
        EXPECT_DOUBLE_EQ(SaveSampleBase.ssb_AspectRatio, 16.0 / 9.0);
        EXPECT_DOUBLE_EQ(SaveSampleBase.ssb_FrameRate, 50.0);
        EXPECT_EQ(SaveSampleBase.ssb_AntiCroppingShowFrame, 1);
        EXPECT_EQ(ProgramValues.pv_RealtimePrecision, 0x10002);
        EXPECT_FALSE(MonitorSettings().stretchForMaximized);
    }
}
