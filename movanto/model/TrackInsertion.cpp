/*
 * Adds empty tracks to an arrangement and finds unused group numbers. An insertion first creates
 * all its tracks, then links them into the track list under the list lock, then renumbers every
 * track and moves the view spans and the marked range along. Creation is the step that can fail,
 * and it comes before any linking so that it can be undone. The group search only reads: it walks
 * the objects of the open arrangements and keeps no state between calls.
 */
#include "model/TrackInsertion.h"

#include "RuViCore/CoreLists.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"

#include <vector>

namespace {

SampleInfo* NewEmptyTrack(ProjektInfo* arrangement) {
    SampleDescription d = {};
    d.sd_Bits = 16;
    d.sd_Flags = SI_CONTAINER | SI_STEREO;
    SampleInfo* t = CreateSample(arrangement, &d, "", 0);
    if (t)
        t->si_SampleRate = arrangement->pi_Periods;
    return t;
}

// A span of shown or marked tracks after `count` tracks went in at `at`.
void ShiftTrackNumber(int32_t* value, int32_t at, int32_t count) {
    // A number at the insertion point moves as well: with three tracks inserted at 2, track 2
    // becomes 5 and track 1 stays.
    if (*value >= at)
        *value += count;
}

} // namespace

int32_t InsertTracks(ProjektInfo* a, int32_t index, int32_t count, uint32_t mode) {
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT || count < 1)
        return 0;
    const int32_t existing = a->pi_SampleInfoList.count;
    int32_t at = index;
    // When several mode bits are set, appending wins over the front, and both ignore index.
    if (mode & TRACKS_APPEND)
        at = existing;
    else if (mode & TRACKS_AT_FRONT)
        at = 0;
    else if ((mode & TRACKS_AFTER_RANGE) && index < 0)
        at = a->RangeInfo.ri_FirstTrack + 1;
    if (at < 0 || at > existing)
        return 0;

    // All tracks are made first, so a failure leaves the arrangement as it was.
    std::vector<SampleInfo*> made;
    for (int32_t i = 0; i < count; ++i) {
        SampleInfo* t = NewEmptyTrack(a);
        if (!t) {
            for (SampleInfo* m : made)
                DeleteSample(a, m);
            return 0;
        }
        made.push_back(t);
    }
    ListAccessEnter();
    // A null anchor means appending at the tail. Otherwise each new track goes directly before the
    // same anchor, which keeps them in the order they were made.
    SampleInfo* before = at < existing ? modelwalk::FirstTrack(a) : nullptr;
    for (int32_t i = 0; before && i < at; ++i)
        before = modelwalk::NextTrack(before);
    for (SampleInfo* t : made) {
        if (before)
            ListInsertBefore(&a->pi_SampleInfoList.list, &t->si_Node, &before->si_Node,
                             &a->pi_SampleInfoList.count);
        else
            ListAddTail(&a->pi_SampleInfoList.list, &t->si_Node, &a->pi_SampleInfoList.count, 0);
    }
    ListAccessLeave();

    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++n) {
        // New tracks take their default names; existing ones keep theirs.
        bool isNew = false;
        for (SampleInfo* m : made)
            isNew = isNew || m == t;
        SetTrackIndex(t, n, isNew ? 0 : 1);
        if (n >= at && at < existing)
            InvalidateTrackViews(t, -1);
    }
    // Tracks behind the last one change no row that is shown.
    if (at < existing) {
        for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v) {
            // Strictly greater, unlike the last track: a view starting at the insertion point
            // keeps its first number and shows the new tracks. Two tracks inserted at 2 turn 2 to
            // 5 into 2 to 7; inserted at 1, they give 4 to 7.
            if (a->pi_ViewFirstTrack[v] > at)
                a->pi_ViewFirstTrack[v] += count;
            ShiftTrackNumber(&a->pi_ViewLastTrack[v], at, count);
        }
        ShiftTrackNumber(&a->RangeInfo.ri_FirstTrack, at, count);
        ShiftTrackNumber(&a->RangeInfo.ri_LastTrack, at, count);
        UpdateProjektViews(a, 0);
    }
    return count;
}

int32_t GetFreeGroupNumber() {
    std::vector<bool> used(GROUP_NUMBER_LIMIT + 1, false);
    auto note = [&](const PlayListEntry* o) {
        // A previous group counts as taken too, so a number an object still remembers is not
        // handed out to others.
        for (int32_t g : {o->ple_Group, o->ple_PrevGroup})
            if (g > 0 && g <= GROUP_NUMBER_LIMIT)
                used[static_cast<size_t>(g)] = true;
    };
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                note(o);
            for (PlayListEntry* o = modelwalk::FirstParked(t); o; o = modelwalk::NextObject(o))
                note(o);
        }
        for (const PlayListEntry* o = CountedListFirst<PlayListEntry>(a->pi_PlaceholderList); o;
             o = CountedListNext(o))
            note(o);
    }
    for (int32_t g = 1; g <= GROUP_NUMBER_LIMIT; ++g)
        if (!used[static_cast<size_t>(g)])
            return g;
    return 0;
}
