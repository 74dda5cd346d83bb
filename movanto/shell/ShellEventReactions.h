// The application's own answers to program events: clearing the suppressed dialogs on the
// application-state event 51, and only open projects reaching the project listeners.
#pragma once

// Registers them (once; again after RemoveShellEventReactions).
void InstallShellEventReactions();
void RemoveShellEventReactions();
