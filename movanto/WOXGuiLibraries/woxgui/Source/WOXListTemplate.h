// The template record of the skinned list box and its reader.
#pragma once

#include "WOXScrollBarTemplate.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXL_OPT_SETCOLOR
#define WOXL_OPT_SETCOLOR 0x10u
#define WOXL_OPT_SETFONT 0x20u
#define WOXL_OPT_WOXSCROLLBARS 0x40u
#define WOXL_OPT_SETITEMHEIGHT 0x100u
#define WOXL_FLG_WOX_VSCROLLBAR 0x1u
#define WOXL_FLG_WOX_HSCROLLBAR 0x2u
#endif

// Copied as a whole.
struct WOXListBoxTemplate {
    DWORD dwOptions = 0;
    DWORD dwFlags = 0;
    COLORREF crBackground = 0;
    COLORREF crSelectedBackground = 0;
    COLORREF crText = 0;
    COLORREF crSelectedText = 0;
    LOGFONT font{};
    int32_t nItemHeight = 0;
    WOXTemplateReference vScrollBar; // only a scroll-bar template of the right direction
    WOXTemplateReference hScrollBar;
};

// True when the base and each named scroll-bar template were found; false at once for a null
// argument or without the name table.
bool ReadListBoxTemplate(CWOXIniFileReader* reader, const char* section, WOXListBoxTemplate* record,
                         CWOXControlTemplateCacheEntry* entry);

// Registers the record's operations with the template cache under "CWOX_ListBox".
bool RegisterListBoxTemplateClass();
