// Applying a drag to the selected objects: the per-object mode adjustments, a limit pass that
// cuts the deltas to what the most constrained object allows, an apply pass that takes the
// changed objects off their tracks, and their re-insertion into the target tracks.
#include "model/ObjectDrag.h"

#include "model/ModelWalk.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/ObjectList.h"
#include "model/ObjectListInternal.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"
#include "model/SnappingIndex.h"
#include "model/TrackQueries.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using modelwalk::IsKind;
using modelwalk::IsSelected;
using modelwalk::IsTransition;
using objectlist::Clamp32;

namespace {

constexpr uint32_t kVisual = OBJ_KIND_VISUAL_FAMILY;

// The position the drag started from in a media shift (the clicked position), and the span of
// tracks holding the selection.
// GUI thread only (the drag).
int32_t ClickedPosition = 0;
int32_t FirstSelectedTrack = -1;
int32_t LastSelectedTrack = -1;
DragChainHook ChainHook = nullptr;

// The objects a drag gesture works on (selected or kept out of snapping), gathered once when it
// starts, each with the track it is on: an application walks the stretch of each of their tracks
// from the first to the last of them instead of every object of the arrangement, and finishes the
// transitions and crossfades around them only. Ended by ClearMoveState and by the freeing of one
// of its objects (an undo, a deletion), after which applications walk everything again.
// The session also records the objects marked moved without taking part (marks a gesture left),
// so that the span of the tracks holding the selection is found from the record too.
struct DragSession {
    ProjektInfo* arrangement = nullptr;
    std::vector<std::pair<PlayListEntry*, SampleInfo*>> objects;
    std::vector<std::pair<PlayListEntry*, SampleInfo*>> movedOnly;
    std::unordered_set<const PlayListEntry*> members;
};
// GUI thread only.
DragSession Session;

using ModeWords = std::array<int32_t, MOVE_STATE_WORDS>;

ModeWords SaveModes() {
    ModeWords w;
    std::copy_n(GetMoveState(), MOVE_STATE_WORDS, w.begin());
    return w;
}

void RestoreModes(const ModeWords& w) {
    std::copy(w.begin(), w.end(), GetMoveState());
}

bool Mode(int word) {
    return GetMoveState()[word] != 0;
}

bool AnyMode() {
    const int32_t* s = GetMoveState();
    return std::any_of(s, s + MOVE_STATE_WORDS, [](int32_t w) { return w != 0; });
}

bool IsProtected(const PlayListEntry* o, uint32_t options, uint32_t bit) {
    return (o->ple_Flags & PLE_PROTECTED) && (options & bit);
}

bool IsEffectLibrary(const PlayListEntry* o) {
    return IsKind(o, SI_EFFECTLIB);
}

// A video or picture placed like a transition object.
bool IsPlacedAsTransition(const PlayListEntry* o) {
    return IsKind(o, OBJ_KIND_VIDEO_PICTURE) && (o->ple_PictureFlags & PLE_PICTURE_AS_TRANSITION);
}

int32_t Overlap(const PlayListEntry* o, const PlayListEntry* s) {
    const int64_t from = std::max(o->ple_StartZeit, s->ple_StartZeit);
    const int64_t to = std::min(o->ple_EndZeit, s->ple_EndZeit);
    return Clamp32(to - from);
}

bool EndNear(int32_t a, int32_t b) {
    return std::llabs(static_cast<int64_t>(a) - b) <= 1;
}

// Cuts *delta so that value + *delta stays within low..high (a range that holds value).
void KeepWithin(int64_t value, int64_t low, int64_t high, int32_t* delta) {
    if (value + *delta < low)
        *delta = Clamp32(low - value);
    if (value + *delta > high)
        *delta = Clamp32(high - value);
}

struct DragContext {
    ProjektInfo* source;
    ProjektInfo* target;
    const PlayListEntry* clicked;
    const PlayListEntry* snapshot;
    uint32_t options;
    bool smart;
    ModeWords modes;
};

struct EdgeTargets {
    bool moveNextStart = false;
    bool movePrevEnd = false;
    bool plainMove = false;
};

EdgeTargets Adjust(const DragContext& c, PlayListEntry* o) {
    RestoreModes(c.modes);
    EdgeTargets e;
    UpdateDragEdgeTargets(c.smart, o, c.clicked, c.snapshot, 0, 0, &e.moveNextStart, &e.movePrevEnd,
                          &e.plainMove);
    return e;
}

// The clip whose edge a crossfade drag moves, through a transition object (which limits the
// delta itself when it is a picture or video placed like a transition).
PlayListEntry* NeighbourClip(PlayListEntry* o, bool next, int32_t* delta) {
    PlayListEntry* n = next ? modelwalk::NextObject(o) : modelwalk::PrevObject(o);
    if (n && IsTransition(n) && IsPlacedAsTransition(n)) {
        if (next)
            ClampStartEdgeDelta(n, delta);
        else
            ClampEndEdgeDelta(n, delta);
    }
    return next ? GetNextClipObject(o) : GetPrevClipObject(o);
}

// Limits of one object; d and dtrack are the running deltas.
void LimitObject(const DragContext& c, PlayListEntry* o, int32_t trackIndex, const EdgeTargets& e, int32_t* d,
                 int32_t* dtrack) {
    if (!IsSelected(o))
        return;
    const PlayListEntry* s = c.snapshot;
    const bool edgesFree = !IsProtected(o, c.options, DRAG_PROTECT_EDGES);
    const bool fadesFree = !IsProtected(o, c.options, DRAG_PROTECT_FADES);
    if (Mode(DRAG_MODE_FADE_OUT)) {
        if (fadesFree && !IsEffectLibrary(o) && o->ple_EndZeit == s->ple_EndZeit &&
            o->ple_EndOffset == s->ple_EndOffset) {
            // The fade-out's start may pass neither the object's end nor the fade-in's end.
            const int64_t start = static_cast<int64_t>(o->ple_EndZeit) - o->ple_EndOffset;
            KeepWithin(start, static_cast<int64_t>(o->ple_StartZeit) + o->ple_StartOffset, o->ple_EndZeit, d);
        }
    } else if (Mode(DRAG_MODE_FADE_IN)) {
        if (fadesFree && !IsEffectLibrary(o) && o->ple_StartZeit == s->ple_StartZeit &&
            o->ple_StartOffset == s->ple_StartOffset) {
            const int64_t end = static_cast<int64_t>(o->ple_StartZeit) + o->ple_StartOffset;
            KeepWithin(end, o->ple_StartZeit, static_cast<int64_t>(o->ple_EndZeit) - o->ple_EndOffset, d);
        }
    } else if (Mode(DRAG_MODE_MEDIA_SHIFT)) {
        if (edgesFree)
            ClampMediaShiftDelta(o, d);
    } else if (e.moveNextStart) {
        PlayListEntry* n = edgesFree ? NeighbourClip(o, true, d) : nullptr;
        if (n && n->ple_StartZeit < o->ple_EndZeit) {
            ClampStartEdgeDelta(n, d);
            KeepWithin(n->ple_StartZeit, o->ple_StartZeit, o->ple_EndZeit, d);
        }
    } else if (e.movePrevEnd) {
        PlayListEntry* p = edgesFree ? NeighbourClip(o, false, d) : nullptr;
        if (p && p->ple_EndZeit > o->ple_StartZeit) {
            ClampEndEdgeDelta(p, d);
            KeepWithin(p->ple_EndZeit, o->ple_StartZeit, o->ple_EndZeit, d);
        }
    } else if (e.plainMove) {
        if (edgesFree) {
            ClampMoveByJoinedNeighbours(o, d);
            // No end beyond the ceiling either: the object would lose length there.
            if (*d > 0 && static_cast<int64_t>(o->ple_EndZeit) + *d > OBJ_POSITION_CEILING)
                *d = Clamp32(static_cast<int64_t>(OBJ_POSITION_CEILING) - o->ple_EndZeit);
            ClampTrackDelta(c.source, o, trackIndex, dtrack);
        }
    } else if (Mode(DRAG_MODE_START_TRIM)) {
        if (edgesFree && o->ple_StartZeit == s->ple_StartZeit)
            ClampStartEdgeDelta(o, d);
    } else if (Mode(DRAG_MODE_END_TRIM)) {
        if (edgesFree && EndNear(o->ple_EndZeit, s->ple_EndZeit))
            ClampEndEdgeDelta(o, d);
    }
}

struct Taken {
    std::vector<std::vector<PlayListEntry*>> perTrack;
    std::unordered_set<const PlayListEntry*> all;
    void Take(int32_t track, PlayListEntry* o) {
        if (all.insert(o).second)
            perTrack[track].push_back(o);
    }
};

// The groups of objects that share a start or an end. An object alone with its start cannot
// drift from the others, so only shared keys make groups (which keeps the search of the group
// lists short).
void AddSharedTimeGroups(const std::vector<PlayListEntry*>& objects, TCountedList* starts,
                         TCountedList* ends) {
    std::unordered_map<int32_t, int> startCount, endCount;
    for (const PlayListEntry* o : objects) {
        ++startCount[o->ple_StartZeit];
        ++endCount[o->ple_EndZeit];
    }
    for (PlayListEntry* o : objects) {
        if (startCount[o->ple_StartZeit] > 1)
            AddObjectToTimeGroup(starts, o, o->ple_StartZeit);
        if (endCount[o->ple_EndZeit] > 1)
            AddObjectToTimeGroup(ends, o, o->ple_EndZeit);
    }
}

bool SuccessorMovesPlainly(const DragContext& c, const PlayListEntry* transition) {
    const PlayListEntry* n = modelwalk::NextObject(transition);
    return n && IsSelected(n) && !IsProtected(n, c.options, DRAG_PROTECT_MOVE);
}

// The changes of one object in the apply pass.
void ApplyToObject(const DragContext& c, PlayListEntry* o, SampleInfo* track, int32_t trackIndex,
                   const EdgeTargets& e, int32_t d, Taken* taken) {
    const PlayListEntry* s = c.snapshot;
    const bool selected = IsSelected(o);
    const bool edgesFree = !IsProtected(o, c.options, DRAG_PROTECT_EDGES);
    const bool fadesFree = !IsProtected(o, c.options, DRAG_PROTECT_FADES);
    ProjektInfo* a = c.source;

    // Transition objects go with the clip they lead into, selected or not.
    if (IsTransition(o) && !selected) {
        const PlayListEntry* n = modelwalk::NextObject(o);
        if (Mode(DRAG_MODE_START_TRIM) && n && IsSelected(n) &&
            !IsProtected(n, c.options, DRAG_PROTECT_EDGES) && n->ple_StartZeit == s->ple_StartZeit) {
            taken->Take(trackIndex, o);
            MoveObject(o, d, a);
        } else if (!AnyMode() && SuccessorMovesPlainly(c, o)) {
            taken->Take(trackIndex, o);
            MoveObject(o, d, a);
        }
        return;
    }
    if (!selected)
        return;

    if (Mode(DRAG_MODE_START_TRIM)) {
        if (!edgesFree)
            return;
        if (IsTransition(o)) {
            const PlayListEntry* n = modelwalk::NextObject(o);
            if (n && IsSelected(n) && n->ple_StartZeit == s->ple_StartZeit) {
                taken->Take(trackIndex, o);
                MoveObject(o, d, a);
                return;
            }
        }
        if (o->ple_StartZeit == s->ple_StartZeit) {
            taken->Take(trackIndex, o);
            MoveObjectStart(o, d, a);
        }
    } else if (Mode(DRAG_MODE_END_TRIM)) {
        if (edgesFree && EndNear(o->ple_EndZeit, s->ple_EndZeit))
            ExtendObjectEnd(o, d, a); // the start stays: no re-insertion
    } else if (Mode(DRAG_MODE_FADE_OUT)) {
        if (!fadesFree)
            return;
        taken->Take(trackIndex, o);
        if (o->ple_EndZeit == s->ple_EndZeit && o->ple_EndOffset == s->ple_EndOffset)
            o->ple_EndOffset -= d;
    } else if (Mode(DRAG_MODE_FADE_IN)) {
        if (!fadesFree)
            return;
        taken->Take(trackIndex, o);
        if (o->ple_StartZeit == s->ple_StartZeit && o->ple_StartOffset == s->ple_StartOffset) {
            if ((o->ple_Flags & PLE_START_XFADE) && o->ple_HeadLength == o->ple_StartOffset)
                o->ple_HeadLength += d;
            o->ple_StartOffset += d;
        }
    } else if (Mode(DRAG_MODE_VOLUME)) {
        if (IsProtected(o, c.options, DRAG_PROTECT_VOLUME) || !c.clicked || IsEffectLibrary(o) ||
            IsKind(o, kVisual) != IsKind(c.clicked, kVisual))
            return;
        o->ple_Volume = c.clicked->ple_Volume;
        o->ple_Flags |= PLE_CHANGED;
        ++track->si_ChangeWords[0];
    } else if (Mode(DRAG_MODE_MEDIA_SHIFT)) {
        if (!edgesFree)
            return;
        taken->Take(trackIndex, o);
        // The end follows the media edge that moves: pictures, titles and effects have no media
        // start of their own.
        if (IsPictureTitleOrFxObject(o))
            MoveObjectEdges(o, d, 0, d, a);
        else
            MoveObjectEdges(o, d, -d, 0, a);
        ++track->si_ChangeWords[0];
    } else if (e.moveNextStart) {
        if (!edgesFree)
            return;
        PlayListEntry* t = modelwalk::NextObject(o);
        if (t && IsTransition(t)) {
            taken->Take(trackIndex, t);
            MoveObjectStart(t, d, a);
            o->ple_Flags |= PLE_CHANGED;
        }
        PlayListEntry* n = GetNextClipObject(o);
        if (n && n->ple_StartZeit < o->ple_EndZeit) {
            taken->Take(trackIndex, n);
            MoveObjectStart(n, d, a);
        }
    } else if (e.movePrevEnd) {
        if (!edgesFree)
            return;
        PlayListEntry* t = modelwalk::PrevObject(o);
        if (t && IsTransition(t)) {
            ExtendObjectEnd(t, d, a);
            o->ple_Flags |= PLE_CHANGED;
        }
        PlayListEntry* p = GetPrevClipObject(o);
        if (p && p->ple_EndZeit > o->ple_StartZeit)
            ExtendObjectEnd(p, d, a);
    } else if (e.plainMove) {
        if (IsProtected(o, c.options, DRAG_PROTECT_MOVE))
            return;
        taken->Take(trackIndex, o);
        MoveObject(o, d, a);
    }
}

// A taken object goes to its own track in the smart tool unless the drag moves it.
bool StaysOnOwnTrack(bool smart, const PlayListEntry* o) {
    if (!smart || (o->ple_Flags & PLE_MOVED))
        return false;
    if (IsTransition(o)) {
        const PlayListEntry* n = modelwalk::NextObject(o);
        return !(n && (n->ple_Flags & PLE_MOVED));
    }
    return true;
}

bool TakesPart(const PlayListEntry* o) {
    return IsSelected(o) || (o->ple_SnapFlags & PLE_SNAP_EXCLUDED);
}

// Whether the session records a and still describes it: every object that took part still does.
// Nothing but a drag's copy (which gathers the session again) selects objects during a gesture.
bool SessionCovers(const ProjektInfo* a) {
    if (!a || Session.arrangement != a)
        return false;
    return std::all_of(Session.objects.begin(), Session.objects.end(),
                       [](const auto& entry) { return TakesPart(entry.first); });
}

// The record of the gesture's objects: those taking part and those marked moved, with their tracks.
void GatherSession(ProjektInfo* a) {
    EndDragSession();
    Session.arrangement = a;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (TakesPart(o) || (o->ple_Flags & PLE_MOVED)) {
                (TakesPart(o) ? Session.objects : Session.movedOnly).emplace_back(o, t);
                Session.members.insert(o);
            }
}

// What one application walks of a track: nothing, a stretch [first, last] in list order, or all.
struct TrackWalk {
    enum Kind { kNothing, kStretch, kWhole } kind = kWhole;
    PlayListEntry* first = nullptr;
    PlayListEntry* last = nullptr;
};

// The walks of the arrangement's tracks: every track whole unless the drag's session covers the
// arrangement. A stretch runs from the first object of the lowest start among the session's
// objects on the track (and the object before it, a transition leading into it) to the last object
// of the highest start; a stretch that does not hold all of them (a start moved past a neighbour
// before the list was put back in order) makes the track walked whole.
std::vector<TrackWalk> PlanWalks(ProjektInfo* a, bool* local) {
    const int32_t tracks = std::max(a->pi_SampleInfoList.count, 0);
    std::vector<TrackWalk> walks(static_cast<size_t>(tracks));
    *local = false;
    if (Session.arrangement != a || Session.objects.empty())
        return walks;
    std::unordered_map<const SampleInfo*, int32_t> index;
    int32_t i = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t && i < tracks; t = modelwalk::NextTrack(t), ++i)
        index.emplace(t, i);
    struct Span {
        PlayListEntry* low = nullptr;
        PlayListEntry* high = nullptr;
        int32_t count = 0;
    };
    std::vector<Span> spans(static_cast<size_t>(tracks));
    for (const auto& [o, t] : Session.objects) {
        const auto at = index.find(t);
        if (at == index.end() || !TakesPart(o))
            return walks; // the session no longer describes the arrangement
        Span& span = spans[static_cast<size_t>(at->second)];
        if (!span.low || o->ple_StartZeit < span.low->ple_StartZeit)
            span.low = o;
        if (!span.high || o->ple_StartZeit > span.high->ple_StartZeit)
            span.high = o;
        ++span.count;
    }
    for (size_t k = 0; k < spans.size(); ++k) {
        const Span& span = spans[k];
        TrackWalk& walk = walks[k];
        if (!span.count) {
            walk.kind = TrackWalk::kNothing;
            continue;
        }
        PlayListEntry* first = span.low;
        for (PlayListEntry* p = modelwalk::PrevObject(first); p && p->ple_StartZeit == span.low->ple_StartZeit;
             p = modelwalk::PrevObject(p))
            first = p;
        if (PlayListEntry* p = modelwalk::PrevObject(first))
            first = p;
        PlayListEntry* last = span.high;
        for (PlayListEntry* n = modelwalk::NextObject(last); n && n->ple_StartZeit == span.high->ple_StartZeit;
             n = modelwalk::NextObject(n))
            last = n;
        int32_t seen = 0;
        bool reachedLast = false;
        for (PlayListEntry* o = first; o; o = modelwalk::NextObject(o)) {
            if (TakesPart(o))
                ++seen;
            if (o == last) {
                reachedLast = true;
                break;
            }
        }
        if (reachedLast && seen == span.count) {
            walk.kind = TrackWalk::kStretch;
            walk.first = first;
            walk.last = last;
        }
    }
    *local = true;
    return walks;
}

