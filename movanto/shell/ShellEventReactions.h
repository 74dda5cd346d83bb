// The application's own answers to program events: clearing the suppressed dialogs on the
// application-state event 51, only open projects reaching the project listeners, and the
// display modes hearing of playback start and stop (play-state events 5 and 6) and of a changed
// video format (project event 23).
#pragma once

#include "model/Forward.h"

// What the video preview answers; empty members: nothing happens.
struct DisplayModeEventHooks {
    long (*onPlayState)(ProjektInfo* arrangement, int event);
    long (*onFormatChanged)(ProjektInfo* arrangement);
};
void SetDisplayModeEventHooks(const DisplayModeEventHooks* hooks); // null: none

// Registers them (once; again after RemoveShellEventReactions).
void InstallShellEventReactions();
void RemoveShellEventReactions();
