// The common file dialogs: open and save boxes with a folder list, the file list of the chosen
// filter, multi-selection and the Explorer-style hook with its notifications and queries.
//
// Every box first asks the process's answer hook (kind "OpenFileName" or "SaveFileName"; the
// caption is the title, the text holds three lines: the start folder, the filter with "|"
// between its parts, and the proposed name). An IDOK answer with one path, or with several
// separated by "\n" in a multi-selection, is taken as what the user typed and confirmed; IDCANCEL
// cancels; 0 runs the box for real input. Without a hook a headless process cancels.
#pragma once

#include <windows.h>

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNA {
    DWORD lStructSize; // sizeof(OPENFILENAMEA)
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; // pairs of description and patterns (";" between patterns), "\0\0" at the end
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based; written back
    LPSTR lpstrFile;    // in: the proposed name; out: the chosen path(s)
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA, OPENFILENAME, *LPOPENFILENAME;

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ENABLETEMPLATEHANDLE 0x00000080u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_SHAREAWARE 0x00004000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_NOTESTFILECREATE 0x00010000u
#define OFN_NONETWORKBUTTON 0x00020000u
#define OFN_NOLONGNAMES 0x00040000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLEINCLUDENOTIFY 0x00400000u
#define OFN_ENABLESIZING 0x00800000u
#define OFN_DONTADDTORECENT 0x02000000u
#define OFN_FORCESHOWHIDDEN 0x10000000u

// Controls of the box.
#define stc2 0x0441 // "Type :" label
#define stc3 0x0442 // "Nom du fichier :" label
#define stc4 0x0443 // "Regarder dans :" label
#define lst1 0x0460 // the folders and files of the current folder
#define cmb1 0x0470 // the filters
#define cmb2 0x0471 // the current folder and its parents
#define edt1 0x0480 // the file name

// Notifications to the hook (WM_NOTIFY with an OFNOTIFYA).
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0U)
#define CDN_SELCHANGE (CDN_FIRST - 1U)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2U)
#define CDN_SHAREVIOLATION (CDN_FIRST - 3U)
#define CDN_HELP (CDN_FIRST - 4U)
#define CDN_FILEOK (CDN_FIRST - 5U)
#define CDN_TYPECHANGE (CDN_FIRST - 6U)

// Queries the hook sends to the box (its parent): wParam the buffer size, lParam the buffer;
// the answer is the length the text needs with its terminator (the text is copied only when it
// fits), or -1.
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0)
#define CDM_GETFILEPATH (CDM_FIRST + 1)
#define CDM_GETFOLDERPATH (CDM_FIRST + 2)
#define CDM_GETFOLDERIDLIST (CDM_FIRST + 3)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 4) // wParam the control id, lParam the text
#define CDM_HIDECONTROL (CDM_FIRST + 5)    // wParam the control id
#define CDM_SETDEFEXT (CDM_FIRST + 6)      // lParam the extension

typedef struct _OFNOTIFYA {
    NMHDR hdr;
    LPOPENFILENAMEA lpOFN;
    LPSTR pszFile;
} OFNOTIFYA, *LPOFNOTIFYA, OFNOTIFY, *LPOFNOTIFY;

// CommDlgExtendedError codes.
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE when the user confirmed: lpstrFile holds the path (with OFN_ALLOWMULTISELECT and several
// names: the folder, then each name, each ending with "\0", and one more "\0"), nFileOffset and
// nFileExtension index it, lpstrFileTitle gets the name, nFilterIndex the chosen filter. FALSE
// when cancelled or failed: CommDlgExtendedError tells which (0 for a cancel). When the chosen
// names do not fit nMaxFile the result is FALSE with FNERR_BUFFERTOOSMALL, and the first two
// bytes of lpstrFile hold the length needed.
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
// The code of the calling thread's last common-dialog call.
DWORD CommDlgExtendedError();

#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA

// The colour box: red, green and blue (0 to 255) typed into three fields, the colour shown
// beside them. It first asks the process's answer hook (kind "ChooseColor"; the caption is the
// box's title, the text the start colour as "r g b"); an IDOK answer with "r g b" written to the
// question's path answer is taken as the colour chosen and confirmed, IDCANCEL cancels, 0 runs
// the box for real input. Without a hook a headless process cancels.
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORA {
    DWORD lStructSize; // sizeof(CHOOSECOLORA)
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult; // in with CC_RGBINIT: the start colour; out: the colour chosen
    COLORREF* lpCustColors; // 16 colours kept between calls (may be null)
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
} CHOOSECOLORA, *LPCHOOSECOLORA, CHOOSECOLOR, *LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

// TRUE when the user confirmed a colour (in rgbResult); FALSE when cancelled (CommDlgExtendedError
// 0) or for a structure of the wrong size (CDERR_STRUCTSIZE).
BOOL ChooseColorA(LPCHOOSECOLORA cc);
#define ChooseColor ChooseColorA
