// The program-wide dialog colours: the background and the control colour that drawing code reads
// while it paints a dialog. A plain coloured dialog replaces them for its life.
#pragma once

#include <windows.h>

// Before anything sets them: the system's face colour and its window colour.
COLORREF GetProgramBackgroundColour();
COLORREF GetProgramControlColour();
void SetProgramBackgroundColour(COLORREF colour);
void SetProgramControlColour(COLORREF colour);
