// Object and track lookups over the open arrangements and within one arrangement.
#include "model/ObjectSearch.h"

#include "core/ProgramListeners.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace modelwalk;

namespace {

// Compares addresses only and never reads through the object, so a pointer whose object may be
// gone can be asked about.
bool ListHolds(const TCountedList& list, const PlayListEntry* object) {
    for (auto* o = CountedListFirst<PlayListEntry>(list); o; o = NextObject(o))
        if (o == object)
            return true;
    return false;
}

// The track of the arrangement holding the object: on a track first, then in the parked lists.
SampleInfo* TrackHolding(const ProjektInfo* arrangement, const PlayListEntry* object, bool withParked) {
    // All track lists are searched before the first parked list, so an object's place on a track
    // wins over a parked one whatever the order of the tracks.
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        if (ListHolds(t->si_PlayListEntryList, object))
            return t;
    if (withParked)
        for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
            if (ListHolds(t->si_ParkedList, object))
                return t;
    return nullptr;
}

// The shared search behind the public lookups for an object's arrangement and track. The track is
// cleared before anything else, so each path that returns null also leaves the caller a null
// track.
ProjektInfo* FindHolder(const PlayListEntry* object, SampleInfo** track, bool withParked) {
    if (track)
        *track = nullptr;
    if (!object)
        return nullptr;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        if (SampleInfo* t = TrackHolding(a, object, withParked)) {
            if (track)
                *track = t;
            return a;
        }
    }
    return nullptr;
}

// A use is an object whose ple_PI is this very project; names or contents are not compared.
bool ListUses(const TCountedList& list, const ProjektInfo* project) {
    for (auto* o = CountedListFirst<PlayListEntry>(list); o; o = NextObject(o))
        if (o->ple_PI == project)
            return true;
    return false;
}

bool TracksUse(const ProjektInfo* arrangement, const ProjektInfo* project, bool parked) {
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        if (ListUses(parked ? t->si_ParkedList : t->si_PlayListEntryList, project))
            return true;
    return false;
}

// The first object of the arrangement (all tracks, list order) that passes the test.
template <typename Test> PlayListEntry* FirstWhere(ProjektInfo* arrangement, Test test) {
    // Tracks are the outer loop, so the first match means the topmost track that has one, not the
    // earliest on the time line.
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            if (test(o))
                return o;
    return nullptr;
}

PlayListEntry* FirstOfKind(ProjektInfo* arrangement, uint32_t mask) {
    return FirstWhere(arrangement, [mask](const PlayListEntry* o) { return IsKind(o, mask); });
}

PlayListEntry* FirstSelectedOfKind(ProjektInfo* arrangement, uint32_t mask) {
    return FirstWhere(arrangement,
                      [mask](const PlayListEntry* o) { return IsSelected(o) && IsKind(o, mask); });
}

// The listeners' events find an object's arrangement through this.
ProjektInfo* ArrangementOfObject(PlayListEntry* object) {
    return FindArrangementOfObject(object);
}

// The constructor of this one object registers the resolver during static initialisation. It hands
// over a function address only and reads no model data, so it does not depend on the lists being
// set up by then.
struct ResolverRegistration {
    ResolverRegistration() { SetArrangementOfObjectResolver(&ArrangementOfObject); }
} g_resolverRegistration; // set at start-up

} // namespace

// Parked objects count as well, so an object taken off its track but still in a parked list is
// found.
ProjektInfo* FindArrangementOfObject(const PlayListEntry* object) {
    return FindHolder(object, nullptr, true);
}

SampleInfo* FindTrackOfObject(const PlayListEntry* object) {
    SampleInfo* track = nullptr;
    FindHolder(object, &track, true);
    return track;
}

// A null arrangement widens the search to all open arrangements; with one given, an object held
// elsewhere gives null.
SampleInfo* FindTrackOfObjectIn(ProjektInfo* arrangement, const PlayListEntry* object) {
    if (!arrangement)
        return FindTrackOfObject(object);
    return object ? TrackHolding(arrangement, object, true) : nullptr;
}

