// The plain placement parameters of an object (size 9 and 10, position 6 and 7, and 8) put back to
// their neutral values, with or without the corner offsets, and the tracker's dragged quadrangle
// made an axis-parallel rectangle again.
#pragma once

#include "model/Forward.h"
#include "video/GeometryTypes.h"

#include <cstdint>

// 9, 10, 6, 7 and 8 switched off at their neutral values (0 for the position).
// True when it changed a value or switch (false: the parameters were neutral already).
bool ResetPlacementParameters(PlayListEntry* object);
// The same, and the corner curve 101 off with the corner offsets 101..104 at their neutral value.
void ResetObjectPlacement(PlayListEntry* object);
// For the tracker code's low four bits 1 to 8 (1..4 the corners left-top, right-top, right-bottom,
// left-bottom; 5..8 the left, top, right and bottom edges) the dragged corner's or edge's coordinates are
// copied onto the neighbouring corners; 0 and the other codes leave the quadrangle.
void RectifyQuadForHandle(DQUAD* q, uint32_t code);
