/*
 * Only IDOK from the modal count-down leads on to the system call; every other answer returns 0
 * first, and a refused shut-down is logged but still answers 1.
 */
#include "shell/ComputerShutDown.h"

#include "core/Logger.h"
#include "dialogs/NumberRequesters.h"
#include "shell/MainFrame.h"

#include <windows.h>
#include <win32/process.h>

namespace {
constexpr int kCountDownSeconds = 120;
} // namespace

int ShutDownComputerAfterCountdown(int, int) {
    CCountDownTimerDlg countDown(kCountDownSeconds, GetMainFrameWindow());
    if (countDown.DoModal() != IDOK)
        return 0;
    if (!ExitWindowsEx(EWX_SHUTDOWN | EWX_POWEROFF, 0))
        GlobalLogPrintf(1, "the computer could not be shut down: the system refused (0x%x)",
                        static_cast<unsigned>(GetLastError()));
    return 1;
}
