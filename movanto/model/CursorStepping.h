// The cursor of an arrangement (ri_Left, kept equal to the START marker) and the commands that
// step it: by page, by step, to object edges and to markers. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// StepCursor kinds and directions.
#define STEP_CURSOR_PAGE 1
#define STEP_CURSOR_STEP 2
#define STEP_CURSOR_EDGE 3
#define STEP_CURSOR_MARKER 4
#define STEP_FORWARD 1
#define STEP_BACK 2

// ri_Left; 0 for null.
int32_t GetCursorPosition(ProjektInfo* arrangement);
// MoveCursorEntry of the START marker to the position, with the follow margin in percent
// (negative: no follow scrolling) and the move flags. 0 when there is no START marker.
int MoveRangeStartMarker(ProjektInfo* arrangement, int32_t position, int32_t marginPercent,
                         uint32_t moveFlags);
// Told after MoveRangeStartMarker or MoveStartMarkerBySteps moved the START marker (the range
// moved by a command or a click in the time line). Null: nobody.
void SetRangeStartMovedHook(void (*hook)(ProjektInfo* arrangement));
// MoveMarkerBySteps on the START marker: amount steps of step samples. 0 without START.
int MoveStartMarkerBySteps(ProjektInfo* arrangement, int32_t amount, double step, int32_t marginPercent,
                           uint32_t moveFlags);
// Steps the cursor in the current view (kind 1..4, direction STEP_FORWARD / STEP_BACK). 1 when
// the cursor or the view moved.
int StepCursor(ProjektInfo* arrangement, int32_t kind, int32_t direction, int32_t reserved1,
               int32_t reserved2);
