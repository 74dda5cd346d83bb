// The HD DVD project and the reading of an HD DVD description file into it: sections COMMON,
// FIRSTPLAY, VMG, the title sets VTS_<n>, their menus and buttons.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/DescEndAction.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hdauthor {

inline constexpr HdResult kHdDescErrVersionMissing = HdCode401(1009);
inline constexpr HdResult kHdDescErrVersion = HdCode401(1010);
inline constexpr HdResult kHdDescErrMode = HdCode401(1011);
inline constexpr HdResult kHdDescErrNoTitleSets = HdCode401(1012);
inline constexpr HdResult kHdDescErrAspect = HdCode401(1013);
inline constexpr HdResult kHdDescErrNoBackground = HdCode401(1014);
inline constexpr HdResult kHdDescErrNoSubpicture = HdCode401(1015);
inline constexpr HdResult kHdDescErrActions = HdCode401(1016);
inline constexpr HdResult kHdDescErrColour = HdCode401(1017);
inline constexpr HdResult kHdDescErrMenuCount = HdCode401(1018);
inline constexpr HdResult kHdDescErrButtons = HdCode401(1019);
inline constexpr HdResult kHdDescErrMotion = HdCode401(1020);
inline constexpr HdResult kHdDescErrResolution = HdCode401(1022);
inline constexpr HdResult kHdDescErrVideoCoding = HdCode401(1023);
inline constexpr HdResult kHdDescErrAudioCoding = HdCode401(1024);
inline constexpr HdResult kHdDescErrChannels = HdCode401(1025);
inline constexpr HdResult kHdDescErrSampleRate = HdCode401(1026);
inline constexpr HdResult kHdDescErrSampleSize = HdCode401(1027);
inline constexpr HdResult kHdDescErrTitleSetCount = HdCode401(1028);
inline constexpr HdResult kHdDescErrLanguage = HdCode401(1030);
inline constexpr HdResult kHdDescErrMenuType = HdCode401(1031);
inline constexpr HdResult kHdDescErrPostCommand = HdCode401(1032);
inline constexpr HdResult kHdDescErrNoSource = HdCode401(1033);
inline constexpr HdResult kHdDescErrSpuDepth = HdCode401(1034);
// More chapters than a title set holds.
inline constexpr HdResult kHdDescErrChapterCount = HD_ERR_CHAPTER_COUNT;
// A chapter that starts before the chapter before it.
inline constexpr HdResult kHdDescErrChapterOrder = HD_ERR_CHAPTER_ORDER;
// A button corner beyond the picture or the 11 bits of the highlight entry.
inline constexpr HdResult kHdDescErrButtonPosition = HD_ERR_BUTTON_OUTSIDE;
// Not an error: the title set is skipped and the reading goes on.
inline constexpr HdResult kHdDescSkipTitleSet = 0x84010000u;

inline constexpr uint32_t kHdDvdModeNtsc = 0;
inline constexpr uint32_t kHdDvdModePal = 1;
inline constexpr uint32_t kHdDvdModeEnv60 = 2;
inline constexpr uint32_t kHdDvdModeEnv50 = 3;

// The frame duration in 90 kHz ticks of a video mode (the description admits modes 0-3 only),
// and whether it is one of the two HD modes.
inline constexpr uint32_t HdDvdFrameDuration(uint32_t videoMode) {
    return videoMode == kHdDvdModeNtsc || videoMode == kHdDvdModeEnv60 ? 3003 : 3600;
}
inline constexpr bool IsHdDvdHdMode(uint32_t videoMode) {
    return videoMode == kHdDvdModeEnv60 || videoMode == kHdDvdModeEnv50;
}

inline constexpr uint32_t kHdDvdMaxTitleSets = 99;
inline constexpr uint32_t kHdDvdTitleSetSlots = 511;
inline constexpr uint32_t kHdDvdMaxSources = 32;
inline constexpr uint32_t kHdDvdMaxChapters = 512;
inline constexpr uint32_t kHdDvdMaxMenus = 99;
inline constexpr uint32_t kHdDvdMaxButtons = 48;
inline constexpr uint32_t kHdDvdMaxActions = 8;
// Button corners are 11-bit fields of the highlight information.
inline constexpr uint32_t kHdDvdMaxButtonPosition = 2047;

// Action kinds a description can name; anything else is 0 (no operation).
inline constexpr uint32_t BTN_ACTION_NONE = 0;
inline constexpr uint32_t BTN_ACTION_JUMP_VTSM = 1;
inline constexpr uint32_t BTN_ACTION_JUMP_VTSPTT = 2;
inline constexpr uint32_t BTN_ACTION_JUMP_VMGM = 3;
inline constexpr uint32_t BTN_ACTION_JUMP_TT = 4;
inline constexpr uint32_t BTN_ACTION_LINKPGCN = 10;

inline constexpr uint32_t kHdDvdMenuTitle = 0x80;
inline constexpr uint32_t kHdDvdMenuSubpicture = 0x40;
inline constexpr uint32_t kHdDvdMenuAudio = 0x20;
inline constexpr uint32_t kHdDvdMenuAngle = 0x10;
inline constexpr uint32_t kHdDvdMenuChapter = 0x08;

struct HdDvdAction {
    uint32_t kind = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
};

