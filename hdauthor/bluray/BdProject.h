// The Blu-ray project: everything the BDMV, AVCHD and BDAV writers know about one disc, filled by
// the description readers and the clip scan, with the progress accounting of a writer run.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/DescEndAction.h"
#include "hdauthor.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kBdDiscBdav = 1;
inline constexpr uint32_t kBdDiscBdmv = 2;
inline constexpr uint32_t kBdDiscAvchd = 3;

inline constexpr uint32_t kBdModePal = 1;
inline constexpr uint32_t kBdModeNtsc = 2;

inline constexpr uint32_t kBdRecordMenu = 1;
inline constexpr uint32_t kBdRecordClip = 2;

inline constexpr uint32_t kBdMaxMenus = 100;
inline constexpr uint32_t kBdMaxClips = 100;
inline constexpr uint32_t kBdMaxAudio = 8;
inline constexpr uint32_t kBdMaxButtons = 48;
inline constexpr uint32_t kBdPaletteSize = 256;
inline constexpr uint32_t kBdMarkNameChars = 22;
// Chapter counts above this are refused: each chapter becomes a mark of its own.
inline constexpr uint32_t kBdMaxChapters = 999;

// Audio coding types (stream coding type of the clip information).
inline constexpr uint32_t kBdAudioNone = 0xFFFFFFFFu;
inline constexpr uint32_t kBdAudioLayer2 = 0x03;
inline constexpr uint32_t kBdAudioLpcm = 0x80;
inline constexpr uint32_t kBdAudioAc3 = 0x81;

// Video coding types.
inline constexpr uint32_t kBdVideoMpeg1 = 0x01;
inline constexpr uint32_t kBdVideoMpeg2 = 0x02;
inline constexpr uint32_t kBdVideoAvc = 0x1B;
inline constexpr uint32_t kBdVideoVc1 = 0xEA;

// Clip end actions (postcmd): the description kinds' shared kDescEnd... values.
using enum hdauthor::DescEndAction;

// Menu modes.
inline constexpr uint32_t kBdMenuStill = 0;
inline constexpr uint32_t kBdMenuAnimatedOnce = 1;
inline constexpr uint32_t kBdMenuAnimatedCount = 2;
inline constexpr uint32_t kBdMenuAnimatedEndless = 3;
inline constexpr uint32_t kBdMenuAnimatedDelay = 4;

// Button actions.
inline constexpr uint32_t kBdActionNone = 0;
inline constexpr uint32_t kBdActionMenu = 1;
inline constexpr uint32_t kBdActionMovie = 2;
inline constexpr uint32_t kBdActionSetAudio = 3;

// Progress phases.
inline constexpr uint32_t kBdPhaseFolders = 1;
inline constexpr uint32_t kBdPhaseClipScan = 2;
inline constexpr uint32_t kBdPhaseClipDone = 3;
inline constexpr uint32_t kBdPhaseMenuScan = 4;
inline constexpr uint32_t kBdPhaseMenuDone = 5;
inline constexpr uint32_t kBdPhaseAllDone = 6;

inline constexpr HdResult kBdErrCancelled = HdCode403(0);
inline constexpr HdResult kBdErrTooManyMenus = HdCode403(5036);
inline constexpr HdResult kBdErrTooManyClips = HdCode403(5037);

// BdProgressCallback (hdauthor.h): (total, position, phase, user); non-zero asks to stop.

struct BdAudioStreamInfo {
    uint32_t pid = 0;
    uint32_t codingType = 0;
    uint32_t presentationType = 0; // 3 up to two channels, 6 more
    uint32_t samplingCode = 0;     // 1 48 kHz, 2 44, 3 32, 4 96, 5 192
    uint32_t sampleSizeCode = 0;   // 1 16 bits, 2 20, 3 24
    uint32_t channels = 0;
    char language[4] = "und"; // ISO 639-2, three lower-case letters; "und" when not given
};

struct BdChapterMark {
    uint64_t time = 0; // 90 kHz from the clip start; loop count or delay for an animated menu
    std::wstring name; // at most kBdMarkNameChars
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    std::wstring picture; // empty: no picture
};

struct BdButtonRecord {
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    uint32_t up = 0, down = 0, leftNeighbour = 0, rightNeighbour = 0; // 1-based button numbers
    std::wstring bitmap;                                              // 32-bit button bitmap; empty: none
    uint32_t action = kBdActionNone;
    uint32_t param1 = 0, param2 = 0;
};

