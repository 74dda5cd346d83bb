// Partner searches: the audio that belongs to a video (on the track below), the video above an
// audio object, titles and overlays below a clip, and the audio of a video collected for edits.
#include "model/ObjectSearch.h"

#include "model/ModelWalk.h"
#include "model/ObjectsOnTracks.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace modelwalk;

namespace {

// Start and end of a partner within this many samples of the object's make it the partner.
constexpr int32_t kMatchTolerance = 10;

// Overlaps of picture overlays count as full within this.
constexpr double kFullOverlap = 1e-6;

// Shared stretch of two spans, 0 when they only touch and negative across a gap: 0..100 and
// 80..200 give 100 - 80 = 20. 64 bits keep the subtraction from overflowing.
int64_t Overlap(const PlayListEntry* a, const PlayListEntry* b) {
    return static_cast<int64_t>(std::min(a->ple_EndZeit, b->ple_EndZeit)) -
           std::max(a->ple_StartZeit, b->ple_StartZeit);
}

int64_t Length(const PlayListEntry* o) {
    return static_cast<int64_t>(o->ple_EndZeit) - o->ple_StartZeit;
}

// Each end must lie within the tolerance by itself: 1000..5000 matches 1010..4990, but not
// 1011..5000.
bool SpansMatch(const PlayListEntry* a, const PlayListEntry* b) {
    return std::llabs(static_cast<int64_t>(a->ple_StartZeit) - b->ple_StartZeit) <= kMatchTolerance &&
           std::llabs(static_cast<int64_t>(a->ple_EndZeit) - b->ple_EndZeit) <= kMatchTolerance;
}

// The partner walk shared by both directions: o on its track, candidates of candidateKind on the
// neighbouring track; ownKind is what o must be with PARTNER_CHECK_KIND.
PlayListEntry* FindPartner(PlayListEntry* o, SampleInfo* neighbour, uint32_t flags, int32_t x,
                           uint32_t ownKind, uint32_t candidateKind) {
    if (!o || !neighbour)
        return nullptr;
    if ((flags & PARTNER_CHECK_KIND) && !IsKind(o, ownKind))
        return nullptr;
    const int32_t group = o->ple_Group;
    // Group 0 means ungrouped, so asking for the same group would otherwise pair objects that
    // merely have no group.
    if ((flags & PARTNER_SAME_GROUP) && group == 0)
        return nullptr;
    PlayListEntry* best = nullptr;
    int64_t bestOverlap = 0;
    for (PlayListEntry* r = FirstObject(neighbour); r; r = NextObject(r)) {
        // The early stop relies on the track being ordered by start: everything after r starts
        // later still.
        if (r->ple_StartZeit > o->ple_EndZeit)
            break;
        if (!IsKind(r, candidateKind) || ((flags & PARTNER_SAME_GROUP) && r->ple_Group != group))
            continue;
        // Matching ends win at once, even over a group mate already held in best, and need no
        // flag.
        if (SpansMatch(r, o))
            return r;
        if (flags & PARTNER_OVERLAP) {
            const int64_t overlap = Overlap(r, o);
            if (overlap <= 0)
                continue;
            const bool rInGroup = group != 0 && r->ple_Group == group;
            const bool bestInGroup = best && group != 0 && best->ple_Group == group;
            // A member of o's group replaces an outsider at any positive overlap and is never
            // displaced by one. Otherwise the larger overlap wins, but only if it covers more than
            // half of the candidate: for a length of 100, 51 passes and 50 does not.
            if (rInGroup && !bestInGroup) {
                best = r;
                bestOverlap = overlap;
            } else if (rInGroup == bestInGroup && overlap > bestOverlap && 2 * overlap > Length(r)) {
                best = r;
                bestOverlap = overlap;
            }
        } else if ((flags & PARTNER_AT_POS) && x >= 0 && r->ple_StartZeit <= x && x < r->ple_EndZeit) {
            // Reached only without PARTNER_OVERLAP. The end is exclusive, so of two adjoining
            // objects the later one owns the position of the cut; a negative x turns the test off.
            return r;
        }
    }
    return best;
}

// Judges candidates by their start alone, which must lie from o's start up to, not including,
// windowEnd. Nearer tracks are walked first, so a hit there wins over an earlier start further
// down.
PlayListEntry* BelowInRange(PlayListEntry* o, SampleInfo* t, uint32_t mask, uint32_t flags) {
    int32_t windowEnd = o->ple_TempEndZeit;
    if (flags & 0x1u) {
        PlayListEntry* next = GetNextClipObject(o);
        if (next && next->ple_StartZeit < windowEnd)
            windowEnd = next->ple_StartZeit;
    }
    const bool audioLike = (mask & KIND_PARTNER) != 0;
    PlayListEntry* ownAudio = audioLike ? FindAudioPartnerBelow(o, t, PARTNER_OVERLAP, -1) : nullptr;
    SampleInfo* track = NextTrack(t);
    int tracks = 6;
    // With a KIND_PARTNER bit the track directly below is skipped and just the one after it is
    // searched; other masks look through up to six tracks, starting directly below.
    if (audioLike) {
        track = track ? NextTrack(track) : nullptr;
        tracks = 1;
    }
    for (; track && tracks > 0; track = NextTrack(track), --tracks) {
        for (PlayListEntry* r = FirstObject(track); r; r = NextObject(r)) {
            if (r == ownAudio || !IsKind(r, mask))
                continue;
            if (r->ple_StartZeit >= o->ple_StartZeit && r->ple_StartZeit < windowEnd)
                return r;
        }
    }
    return nullptr;
}

bool SameSourceFile(const PlayListEntry* a, const PlayListEntry* b) {
    return a->ple_PI && b->ple_PI && a->ple_PI->pi_SourceFileName[0] &&
           std::strcmp(a->ple_PI->pi_SourceFileName, b->ple_PI->pi_SourceFileName) == 0;
}

} // namespace