struct HdDvdChapter {
    uint32_t start = 0; // 90 kHz
    uint32_t registerValue = 0;
    uint32_t button = 0;
};

// Handed whole (1088 bytes) to the subpicture encoder.
struct HdDvdSubpictureAttributes {
    uint32_t depthCode; // 4: 8-bit; 2-bit: 1 on HD discs, 0 on NTSC/PAL
    uint32_t pictureSize;
    uint8_t palette16[16 * 3]; // Y, Cr, Cb
    uint8_t pixelMap[4];       // colour numbers of pixel values 3, 2, 1, 0
    uint8_t contrast[4];
    uint8_t palette256[256 * 3];
    uint8_t alpha256[256];
};
static_assert(sizeof(HdDvdSubpictureAttributes) == 1088);

struct HdDvdAudioAttributes {
    uint32_t coding = 0; // 0 none, 1 mlp, 2 layer2, 3 layer2ex, 5 lpcm, 6 dtshd, 7 ddplus
    uint32_t sampleSizeCode = 0;
    uint32_t sampleRateCode = 0;
    uint32_t channelsMinusOne = 0;
    uint32_t channelLayout = 0;
    uint32_t language = 0; // first letter in bits 15..8
    uint32_t streamId = 0;
    uint32_t subStream = 0;
};

struct HdDvdDomainAttributes {
    uint32_t subpictureStreams = 0;
    uint32_t audioStreams = 0;
    uint32_t videoCoding = 0; // 1 MPEG-2, 2 AVC, 3 VC-1
    uint32_t pictureSize = 0;
    uint32_t aspect = 0; // 2 4:3, 3 16:9
    uint32_t playTime = 0;
    HdDvdSubpictureAttributes subpicture{};
    HdDvdAudioAttributes audio;
};

struct HdDvdButton {
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    uint32_t autoAction = 0;
    uint32_t colourSet = 0;
    uint32_t linkUp = 0, linkDown = 0, linkLeft = 0, linkRight = 0;
    uint32_t actionCount = 0;
    HdDvdAction actions[kHdDvdMaxActions];
};

struct HdDvdMenu {
    std::wstring background;
    std::wstring subpicture;
    uint32_t playFrames = 0;
    uint32_t languageUnit = 0;
    uint32_t motion = 0; // 0 still, 1 loop for ever, 2 loopCount times
    uint32_t loopCount = 0;
    uint32_t menuType = 0;
    uint32_t buttonCount = 0;
    uint8_t colourSets[24] = {}; // 3 sets of 4 bytes, then the activated copy
    uint8_t palette[2048] = {};  // 256 x YCrCb, 256 alpha, then the activated copy
    HdDvdButton buttons[kHdDvdMaxButtons];
};

struct HdDvdTitleSet {
    std::wstring sources[kHdDvdMaxSources];
    std::wstring streamScanFile;
    HdDvdDomainAttributes menuDomain;
    HdDvdDomainAttributes titleDomain;
    uint32_t chapterCount = 0;
    HdDvdChapter chapters[kHdDvdMaxChapters];
    uint32_t postCommand = 0; // a DescEndAction
    uint32_t skipMenu = 0;
    uint32_t menuUnits = 0, titleUnits = 0, unitOffset = 0;
    uint32_t menuCount = 0;
    HdDvdMenu menus[kHdDvdMaxMenus];
};

using HdDvdProgressCallback = uint32_t (*)(uint32_t total, uint32_t current, uint32_t phase, uintptr_t user);

struct HdDvdProject {
    uint32_t videoMode = kHdDvdModeEnv50;
    std::wstring logFile;
    HdDvdProgressCallback progressCallback = nullptr;
    uintptr_t callbackUser = 0;
    uint32_t titleSetCount = 0;
    HdDvdAction firstPlay;
    uint32_t totalUnits = 0, vmgUnitOffset = 0;
    HdDvdTitleSet vmg; // only its menu domain, menus and size fields
    // Slot n (1..511) holds title set n; an empty slot is a skipped title set. Slot 0 is unused.
    std::unique_ptr<HdDvdTitleSet> titleSets[kHdDvdTitleSetSlots + 1];
};

// Null on allocation failure.
std::unique_ptr<HdDvdProject> NewHdDvdProject();

// COMMON, FIRSTPLAY, then VMG with its title sets and menus; the first error ends the reading.
HdResult ReadHdDvdDescription(HdDvdProject* project, const wchar_t* descriptionFile);
// The attribute keys of one domain (with the subpicture keys for menu domains).
HdResult ReadHdDvdDomain(const HdDvdProject* project, const wchar_t* file, const wchar_t* section,
                         HdDvdDomainAttributes* attributes, bool withSubpicture);
// One menu section and its button sections; domain gives the subpicture depth.
HdResult ReadHdDvdMenu(const HdDvdProject* project, const HdDvdDomainAttributes* domain, const wchar_t* file,
                       const wchar_t* section, HdDvdMenu* menu);
// Section VTS_<number>; kHdDescSkipTitleSet when skipvts is set.
HdResult ReadHdDvdTitleSet(const HdDvdProject* project, const wchar_t* file, uint32_t number,
                           HdDvdTitleSet* titleSet);

} // namespace hdauthor
