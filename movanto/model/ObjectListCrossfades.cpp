// Crossfades between neighbouring clips of a track and the transition objects that sit in them:
// recomputed after every edit, fitted to the span they must cover, kept in front of the clip
// they lead into, and restored from the last established state when a drag is given up.
#include "model/ObjectList.h"

#include "RuViCore/CoreLists.h"
#include "model/ModelWalk.h"
#include "model/ObjectListInternal.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/records/ProjektInfo.h"
#include "model/RubberCurvesAdapt.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"

#include <algorithm>
#include <vector>

using objectlist::Clamp32;

namespace {

bool IsVisual(const PlayListEntry* o) {
    return modelwalk::IsKind(o, OBJ_KIND_VISUAL_FAMILY);
}
bool IsAudible(const PlayListEntry* o) {
    return modelwalk::IsKind(o, OBJ_KIND_AUDIO_FAMILY);
}

// Where the transition sits: the arrangement and track that hold it.
struct Place {
    ProjektInfo* arrangement;
    SampleInfo* track;
};

void FitTransitionIn(const Place& place, PlayListEntry* trans, PlayListEntry* prev, PlayListEntry* next) {
    if (!trans || (!prev && !next))
        return;
    int64_t b, a;
    const int64_t length = static_cast<int64_t>(trans->ple_EndZeit) - trans->ple_StartZeit;
    if (prev && next) {
        b = next->ple_StartZeit;
        a = prev->ple_EndZeit < next->ple_EndZeit ? prev->ple_EndZeit : next->ple_EndZeit;
    } else if (next) {
        b = next->ple_StartZeit;
        a = b + length;
        if (PlayListEntry* after = GetNextClipObject(next); after && a > after->ple_StartZeit)
            a = after->ple_StartZeit;
    } else {
        a = prev->ple_EndZeit;
        b = a - length;
        if (PlayListEntry* before = GetPrevClipObject(prev); before && b < before->ple_EndZeit)
            b = before->ple_EndZeit;
    }
    if (b >= a) {
        ReleaseTransitionOf(prev);
        DeleteObjectFromTrack(place.track, trans);
        return;
    }
    ProjektInfo* arr = place.arrangement;
    const int32_t toStart = Clamp32(b - trans->ple_StartZeit);
    if (a - b == length) {
        MoveObject(trans, toStart, arr);
    } else if (b < trans->ple_StartZeit) {
        MoveObjectStart(trans, toStart, arr);
        ExtendObjectEnd(trans, Clamp32(a - trans->ple_EndZeit), arr);
    } else if (a >= trans->ple_EndZeit) {
        ExtendObjectEnd(trans, Clamp32(a - trans->ple_EndZeit), arr);
        MoveObjectStart(trans, Clamp32(b - trans->ple_StartZeit), arr);
    } else {
        MoveObjectStart(trans, toStart, arr);
        ExtendObjectEnd(trans, Clamp32(a - trans->ple_EndZeit), arr);
    }
    if (next)
        AdaptRubberCurvesToObject(next, nullptr, RUBBER_ADAPT_TRANSITION);
}

void RemoveCrossfade(const Place& place, PlayListEntry* prev, PlayListEntry* next, PlayListEntry* trans) {
    const bool prevMarked = prev && (prev->ple_Flags & PLE_END_XFADE);
    const bool nextMarked = next && (next->ple_Flags & PLE_START_XFADE);
    if (!prevMarked && !nextMarked)
        return;
    if (prev) {
        prev->ple_Flags = (prev->ple_Flags & ~PLE_END_XFADE) | PLE_CHANGED;
        if (prev->ple_EditFlags & PLE_EDIT_FADEOUT_BY_XFADE) {
            prev->ple_EndOffset = 0;
            prev->ple_EditFlags &= ~PLE_EDIT_FADEOUT_BY_XFADE;
        }
        prev->ple_EndXFadeLen = 0;
    }
    if (next) {
        next->ple_Flags = (next->ple_Flags & ~PLE_START_XFADE) | PLE_CHANGED;
        if (next->ple_EditFlags & PLE_EDIT_FADEIN_BY_XFADE) {
            next->ple_StartOffset = 0;
            next->ple_EditFlags &= ~PLE_EDIT_FADEIN_BY_XFADE;
        }
        next->ple_StartXFadeLen = 0;
    }
    FitTransitionIn(place, trans, prev, next);
}

void SetCrossfade(const Place& place, PlayListEntry* prev, PlayListEntry* next, PlayListEntry* trans,
                  bool forceChanged) {
    // Crossfades join only objects of the same family.
    if (prev && next && (IsVisual(prev) != IsVisual(next) || IsAudible(prev) != IsAudible(next))) {
        RemoveCrossfade(place, prev, next, trans);
        return;
    }
    bool isNew = forceChanged;
    if ((prev && !(prev->ple_Flags & PLE_END_XFADE)) || (next && !(next->ple_Flags & PLE_START_XFADE))) {
        if (prev)
            prev->ple_Flags |= PLE_END_XFADE;
        if (next)
            next->ple_Flags |= PLE_START_XFADE;
        isNew = true;
    }
    FitTransitionIn(place, trans, prev, next);
    if (isNew) {
        if (prev)
            prev->ple_Flags |= PLE_CHANGED;
        if (next)
            next->ple_Flags |= PLE_CHANGED;
    }
    if (prev && next) {
        // The overlap becomes the established crossfade of both.
        const int32_t overlap = Clamp32(static_cast<int64_t>(prev->ple_EndZeit) - next->ple_StartZeit);
        if (overlap != prev->ple_EndXFadeLen)
            prev->ple_Flags |= PLE_CHANGED;
        if (overlap != next->ple_StartXFadeLen)
            next->ple_Flags |= PLE_CHANGED;
        prev->ple_EndXFadeLen = overlap;
        next->ple_StartXFadeLen = overlap;
    }
}

// A successor that belongs in front of cur (see ResortTransitions).
bool BelongsInFront(const PlayListEntry* s, const PlayListEntry* cur, const PlayListEntry* prev) {
    const bool transitionLike =
        modelwalk::IsTransition(s) || modelwalk::IsKind(s, SI_EFFECTLIB) ||
        (modelwalk::IsKind(s, OBJ_KIND_VIDEO_PICTURE) && (s->ple_PictureFlags & PLE_PICTURE_AS_TRANSITION));
    if (transitionLike && s->ple_StartZeit == cur->ple_StartZeit && s->ple_EndZeit < cur->ple_EndZeit)
        return true;
    return modelwalk::IsTransition(s) && prev && s->ple_StartZeit >= cur->ple_StartZeit &&
           s->ple_EndZeit <= prev->ple_EndZeit;
}

PlayListEntry* PrevClip(PlayListEntry* o) {
    for (o = modelwalk::PrevObject(o); o && modelwalk::IsTransition(o); o = modelwalk::PrevObject(o)) {
    }
    return o;
}
PlayListEntry* NextClip(PlayListEntry* o) {
    for (o = modelwalk::NextObject(o); o && modelwalk::IsTransition(o); o = modelwalk::NextObject(o)) {
    }
    return o;
}

// The crossfade walk of a track from cur on, prev being the clip in front of cur (null when cur
// starts the track). It ends after `last` when given and another clip follows it (the clips
// behind are not looked at by fitting), else at the end of the track, which is fitted too.
void WalkCrossfades(const Place& place, PlayListEntry* cur, PlayListEntry* prev, const PlayListEntry* last,
                    bool forceChanged) {
    PlayListEntry* trans = nullptr;
    while (cur) {
        // Fitting may delete the pending transition, never cur or what follows it.
        PlayListEntry* following = modelwalk::NextObject(cur);
        if (modelwalk::IsTransition(cur)) {
            trans = cur;
        } else {
            if (prev) {
                if (cur->ple_StartZeit < prev->ple_EndZeit)
                    SetCrossfade(place, prev, cur, trans, forceChanged);
                else
                    RemoveCrossfade(place, prev, cur, trans);
            } else if (trans) {
                SetCrossfade(place, nullptr, cur, trans, forceChanged);
            } else {
                RemoveCrossfade(place, nullptr, cur, nullptr);
            }
            prev = cur;
            trans = nullptr;
            if (cur == last && NextClip(cur))
                return;
        }
        cur = following;
    }
    if (prev) {
        if (trans)
            SetCrossfade(place, prev, nullptr, trans, forceChanged);
        else
            RemoveCrossfade(place, prev, nullptr, nullptr);
    }
}

} // namespace

