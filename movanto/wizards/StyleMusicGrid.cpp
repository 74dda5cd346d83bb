// The music's bar and beat grid as the production reads it (the BPM BAR and BPM QUARTER markers of
// a music source, and the attacks of its sound), what cutting clips to bars will cost, and the
// length rule that fits one clip to the music.
#include "wizards/StyleProduction.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The tolerance lets a factor that is 1 but for rounding noise leave positions exactly as they
// are.
bool IsUnit(double x) {
    return std::fabs(x - 1.0) < 1e-6;
}

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The clamp comes before the cast
// because converting an out-of-range double to int32_t is undefined.
int32_t RoundAway(double v) {
    return static_cast<int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

// The callback can't end the walk, so callers that are done early return at once from each further
// call. It must not delete the marker it is given, because the successor is read from that marker
// afterwards.
template <typename F> void ForMarkers(ProjektInfo* source, F&& f) {
    if (!source)
        return;
    for (auto* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m; m = CountedListNext(m))
        f(m);
}

int32_t Snap(StyleRunContext& run, int32_t position) {
    return SnapPositionToGrid(run.arrangement, position, 0.5, 6);
}

// The nearest marker of the kind to the target within [from, to] (to -1: open), the first in list
// order on a tie; -1 when none. Positions already scaled.
int32_t NearestOfKind(ProjektInfo* source, int32_t kind, int32_t target, int32_t from, int32_t to,
                      int64_t* distance) {
    int32_t best = -1;
    int64_t bestDistance = INT64_MAX;
    ForMarkers(source, [&](MarkerListEntry* m) {
        if (m->mle_Type != kind || m->mle_StartSample < from || (to != -1 && m->mle_StartSample > to))
            return;
        // The difference is taken in 64 bits, as two distant 32-bit positions could overflow. The
        // strict comparison below keeps the first marker on a tie.
        const int64_t d = std::llabs(int64_t{m->mle_StartSample} - target);
        if (d < bestDistance) {
            bestDistance = d;
            best = m->mle_StartSample;
        }
    });
    if (distance)
        *distance = bestDistance;
    return best;
}

} // namespace

// Converts a source position taken from the timeline into the scale in which markers and attacks
// are stored. With a factor of 1.25, 48000 becomes 60000, and UnscaleByFactor leads back to 48000.
int32_t ScaleByFactor(int32_t v, double x) {
    return IsUnit(x) ? v : RoundAway(v * x);
}

int32_t UnscaleByFactor(int32_t v, double x) {
    return IsUnit(x) || x == 0.0 ? v : RoundAway(v / x);
}

// Any unusable factor, as well as a null object, becomes 1.0, so the callers can multiply and
// divide by the result.
double MusicStretchFactor(const PlayListEntry* music) {
    const double x = music ? GetPLETSPSFactor(music, 1024, nullptr) : 1.0;
    return std::isfinite(x) && x > 0.0 ? x : 1.0;
}

// A plain shift without stretch; the factor is applied separately by ScaleByFactor. An object at
// 1000 whose source starts at 200 maps timeline 1500 to sample 700, and SamplePosToTimelinePos
// reverses this.
int32_t TimelinePosToSamplePos(const PlayListEntry* o, int32_t t) {
    return o ? o->ple_StartSample + t - o->ple_StartZeit : t;
}

int32_t SamplePosToTimelinePos(const PlayListEntry* o, int32_t s) {
    return o ? o->ple_StartZeit + s - o->ple_StartSample : s;
}

// Rounded up so that the result is never shorter than a real frame: 48000 samples at 29.97 frames
// per second give 1602. Without a usable frame rate, 25 is taken.
int32_t OneFrame(const StyleRunContext& run) {
    const double fps =
        run.arrangement && run.arrangement->pi_FrameRate > 0.0 ? run.arrangement->pi_FrameRate : 25.0;
    return static_cast<int32_t>(std::ceil(run.oneSecond / fps));
}

// Takes and returns unscaled source positions; the scaling happens around the attack search. A
// result of -1 means there is none and is not scaled back.
int32_t NextBeat(PlayListEntry* music, int32_t position, double x) {
    const int32_t at = FindNextAttack(music, ScaleByFactor(position, x));
    return at < 0 ? -1 : UnscaleByFactor(at, x);
}