PlayListEntry* FindAudioPartnerBelow(PlayListEntry* video, SampleInfo* track, uint32_t flags,
                                     int32_t position) {
    return FindPartner(video, track ? NextTrack(track) : nullptr, flags, position, KIND_VIDEO_PICTURE,
                       KIND_AUDIO);
}

PlayListEntry* FindVideoPartnerAbove(PlayListEntry* audio, SampleInfo* track, uint32_t flags,
                                     int32_t position) {
    return FindPartner(audio, track ? PrevTrack(track) : nullptr, flags, position, KIND_AUDIO,
                       KIND_VIDEO_PICTURE);
}

PlayListEntry* GetAudioOfVideoObject(ProjektInfo* arrangement, PlayListEntry* video) {
    return FindAudioPartnerBelow(video, FindTrackOfObjectIn(arrangement, video), PARTNER_ALL, -1);
}

PlayListEntry* GetVideoOfAudioObject(ProjektInfo* arrangement, PlayListEntry* audio) {
    return FindVideoPartnerAbove(audio, FindTrackOfObjectIn(arrangement, audio), PARTNER_ALL, -1);
}

PlayListEntry* GetAudioOfVideoObjectOnTrack(PlayListEntry* video, SampleInfo* track) {
    return FindAudioPartnerBelow(video, track, PARTNER_ALL, -1);
}
// Flags 0 leave just the comparison of both ends: neither the video's own kind nor groups are
// checked.
PlayListEntry* GetAudioOfVideoObjectOnTrackMatching(PlayListEntry* video, SampleInfo* track) {
    return FindAudioPartnerBelow(video, track, 0, -1);
}
PlayListEntry* GetAudioOfVideoObjectOnTrackOverlapping(PlayListEntry* video, SampleInfo* track) {
    return FindAudioPartnerBelow(video, track, PARTNER_OVERLAP, -1);
}
PlayListEntry* GetVideoOfAudioObjectOnTrack(PlayListEntry* audio, SampleInfo* track) {
    return FindVideoPartnerAbove(audio, track, PARTNER_ALL, -1);
}
PlayListEntry* GetVideoOfAudioObjectOnTrackMatching(PlayListEntry* audio, SampleInfo* track) {
    return FindVideoPartnerAbove(audio, track, 0, -1);
}
PlayListEntry* GetVideoOfAudioObjectOnTrackOverlapping(PlayListEntry* audio, SampleInfo* track) {
    return FindVideoPartnerAbove(audio, track, PARTNER_OVERLAP, -1);
}

PlayListEntry* GetAudioOfCurrentObject(ProjektInfo* arrangement) {
    PlayListEntry* current = GetCurrentObject(arrangement);
    if (!current)
        return nullptr;
    if (IsKind(current, KIND_AUDIO))
        return current;
    if (!IsKind(current, KIND_VIDEO_PICTURE))
        return nullptr;
    PlayListEntry* audio =
        FindAudioPartnerBelow(current, FindTrackOfObjectIn(arrangement, current), PARTNER_OVERLAP, -1);
    return IsKind(audio, KIND_AUDIO) ? audio : nullptr;
}

PlayListEntry* FindObjectBelowInRange(PlayListEntry* object, SampleInfo* track, uint32_t kindMask,
                                      uint32_t flags) {
    if (!object || !track || !IsKind(object, KIND_VIDEO_PICTURE))
        return nullptr;
    // BelowInRange reads ple_TempEndZeit, so the bounds are recomputed before it runs.
    CalcTempObjectBounds(FindArrangementOfTrack(track), track);
    // Titles come first and get a walk of their own: with both bits in one mask the search would
    // count as a partner search and look at a single track instead of six.
    if (kindMask == (KIND_TITLE | KIND_PARTNER)) {
        if (PlayListEntry* title = BelowInRange(object, track, KIND_TITLE, flags))
            return title;
        return BelowInRange(object, track, KIND_PARTNER, flags);
    }
    return BelowInRange(object, track, kindMask, flags);
}