int32_t UpdateTrackCrossfades(ProjektInfo* arrangement, bool forceChanged) {
    int32_t tracks = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++tracks)
        WalkCrossfades(Place{arrangement, t}, modelwalk::FirstObject(t), nullptr, nullptr, forceChanged);
    return tracks;
}

void UpdateCrossfadesAround(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* const* objects,
                            int count, bool forceChanged) {
    if (!track || !objects || count <= 0)
        return;
    // Each object stands for its nearest clip, found before anything is fitted: fitting deletes
    // only transitions.
    std::vector<PlayListEntry*> clips;
    for (int i = 0; i < count; ++i) {
        PlayListEntry* o = objects[i];
        if (!o)
            continue;
        PlayListEntry* c = modelwalk::IsTransition(o) ? NextClip(o) : o;
        if (!c)
            c = PrevClip(o);
        if (c && std::find(clips.begin(), clips.end(), c) == clips.end())
            clips.push_back(c);
    }
    const Place place{arrangement, track};
    for (PlayListEntry* c : clips) {
        // The pairs (clip before, c) and (c, clip after) change; fitting a transition between
        // the first two clips of the track or behind the last looks one clip further.
        PlayListEntry* before = PrevClip(c);
        PlayListEntry* start = before && PrevClip(before) ? before : nullptr;
        PlayListEntry* after = NextClip(c);
        WalkCrossfades(place, start ? modelwalk::NextObject(start) : modelwalk::FirstObject(track), start,
                       after ? after : c, forceChanged);
    }
}

