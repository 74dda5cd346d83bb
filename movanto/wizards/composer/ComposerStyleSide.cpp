/*
 * Reads a style arrangement for the engine without changing it. The walking functions keep no
 * state: the caller's position, track index or ordinal is the cursor, moved on by each successful
 * call and handed back for the next, until false ends the walk. DominantGroup picks a group for
 * the span up to the next emotion marker, and NextStyleGroupObject then delivers the objects of
 * such a group one by one.
 */
#include "wizards/composer/ComposerStyleSide.h"

#include "model/MarkerListEntry.h"
#include "model/MarkerPositions.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"

#include <afxtempl.h>

#include <memory>

namespace {

// The count and total length of a group's objects in a span.
struct TwoLongValues {
    long count = 0;
    long length = 0;
};

double TempoOf(ProjektInfo* p) {
    if (!p)
        return 0;
    return p->pi_Type == PI_TYPE_ARRANGEMENT ? p->pi_BPM : GetBeatInfoValue(p, 0);
}

} // namespace

// The 125 applies to a null arrangement alone; a style whose own tempo is 0 reports 0.
double StyleArrangementTempo(ProjektInfo* style) {
    return style ? TempoOf(style) : 125.0;
}

// On success position becomes the start of the marker found, so passing it back continues the
// search from there. On failure it is unchanged.
bool NextStyleMarker(ProjektInfo* style, int32_t& position, SECAVIPMarker* marker) {
    MarkerListEntry* m = style ? FindNextMarkerOfType(style, position, 1, MT_EMOTION, -1) : nullptr;
    if (!m || !marker)
        return false;
    CopyField(marker->name, m->mle_Name);
    marker->position = m->mle_StartSample;
    position = m->mle_StartSample;
    return true;
}

bool NextStyleTrack(ProjektInfo* style, SECATrack* track) {
    if (!style || !track)
        return false;
    // track->index names the track read last, so a walk has to begin with -1. A fresh SECATrack
    // holds 0 and would start at the second track.
    const int32_t wanted = track->index + 1;
    if (wanted < 0)
        return false;
    SampleInfo* t = modelwalk::FirstTrack(style);
    for (int32_t i = 0; t && i < wanted; ++i)
        t = modelwalk::NextTrack(t);
    if (!t)
        return false;
    CopyField(track->name, t->si_Name);
    // The rate is the arrangement's, the same for all its tracks. Kind and instrument are not
    // filled in here.
    track->sampleRate = style->pi_Periods;
    track->muted = (t->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE) != 0;
    track->index = wanted;
    return true;
}

// The group passed in is left out of the choice, and is overwritten only when another one is
// found. Position moves on to the next marker even if the span held no other group; it is reset to
// 0 when there is no further marker.
bool DominantGroup(ProjektInfo* style, int32_t& position, int32_t& group) {
    if (!style)
        return false;
    const int64_t p = position;
    MarkerListEntry* next = FindNextMarkerOfType(style, position, 1, MT_EMOTION, -1);
    if (!next) {
        position = 0;
        return false;
    }
    const int64_t q = next->mle_StartSample;
    CMap<int, int, TwoLongValues*, TwoLongValues*> totals;
    std::vector<std::unique_ptr<TwoLongValues>> owned;
    for (SampleInfo* t = modelwalk::FirstTrack(style); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            const int64_t s = o->ple_StartZeit, e = o->ple_EndZeit;
            // Only the part inside p to q counts. With p 1000 and q 5000, an object from 4000 to
            // 7000 adds 1000 and one from 0 to 9000 adds 4000. An object that merely touches the
            // span from outside is skipped.
            int64_t overlap;
            if (s >= p && e <= q)
                overlap = e - s;
            else if (s >= p && e > q && s < q)
                overlap = q - s;
            else if (s < p && p < e)
                overlap = q < e ? q - p : e - p;
            else
                continue;
            TwoLongValues* v = nullptr;
            // The map holds bare pointers; the vector owns the totals and frees them on return.
            if (!totals.Lookup(o->ple_Group, v)) {
                owned.push_back(std::make_unique<TwoLongValues>());
                v = owned.back().get();
                totals.SetAt(o->ple_Group, v);
            }
            v->count += 1;
            v->length += static_cast<long>(overlap);
        }
    int chosen = 0;
    bool found = false;
    long count = 0, length = 0;
    for (POSITION pos = totals.GetStartPosition(); pos;) {
        int g = 0;
        TwoLongValues* v = nullptr;
        totals.GetNextAssoc(pos, g, v);
        if (g == group)
            continue;
        // A group replaces the choice only if neither its length nor its count is smaller. After a
        // group with length 5000 and 2 objects, one with 6000 and 1 object does not take over.
        if (v->length >= length && v->count >= count) {
            chosen = g;
            count = v->count;
            length = v->length;
            found = true;
        }
    }
    position = static_cast<int32_t>(q);
    if (found)
        group = chosen;
    return found;
}

int32_t CountStyleGroupObjects(ProjektInfo* style, int32_t group) {
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(style); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            n += o->ple_Group == group ? 1 : 0;
    return n;
}

// Each call walks from the first track again and stops at the group's object number ordinal,
// counted from 0. Beats, track and off flag of the loop are left to the caller.
bool NextStyleGroupObject(ProjektInfo* style, float fallbackTempo, int32_t group, SECALoop* loop,
                          int32_t& ordinal, int32_t& trackNumber) {
    if (!style || !loop)
        return false;
    int32_t index = 0, seen = 0, trackIndex = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(style); t; t = modelwalk::NextTrack(t), ++trackIndex)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o), ++index) {
            // seen advances for objects of the wanted group only, because the left test
            // short-circuits; index advances for every object. With ordinal 2, two matches are
            // passed over and the third is reported.
            if (o->ple_Group != group || seen++ != ordinal)
                continue;
            loop->index = index;
            loop->group = group;
            double tempo = o->ple_PI ? TempoOf(o->ple_PI) : 0;
            // An object without a project, or whose project has no tempo, takes the fallback. The
            // result is cut to whole beats, so 127.9 becomes 127.
            if (tempo <= 0)
                tempo = fallbackTempo;
            loop->tempo = static_cast<int32_t>(tempo);
            loop->start = o->ple_StartZeit;
            loop->end = o->ple_EndZeit;
            CopyField(loop->name, o->ple_Name);
            trackNumber = trackIndex;
            ++ordinal;
            return true;
        }
    return false;
}
