// The non-window half of the application framework: CString, CObject and run-time classes,
// exceptions, CFile and CMemFile, CTime and the collections.
#pragma once

#include <windows.h>

#include "afxstr.h"
#include "afxobject.h"
#include "afxexcept.h"
#include "afxtime.h"
#include "afxfile.h"
#include "afxarchive.h"
#include "afxtempl.h"
#include "afxcoll.h"
