// The arrangement length (pi_Size) after edits, with the START and END markers that follow it.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// The highest position an edge may reach; lengths are kept at or below it.
#define ARRANGEMENT_LENGTH_CEILING 2147483646

// pi_RasterDivision x pi_GridStep x 4, truncated (at most the ceiling, at least 0); 0 for null.
int32_t GetMinimumArrangementLength(const ProjektInfo* arrangement);
// Recomputes pi_Size from the end of the last object (grows it, shrinks it only with force),
// moves the following START/END markers or puts them back, and redraws the markers when any
// changed: the redraw's result then, else 0.
int UpdateArrangementLength(ProjektInfo* arrangement, int force, int moveMarkers, int keepMinimum);
// UpdateArrangementLength(a, force, 1, 1); when pi_Size changed every track is invalidated and
// the arrangement redrawn.
void UpdateArrangementLengthAndRedraw(ProjektInfo* arrangement, int force);

// Object editing's block notification of a length change: grown (old, old, new, 2) or shrunk
// (old, new, old, 1). The storyboard registers it; without it nobody is told.
typedef void (*ArrangementBlockNotifier)(ProjektInfo* arrangement, int32_t oldSize, int32_t from, int32_t to,
                                         int32_t kind);
#define BLOCK_CHANGE_SHRUNK 1
#define BLOCK_CHANGE_GROWN 2
void SetArrangementBlockNotifier(ArrangementBlockNotifier notifier);
