// The standard font dialog: a face among the fonts fontconfig knows, its size in points, bold,
// italic, underline, strike-out and, with CF_EFFECTS, a colour.
//
// The dialog first asks the process's answer hook (kind "ChooseFont"; the caption "Police", the
// text the proposed choice as one line "face|points|weight|italic|underline|strikeout|colour").
// An IDOK answer with such a line written to pathAnswer is taken as what the user chose (points
// a decimal number, weight 100..900, the flags 0 or 1, the colour 0xBBGGRR); IDCANCEL cancels;
// 0 runs the box for real input. Without a hook a headless process cancels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#define CF_SCREENFONTS 0x00000001u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u

#define BOLD_FONTTYPE 0x0100
#define REGULAR_FONTTYPE 0x0400

typedef struct tagCHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONTA lpLogFont; // in with CF_INITTOLOGFONTSTRUCT, out
    INT iPointSize;       // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors; // in/out with CF_EFFECTS
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    WORD reserved;
    INT nSizeMin;
    INT nSizeMax;
} CHOOSEFONTA, *LPCHOOSEFONTA, CHOOSEFONT, *LPCHOOSEFONT;

// TRUE when the user chose a font: the LOGFONT (lfHeight = -points at 96 pixels per inch),
// iPointSize and, with CF_EFFECTS, rgbColors and the underline and strike-out hold it. FALSE when
// cancelled, or when the answer names a face fontconfig does not know.
BOOL ChooseFontA(LPCHOOSEFONTA choice);
#define ChooseFont ChooseFontA

namespace win32 {
// The font families fontconfig lists, sorted, each once.
std::vector<std::string> ListFontFamilies();
} // namespace win32
