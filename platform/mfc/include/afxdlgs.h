// The framework's dialogs: CDialog and its data exchange (afxdialog.h, through afxwin.h). The
// system's common dialogs (files, colours, fonts) come with the program's own requesters.
#pragma once

#include "afxwin.h"
