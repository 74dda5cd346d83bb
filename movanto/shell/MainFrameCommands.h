// The main frame's own commands: what the frame does with a command of its menus and keys, and
// the program's accelerator keys that reach them. The frame window hands its WM_COMMAND here and
// translates its key messages through the table.
#pragma once

#include <windows.h>

// "Assistant de suppression..." (Ctrl+Maj+Suppr): the hard-disk cleaning wizard, modal on the
// main frame.
constexpr UINT ID_TOOLS_HARDDISK_CLEANING = 33499;
// Ctrl+Alt+Maj+A opens the video allocator debug window (ID_VIDEO_ALLOCATOR_DEBUG, 35304).

// Runs one of the main frame's commands on the GUI thread; false when the command is not one of
// them (the frame passes it on to its views and documents).
bool RunMainFrameCommand(UINT command);

// The main frame's accelerator table, made on first use and kept for the program's run.
HACCEL GetMainFrameAccelerators();
