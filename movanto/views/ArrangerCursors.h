// The cursor over the arranger's track area: which shape each part of an object, the ruler's
// range edges, the grid lines and the empty rows get in each mouse mode. The choice is plain
// arithmetic; the window asks it on WM_SETCURSOR. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// The program's cursors of the track area, registered as cursor resources.
#define IDC_ARRANGER_DEFAULT 1019
#define IDC_ARRANGER_MOVE 1022
#define IDC_ARRANGER_MODE_1000 1023
#define IDC_ARRANGER_MODE_800 1024
#define IDC_ARRANGER_MODE_2000 1025
#define IDC_ARRANGER_MODE_8000 1026
#define IDC_ARRANGER_MODE_200 1027
#define IDC_ARRANGER_CROSS 1030
#define IDC_ARRANGER_GRID 1031
#define IDC_ARRANGER_SPECIAL 3702

// Mouse modes of the main screen (bit masks).
#define MOUSEMODE_INTELLI 0x402u
#define MOUSEMODE_OBJECT 0x2u
#define MOUSEMODE_RUBBER 0x4u
#define MOUSEMODE_INTELLI_BIT 0x400u

namespace views {

// The part of an object's hit record under the pointer.
enum class CursorArea {
    Other,
    Special,
    Crossfade,
    Stop,
    FirstDiagonal,
    SecondDiagonal,
    Vertical,
    Horizontal,
    Body
};

struct ObjectCursorInput {
    uint32_t mouseMode = MOUSEMODE_OBJECT;
    CursorArea area = CursorArea::Other;
    uint32_t mediaFlags = 0;  // si_Flags of the object's media
    uint32_t objectFlags = 0; // ple_Flags
    bool stretched = false;   // the object is time-stretched
    bool leftButton = false;
};

// What the pointer on one object shows: a cursor id (a system IDC_ number or one of the program's
// cursors above), CURSOR_KEEP (the cursor stays) or CURSOR_NEXT_OBJECT (the next object decides).
#define CURSOR_KEEP 0
#define CURSOR_NEXT_OBJECT (-1)
int32_t ObjectCursor(const ObjectCursorInput& in);
// Whether the pointer's x lies on an edge of the marked range drawn from left to right:
// [left - 1, left + 7) or (right - 7, right + 1].
bool NearRangeEdge(int32_t x, int32_t left, int32_t right);

// The program-wide mouse mode as it counts for the arrangement (the intelligent bit only where
// the track layout has it).
uint32_t ArrangerMouseMode(const ProjektInfo* arrangement);
// The cursor id for the client point of the arrangement's window (the arrow off the rows).
int32_t ArrangerCursorAt(ProjektInfo* arrangement, int32_t x, int32_t y, bool leftButton);
// Loads the id's cursor (null for CURSOR_KEEP).
HCURSOR LoadArrangerCursor(int32_t id);
// The program's cursors of the track area as resources.
void RegisterArrangerCursors();

} // namespace views
