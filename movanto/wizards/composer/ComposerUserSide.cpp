/*
 * Turns the emotion markers of a user project into marker records for a style, and checks whether
 * a new emotion start leaves the previous and the new emotion enough length. The walk over the
 * markers keeps its only state in the caller's position variable, which each reported marker moves
 * on. The marker records carry style samples, while the length check works in user samples
 * throughout. All conversions from beats or between rates round to the nearest sample.
 */
#include "wizards/composer/ComposerUserSide.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/MarkerListEntry.h"
#include "model/MarkerPositions.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "wizards/composer/ComposerMarkers.h"
#include "wizards/composer/ComposerStyles.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

MarkerListEntry* NextEmotion(ProjektInfo* a, int32_t position) {
    return FindNextMarkerOfType(a, position, 1, MT_EMOTION, -1);
}

// Samples of a limit in beats at the tempo; -1 for a limit not above 0.
int64_t LimitSamples(int beats, double tempo, int32_t rate) {
    if (beats <= 0)
        return -1;
    // At tempo 120 and rate 44100, 8 beats give 0.5 * 8 * 44100 = 176400 samples.
    return static_cast<int64_t>(std::floor(60.0 / tempo * beats * rate + 0.5));
}

} // namespace

int32_t UserToStylePosition(int32_t position, int32_t userRate, int32_t styleRate) {
    if (userRate == 0 || styleRate == 0)
        return position;
    // 100 samples at 44100 become 108.84, so 109, at 48000; StyleToUserPosition turns 109 into
    // 100.14, so 100 again. The product is formed in double and cannot overflow 32 bits.
    return static_cast<int32_t>(std::floor(static_cast<double>(position) * styleRate / userRate + 0.5));
}

int32_t StyleToUserPosition(int32_t position, int32_t userRate, int32_t styleRate) {
    if (position < 0 || styleRate == 0 || userRate == 0)
        return position;
    return static_cast<int32_t>(std::floor(static_cast<double>(position) * userRate / styleRate + 0.5));
}

int NextUserEmotionMarker(ProjektInfo* a, const SECAStyle* style, int32_t styleRate, bool varyAll,
                          SECAMarkerInfo* info, int32_t& position) {
    if (!style)
        return 4;
    MarkerListEntry* m = a ? NextEmotion(a, position) : nullptr;
    if (!m || !info)
        return 1;
    info->position = UserToStylePosition(m->mle_StartSample, a->pi_Periods, styleRate);
    // Moved on before the emotion lookup, so a marker whose name has no emotion in the style
    // returns 1 but still becomes the starting point of the next call.
    position = m->mle_StartSample;
    const int count = static_cast<int>(style->emotions.GetCount());
    POSITION at = style->emotions.FindIndex(EmotionIndexOfName(m->mle_Name, count));
    info->emotion = at ? style->emotions.GetAt(at) : nullptr;
    // isFirst and isLast are set here but not cleared, so the record must come in with both false.
    if (!FindNextMarkerOfType(a, m->mle_StartSample, -1, MT_EMOTION, -1))
        info->isFirst = true;
    MarkerListEntry* next = NextEmotion(a, m->mle_StartSample);
    if (!next)
        info->isLast = true;
    // The last marker gets an empty span, so no object can lie inside it and hasMusic stays false.
    const int32_t from = m->mle_StartSample, to = next ? next->mle_StartSample : m->mle_StartSample;
    info->hasMusic = false;
    if (!varyAll)
        for (SampleInfo* t = modelwalk::FirstTrack(a); t && !info->hasMusic; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                if (!(o->ple_Flags2 & PLE2_COMPOSED_MUSIC) || (o->ple_Flags & PLE_SELECTED))
                    continue;
                // The middle decides: an object from 1000 to 2000 counts only where 1500 lies
                // strictly between the two markers.
                const int32_t middle =
                    o->ple_StartZeit + static_cast<int32_t>((o->ple_EndZeit - o->ple_StartZeit) * 0.5);
                if (middle > from && middle < to) {
                    info->hasMusic = true;
                    break;
                }
            }
    return info->emotion ? 0 : 1;
}

void EmotionLengthForDisplay(double seconds, double* value, unsigned* unitId) {
    // 45 stays 45; 60 becomes 1 with the unit kept for exactly one minute; 90 becomes 1.5 with the
    // unit for other minute values.
    if (seconds < 60) {
        *value = seconds;
        *unitId = 6352;
    } else {
        *value = seconds / 60.0;
        *unitId = std::fabs(seconds - 60.0) < 1e-6 ? 6353 : 6354;
    }
}

