/*
 * Moves the hover marks of an arrangement to what lies under a client point, or takes them away.
 * StoryboardHoverHighlight finds the track and clip under the point, then goes over all tracks, so
 * old marks vanish in the same pass that sets the new ones. The helpers report whether a mark
 * really changed, and a track is redrawn only then, which keeps mouse moves within one clip free
 * of redraws.
 */
#include "model/HoverMarks.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace {

// Gives the object the mark, or takes it away; true when that changed it.
bool MarkObject(PlayListEntry* o, bool hovered) {
    // The operators work on int, so the result is cut back to eight bits before it is compared
    // with the stored marks.
    const uint8_t marks = hovered ? static_cast<uint8_t>(o->ple_DisplayMarks | PLE_MARK_HOVER)
                                  : static_cast<uint8_t>(o->ple_DisplayMarks & ~PLE_MARK_HOVER);
    if (marks == o->ple_DisplayMarks)
        return false;
    o->ple_DisplayMarks = marks;
    return true;
}

bool MarkTrack(SampleInfo* t, bool hovered) {
    const uint32_t flags =
        hovered ? t->si_StatusFlags | SI_STATUS_HOVERED : t->si_StatusFlags & ~SI_STATUS_HOVERED;
    if (flags == t->si_StatusFlags)
        return false;
    t->si_StatusFlags = flags;
    return true;
}

// Every object of the track but keep loses its mark; keep (null: none) takes it.
bool MarkObjectsOfTrack(SampleInfo* t, PlayListEntry* keep) {
    bool changed = false;
    // With keep null the comparison is false for each object, so the same loop serves for
    // clearing.
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        changed |= MarkObject(o, o == keep);
    // A parked object may have been hovered before it was parked.
    for (PlayListEntry* o = modelwalk::FirstParked(t); o; o = modelwalk::NextObject(o))
        changed |= MarkObject(o, false);
    return changed;
}

// The clip the point's position falls in: the last one holding it, transitions passed over.
PlayListEntry* ClipAt(SampleInfo* t, const TrackViewState* row, int32_t x) {
    const int32_t position = ViewXToPosition(row, x);
    // Clips at 0..100 and 80..200 with position 90 give the second, as the walk runs from the
    // list's end. Both bounds are exclusive: a position exactly on a clip's start or end does not
    // hit that clip.
    for (PlayListEntry* o = modelwalk::LastObject(t); o; o = modelwalk::PrevObject(o))
        if (!modelwalk::IsTransition(o) && position > o->ple_StartZeit && position < o->ple_EndZeit)
            return o;
    return nullptr;
}

} // namespace

bool IsObjectHighlighted(const PlayListEntry* object) {
    return object && (modelwalk::IsSelected(object) || (object->ple_DisplayMarks & PLE_MARK_HOVER));
}

bool IsTrackHovered(const SampleInfo* track) {
    return track && (track->si_StatusFlags & SI_STATUS_HOVERED);
}

bool StoryboardHoverHighlight(ProjektInfo* a, int32_t x, int32_t y) {
    if (!a)
        return false;
    SampleInfo* under = nullptr;
    const TrackViewState* row = HitTestTrackView(a, x, y, &under);
    PlayListEntry* hit = row && under ? ClipAt(under, row, x) : nullptr;
    bool any = false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        // The single | is needed: || would skip the objects whenever the track mark had changed,
        // and leave an old object mark standing.
        const bool changed =
            MarkTrack(t, row && t == under) | MarkObjectsOfTrack(t, t == under ? hit : nullptr);
        if (changed)
            InvalidateTrackViews(t, -1);
        any |= changed;
    }
    return any;
}

bool ClearTrackHoverMark(ProjektInfo* a, SampleInfo* track, bool set) {
    if (!a || !track)
        return false;
    // The | binds tighter than the conditional, so clearing covers track and objects while setting
    // touches the track mark alone.
    const bool changed =
        set ? MarkTrack(track, true) : MarkTrack(track, false) | MarkObjectsOfTrack(track, nullptr);
    if (changed)
        InvalidateTrackViews(track, -1);
    return changed;
}

bool ClearTrackHoverMarks(ProjektInfo* a) {
    bool any = false;
    for (SampleInfo* t = a ? modelwalk::FirstTrack(a) : nullptr; t; t = modelwalk::NextTrack(t))
        any |= ClearTrackHoverMark(a, t, false);
    return any;
}
