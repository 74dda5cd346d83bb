// The bar stage: with background music and a bar-cut entry the cuts of the movie fall on the
// music's bars and beats; clips become a number of bars long, or end on a beat, and with a picture
// burst entry bursts of pictures, one a beat, are laid at chosen bar points.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/ArrangementEditing.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCopies.h"
#include "titles/Transitions.h"

#include <algorithm>

#define IDS_STYLE_FITTING_BARS 3982

namespace {

// Pictures inserted by this stage carry WIZ_COMBI instead of WIZ_MATERIAL and belong to the walk
// as well. Null gives false, which ends the loops.
bool InMaterialWalk(const PlayListEntry* o) {
    return o && (o->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI));
}

bool IsVideo(const PlayListEntry* o) {
    return (StyleKindOf(o) & WIZ_KIND_VIDEO) != 0;
}

int32_t SnapEnd(StyleRunContext& run, int32_t position) {
    return SnapPositionToGrid(run.arrangement, position, 0.5, 6);
}

} // namespace

// The way for music without a bar grid: each clip's end moves to a beat near it, until the music,
// the clips or the run ends.
bool ShortenToBeats(StyleRunContext& run, PlayListEntry* music, int32_t beat, VideoStyleEffect* entry) {
    if (!music)
        return false;
    const double x = MusicStretchFactor(music);
    bool changed = false;
    PlayListEntry* clip = GetMaterialObjectAt(run.arrangement, music->ple_StartZeit);
    while (clip && InMaterialWalk(clip) && clip->ple_EndZeit <= music->ple_EndZeit && !run.Cancelled()) {
        const int32_t r = TimelinePosToSamplePos(music, clip->ple_EndZeit);
        const int32_t next = NextBeat(music, r, x), prev = PrevBeat(music, r, x);
        int32_t chosen = prev;
        // A picture may also grow, so it takes the nearer beat, and the later one when both are
        // equally far. A video takes the earlier one. With an end at 1000 and beats at 900 and
        // 1050, the picture ends at 1050 and the video at 900.
        if (!IsVideo(clip)) {
            if (next >= 0 && (prev < 0 || next - r <= r - prev))
                chosen = next;
        }
        if (chosen >= 0) {
            // The overlap of the transition is added to the beat's position, so the clip runs past
            // the beat by that much before its end is snapped to the grid.
            const int32_t end =
                SnapEnd(run, SamplePosToTimelinePos(music, chosen) + GetTransitionOverlap(run, entry, clip));
            changed |= end != clip->ple_EndZeit && SetClipLength(run, clip, end - clip->ple_StartZeit, true);
        }
        run.CheckEscape();
        if (run.host)
            run.host->SetProgress(0);
        PlayListEntry* following = NextMaterialObject(clip);
        if (!following)
            return true;
        // An inserted picture gets the length of one beat; an inserted video is only ever
        // shortened to it. This happens before the clip's turn in the loop, which then aligns its
        // end.
        if ((following->ple_WizardFlags & WIZ_COMBI) &&
            (!IsVideo(following) || ObjectLength(following) > beat)) {
            const int32_t length = SnapEnd(run, following->ple_StartZeit + beat) - following->ple_StartZeit;
            changed |= SetClipLength(run, following, length, true);
        }
        clip = following;
    }
    return changed;
}

