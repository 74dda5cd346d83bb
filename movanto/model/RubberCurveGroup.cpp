/*
 * Treats the points of several curves of one object as a single row of keyframes, one for each
 * timeline position. Stepping and hit-test queries read only the merged list, while edits and the
 * search for selected points go to the curves' own points. The list is a snapshot: moving and
 * deleting end with BuildMergedKeyframeList, which compares the curves with the sources noted last
 * time and merges again only on a difference. Code that changes points by another route has to
 * call it before the queries give current answers.
 */
#include "model/RubberCurveGroup.h"

#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/TrackViews.h"
#include "model/records/CountedList.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreLists.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Once this holds, curveIds[0] may be read; the callers return their empty answer when it does
// not.
bool HasCurves(const RubberCurveGroup* group) {
    return group && group->object && group->curveIds && group->curveCount > 0;
}

// Every listed curve the object has.
template <typename Visit>
void ForEachCurve(const RubberCurveGroup* group, Visit visit) {
    if (!HasCurves(group))
        return;
    // Goes by id in the listed order, so an id listed twice visits its curve twice.
    for (int32_t i = 0; i < group->curveCount; ++i)
        if (RubberCurve* curve = FindRubberCurve(group->object, group->curveIds[i], 0))
            visit(curve);
}

// Every listed curve the object has, once each (the first of its id, as FindRubberCurve finds
// it), in one walk of the object's list: for visits whose outcome does not depend on the order.
// True when every listed id is a curve's the object has.
template <typename Visit>
bool ForEachListedCurveOnce(const RubberCurveGroup* group, Visit visit) {
    if (!HasCurves(group))
        return false;
    // A working copy of the id bits: clearing a bit at the first hit keeps a second curve of that
    // id from being visited, and the walk ends early once both words are zero.
    uint64_t wanted[2] = {group->listedIds[0], group->listedIds[1]};
    for (auto* c = CountedListFirst<RubberCurve>(group->object->ple_CurveList); c && (wanted[0] | wanted[1]);
         c = CountedListNext(c)) {
        const int32_t id = c->rc_EffectId;
        // The range check keeps id >> 6 inside the two words.
        if (id < 0 || id >= PLE_FX_COUNT)
            continue;
        // Id 70, for example, is bit 6 (70 & 63) of word 1 (70 >> 6).
        const uint64_t bit = uint64_t{1} << (id & 63);
        if (wanted[id >> 6] & bit) {
            wanted[id >> 6] &= ~bit;
            visit(c);
        }
    }
    // A listed id outside the range has no bit, so empty words alone would not show that its curve
    // is there; idsListable covers that case.
    return group->idsListable && !(wanted[0] | wanted[1]);
}

// The curve's point at an arrangement position, as the merged list gives it.
RubberPoint* PointAtPosition(const RubberCurve* curve, const PlayListEntry* object, double factor,
                             int32_t position) {
    // Converts each point and compares on the timeline, the same way the merged positions were
    // made. When two points land on one place, the first in the list is taken.
    for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (GetPointTimelinePos(p, object, factor) == position)
            return p;
    return nullptr;
}

// Writes 0 when there is no keyframe, so the caller's flags never keep an old value.
const RubberKeyframe* Answer(const RubberKeyframe* k, uint32_t* flags) {
    if (flags)
        *flags = k ? k->flags : 0;
    return k;
}

int32_t PositionOf(const RubberKeyframe* k) {
    return k ? k->position : -1;
}

// Strict, so a keyframe exactly at the position does not count as before it; GroupPrevKeyframe
// relies on this.
bool Before(const RubberKeyframe& k, int32_t position) {
    return k.position < position;
}

// The timeline position of a point as the merged list holds it.
int32_t PlaceOf(const RubberPoint* p, const PlayListEntry* object, double factor) {
    return rubbercurves::PointToTimelinePos(object, LoadPointPosition(p), factor);
}

