// The rich edit control of version 2.0 ("RichEdit20A"), provided by the built-in module
// "RICHED20.DLL": a text with runs of character formats (face, size, colour, effects, links) and
// paragraph formats (alignment, indents), laid out in twips and drawn with the GDI's text, RTF
// streamed in and out, formatting ranges measured and drawn into any DC (under its map mode).
// Text is UTF-8 like every narrow string here; character positions count code points, and a
// paragraph ends with one '\r'. The class exists once the module is loaded (LoadLibrary) and its
// entry point "RichEdit20Init" has run.
#pragma once

#include "win32/types.h"
#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/user.h"

#define RICHEDIT_CLASS20A "RichEdit20A"
#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_DLL20 "RICHED20.DLL"

#define EM_DISPLAYBAND (WM_USER + 51)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_GETAUTOURLDETECT (WM_USER + 92)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)

// Streams: the format, and the selection in place of the whole text.
#define SF_TEXT 0x0001u
#define SF_RTF 0x0002u
#define SFF_PLAINRTF 0x4000u
#define SFF_SELECTION 0x8000u

// Event mask and the notifications it lets through (EN_CHANGE with WM_COMMAND, EN_SELCHANGE
// with WM_NOTIFY and a SELCHANGE).
#define ENM_NONE 0x00000000u
#define ENM_CHANGE 0x00000001u
#define ENM_UPDATE 0x00000002u
#define ENM_SELCHANGE 0x00080000u
#define EN_SELCHANGE 0x0702
#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001

// EM_GETTEXTLENGTHEX.
#define GTL_DEFAULT 0u
#define GTL_USECRLF 1u
#define GTL_PRECISE 2u
#define GTL_CLOSE 4u
#define GTL_NUMCHARS 8u
#define GTL_NUMBYTES 16u

#define SCF_DEFAULT 0x0000u
#define SCF_SELECTION 0x0001u
#define SCF_WORD 0x0002u
#define SCF_ALL 0x0004u

// Character format mask and effects.
#define CFM_BOLD 0x00000001u
#define CFM_ITALIC 0x00000002u
#define CFM_UNDERLINE 0x00000004u
#define CFM_STRIKEOUT 0x00000008u
#define CFM_PROTECTED 0x00000010u
#define CFM_LINK 0x00000020u
#define CFM_SIZE 0x80000000u
#define CFM_COLOR 0x40000000u
#define CFM_FACE 0x20000000u
#define CFM_OFFSET 0x10000000u
#define CFM_CHARSET 0x08000000u
#define CFM_WEIGHT 0x00400000u
#define CFM_BACKCOLOR 0x04000000u
#define CFE_BOLD 0x0001u
#define CFE_ITALIC 0x0002u
#define CFE_UNDERLINE 0x0004u
#define CFE_STRIKEOUT 0x0008u
#define CFE_PROTECTED 0x0010u
#define CFE_LINK 0x0020u
#define CFE_AUTOCOLOR 0x40000000u
#define CFE_AUTOBACKCOLOR 0x04000000u

// Paragraph format mask and alignment.
#define PFM_STARTINDENT 0x00000001u
#define PFM_RIGHTINDENT 0x00000002u
#define PFM_OFFSET 0x00000004u
#define PFM_ALIGNMENT 0x00000008u
#define PFM_OFFSETINDENT 0x80000000u
#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3
#define PFA_JUSTIFY 4
#define MAX_TAB_STOPS 32
#define LF_FACESIZE_RE 32

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

#ifndef WIN32_POINTL_DEFINED
#define WIN32_POINTL_DEFINED
typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;
#endif

// A range of characters laid out for hdcTarget and drawn into hdc; rc and rcPage in twips.
struct FORMATRANGE {
    HDC hdc;
    HDC hdcTarget;
    RECT rc;
    RECT rcPage;
    CHARRANGE chrg;
};

// Reads (EM_STREAMIN) or takes (EM_STREAMOUT) up to cb bytes; a non-zero answer ends the stream
// with that value in dwError.
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};

struct TEXTRANGEA {
    CHARRANGE chrg;
    LPSTR lpstrText;
};
typedef TEXTRANGEA TEXTRANGE;

struct GETTEXTLENGTHEX {
    DWORD flags;
    UINT codepage;
};

struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
};

// Sizes and heights in twips (1/1440 inch, 20 a point).
struct CHARFORMAT2A {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[LF_FACESIZE_RE];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
typedef CHARFORMAT2A CHARFORMAT2;
static_assert(sizeof(CHARFORMAT2A) == 84, "the version 2.0 character format has 84 bytes");

struct PARAFORMAT2 {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
};
static_assert(sizeof(PARAFORMAT2) == 188, "the version 2.0 paragraph format has 188 bytes");