ProjektInfo* FindArrangementAndTrack(const PlayListEntry* object, SampleInfo** track) {
    return FindHolder(object, track, true);
}

// Looks at the track lists only: a parked object gives null here, while FindArrangementAndTrack
// finds it.
ProjektInfo* FindArrangementAndTrackPlain(const PlayListEntry* object, SampleInfo** track) {
    return FindHolder(object, track, false);
}

ProjektInfo* FindArrangementOfTrack(const SampleInfo* track) {
    if (!track)
        return nullptr;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a))
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
            if (t == track)
                return a;
    return nullptr;
}

// Counts objects on tracks only. FindProjektUse also looks at parked objects and at the undo
// states.
ProjektInfo* FindArrangementUsingProjekt(const ProjektInfo* project) {
    if (!project)
        return nullptr;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a))
        if (TracksUse(a, project, false))
            return a;
    return nullptr;
}

// Within one arrangement a track use is reported before a parked one and that before an undo one,
// but the first arrangement with any use ends the search. Example: if the first holds the project
// only in an undo state and the second has it on a track, the answer is the first with
// PROJEKT_USE_UNDO. When nothing is found, where is left as it was.
ProjektInfo* FindProjektUse(const ProjektInfo* project, int32_t* where) {
    if (!project)
        return nullptr;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        // -1 stands for not found, so the PROJEKT_USE_ values must not be negative. The undo
        // states are walked like arrangements, with their tracks and their parked lists.
        int32_t found = -1;
        if (TracksUse(a, project, false))
            found = PROJEKT_USE_TRACK;
        else if (TracksUse(a, project, true))
            found = PROJEKT_USE_PARKED;
        else
            for (auto* u = CountedListFirst<ProjektInfo>(a->pi_UndoPIList); u && found < 0;
                 u = NextProjekt(u))
                if (TracksUse(u, project, false) || TracksUse(u, project, true))
                    found = PROJEKT_USE_UNDO;
        if (found >= 0) {
            if (where)
                *where = found;
            return a;
        }
    }
    return nullptr;
}

// Steps through the uses of a project: pass null first, then the last result. Example: with
// objects A, B, C where A and C use the project, null gives A, A gives C and C gives null. Parked
// objects are not visited.
PlayListEntry* FindObjectUsingProjektAfter(const ProjektInfo* project, const PlayListEntry* after) {
    if (!project)
        return nullptr;
    bool passed = after == nullptr;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t)) {
            for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
                // Everything up to and including after is skipped. If after is no longer on any
                // track the walk never gets past this, and the result is null.
                if (!passed) {
                    passed = o == after;
                    continue;
                }
                if (o->ple_PI == project)
                    return o;
            }
        }
    }
    return nullptr;
}

// The index counts from 0. The walk also stops when the tracks run out, which gives null.
SampleInfo* GetTrackByIndex(ProjektInfo* project, int32_t n) {
    if (!project || n < 0 || n > project->pi_SampleInfoList.count)
        return nullptr;
    SampleInfo* t = FirstTrack(project);
    for (int32_t i = 0; t && i < n; ++i)
        t = NextTrack(t);
    return t;
}

PlayListEntry* FindObjectById(ProjektInfo* arrangement, int64_t id) {
    return FirstWhere(arrangement, [id](const PlayListEntry* o) { return o->ple_ID == id; });
}

// Takes the head of the first track that is not empty. Example: if that object starts at 5000 and
// one on the next track at 0, the one at 5000 is returned; GetStartOfFirstObject is the one that
// compares starts.
PlayListEntry* FindFirstObject(ProjektInfo* arrangement, SampleInfo** track) {
    if (track)
        *track = nullptr;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        if (PlayListEntry* o = FirstObject(t)) {
            if (track)
                *track = t;
            return o;
        }
    }
    return nullptr;
}

