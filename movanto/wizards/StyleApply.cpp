/*
 * Carries out one run of a video style over the arrangement, from settling the range to the final
 * length of the movie. ApplyVideoStyle sets the order: the first run clears the other tracks, a
 * later one goes back to the copy kept before the last result, and then the undo copy is taken,
 * the material marked and the stages started. StyleRunContext holds what belongs to a single run,
 * while CStyleApplyState carries the flags and the undo copy from one run to the next.
 * RunVideoStyleOverRange takes the same path with a headless host and a range given by its caller.
 */
#include "wizards/StyleApply.h"

#include "wizards/StyleList.h"

#include "core/TextHelpers.h"
#include "model/ArrangementLength.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <ctime>
#include <cstring>

namespace {

bool IsBorderFile(const PlayListEntry* o) {
    return o && FindStringNoCase(o->ple_SourceFileName, "/borders/") != nullptr;
}

// An object of the track above that the audio object is the sound of.
bool HasVisualPartnerAbove(SampleInfo* track, PlayListEntry* o) {
    // Times are half open: a clip over 0 to 1000 is no partner of a sound that starts at 1000.
    SampleInfo* above = track ? modelwalk::PrevTrack(track) : nullptr;
    for (PlayListEntry* v = modelwalk::FirstObject(above); v; v = modelwalk::NextObject(v))
        if ((StyleKindOf(v) & (WIZ_KIND_VIDEO | WIZ_KIND_PICTURE)) && v->ple_StartZeit < o->ple_EndZeit &&
            o->ple_StartZeit < v->ple_EndZeit)
            return true;
    return false;
}

// The right part loses WIZ_MATERIAL, so a mark taken over from the whole clip does not count;
// MarkMaterial sets the marks anew from the range. Null means nothing was split.
PlayListEntry* SplitRange(StyleRunContext& run, PlayListEntry* o, int32_t at) {
    PlayListEntry* right = SplitClipAndSound(run, o, at);
    if (right)
        right->ple_WizardFlags &= ~WIZ_MATERIAL;
    return right;
}

} // namespace

void EvaluateStyleIntensity(VideoStyleListEntry* style, int32_t intensity) {
    if (!style)
        return;
    for (VideoStyleEffect* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e;
         e = CountedListNext(e)) {
        // ACTIVE is set only on entering the range, so a choice made later survives small changes.
        // With a range of 40 to 80, the value 50 activates the entry, 60 leaves ACTIVE as it finds
        // it, 90 clears all three flags and 70 activates it again.
        if (intensity < e->ve_MinVal || intensity > e->ve_MaxVal) {
            e->ve_Flags &= ~(STYLE_ENTRY_IN_RANGE | STYLE_ENTRY_ACTIVE | STYLE_ENTRY_WAS_IN_RANGE);
            continue;
        }
        if (!(e->ve_Flags & STYLE_ENTRY_WAS_IN_RANGE))
            e->ve_Flags |= STYLE_ENTRY_ACTIVE;
        e->ve_Flags |= STYLE_ENTRY_IN_RANGE | STYLE_ENTRY_WAS_IN_RANGE;
    }
}

void ComputeRunRange(StyleRunContext& run, const CStyleApplyState& state) {
    ProjektInfo* a = run.arrangement;
    if (!a)
        return;
    if (run.betweenMarkers) {
        // A video reaching over the start marker is split there and the range begins with its
        // right part. A picture is not split, so the range then begins at the picture's own start,
        // ahead of the marker.
        PlayListEntry* o = FindObjectAtPosOnTrack(a, state.openingStart, 0);
        if (o && (StyleKindOf(o) & WIZ_KIND_VIDEO) && o->ple_StartZeit < state.openingStart)
            if (PlayListEntry* right = SplitRange(run, o, state.openingStart))
                o = right;
        run.rangeStart = run.materialStart = o ? o->ple_StartZeit : state.openingStart;
        // The end marker is exclusive, hence the - 1. The object found may lie on another track;
        // the range follows track 0, so the lookup is then repeated there.
        PlayListEntry* e =
            FindObjectAtPosWithFlags(a, state.openingEnd - 1, WIZ_KIND_VIDEO | WIZ_KIND_PICTURE);
        if (!e || FindTrackOfObjectIn(a, e) != StyleTrack(a, 0))
            e = FindObjectAtPosOnTrack(a, state.openingEnd - 1, 0);
        if (e && (StyleKindOf(e) & WIZ_KIND_VIDEO) && e->ple_EndZeit > state.openingEnd)
            SplitRange(run, e, state.openingEnd);
        // A picture from 900 to 1300 over an end marker at 1000 stays whole and moves the range
        // end to 1300.
        run.rangeEnd = run.materialEnd = e ? e->ple_EndZeit : state.openingEnd;
        return;
    }
    // Without markers the range runs from the first video or picture to the last object of track
    // 0. If one of them is missing, that side of the range keeps its previous value.
    if (PlayListEntry* f = FindFirstVideoOrPictureObject(a))
        run.rangeStart = run.materialStart = f->ple_StartZeit;
    if (PlayListEntry* l = GetLastObjectOfTrack(a, 0))
        run.rangeEnd = run.materialEnd = l->ple_EndZeit;
}