int32_t PrevBeat(PlayListEntry* music, int32_t position, double x) {
    const int32_t at = FindPrevAttack(music, ScaleByFactor(position, x));
    return at < 0 ? -1 : UnscaleByFactor(at, x);
}

// Positions go in and come out unscaled, and an empty range gives -1. A bar is preferred, but a
// beat is still returned when the range holds no bar, even with allowBeats off.
int32_t NearestBpmMarker(ProjektInfo* source, int32_t target, int32_t from, int32_t to, bool allowBeats,
                         double x) {
    if (!source || (to != -1 && from >= to))
        return -1;
    const int32_t t = ScaleByFactor(target, x), f = ScaleByFactor(from, x);
    const int32_t e = to == -1 ? -1 : ScaleByFactor(to, x);
    int64_t barDistance = 0, beatDistance = 0;
    const int32_t bar = NearestOfKind(source, MT_BPM_BAR, t, f, e, &barDistance);
    const int32_t beat = NearestOfKind(source, MT_BPM_QUARTER, t, f, e, &beatDistance);
    int32_t found = bar;
    // For target 1000 with a bar at 1100 and a beat at 950, allowBeats picks 950 and otherwise
    // 1100 is taken. At equal distance allowBeats favours the beat.
    if (bar < 0 || (allowBeats && beat >= 0 && beatDistance <= barDistance))
        found = beat;
    return found < 0 ? -1 : UnscaleByFactor(found, x);
}

// Counts from 1 with both range ends included, and a kind of -1 counts bars and quarters together.
// Counting follows the marker list, so it is the n-th in time only if the list is sorted by
// position.
int32_t NthBpmMarker(ProjektInfo* source, int32_t from, int32_t to, int32_t n, int32_t kind, double x) {
    if (!source || n <= 0)
        return -1;
    const int32_t f = ScaleByFactor(from, x);
    const int32_t e = to == -1 ? -1 : ScaleByFactor(to, x);
    int32_t seen = 0, found = -1;
    ForMarkers(source, [&](MarkerListEntry* m) {
        if (found >= 0 || m->mle_StartSample < f || (e != -1 && m->mle_StartSample > e))
            return;
        const bool grid = m->mle_Type == MT_BPM_BAR || m->mle_Type == MT_BPM_QUARTER;
        if ((kind == -1 && grid) || m->mle_Type == kind)
            if (++seen == n)
                found = m->mle_StartSample;
    });
    return found < 0 ? -1 : UnscaleByFactor(found, x);
}

// Counts the quarter markers listed between the first two bar markers; the bar marker itself is
// not counted. Fewer than two bars give 0, since the bar is then not closed.
int32_t GetBeatsPerBar(ProjektInfo* source) {
    int32_t bars = 0, beats = 0;
    ForMarkers(source, [&](MarkerListEntry* m) {
        if (bars >= 2)
            return;
        if (m->mle_Type == MT_BPM_BAR)
            ++bars;
        else if (m->mle_Type == MT_BPM_QUARTER && bars == 1)
            ++beats;
    });
    return bars >= 2 ? beats : 0;
}

bool HasBarGrid(ProjektInfo* source) {
    bool bar = false, beat = false;
    ForMarkers(source, [&](MarkerListEntry* m) {
        bar |= m->mle_Type == MT_BPM_BAR;
        beat |= m->mle_Type == MT_BPM_QUARTER;
    });
    return bar && beat;
}

// Returns the bar length in unscaled samples, -1 without a source, and two seconds when fewer than
// two bar markers exist.
int32_t GetAverageBarLength(StyleRunContext& run, PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return -1;
    double mean = 0.0;
    int32_t previous = -1;
    bool any = false;
    ForMarkers(object->ple_PI, [&](MarkerListEntry* m) {
        if (m->mle_Type != MT_BPM_BAR)
            return;
        if (previous >= 0) {
            const double d = m->mle_StartSample - previous;
            // Each new gap is averaged with the mean so far, so later bars weigh more: gaps of
            // 100, 100 and 200 give 150.
            mean = any ? (mean + d) / 2.0 : d;
            any = true;
        }
        previous = m->mle_StartSample;
    });
    if (!any)
        return 2 * run.oneSecond;
    return UnscaleByFactor(static_cast<int32_t>(mean), MusicStretchFactor(object));
}

