// The TV recorder's decisions, apart from its window so that each can be checked on its own: the
// record modes and their usage minutes, the engine's start flags, the lead of a timer recording,
// what a 300 ms supervision tick does with the prepared take, what the recording progress does
// with the disk space and the running time, and whether the program may close with the recorder.
#pragma once

#include <cstdint>

// The recorder modes (the program-wide recorder state).
constexpr int32_t kRecorderOff = 0, kRecorderLiveAnalog = 1, kRecorderPlayback = 2, kRecorderRecordAnalog = 3,
                  kRecorderTimeshift = 4, kRecorderLiveDigital = 5, kRecorderRecordDigital = 6,
                  kRecorderMediaCentre = 7;

inline bool IsLiveRecorderMode(int32_t mode) {
    return mode == kRecorderLiveAnalog || mode == kRecorderLiveDigital;
}
inline bool IsRecordingRecorderMode(int32_t mode) {
    return mode == kRecorderRecordAnalog || mode == kRecorderTimeshift || mode == kRecorderRecordDigital;
}
inline bool IsPlaybackRecorderMode(int32_t mode) {
    return mode == kRecorderPlayback || mode == kRecorderMediaCentre;
}
// The mode stored for a mode asked: a normal recording of a digital source is mode 6.
int32_t StoredRecorderMode(int32_t asked, bool digitalSource);

// The minutes a mode change counts: nothing below one minute; the usage key and the device's own
// setting ("" when none is counted).
struct ModeMinutes {
    int32_t minutes = 0;
    const char* usageKey = "";  // group "VCR"
    const char* deviceKey = ""; // the device's settings section
};
ModeMinutes CountModeMinutes(int32_t oldMode, int32_t newMode, int64_t secondsInOldMode, bool hasTuner);

// The capture engine's start flags: timeshift 0x184; normal 0x87 with the picture during the
// recording, else 0x86.
uint32_t CaptureStartFlags(bool timeshift, int32_t dontShowPreview, int32_t deviceFlags);
// The usage key of a normal recording's input ("" when nothing is counted): the tuner kind of a
// digital source (1 cable, 2 satellite, 3 terrestrial), else the current channel's input flags.
const char* RecordUsageKey(bool digital, int32_t tunerKind, bool hasChannel, uint32_t channelFlags);

// A timer recording starts this many seconds before its time.
inline int32_t TimerLeadSeconds(bool hasTuner) {
    return hasTuner ? 8 : 2;
}

// The prepared take of a timer recording (times in milliseconds since 1970 for the supervision,
// in seconds for the recorded time).
struct TimerTakeTimes {
    bool hasStart = false;
    int64_t start = 0;
    bool hasEnd = false;
    int64_t end = 0;
};

// What a tick of the supervision does: stop the capture (the take is over, or has no start), or
// bring device and channel up (less than a minute ahead) and, within the lead, start.
struct SupervisionStep {
    bool stop = false;
    bool prepare = false;
    bool start = false;
};
SupervisionStep DecideSupervision(const TimerTakeTimes& take, int64_t now, bool captureRuns, bool stopPending,
                                  int32_t fastRecordMinutes, bool hasTuner);

// The recording progress of one tick.
struct RecordingProgressInput {
    int64_t freeAtStart = 0;     // free bytes measured when the capture started
    int64_t written = 0;         // bytes the controller wrote
    int64_t exporterWritten = 0; // bytes its frame exporter wrote
    bool onSystemDrive = false;  // the capture file lies on the program's own file system
    int64_t recordedSeconds = 0;
};
struct RecordingProgressOutcome {
    bool measureAgain = false;  // the estimate fell under 100 MiB: ask the disk
    bool stopForDisk = false;   // under the reserve: stop, notice 3302 once
    bool stopForLength = false; // more than six hours
    int64_t freeBytes = 0;
};
// measuredFree: the disk's answer when measureAgain was set (-1 when not asked).
RecordingProgressOutcome DecideRecordingProgress(const RecordingProgressInput& in, int64_t measuredFree);
constexpr int64_t kRecorderReserveBytes = 0x1900000, kRecorderSystemReserveBytes = 0x6400000;
constexpr int64_t kRecorderLongestSeconds = 21600;

// Seconds recorded: since the take's start less the lead when that is positive, else the
// controller's duration (100 ns units).
int64_t RecordedSeconds(const TimerTakeTimes& take, int64_t now, bool hasTuner,
                        int64_t controllerDuration100ns);

// Whether closing the recorder may close the program: only when it runs as recorder and no
// follow-up step (capture options 0x8, 0x10, 0x20 or direct-to-disc) is pending.
bool RecorderCloseEndsProgram(bool requested, bool runsAsRecorder, int32_t captureOptionFlags,
                              bool directToDisc);

// "VidRecFlags" bits the recorder reads.
constexpr uint32_t kVidRecMaximised = 0x2, kVidRecTopmost = 0x4, kVidRecTutorialAsked = 0x8,
                   kVidRecDirectToDisc = 0x10, kVidRecAnalyseAdverts = 0x20, kVidRecStatusBar = 0x80,
                   kVidRecFullScreen = 0x100, kVidRecBuildingLive = 0x4000;
