/*
 * Keeps one atomic pointer to a window it does not own, hands it out only while that window has a
 * handle, and has a helper that zeroes memory.
 */
#include "core/FindBpmAccess.h"

#include <afxwin.h>

#include <atomic>
#include <cstring>

namespace {
std::atomic<CWnd*> g_findBpmWindow{nullptr};
}

int ClearMemory(void* buffer, size_t size) {
    if (buffer && size)
        memset(buffer, 0, size);
    return 0;
}

void SetOpenFindBPMWindow(CWnd* window) {
    g_findBpmWindow.store(window);
}

CWnd* GetOpenFindBPMWindow() {
    CWnd* window = g_findBpmWindow.load();
    return window && window->GetSafeHwnd() ? window : nullptr;
}

void EnableFindBPMToolTips(BOOL enable) {
    if (CWnd* window = GetOpenFindBPMWindow())
        window->EnableToolTips(enable);
}
