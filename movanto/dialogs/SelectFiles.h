// Choosing several files at once with the program's multi-selection file box, by string ids.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

class CWnd;

// Runs the multi-selection open box with the title and the filter of the string resources, the
// start folder and the proposed name (both may be null or empty) and the box flags (the bits that
// choose an open or a save box are dropped: this box always opens). Every chosen path is appended
// to paths. TRUE when the user confirmed, FALSE when cancelled. The box takes the program's main
// window as its owner; owner is accepted for the callers that name one.
BOOL SelectFilesByID(CStringArray& paths, UINT titleId, const char* startFolder, const char* startName,
                     UINT filterId, DWORD flags, CWnd* owner = nullptr);