// Objects that merely reach into the range, and those inside a single-track transition, stay
// unmarked.
void MarkMaterial(StyleRunContext& run) {
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(run.arrangement, 0)); o;
         o = modelwalk::NextObject(o))
        if (!IsInSingleTrackTransition(o) && o->ple_StartZeit >= run.materialStart &&
            o->ple_EndZeit <= run.materialEnd)
            o->ple_WizardFlags |= WIZ_MATERIAL;
}

// Track 0 is never touched. With checkOnly the first hit ends the search and nothing is changed,
// which lets the caller ask the user beforehand.
bool ClearForeignObjects(StyleRunContext& run, int32_t start, int32_t end, bool checkOnly) {
    ProjektInfo* a = run.arrangement;
    if (!a || start >= end)
        return false;
    bool found = false;
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index) {
        if (index == 0)
            continue;
        std::vector<PlayListEntry*> hits;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            const int32_t s = o->ple_StartZeit, e = o->ple_EndZeit;
            // Covers a start inside the range, an end inside it, and an object enclosing it. For
            // the range 100 to 200, an object from 50 to 100 merely touches and is left alone.
            if (!((start <= s && s < end) || (start < e && e <= end) || (s < start && end < e)))
                continue;
            const uint32_t kind = StyleKindOf(o);
            if ((kind & WIZ_KIND_AUDIO_OR_PICTURE) && HasVisualPartnerAbove(t, o))
                continue; // the sound of a clip
            if (IsBorderFile(o) && HasVisualPartnerAbove(t, o))
                continue;
            // On the music track, audio stays if it is marked as material or if the run brings no
            // audio files of its own. Titles are spared on the other tracks.
            if (index == WIZ_TRACK_MUSIC) {
                if ((kind & WIZ_KIND_AUDIO_OR_PICTURE) &&
                    ((o->ple_WizardFlags & WIZ_MATERIAL) || !run.useAudioFile))
                    continue;
            } else if (kind & WIZ_KIND_TITLE) {
                continue;
            }
            found = true;
            if (checkOnly)
                return true;
            // Collected first and deleted afterwards, because splitting and deleting change the
            // object list this loop is walking.
            hits.push_back(o);
        }
        for (PlayListEntry* o : hits) {
            // Music is cut out instead of removed whole: for the range 100 to 200, an object from
            // 0 to 500 leaves 0 to 100 and 200 to 500. The end is split first, so that o is still
            // the part holding the start when the second split comes.
            if (index == WIZ_TRACK_MUSIC) {
                if (o->ple_EndZeit > end)
                    SplitObject(a, o, end);
                if (o->ple_StartZeit < start)
                    if (PlayListEntry* right = SplitObject(a, o, start))
                        o = right;
            }
            DeleteObjectFromProject(a, o);
        }
    }
    return found;
}

