// The look of a tree-list view read from a skin template section on its owner's request, with a
// mask of the members the section set.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXScrollBarTemplate.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXTV_ENABLEKEYBOARD
#define WOXTV_ENABLEKEYBOARD 0x1000u
#define WOXTV_VARIABLEITEMHEIGHT 0x10000u
#define WOXTV_MULTISELECT_MOUSE 0x40000u
#define WOXTV_DYNAMIC_WINCONTROLS 0x100000u
#define WOXTVX_CUSTOM_WINCONTROLS 0x4u
#endif

// Mask bits: which member groups the section set.
enum : uint32_t {
    WOXTLC_MASK_STYLE = 0x1,
    WOXTLC_MASK_COLORS = 0x2,
    WOXTLC_MASK_FONT = 0x4,
    WOXTLC_MASK_PLACEMENT = 0x8,
    WOXTLC_MASK_PARENTBUTTONS = 0x10,
    WOXTLC_MASK_ELEMENTS = 0x20,
    WOXTLC_MASK_MINIMUMSIZE = 0x40,
    WOXTLC_MASK_HEADER = 0x80,
    WOXTLC_MASK_HEADERCOLORS = 0x100,
    WOXTLC_MASK_HEADERFONT = 0x200,
    WOXTLC_MASK_EXTENDEDSTYLE = 0x400,
    WOXTLC_MASK_DYNAMICSCROLL = 0x800,
    WOXTLC_MASK_FADERFLAGS = 0x1000,
    WOXTLC_MASK_FOREGROUNDCORNERS = 0x2000,
    WOXTLC_MASK_BIGICONSIZE = 0x4000,
    WOXTLC_MASK_ITEMHEIGHT = 0x8000,
    WOXTLC_MASK_CHILDINDENT = 0x10000,
};

// Every member starts at zero (do not clear it with memset: the references own their class names);
// the caller may attach a paint description.
struct WOXTLCViewTemplate {
    uint32_t dwMask = 0;
    DWORD dwStyleToAdd = 0;
    DWORD dwStyleToRemove = 0;
    COLORREF crText = 0;
    COLORREF crBackground = 0;
    COLORREF crCmt = 0;
    COLORREF crSelectedBackground = 0; // with alpha
    COLORREF crSelectedText = 0;
    COLORREF crSelectedPassive = 0; // with alpha
    COLORREF crAlternativeText = 0;
    COLORREF crAlternativeBackground = 0; // with alpha
    COLORREF crLine = 0;
    COLORREF crFrame = 0;
    COLORREF crFrameShadow = 0;
    COLORREF crSelectedTextBackground = 0; // with alpha
    COLORREF crDotFrame = 0;
    COLORREF crInactiveText = 0;
    LOGFONT font{};
    CWOX_DIB* pStandardDIB = nullptr;
    CWOX_DIB* pPressedDIB = nullptr;
    CWOX_DIB* pHiliteDIB = nullptr;
    RECT rcPlacement{};
    WOXBitmapPaintInfo* pPaintInfo = nullptr; // the caller's, or none
    CWOX_DIB* pParentButtonsDIB = nullptr;
    RECT rcParentClosed{};
    RECT rcParentOpened{};
    RECT rcMain{};
    RECT rcTreeList{};
    RECT rcHeaderCtrl{};
    RECT rcVScroll{};
    RECT rcFaderUp{};
    RECT rcFaderDown{};
    RECT rcHScroll{};
    RECT rcFaderLeft{};
    RECT rcFaderRight{};
    RECT rcForegroundClip{};
    SIZE szMinimumMain{};
    CWOX_DIB* pHeaderDIB = nullptr;
    RECT rcHeaderPlacement{};
    RECT rcHeaderBorders{};
    DWORD dwHeaderTextFlags = 0;
    DWORD dwHeaderStates = 0;
    DWORD dwHeaderMouseOverState = 0;
    DWORD dwHeaderPressedState = 0;
    COLORREF crHeaderText = 0;
    COLORREF crHeaderDivider = 0;
    LOGFONT headerFont{};
    DWORD dwExStyleToAdd = 0;
    DWORD dwExStyleToRemove = 0;
    WOXTemplateReference dynamicHScroll; // with the class of the named record
    WOXTemplateReference dynamicVScroll;
    DWORD dwHFaderExFlagsToAdd = 0;
    DWORD dwHFaderExFlagsToRemove = 0;
    DWORD dwHFaderFlagsToAdd = 0;
    DWORD dwHFaderFlagsToRemove = 0;
    DWORD dwVFaderExFlagsToAdd = 0;
    DWORD dwVFaderExFlagsToRemove = 0;
    DWORD dwVFaderFlagsToAdd = 0;
    DWORD dwVFaderFlagsToRemove = 0;
    POINT ptForegroundCorners{};
    SIZE szBigIcon{};
    int32_t nItemHeight = 0;
    int32_t nChildIndent = 0;
};

// Reads the section of the entry (its base section first, then bitmaps, dynamic scroll
// templates and keys). False when the entry, the section or the record is missing or the entry
// has no reader.
bool LoadWOXTLCViewTemplate(CWOXControlTemplateCacheEntry* entry, const char* section,
                            WOXTLCViewTemplate* record);
// The section's keys alone; false when the reader, the section, the record or the name table is
// missing.
bool ReadWOXTLCViewTemplateKeys(CWOXIniFileReader* reader, const char* section, WOXTLCViewTemplate* record);
