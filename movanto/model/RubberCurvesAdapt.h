// Re-placing curve points when their object is trimmed, stretched, re-timed or laid onto
// another source range.
#pragma once

#include "model/RubberRecords.h"
#include "model/Forward.h"

#include <cstdint>

// Modes of AdaptRubberCurvesToObject.
#define RUBBER_ADAPT_RELATIVE 2   // curves with RC_RELATIVE follow the source length
#define RUBBER_ADAPT_TRANSITION 8 // curves with RC_FOLLOWS_TRANSITION follow the transition

// previous is unused (null in every call).
void AdaptRubberCurvesToObject(PlayListEntry* object, const PlayListEntry* previous, int32_t mode);
// Every position of every curve without RC_RELATIVE / RC_FOLLOWS_TRANSITION times the factor.
void ScaleObjectCurvePositions(PlayListEntry* object, double factor);
void RemapCurvesToRange(TCountedList* curves, int32_t oldStart, int32_t oldEnd, double oldFactor,
                        int32_t newStart, int32_t newEnd, double newFactor);
void ShiftCurvesToRange(TCountedList* curves, int32_t oldStart, double oldFactor, int32_t newStart,
                        double newFactor);
