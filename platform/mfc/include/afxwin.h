// The window half of the application framework: geometry, GDI objects and DCs, message maps,
// CWnd, menus, the application and its threads, frames, documents and views, dialogs and the
// standard controls.
#pragma once

// The window manager's headers come first: they define the resource macros the base half
// defines only when they are missing.
#include "win32/user.h"
#include "win32/gdi.h"

#include "afx.h"
#include "afxres.h"
#include "afxwindefs.h"
#include "afxuserexcept.h"
#include "afxgeom.h"
#include "afxgdi.h"
#include "afxmsgmap.h"
#include "afxcmdtarget.h"
#include "afxwnd.h"
#include "afxmenu.h"
#include "afxapp.h"
#include "afxframe.h"
#include "afxdocview.h"
#include "afxdialog.h"
#include "afxctl.h"
#include "afxmsgthunks.h"
