// The look of owner-drawn menus: the template record of the menu class and its reader, also
// read under a prefix by windows that carry a menu look of their own.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <cstdint>

#ifndef WOXM_FLG_OWNERDRAW
#define WOXM_FLG_OWNERDRAW 0x1u
#define WOXM_FLG_CUSTOMBKGND 0x10u
#define WOXM_DEFAULT_FLAGS 0x11u
#endif

// Holds nothing it owns: copied as a whole.
struct WOXMenuTemplate {
    int32_t nUnset[2] = {5, 10}; // no key sets them
    int32_t nTextHeight = 11;
    int32_t nSelTextHeight = 11;
    COLORREF crText = 0;
    COLORREF crSelText = 0;
    COLORREF crUnset = RGB(128, 128, 128); // no key sets it
    COLORREF crSelBkg = RGB(0, 48, 0);
    COLORREF crBkg = RGB(0, 48, 0);
    COLORREF crHead = RGB(0, 48, 0);
    COLORREF crHeadText = 0;
    COLORREF crHeadUL = 0;
    COLORREF crDefaultItem = 0;
    COLORREF crSelDefaultItem = 0;
    LOGFONT font{};
    LOGFONT fontSelected{};
    LOGFONT fontHeadline{};
    LOGFONT fontDefault{};
    RECT rcItemMargins{};
    DWORD dwOptions = 0;
    DWORD dwFlags = WOXM_DEFAULT_FLAGS;
};

// Keys without prefix, or "%s.key" with one. False only for a null record, section or reader.
bool ReadMenuTemplate(CWOXIniFileReader* reader, const char* section, const char* prefix,
                      WOXMenuTemplate* record);

// Registers the record's operations with the template cache under "CWOX_Menu" (read without
// prefix; menu templates have no base and are always resolved).
bool RegisterMenuTemplateClass();
