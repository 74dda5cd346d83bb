// Cutting a span of an arrangement out into another: the objects that start in the span move over
// with the markers inside it, the source closes up behind them; and the copy numbers that tell
// apart the arrangements cut from one media file. Positions are samples. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define COPY_NUMBER_MAX 99

// The media file the arrangement was made from: its own field when set, else the arrangement's
// own file (folder and name). Empty for null.
const char* GetArrangementSourcePath(const ProjektInfo* arrangement);
void SetArrangementSourcePath(ProjektInfo* arrangement, const char* path);

// The smallest number 1..99 that no open arrangement with the same source path (compared without
// regard to case) carries; 0 when all are taken or the path is empty.
int32_t FindFreeCopyNumber(const char* sourcePath);

// The objects of each track of the source whose start lies in from .. to (to excluded) move to
// the same track of the target, earlier by from; the markers from .. to are copied to the target
// the same way; then what follows to on the source moves earlier by to - from (objects and
// markers), closing the span up. Objects that start before from stay whole. The number of objects
// moved, -1 for missing arguments or an empty span.
int32_t MoveRangeToArrangement(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);

// Set or clear the bits in the state flag word of every open arrangement.
void SetFlagOnAllArrangements(uint32_t bits);
void ClearFlagOnAllArrangements(uint32_t bits);
