// The 3D series stage: the style's series transition laid over the whole material with a spacing
// from the intensity value, after checking that enough clips are long enough for it.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "titles/Transitions.h"

#include <algorithm>
#include <cmath>
#include <string>

// Spreads a series transition over the style's material when its clips have room for it.
// Insert3DSeriesTransitions is the entry: it finds the active series entry, turns the intensity
// into a spacing, reads the lengths from the series file and has ConfirmSeriesSpacing judge the
// clips. A refusal marks the run as cancelled, and the transitions are laid in the last call, once
// the checks before it have passed.
int32_t SeriesSpacing(int32_t intensity) {
    // A higher intensity gives a closer spacing: 100 gives 0, raised to 1; 55 gives ceil(4.5) = 5;
    // 1 gives ceil(9.9) = 10.
    return std::clamp(static_cast<int32_t>(std::ceil((100 - intensity) * 0.1)), 1, 10);
}

int ConfirmSeriesSpacing(StyleRunContext& run, PlayListEntry* first, PlayListEntry* last, int32_t d, int32_t k) {
    int32_t count = 0, shortOnes = 0;
    for (PlayListEntry* o = first; o; o = modelwalk::NextObject(o)) {
        if (!IsInSingleTrackTransition(o)) {
            ++count;
            if (StyleKindOf(o) & WIZ_KIND_VIDEO) {
                PlayListEntry* next = modelwalk::NextObject(o);
                // Room reaches to the next object's start, so a gap behind the clip counts; the
                // last object has just its own length.
                const int32_t room = (next ? next->ple_StartZeit : o->ple_EndZeit) - o->ple_StartZeit;
                if (room < (k == 1 ? 2 * d : d))
                    ++shortOnes;
            }
        }
        if (o == last)
            break;
    }
    // With k = 5 and 20 clips the threshold is 0.2 * 20 * 2 = 8 clips that are long enough, so 12
    // short ones pass and a 13th raises the question. At k of 1 or 2 a single short clip raises
    // it.
    if ((k > 2 && count - shortOnes >= static_cast<int32_t>((1.0 / k) * count * 2)) || (k <= 2 && shortOnes == 0))
        return 1;
    // Without a host nobody can be asked, and the result is 0, a refusal.
    return run.host && run.host->Ask(IDS_STYLE_SERIES_QUESTION,
                                     "Votre film comprend de nombreux objets courts qui ne peuvent être prolongés. La "
                                     "série de transition ne peut donc pas être utilisée de façon optimale. "
                                     "Souhaitez-vous quand même continuer ?",
                                     IDS_STYLE_BUTTON_CONTINUE, IDS_STYLE_BUTTON_CANCEL, nullptr)
               ? 1
               : 0;
}

void Insert3DSeriesTransitions(StyleRunContext& run) {
    if (!run.style || run.Cancelled())
        return;
    VideoStyleEffect* series = FindActiveEntryOfType(run.style, STYLE_TYPE_SERIES);
    PlayListEntry* first = GetFirstMaterialObject(run.arrangement);
    PlayListEntry* last = GetLastMaterialObject(run.arrangement);
    if (!series || series->ve_FileCount < 1 || !first || !last)
        return;
    const int32_t k = SeriesSpacing(run.intensity);
    const std::string path = transitions::SeriesFolder() + series->ve_Files[0];
    std::string name;
    if (!transitions::GetSeriesName(path, &name))
        return;
    const int32_t D = transitions::ReadDefaultLength(path); // 3000 ms without the key
    const int32_t S = transitions::ReadStaticLength(path);  // 2000 ms without the key
    // The room check needs timeline units: 3000 ms at 44100 units a second become 132300. D and S
    // themselves are handed on in milliseconds.
    const int32_t d = static_cast<int32_t>(std::llround(static_cast<double>(D) * run.oneSecond / 1000.0));
    if (!ConfirmSeriesSpacing(run, first, last, d, k)) {
        run.runFlags |= STYLE_RUN_CANCELLED; // refused: the run ends as cancelled
        return;
    }
    LogStyleStatus("inserting 3D series transitions");
    run.Status(LoadResStringDefault(IDS_STYLE_INSERTING_TRANSITIONS, "Insertion de transitions..."));
    transitions::Apply3DTransitionSeries(first, last, k, name, D, S, 2);
}
