// The shuffle stage: the material's clips in a random order, each with its sound and title.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"

#include <vector>

// Reorders the material by pulling one random clip after another to the front of the material
// range. Each round opens room at the front, moves the clip with its sound and title by one common
// distance, and closes the gap it left. WIZ_HANDLED marks the clips already placed and is cleared
// at the end, also after a cancel.
void ApplyShuffleFx(StyleRunContext& run) {
    ProjektInfo* a = run.arrangement;
    if (!a || run.Cancelled() || !run.style || run.style->vs_Entries.count == 0 ||
        !FindFirstMatchingEntry(run.style, STYLE_TYPE_SHUFFLE))
        return;
    LogStyleStatus("applying shuffle fx");
    ResetTransitionsToCuts(run);
    SampleInfo* track = StyleTrack(a, 0);
    run.Status(LoadResStringDefault(IDS_STYLE_SHUFFLING, "Mélange des objets..."));
    if (run.host)
        run.host->SetProgressRange(0, CountMaterialObjects(a, -1, nullptr));
    UpdateMaterialBounds(run);
    // With an active last entry the final clip is marked before the loop, just as a placed clip
    // is.
    PlayListEntry* keptLast = run.lastActive ? GetLastMaterialObject(a) : nullptr;
    if (keptLast)
        keptLast->ple_WizardFlags |= WIZ_HANDLED;
    int32_t step = 0;
    while (!run.Cancelled()) {
        PlayListEntry* x = PickRandomMaterialObject(a, track, 2, -1, -1);
        if (!x)
            break;
        PlayListEntry* f = GetFirstMaterialObject(a);
        PlayListEntry* n = NextMaterialObject(x);
        std::vector<PlayListEntry*> companions;
        if (PlayListEntry* sound = FindSoundPartner(a, x))
            companions.push_back(sound);
        PlayListEntry* title = FindObjectBelowInRange(x, track, WIZ_KIND_TITLE, 0);
        if (title) {
            if (title->ple_EndZeit > x->ple_EndZeit) {
                // A title reaching past its clip is cut to the clip's end; moved as it was, it
                // would hang over into the next clip.
                title->ple_EndZeit = x->ple_EndZeit;
                title->ple_TempEndZeit = title->ple_EndZeit;
            }
            companions.push_back(title);
        }
        const int32_t length = ObjectLength(x);
        if (f != x) {
            ShiftObjectAndFollowers(run, f, length);
            // Taken after the shift, which can move x as well; a distance worked out earlier would
            // miss the start by the length of x.
            const int32_t delta = run.materialStart - x->ple_StartZeit;
            MoveObjectOnTrack(a, x, delta);
            for (PlayListEntry* c : companions)
                MoveObjectOnTrack(a, c, delta);
            // n was fetched before the move, while x still had its old neighbour; the negative
            // distance pulls n and what follows up to the clip now before it.
            if (n)
                if (PlayListEntry* before = GetPrevClipObject(n))
                    ShiftObjectsFrom(run, n->ple_StartZeit, before->ple_EndZeit - n->ple_StartZeit);
        }
        x->ple_WizardFlags |= WIZ_HANDLED;
        if (run.host)
            run.host->SetProgress(++step);
        run.CheckEscape();
    }
    ClearWizardMarks(a, WIZ_HANDLED);
}
