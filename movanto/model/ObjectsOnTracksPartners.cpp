// Flags on an object and on everything that belongs to it: its audio, the picture or title over
// it, its companion, its linked objects and its group.
#include "model/ObjectsOnTracks.h"

#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/TrackQueries.h"

#include <algorithm>

namespace {

CompanionObjectFinder CompanionFinder = nullptr; // set at start-up (tests set it; the program never does)

int64_t Overlap(const PlayListEntry* a, const PlayListEntry* b) {
    return static_cast<int64_t>(std::min(a->ple_EndZeit, b->ple_EndZeit)) -
           std::max(a->ple_StartZeit, b->ple_StartZeit);
}

// Every object of the arrangement with the link id, in track order.
template <typename F> void ForEachLinked(ProjektInfo* a, int32_t linkId, F&& f) {
    if (linkId == 0)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_LinkId == linkId)
                f(o);
}

// Applies the change to the object's partners; with the group pass also to its group.
template <typename F>
void ForEachPartner(ProjektInfo* a, PlayListEntry* o, int noTitle, bool withGroup, F&& apply) {
    apply(o);
    SampleInfo* track = FindTrackOfObjectIn(a, o);
    if (track) {
        if (PlayListEntry* audio = FindAudioPartnerBelow(o, track, PARTNER_OVERLAP, o->ple_StartZeit))
            apply(audio);
        if (PlayListEntry* overlay = FindOverlayBelow(o, track))
            apply(overlay);
        if (PlayListEntry* below = FindObjectBelowInRange(o, track, KIND_PARTNER, 0))
            apply(below);
    }
    if (modelwalk::IsKind(o, KIND_VIDEO_PICTURE)) {
        PlayListEntry* other = FindCompanionObject(a, o);
        if (!other && !noTitle && track)
            other = FindObjectBelowInRange(o, track, KIND_TITLE, 0);
        if (other) {
            bool any = false;
            ForEachLinked(a, other->ple_LinkId, [&](PlayListEntry* l) {
                any = true;
                apply(l);
            });
            if (!any)
                apply(other);
        }
    }
    ForEachLinked(a, o->ple_LinkId, [&](PlayListEntry* l) {
        if (l != o)
            apply(l);
    });
    if (withGroup && o->ple_Group != 0)
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* other = modelwalk::FirstObject(t); other;
                 other = modelwalk::NextObject(other))
                if (ObjectsBelongTogether(o, other))
                    apply(other);
}

} // namespace

void SetCompanionObjectFinder(CompanionObjectFinder finder) {
    CompanionFinder = finder;
}

PlayListEntry* FindCompanionObject(ProjektInfo* a, PlayListEntry* o) {
    return CompanionFinder && a && o ? CompanionFinder(a, o) : nullptr;
}

int ObjectsBelongTogether(const PlayListEntry* a, const PlayListEntry* b) {
    if (!a || !b || a == b || a->ple_Group != b->ple_Group)
        return 0;
    const int64_t overlap = Overlap(a, b);
    const int64_t length = static_cast<int64_t>(a->ple_EndZeit) - a->ple_StartZeit;
    if (overlap <= 0 || 2 * overlap <= length)
        return 0;
    // A neighbour of a in the same group that overlaps b at least as much has the better claim.
    auto* self = const_cast<PlayListEntry*>(a);
    for (PlayListEntry* n : {GetPrevClipObject(self), GetNextClipObject(self)}) {
        const int64_t other = n && n->ple_Group == a->ple_Group ? Overlap(n, b) : 0;
        if (other >= overlap)
            return 0;
    }
    return 1;
}

void SetFlagOnObjectAndPartners(ProjektInfo* a, PlayListEntry* o, uint32_t bits, int noTitle) {
    if (!a || !o)
        return;
    ForEachPartner(a, o, noTitle, true, [bits](PlayListEntry* p) { p->ple_Flags |= bits; });
}

void ClearFlagOnObjectAndPartners(ProjektInfo* a, PlayListEntry* o, uint32_t bits, int noTitle) {
    if (!a || !o)
        return;
    ForEachPartner(a, o, noTitle, false, [bits](PlayListEntry* p) { p->ple_Flags &= ~bits; });
}
