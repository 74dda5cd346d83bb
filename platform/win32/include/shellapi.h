// The shell's file operation over the file layer. pFrom (and pTo) are lists of paths, each ended
// by NUL, the list by a second NUL.
//
// FO_DELETE removes the names, folders with all they hold; a link is removed itself, never what it
// points at, and a folder's listing never goes through a link. With FOF_ALLOWUNDO the names go to
// the freedesktop trash of their volume instead (the user's own trash on the home volume, else
// ".Trash-UID" at the volume's top), with the record that lets the desktop restore them; a name
// that cannot be trashed stays where it is. Nothing asks the user.
//
// FO_COPY and FO_MOVE take every name of pFrom into pTo: a folder that exists (or, for one name
// or with FOF_MULTIDESTFILES, the target names themselves). Folders go with all they hold; times
// and permissions are kept. A copy onto itself, and with FOF_RENAMEONCOLLISION any name that is
// taken, goes under a free name "name - Copie.ext", "name - Copie (2).ext", ...; other taken names
// are replaced with FOF_NOCONFIRMATION, else the answer hook is asked ("Remplacer ?"), and No
// leaves that name alone (fAnyOperationsAborted set). FO_RENAME gives the one name of pFrom the
// name of pTo, which must be free.
//
// With FOF_WANTMAPPINGHANDLE hNameMappings receives the names made (free it with
// SHFreeNameMappings): every item done, old path and new path, in the order of pFrom.
//
// Every name is tried; the answer is 0 when all went, else the error of the first name that
// failed, with fAnyOperationsAborted set. A name to delete that is already gone counts as removed.
#pragma once

#include <windows.h>

#define FO_MOVE 0x0001u
#define FO_COPY 0x0002u
#define FO_DELETE 0x0003u
#define FO_RENAME 0x0004u

#define FOF_MULTIDESTFILES 0x0001u
#define FOF_CONFIRMMOUSE 0x0002u
#define FOF_SILENT 0x0004u
#define FOF_RENAMEONCOLLISION 0x0008u
#define FOF_NOCONFIRMATION 0x0010u
#define FOF_WANTMAPPINGHANDLE 0x0020u
#define FOF_ALLOWUNDO 0x0040u
#define FOF_FILESONLY 0x0080u
#define FOF_SIMPLEPROGRESS 0x0100u
#define FOF_NOCONFIRMMKDIR 0x0200u
#define FOF_NOERRORUI 0x0400u

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;
typedef SHFILEOPSTRUCTA SHFILEOPSTRUCT;
typedef LPSHFILEOPSTRUCTA LPSHFILEOPSTRUCT;

int SHFileOperationA(LPSHFILEOPSTRUCTA operation);
#define SHFileOperation SHFileOperationA

typedef struct _SHNAMEMAPPINGA {
    LPSTR pszOldPath;
    LPSTR pszNewPath;
    int cchOldPath;
    int cchNewPath;
} SHNAMEMAPPINGA, *LPSHNAMEMAPPINGA;

// What hNameMappings points at.
typedef struct _SHNAMEMAPPINGLISTA {
    UINT uNumberOfMappings;
    LPSHNAMEMAPPINGA lpSHNameMapping;
} SHNAMEMAPPINGLISTA, *LPSHNAMEMAPPINGLISTA;

void SHFreeNameMappings(LPVOID mappings);

// ---- Files dropped on a window ----
// A window that accepts files (DragAcceptFiles) receives WM_DROPFILES with a drop block in wParam
// when files are dropped on it or on a child of it that accepts none. The block is a global
// memory block: a DROPFILES header, then the paths (UTF-8, each ended by NUL, the list by a second
// NUL). The receiver reads it with DragQueryFileA and DragQueryPoint and frees it with DragFinish.

typedef struct _DROPFILES {
    DWORD pFiles; // offset of the path list from the start of the block
    POINT pt;     // the drop point in the client coordinates of the receiving window
    BOOL fNC;     // the point lies in its non-client area
    BOOL fWide;   // the paths are of WCHARs (never made here; read as none)
} DROPFILES, *LPDROPFILES;

// Sets or clears the window's WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF: the number of paths. Otherwise the length of path index (without the
// terminator), copied into file (cut to size characters with the terminator) when file is given;
// 0 for an index past the list or a bad block.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
// The drop point; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the block.
void DragFinish(HDROP drop);
#define DragQueryFile DragQueryFileA

// ---- Opening a file with the desktop's program ----
// ShellExecuteExA with the verb "open" (or none) hands the file to xdg-open as one argument (never
// through a shell; the child inherits only the standard descriptors). Parameters, other verbs and
// other masks than SEE_MASK_NOCLOSEPROCESS fail with ERROR_NOT_SUPPORTED. With
// SEE_MASK_NOCLOSEPROCESS hProcess is the handle CreateProcessA gives.
#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u

typedef struct _SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info);
#define ShellExecuteEx ShellExecuteExA
// ShellExecuteA "open" (or no verb): a file the user may execute is started itself, with the
// parameters as its command line's rest (no shell); any other file goes to ShellExecuteExA
// (parameters refused). Answers a value above 32 on success, else SE_ERR_FNF (2),
// SE_ERR_ACCESSDENIED (5) or SE_ERR_NOASSOC (31).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);
// The program ShellExecuteExA starts ("xdg-open" unless a test names another).
void SetShellOpenProgramForTesting(const char* program);

// ---- The notification area ----
// Shell_NotifyIconA docks a small icon window into the desktop's system tray (the freedesktop
// system-tray protocol: "_NET_SYSTEM_TRAY_S<screen>"'s owner is asked to dock it). NIM_ADD answers
// FALSE without an X display or without a tray (nothing is shown then); NIM_DELETE removes the
// icon of (hWnd, uID). A left click on the icon posts uCallbackMessage with wParam uID and lParam
// WM_LBUTTONUP to hWnd (NIF_MESSAGE). The icon window lives on a thread of its own with its own
// connection to the display.
#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u
#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u

typedef struct _NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
} NOTIFYICONDATAA, *PNOTIFYICONDATAA;
typedef NOTIFYICONDATAA NOTIFYICONDATA;

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);
#define Shell_NotifyIcon Shell_NotifyIconA

namespace win32 {
// The X window of the tray icon of (hWnd, uID), 0 when none is docked (for checks).
unsigned long NotifyIconXWindow(HWND hwnd, UINT id);
} // namespace win32
