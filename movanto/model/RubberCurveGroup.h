// A group of an object's rubber curves whose keyframes are stepped through, moved and deleted as
// one: the merged keyframe list holds one position (arrangement samples) for each place at which
// any curve of the group has a point.
#pragma once

#include "model/Forward.h"
#include "model/records/Forward.h"

#include <cstdint>
#include <vector>

// A point of the merged list: its arrangement position and flag word (RP_SELECTED when a point of
// a listed curve at that position is selected).
struct RubberKeyframe {
    int32_t position;
    uint32_t flags;
};

// What a merged list was made from: a listed curve the object had (record), or a point of the curve
// before it in the list (record null, its position and selection).
struct RubberKeyframeSource {
    const void* record;
    int32_t position;
    uint32_t selected;
};

struct RubberCurveGroup {
    PlayListEntry* object = nullptr;
    SampleInfo* track = nullptr;
    int32_t curveCount = 0;
    int32_t* curveIds = nullptr; // the group's own copy, fixed when the group is made
    // The listed ids as bits, and whether every listed id is a parameter's (made with the group).
    uint64_t listedIds[2] = {0, 0};
    bool idsListable = true;
    // The merged keyframe list, ascending; empty when no curve has a point. Rebuilt in place, so a
    // rebuild that finds the points the one before it found allocates nothing.
    std::vector<RubberKeyframe> merged;
    // Every listed id had a curve of the object when the list was last built.
    bool allCurves = false;
    // The curves and points the list was made from, in the order they were visited, with the
    // object, its placement and its stretch factor then: a rebuild that finds them all as they were
    // keeps the list (a drag that writes key values moves no point). Valid while made is set.
    struct {
        bool made = false;
        const PlayListEntry* object = nullptr;
        int32_t startZeit = 0, startSample = 0;
        double factor = 0.0;
        std::vector<RubberKeyframeSource> sources;
    } madeFrom;
};

// A new group of the curves (the ids copied); null when it cannot be had. The merged list is built
// when the object is given.
RubberCurveGroup* NewRubberCurveGroup(PlayListEntry* object, SampleInfo* track, const int32_t* ids,
                                      int32_t count);
void FreeRubberCurveGroup(RubberCurveGroup** group);
// Rebuilds the merged list from the object's curves (kept as it is when no listed curve came, went,
// or gained, lost, moved or selected a point since, and the object's placement and factor stand).
void BuildMergedKeyframeList(RubberCurveGroup* group);

int32_t GroupKeyframeCount(const RubberCurveGroup* group);
// The first keyframe after or before the position, the first and the last; -1 without one. flags
// (may be null) gets the point's flag word, 0 without one.
int32_t GroupNextKeyframe(const RubberCurveGroup* group, int32_t position, uint32_t* flags = nullptr);
int32_t GroupPrevKeyframe(const RubberCurveGroup* group, int32_t position, uint32_t* flags = nullptr);
int32_t GroupFirstKeyframe(const RubberCurveGroup* group, uint32_t* flags = nullptr);
int32_t GroupLastKeyframe(const RubberCurveGroup* group, uint32_t* flags = nullptr);
// The keyframe whose handle lies under the x coordinate of an arranger or timeline row (the
// nearest one less than NEAR_PIXELS away); -1 when none.
int32_t GroupKeyframeAt(const RubberCurveGroup* group, const TrackViewState* view, int32_t x,
                        uint32_t* flags = nullptr);

// Moves the point at from on every listed curve toward to, stopping one sample before the
// neighbouring point in the direction of the move; true when any curve had a point there.
bool GroupMoveKeyframe(RubberCurveGroup* group, int32_t from, int32_t to);
// Removes the point at the position from every listed curve.
void GroupDeleteKeyframe(RubberCurveGroup* group, int32_t position);
// Deletes every listed curve and switches it off.
void GroupDeleteAllKeyframes(RubberCurveGroup* group);
// Selects the merged point and every curve's point at the position; the curve count (0 without
// ids).
int32_t GroupSelectKeyframe(RubberCurveGroup* group, int32_t position);
// The first selected point of any listed curve, at all or after a position.
bool GroupFirstSelectedKeyframe(const RubberCurveGroup* group, int32_t* position);
bool GroupNextSelectedKeyframe(const RubberCurveGroup* group, int32_t after, int32_t* position);

// The option words of the listed curves: set (the curves made when missing; the curve count, 0
// without ids), cleared, and read from the first listed curve (0 when it has none).
int32_t GroupSetCurveFlags(RubberCurveGroup* group, uint32_t bits);
void GroupClearCurveFlags(RubberCurveGroup* group, uint32_t bits);
uint32_t GroupGetCurveFlags(const RubberCurveGroup* group);
// on: switches on every listed curve with a point off the parameter's default; off: switches every
// listed curve off.
void GroupSetCurvesActive(RubberCurveGroup* group, bool on);