// The objects of one walk, in list order.
void Gather(SampleInfo* t, const TrackWalk& walk, std::vector<PlayListEntry*>* objects) {
    objects->clear();
    if (walk.kind == TrackWalk::kNothing)
        return;
    PlayListEntry* o = walk.kind == TrackWalk::kStretch ? walk.first : modelwalk::FirstObject(t);
    for (; o; o = modelwalk::NextObject(o)) {
        objects->push_back(o);
        if (o == walk.last)
            break;
    }
}

// The nearest clip of each touched object of a track, before anything is fitted (fitting deletes
// transitions, never clips).
struct TrackClipHash {
    size_t operator()(const std::pair<SampleInfo*, PlayListEntry*>& k) const {
        return std::hash<const void*>()(k.first) * 31u ^ std::hash<const void*>()(k.second);
    }
};

struct TouchedClips {
    std::unordered_map<SampleInfo*, std::vector<PlayListEntry*>> byTrack; // in the order touched
    std::unordered_set<std::pair<SampleInfo*, PlayListEntry*>, TrackClipHash> seen;
};

void AddTouched(TouchedClips* touched, SampleInfo* t, PlayListEntry* o) {
    if (!t || !o)
        return;
    PlayListEntry* c = IsTransition(o) ? GetNextClipObject(o) : o;
    if (!c)
        c = GetPrevClipObject(o);
    if (!c)
        return;
    if (touched->seen.insert({t, c}).second)
        touched->byTrack[t].push_back(c);
}

