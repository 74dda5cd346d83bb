// Dialog boxes: templates as data of our own (no binary resource format), modeless and modal
// creation, the dialog manager's keyboard navigation and the dialog item helpers.
#pragma once

#include "win32/types.h"
#include "win32/user.h"
#include "win32/messagebox.h"

#include <string>
#include <utility>
#include <vector>

#ifndef ERROR_WINDOW_NOT_DIALOG
#define ERROR_WINDOW_NOT_DIALOG 1420L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif

// Dialog styles.
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The dialog class and the extra bytes its windows carry (DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER).
#define WC_DIALOG "#32770"
#define DLGWINDOWEXTRA 30

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

// Button check states (CheckDlgButton, BM_SETCHECK).
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

namespace win32 {

// One control of a dialog template. Coordinates are dialog units, as in resource templates.
struct DialogItemTemplate {
    std::string className; // "Button", "Edit", "Static", "ListBox", "ComboBox", "ScrollBar", or any class
    std::string text;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
};

// A whole dialog. With DS_SETFONT the font (face, point size, weight, italic) sets the dialog
// units and is given to every control; otherwise the system's dialog font is used.
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string className; // empty: the dialog class
    std::string fontFace = "MS Sans Serif";
    int pointSize = 8;
    int weight = 400;
    bool italic = false;
    std::vector<DialogItemTemplate> items;

    // Appends a control as resource scripts give it: class, text, style (WS_CHILD is implied),
    // id and rectangle in dialog units.
    DialogItemTemplate& AddItem(std::string cls, std::string text, DWORD style, int id, short x, short y,
                                short cx, short cy) {
        DialogItemTemplate& item = items.emplace_back();
        item.className = std::move(cls);
        item.text = std::move(text);
        item.style = WS_CHILD | style;
        item.id = id;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        return item;
    }
};

// Makes a template known under a resource id or name for CreateDialogParamA/DialogBoxParamA
// (a later registration under the same id replaces the earlier one).
void RegisterDialogTemplate(UINT id, const DialogTemplate& tmpl);
void RegisterDialogTemplate(const std::string& name, const DialogTemplate& tmpl);
// The registered template for MAKEINTRESOURCE(id) or a name, null when there is none.
const DialogTemplate* FindDialogTemplate(LPCSTR idOrName);
// The ids of the templates registered under an id, in increasing order (the dialogs a module's
// EnumResourceNames lists).
std::vector<UINT> RegisteredDialogTemplateIds();

} // namespace win32

typedef win32::DialogTemplate DLGTEMPLATEA, DLGTEMPLATE;
typedef const win32::DialogTemplate* LPCDLGTEMPLATEA;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif

// Creation. The dialog gets WM_SETFONT (with DS_SETFONT) and WM_INITDIALOG (wParam the control
// to get the focus, lParam the init value); when that answers TRUE the focus goes to the first
// tab stop. Null with the last error set when the template is null or a control cannot be made.
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM init);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
// Modal: disables the owner, runs the loop until EndDialog, answers EndDialog's result (-1 on
// failure). When an answer hook is installed (win32::SetAnswerHook) the dialog first asks it with
// kind "Dialog:<caption>" (default answer 0: run the loop). Another answer is sent to the dialog
// as WM_COMMAND (so IDOK/IDCANCEL go through the dialog's own handlers); when that does not end
// the dialog, EndDialog ends it with the answer.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM init);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init);
BOOL EndDialog(HWND dialog, INT_PTR result);

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Keyboard navigation for a message of the dialog's tree: Tab/Shift+Tab between tab stops, arrows
// within a group, Enter as the default button (IDOK without one), Esc as IDCANCEL, mnemonics.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define CreateDialogParam CreateDialogParamA
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define DialogBoxParam DialogBoxParamA
#define CreateDialogIndirect(i, t, p, f) CreateDialogIndirectParamA(i, t, p, f, 0)
#define CreateDialog(i, t, p, f) CreateDialogParamA(i, t, p, f, 0)
#define DialogBoxIndirect(i, t, p, f) DialogBoxIndirectParamA(i, t, p, f, 0)
#define DialogBox(i, t, p, f) DialogBoxParamA(i, t, p, f, 0)
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA
#define SendDlgItemMessage SendDlgItemMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
