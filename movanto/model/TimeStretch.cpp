// Stretched and original source positions of objects and their consistency.
#include "model/TimeStretch.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "model/ObjectList.h"
#include "model/ObjectListInternal.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kFactorTolerance = 1e-6;
// Errors go to the program-wide log at the highest severity.
constexpr int32_t kErrorSeverity = LOGGER_MAX_LEVEL;
// The range of originals of one stretched position spans about F values; the walks that trim
// it never need more than a few steps, this only bounds them for absurd factors.
constexpr int kMaxTrimSteps = 1024;

// A factor that is not a positive finite number cannot stretch anything: it counts as 1.
bool IsUsableFactor(double factor) {
    return std::isfinite(factor) && factor > 0.0;
}

} // namespace

// Unusable factors land here too, so NaN, infinity, zero and negative values all count as 1.
// StretchedPosition relies on this test to keep them out of its division.
bool FactorIsOne(double factor) {
    return !IsUsableFactor(factor) || DoublesNearlyEqual(factor, 1.0, kFactorTolerance);
}

// Divides by F, so a factor above 1 shortens: original 1000 at F 2 becomes 500. The endless marker
// is returned as it is, because dividing it would turn it into an ordinary position.
int32_t StretchedPosition(int32_t original, double factor) {
    if (FactorIsOne(factor) || original == ENDLESS_LOOP_END)
        return original;
    return RoundToInt(static_cast<double>(original) / factor, SNAP_ROUND_NEAREST);
}

// Inverts the rounding of StretchedPosition: gives the lowest and highest original that belong to
// one stretched position. At F 2.5, stretched 10 gives 24..26, since 24 / 2.5 = 9.6 and 26 / 2.5 =
// 10.4 both round to 10.
void OriginalRange(int32_t stretched, double factor, int32_t* lo, int32_t* hi) {
    int32_t l = stretched, h = stretched;
    // Position 0 belongs to original 0 alone, although at F 2.5 an original of 1 would also round
    // to 0.
    if (stretched != 0 && !FactorIsOne(factor)) {
        l = RoundToInt((static_cast<double>(stretched) - 0.5) * factor, SNAP_ROUND_NEAREST);
        h = RoundToInt((static_cast<double>(stretched) + 0.5) * factor, SNAP_ROUND_NEAREST);
        // The rounded limits can lie one step outside. At F 1.5, stretched 10 starts as 14..16,
        // but 14 stretches to 9 and 16 to 11, so both walks end at 15. The l < h guard keeps at
        // least one value even when no original hits the position, as can happen for F below 1:
        // stretched 11 at F 0.5 leaves 6.
        for (int i = 0; i < kMaxTrimSteps && l < h && StretchedPosition(l, factor) != stretched; ++i)
            ++l;
        for (int i = 0; i < kMaxTrimSteps && h > l && StretchedPosition(h, factor) != stretched; ++i)
            --h;
    }
    if (lo)
        *lo = l;
    if (hi)
        *hi = h;
}

bool IsConsistentPosition(int32_t original, int32_t stretched, double factor) {
    // An endless end matches only an endless original and must be settled before the range
    // arithmetic, which would scale the marker like a position.
    if (stretched == ENDLESS_LOOP_END)
        return original == ENDLESS_LOOP_END;
    int32_t lo, hi;
    OriginalRange(stretched, factor, &lo, &hi);
    return original >= lo && original <= hi;
}

// Above 1 several originals share one stretched position, so ChooseOriginal picks among them
// within the bounds. Below 1 a plain multiplication is enough: stretched 1000 at F 0.5 gives 500.
// The bounds, frame rate and preferStart therefore matter only for F above 1.
int32_t OriginalFromStretched(int32_t stretched, double factor, int32_t min, int32_t max, double frameRate,
                              int32_t sampleRate, bool preferStart) {
    if (FactorIsOne(factor) || stretched <= 0)
        return stretched;
    if (factor > 1.0)
        return ChooseOriginal(stretched, factor, min, max, frameRate, sampleRate, preferStart);
    return RoundToInt(factor * static_cast<double>(stretched), SNAP_ROUND_NEAREST);
}

