// Small definitions shared by the window half of the framework.
#pragma once

#include "win32/user.h"

#ifndef PASCAL
#define PASCAL
#endif
#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif
// Marks message handlers; expands to nothing.
#ifndef afx_msg
#define afx_msg
#endif

// nCtlColor values of OnCtlColor: the WM_CTLCOLOR... message less WM_CTLCOLORMSGBOX.
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#define CTLCOLOR_MAX 7
#endif

namespace afx {

// Framework code calls members through pointers that may be null (pWnd->GetSafeHwnd()): the
// compiler must not assume `this` is set when the member checks it.
template <class T> inline T* NullSafe(T* p) noexcept {
    asm("" : "+r"(p));
    return p;
}

} // namespace afx
