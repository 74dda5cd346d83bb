/*
 * Cuts a span out of one arrangement by relinking its objects into another, track pair by track
 * pair, and then treats the markers. Both track lists are walked in step, so a source track
 * without a partner in the target keeps its objects and its gap. The copy number search and the
 * flag calls walk the open arrangements in SampleBase and find none while it is null.
 */
#include "model/ArrangementCutting.h"

#include "audio/samples/SbGlobals.h"
#include "model/ArrangementEditing.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <strings.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

ProjektInfo* FirstArrangement() {
    return SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
}

} // namespace

const char* GetArrangementSourcePath(const ProjektInfo* p) {
    if (!p)
        return "";
    if (p->pi_CutSourcePath[0])
        return p->pi_CutSourcePath;
    // The arrangement's own file stands for a movie that was not cut from a media file.
    static thread_local std::string own;
    // The result points into this buffer, which the next call on the same thread that has to build
    // a path overwrites.
    own = p->pi_DirName;
    if (!own.empty() && own.back() != '/')
        own += '/';
    own += p->pi_FileName;
    return p->pi_FileName[0] ? own.c_str() : "";
}

void SetArrangementSourcePath(ProjektInfo* p, const char* path) {
    if (p)
        std::snprintf(p->pi_CutSourcePath, sizeof p->pi_CutSourcePath, "%s", path ? path : "");
}

int32_t FindFreeCopyNumber(const char* sourcePath) {
    if (!sourcePath || !*sourcePath)
        return 0;
    bool taken[COPY_NUMBER_MAX + 1] = {};
    for (ProjektInfo* p = FirstArrangement(); p; p = CountedListNext(p))
        if (p->pi_CopyNumber >= 1 && p->pi_CopyNumber <= COPY_NUMBER_MAX &&
            ::strcasecmp(GetArrangementSourcePath(p), sourcePath) == 0)
            taken[p->pi_CopyNumber] = true;
    for (int32_t n = 1; n <= COPY_NUMBER_MAX; ++n)
        if (!taken[n])
            return n;
    return 0;
}

int32_t MoveRangeToArrangement(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to) {
    if (!source || !target || source == target || from < 0 || to <= from)
        return -1;
    int32_t moved = 0;
    SampleInfo* into = modelwalk::FirstTrack(target);
    for (SampleInfo* t = modelwalk::FirstTrack(source); t && into;
         t = modelwalk::NextTrack(t), into = modelwalk::NextTrack(into)) {
        // Both groups are collected before anything moves, since relinking an object would lead
        // the walk into another list.
        std::vector<PlayListEntry*> inside, behind;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o->ple_StartZeit >= from && o->ple_StartZeit < to)
                inside.push_back(o);
            else if (o->ple_StartZeit >= to)
                behind.push_back(o);
        }
        for (PlayListEntry* o : inside)
            if (MoveObjectToTrack(into, t, o, from))
                ++moved;
        // With from 1000 and to 3000, an object starting at 5000 goes back onto its own track at
        // 3000.
        for (PlayListEntry* o : behind)
            MoveObjectToTrack(t, t, o, to - from);
    }
    // This must precede the shift below: with 1000..3000, a marker at 3500 moves to 1500 and would
    // then count as inside the span.
    CopyMarkersInRange(source, target, from, to);
    // The source's markers behind the span follow what closed up.
    std::vector<MarkerListEntry*> later;
    for (auto* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_StartSample >= to)
            later.push_back(m);
    // Resorting changes the list, so it waits until the walk over it has ended.
    for (MarkerListEntry* m : later) {
        m->mle_StartSample -= to - from;
        ResortMarker(source, m);
    }
    return moved;
}

void SetFlagOnAllArrangements(uint32_t bits) {
    for (ProjektInfo* p = FirstArrangement(); p; p = CountedListNext(p))
        p->pi_StateFlags |= bits;
}

void ClearFlagOnAllArrangements(uint32_t bits) {
    for (ProjektInfo* p = FirstArrangement(); p; p = CountedListNext(p))
        p->pi_StateFlags &= ~bits;
}