// Estimates how much video length will be lost when the clips under this music object are cut to
// its bars. Nothing is changed; CheckMusicLength subtracts the sum from the expected movie length.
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
    const double x = MusicStretchFactor(music);
    int64_t loss = 0;
    for (PlayListEntry* c = GetMaterialObjectAt(run.arrangement, music->ple_StartZeit);
         c && c->ple_StartZeit < music->ple_EndZeit; c = NextMaterialObject(c)) {
        if (!(StyleKindOf(c) & WIZ_KIND_VIDEO))
            continue;
        const int32_t n = ObjectLength(c);
        // With no bar count given, each clip longer than one bar is assumed to lose half a bar on
        // average.
        if (bars->ve_MinLength == -1) {
            if (n > B)
                loss += B / 2;
            continue;
        }
        // ve_MinLength counts bars here, not samples. With 2 bars of 100 each, a clip of 250 loses
        // the 50 beyond the last full span of 200.
        const int64_t span = static_cast<int64_t>(bars->ve_MinLength) * B;
        if (n >= span) {
            loss += n % span;
            continue;
        }
        // Back from the clip's end to the nearest bar inside it, else a beat, else an attack.
        const int32_t from = TimelinePosToSamplePos(music, std::max(c->ple_StartZeit, music->ple_StartZeit));
        // Both ends are limited to the stretch shared by clip and music, because the markers only
        // say something about that part.
        const int32_t end = TimelinePosToSamplePos(music, std::min(c->ple_EndZeit, music->ple_EndZeit));
        int32_t back = -1;
        for (int32_t kind : {static_cast<int32_t>(MT_BPM_BAR), static_cast<int32_t>(MT_BPM_QUARTER)}) {
            if (back >= 0)
                break;
            const int32_t f = ScaleByFactor(from, x), e = ScaleByFactor(end, x);
            ForMarkers(music->ple_PI, [&](MarkerListEntry* m) {
                // The largest hit is kept, so the result doesn't depend on the order of the
                // markers. One exactly on the clip's start is left out, as cutting there would
                // leave nothing.
                if (m->mle_Type == kind && m->mle_StartSample > f && m->mle_StartSample <= e)
                    back = std::max(back, UnscaleByFactor(m->mle_StartSample, x));
            });
        }
        if (back < 0) {
            const int32_t p = PrevBeat(music, end, x);
            if (p > from)
                back = p;
        }
        if (back >= 0)
            loss += end - back;
    }
    // The sum is kept in 64 bits and capped here, so many long clips can't wrap it to a negative
    // loss.
    return static_cast<int32_t>(std::min<int64_t>(loss, INT32_MAX));
}

// Sets the length by moving the end edge. It returns true when the clip already has that length;
// video is refused unless alsoVideo is set.
bool SetClipLength(StyleRunContext& run, PlayListEntry* clip, int32_t length, bool alsoVideo) {
    if (!clip || length <= 0)
        return false;
    const bool video = (StyleKindOf(clip) & WIZ_KIND_VIDEO) != 0;
    if (video && !alsoVideo)
        return false;
    const int32_t delta = clip->ple_StartZeit + length - clip->ple_EndZeit;
    if (delta == 0)
        return true;
    if (delta < 0)
        return TrimClipEnd(run, clip, length) > 0;
    int32_t allowed = delta;
    if (video)
        ClampEndEdgeDelta(clip, &allowed);
    // Video can't grow past what ClampEndEdgeDelta allows. A partial extension is refused before
    // anything has been moved, so the arrangement stays as it was.
    if (allowed != delta)
        return false;
    const int32_t oldEnd = clip->ple_EndZeit;
    // The sound partner is looked up while both objects still have their old edges, and the
    // following objects are shifted to make room before the clip grows.
    PlayListEntry* sound = FindSoundPartner(run.arrangement, clip);
    ShiftObjectsFrom(run, oldEnd, delta);
    for (PlayListEntry* o : {clip, sound}) {
        // The sound grows only if it ended together with the clip; one with its own end keeps it.
        if (!o || (o == sound && o->ple_EndZeit != oldEnd))
            continue;
        o->ple_EndZeit += delta;
        o->ple_EndSample += delta;
        o->ple_TempEndZeit = o->ple_EndZeit;
    }
    return true;
}