PlayListEntry* FindObjectAtPosWithFlags(ProjektInfo* arrangement, int32_t position, uint32_t kindMask) {
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        // The test below reads ple_TempEndZeit, so the track's bounds are worked out first.
        CalcTempObjectBounds(arrangement, t);
        // Both ends count. An object from 100 to 200 is found at 200 here, while
        // FindObjectAtPosOnTrack leaves its end out and does not find it there.
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            if (!IsTransition(o) && o->ple_StartZeit <= position && position <= o->ple_TempEndZeit &&
                IsKind(o, kindMask))
                return o;
    }
    return nullptr;
}

PlayListEntry* FindObjectAtPosOnTrack(ProjektInfo* arrangement, int32_t position, int32_t n) {
    SampleInfo* t = GetTrackByIndex(arrangement, n);
    if (!t)
        return nullptr;
    // Has to come before the loop, which compares with ple_TempEndZeit and not with ple_EndZeit.
    CalcTempObjectBounds(arrangement, t);
    for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        if (!IsTransition(o) && o->ple_StartZeit <= position && position < o->ple_TempEndZeit)
            return o;
    return nullptr;
}

PlayListEntry* FindObjectByName(SampleInfo* track, const char* name) {
    // An empty name finds nothing, so it cannot match the first object without a name.
    if (!name || !*name)
        return nullptr;
    // lstrcmpiA ignores case, so "Intro" and "INTRO" are the same name; of several equal names the
    // first in the list is taken.
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (lstrcmpiA(o->ple_Name, name) == 0)
            return o;
    return nullptr;
}

PlayListEntry* FindObjectByNameIn(ProjektInfo* arrangement, const char* name) {
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t))
        if (PlayListEntry* o = FindObjectByName(t, name))
            return o;
    return nullptr;
}

// Example: with position 100 and starts 40, 90, 110 and 300 the distances are 60, 10, 10 and 200.
// 90 replaces 40, 110 is no nearer and is passed over, and 300 ends the loop, so the object at 90
// is returned.
PlayListEntry* FindNearestObjectStart(SampleInfo* track, int32_t position, int skipTransitions,
                                      uint32_t kindMask) {
    PlayListEntry* best = nullptr;
    int64_t bestDistance = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        if ((skipTransitions && IsTransition(o)) || (kindMask != KIND_ANY && !IsKind(o, kindMask)))
            continue;
        // Widened before the subtraction, since two int32_t positions far apart can differ by more
        // than an int32_t holds.
        int64_t d = std::llabs(static_cast<int64_t>(o->ple_StartZeit) - position);
        if (best && d > bestDistance)
            break; // starts are sorted: from here on the distance only grows
        if (!best || d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

// Objects that only touch the span do not count. Example: for 100 to 200, objects from 50 to 100
// and from 200 to 300 are passed over, and one from 50 to 101 is found.
PlayListEntry* FindObjectInSpan(SampleInfo* track, int32_t from, int32_t to) {
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (!IsGenerated(o) && !IsTransition(o) && o->ple_StartZeit < to && o->ple_EndZeit > from)
            return o;
    return nullptr;
}

PlayListEntry* FindLongestOverlap(SampleInfo* track, int32_t from, int32_t to, uint32_t kindMask) {
    PlayListEntry* best = nullptr;
    int64_t bestOverlap = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o)) {
        if (IsGenerated(o) || IsTransition(o) || !IsKind(o, kindMask))
            continue;
        // The overlap runs from the later start to the earlier end and is zero or negative when
        // the two do not meet. Example: for 100 to 200, an object from 0 to 130 gives 30 and one
        // from 130 to 190 gives 60.
        int64_t overlap =
            static_cast<int64_t>(std::min(o->ple_EndZeit, to)) - std::max(o->ple_StartZeit, from);
        // Starting from 0 keeps out objects that do not reach into the span, and the strict
        // comparison keeps the earlier of two equal overlaps.
        if (overlap > bestOverlap) {
            best = o;
            bestOverlap = overlap;
        }
    }
    return best;
}

// The object need not cover the position. Example: with objects from 0 to 100 and from 150 to 200,
// position 120 lies in the gap and gives the second one.
PlayListEntry* FindFirstObjectEndingAfter(SampleInfo* track, int32_t position) {
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (o->ple_EndZeit > position)
            return o;
    return nullptr;
}

