// A memory clearer and the accessors of the modeless tempo-finder window, through which the
// arrangement editing and the main frame learn whether it is open and switch its tool tips.
#pragma once

#include <windows.h>

#include <cstddef>

class CWnd;

// Sets size bytes to zero. 0.
int ClearMemory(void* buffer, size_t size);

// The tempo-finder window sets itself while it runs and clears itself (null) when it closes.
void SetOpenFindBPMWindow(CWnd* window);
// The window while it is set and has a window handle, else null.
CWnd* GetOpenFindBPMWindow();
// Enables or disables the open window's tool tips; nothing when it is not open.
void EnableFindBPMToolTips(BOOL enable);