// Tells the open snapping sessions which objects of a track a step may change: the walked
// stretch and the neighbours its edge modes reach, before anything is changed.
void NoteStretchForSnapping(SampleInfo* t, const std::vector<PlayListEntry*>& objects) {
    if (objects.size() > 64) {
        snapindex::NoteTrackChanged(t); // more than an index keeps apart
        return;
    }
    std::vector<const PlayListEntry*> changed;
    for (PlayListEntry* o : objects)
        for (const PlayListEntry* n : std::initializer_list<const PlayListEntry*>{
                 o, modelwalk::PrevObject(o), modelwalk::NextObject(o), GetPrevClipObject(o),
                 GetNextClipObject(o)})
            if (n)
                changed.push_back(n);
    snapindex::NoteObjectsChanged(t, changed.data(), changed.size());
}

// The same for what fitting the crossfades and transitions around the clips walks: from the clip
// two before each to the clip after it (to the track's end without one).
void NoteFitForSnapping(SampleInfo* t, const std::vector<PlayListEntry*>& clips) {
    std::vector<const PlayListEntry*> changed;
    for (PlayListEntry* c : clips) {
        PlayListEntry* before = GetPrevClipObject(c);
        PlayListEntry* from = before ? GetPrevClipObject(before) : nullptr;
        const PlayListEntry* to = GetNextClipObject(c);
        for (PlayListEntry* o = from ? from : modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            changed.push_back(o);
            if (o == to)
                break;
        }
    }
    snapindex::NoteObjectsChanged(t, changed.data(), changed.size());
}

