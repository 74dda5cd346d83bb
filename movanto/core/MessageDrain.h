// Taking messages of one kind out of the queue in the middle of other work: timer ticks
// dropped, paints done early, keys looked at before the window gets them. The system hands out
// the thread's WM_QUIT whatever the filter, and a loop that dropped it would leave the program
// running without a window once its main window is gone. PeekMessageKeepingQuit and
// GetMessageKeepingQuit post the quit again and answer FALSE, so the loop ends and the message
// loop sees the quit after it.
#pragma once

#include <windows.h>

// PeekMessage that never returns WM_QUIT: FALSE for it (taken and posted again with PM_REMOVE,
// left in place without), otherwise what PeekMessage answers.
// After FALSE msg holds the WM_QUIT when that was the message.
BOOL PeekMessageKeepingQuit(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags = PM_REMOVE);
// GetMessage for a loop of its own (a capture loop): FALSE for WM_QUIT, which is posted again.
BOOL GetMessageKeepingQuit(MSG* msg, HWND hwnd, UINT first, UINT last);