// The first selected point of any listed curve after the position (every point when all is set).
bool FirstSelectedAfter(const RubberCurveGroup* group, int32_t after, bool all, int32_t* position) {
    if (!HasCurves(group))
        return false;
    const double factor = GetCurveStretchFactor(group->object);
    bool found = false;
    int32_t best = 0;
    // Only for the search without a lower bound: here raw point positions can be compared and just
    // the winner converted. With a bound, each place has to be known to compare it with after.
    if (all && rubbercurves::FactorKeepsOrder(factor)) {
        // The conversion keeps the order: the earliest point position is the earliest place.
        int32_t earliest = 0;
        ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
            for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
                if (!(p->rp_Flags & RP_SELECTED))
                    continue;
                const int32_t at = LoadPointPosition(p);
                // found also marks that there is a candidate yet, so the starting 0 is never taken
                // for a position.
                if (!found || at < earliest) {
                    earliest = at;
                    found = true;
                }
            }
        });
        if (found && position)
            *position = PointPosToTimelinePos(group->object, earliest, factor);
        return found;
    }
    // Takes the smallest fitting place over all curves, so the order of the visits does not
    // matter. The test against after is strict, which lets a caller pass the last answer back in:
    // with selected places 100, 250 and 400, after 100 gives 250 and after 400 gives false.
    ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
        for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
            if (!(p->rp_Flags & RP_SELECTED))
                continue;
            const int32_t at = GetPointTimelinePos(p, group->object, factor);
            if ((all || at > after) && (!found || at < best)) {
                best = at;
                found = true;
            }
        }
    });
    if (found && position)
        *position = best;
    return found;
}

// The usual group, whose curves have their points at the same positions (keys set on all of them
// at once): the first curve with points, ascending, makes the list, and a curve whose points are
// each found there in turn only adds its selections. False (the list half made) for any other.
bool MergeSharedPositions(RubberCurveGroup* group, double factor) {
    std::vector<RubberKeyframe>& merged = group->merged;
    bool shared = true;
    // The walk cannot be stopped from inside the visit, so once a curve does not fit, the
    // remaining visits return at once.
    group->allCurves = ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
        if (!shared)
            return;
        // Stays true for later curves until one has added a point, so curves without points do not
        // use up the role of making the list.
        const bool making = merged.empty();
        size_t at = 0;
        for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
            const int32_t position = PlaceOf(p, group->object, factor);
            const uint32_t selected = p->rp_Flags & RP_SELECTED;
            if (making) {
                // The list must ascend for the matching below and for the binary searches; a step
                // backwards leaves the work to the sorting merge.
                if (!merged.empty() && merged.back().position > position) {
                    shared = false;
                    return;
                }
                // Points of one curve that convert to the same place share one entry, selected if
                // one of them is.
                if (!merged.empty() && merged.back().position == position)
                    merged.back().flags |= selected;
                else
                    merged.push_back(RubberKeyframe{position, selected});
                continue;
            }
            // The index only moves forward, so a curve is matched in one pass. With 0, 100, 200 in
            // the list, a curve with 0 and 200 fits, while one with 150 stops at 200 and fails.
            // The index stays put after a match, so a second point at the same place matches
            // again.
            while (at < merged.size() && merged[at].position < position)
                ++at;
            if (at == merged.size() || merged[at].position != position) {
                shared = false;
                return;
            }
            merged[at].flags |= selected;
        }
    });
    return shared;
}

// The curves and points the merged list would be made from now are those it was made from.
bool SourcesStand(const RubberCurveGroup* group, double factor) {
    const auto& from = group->madeFrom;
    const PlayListEntry* object = group->object;
    // The factor test is written as a negated equality so that a NaN also counts as changed and
    // leads to a new merge.
    if (!from.made || from.object != object || from.startZeit != object->ple_StartZeit ||
        from.startSample != object->ple_StartSample || !(from.factor == factor))
        return false;
    const std::vector<RubberKeyframeSource>& sources = from.sources;
    size_t i = 0;
    bool same = true;
    const bool all = ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
        if (!same)
            return;
        // The record is only compared as an address and never read through, since the curve it
        // named may have been freed since.
        if (i == sources.size() || sources[i].record != curve) {
            same = false;
            return;
        }
        ++i;
        // A source with a record where a point is expected means the curve before it now has more
        // points than were noted. Point values are not compared, as the merged list does not hold
        // them.
        for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p), ++i)
            if (i == sources.size() || sources[i].record || sources[i].position != LoadPointPosition(p) ||
                sources[i].selected != (p->rp_Flags & RP_SELECTED)) {
                same = false;
                return;
            }
    });
    // Sources left over mean that a curve or point at the end has gone.
    return same && i == sources.size() && all == group->allCurves;
}