// Cuts the range of possible originals down to min..max and picks one value from what is left. A
// range wholly outside the bounds yields the nearer bound, even though that value no longer
// stretches to the given position: 24..26 with a max of 20 gives 20.
int32_t ChooseOriginal(int32_t stretched, double factor, int32_t min, int32_t max, double frameRate,
                       int32_t sampleRate, bool preferStart) {
    int32_t lo, hi;
    OriginalRange(stretched, factor, &lo, &hi);
    if (lo > max)
        return max;
    if (hi < min)
        return min;
    if (lo < min)
        lo = min;
    if (hi > max)
        hi = max;
    if (lo >= hi)
        return lo;
    // The difference is taken in 64 bits so that distant limits cannot overflow. The middle of
    // 24..26 is 25.
    const int32_t middle = static_cast<int32_t>(lo + (static_cast<int64_t>(hi) - lo) / 2);
    // Written as a negation so that a NaN frame rate also takes the middle.
    if (!(frameRate > 0.0))
        return middle;
    // Rounding inwards, up from lo and down from hi, looks for frame boundaries inside the range.
    // When last falls before first, no boundary lies within it and the middle is used.
    const int32_t first = SnapSamplePosToFrame(sampleRate, lo, frameRate, SNAP_ROUND_UP);
    const int32_t last = SnapSamplePosToFrame(sampleRate, hi, frameRate, SNAP_ROUND_DOWN);
    if (last >= first) {
        const int32_t chosen = preferStart ? first : last;
        if (chosen != -1)
            return chosen;
    }
    return middle;
}

int32_t OriginalForObjectPosition(int32_t stretched, double factor, int32_t min, int32_t max,
                                  const PlayListEntry* object, const ProjektInfo* arrangement,
                                  bool preferStart) {
    (void)arrangement;
    (void)preferStart;
    if (!object)
        return -1;
    // The frame-exact choice needs the stream information of the video's media reader, which
    // comes with the media import; without it every object takes the reader-less form.
    return OriginalFromStretched(stretched, factor, min, max, 0.0, 0, true);
}

int32_t GetObjectMediaLength(const PlayListEntry* object) {
    const SampleInfo* s = object ? object->ple_Sample : nullptr;
    if (!s)
        return ENDLESS_LOOP_END;
    // A channel count of zero or less counts as one, which keeps the division defined. A size of
    // 96000 over 2 channels gives 48000.
    const int64_t channels = s->si_Channels > 0 ? s->si_Channels : 1;
    const int64_t length = s->si_Size / channels;
    if (length < 0)
        return 0;
    // The cap equals ENDLESS_LOOP_END, so a length cut here cannot be told from an endless one.
    return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
}

// Collects the span in which a re-derived original may lie: first the whole media, then the loop,
// then the object's own originals where they still agree with their stretched values. A null
// object gives 0..0.
void GetOriginalBounds(const PlayListEntry* object, double factor, int32_t* min, int32_t* max) {
    int32_t lo = 0, hi = 0;
    if (object) {
        hi = GetObjectMediaLength(object);
        // A looping object may run past the end of its media, so its upper bound is left open.
        // Otherwise a loop range narrows the bounds only when it is not empty.
        if (object->ple_Flags & PLE_LOOPING) {
            hi = ENDLESS_LOOP_END;
        } else if (object->ple_OrigLoopEnd > object->ple_OrigLoopStart) {
            lo = object->ple_OrigLoopStart;
            hi = object->ple_OrigLoopEnd;
        }
        // An original that still fits becomes the bound for the other end. The one being
        // re-derived normally fails this test, so its side keeps the media or loop bound.
        if (IsConsistentPosition(object->ple_OrigStartSample, object->ple_StartSample, factor))
            lo = object->ple_OrigStartSample;
        if (IsConsistentPosition(object->ple_OrigEndSample, object->ple_EndSample, factor))
            hi = object->ple_OrigEndSample;
    }
    if (min)
        *min = lo;
    if (max)
        *max = hi;
}

void DeriveOrigLoopStart(PlayListEntry* object, double factor, const ProjektInfo* arrangement) {
    if (!object)
        return;
    object->ple_OrigLoopStart = OriginalForObjectPosition(
        object->ple_LoopStart, factor, 0, GetObjectMediaLength(object), object, arrangement, false);
}

