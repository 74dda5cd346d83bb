// Objects that come from a file or an arrangement of another sample rate carry positions counted
// at that rate: moving and rescaling them to the target arrangement's rate.
//
// The media of a video object at another rate are not reopened for the arrangement here (the
// exchange of an object's track sample for another project's belongs to the object editing,
// which is not built): such an object gets its time factor and curve scaling only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// A block of objects read at sourceRate: distances from the block's earliest start scaled to the
// arrangement's rate, then each object adapted.
void AdaptObjectsToSampleRate(PlayListEntry** objects, int32_t count, int32_t sourceRate,
                              ProjektInfo* arrangement);
// One object of such a block (blockStart: the block's earliest start, -1 none).
void PrepareAdaptedObject(PlayListEntry* object, int32_t blockStart, int32_t sourceRate,
                          ProjektInfo* arrangement);
// By media kind: pictures, titles, effects and videos at the arrangement's rate rescale their
// positions; audio and other videos change their time factor.
void AdaptObjectToRate(PlayListEntry* object, int32_t sourceRate, ProjektInfo* arrangement);
// Source start and length scaled by arrangement rate / source rate and snapped to the raster,
// the end time following the new length, the curve times scaled the same.
void AdaptSampleRate(PlayListEntry* object, int32_t sourceRate, ProjektInfo* arrangement);
// A copy made from source in another arrangement, adapted from that arrangement's rate.
void AdaptObjectBetweenArrangements(PlayListEntry* source, PlayListEntry* copy,
                                    ProjektInfo* sourceArrangement, ProjektInfo* copyArrangement);
// Moves the object on its track by delta through the model's move checks: the delta applied.
int32_t MoveObjectToTime(PlayListEntry* object, ProjektInfo* arrangement, int32_t delta);