// Rates each overlay on the three tracks below by the share of its own length that lies under the
// object: a picture of 200 samples with 120 under it rates 0.6. A full share returns at once;
// otherwise the highest above one half wins, and exactly 0.5 is refused.
PlayListEntry* FindOverlayBelow(PlayListEntry* object, SampleInfo* track) {
    if (!object || !track)
        return nullptr;
    PlayListEntry* best = nullptr;
    double bestRatio = 0.5;
    int tracks = 3;
    for (SampleInfo* t = NextTrack(track); t && tracks > 0; t = NextTrack(t), --tracks) {
        for (PlayListEntry* r = FirstObject(t); r; r = NextObject(r)) {
            if (!IsKind(r, KIND_PICTURE) || !(r->ple_PictureFlags & PLE_PICTURE_OVERLAY_KEYS))
                continue;
            const int64_t length = Length(r);
            if (length <= 0)
                continue;
            const double ratio = static_cast<double>(Overlap(r, object)) / static_cast<double>(length);
            if (std::abs(ratio - 1.0) <= kFullOverlap)
                return r;
            if (ratio > bestRatio) {
                best = r;
                bestRatio = ratio;
            }
        }
    }
    return best;
}

// Gives back a malloc'ed array that the caller releases with std::free, with the passed audio as
// first entry. On 0 (a null argument or no memory) a given *objects is null.
int32_t CollectAudioOfVideo(ProjektInfo* arrangement, PlayListEntry* video, PlayListEntry* audio,
                            PlayListEntry*** objects) {
    if (objects)
        *objects = nullptr;
    if (!arrangement || !video || !audio || !objects)
        return 0;
    std::vector<PlayListEntry*> found{audio};
    // The origin is compared by the sample itself when flags on both object and sample ask for it,
    // otherwise by source file name.
    const bool bySample = (audio->ple_Flags2 & PLE2_AUDIO_OF_VIDEO) && audio->ple_Sample &&
                          (audio->ple_Sample->si_PartnerFlags & SI_PARTNER_BY_SAMPLE);
    for (SampleInfo* t = FirstTrack(arrangement); t; t = NextTrack(t)) {
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
            // The passed audio is already in the list and must not enter twice. Groups only have
            // to be equal, so an ungrouped video accepts ungrouped audio of the same origin.
            if (o == audio || !IsKind(o, KIND_AUDIO) || o->ple_Group != video->ple_Group ||
                Overlap(o, video) <= 0)
                continue;
            if (bySample ? o->ple_Sample == audio->ple_Sample : SameSourceFile(o, audio))
                found.push_back(o);
        }
    }
    auto* array = static_cast<PlayListEntry**>(std::malloc(found.size() * sizeof(PlayListEntry*)));
    if (!array)
        return 0;
    std::copy(found.begin(), found.end(), array);
    *objects = array;
    return static_cast<int32_t>(found.size());
}

// The objects are collected before any is changed, so splitting and deleting cannot disturb the
// track walk. True means that audio was found, not that each operation took effect.
bool ApplyToAudioOfVideo(ProjektInfo* arrangement, PlayListEntry* video, uint32_t operations, int32_t value) {
    PlayListEntry* audio = GetAudioOfVideoObject(arrangement, video);
    if (!audio)
        return false;
    PlayListEntry** objects = nullptr;
    const int32_t count = CollectAudioOfVideo(arrangement, video, audio, &objects);
    if (count == 0)
        return false;
    // The same number serves as flag bits here and as the cut position for AUDIO_OP_SPLIT.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t i = 0; i < count; ++i) {
        PlayListEntry* o = objects[i];
        // The order is fixed: set and clear together leave the bits cleared. Delete stays last, so
        // no step touches o after it; following a split it is asked only of the left part, because
        // the right one is not in the array.
        if (operations & AUDIO_OP_SET_FLAGS)
            o->ple_Flags |= bits;
        if (operations & AUDIO_OP_CLEAR_FLAGS)
            o->ple_Flags &= ~bits;
        if (operations & AUDIO_OP_TOGGLE_FLAGS)
            o->ple_Flags ^= bits;
        if (operations & AUDIO_OP_SPLIT)
            SplitObjectAt(o, value);
        if (operations & AUDIO_OP_DELETE)
            DeleteObjectFromProject(arrangement, o);
    }
    std::free(objects);
    return true;
}