PlayListEntry* FindFirstSelectedObjectOfTrack(SampleInfo* track) {
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (IsSelected(o))
            return o;
    return nullptr;
}

// The first track with a selected object decides, even if a later track has one that starts
// earlier.
PlayListEntry* FindFirstSelectedObjectAndTrack(ProjektInfo* arrangement, SampleInfo** track) {
    if (track)
        *track = nullptr;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        if (PlayListEntry* o = FindFirstSelectedObjectOfTrack(t)) {
            if (track)
                *track = t;
            return o;
        }
    }
    return nullptr;
}

PlayListEntry* FindFirstSelectedInCurrent() {
    return FindFirstSelectedObjectAndTrack(GetCurrentArrangement(), nullptr);
}

// Like the kind lookups that follow, this goes through FirstWhere: track by track in list order,
// with no regard to which object starts first.
PlayListEntry* FindFirstAudioObject(ProjektInfo* arrangement) {
    return FirstOfKind(arrangement, KIND_AUDIO);
}
PlayListEntry* FindFirstVideoObject(ProjektInfo* arrangement) {
    return FirstOfKind(arrangement, KIND_VIDEO);
}
PlayListEntry* FindFirstVideoOrPictureObject(ProjektInfo* arrangement) {
    return FirstOfKind(arrangement, KIND_VIDEO_PICTURE);
}
PlayListEntry* FindFirstVisualObject(ProjektInfo* arrangement) {
    return FirstOfKind(arrangement, KIND_VISUAL);
}
PlayListEntry* FindFirstMidiObject(ProjektInfo* arrangement) {
    return FirstOfKind(arrangement, SI_MIDI);
}

// Uses the same open-ended overlap test as FindObjectInSpan, but the kind mask alone decides which
// objects count; generated objects and transitions are not left out separately.
PlayListEntry* FindAudioObjectInSpan(SampleInfo* track, int32_t from, int32_t to) {
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (IsKind(o, KIND_AUDIO) && o->ple_EndZeit > from && o->ple_StartZeit < to)
            return o;
    return nullptr;
}

PlayListEntry* FindFirstSelectedAudioObject(ProjektInfo* arrangement) {
    return FirstSelectedOfKind(arrangement, KIND_AUDIO);
}

PlayListEntry* FindFirstSelectedMidiObject(ProjektInfo* arrangement) {
    return FirstSelectedOfKind(arrangement, KIND_MIDI);
}

bool IsSelectedAudioOrMidi(ProjektInfo* arrangement) {
    PlayListEntry* o = FindFirstSelectedAudioObject(arrangement);
    if (!o)
        o = FindFirstSelectedMidiObject(arrangement);
    return IsKind(o, 0x3u | KIND_MIDI);
}

// Looks for the audio object just before the first selected audio object of a track. Example: for
// audio A, a MIDI object, then selected audio B, the result is A, because other kinds are stepped
// over.
PlayListEntry* FindAudioBeforeSelected(ProjektInfo* arrangement) {
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        // Set anew for each track, so an object of the track above is never returned as the
        // predecessor.
        PlayListEntry* previousAudio = nullptr;
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
            if (!IsKind(o, KIND_AUDIO))
                continue;
            if (IsSelected(o)) {
                if (previousAudio)
                    return previousAudio;
                // Nothing comes before the selected object on this track, so only this track is
                // given up and the search goes on with the next.
                break;
            }
            previousAudio = o;
        }
    }
    return nullptr;
}

PlayListEntry* GetSelectedVisualObject(ProjektInfo* arrangement) {
    if (!IsVisibleArrangement(arrangement))
        return nullptr;
    // Only the first selected object is judged. If it is not a visual one the result is null, even
    // when a visual object further on is selected too.
    PlayListEntry* o = FindFirstSelectedObjectAndTrack(arrangement, nullptr);
    return IsKind(o, KIND_VISUAL) ? o : nullptr;
}