// Splits only in the first half of the clip: from 0 to 100, position 49 passes and 50 is refused.
bool SplitVideoAtBeat(StyleRunContext& run, PlayListEntry* object, int32_t position) {
    if (!object || !(StyleKindOf(object) & WIZ_KIND_VIDEO) || !run.recogniseScenes ||
        !FindTrackOfObjectIn(run.arrangement, object))
        return false;
    if (position >= object->ple_EndZeit - ObjectLength(object) / 2)
        return false;
    return SplitClipAndSound(run, object, position) != nullptr;
}

// The factor by which the clips not yet fitted must be scaled so that the movie fills the music.
// With a total of 200, of which 50 are fitted, overlaps of 10, no combis and music of 170, it is
// (170 + 10 - 50) / 150, about 0.87.
double GetMusicFitRatio(StyleRunContext& run, int32_t musicLength) {
    int64_t n = 0, S = 0, k = 0, O = 0, S2 = 0;
    PlayListEntry* previous = nullptr;
    for (PlayListEntry* c = GetFirstMaterialObject(run.arrangement); c; c = NextMaterialObject(c)) {
        ++n;
        S += ObjectLength(c);
        if (c->ple_WizardFlags & WIZ_COMBI)
            ++k;
        if (c->ple_WizardFlags & WIZ_FITTED)
            S2 += ObjectLength(c);
        if (previous && previous->ple_EndZeit > c->ple_StartZeit)
            O += previous->ple_EndZeit - c->ple_StartZeit;
        previous = c;
    }
    // When everything is fitted there is nothing left to scale, and the division below would be by
    // zero.
    if (S - S2 <= 0)
        return 0.0;
    const double c = GetAverageEntryMinLength(run.style, STYLE_TYPE_COMBI, 0, run.oneSecond);
    const double share = static_cast<double>(O) / static_cast<double>(std::max<int64_t>(n, 1));
    // Each combi takes its average minimum length, less the average overlap per object, out of the
    // music before the rest is shared.
    const double usable = std::trunc(musicLength - (c * k - share * k));
    return (usable + O - S2) / static_cast<double>(S - S2);
}

