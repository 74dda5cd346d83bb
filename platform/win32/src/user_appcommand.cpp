// Application commands of media keys: the window that gets the keys (the focus window, else the
// active window) receives WM_APPCOMMAND with the command and FAPPCOMMAND_KEY, which
// DefWindowProc passes on to the parent until a window takes it.
#include "user_internal.h"

#include "win32/userinject.h"

namespace win32 {

void InjectAppCommand(short command) {
    HWND target = user::FocusWindow();
    if (!target)
        target = user::ActiveWindow();
    if (!target || command <= 0)
        return;
    PostMessageA(target, WM_APPCOMMAND, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(0, static_cast<WORD>(command) | FAPPCOMMAND_KEY));
}

} // namespace win32