void NoteTracksForSnapping(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        snapindex::NoteTrackChanged(t);
}

} // namespace

void SetDragChainHook(DragChainHook hook) {
    NoteServiceSeam("SetDragChainHook", hook != nullptr);
    ChainHook = hook;
}

int32_t GetDragReferencePosition(const PlayListEntry* o) {
    if (!o)
        return 0;
    PlayListEntry* object = const_cast<PlayListEntry*>(o);
    if (Mode(DRAG_MODE_START_TRIM))
        return o->ple_StartZeit;
    if (Mode(DRAG_MODE_END_TRIM))
        return o->ple_EndZeit;
    if (Mode(DRAG_MODE_FADE_IN))
        return GetFadeInEnd(object);
    if (Mode(DRAG_MODE_FADE_OUT))
        return GetFadeOutStart(object);
    if (Mode(DRAG_MODE_MEDIA_SHIFT))
        return ClickedPosition;
    if (Mode(DRAG_MODE_VOLUME))
        return 0;
    return objectlist::IsReversed(o) ? o->ple_EndZeit : o->ple_StartZeit;
}

void SnapDragDelta(ProjektInfo* a, const PlayListEntry* o, int32_t* delta) {
    if (!a || !o || !delta)
        return;
    const bool shift = Mode(DRAG_MODE_MEDIA_SHIFT);
    // A media shift moves the media against the drag: it snaps the source start.
    const int64_t r = shift ? o->ple_StartSample : GetDragReferencePosition(o);
    const int64_t d = shift ? -static_cast<int64_t>(*delta) : *delta;
    const int64_t wanted = std::clamp<int64_t>(r + d, 0, INT32_MAX);
    const int64_t snapped =
        SnapPositionMask(a, nullptr, static_cast<int32_t>(wanted), SNAP_ROUND_NEAREST, SNAP_FRAMES);
    *delta = Clamp32(shift ? r - snapped : snapped - r);
}