// The way for music with a bar grid. Each clip gets the length up to a marker found behind its
// start: inserted objects count by i, the others by n bars. A clip for which no marker is found
// keeps its length.
bool CutAtBars(StyleRunContext& run, PlayListEntry* music, int32_t n, int32_t i, VideoStyleEffect* entry) {
    if (!music || !music->ple_PI)
        return false;
    ProjektInfo* source = music->ple_PI;
    const double x = MusicStretchFactor(music);
    const int32_t frame = OneFrame(run);
    bool changed = false;
    for (PlayListEntry* p = GetMaterialObjectAt(run.arrangement, music->ple_StartZeit);
         p && InMaterialWalk(p) && p->ple_StartZeit < music->ple_EndZeit && !run.Cancelled();
         p = NextMaterialObject(p)) {
        const bool video = IsVideo(p);
        const bool inserted = (p->ple_WizardFlags & WIZ_COMBI) != 0;
        // A video can be cut only within its own length, so its end limits the search. For
        // anything else -1 lets the search run to the end of the music.
        const int32_t e = video ? std::min(p->ple_EndZeit, music->ple_EndZeit) : -1;
        const bool limitIsMusicEnd = e == -1 || e == music->ple_EndZeit;
        // The search starts one frame behind the clip's start, so that the marker the clip already
        // begins on is not found again.
        const int32_t o =
            TimelinePosToSamplePos(music, std::max(music->ple_StartZeit, p->ple_StartZeit)) + frame;
        const int32_t t = TimelinePosToSamplePos(music, e == -1 ? music->ple_EndZeit : e);
        auto candidate = [&](int32_t from) {
            int32_t u = inserted ? NthBpmMarker(source, from, t, i, -1, x)
                                 : NthBpmMarker(source, from, t, n, MT_BPM_BAR, x);
            // A video too short for n bars takes the marker nearest its end instead. This is left
            // out when the limit is the end of the music.
            if (u < 0 && !inserted && video && !limitIsMusicEnd)
                u = NearestBpmMarker(source, t, from, t, true, x);
            return u;
        };
        int32_t u = candidate(o);
        if (u < 0)
            continue;
        int32_t v = 0;
        // A video must keep at least one second, so markers that would make it shorter are passed
        // over. With no further marker v becomes 0 and the clip is left as it is.
        for (int guard = 0; guard < 4096; ++guard) {
            v = SnapEnd(run, SamplePosToTimelinePos(music, u) + GetTransitionOverlap(run, entry, p)) -
                p->ple_StartZeit;
            if (!video || v >= run.oneSecond)
                break;
            const int32_t again = candidate(u + 1);
            if (again < 0 || again == u) {
                v = 0;
                break;
            }
            u = again;
        }
        if (v <= 0)
            continue;
        // The split is tried before the length is set, so that the rest of a long video can become
        // a clip of its own; the loop fetches the next object after this and so comes to it.
        if (!SplitVideoAtBeat(run, p, p->ple_StartZeit + v) && run.host)
            run.host->SetProgress(0);
        changed |= SetClipLength(run, p, v, true);
        run.CheckEscape();
    }
    return changed;
}

bool MarkBarInsertPoints(StyleRunContext& run, int32_t* insertCount, int32_t n) {
    VideoStyleEffect* entry = FindFirstMatchingEntry(run.style, STYLE_TYPE_BAR_PICTURES);
    if (!entry || n <= 0)
        return false;
    const int32_t q = CountMaterialObjects(run.arrangement, WIZ_KIND_PICTURE, nullptr);
    // At most a quarter of the pictures become insert points, so with fewer than four there are
    // none: 20 pictures allow 5, and 3 allow 0.
    const int32_t m = q / 4;
    if (m <= 0)
        return false;
    if (insertCount)
        *insertCount = entry->ve_MinLength == -1 ? n : entry->ve_MinLength;
    auto meanBar = [&](int32_t* count) {
        int64_t sum = 0;
        *count = 0;
        for (PlayListEntry* h = GetFirstMusicObject(run.arrangement); h && InMaterialWalk(h);
             h = modelwalk::NextObject(h)) {
            sum += GetAverageBarLength(run, h);
            ++*count;
        }
        return *count ? (sum - 1) / *count : 0;
    };
    int32_t musicObjects = 0;
    int64_t b = meanBar(&musicObjects);
    int64_t k = 0;
    if (musicObjects > 0 && b > 0) {
        auto needed = [&] {
            return int64_t{run.budget.targetMaterialLength} + int64_t{q} * b * n -
                   run.budget.beatAlignmentLoss;
        };
        auto musicLength = [&] {
            PlayListEntry* last = GetLastMusicObject(run.arrangement);
            return last ? int64_t{last->ple_EndZeit} - run.materialStart : 0;
        };
        int64_t L = needed(), M = musicLength();
        // Music is appended until it covers the length needed with the bursts, or until no further
        // file can be appended.
        for (int guard = 0; guard < 1000 && M < L; ++guard) {
            if (!AppendNextAudioFile(run))
                break;
            M = musicLength();
        }
        // Appended music may have a different bar length, so the mean and the length derived from
        // it are worked out again.
        b = meanBar(&musicObjects);
        L = needed();
        // The music left over is divided by the length of n bars: 30000 spare with n = 2 and bars
        // of 4000 pays for 3 points, if m allows that many. Music that is still too short gives
        // none.
        k = (M < L || b <= 0) ? 0 : std::min<int64_t>((M - L) / (int64_t{n} * b), m);
    }
    PlayListEntry* first = GetFirstMaterialObject(run.arrangement);
    const bool wasHandled = first && (first->ple_WizardFlags & WIZ_HANDLED);
    // The mark stays on the first object only while the points are picked; one it already had is
    // kept afterwards.
    if (first)
        first->ple_WizardFlags |= WIZ_HANDLED;
    bool marked = false;
    for (int64_t j = 0; j < k; ++j)
        if (PlayListEntry* pic =
                PickRandomMaterialObject(run.arrangement, nullptr, 2, WIZ_KIND_PICTURE, -1)) {
            pic->ple_WizardFlags |= WIZ_INSERT;
            marked = true;
        }
    if (first && !wasHandled)
        first->ple_WizardFlags &= ~WIZ_HANDLED;
    return marked;
}

