// What the requesters need of the application around them: the caption text, the TV recorder,
// and the window of the GUI thread that shows requesters asked by other threads (the main frame
// once it exists, until then a hidden host window of the GUI thread).
#pragma once

#include <windows.h>

#include <string>

class CWnd;

// The program's short title, the requesters' caption; the shell registers its query.
void SetRequesterTitleQuery(const char* (*query)());
std::string RequesterShortTitle();

// The TV recorder's window while it is open (null otherwise); the recorder connects the query.
CWnd* GetActiveRecorder();
void SetActiveRecorderQuery(CWnd* (*query)());

// Creates the hidden host window on the calling thread, which becomes the thread that shows the
// requesters of other threads. FALSE when it cannot be made; TRUE when it already exists.
BOOL CreateRequesterHost();
void DestroyRequesterHost();
HWND GetRequesterHostWindow();
// The window requesters of other threads are sent to: the main frame, else the host; null
// before either exists.
HWND FindRequesterMainWindow();
// True when the calling thread is the one of FindRequesterMainWindow (or, before it exists, the
// GUI thread).
bool IsRequesterThread();

// The two requester messages (WM_USER + 23: the CFlexReq in wParam is run, its result returned,
// -1 for none; WM_USER + 26: an equal CReqWOXGUI of the one in lParam runs here and its answer
// mask is copied back). A main frame calls it from its window procedure; false for other
// messages.
bool HandleRequesterMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
