/*
 * Turns option bits, byte counts, frame counts and times into the dialog's decisions and texts, as
 * plain functions whose result depends on their arguments alone. CaptureTimedStart is the
 * exception: Arm stores a moment in it that later Tick calls compare with the clock. The space
 * rules build on each other, since the stop check takes its limit from CaptureFreeSpaceThreshold
 * and subtracts the frame table just as the measure check does.
 */
#include "capture/CaptureDlgRules.h"

#include <uuids.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The JPEG-frame writer's video subtype.
const GUID kJpegFrameSubtype = {0xAFA28FD6, 0x006B, 0x49B9, {0xB6, 0x75, 0xE7, 0xE4, 0xAB, 0x39, 0xCB, 0xF9}};
const GUID kMpeg2VideoSubtype = {
    0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
const GUID kAviSubtype = {0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

constexpr int64_t kMegabyte = 1024 * 1024;

bool ScreenOnly(int flags) {
    return (flags & CAPTURE_OPT_SCREEN) && !(flags & CAPTURE_OPT_VIDEO_DEVICES);
}

} // namespace

int SettleCaptureOptionFlags(int templateId, int flags) {
    if (flags != 0)
        return flags;
    // 23 is the video-device, screen, default and take-overlay bits together, 5 the video-device
    // and default bits, so ScreenOnly is false for either default.
    return templateId == IDD_CAPTURE_VIDEO ? 23 : 5;
}

UINT CaptureDialogTitleId(int templateId, int flags) {
    if (templateId == IDD_CAPTURE_SINGLE_FRAMES)
        return 7090;
    return ScreenOnly(flags) ? 7981 : 7091;
}

const char* CaptureDialogSkinFile(int templateId, int flags) {
    if (templateId == IDD_CAPTURE_SINGLE_FRAMES)
        return "CStopMotionCaptureDlg.ini";
    return ScreenOnly(flags) ? "CCaptureDlgScreencap.ini" : "CCaptureDlg.ini";
}

const char* CaptureSettingsSection(int flags) {
    // Tests the screen bit alone, unlike ScreenOnly: flags 23 select "SCREENCAPTURE" here but
    // still get the general title 7091.
    return (flags & CAPTURE_OPT_SCREEN) ? "SCREENCAPTURE" : "ANALOGRECORDVIDEO";
}

uint32_t CaptureTakeFlags(bool videoPreview, bool audioPreview, bool audioDeviceBound, bool screenDevice,
                          uint32_t postOptions) {
    uint32_t flags = 0;
    if (videoPreview)
        flags |= CAPTURE_TAKE_VIDEO_PREVIEW;
    if (audioPreview && !screenDevice)
        flags |= CAPTURE_TAKE_AUDIO_PREVIEW;
    if (audioDeviceBound)
        flags |= CAPTURE_TAKE_AUDIO_DEVICE;
    if (!audioPreview && screenDevice)
        flags |= CAPTURE_TAKE_SCREEN_SILENT;
    // The two scene sub-options count only under 0x20: 0x26 gives 0x40600, while 0x6 gives no flag
    // at all.
    if (postOptions & 0x20u) {
        flags |= CAPTURE_TAKE_SCENE_DETECTION;
        if (postOptions & 0x2u)
            flags |= CAPTURE_TAKE_SCENE_TAKES;
        if (postOptions & 0x4u)
            flags |= CAPTURE_TAKE_SCENES_INTO_MOVIE;
    }
    if (postOptions & 0x8u)
        flags |= CAPTURE_TAKE_COMMERCIALS;
    if (postOptions & 0x10u)
        flags |= CAPTURE_TAKE_CHAPTERS;
    return flags;
}

int CaptureTimeLimitMaximum(bool haveSettings, uint32_t dataRate) {
    if (!haveSettings)
        return 999;
    if (dataRate == 0)
        return 0;
    // 2^31-1 bytes divided by the rate is seconds, scaled to milliseconds and then to whole
    // minutes: 1000000 bytes per second gives 35. Even a rate of 1 still fits an int.
    return static_cast<int>(2147483647.0 * 1000.0 / dataRate / 60000.0);
}

int CaptureLimitMinutesToSend(int minutes) {
    return minutes < 1 || minutes > 999 ? 999 : minutes;
}

int64_t CaptureFreeSpaceThreshold(bool systemDrive) {
    return systemDrive ? 100 * kMegabyte : 25 * kMegabyte;
}

int64_t CaptureFreeSpaceEstimate(int64_t freeAtStart, int64_t audioBytes, int64_t videoBytes) {
    return freeAtStart - audioBytes - videoBytes;
}

bool CaptureMustMeasureFreeSpace(int64_t estimate, int64_t frameTableBytes) {
    // 100 MB is the larger of the two stop limits, so measuring sets in no later than either limit
    // is reached.
    return estimate - frameTableBytes < 100 * kMegabyte;
}

bool CaptureMustStopForSpace(int64_t freeBytes, int64_t frameTableBytes, bool systemDrive) {
    return freeBytes - frameTableBytes < CaptureFreeSpaceThreshold(systemDrive);
}

bool CaptureWarnSkippedFrames(int64_t skipped, int64_t inserted, int64_t captured, bool burnAfterRecording) {
    // The skipped figure counts at most what the writer inserted.
    if (skipped > inserted)
        skipped = inserted;
    // The limit is four percent in whole frames: 1000 captured allow 40 skipped and warn at 41.
    // Below 25 captured it is 0, so one skipped frame warns.
    return !burnAfterRecording && skipped > captured / 25;
}

bool CaptureWarnInsertedFrames(int64_t inserted, int64_t captured, bool burnAfterRecording) {
    return !burnAfterRecording && static_cast<double>(captured) * 0.01 < static_cast<double>(inserted);
}

const char* CaptureRecordExtension(const GUID& subtype) {
    if (IsEqualGUID(subtype, kAviSubtype))
        return ".AVI";
    if (IsEqualGUID(subtype, kMpeg2VideoSubtype))
        return ".MPG";
    if (IsEqualGUID(subtype, kJpegFrameSubtype))
        return ".WOXV";
    return "";
}

bool CaptureRecordsDigitalStream(const GUID& subtype) {
    return IsEqualGUID(subtype, kMpeg2VideoSubtype);
}

void CaptureTimedStart::Arm(int64_t now, int secondsOfDay) {
    const int64_t day = 24 * 3600;
    // The double remainder keeps the time of day non-negative for a negative now too. With now
    // 100000, midnight is 86400; 3600 seconds of day gives 90000, already past, so due becomes
    // 176400.
    const int64_t midnight = now - ((now % day) + day) % day;
    due = midnight + secondsOfDay;
    if (due < now)
        due += day;
    armed = true;
}

bool CaptureTimedStart::Tick(int64_t now) {
    if (!armed || now < due)
        return false;
    armed = false;
    return true;
}

std::string CaptureElapsedText(const char* pattern, int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    // The pattern's 64-bit fields in this platform's spelling.
    std::string format = pattern ? pattern : "";
    // Ends because the replacement no longer contains the searched text.
    for (size_t at; (at = format.find("%I64d")) != std::string::npos;)
        format.replace(at, 5, "%lld");
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string CaptureGroupedNumber(int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when a multiple of three digits remains: in 1234567
        // before the 2 and the 5. Testing i prevents a leading one in 123.
        if (i && (digits.size() - i) % 3 == 0)
            out += "\xC2\xA0";
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

int CaptureLevelDecibels(int32_t level) {
    const double magnitude = std::abs(static_cast<double>(level)) / 32768.0;
    // Silence is answered before the logarithm, which would be minus infinity and has no int
    // value. Other results are cut toward zero: 16384 gives -6.
    if (magnitude <= 0.0)
        return -96;
    return static_cast<int>(20.0 * std::log10(magnitude));
}

std::string CaptureDefaultName(const char* resourceText) {
    std::string name;
    for (const char* p = resourceText ? resourceText : ""; *p; ++p)
        if (*p != '.')
            name += *p;
    return name;
}
