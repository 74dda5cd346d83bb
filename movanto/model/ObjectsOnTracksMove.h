// Moving, trimming and slipping objects from code through the object drag, nudging an object's
// source, extending an object to its media end, and rippling from an object.
#pragma once

#include "model/Forward.h"
#include "model/ObjectDrag.h"

#include <cstdint>

// Flags of MoveObject.
#define MOVE_FLAG_PROTECTION 0x1u   // honour the protection options
#define MOVE_FLAG_FINISH 0x2u       // update the length and redraw
#define MOVE_FLAG_NO_PARTNERS 0x4u  // do not select the object's partners
#define MOVE_FLAG_SINGLE_TOOL 0x10u // move with the single-objects tool word
#define MOVE_FLAG_LIMITS_ONLY 0x20u // only compute how far the move may go

// The time delta the move applied (0 for a null object).
int32_t MoveObject(ProjektInfo* arrangement, int32_t timeDelta, int32_t trackDelta, PlayListEntry* object,
                   int32_t extra, uint32_t flags);
int32_t MoveObjectBy(ProjektInfo* arrangement, int32_t timeDelta, int32_t trackDelta, PlayListEntry* object,
                     uint32_t flags);
int32_t TrimObjectStart(ProjektInfo* arrangement, int32_t timeDelta, PlayListEntry* object, int32_t extra,
                        uint32_t flags);
int32_t TrimObjectStart(ProjektInfo* arrangement, int32_t timeDelta, PlayListEntry* object, uint32_t flags);
int32_t TrimObjectEnd(ProjektInfo* arrangement, int32_t timeDelta, PlayListEntry* object, int32_t extra,
                      uint32_t flags);
int32_t TrimObjectEnd(ProjektInfo* arrangement, int32_t timeDelta, PlayListEntry* object, uint32_t flags);
// A slip moves the media inside the fixed object against the delta (a media shift of the drag).
int32_t SlipObject(ProjektInfo* arrangement, int32_t timeDelta, PlayListEntry* object, int32_t extra,
                   uint32_t flags);
int32_t SlipObject(ProjektInfo* arrangement, int32_t timeDelta, PlayListEntry* object, uint32_t flags);
void NudgeObjectSource(ProjektInfo* arrangement, int32_t delta, PlayListEntry* object);
void ExtendObjectToMediaEnd(PlayListEntry* object, ProjektInfo* arrangement);
bool RippleFromObject(ProjektInfo* arrangement, PlayListEntry* object, int on);