// At each insert point, up to beatsPerBar pictures are copied in front of p. The copies lie before
// p, so the outer walk goes on behind them and does not meet them again.
void InsertPicturesAtBars(StyleRunContext& run, int32_t beatsPerBar) {
    SampleInfo* track0 = StyleTrack(run.arrangement, WIZ_TRACK_MATERIAL);
    for (PlayListEntry* p = GetFirstMaterialObject(run.arrangement); p; p = NextMaterialObject(p)) {
        if (!(p->ple_WizardFlags & WIZ_INSERT))
            continue;
        p->ple_WizardFlags |= WIZ_HANDLED;
        if (PlayListEntry* before = modelwalk::PrevObject(p))
            before->ple_WizardFlags |= WIZ_HANDLED;
        for (int32_t j = 0; j < beatsPerBar && !run.Cancelled(); ++j) {
            PlayListEntry* q = PickRandomMaterialObject(run.arrangement, nullptr, 1, WIZ_KIND_PICTURE, -1);
            if (!q)
                continue;
            CTransitionInfo info;
            info.UpdateForPLE(q);
            const int32_t L = std::max(0, info.GetLength(run.arrangement));
            // Read before the shift, because the copy goes into the gap that p leaves. With p at
            // 10000 and a room of 2000, p moves to 12000 and the copy starts at 10000; the next
            // copy then starts at 12000.
            const int32_t at = p->ple_StartZeit;
            const int32_t room = std::max(0, ObjectLength(q) - L);
            ShiftObjectAndFollowers(run, p, room);
            // Picture and sound copies get a fresh group, so they are tied to each other and not
            // to the originals.
            const int32_t group = GetFreeGroupNumber();
            PlayListEntry* partner = FindSoundPartner(run.arrangement, q);
            if (partner)
                if (SampleInfo* own = FindTrackOfObjectIn(run.arrangement, partner))
                    if (PlayListEntry* c = InsertObjectCopySorted(run.arrangement, own, partner,
                                                                  at - partner->ple_StartZeit))
                        if (partner->ple_Group > 0)
                            c->ple_Group = group;
            if (PlayListEntry* copy =
                    InsertObjectCopySorted(run.arrangement, track0, q, at - q->ple_StartZeit)) {
                if (partner && partner->ple_Group > 0 && partner->ple_Group == q->ple_Group)
                    copy->ple_Group = group;
                // An inserted picture: in the material walk, none of the original's run marks.
                copy->ple_WizardFlags = (copy->ple_WizardFlags & ~(WIZ_RUN_MASK | WIZ_INSERT)) | WIZ_COMBI;
            }
            // Marks the picture as used for this burst. The marks are cleared after the burst, so
            // the next one can draw on the same pictures.
            q->ple_WizardFlags |= WIZ_HANDLED;
        }
        ClearWizardMarks(run.arrangement, WIZ_HANDLED);
        p->ple_WizardFlags &= ~WIZ_INSERT;
    }
}