int32_t SnapDragPosition(ProjektInfo* a, SampleInfo* track, const TrackViewState* row, int32_t position,
                         int32_t, int32_t, uint32_t mask, bool* caught) {
    if (caught)
        *caught = false;
    if (!a || !a->pi_RasterOn)
        return position;
    uint32_t hit = 0;
    const int32_t snapped = SnapPositionInt(a, track, row, position, SNAP_ROUND_NEAREST, mask, &hit);
    if (caught)
        *caught = (hit & mask) != 0;
    return snapped;
}

int32_t SnapDragToNeighbours(ProjektInfo* a, SampleInfo* track, const TrackViewState* row, int32_t position) {
    if (!a || !a->pi_RasterOn)
        return position;
    if (Mode(DRAG_MODE_MEDIA_SHIFT))
        return SnapPositionMask(a, row, position, SNAP_ROUND_DOWN, SNAP_FRAMES);
    bool caught = false;
    int32_t snapped = SnapDragPosition(a, track, row, position, 0, 0, SNAP_CURSOR | SNAP_RESERVED, &caught);
    if (caught)
        return SnapPositionMask(a, row, snapped, SNAP_ROUND_DOWN, SNAP_FRAMES);
    snapped = SnapDragPosition(a, track, row, position, 0, 0, SNAP_EDGES, &caught);
    if (caught)
        return SnapPositionMask(a, row, snapped, SNAP_ROUND_NEAREST, SNAP_FRAMES);
    // The same view row of the other tracks.
    const int32_t view = track && row >= track->si_TrackViews && row < track->si_TrackViews + MAX_TRACK_VIEWS
                             ? static_cast<int32_t>(row - track->si_TrackViews)
                             : 0;
    SampleInfo* up = track ? modelwalk::PrevTrack(track) : nullptr;
    SampleInfo* down = track ? modelwalk::NextTrack(track) : nullptr;
    while (up || down) {
        bool upCaught = false, downCaught = false;
        const int32_t above =
            up ? SnapDragPosition(a, up, &up->si_TrackViews[view], position, 0, 0, SNAP_EDGES, &upCaught) : 0;
        const int32_t below = down ? SnapDragPosition(a, down, &down->si_TrackViews[view], position, 0, 0,
                                                      SNAP_EDGES, &downCaught)
                                   : 0;
        const int64_t upDistance = std::llabs(static_cast<int64_t>(above) - position);
        const int64_t downDistance = std::llabs(static_cast<int64_t>(below) - position);
        int32_t taken = 0;
        bool take = false;
        if (upCaught && (!downCaught || upDistance < downDistance)) {
            taken = above;
            take = true;
        } else if (downCaught && (!upCaught || downDistance < upDistance)) {
            taken = below;
            take = true;
        }
        if (take)
            return SnapPositionMask(a, row, taken, SNAP_ROUND_NEAREST, SNAP_FRAMES);
        up = up ? modelwalk::PrevTrack(up) : nullptr;
        down = down ? modelwalk::NextTrack(down) : nullptr;
    }
    return SnapPositionMask(a, row, position, SNAP_ROUND_NEAREST, SNAP_GRID_NEAR | SNAP_FRAMES);
}

