// The desktop's screen saver, kept in step with SPI_SETSCREENSAVEACTIVE and the execution state
// (win32/process.h). Runs on the presenter's thread, which owns SDL.
#include <windows.h>
#include "win32/process.h"
#include "present_internal.h"

#include <SDL.h>

namespace win32 {

void ApplyScreenSaverWish() {
    BOOL active = TRUE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    const bool allowed = active && !win32::DisplayRequired();
    // On X11 the suspension goes through the presenter's own connection, whose resume always
    // reaches the server; elsewhere SDL inhibits the desktop's saver.
    static bool xSuspended = false;
    if (allowed == xSuspended && SuspendXScreenSaver(!allowed)) {
        xSuspended = !allowed;
        return;
    }
    if (xSuspended)
        return;
    if (allowed != (SDL_IsScreenSaverEnabled() == SDL_TRUE)) {
        if (allowed)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    }
}

} // namespace win32
