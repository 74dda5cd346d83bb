// The delete stage: the material's video clips are shortened in proportion to the excess over
// the budget's target, and deleted where they would fall below their minimum.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "titles/Transitions.h"

#include <algorithm>
#include <cmath>

// Works in rounds: a clip picked at random is either trimmed and marked or deleted outright, and L
// is measured again after each pick. The loop ends when L no longer exceeds the target, when a
// round changes nothing, or on cancel.
void ApplyDeleteFx(StyleRunContext& run) {
    ProjektInfo* a = run.arrangement;
    if (!a || run.Cancelled() || !run.recogniseScenes || !(run.runFlags & STYLE_RUN_DELETE) ||
        CountMaterialObjects(a, WIZ_KIND_VIDEO, nullptr) == 0)
        return;
    LogStyleStatus("applying delete fx");
    ResetTransitionsToCuts(run);
    SampleInfo* track = StyleTrack(a, 0);
    const int32_t s = run.oneSecond;
    int32_t L = 0;
    CountMaterialObjects(a, WIZ_KIND_VIDEO, &L);
    int32_t T = run.budget.targetMaterialLength;
    if (run.fitToMusic)
        T += run.budget.beatAlignmentLoss + run.budget.totalOverlap;
    const int32_t m = std::max(GetAverageEntryMinLength(run.style, STYLE_TYPE_INSERT, 0, s),
                               GetAverageEntryMinLength(run.style, STYLE_TYPE_PICTURE_INSERT, 0, s));
    // The floor is five seconds unless scene detection is off and the style has a cut entry with a
    // minimum. The first such entry decides, even when its value is lower.
    int32_t c = 5 * s;
    if (!run.sceneDetection) {
        for (VideoStyleEffect* e = CountedListFirst<VideoStyleEffect>(run.style->vs_Entries); e;
             e = CountedListNext(e))
            if (e->ve_Type == STYLE_TYPE_CUT && e->ve_MinLength != -1) {
                c = e->ve_MinLength;
                break;
            }
    }
    PlayListEntry* firstObject = run.firstActive ? GetFirstMaterialObject(a) : nullptr;
    PlayListEntry* lastObject = run.lastActive ? GetLastMaterialObject(a) : nullptr;
    const int32_t firstKeep = firstObject ? SumEntryMinLength(run.style, STYLE_ENTRY_FIRST, s) : 0;
    const int32_t lastKeep = lastObject ? SumEntryMinLength(run.style, STYLE_ENTRY_LAST, s) : 0;
    run.Status(LoadResStringDefault(IDS_STYLE_DELETING, "Suppression des objets vidéo..."));
    if (run.host)
        run.host->SetProgressRange(0, std::max(0, L - T));
    int32_t progress = 0;
    int32_t R = T;
    bool changed = false, untouched = true;
    while (T < L && !run.Cancelled()) {
        PlayListEntry* x = PickRandomMaterialObject(a, track, 2, WIZ_KIND_VIDEO, L - T);
        // No pick ends a round. The marks are cleared so that kept clips can be shortened once
        // more, but only if this round changed something; otherwise the loop would spin without
        // reaching the target.
        if (!x) {
            ClearWizardMarks(a, WIZ_HANDLED);
            if (untouched || !changed)
                break;
            changed = false;
            untouched = true;
            continue;
        }
        const int32_t n = ObjectLength(x);
        const double q = static_cast<double>(R) / L;
        // Only the part up to ple_TempEndZeit shrinks; the rest of the clip is kept whole. With R
        // = 60, L = 100, n = 20 and o = 16, t is round(9.6) + 4 = 14.
        const int32_t o = std::clamp(x->ple_TempEndZeit - x->ple_StartZeit, 0, n);
        int32_t t = static_cast<int32_t>(std::lround(q * o)) + (n - o);
        t = std::max({t, m, c});
        if (x == firstObject)
            t = std::max(t, firstKeep);
        if (x == lastObject)
            t = std::max(t, lastKeep);
        int32_t A = 0;
        // R is below L here, so the proportional length never exceeds n; n < t means that a floor
        // is longer than the clip.
        if (n < t) {
            // The follower, the sound partner and the title are all looked up from x, so this has
            // to happen before x is deleted.
            PlayListEntry* next = NextMaterialObject(x);
            if (PlayListEntry* sound = FindSoundPartner(a, x))
                DeleteObjectFromProject(a, sound);
            if (PlayListEntry* title = FindObjectBelowInRange(x, track, WIZ_KIND_TITLE, 0))
                DeleteObjectFromProject(a, title);
            // The pointer is dropped with the clip, so later rounds don't compare against a
            // deleted object.
            if (x == firstObject)
                firstObject = nullptr;
            if (x == lastObject)
                lastObject = nullptr;
            DeleteObjectFromProject(a, x);
            if (next)
                ShiftObjectAndFollowers(run, next, -n);
            A = n;
            changed = true;
            untouched = false;
        } else if (t < n) {
            x->ple_WizardFlags |= WIZ_HANDLED;
            A = TrimClipEnd(run, x, t);
            if (A != 0) {
                changed = true;
                untouched = false;
            }
        } else {
            x->ple_WizardFlags |= WIZ_HANDLED; // already as short as it may get: no change
        }
        progress += A;
        if (run.host)
            run.host->SetProgress(progress);
        run.CheckEscape();
        CountMaterialObjects(a, WIZ_KIND_VIDEO, &L);
        // A == n marks a clip removed whole. One average overlap disappears with it, so the target
        // drops by the same amount.
        if (run.fitToMusic && A == n && n > run.budget.averageOverlap)
            R -= run.budget.averageOverlap;
        T = R;
    }
    ClearWizardMarks(a, WIZ_HANDLED);
}