// Notes what the list was just made from; nothing is kept when memory is out.
void NoteSources(RubberCurveGroup* group, double factor) {
    auto& from = group->madeFrom;
    std::vector<RubberKeyframeSource>& sources = from.sources;
    sources.clear();
    // Cleared before the notes are written and set again as the last step, so notes that were
    // broken off are never taken as valid.
    from.made = false;
    const PlayListEntry* object = group->object;
    try {
        ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
            // Each curve is followed by its points: a curve with points at 10 and 20 makes three
            // entries. SourcesStand walks in the same order and depends on it.
            sources.push_back(RubberKeyframeSource{curve, 0, 0});
            for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
                sources.push_back(
                    RubberKeyframeSource{nullptr, LoadPointPosition(p), p->rp_Flags & RP_SELECTED});
        });
    } catch (const std::bad_alloc&) {
        // The merged list itself stays usable; with made false, the next build simply merges
        // again.
        sources.clear();
        return;
    }
    from.object = object;
    from.startZeit = object->ple_StartZeit;
    from.startSample = object->ple_StartSample;
    from.factor = factor;
    from.made = true;
}

// The merged list made anew.
void MergeKeyframes(RubberCurveGroup* group, double factor) {
    std::vector<RubberKeyframe>& merged = group->merged;
    merged.clear();
    group->allCurves = false;
    try {
        if (MergeSharedPositions(group, factor))
            return;
        // The shared attempt may have left entries behind, which would otherwise be merged in a
        // second time.
        merged.clear();
        // Sorted and merged below: the order of the curves makes no difference.
        group->allCurves = ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
            for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
                merged.push_back(
                    RubberKeyframe{PlaceOf(p, group->object, factor), p->rp_Flags & RP_SELECTED});
        });
    } catch (const std::bad_alloc&) {
        // Out of memory gives an empty list rather than a partial one, so the queries answer as
        // for a group without keyframes.
        merged.clear();
        group->allCurves = false;
        return;
    }
    // The sort need not be stable: entries at equal positions are folded into one and their flags
    // combined with OR.
    std::sort(merged.begin(), merged.end(),
              [](const RubberKeyframe& a, const RubberKeyframe& b) { return a.position < b.position; });
    // One point per position, selected when any of its source points is.
    size_t out = 0;
    // Packs the list in place; out never passes i, so no unread entry is overwritten. Entries 100,
    // 100 (selected) and 250 become 100 (selected) and 250, with out at 2.
    for (size_t i = 0; i < merged.size(); ++i) {
        if (out > 0 && merged[out - 1].position == merged[i].position)
            merged[out - 1].flags |= merged[i].flags;
        else
            merged[out++] = merged[i];
    }
    // out is at most the current size, so this only shrinks and needs no memory outside the try
    // block.
    merged.resize(out);
}

} // namespace

RubberCurveGroup* NewRubberCurveGroup(PlayListEntry* object, SampleInfo* track, const int32_t* ids,
                                      int32_t count) {
    // A count of 0 is allowed, with or without ids, and gives a group whose curveIds stays null.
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
    // Two 64-bit words hold ids 0 to 127; more parameters than that would need another word in
    // listedIds and in the arrays indexed like it.
    static_assert(PLE_FX_COUNT <= 128);
    // An id out of range gets no bit but stays in curveIds, so the loops over the listed ids still
    // meet it.
    for (int32_t i = 0; i < count; ++i)
        if (const int32_t id = ids[i]; id >= 0 && id < PLE_FX_COUNT)
            group->listedIds[id >> 6] |= uint64_t{1} << (id & 63);
        else
            group->idsListable = false;
    if (object)
        BuildMergedKeyframeList(group);
    return group;
}

void FreeRubberCurveGroup(RubberCurveGroup** group) {
    if (!group || !*group)
        return;
    // Frees only the group and its copy of the ids; the object and the track are not the group's
    // to free.
    delete[](*group)->curveIds;
    delete *group;
    *group = nullptr;
}

void BuildMergedKeyframeList(RubberCurveGroup* group) {
    if (!group)
        return;
    // Dropping the notes together with the list makes the first build after an object is set do a
    // full merge.
    if (!group->object) {
        group->merged.clear();
        group->allCurves = false;
        group->madeFrom.made = false;
        return;
    }
    // Read once, so the comparison, the merge and the notes all use the same factor.
    const double factor = GetCurveStretchFactor(group->object);
    if (SourcesStand(group, factor))
        return;
    // Merges before noting: the notes describe the finished list, and the next comparison also
    // reads the allCurves set here.
    MergeKeyframes(group, factor);
    NoteSources(group, factor);
}