// Needs a bar-cut entry with a positive bar count and at least one music object. Pictures are
// inserted first and fitted afterwards with the rest, so the bursts land on beats too.
void FitObjectsToBars(StyleRunContext& run) {
    if (run.Cancelled() || !run.style)
        return;
    VideoStyleEffect* entry = FindFirstMatchingEntry(run.style, STYLE_TYPE_BAR_CUT);
    if (entry)
        run.runFlags |= STYLE_RUN_BAR_CUT;
    PlayListEntry* firstMusic = GetFirstMusicObject(run.arrangement);
    // A bar count of 0 or below fits nothing to the bars.
    if (!entry || entry->ve_MinLength == -1 || entry->ve_MinLength <= 0 || !firstMusic)
        return;
    const int32_t n = entry->ve_MinLength;
    int32_t insertCount = -1;
    // Takes two seconds for a bar, calculated in 64 bits before the range check. With n = 1 and
    // 44100 units a second, a is 88200 and beat is 22050.
    const int64_t a64 = int64_t{n} * run.oneSecond * 2;
    if (a64 > INT32_MAX / 2)
        return;
    const int32_t a = static_cast<int32_t>(a64);
    const int32_t beat = a / 4;
    const bool grid = HasBarGrid(firstMusic->ple_PI);
    int32_t c = 4;
    if (grid) {
        c = GetBeatsPerBar(firstMusic->ple_PI) + 1;
    } else {
        // Without a grid the clips are first brought to the assumed length a: pictures are set to
        // it, longer videos are shortened. ShortenToBeats then only has to move the ends to nearby
        // beats.
        for (PlayListEntry* clip = GetFirstMaterialObject(run.arrangement); clip && !run.Cancelled();
             clip = NextMaterialObject(clip)) {
            SplitVideoAtBeat(run, clip, clip->ple_StartZeit + a);
            if (!IsVideo(clip) || a < ObjectLength(clip))
                SetClipLength(run, clip, a, true);
        }
    }
    if (MarkBarInsertPoints(run, &insertCount, n)) {
        InsertPicturesAtBars(run, c);
        DeselectObjectsInRange(run.arrangement, nullptr, 0, INT32_MAX);
    }
    LogStyleStatus("fitting objects to bars");
    run.Status(LoadResStringDefault(IDS_STYLE_FITTING_BARS, "Adaptation des objets aux barres en cours..."));
    if (run.host)
        run.host->SetProgressRange(0, CountMaterialObjects(run.arrangement, -1, nullptr));
    bool changed = false;
    PlayListEntry* music = firstMusic;
    for (int guard = 0; music && InMaterialWalk(music) && guard < 10000 && !run.Cancelled(); ++guard) {
        changed |=
            grid ? CutAtBars(run, music, n, insertCount, entry) : ShortenToBeats(run, music, beat, entry);
        PlayListEntry* next = modelwalk::NextObject(music);
        // When the marked music runs out, the next audio file is appended and fitted in turn; if
        // there is none, the loop ends.
        if (!InMaterialWalk(next))
            next = AppendNextAudioFile(run);
        music = next;
    }
    if (changed)
        if (PlayListEntry* lastMusic = GetLastMusicObject(run.arrangement))
            for (PlayListEntry* o = GetFirstMaterialObject(run.arrangement); o; o = NextMaterialObject(o)) {
                // Objects reaching past the last music were not fully fitted, so neither the first
                // of them nor those behind it get the mark.
                if (o->ple_EndZeit > lastMusic->ple_EndZeit)
                    break;
                o->ple_WizardFlags |= WIZ_FITTED;
            }
    // Cleared last, because the walks above recognize inserted pictures by this mark.
    ClearWizardMarks(run.arrangement, WIZ_COMBI);
}