void DeriveOrigLoopEnd(PlayListEntry* object, double factor, const ProjektInfo* arrangement) {
    if (!object)
        return;
    // The endless marker is copied across, never scaled.
    if (object->ple_LoopEnd == ENDLESS_LOOP_END) {
        object->ple_OrigLoopEnd = ENDLESS_LOOP_END;
        return;
    }
    object->ple_OrigLoopEnd = OriginalForObjectPosition(
        object->ple_LoopEnd, factor, 0, GetObjectMediaLength(object), object, arrangement, true);
}

void DeriveOrigStart(PlayListEntry* object, double factor, const ProjektInfo* arrangement) {
    if (!object)
        return;
    int32_t lo, hi;
    GetOriginalBounds(object, factor, &lo, &hi);
    // Keeps one source sample for an object that is not empty. With an upper bound of 24 at F 2.5,
    // stretched start 10 would get 24 and meet the end; lowered to 23, it gets 23.
    if (object->ple_EndSample > object->ple_StartSample && hi > lo)
        --hi;
    object->ple_OrigStartSample =
        OriginalForObjectPosition(object->ple_StartSample, factor, lo, hi, object, arrangement, false);
}

void DeriveOrigEnd(PlayListEntry* object, double factor, const ProjektInfo* arrangement) {
    if (!object)
        return;
    int32_t lo, hi;
    GetOriginalBounds(object, factor, &lo, &hi);
    // The mirror of the step in DeriveOrigStart: the end must lie at least one sample behind the
    // lower bound, which may be the start derived just before.
    if (object->ple_EndSample > object->ple_StartSample && lo < hi)
        ++lo;
    object->ple_OrigEndSample =
        OriginalForObjectPosition(object->ple_EndSample, factor, lo, hi, object, arrangement, true);
}

// Takes the stretched values as given and re-derives only originals that disagree. An original of
// 24 for stretched 10 at F 2.5 stays 24 instead of moving to the middle, 25, so repeated calls do
// not shift it. True means the check ran, not that nothing changed.
bool CheckStretchConsistency(const ProjektInfo* arrangement, PlayListEntry* object, double factor) {
    if (!object || !arrangement)
        return false;
    // The loop originals come first because GetOriginalBounds reads them when start and end are
    // derived.
    if (!IsConsistentPosition(object->ple_OrigLoopStart, object->ple_LoopStart, factor))
        DeriveOrigLoopStart(object, factor, arrangement);
    if (object->ple_LoopEnd == ENDLESS_LOOP_END)
        object->ple_OrigLoopEnd = ENDLESS_LOOP_END;
    else if (!IsConsistentPosition(object->ple_OrigLoopEnd, object->ple_LoopEnd, factor))
        DeriveOrigLoopEnd(object, factor, arrangement);
    if (!IsConsistentPosition(object->ple_OrigStartSample, object->ple_StartSample, factor))
        DeriveOrigStart(object, factor, arrangement);
    if (!IsConsistentPosition(object->ple_OrigEndSample, object->ple_EndSample, factor))
        DeriveOrigEnd(object, factor, arrangement);
    return true;
}

