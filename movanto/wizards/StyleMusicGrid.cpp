// The music's bar grid as the production reads it: the mean bar length of a music source and
// what cutting clips to bars will cost.
#include "wizards/StyleProduction.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"

int32_t GetAverageBarLength(StyleRunContext& run, PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return -1;
    double mean = 0.0;
    int32_t previous = -1;
    bool any = false;
    for (auto* m = CountedListFirst<MarkerListEntry>(object->ple_PI->pi_CursorList); m;
         m = CountedListNext(m)) {
        if (m->mle_Type != MT_BPM_BAR)
            continue;
        if (previous >= 0) {
            const double d = m->mle_StartSample - previous;
            mean = any ? (mean + d) / 2.0 : d;
            any = true;
        }
        previous = m->mle_StartSample;
    }
    return any ? static_cast<int32_t>(mean) : 2 * run.oneSecond;
}

int32_t GetBeatAlignmentLoss(StyleRunContext& run, PlayListEntry* music) {
    VideoStyleEffect* bars = FindFirstMatchingEntry(run.style, STYLE_TYPE_BAR_CUT);
    if (!bars || !music)
        return 0;
    const int32_t B = GetAverageBarLength(run, music);
    if (B <= 0)
        return 0;
    // A bar count of 0 or below fits nothing to the bars: no loss.
    if (bars->ve_MinLength != -1 && bars->ve_MinLength <= 0)
        return 0;
    int64_t loss = 0;
    for (PlayListEntry* c = GetMaterialObjectAt(run.arrangement, music->ple_StartZeit);
         c && c->ple_StartZeit < music->ple_EndZeit; c = NextMaterialObject(c)) {
        if (!(StyleKindOf(c) & WIZ_KIND_VIDEO))
            continue;
        const int32_t n = ObjectLength(c);
        if (bars->ve_MinLength == -1) {
            if (n > B)
                loss += B / 2;
        } else {
            loss += n % (static_cast<int64_t>(bars->ve_MinLength) * B);
        }
    }
    return static_cast<int32_t>(loss);
}
