// What the document's marker, cursor and grid commands ask of an arrangement: moving the marked
// range by kinds of steps, the numbered position markers, named ranges from the marked range,
// stepping the play cursor (START) by pages, object edges, markers, grid steps and ruler
// divisions, the next span free of picture material, and the snap grid's name and unit length.
// GUI thread only.
#pragma once

#include "model/Forward.h"
#include "model/Ruler.h"

#include <cstdint>

// The range moves of the ruler under the document's names (kinds RANGE_..., model/Ruler.h):
// nothing on an empty arrangement; the previous range is kept for undoing the move.
inline void MoveRangeBackward(ProjektInfo* arrangement, int32_t kind, int32_t amount) {
    RangeCommandLeft(arrangement, kind, amount);
}
inline void MoveRangeForward(ProjektInfo* arrangement, int32_t kind, int32_t amount) {
    RangeCommandRight(arrangement, kind, amount);
}

// The POSITION marker named n ("1".."10"), or for n above 10 named by the typed text (nothing at
// all when the prompt is cancelled or left empty), moves to START, or to the running playback
// position when fromPlayPosition is set or playback runs; it is made when missing. Unless the
// playback position was taken, the change is counted and an undo step recorded. The marker, or
// null when nothing was set.
MarkerListEntry* SetNumberedMarker(ProjektInfo* project, int32_t n, int fromPlayPosition);
// START moves to the POSITION marker named n and the view scrolls to it; false (nothing moves)
// when there is no such marker.
bool GoToNumberedMarker(ProjektInfo* project, int32_t n);
// When START differs from END: a START marker at START and an END marker at END, markers
// redrawn. False when they are equal.
bool AddRangeMarkers(ProjektInfo* project);
// When START differs from END: a named range from START to END ("F%ld" for n up to 10, no name
// above), an undo step recorded. Null when they are equal.
RangeListEntry* CreateRangeEntry(ProjektInfo* project, int32_t n);
// END to the end of the last object (markers redrawn). False without arrangement and when that
// end does not lie after START.
bool MoveEndMarkerToLastObject(ProjektInfo* project);

// Steps of MoveCursorByStep.
#define CURSOR_STEP_PAGE 1       // one view page
#define CURSOR_STEP_LARGE_PAGE 2 // four view pages
#define CURSOR_STEP_EDGE 3       // the next object edge (a page in the storyboard)
#define CURSOR_STEP_MARKER 4     // the next marker of one of two types (MT_ANY: any above 0)
#define CURSOR_LARGE_PAGE_COUNT 4
// Moves START by the kind of step (direction STEP_FORWARD or STEP_BACK) and scrolls the view to
// it. True when the cursor or the view moved; a marker step without a matching marker moves
// nothing.
bool MoveCursorByStep(ProjektInfo* project, int32_t kind, int32_t direction, int32_t markerType1,
                      int32_t markerType2);
// START one grid step / one division of the time ruler forward (direction 1) or back (-1);
// flags are those of MoveCursorEntry.
void StepStartByGrid(ProjektInfo* project, int32_t direction, uint32_t flags);
void StepStartByRuler(ProjektInfo* project, int32_t direction, uint32_t flags);

// The start of the next gap (direction 1) or the previous one (-1) between the objects whose
// source kind has any of the bits of kindMask, counted from position; a gap starts where such
// material ends (and at 0 when the first one begins later). -1 when there is none.
int32_t FindFreeSpan(ProjektInfo* project, uint32_t kindMask, int32_t position, int32_t direction);

// The snap grid types 0..8: the bar divisions 1, 2, 4, 6, 8, 12 and 16, the frame grid (7) and
// the object edges (8).
#define GRID_TYPE_COUNT 9
#define GRID_TYPE_FRAMES 7
#define GRID_TYPE_OBJECT_EDGES 8
// The name shown for the snap grid: set by the grid commands ("" before the first; indexes
// outside 0..8 leave it).
void SetGridName(int32_t index);
const char* GetGridName();
// One bar-based grid unit in samples: a bar of the arrangement's beats at its tempo divided by
// the grid division. 0 for a project without tempo or division.
double GetGridUnitLength(const ProjektInfo* project);
// The step of the snap grid of that type: one frame for the frame grid (when the project has a
// frame rate), else the bar-based unit; 0 as GetGridUnitLength gives it.
double GridStepOfType(const ProjektInfo* project, int32_t index);