void UpdateDragEdgeTargets(bool smart, PlayListEntry* o, const PlayListEntry* clicked,
                           const PlayListEntry* snapshot, int32_t, int32_t, bool* moveNextStart,
                           bool* movePrevEnd, bool* plainMove) {
    bool next = false, prev = false;
    bool plain = !AnyMode();
    int32_t* w = GetMoveState();
    if (o && IsSelected(o)) {
        const PlayListEntry* s = snapshot ? snapshot : clicked;
        const PlayListEntry* n = modelwalk::NextObject(o);
        if (smart && !(o->ple_Flags & PLE_MOVED) && !(IsTransition(o) && n && (n->ple_Flags & PLE_MOVED))) {
            // A member of a chain of touching objects: it moves whole.
            std::fill(w, w + MOVE_STATE_WORDS, 0);
            plain = true;
        }
        if (w[DRAG_MODE_FADE_IN] && s) {
            if (clicked && (clicked->ple_Flags & PLE_START_XFADE)) {
                w[DRAG_MODE_FADE_IN] = 0;
                plain = false;
                prev = (o->ple_Flags & PLE_START_XFADE) && o->ple_StartZeit == s->ple_StartZeit &&
                       o->ple_StartOffset == s->ple_StartOffset;
            } else if (o->ple_Flags & PLE_START_XFADE) {
                w[DRAG_MODE_FADE_IN] = 0;
                plain = false;
            }
        }
        if (w[DRAG_MODE_FADE_OUT] && s) {
            if (clicked && (clicked->ple_Flags & PLE_END_XFADE)) {
                w[DRAG_MODE_FADE_OUT] = 0;
                plain = false;
                next = (o->ple_Flags & PLE_END_XFADE) && o->ple_EndZeit == s->ple_EndZeit &&
                       o->ple_EndOffset == s->ple_EndOffset;
            } else if (o->ple_Flags & PLE_END_XFADE) {
                w[DRAG_MODE_FADE_OUT] = 0;
                plain = false;
            }
        }
        if (w[DRAG_MODE_END_TRIM] && IsTransition(o) && !n) {
            w[DRAG_MODE_END_TRIM] = 0;
            plain = false;
        }
        if ((w[DRAG_MODE_START_TRIM] || w[DRAG_MODE_END_TRIM]) && s && o != clicked &&
            o->ple_LinkWords[0] != 0 && (o->ple_Flags2 & PLE2_EDGE_TRIM)) {
            const int32_t half = Clamp32((static_cast<int64_t>(s->ple_EndZeit) - s->ple_StartZeit) / 2);
            if (w[DRAG_MODE_END_TRIM]) {
                const int32_t overlap = Overlap(o, s);
                if (EndNear(o->ple_EndZeit, s->ple_EndZeit) && overlap > 0 && overlap <= half) {
                    w[DRAG_MODE_END_TRIM] = 0;
                    plain = true;
                    o->ple_JoinFlags |= PLE_JOIN_START_HELD;
                }
            } else if (o->ple_StartZeit == s->ple_StartZeit) {
                const int32_t overlap = Clamp32(
                    static_cast<int64_t>(std::min(o->ple_EndZeit, s->ple_EndZeit)) - s->ple_StartZeit);
                if (overlap > 0 && overlap <= half) {
                    w[DRAG_MODE_START_TRIM] = 0;
                    plain = true;
                    o->ple_JoinFlags |= PLE_JOIN_END_HELD;
                }
            }
        }
    }
    if (moveNextStart)
        *moveNextStart = next;
    if (movePrevEnd)
        *movePrevEnd = prev;
    if (plainMove)
        *plainMove = plain;
}

