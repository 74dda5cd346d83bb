// The vocabulary of the screen layout: window ids, layout numbers, options, window flags,
// alignment and position flags, and the records a layout section is read into.
#pragma once

#include <windows.h>

#include <cstdint>

// One bit per main-screen window; 0 is no id.
using tLayoutWndID = uint32_t;
// The number of a screen (import 0, edit 1, burn 2 and the special numbers).
using tLayoutNumber = int32_t;

// ---- Window ids ----
#define LAYOUT_WINDOW_VISIBLE_MAINFRAME 0x0001u
#define LAYOUT_WINDOW_VISIBLE_VIDEO 0x0002u
#define LAYOUT_WINDOW_VISIBLE_EXPLORER 0x0004u
#define LAYOUT_WINDOW_VISIBLE_PROJECT 0x0008u
#define LAYOUT_WINDOW_VISIBLE_BURN 0x0010u
#define LAYOUT_WINDOW_VISIBLE_CLIPHOLDER 0x0020u
#define LAYOUT_WINDOW_VISIBLE_BURN_DVDAUDIO 0x0040u
#define LAYOUT_WINDOW_VISIBLE_IMPORT 0x0080u
#define LAYOUT_WINDOW_VISIBLE_VIP_SELECT 0x0100u
#define LAYOUT_WINDOW_VISIBLE_SOUNDPOOL 0x0200u
#define LAYOUT_WINDOW_VISIBLE_FTP_EXPLORER 0x0400u
#define LAYOUT_WINDOW_VISIBLE_EFFECT_EXPLORER 0x0800u
#define LAYOUT_WINDOW_VISIBLE_MDICLIENT 0x1000u
#define LAYOUT_WINDOW_VISIBLE_PROJECT_FREE 0x2000u
#define LAYOUT_WINDOW_VISIBLE_VIDEO2 0x4000u
#define LAYOUT_WINDOW_VISIBLE_BIN 0x8000u
#define LAYOUT_WINDOW_COUNT 16

// ---- Layout numbers ----
#define LAYOUT_NUM_IMPORT 0
#define LAYOUT_NUM_EDIT 1
#define LAYOUT_NUM_BURN 2
#define LAYOUT_NUM_BURN_DVDAUDIO (-1)
#define LAYOUT_NUM_MAX_ARRANGER 0x101
#define LAYOUT_NUM_DEFAULT (-16)
#define LAYOUT_NUM_VCR 0x102
#define LAYOUT_NUM_SHOW_ARRANGER 0x103
#define LAYOUT_NUM_EDIT_ALTERNATIVE 0x104

// ---- Layout options ----
#define LAYOUT_OPT_EMBEDDED 0x1u
#define LAYOUT_OPT_FREE 0x2u
#define LAYOUT_OPT_VIDEOSCREEN_FULLSCREEN 0x8u
#define LAYOUT_OPT_CHECK_WINDOW_SIZES 0x20u
#define LAYOUT_OPT_READ_ONLY 0x40u
#define LAYOUT_OPT_ACTUAL_SET 0x80u
#define LAYOUT_OPT_FORCE_FREE 0x200u
#define LAYOUT_OPT_DONT_START_ON_PRIMARY_MONITOR 0x400u
#define LAYOUT_OPT_DOCKING 0x800u
#define LAYOUT_OPT_INVISBLE 0x2000u
#define LAYOUT_OPT_KIND_MASK 0x3u

// ---- Window flags ----
#define LAYOUT_WND_FLAG_INVISIBLE_FORCE_FREE_LAYOUT 0x1u
#define LAYOUT_WND_FLAG_LINK_SIZE_SAME_NUMBER 0x2u
#define LAYOUT_WND_FLAG_LINK_POS_SAME_NUMBER 0x80u
#define LAYOUT_WND_FLAG_LINK_SIZE_SAME_TYPE 0x20u
#define LAYOUT_WND_FLAG_LINK_POS_SAME_TYPE 0x40u
#define LAYOUT_WND_FLAG_IGNORE_SAVED_SIZE 0x100u
#define LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT 0x400u
#define LAYOUT_WND_FLAG_DESTROY_INVISIBLE 0x800u
#define LAYOUT_WND_FLAG_LINK_MAX_SAME_TYPE 0x1000u
#define LAYOUT_WND_FLAG_LINK_MONITOR_SAME_TYPE 0x2000u
#define LAYOUT_WND_FLAG_ALWAYS_MAXIMIZED 0x4000u
#define LAYOUT_WND_FLAG_TRY_MAX_SIZE 0x8000u
#define LAYOUT_WND_FLAG_DONT_SAVE_POS 0x10000u
#define LAYOUT_WND_FLAG_CHANGE_DEFAULT_FOCUS 0x20000u
#define LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR 0x40000u
// Set by a calculation pass on the windows it placed; turned into the first-calculated mark.
#define LAYOUT_WND_FLAG_CALCULATED 0x1000000u

