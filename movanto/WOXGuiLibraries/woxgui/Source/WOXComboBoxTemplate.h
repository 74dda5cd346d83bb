// The template records of the two drop-down controls, the skinned combo box and the date and
// time picker, and their readers.
#pragma once

#include "WOXBlitPaintInfo.h"
#include "WOXMenuTemplate.h"
#include "WOXScrollBarTemplate.h"
#include "Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

#ifndef WOXCB_OPT_MENUCOLOR
#define WOXCB_OPT_MENUCOLOR 0x20u
#define WOXCB_OPT_DISTEXTCOLOR 0x80u
#define WOXCB_OPT_CHANGEFONT 0x100u
#define WOXCB_OPT_SETDISABLED 0x200u
#define WOXCB_OPT_MOUSEOVERSTATE 0x400u
#define WOXCB_OPT_CUSTOMCOMBO 0x2000u
#define WOXCB_OPT_BUTTONTEXTCOLOR 0x4000u
#define WOXCB_OPT_LEFTPIXELS 0x8000u
#define WOXCB_OPT_BUTTONTEXTOFFSET 0x10000u
#define WOXCB_OPT_MENUBREAK 0x20000u
#define WOXCB_OPT_MENUPROPS 0x40000u
#define WOXCB_MENUALIGN_BUTTONTOPLEFT 0x0u
#define WOXCB_MENUALIGN_BUTTONBOTTOMRIGHT 0x1u
#define WOXCB_MENUALIGN_BOTTOMLEFT 0x2u
#endif

#ifndef WOXDTC_OPTION_INIT
#define WOXDTC_OPTION_INIT 0x8u
#define WOXDTC_OPTION_SETFONT 0x10u
#define WOXDTC_OPTION_BACKGROUND 0x20u
#define WOXDTC_OPTION_NONCLIENTEDGE 0x40u
#define WOXDTC_FLAG_CUSTOMDROPDOWN 0x1u
#define WOXDTC_FLAG_CUSTOMSPIN 0x2u
#endif

// Copies as a whole; the menu break string is a text of its own in each copy.
struct WOXComboBoxTemplate {
    DWORD dwOptions = 0;
    DWORD dwStyle = 0;
    DWORD dwComboBoxFlags = 0;
    CWOX_DIB* pStandardDIB = nullptr;
    CWOX_DIB* pPressedDIB = nullptr;
    RECT rcComboPlacement{};
    RECT rcButtonPlacement{};
    DWORD dwButtonFlags = 0;
    DWORD dwButtonXFlags = 0;
    int32_t nLeftPixels = 0;
    COLORREF crMenuBackground = 0;
    COLORREF crMenuSelectedBackground = 0;
    COLORREF crText = 0;
    COLORREF crSelectedText = 0;
    COLORREF crDisabledText = 0;
    COLORREF crButtonText = 0;
    COLORREF crButtonPressed = 0;
    COLORREF crButtonMouseOver = 0;
    COLORREF crButtonHighlight = 0;
    COLORREF crButtonDisabled = 0;
    COLORREF crButtonBackground = 0;
    LOGFONT font{};
    CWOX_DIB* pDisabledDIB = nullptr;
    RECT rcDisabledComboPlacement{};
    CWOX_DIB* pHiliteDIB = nullptr;
    RECT rcMouseOverComboPlacement{};
    DWORD dwMenuAlign = 0;
    DWORD dwMenuPopupFlagsToAdd = 0;
    DWORD dwMenuPopupFlagsToRemove = 0;
    CWOX_DIB* pCustomBackgroundDIB = nullptr;
    WOXBitmapPaintInfo customBackground;
    WOXTemplateReference customTemplate;
    WOXTemplateReference customEditTemplate;
    RECT rcButtonTextOffset{};
    DWORD dwButtonTextFormat = 0;
    std::string menuBreakString;
    WOXMenuTemplate menu;
};

// Copied as a whole.
struct WOXDateTimeTemplate {
    DWORD dwOptions = 0;
    int32_t nControlDefaults[3] = {10, 10, 101}; // no key sets them
    DWORD dwFlags = 0;
    WOXTemplateReference dropDownTemplate;
    WOXTemplateReference spinTemplate;
    LOGFONT font{};
    CWOX_DIB* pBackgroundDIB = nullptr;
    WOXBitmapPaintInfo background;
    RECT rcNonClientEdge{};
};

// True when the base (and, for the date field, its drop-down and spin templates) were found;
// false at once for a null argument or without the name table.
bool ReadComboBoxTemplate(CWOXIniFileReader* reader, const char* section, WOXComboBoxTemplate* record,
                          CWOXControlTemplateCacheEntry* entry);
bool ReadDateTimeTemplate(CWOXIniFileReader* reader, const char* section, WOXDateTimeTemplate* record,
                          CWOXControlTemplateCacheEntry* entry);

// Register the records' operations under "CWOX_ComboBox" and "CWOX_DateTimeCtrl".
bool RegisterComboBoxTemplateClass();
bool RegisterDateTimeTemplateClass();
