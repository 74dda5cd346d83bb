// The shell's file operation, for deletions without a recycle bin. Only FO_DELETE is carried
// out here: the names of pFrom (a list of paths, each ended by NUL, the list by a second NUL) are
// removed, folders with all they hold. A link is removed itself, never what it points at, and a
// folder's listing never goes through a link. Nothing asks the user: a call without
// FOF_NOCONFIRMATION deletes as well. FOF_ALLOWUNDO (there is no recycle bin to undo from) and
// the other operations fail with ERROR_NOT_SUPPORTED and remove nothing.
//
// Every name is tried; the answer is 0 when all went, else the error of the first name that
// stayed, with fAnyOperationsAborted set. A name that is already gone counts as removed.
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
