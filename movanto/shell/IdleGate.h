// The idle gate of the main loop: idle work runs only when nothing plays, no export runs, the
// disc-maker component is idle and no recorder window is open.
#pragma once

// A subsystem that can block the idle work answers true while it is busy.
using IdleBlocker = bool (*)();
using IdleTask = void (*)();

int AddIdleBlocker(IdleBlocker blocker); // an id, 0 for null
void RemoveIdleBlocker(int id);
int AddIdleTask(IdleTask task);
void RemoveIdleTask(int id);
// True when no blocker is busy.
bool IsIdleWorkAllowed();
// Runs every idle task when allowed; true when they ran.
bool RunIdleWork();