// Counts places, not points: three curves with a point at the same place give 1.
int32_t GroupKeyframeCount(const RubberCurveGroup* group) {
    return group ? int32_t(group->merged.size()) : 0;
}

int32_t GroupNextKeyframe(const RubberCurveGroup* group, int32_t position, uint32_t* flags) {
    const RubberKeyframe* k = nullptr;
    if (group) {
        // Finds the first entry strictly after the position: with keyframes at 100 and 250,
        // position 100 gives 250 and position 250 gives -1.
        auto it = std::upper_bound(group->merged.begin(), group->merged.end(), position,
                                   [](int32_t p, const RubberKeyframe& key) { return p < key.position; });
        if (it != group->merged.end())
            k = &*it;
    }
    return PositionOf(Answer(k, flags));
}

int32_t GroupPrevKeyframe(const RubberCurveGroup* group, int32_t position, uint32_t* flags) {
    const RubberKeyframe* k = nullptr;
    if (group) {
        // Finds the first entry at or after the position, so the one before it is the last
        // strictly earlier: with 100 and 250, position 250 gives 100 and position 100 gives -1.
        auto it = std::lower_bound(group->merged.begin(), group->merged.end(), position, Before);
        if (it != group->merged.begin())
            k = &*(it - 1);
    }
    return PositionOf(Answer(k, flags));
}

int32_t GroupFirstKeyframe(const RubberCurveGroup* group, uint32_t* flags) {
    return PositionOf(Answer(group && !group->merged.empty() ? &group->merged.front() : nullptr, flags));
}

int32_t GroupLastKeyframe(const RubberCurveGroup* group, uint32_t* flags) {
    return PositionOf(Answer(group && !group->merged.empty() ? &group->merged.back() : nullptr, flags));
}

int32_t GroupKeyframeAt(const RubberCurveGroup* group, const TrackViewState* view, int32_t x, uint32_t* flags) {
    const RubberKeyframe* best = nullptr;
    // A view without width or with an empty span has no usable scale, so it finds nothing.
    if (group && view && view->tvs_Width >= 1 && view->tvs_End > view->tvs_Start) {
        // Starting at the limit with a strict comparison below does two things: handles
        // NEAR_PIXELS or more away never match, and of two equally near ones the earlier keyframe
        // stays.
        int64_t bestDistance = NEAR_PIXELS;
        for (const RubberKeyframe& k : group->merged) {
            if (k.position < view->tvs_Start || k.position > view->tvs_End)
                continue;
            // Widened to 64 bits before subtracting, so a far-off x cannot overflow the
            // difference.
            const int64_t d = std::llabs(int64_t(PositionToViewXRounded(view, k.position)) - x);
            if (d < bestDistance) {
                bestDistance = d;
                best = &k;
            }
        }
    }
    return PositionOf(Answer(best, flags));
}

bool GroupMoveKeyframe(RubberCurveGroup* group, int32_t from, int32_t to) {
    if (!HasCurves(group))
        return false;
    PlayListEntry* object = group->object;
    const double factor = GetCurveStretchFactor(object);
    bool moved = false;
    // Each curve is held back by its own neighbouring points, so one keyframe can end at different
    // places on different curves and become several in the rebuilt list.
    ForEachCurve(group, [&](RubberCurve* curve) {
        RubberPoint* p = PointAtPosition(curve, object, factor, from);
        if (!p)
            return;
        moved = true;
        const int32_t at = LoadPointPosition(p);
        // From here on the work is in the point's own positions, the unit in which the neighbours
        // are compared.
        int32_t target = TimelinePosToPointPos(object, to, factor);
        // With the point at 100 and the next at 200, a target of 350 becomes 199. Going left with
        // the previous point at 50, a target of 20 becomes 51. This keeps the points in order.
        if (target > at) {
            if (const RubberPoint* next = CountedListNext(p))
                target = std::min(target, LoadPointPosition(next) - 1);
        } else if (target < at) {
            // The cast from node to point holds only while rp_Node is the first member of the
            // point.
            if (auto* prev = reinterpret_cast<const RubberPoint*>(ListPrev(&p->rp_Node)))
                target = std::max(target, LoadPointPosition(prev) + 1);
        }
        // Passes the point's present value back in, so the move asks for a new position only.
        MovePointClamped(object, curve, p, target, LoadPointValue(p));
    });
    BuildMergedKeyframeList(group);
    return moved;
}

