// The capture dialog's rules that need no window: its option flags, title and skin per template,
// the take flags of a recording, the time-limit maximum, the free-space thresholds, the frame
// warnings after a take, the record file's extension, the timed start and the statistics texts.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <string>

// Templates of the capture dialog: video capture, single frames.
#define IDD_CAPTURE_VIDEO 2667
#define IDD_CAPTURE_SINGLE_FRAMES 2660

// Option bits.
#define CAPTURE_OPT_VIDEO_DEVICES 0x1
#define CAPTURE_OPT_SCREEN 0x2
#define CAPTURE_OPT_DEFAULT_BIT 0x4
#define CAPTURE_OPT_SHOW_DIALOG_AFTER_SCREEN 0x8
#define CAPTURE_OPT_TAKE_OVERLAY 0x10
#define CAPTURE_OPT_REGION_DIALOG 0x20

// Take flags.
#define CAPTURE_TAKE_VIDEO_PREVIEW 0x1u
#define CAPTURE_TAKE_AUDIO_PREVIEW 0x2u
#define CAPTURE_TAKE_AUDIO_DEVICE 0x4u
#define CAPTURE_TAKE_SCENE_TAKES 0x200u
#define CAPTURE_TAKE_SCENES_INTO_MOVIE 0x400u
#define CAPTURE_TAKE_COMMERCIALS 0x800u
#define CAPTURE_TAKE_CHAPTERS 0x1000u
#define CAPTURE_TAKE_SCENE_DETECTION 0x40000u
#define CAPTURE_TAKE_SCREEN_STOPPED 0x80000u
#define CAPTURE_TAKE_SCREEN_SILENT 0x200000u

// 0 at construction: 23 for the video template, 5 for every other.
int SettleCaptureOptionFlags(int templateId, int flags);
// The title's string id and the skin description of a template under its option flags.
UINT CaptureDialogTitleId(int templateId, int flags);
const char* CaptureDialogSkinFile(int templateId, int flags);
// The settings section: "SCREENCAPTURE" with the screen bit, else "ANALOGRECORDVIDEO".
const char* CaptureSettingsSection(int flags);

// The flags a new take carries from the preview boxes, the device and the post-recording option
// word (0x20 scene detection, 2 scenes as takes, 4 scenes into the movie, 8 commercials, 0x10
// chapters).
uint32_t CaptureTakeFlags(bool videoPreview, bool audioPreview, bool audioDeviceBound, bool screenDevice,
                          uint32_t postOptions);

// The largest time limit in minutes for the export settings' data rate (bytes per second);
// 999 when the settings could not be read.
int CaptureTimeLimitMaximum(bool haveSettings, uint32_t dataRate);
// The limit as handed to the controller: a value outside 1..999 counts as 999.
int CaptureLimitMinutesToSend(int minutes);

// Free bytes under which a running recording stops: 100 MB on the system drive, else 25 MB.
int64_t CaptureFreeSpaceThreshold(bool systemDrive);
// The free space estimate of a running take and whether the drive must be measured again.
int64_t CaptureFreeSpaceEstimate(int64_t freeAtStart, int64_t audioBytes, int64_t videoBytes);
bool CaptureMustMeasureFreeSpace(int64_t estimate, int64_t frameTableBytes);
bool CaptureMustStopForSpace(int64_t freeBytes, int64_t frameTableBytes, bool systemDrive);

// After a take: the skipped-frames warning (3310) and the inserted-frames warning (3328).
bool CaptureWarnSkippedFrames(int64_t skipped, int64_t inserted, int64_t captured, bool burnAfterRecording);
bool CaptureWarnInsertedFrames(int64_t inserted, int64_t captured, bool burnAfterRecording);

// The record file's extension for the controller's record subtype (".AVI", ".MPG", ".WOXV"),
// empty for another subtype; the digital-stream subtype hides the separate sound lines.
const char* CaptureRecordExtension(const GUID& subtype);
bool CaptureRecordsDigitalStream(const GUID& subtype);

// The timed start: armed for a time of day (seconds since midnight), it fires once at the first
// tick at or after that moment on the day it was armed, also when a tick skips the exact second.
struct CaptureTimedStart {
    bool armed = false;
    int64_t due = 0; // seconds since the epoch of the armed moment
    // Arms for the next occurrence of the time of day after now (local seconds since the epoch).
    void Arm(int64_t now, int secondsOfDay);
    // True once when the moment is reached; disarms.
    bool Tick(int64_t now);
};

// "%I64dhr: %I64dmin: %I64dsec" of the elapsed seconds with the pattern of string 3248.
std::string CaptureElapsedText(const char* pattern, int64_t seconds);
// A number with digit grouping ("1 234 567" with no-break spaces as the French locale groups).
std::string CaptureGroupedNumber(int64_t value);
// The peak level in dB as the meters' texts show it: 20 log10(|level| / 32768), an integer.
int CaptureLevelDecibels(int32_t level);

// The name of a new capture: string 1673 without its '.' characters.
std::string CaptureDefaultName(const char* resourceText);
