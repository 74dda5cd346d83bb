// The application's own answers to program events: clearing the suppressed dialogs on the
// application-state event 51, only open projects reaching the project listeners, the display
// modes hearing of playback start and stop (play-state events 5 and 6) and of a changed video
// format (project event 23), and the model dump following object and marker selection.
#pragma once

#include "model/Forward.h"

// What the video preview answers; empty members: nothing happens.
struct DisplayModeEventHooks {
    long (*onPlayState)(ProjektInfo* arrangement, int event);
    long (*onFormatChanged)(ProjektInfo* arrangement);
};
void SetDisplayModeEventHooks(const DisplayModeEventHooks* hooks); // null: none

// The model dump window of the views: while it is open, a pressed or clicked object and a hit or
// moved marker are selected in its tree; start-up opens it again when it was open at the last end.
struct ObjectsListHooks {
    bool (*isOpen)();
    void (*selectObject)(PlayListEntry* object);
    void (*selectMarker)(MarkerListEntry* marker);
    void (*reopen)();
};
void SetObjectsListHooks(const ObjectsListHooks* hooks); // null: none
// The start-up's reopening; nothing without hooks.
void ReopenObjectsListWindow();

// Registers them (once; again after RemoveShellEventReactions).
void InstallShellEventReactions();
void RemoveShellEventReactions();