bool ApplyVideoStyle(StyleRunContext& run, CStyleApplyState& state) {
    ProjektInfo* a = run.arrangement;
    if (!run.style)
        run.style = GetCurrentStyle();
    if (!run.style || !StyleTrack(a, 0)) {
        run.runFlags |= STYLE_RUN_NOTHING;
        return false;
    }
    state.busy = true;
    run.musicState = STYLE_MUSIC_MATCH;
    run.musicFitMode = 3;
    run.runFlags &= ~(STYLE_RUN_CANCELLED | STYLE_RUN_BAR_CUT | STYLE_RUN_DELETE);
    ResetStyleEntryState(run.style);
    SeedStyleRandom(static_cast<uint32_t>(std::time(nullptr)));
    run.oneSecond = a->pi_Periods > 0 ? a->pi_Periods : 44100;
    if (CountActiveEntries(run.style, -1) == 0 && !(run.style->vs_Flags & STYLE_FLAG_ALLOW_EMPTY)) {
        if (run.creation & STYLE_CREATE_NO_QUESTIONS)
            run.runFlags |= STYLE_RUN_NOTHING;
        else if (run.host)
            run.host->Ask(IDS_STYLE_SELECT_EFFECT, "Veuillez sélectionner un effet dans la liste !",
                          IDS_STYLE_BUTTON_OK, 0, nullptr);
        state.busy = false;
        return false;
    }
    if (run.host)
        run.host->EnableRunControls(false);
    // Up to an intensity of 50 the factor is 1.0; above that it grows by 0.1 a step, so 60 gives
    // 2.0 and 100 gives 6.0.
    run.style->vs_EffectFactor = run.intensity > 50 ? 1.0 + (run.intensity - 50) * 0.1 : 1.0;
    ReadBalance(run);
    if (FindFirstMatchingEntry(run.style, STYLE_TYPE_BAR_CUT))
        run.runFlags |= STYLE_RUN_BAR_CUT;
    if (state.flags & STYLE_APPLY_FIRST) {
        ComputeRunRange(run, state);
        // The question appears only if there is something to clear. When the user declines,
        // STYLE_APPLY_FIRST stays set, so the next attempt comes through here again.
        if (!(run.creation & STYLE_CREATE_NO_QUESTIONS) &&
            ClearForeignObjects(run, run.materialStart, run.materialEnd, true) && run.host &&
            !run.host->Ask(
                IDS_STYLE_CLEAR_QUESTION,
                "Reelvana a besoin de pistes qui contiennent déjà des objets. Pour un résultat optimal, "
                "certains doivent être supprimés. Continuer avec Reelvana et supprimer ces objets du film ?",
                IDS_STYLE_BUTTON_OK, IDS_STYLE_BUTTON_CANCEL, "VSW_ClearVIPWarning")) {
            run.host->EnableRunControls(true);
            state.busy = false;
            return false;
        }
        ClearForeignObjects(run, run.materialStart, run.materialEnd, false);
        state.flags &= ~STYLE_APPLY_FIRST;
    } else if (state.flags & STYLE_APPLY_RESULT) {
        // Takes back the previous result, so that a repeated run does not build on its own output.
        RestoreUndoProjekt(a, state.undoCopy);
        state.flags &= ~STYLE_APPLY_RESULT;
    }
    // Taken after the clearing, so a later run restores an arrangement whose tracks are already
    // free and need no second question.
    PushUndoProjekt(a);
    state.undoCopy = MarkCurrentUndoProjekt(a);
    ClearWizardMarks(a, WIZ_RUN_MASK | WIZ_MATERIAL);
    // A repeated run gets its range only here. On the first run the splits at the markers already
    // exist, so the second call finds nothing left to split there.
    ComputeRunRange(run, state);
    MarkMaterial(run);
    if (run.runFlags & STYLE_RUN_TEST)
        WriteStyleTest(run, run.style, StyleTrack(a, 0));
    else
        RunStyleStages(run);
    UpdateMaterialBounds(run);
    run.rangeEnd = std::max(run.rangeEnd, run.materialEnd);
    // The movie is as long as what the run made: the music it trimmed no longer counts.
    UpdateArrangementLength(a, 1, 1, 0);
    if (run.host) {
        run.host->SetStatus(" ");
        run.host->SetProgress(0);
        run.host->EnableRunControls(true);
    }
    state.busy = false;
    state.flags |= STYLE_APPLY_SLIDER | STYLE_APPLY_RESULT;
    run.runFlags |= STYLE_RUN_FINISHED;
    return true;
}

void CollectVideoStyleNames(ProjektInfo* movie, std::vector<std::string>& out) {
    const std::string folder = StyleFolder();
    if (!folder.empty())
        ScanVideoStyleFolder(movie, folder.c_str(), 0);
    ListVideoStyles(&out, nullptr, nullptr);
}

bool RunVideoStyleOverRange(ProjektInfo* movie, const char* name, int32_t start, int32_t end) {
    VideoStyleListEntry* style = FindVideoStyle(name);
    if (!movie || !style || start >= end)
        return false;
    ClearStyleFlags(STYLE_FLAG_CURRENT);
    style->vs_Flags |= STYLE_FLAG_CURRENT;
    CHeadlessStyleRunHost host;
    StyleRunContext run;
    run.arrangement = movie;
    run.style = style;
    run.host = &host;
    run.creation = STYLE_CREATE_AUTOMATIC;
    // Makes ComputeRunRange use start and end, which are handed over below as the opening markers.
    run.betweenMarkers = true;
    run.recogniseScenes = !(style->vs_Flags & STYLE_FLAG_NO_VIDEO_PROCESSING);
    for (int32_t i = 0; i < style->vs_MusicCount; ++i)
        if (style->vs_Music[i][0])
            run.audioFiles.push_back(style->vs_Music[i]);
    run.useAudioFile = !run.audioFiles.empty();
    // Has to come before ApplyVideoStyle, which gives up when the style has no active entry and
    // does not allow that.
    EvaluateStyleIntensity(style, run.intensity);
    CStyleApplyState state;
    state.openingStart = start;
    state.openingEnd = end;
    return ApplyVideoStyle(run, state) && !(run.runFlags & STYLE_RUN_NOTHING);
}
