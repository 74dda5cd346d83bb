// A group of an object's rubber curves whose keyframes are stepped through, moved and deleted as
// one: the merged keyframe list holds one position (arrangement samples) for each place at which
// any curve of the group has a point.
#pragma once

#include "model/Forward.h"
#include "model/records/Forward.h"

#include <cstdint>
#include <vector>

struct RubberCurveGroup {
    PlayListEntry* object = nullptr;
    SampleInfo* track = nullptr;
    int32_t curveCount = 0;
    int32_t* curveIds = nullptr; // the group's own copy
    // The merged keyframe curve: ascending positions; null when no curve has a point.
    std::vector<int32_t>* merged = nullptr;
};

// A new group of the curves (the ids copied); null when it cannot be had. The merged list is built
// when the object is given.
RubberCurveGroup* NewRubberCurveGroup(PlayListEntry* object, SampleInfo* track, const int32_t* ids,
                                      int32_t count);
void FreeRubberCurveGroup(RubberCurveGroup** group);
// Rebuilds the merged list from the object's curves.
void BuildMergedKeyframeList(RubberCurveGroup* group);

int32_t GroupKeyframeCount(const RubberCurveGroup* group);
// The first keyframe after or before the position, the first and the last; -1 without one.
int32_t GroupNextKeyframe(const RubberCurveGroup* group, int32_t position);
int32_t GroupPrevKeyframe(const RubberCurveGroup* group, int32_t position);
int32_t GroupFirstKeyframe(const RubberCurveGroup* group);
int32_t GroupLastKeyframe(const RubberCurveGroup* group);