void ApplyObjectDrag(ProjektInfo* source, ProjektInfo* target, int32_t* delta, int32_t* trackDelta,
                     PlayListEntry* clicked, int32_t, uint32_t flags) {
    if (!source || !delta || !trackDelta)
        return;
    if (!target)
        target = source;
    const int32_t d0 = *delta;
    // The snapshot keeps the clicked object as it was before this application.
    PlayListEntry snapshot{};
    if (clicked)
        snapshot = *clicked;
    if (clicked)
        SnapDragDelta(source, clicked, delta);
    const int32_t d1 = *delta;

    DragContext c{source,
                  target,
                  clicked,
                  &snapshot,
                  (flags & DRAG_IGNORE_PROTECTION) ? 0u : GetEditOptions(),
                  IsEditToolBit(EDIT_TOOL_SMART, source),
                  SaveModes()};
    const bool limitsOnly = (flags & DRAG_LIMITS_ONLY) != 0;
    const bool frames = source->pi_RasterUnit == 3;
    TCountedList startGroups, endGroups;
    CountedListInit(&startGroups, -2);
    CountedListInit(&endGroups, -2);

    std::vector<PlayListEntry*> grouped; // the objects whose shared starts and ends are kept

    bool local = false;
    const std::vector<TrackWalk> walks =
        target == source ? PlanWalks(source, &local) : std::vector<TrackWalk>(size_t(std::max(source->pi_SampleInfoList.count, 0)));
    const auto walkOf = [&](int32_t track) {
        return track < static_cast<int32_t>(walks.size()) ? walks[static_cast<size_t>(track)] : TrackWalk{};
    };
    std::vector<PlayListEntry*> objects;

    // Open snapping sessions hear of the changes (a drag snaps on every step).
    const bool snapping = snapindex::AnySession() && !Mode(DRAG_MODE_VOLUME);

    // Limit pass: every affected object cuts the deltas.
    int32_t trackIndex = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(source); t; t = modelwalk::NextTrack(t), ++trackIndex) {
        Gather(t, walkOf(trackIndex), &objects);
        if (snapping) {
            const TrackWalk::Kind kind = walkOf(trackIndex).kind;
            if (local && kind == TrackWalk::kStretch)
                NoteStretchForSnapping(t, objects);
            else if (!local || kind == TrackWalk::kWhole)
                snapindex::NoteTrackChanged(t);
        }
        for (PlayListEntry* o : objects) {
            RestoreModes(c.modes);
            if (IsSelected(o) || (o->ple_SnapFlags & PLE_SNAP_EXCLUDED)) {
                if (frames)
                    CheckObjectFrameAlignment(o, source);
                if (!limitsOnly && !IsTransition(o))
                    grouped.push_back(o);
            }
            const EdgeTargets e = Adjust(c, o);
            LimitObject(c, o, trackIndex, e, delta, trackDelta);
        }
    }
    RestoreModes(c.modes);
    if (limitsOnly) {
        if (*delta == d1)
            *delta = d0;
        FreeObjectTimeGroups(&startGroups);
        FreeObjectTimeGroups(&endGroups);
        return;
    }

    AddSharedTimeGroups(grouped, &startGroups, &endGroups);

    // Apply pass: the changed objects are taken and put back in order afterwards.
    const int32_t sourceTracks = source->pi_SampleInfoList.count;
    Taken taken;
    taken.perTrack.resize(static_cast<size_t>(std::max(sourceTracks, 0)));
    trackIndex = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(source); t && trackIndex < sourceTracks;
         t = modelwalk::NextTrack(t), ++trackIndex) {
        Gather(t, walkOf(trackIndex), &objects);
        for (PlayListEntry* o : objects) {
            if (taken.all.count(o) && !IsSelected(o))
                continue; // an edge already moved for its neighbour
            const EdgeTargets e = Adjust(c, o);
            ApplyToObject(c, o, t, trackIndex, e, *delta, &taken);
        }
    }
    RestoreModes(c.modes);

    // Re-insertion into the target tracks.
    const int32_t targetTracks = target->pi_SampleInfoList.count;
    trackIndex = 0;
    // A track's taken objects leave it together and come back in their order, each placed from
    // the one put back before it on the same track: a shift of many objects stays linear.
    struct Move {
        PlayListEntry* object;
        SampleInfo* to;
        PlayListEntry* near;
    };
    std::vector<Move> moves;
    // A step that changes tracks finishes over every track, as fitting around the moved objects
    // alone left some transitions' media offsets apart from that; a step on the tracks fits the
    // clips it touched.
    const bool fitAround = local && *trackDelta == 0;
    TouchedClips touched; // by track, for the finishing
    std::unordered_map<const PlayListEntry*, SampleInfo*> movedTo;
    for (SampleInfo* t = modelwalk::FirstTrack(source); t && trackIndex < sourceTracks;
         t = modelwalk::NextTrack(t), ++trackIndex) {
        moves.clear();
        for (PlayListEntry* o : taken.perTrack[trackIndex]) {
            const int32_t index = StaysOnOwnTrack(c.smart, o) ? trackIndex : trackIndex + *trackDelta;
            SampleInfo* to = GetTrackByIndex(target, std::clamp(index, 0, std::max(targetTracks - 1, 0)));
            if (!to)
                continue; // no track to receive it: it stays where it is
            PlayListEntry* near = nullptr;
            if (fitAround) {
                AddTouched(&touched, t, modelwalk::PrevObject(o));
                AddTouched(&touched, t, modelwalk::NextObject(o));
            }
            // Where an object coming back to its own track is looked for from: a neighbour that
            // stays.
            if (local && to == t) {
                near = modelwalk::PrevObject(o);
                while (near && taken.all.count(near))
                    near = modelwalk::PrevObject(near);
                if (!near) {
                    near = modelwalk::NextObject(o);
                    while (near && taken.all.count(near))
                        near = modelwalk::NextObject(near);
                }
            }
            ListRemove(&o->ple_Node, &t->si_PlayListEntryList.count, 0);
            ++t->si_ChangeWords[0];
            if (to != t)
                NotifyObjectLeftTrack(t, o);
            moves.push_back({o, to, near});
        }
        SampleInfo* lastTrack[2] = {};
        PlayListEntry* lastPlaced[2] = {};
        for (const auto& [o, to, near] : moves) {
            const int slot = to == lastTrack[0] ? 0 : to == lastTrack[1] ? 1 : (lastTrack[0] ? 1 : 0);
            if (lastTrack[slot] != to) {
                lastTrack[slot] = to;
                lastPlaced[slot] = nullptr;
            }
            InsertObjectSortedNear(o, to, true, lastPlaced[slot] ? lastPlaced[slot] : near);
            lastPlaced[slot] = o;
            ++to->si_ChangeWords[1];
            movedTo[o] = to;
        }
    }
    // The record follows its objects to their tracks; objects gone to another arrangement end it.
    if (target != source && !movedTo.empty() && Session.arrangement == source)
        EndDragSession();
    else if (Session.arrangement == source) {
        for (auto* list : {&Session.objects, &Session.movedOnly})
            for (auto& [o, t] : *list)
                if (const auto at = movedTo.find(o); at != movedTo.end())
                    t = at->second;
    }
    if (fitAround) {
        for (const auto& [o, t] : Session.objects)
            AddTouched(&touched, t, o);
        for (const auto& [o, t] : movedTo)
            AddTouched(&touched, t, const_cast<PlayListEntry*>(o));
    }

    // A step fitted around its clips names what it changes; any other may change everything.
    if (snapping && fitAround) {
        for (auto& [t, clips] : touched.byTrack)
            NoteFitForSnapping(t, clips);
    } else if (snapping) {
        NoteTracksForSnapping(source);
        if (target != source)
            NoteTracksForSnapping(target);
    }

    if (frames)
        ClearFrameAlignmentMarks(source);
    CheckForStartChanges(&startGroups, startGroups.count);
    CheckForEndChanges(&endGroups, endGroups.count);
    FreeObjectTimeGroups(&startGroups);
    FreeObjectTimeGroups(&endGroups);
    RestoreModes(c.modes);

    if (Mode(DRAG_MODE_VOLUME) || (*delta == 0 && *trackDelta == 0) || (flags & DRAG_NO_FINISH))
        return;
    if (fitAround) {
        for (auto& [t, clips] : touched.byTrack) {
            ResortTransitionsAround(source, t, clips.data(), static_cast<int>(clips.size()));
            UpdateCrossfadesAround(source, t, clips.data(), static_cast<int>(clips.size()), false);
        }
        return;
    }
    ResortTransitions(source);
    UpdateTrackCrossfades(source, *trackDelta != 0);
    if (target != source) {
        ResortTransitions(target);
        UpdateTrackCrossfades(target, *trackDelta != 0);
    }
}

