#include "model/RubberCurveGroup.h"

#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "model/records/CountedList.h"

#include <algorithm>
#include <new>

RubberCurveGroup* NewRubberCurveGroup(PlayListEntry* object, SampleInfo* track, const int32_t* ids,
                                      int32_t count) {
    if (count < 0 || (count > 0 && !ids))
        return nullptr;
    auto* group = new (std::nothrow) RubberCurveGroup;
    if (!group)
        return nullptr;
    group->object = object;
    group->track = track;
    group->curveCount = count;
    if (count > 0) {
        group->curveIds = new (std::nothrow) int32_t[size_t(count)];
        if (!group->curveIds) {
            delete group;
            return nullptr;
        }
        std::copy(ids, ids + count, group->curveIds);
    }
    if (object)
        BuildMergedKeyframeList(group);
    return group;
}

void FreeRubberCurveGroup(RubberCurveGroup** group) {
    if (!group || !*group)
        return;
    delete[](*group)->curveIds;
    delete (*group)->merged;
    delete *group;
    *group = nullptr;
}

void BuildMergedKeyframeList(RubberCurveGroup* group) {
    if (!group)
        return;
    delete group->merged;
    group->merged = nullptr;
    if (!group->object)
        return;
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < group->curveCount; ++i) {
        RubberCurve* curve = FindRubberCurve(group->object, group->curveIds[i], 0);
        if (!curve)
            continue;
        for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
            positions.push_back(group->object->ple_StartZeit + p->rp_Position);
    }
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    group->merged = new (std::nothrow) std::vector<int32_t>(std::move(positions));
}

int32_t GroupKeyframeCount(const RubberCurveGroup* group) {
    return group && group->merged ? int32_t(group->merged->size()) : 0;
}

int32_t GroupNextKeyframe(const RubberCurveGroup* group, int32_t position) {
    if (!group || !group->merged)
        return -1;
    auto it = std::upper_bound(group->merged->begin(), group->merged->end(), position);
    return it == group->merged->end() ? -1 : *it;
}

int32_t GroupPrevKeyframe(const RubberCurveGroup* group, int32_t position) {
    if (!group || !group->merged)
        return -1;
    auto it = std::lower_bound(group->merged->begin(), group->merged->end(), position);
    return it == group->merged->begin() ? -1 : *(it - 1);
}

int32_t GroupFirstKeyframe(const RubberCurveGroup* group) {
    return group && group->merged && !group->merged->empty() ? group->merged->front() : -1;
}

int32_t GroupLastKeyframe(const RubberCurveGroup* group) {
    return group && group->merged && !group->merged->empty() ? group->merged->back() : -1;
}