// ---- Alignment (the low bits are the GUI library's placement codes) ----
#define LAYOUT_CENTERX 0x200u
#define LAYOUT_CENTERY 0x400u
#define LAYOUT_CENTER_SCREEN 0x10000000u
#define LAYOUT_OBSERVE_WORKAREA 0x20000000u
#define LAYOUT_MAX_SCREEN 0x40000000u

// ---- Position flags ----
#define POS_VALUE_ALIGNMENT_PERCENT 0x1u
#define POS_VALUE_MAX_SIZE_PERCENT 0x2u
#define POS_VALUE_MIN_SIZE_PERCENT 0x4u
#define POS_VALUE_MAX_SIZE_IS_WINDOW 0x8u
#define POS_VALUE_MIN_SIZE_IS_WINDOW 0x10u

// ---- Settings locations and section modes ----
#define LAYOUT_LOCATION_PRESET 0x000D0009u
#define LAYOUT_LOCATION_USER 0x000C0006u
#define LAYOUT_MODE_MERGE_FLAGS 0x1u
#define LAYOUT_MODE_GLOBAL 0x2u
#define LAYOUT_MODE_NAMED 0x4u

// ---- Rectangle flags of the layout's geometry operations ----
#define LAYOUT_RECT_FIT_ASPECT 0x1u     // fit to the aspect of the given rectangle
#define LAYOUT_RECT_NO_ADJUST 0x2u      // the window is not asked to adjust
#define LAYOUT_RECT_SAVED 0x4u          // the snapshot instead of the position
#define LAYOUT_RECT_SNAPSHOT 0x8u       // snapshot the window first
#define LAYOUT_RECT_SNAPSHOT_ALL 0x10u  // snapshot every window first
#define LAYOUT_RECT_FROM_WINDOW 0x20u   // the snapshot takes the window's own rectangle
#define LAYOUT_RECT_MAXIMIZED 0x80u     // also for maximised windows
#define LAYOUT_RECT_WORK_AREA 0x100u    // widened to the work area of its monitor
#define LAYOUT_RECT_ALWAYS 0x200u       // stored before the first calculation too
#define LAYOUT_RECT_WINDOW_SIZE 0x400u  // a window rectangle (not a client one)

#define LAYOUT_MAX_RULES 4
#define LAYOUT_MAX_PER_RES 4
#define LAYOUT_NAME_MAX 259
#define LAYOUT_FALLBACK_MAX 255
#define LAYOUT_SECTION_MAX 4096

struct _tAlignmentRule {
    uint32_t referenceWindows; // 0: the screen
    uint32_t leftAlign;
    uint32_t topAlign;
    uint32_t rightAlign;
    uint32_t bottomAlign;
    uint32_t ruleFlags;
    int32_t leftDistance;
    int32_t topDistance;
    int32_t rightDistance;
    int32_t bottomDistance;
    int32_t number; // the index of the key it was read from
    int32_t screenWidth;
    int32_t screenHeight;
};

struct _tLayoutResRect {
    int32_t resWidth;
    int32_t resHeight;
    RECT rect;
};

struct _tLayoutResSize {
    int32_t cx;
    int32_t cy;
    int32_t resWidth;
    int32_t resHeight;
};

struct _tLayoutWindowInfo {
    uint32_t windowId;
    int32_t ruleCount;
    _tAlignmentRule rules[LAYOUT_MAX_RULES];
    int32_t alternateCount;
    _tAlignmentRule alternateRules[LAYOUT_MAX_RULES];
    int32_t screenResCount;
    _tAlignmentRule screenResRules[LAYOUT_MAX_RULES];
    uint32_t flags;
    int32_t minCx, minCy;
    int32_t maxCx, maxCy;
    RECT defaultPosition;
    uint32_t positionFlags;
    RECT position;
    double aspectRatio;
    int32_t defaultPosForResCount;
    _tLayoutResRect defaultPosForRes[LAYOUT_MAX_PER_RES];
    int32_t minSizeForResCount;
    _tLayoutResSize minSizeForRes[LAYOUT_MAX_PER_RES];
    int32_t maxSizeForResCount;
    _tLayoutResSize maxSizeForRes[LAYOUT_MAX_PER_RES];
    uint8_t isMaximized;
    uint8_t isFirstCalculated;
    uint32_t userFlags;
    uint32_t insertAfter;
    RECT savedRect; // a snapshot; never written to the settings
};

struct _tLayoutDescription {
    uint32_t visibleWindows; // "flags"
    uint32_t options;
    int32_t number;
    const char* name;
    char originalPreset[LAYOUT_NAME_MAX + 1];
    int32_t wasCalculated;
    char fallbackCalculator[LAYOUT_FALLBACK_MAX + 1];
    uint32_t allowedWindows;
    uint32_t defaultFocus;
    uint16_t version;
};

// True when the embedded and free bits of both option words are equal.
bool SameLayoutKind(uint32_t optionsA, uint32_t optionsB);