void GroupDeleteKeyframe(RubberCurveGroup* group, int32_t position) {
    if (!HasCurves(group))
        return;
    const double factor = GetCurveStretchFactor(group->object);
    ForEachCurve(group, [&](RubberCurve* curve) {
        if (RubberPoint* p = PointAtPosition(curve, group->object, factor, position))
            DeleteCurvePoint(p, curve);
    });
    BuildMergedKeyframeList(group);
}

void GroupDeleteAllKeyframes(RubberCurveGroup* group) {
    if (!HasCurves(group))
        return;
    // Goes by id rather than by found curve, because a parameter without a curve may still be
    // switched on and has to be switched off too.
    for (int32_t i = 0; i < group->curveCount; ++i)
        DeleteAndSwitchOffCurve(group->object, group->curveIds[i]);
    BuildMergedKeyframeList(group);
}

int32_t GroupSelectKeyframe(RubberCurveGroup* group, int32_t position) {
    if (!HasCurves(group))
        return 0;
    const double factor = GetCurveStretchFactor(group->object);
    ForEachCurve(group, [&](RubberCurve* curve) {
        SelectPoint(PointAtPosition(curve, group->object, factor, position), 1);
    });
    // Selecting moves nothing, so the list is patched in place instead of rebuilt. The noted
    // sources keep the old selection, so the next build sees the difference and merges again.
    for (RubberKeyframe& k : group->merged)
        if (k.position == position)
            k.flags |= RP_SELECTED;
    // The number of listed ids, not of points selected: three ids with no point at the position
    // still give 3.
    return group->curveCount;
}

bool GroupFirstSelectedKeyframe(const RubberCurveGroup* group, int32_t* position) {
    // The 0 has no effect, since all is set; points at negative positions are found as well.
    return FirstSelectedAfter(group, 0, true, position);
}

bool GroupNextSelectedKeyframe(const RubberCurveGroup* group, int32_t after, int32_t* position) {
    return FirstSelectedAfter(group, after, false, position);
}

int32_t GroupSetCurveFlags(RubberCurveGroup* group, uint32_t bits) {
    if (!HasCurves(group))
        return 0;
    // The curves the object has take the bits in one walk; the missing ones are made in the
    // listed order.
    uint64_t found[2] = {0, 0};
    ForEachListedCurveOnce(group, [&](RubberCurve* curve) {
        const int32_t id = curve->rc_EffectId;
        if (id == RUBBER_NO_CURVE_ID)
            return; // never given flags
        // Needs no range check, as the walk visits only ids from 0 to PLE_FX_COUNT - 1.
        found[id >> 6] |= uint64_t{1} << (id & 63);
        if (bits) // no bits (a key written without a move's marks) only makes the missing curves
            rubbercurves::CurveFlagsRef(curve).fetch_or(bits, std::memory_order_acq_rel);
    });
    for (int32_t i = 0; i < group->curveCount; ++i) {
        const int32_t id = group->curveIds[i];
        // The range is tested first, so that found is never indexed by an id outside it.
        if (id < 0 || id >= PLE_FX_COUNT || !(found[id >> 6] & (uint64_t{1} << (id & 63))))
            SetCurveFlags(group->object, id, bits);
    }
    return group->curveCount;
}

void GroupClearCurveFlags(RubberCurveGroup* group, uint32_t bits) {
    if (!HasCurves(group))
        return;
    for (int32_t i = 0; i < group->curveCount; ++i)
        ClearCurveFlags(group->object, group->curveIds[i], bits);
}

uint32_t GroupGetCurveFlags(const RubberCurveGroup* group) {
    // The first listed curve speaks for the whole group; flags that differ on the others do not
    // show.
    return HasCurves(group) ? GetCurveFlags(group->object, group->curveIds[0]) : 0;
}

void GroupSetCurvesActive(RubberCurveGroup* group, bool on) {
    if (!HasCurves(group))
        return;
    // The two directions differ: switching off ignores the points, while switching on passes over
    // a curve whose points all sit at the default. With a default of 100, points 100 and 100 leave
    // it as it is, while 100 and 80 switch it on.
    for (int32_t i = 0; i < group->curveCount; ++i) {
        const int32_t id = group->curveIds[i];
        if (!on)
            SetRubberCurvePassive(group->object, id);
        else if (CurveHasNonDefaultPoint(group->object, id))
            SetRubberCurveActive(group->object, id);
    }
}
