// The template record of the skinned universal button (push, check, radio and icon buttons with
// animated states) and its reader.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXTemplateKeyFamilies.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

// Options word: the keys each bit lets the reader read.
#ifndef WOXB_OPT_STYLEEX
#define WOXB_OPT_STYLEEX 0x4u
#define WOXB_OPT_PREGENERIC 0x10u
#define WOXB_OPT_PREGENERICSTRUCT 0x20u
#define WOXB_OPT_SETFONT 0x40u
#define WOXB_OPT_TEXTOFFSET 0x80u
#define WOXB_OPT_MINTEXTEXT 0x100u
#define WOXB_OPT_MAXTEXTEXT 0x200u
#define WOXB_OPT_TEXTCOLOR 0x800u
#define WOXB_OPT_SECONDDIB 0x4000u
#define WOXB_OPT_THIRDDIB 0x8000u
#define WOXB_OPT_MARKERDIB 0x10000u
#define WOXB_OPT_BORDERSTYLESTRUCT 0x40000u
#define WOXB_OPT_SETMARKER 0x80000u
#define WOXB_OPT_DISABLEDDIBS 0x100000u
#define WOXB_OPT_ANIMATIONDIBS 0x200000u
#define WOXB_OPT_HANDLEKEYS 0x400000u
#define WOXB_OPT_TEXTFORMAT 0x800000u
#define WOXB_OPT_SETANIMATION 0x1000000u
#define WOXB_OPT_MARKUPTEXTFORMAT 0x2000000u
#define WOXB_OPT_SETICONDIB 0x4000000u
#define WOXB_OPT_SETICONOFFSET 0x8000000u
#define WOXB_OPT_SETICONINDEX 0x10000000u
#define WOXB_OPT_SETICONANIMATION 0x20000000u
#define WOXB_OPT_MOUSEOVERDIBS 0x80000000u
#endif

// Which of the button's bitmaps a state index names.
#ifndef WOXB_DIB_STANDARD
#define WOXB_DIB_INVALID (-1)
#define WOXB_DIB_STANDARD 0
#define WOXB_DIB_SECOND 1
#define WOXB_DIB_THIRD 2
#define WOXB_DIB_FOURTH 3
#define WOXB_DIB_FIFTH 4
#define WOXB_DIB_PRESSED 5
#define WOXB_DIB_DISABLED 6
#define WOXB_DIB_MOUSEOVER 7
#define WOXB_DIB_MARKER 8
#define WOXB_COUNT_DIBS 9
#endif

// An owned multiple text format: a copy clones the set (the target's own set is freed first),
// destruction frees it.
class WOXOwnedMultipleTextFormat {
public:
    WOXOwnedMultipleTextFormat() = default;
    WOXOwnedMultipleTextFormat(const WOXOwnedMultipleTextFormat& other);
    WOXOwnedMultipleTextFormat& operator=(const WOXOwnedMultipleTextFormat& other);
    ~WOXOwnedMultipleTextFormat();

    CWOXMultipleTextFormat* get() const { return m_format; }
    CWOXMultipleTextFormat* operator->() const { return m_format; }
    explicit operator bool() const { return m_format != nullptr; }
    // Takes ownership, freeing the set held before.
    void reset(CWOXMultipleTextFormat* format = nullptr);

private:
    CWOXMultipleTextFormat* m_format = nullptr;
};

struct WOXUniButtonTemplate : WOXTemplateIcon {
    DWORD dwOptions = 0;
    DWORD dwStyleEx = 0;
    DWORD dwFlags = 0;
    DWORD dwExtendedFlags = 0;
    COLORREF crBackground = 0;
    CWOX_DIB* pStandardDIB = nullptr;
    CWOX_DIB* pPressedDIB = nullptr;
    CWOX_DIB* pDisabledDIB = nullptr;
    RECT rcPlacement{};
    RECT rcGenericOffset{};
    DWORD dwGenericType = 0;
    WOXBitmapPaintInfo genericDrawing;
    LOGFONT font{};
    COLORREF crText = 0;
    COLORREF crPressed = 0;
    COLORREF crMouseOver = 0;
    COLORREF crHilite = 0;
    COLORREF crDisabled = 0;
    RECT rcTextOffset{};
    DWORD dwTextFormat = 0;
    SIZE szMinTextExtent{};
    SIZE szMaxTextExtent{};
    CWOX_DIB* pHiliteDIB = nullptr;
    RECT rcHilitePlacement{};
    CWOX_DIB* pSecondDIB = nullptr;
    RECT rcSecondPlacement{};
    CWOX_DIB* pThirdDIB = nullptr;
    RECT rcThirdPlacement{};
    CWOX_DIB* pMarkerDIB = nullptr;
    RECT rcMarkerPlacement{};
    COLORREF crMarker = 0;
    RECT rcMarker{};
    DWORD dwMarkerStyle = 0;
    uint16_t nBorderCount = 0;
    uint16_t nBorderStyle = 0;
    RECT rcBorder{};
    COLORREF crBorder = 0;
    int16_t nHoverDIBIndex = 0;
    int16_t nHoverCheckedDIBIndex = 0;
    int16_t nDisabledDIBIndex = 0;
    int16_t nDisabledCheckedDIBIndex = 0;
    int16_t nAnimationDIBIndex = 0;
    int16_t nAnimationHighlightDIBIndex = 0;
    DWORD dwAnimationType[4] = {0, 0, 0, 0};
    DWORD dwHandledKeys = 0;
    WOXOwnedMultipleTextFormat pMultiFormat;
};

// Reads one template section into the record; true when the base template (if named) was found.
// False at once for a null argument or without the name table.
bool ReadUniButtonTemplate(CWOXIniFileReader* reader, const char* section, WOXUniButtonTemplate* record,
                           CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_UniButton" (done at start-up;
// callable again after the class was unregistered).
bool RegisterUniButtonTemplateClass();