PlayListEntry* FindFirstTitleObject(ProjektInfo* arrangement) {
    SampleInfo* first = FirstTrack(arrangement);
    PlayListEntry* head = FirstObject(first);
    // When the first track opens with an object at position 0, the answer comes from
    // FindObjectBelowInRange alone; its result is returned as it is, without the search below.
    if (head && head->ple_StartZeit == 0)
        return FindObjectBelowInRange(head, first, KIND_TITLE, 0);
    PlayListEntry* best = nullptr;
    // Compares all tracks, because the earliest title can be on any of them. Of titles with the
    // same start the one met first stays, as only a smaller start replaces it.
    for (SampleInfo* t = first; t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            if (IsKind(o, KIND_TITLE) && (!best || o->ple_StartZeit < best->ple_StartZeit))
                best = o;
    return best;
}

PlayListEntry* FindTitleByGroup(ProjektInfo* arrangement, int32_t group) {
    if (!IsVisibleArrangement(arrangement))
        return nullptr;
    return FirstWhere(arrangement, [group](const PlayListEntry* o) {
        return IsKind(o, KIND_TITLE) && o->ple_Group == group;
    });
}

// The active object goes before the selection; the first selected object is asked for only when
// there is no active one.
PlayListEntry* GetCurrentObject(ProjektInfo* arrangement) {
    if (PlayListEntry* active = FindActiveObject(arrangement, nullptr))
        return active;
    return FindFirstSelectedObjectAndTrack(arrangement, nullptr);
}

PlayListEntry* GetNeighbourObjectWithFlags(PlayListEntry* object, uint32_t kindMask, int backwards) {
    PlayListEntry* o = object;
    while (o) {
        // Steps before it tests, so the object passed in is never returned. A mask of 0 accepts
        // the next object of whatever kind, and a null object gives null at once.
        o = backwards ? GetPrevClipObject(o) : GetNextClipObject(o);
        if (o && (kindMask == 0 || IsKind(o, kindMask)))
            return o;
    }
    return nullptr;
}

int32_t GetStartOfFirstObject(ProjektInfo* arrangement) {
    if (!IsArrangement(arrangement))
        return 0;
    // Needed because 0 is also a real start: without it, first objects at 500 and 200 would both
    // lose to the initial 0 and the result would be 0 instead of 200.
    bool any = false;
    int32_t start = 0;
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        // Objects are sorted by start: the first of each track is its earliest.
        if (PlayListEntry* o = FirstObject(t)) {
            if (!any || o->ple_StartZeit < start)
                start = o->ple_StartZeit;
            any = true;
        }
    }
    return start;
}

// For an arrangement this is the latest object end over all tracks; for another project it is the
// length of its first track.
int32_t GetEndOfLastObject(ProjektInfo* project, int withSize) {
    if (!project)
        return 0;
    if (!IsArrangement(project)) {
        SampleInfo* s = FirstTrack(project);
        if (!s)
            return project->pi_Size;
        // Divides the size among the channels: si_Size 88200 with 2 channels gives 44100. A
        // channel count of zero or less leaves the size undivided, which also avoids a division by
        // zero.
        int64_t frames = s->si_Channels > 0 ? s->si_Size / s->si_Channels : s->si_Size;
        // Capped before the cast, so a longer track gives INT32_MAX and not a wrapped, possibly
        // negative number.
        return static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
    }
    bool any = false;
    int32_t end = 0;
    for (SampleInfo* t = FirstTrack(project); t; t = NextTrack(t)) {
        CalcTempObjectBounds(project, t);
        // Each object is looked at, since sorting by start says nothing about ends: one from 0 to
        // 900 outlasts a later one from 100 to 300.
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
            if (!any || o->ple_TempEndZeit > end)
                end = o->ple_TempEndZeit;
            any = true;
        }
    }
    // withSize matters only for an arrangement without objects, which then answers its pi_Size; as
    // soon as there is one object its end is used, even if pi_Size is larger.
    if (!any)
        return withSize ? project->pi_Size : 0;
    return end;
}
