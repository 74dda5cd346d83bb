/*
 * Puts a clip into a track by list index and makes room by moving the later clips back by its
 * length. The argument checks come before the first change, so an error return leaves positions
 * and lists untouched. Main and partner are linked only after the later objects have moved, so the
 * loops do not shift the new pair as well.
 */
#include "model/Storyboard.h"

#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>

namespace {

using namespace modelwalk;

// Shifts the three positions together, so the length and any gap between the two end fields stay
// the same.
void MoveBy(PlayListEntry* o, int32_t delta) {
    o->ple_StartZeit += delta;
    o->ple_EndZeit += delta;
    o->ple_TempEndZeit += delta;
}

} // namespace

bool IsStoryboardModeActive() {
    return (GetViewStateWord() & VIEWSTATE_STORYBOARD) != 0;
}

HRESULT InsertObjectsIntoStoryboard(PlayListEntry* main, PlayListEntry* partner, ProjektInfo* a,
                                    int32_t track, int32_t index, uint32_t flags) {
    if (!main || !a)
        return E_POINTER;
    SampleInfo* t = GetTrackByIndex(a, track);
    if (!t || track < 0)
        return E_INVALIDARG;
    // Stays null without a partner, and the track below is then not shifted.
    SampleInfo* below = partner ? GetTrackByIndex(a, track + 1) : nullptr;
    if (partner && !below)
        return E_INVALIDARG;
    const int32_t length = std::max(0, main->ple_EndZeit - main->ple_StartZeit);
    index = std::clamp(index, 0, t->si_PlayListEntryList.count);
    // The clip at the index (null: behind the last) and where the new clip begins.
    PlayListEntry* at = FirstObject(t);
    PlayListEntry* before = nullptr;
    for (int32_t i = 0; at && i < index; ++i) {
        before = at;
        at = NextObject(at);
    }
    // Read before the loop below moves the clip at the index. With clips 0 to 100 and 100 to 250,
    // index 1 and length 40, start is 100 and the second clip becomes 140 to 290.
    const int32_t start = before ? before->ple_EndZeit : (at ? at->ple_StartZeit : 0);
    for (PlayListEntry* o = at; o; o = NextObject(o))
        MoveBy(o, length);
    if (below)
        for (PlayListEntry* o = FirstObject(below); o; o = NextObject(o))
            if (o->ple_StartZeit >= start)
                MoveBy(o, length);
    const int32_t delta = start - main->ple_StartZeit;
    MoveBy(main, delta);
    // In front of the clip that was at the index (at the end when none), whatever its start.
    ListInsertBefore(&t->si_PlayListEntryList.list, &main->ple_Node, at ? &at->ple_Node : nullptr,
                     &t->si_PlayListEntryList.count);
    if (partner) {
        MoveBy(partner, delta);
        InsertObjectSorted(partner, below, false);
    }
    if (!(flags & STORYBOARD_NO_REDRAW))
        RedrawArrangement(a, 0);
    return S_OK;
}