void FitTransition(PlayListEntry* transition, PlayListEntry* prev, PlayListEntry* next) {
    if (!transition)
        return;
    Place place{nullptr, nullptr};
    place.arrangement = FindArrangementAndTrack(transition, &place.track);
    FitTransitionIn(place, transition, prev, next);
}

namespace {

// One step of the resorting walk at cur: the object behind cur goes in front of it when it
// belongs there (cur stays for the next step), else the walk moves on to it. False at the end.
bool ResortStep(const Place& place, PlayListEntry** cur) {
    PlayListEntry* s = modelwalk::NextObject(*cur);
    if (!s)
        return false;
    PlayListEntry* prev = GetPrevClipObject(*cur);
    if (!BelongsInFront(s, *cur, prev)) {
        *cur = s;
        return true;
    }
    // The engines walk the lists from their own threads: they never see s unlinked.
    CListAccess guard;
    if (prev && modelwalk::IsTransition(s))
        FitTransitionIn(place, s, prev, *cur);
    if (modelwalk::NextObject(*cur) == s) {
        TCountedList& list = place.track->si_PlayListEntryList;
        ListRemove(&s->ple_Node, &list.count, 0);
        ListInsertBefore(&list.list, &s->ple_Node, &(*cur)->ple_Node, &list.count);
    }
    return true;
}

} // namespace

void ResortTransitions(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        const Place place{arrangement, t};
        PlayListEntry* cur = modelwalk::FirstObject(t);
        // Every move takes one object out from behind cur; the walk ends after count steps.
        for (int32_t budget = 2 * t->si_PlayListEntryList.count + 2; cur && budget > 0; --budget)
            if (!ResortStep(place, &cur))
                break;
    }
}

void ResortTransitionsAround(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* const* clips, int count) {
    if (!track || !clips || count <= 0)
        return;
    const Place place{arrangement, track};
    for (int i = 0; i < count; ++i) {
        PlayListEntry* c = clips[i];
        if (!c)
            continue;
        // The walk of ResortTransitions over the stretch from the clip before c to the clip after.
        PlayListEntry* before = PrevClip(c);
        const PlayListEntry* after = NextClip(c);
        PlayListEntry* cur = before ? before : modelwalk::FirstObject(track);
        for (int32_t budget = 2 * track->si_PlayListEntryList.count + 2; cur && budget > 0; --budget) {
            const PlayListEntry* was = cur;
            if (!ResortStep(place, &cur) || (was == after && cur != was))
                break;
        }
    }
}

int32_t GetFadeInEnd(PlayListEntry* object) {
    if (!object)
        return 0;
    if (PlayListEntry* t = GetTransitionBefore(object))
        return t->ple_EndZeit;
    return Clamp32(static_cast<int64_t>(object->ple_StartZeit) + object->ple_StartXFadeLen);
}

int32_t GetFadeOutStart(PlayListEntry* object) {
    if (!object)
        return 0;
    if (PlayListEntry* t = GetTransitionAfter(object))
        return t->ple_StartZeit;
    return Clamp32(static_cast<int64_t>(object->ple_EndZeit) - object->ple_EndXFadeLen);
}

void UpdateCrossfadeMarks(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (modelwalk::IsTransition(o))
                continue;
            if (o->ple_Flags & PLE_START_XFADE) {
                PlayListEntry* prev = GetPrevClipObject(o);
                if (prev && prev->ple_EndZeit > o->ple_StartZeit)
                    o->ple_EditFlags |= PLE_EDIT_FADEIN_BY_XFADE;
                else
                    o->ple_Flags &= ~PLE_START_XFADE;
            }
            if (o->ple_Flags & PLE_END_XFADE) {
                PlayListEntry* next = GetNextClipObject(o);
                if (next && next->ple_StartZeit < o->ple_EndZeit)
                    o->ple_EditFlags |= PLE_EDIT_FADEOUT_BY_XFADE;
                else
                    o->ple_Flags &= ~PLE_END_XFADE;
            }
        }
    }
}

void RestoreCrossfadeState(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            o->ple_EditFlags &= ~(PLE_EDIT_FADEOUT_BY_XFADE | PLE_EDIT_FADEIN_BY_XFADE);
            if (modelwalk::IsTransition(o)) {
                o->ple_Flags &= ~(PLE_START_XFADE | PLE_END_XFADE);
                continue;
            }
            if (o->ple_Flags & PLE_START_XFADE)
                o->ple_StartOffset = o->ple_StartXFadeLen;
            if (o->ple_Flags & PLE_END_XFADE) {
                o->ple_EndOffset = o->ple_EndXFadeLen;
                o->ple_EndZeit = o->ple_TempEndZeit;
            }
        }
    }
}