bool PrepareDrag(ProjektInfo* a, PlayListEntry* clicked, int32_t position, int32_t clickedTrackIndex,
                 uint32_t) {
    if (!a)
        return false;
    ClickedPosition = position;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsSelected(o)) {
                o->ple_Flags |= PLE_MOVED;
                o->ple_EditFlags &= ~PLE_EDIT_MARKED;
            }
    const bool edgeMode = Mode(DRAG_MODE_VOLUME) || Mode(DRAG_MODE_START_TRIM) || Mode(DRAG_MODE_END_TRIM) ||
                          Mode(DRAG_MODE_FADE_IN) || Mode(DRAG_MODE_FADE_OUT);
    bool chained = false;
    // Titles, effects and videos placed like transitions never join a chain.
    if (clicked && IsEditToolBit(EDIT_TOOL_SMART, a) && !edgeMode && ChainHook &&
        !(IsKind(clicked, SI_TITLE | SI_EFFECTLIB) || IsPlacedAsTransition(clicked) ||
          (clicked->ple_SnapFlags & 0x4u)))
        chained = ChainHook(a, clicked, clickedTrackIndex);
    // The chain may have selected more: the session is gathered after it.
    GatherSession(a);
    return chained;
}

void RegatherDragSession(ProjektInfo* a) {
    if (a)
        GatherSession(a);
}

void EndDragSession() {
    Session.arrangement = nullptr;
    Session.objects.clear();
    Session.movedOnly.clear();
    Session.members.clear();
}

void ForEachSelectedObject(ProjektInfo* a, const std::function<void(SampleInfo*, PlayListEntry*)>& f) {
    if (SessionCovers(a)) {
        for (const auto& [o, t] : Session.objects)
            if (IsSelected(o))
                f(t, o);
        return;
    }
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsSelected(o))
                f(t, o);
}

bool HasDragSession() {
    return Session.arrangement != nullptr;
}

void ForgetDragObject(const PlayListEntry* object) {
    snapindex::ForgetObject(object);
    if (Session.arrangement && object && Session.members.count(object))
        EndDragSession();
}

void FindSelectedTrackSpan(ProjektInfo* a, int32_t* first, int32_t* last) {
    FirstSelectedTrack = LastSelectedTrack = -1;
    const bool smart = a && IsEditToolBit(EDIT_TOOL_SMART, a);
    const auto counts = [smart](const PlayListEntry* o) {
        return IsSelected(o) || (smart && (o->ple_Flags & PLE_MOVED));
    };
    const auto take = [](int32_t index) {
        if (FirstSelectedTrack < 0 || index < FirstSelectedTrack)
            FirstSelectedTrack = index;
        LastSelectedTrack = std::max(LastSelectedTrack, index);
    };
    if (SessionCovers(a)) {
        // The gesture's record holds every object that can count: only their tracks are looked at.
        std::unordered_set<const SampleInfo*> holding;
        for (const auto* list : {&Session.objects, &Session.movedOnly})
            for (const auto& [o, t] : *list)
                if (counts(o))
                    holding.insert(t);
        int32_t index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t && !holding.empty();
             t = modelwalk::NextTrack(t), ++index)
            if (holding.count(t))
                take(index);
    } else {
        int32_t index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (counts(o)) {
                    take(index);
                    break;
                }
    }
    if (first)
        *first = FirstSelectedTrack;
    if (last)
        *last = LastSelectedTrack;
}

void MarkObjectsAtSameEnd(ProjektInfo* a, const PlayListEntry* object, uint32_t bit) {
    if (!a || !object || !(object->ple_EditFlags & PLE_EDIT_END_ON_FRAME))
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsSelected(o) && o->ple_StartZeit == object->ple_StartZeit &&
                o->ple_EndZeit == object->ple_EndZeit)
                o->ple_EditFlags |= bit;
}