void CheckEmotionLength(ProjektInfo* a, const SStyleInfo* s, SECAEmotion* e, int32_t rangeEnd, int32_t& out) {
    if (!a || !s || !e)
        return;
    const int count = s->EmotionCount();
    // Without a name match k stays 0 and the limits of the first emotion apply.
    int k = 0;
    for (int i = 0; i < count; ++i)
        if (!strcasecmp(s->emotions[i].base, e->name)) {
            k = i;
            break;
        }
    if (s->limits[k].minBeats <= 0 || s->limits[k].maxBeats <= 0)
        return;
    const int32_t r = a->pi_Periods;
    const double tempo = s->tempo > 0 ? s->tempo : 90;
    const int64_t m = LimitSamples(s->limits[k].minBeats, tempo, r);
    const int64_t M = LimitSamples(s->limits[k].maxBeats, tempo, r);
    if (m <= 0 || M <= m)
        return;
    const int64_t st = GetRangeStartPos(a);
    // Two seconds in samples; a start closer than that to a neighbouring emotion marker is left
    // alone without a question.
    const int64_t tolerance = static_cast<int64_t>(std::floor(2.0 * r + 0.5));
    MarkerListEntry* P = nullptr;
    // The walk does not stop at a hit, so P ends as the last listed emotion marker at or before
    // the start.
    for (MarkerListEntry* x = CountedListFirst<MarkerListEntry>(a->pi_CursorList); x; x = CountedListNext(x))
        if (x->mle_Type == MT_EMOTION && x->mle_StartSample <= st)
            P = x;
    MarkerListEntry* N = NextEmotion(a, static_cast<int32_t>(st));
    if ((P && std::llabs(st - P->mle_StartSample) < tolerance) ||
        (N && std::llabs(N->mle_StartSample - st) < tolerance))
        return;
    int64_t c = st;
    int64_t pm = -1;
    if (P) {
        // The previous emotion's limits by its name's index, bounded to the style's emotions.
        const int pk = EmotionIndexOfName(P->mle_Name, count);
        pm = LimitSamples(s->limits[pk].minBeats, tempo, r);
        const int64_t pM = LimitSamples(s->limits[pk].maxBeats, tempo, r);
        const int64_t since = st - P->mle_StartSample;
        // With a previous minimum of 352800 samples, a start 200000 after P moves to P + 352800. A
        // start beyond the maximum is pulled back to P plus the maximum.
        if (pm > 0 && since < pm)
            c = P->mle_StartSample + pm;
        else if (pM > 0 && since > pM)
            c = P->mle_StartSample + pM;
    }
    // The new emotion's own minimum wins over the step above: the start moves back until N is m
    // away. If that cuts the previous emotion below its minimum, the start falls onto P itself.
    if (N && N->mle_StartSample - c < m) {
        c = N->mle_StartSample - m;
        if (P && pm > 0 && c - P->mle_StartSample < pm)
            c = P->mle_StartSample;
    }
    int64_t D = -1;
    if (N)
        for (MarkerListEntry* x = CountedListFirst<MarkerListEntry>(a->pi_CursorList); x;
             x = CountedListNext(x))
            if (x->mle_Type == MT_EMOTION)
                D = x->mle_StartSample;
    const int64_t left = static_cast<int64_t>(rangeEnd) - c;
    // The question comes up when the start has to move, or when the range ends after c but less
    // than m beyond it.
    if ((left <= 0 || left >= m) && c == st)
        return;
    double minimum = 0, maximum = 0;
    unsigned minUnit = 0, maxUnit = 0;
    EmotionLengthForDisplay(60.0 / tempo * s->limits[k].minBeats, &minimum, &minUnit);
    EmotionLengthForDisplay(60.0 / tempo * s->limits[k].maxBeats, &maximum, &maxUnit);
    std::string minText = LoadResString(minUnit), maxText = LoadResString(maxUnit);
    char text[512];
    std::snprintf(text, sizeof text, LoadResString(6440), e->caption[0] ? e->caption : e->name, minimum,
                  minText.c_str(), maximum, maxText.c_str());
    if (AskQuestion(text, 1638, 1940, 48)) {
        // N - c can be below m here only when c fell back onto P, so the whole span from P to N is
        // too short. Then the nearer of the two markers is taken, but N only if its position lies
        // before D, the last listed emotion marker.
        if (c == st)
            out = static_cast<int32_t>(st);
        else if (P && N && N->mle_StartSample - c < m)
            out = st - P->mle_StartSample < N->mle_StartSample - st
                      ? P->mle_StartSample
                      : (N->mle_StartSample < D ? N->mle_StartSample : P->mle_StartSample);
        else
            out = static_cast<int32_t>(c);
    } else {
        e->durationAccepted = true;
    }
}