// Chooses an end for one clip that falls on a bar, beat or attack of the music under it.
// WIZ_FITTED makes sure that each object is handled once.
void FitObjectLengthToMusic(StyleRunContext& run, PlayListEntry* object, const VideoStyleEffect* entry) {
    if (!object || (object->ple_WizardFlags & WIZ_FITTED) || run.musicState == STYLE_MUSIC_NONE)
        return;
    const bool video = (StyleKindOf(object) & WIZ_KIND_VIDEO) != 0;
    const int32_t start = object->ple_StartZeit;
    int32_t b = std::max(entry && entry->ve_MinLength != -1 ? entry->ve_MinLength : 0, run.oneSecond);
    const int32_t a = entry ? entry->ve_MaxLength : -1;
    const int32_t s = GetTransitionOverlap(run, entry, object);
    int32_t overlaps = 0;
    if (PlayListEntry* p = modelwalk::PrevObject(object); p && p->ple_EndZeit > start)
        overlaps += p->ple_EndZeit - start;
    if (PlayListEntry* nx = NextMaterialObject(object); nx && object->ple_EndZeit > nx->ple_StartZeit)
        overlaps += object->ple_EndZeit - nx->ple_StartZeit;
    // The clip must be at least as long as its overlaps with both neighbours, or the two
    // transitions would run into each other.
    b = std::max(b, overlaps);

    const int32_t M = GetMusicLength(run);
    int64_t f = ObjectLength(object);
    if (run.musicState == STYLE_MUSIC_MATCH && run.musicFitMode == 3 && M > 0) {
        const double r = GetMusicFitRatio(run, M);
        // Only the part up to ple_TempEndZeit is scaled and the rest is added unchanged. With a
        // part of 100, a length of 120 and a ratio of 0.8, the result is 100.
        const int64_t o = std::max(0, object->ple_TempEndZeit - start);
        f = std::max<int64_t>(std::llround(o * r) + (ObjectLength(object) - o), OneFrame(run));
    }
    // The minimum is applied before the maximum, so the maximum wins if the two conflict.
    f = std::max<int64_t>(f, b);
    if (a != -1)
        f = std::min<int64_t>(f, a);
    // The musical end lies ahead of the clip's real end by the transition overlap s, which is
    // added back when the length is set.
    int64_t F = start + f - s;
    if (video)
        F = std::min<int64_t>(F, object->ple_EndZeit);

    PlayListEntry* h = nullptr;
    if (start < int64_t{run.materialStart} + M) {
        for (PlayListEntry* m = GetFirstMusicObject(run.arrangement); m; m = modelwalk::NextObject(m)) {
            if (!(m->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI)))
                break;
            // The music must reach from the clip's start to F, or begin after that start and no
            // later than F. The walk goes on after a hit, so in a crossfade the later object is
            // taken.
            if (m->ple_StartZeit <= F && start < m->ple_EndZeit &&
                (start < m->ple_StartZeit || m->ple_EndZeit >= F))
                h = m;
        }
    } else {
        PlayListEntry* last = GetLastMusicObject(run.arrangement);
        // The clip starts beyond the music, so files are appended until the music outlasts it. The
        // guard limits this if the appended files don't get that far.
        for (int guard = 0; guard < 1000 && (!last || last->ple_EndZeit <= object->ple_EndZeit); ++guard) {
            last = AppendNextAudioFile(run);
            if (!last || ObjectLength(last) <= 0)
                break;
            h = last;
        }
        if (!last)
            h = nullptr;
        if (h) {
            if (run.musicState == STYLE_MUSIC_MATCH)
                if (PlayListEntry* lm = GetLastMaterialObject(run.arrangement)) {
                    const int64_t d = int64_t{lm->ple_EndZeit} - h->ple_StartZeit;
                    // Mode 3, which scales the clips by ratio, is chosen when the file is at most
                    // 1.4 times as long as the material over it. A file of 100 over 80 gives 3,
                    // over 60 gives 2.
                    run.musicFitMode = (d <= 0 || 1.4 * static_cast<double>(d) >= ObjectLength(h)) ? 3 : 2;
                }
            h->ple_WizardFlags |= WIZ_MATERIAL;
        }
    }

    if (h && (run.runFlags & STYLE_RUN_BAR_CUT)) {
        F = std::clamp<int64_t>(F, h->ple_StartZeit, h->ple_EndZeit);
        const double x = MusicStretchFactor(h);
        // The search range is kept in source positions of the music: from the shortest permitted
        // clip to the longest, and for video no further than its present end.
        const int32_t lower = TimelinePosToSamplePos(h, std::max<int32_t>(h->ple_StartZeit, start + b - s));
        int32_t upperTimeline = video ? std::min(object->ple_EndZeit, h->ple_EndZeit) : h->ple_EndZeit;
        if (!video && a != -1)
            upperTimeline = std::min(upperTimeline, start + a - s);
        const int32_t upper = TimelinePosToSamplePos(h, upperTimeline);
        const int32_t target = TimelinePosToSamplePos(h, static_cast<int32_t>(F));
        int32_t D = NearestBpmMarker(h->ple_PI, target, lower, upper, false, x);
        // No bar or beat lies in the range, so the nearest attack inside it is tried, the later
        // one on a tie.
        if (D < 0) {
            int32_t next = NextBeat(h, target, x), prev = PrevBeat(h, target, x);
            if (next > upper)
                next = -1;
            if (prev >= 0 && prev < lower)
                prev = -1;
            if (next >= 0 && prev >= 0)
                D = (next - target <= target - prev) ? next : prev;
            else
                D = next >= 0 ? next : prev;
        }
        if (D >= 0) {
            // The overlap is added back before snapping, so it is the clip's real end that lands
            // on the grid.
            SetClipLength(run, object, Snap(run, SamplePosToTimelinePos(h, D) + s) - start, true);
            object->ple_WizardFlags |= WIZ_FITTED;
            return;
        }
    }
    if (run.musicState == STYLE_MUSIC_MATCH) {
        const int32_t e = Snap(run, static_cast<int32_t>(s + F));
        if (!video || e - start < ObjectLength(object))
            SetClipLength(run, object, e - start, false);
    }
    // The flag is set even if the length did not change. Later calls then leave the clip alone,
    // and GetMusicFitRatio counts its length as fixed.
    object->ple_WizardFlags |= WIZ_FITTED;
}