// Only logs and changes nothing, unlike CheckStretchConsistency. True means all four pairs agree;
// a null object gives false without a log entry. The file, line and text go into the heading of
// the report.
bool ReportStretchInconsistency(const PlayListEntry* object, double factor, const char* file, int32_t line,
                                const char* text) {
    if (!object)
        return false;
    // Each pair carries both formats because the expected value is a whole number when F counts as
    // 1 and usually a fraction otherwise.
    struct Pair {
        int32_t original, stretched;
        LogFormat<int32_t, double> fractional; // the "%g" form
        LogFormat<int32_t, int32_t> whole;     // the "%ld" form
    };
    const Pair pairs[] = {
        {object->ple_OrigLoopStart, object->ple_LoopStart,
         "\tOriginalLoopStart = %ld should equal TimeFactor * LoopStart = %g\n",
         "\tOriginalLoopStart = %ld should equal TimeFactor * LoopStart = %ld\n"},
        {object->ple_OrigLoopEnd, object->ple_LoopEnd,
         "\tOriginalLoopEnd = %ld should equal TimeFactor * LoopEnd = %g\n",
         "\tOriginalLoopEnd = %ld should equal TimeFactor * LoopEnd = %ld\n"},
        {object->ple_OrigStartSample, object->ple_StartSample,
         "\tOriginalStartSample = %ld should equal TimeFactor * StartSample = %g\n",
         "\tOriginalStartSample = %ld should equal TimeFactor * StartSample = %ld\n"},
        {object->ple_OrigEndSample, object->ple_EndSample,
         "\tOriginalEndSample = %ld should equal TimeFactor * EndSample = %g\n",
         "\tOriginalEndSample = %ld should equal TimeFactor * EndSample = %ld\n"},
    };
    bool consistent = true;
    for (const Pair& p : pairs)
        consistent = consistent && IsConsistentPosition(p.original, p.stretched, factor);
    if (consistent)
        return true;

    const bool whole = FactorIsOne(factor) || factor == 0.0;
    // Uses 1 in place of an unusable factor, so the division for originalSpan below stays defined.
    const double f = whole ? 1.0 : factor;
    GlobalLogPrintf(
        kErrorSeverity,
        "%s(%ld) %s - ERROR original variables not consistent with stretched variables for PLE %s:\n",
        file ? file : "", line, text ? text : "", object->ple_Name);
    for (const Pair& p : pairs) {
        if (IsConsistentPosition(p.original, p.stretched, factor))
            continue;
        if (whole)
            GlobalLogPrintf(kErrorSeverity, p.whole, p.original, p.stretched);
        else
            GlobalLogPrintf(kErrorSeverity, p.fractional, p.original, f * p.stretched);
    }
    // Compares the length on the timeline with the stretched source length, and then the original
    // length with the timeline. The two answers select one of four verdicts.
    const int32_t timeline = object->ple_EndZeit - object->ple_StartZeit;
    const int32_t span = object->ple_EndSample - object->ple_StartSample;
    const double originalSpan =
        (static_cast<double>(object->ple_OrigEndSample) - object->ple_OrigStartSample) / f;
    const bool originalFits =
        IsConsistentPosition(object->ple_OrigEndSample - object->ple_OrigStartSample, timeline, factor);
    // With F 2, a timeline of 500, samples 0..500 and originals 100..1100, both lengths fit and
    // only the positions differ, so the verdict is an offset.
    const char* verdict = timeline == span ? (originalFits ? " -> originals offset from stretched variables\n"
                                                           : " -> originals not set correctly\n")
                                           : (originalFits ? " -> stretched variables not set correctly\n"
                                                           : " -> totally inconsistent\n");
    if (whole)
        GlobalLogPrintf(kErrorSeverity,
                        "\t\tEndZeit - StartZeit = %ld, EndSample - StartSample = %ld, (OriginalEndSample - "
                        "OriginalStartSample) / TimeFactor = %ld%s",
                        timeline, span, RoundToInt(originalSpan, SNAP_ROUND_NEAREST), verdict);
    else
        GlobalLogPrintf(kErrorSeverity,
                        "\t\tEndZeit - StartZeit = %ld, EndSample - StartSample = %ld, (OriginalEndSample - "
                        "OriginalStartSample) / TimeFactor = %g%s",
                        timeline, span, originalSpan, verdict);
    return false;
}

// Without either flag the position comes back unchanged and no factor is fetched. With both set,
// the pitch factor wins.
int32_t StretchedSourcePosition(const PlayListEntry* object, int32_t position, uint32_t flags) {
    if (!object || !(flags & (STRETCH_BY_PITCH_FACTOR | STRETCH_BY_TEMPO_FACTOR)))
        return position;
    const int32_t mode = (flags & STRETCH_BY_PITCH_FACTOR) ? TSPS_FACTOR_PITCH : TSPS_FACTOR_TEMPO;
    return StretchedPosition(position, GetPLETSPSFactor(object, mode, nullptr));
}

// Computed afresh from the original start, not read from ple_StartSample, so it follows the factor
// chosen by the flags.
int32_t StretchedSourceStart(const PlayListEntry* object, uint32_t flags) {
    return object ? StretchedSourcePosition(object, object->ple_OrigStartSample, flags) : 0;
}

int32_t StretchedSourceEnd(const PlayListEntry* object, uint32_t flags) {
    return object ? StretchedSourcePosition(object, object->ple_OrigEndSample, flags) : 0;
}

int32_t StretchedSourceLength(const PlayListEntry* object, uint32_t flags) {
    return objectlist::Clamp32(static_cast<int64_t>(StretchedSourceEnd(object, flags)) -
                               StretchedSourceStart(object, flags));
}