// One menu or clip. Strings are empty when absent.
struct BdRecord {
    uint32_t kind = 0;
    uint32_t sectionNumber = 0; // n of its "MENU_%d" or "clip_%d" section, for messages
    uint32_t pmtPid = 0, pcrPid = 0;
    uint32_t reserved = 0;
    uint32_t recordingRate = 0; // bytes per second
    uint32_t packetCount = 0;
    uint32_t firstVideoPacket = 0;
    uint64_t duration = 0;     // 90 kHz
    uint32_t inTime = 0;       // 45 kHz
    uint32_t outReference = 0; // 45 kHz
    uint32_t pictureDuration = 0; // 45 kHz, how long the picture at the OUT reference shows
    uint32_t playItemCount = 0;
    uint32_t audioCount = 0;
    uint32_t graphicsCount = 0;
    uint32_t videoPid = 0;
    uint32_t videoCoding = 0;
    uint32_t videoFormat = 0;
    uint32_t frameRateCode = 0;
    uint32_t aspectCode = 0;
    uint32_t width = 0, height = 0;
    uint32_t profileIdc = 0, levelIdc = 0;
    uint32_t constraintFlags[4] = {};
    uint32_t graphicsPid = 0;
    uint32_t paletteHeight = 0;
    uint32_t definedColours = 0;
    uint32_t palette[kBdPaletteSize] = {}; // entry id k at index k (colortable k+1)
    // Entries 0 .. audioCount-1 are used, in description order.
    BdAudioStreamInfo audio[kBdMaxAudio];
    std::wstring clipName;
    std::wstring source;
    std::wstring background;
    std::wstring subpicture;
    uint32_t clipPictureWidth = 0, clipPictureHeight = 0;
    std::wstring clipPicture;
    std::vector<BdChapterMark> marks;
    uint32_t progressUnits = 0;
    uint32_t progressBase = 0;
    uint32_t endAction = kDescEndNone;
    uint32_t postParameter = 0;
    uint32_t menuMode = kBdMenuStill;
    uint32_t buttonCount = 0;
    BdButtonRecord buttons[kBdMaxButtons];
};
using BdMenuRecord = BdRecord;
using BdClipRecord = BdRecord;

struct BdProjectContext {
    uint32_t discType = 0;
    uint32_t videoMode = kBdModePal;
    SYSTEMTIME created = {}; // UTC
    uint32_t markPictureWidth = 320, markPictureHeight = 240;
    uint32_t clipPictureWidth = 320, clipPictureHeight = 240;
    std::wstring projectName;
    std::wstring outputFolder; // ends with a separator
    std::wstring secondFolder; // ends with a separator
    std::wstring logFile;
    BdProgressCallback callback = nullptr;
    uintptr_t callbackUser = 0;
    uint32_t firstPlayClip = 0; // 1-based, 0 none
    std::vector<BdRecord*> menus;
    std::vector<BdRecord*> clips;
    uint32_t markPictureCounter = 0;
    uint32_t progressTotal = 0;

    uint32_t MenuCount() const { return static_cast<uint32_t>(menus.size()); }
    uint32_t ClipCount() const { return static_cast<uint32_t>(clips.size()); }
};

HdResult CreateBdProject(const wchar_t* outputFolder, const wchar_t* secondFolder, const wchar_t* logFile,
                         BdProgressCallback callback, uintptr_t user, BdProjectContext** out);
// Take over the record's strings and marks (the record is left empty).
HdResult AddBdMenu(BdProjectContext* project, BdRecord* record);
HdResult AddBdClip(BdProjectContext* project, BdRecord* record);
HdResult AddBdMark(BdRecord* record, BdChapterMark* mark);
// Null is no error; *project becomes null.
HdResult FreeBdProject(BdProjectContext** project);

// Units and bases of every clip, then every menu; a size that cannot be read is returned.
HdResult BdComputeProgressUnits(BdProjectContext* project);
// fraction: 65536 * bytes done / file size. kBdErrCancelled when the callback asks to stop.
HdResult ReportBdProgress(BdProjectContext* project, uint32_t phase, uint32_t fraction,
                          const BdRecord* record);
