// Dispatching the GUI thread's messages until a condition holds, for tests whose workers answer
// by posted messages. A generous bound (30 s) ends a wait that never comes true.
#pragma once

#include <windows.h>

namespace testsupport {

template <typename Pred> bool PumpUntil(Pred done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 30000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

} // namespace testsupport
