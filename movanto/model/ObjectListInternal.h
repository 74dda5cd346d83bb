// Small tests and arithmetic shared by the object list units.
#pragma once

#include "model/ArrangementServices.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"

#include <cstdint>

namespace objectlist {

inline bool IsReversed(const PlayListEntry* o) {
    return IsObjectEffectActive(o, FX_REVERSE, 0) != 0;
}
inline bool IsLooping(const PlayListEntry* o) {
    return (o->ple_Flags & PLE_LOOPING) != 0;
}
inline bool HasLoopSpan(const PlayListEntry* o) {
    return o->ple_LoopEnd > o->ple_LoopStart;
}
inline bool HasNoOwnLength(const PlayListEntry* o) {
    return IsPictureTitleOrFxObject(o) != 0;
}
// 64-bit intermediate results back into a 32-bit position.
inline int32_t Clamp32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

} // namespace objectlist
