#include "video/PlacementParameters.h"

#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t kPlacementIds[] = {9, 10, 6, 7, 8};

// The horizontal and vertical position go to 0 (centred), the others to their defaults.
int32_t NeutralValue(int32_t id) {
    return id == 6 || id == 7 ? 0 : GetSFXDefaultValue(id, 0);
}

bool IsNeutral(const PlayListEntry* object, int32_t id) {
    return !object->ple_FXActive.AtomicIsSet(id) && object->ple_FXValues[id] == NeutralValue(id);
}

} // namespace

bool ResetPlacementParameters(PlayListEntry* object) {
    // Neutral already (as a drag's step before leaves it): nothing to write.
    if (!object || std::all_of(std::begin(kPlacementIds), std::end(kPlacementIds),
                               [object](int32_t id) { return IsNeutral(object, id); }))
        return false;
    for (int32_t id : kPlacementIds) {
        SFXSetPassive(object, id);
        object->ple_FXValues[id] = NeutralValue(id);
    }
    return true;
}

void ResetObjectPlacement(PlayListEntry* object) {
    if (!object)
        return;
    ResetPlacementParameters(object);
    SetRubberCurvePassive(object, 101);
    for (int32_t id = 101; id <= 104; ++id)
        object->ple_FXValues[id] = GetSFXDefaultValue(id, 0);
}

void RectifyQuadForHandle(DQUAD* q, uint32_t code) {
    if (!q)
        return;
    DPOINT* p = q->p; // 0 left-top, 1 right-top, 2 right-bottom, 3 left-bottom
    switch (code & 0xFu) {
    case 1: // left-top corner
        p[1].y = p[0].y, p[3].x = p[0].x;
        break;
    case 2: // right-top corner
        p[0].y = p[1].y, p[2].x = p[1].x;
        break;
    case 3: // right-bottom corner
        p[3].y = p[2].y, p[1].x = p[2].x;
        break;
    case 4: // left-bottom corner
        p[2].y = p[3].y, p[0].x = p[3].x;
        break;
    case 5: // left edge
        p[3].x = p[0].x;
        break;
    case 6: // top edge
        p[1].y = p[0].y;
        break;
    case 7: // right edge
        p[2].x = p[1].x;
        break;
    case 8: // bottom edge
        p[2].y = p[3].y;
        break;
    default:
        break;
    }
}
