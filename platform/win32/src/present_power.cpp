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
    if (allowed != (SDL_IsScreenSaverEnabled() == SDL_TRUE)) {
        if (allowed)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    }
}

} // namespace win32
