// Background music: the wizard's audio files laid on the music track, judged against the budget,
// looped when too short, trimmed, shifted and faded to the finished movie, and the balance of
// music and original sound.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "project/OggWaveProject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The length test comes first, so a null path or a bare ".ogg" with no name before it is refused,
// and the pointer sum never starts before the text.
bool IsOggFile(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    return n > 4 && lstrcmpiA(path + n - 4, ".ogg") == 0;
}

// The markers of type MT_BPM_BAR and of the type one above it are removed from an Ogg source
// before ReadOggMarkers runs on it. Sources of other file kinds keep the markers they have.
void PrepareMusicMarkers(ProjektInfo* source, const char* path) {
    if (!source || !IsOggFile(path))
        return;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m;) {
        // The successor is fetched first, because the current entry can't be relied on after
        // DeleteCursorEntry.
        MarkerListEntry* next = CountedListNext(m);
        if (m->mle_Type == MT_BPM_BAR || m->mle_Type == MT_BPM_BAR + 1)
            DeleteCursorEntry(source, m);
        m = next;
    }
    ReadOggMarkers(source, path);
}

// The two values differ only in bit 0x2000, which is added when the run may not ask questions.
uint32_t FirstLoadFlags(const StyleRunContext& run) {
    return (run.creation & STYLE_CREATE_NO_QUESTIONS) ? 0x3001u : 0x1001u;
}

// STYLE_RUN_LOADING_AUDIO is set only while the load runs and is cleared whether or not it
// succeeds. A null result is handed on, and the callers take it as the end of the music.
PlayListEntry* LoadMusic(StyleRunContext& run, const std::string& path, uint32_t flags) {
    run.runFlags |= STYLE_RUN_LOADING_AUDIO;
    PlayListEntry* o = LoadFileIntoArrangement(path.c_str(), path.c_str(), WIZ_TRACK_MUSIC, 0x7FFFFFFF,
                                               run.arrangement, 2, 1, 0, flags, -1);
    run.runFlags &= ~STYLE_RUN_LOADING_AUDIO;
    return o;
}

// vs_Crossfade counts seconds, so 2 at 48000 samples per second gives 96000. Without a style the
// files follow each other with no overlap.
int32_t CrossfadeSamples(const StyleRunContext& run) {
    return run.style ? run.style->vs_Crossfade * run.oneSecond : 0;
}

} // namespace

// A factor of -1.0 means that the volume is left alone, and at most one of the two gets a real
// value. A balance of 25 puts the original sound at 0.5, 75 puts the music at 0.5, and 50 leaves
// both untouched.
void ReadBalance(StyleRunContext& run) {
    run.originalFactor = -1.0;
    run.musicFactor = -1.0;
    const int32_t a = std::clamp(run.balance, 0, 100);
    if (a < 50)
        run.originalFactor = a * 0.02;
    else if (a > 50)
        run.musicFactor = 1.0 - (a - 50) * 0.02;
}

// Measured from the start of the material to the end of the last music object, so crossfaded
// stretches count once and gaps count as music.
int32_t GetMusicLength(StyleRunContext& run) {
    PlayListEntry* last = GetLastMusicObject(run.arrangement);
    return last ? last->ple_EndZeit - run.materialStart : 0;
}

// Judges the music laid so far against the expected movie length. It answers through keepLoading
// and run.musicState; where keepLoading isn't written, the caller's value stands and the next file
// is loaded.
void CheckMusicLength(StyleRunContext& run, PlayListEntry* music, int* keepLoading, bool firstRound) {
    StyleBudget& b = run.budget;
    const int32_t loss = GetBeatAlignmentLoss(run, music);
    // The loss adds up from call to call, so this must run once for each inserted object; a second
    // call for the same one would count its loss twice.
    b.beatAlignmentLoss += loss;
    const int32_t B = b.beatAlignmentLoss;
    int32_t V = 0, P = 0;
    CountMaterialObjects(run.arrangement, WIZ_KIND_VIDEO, &V);
    CountMaterialObjects(run.arrangement, WIZ_KIND_PICTURE, &P);
    const int32_t X = b.maxMovieLength == -1 ? -1 : b.maxMovieLength - B;
    // The expected movie length. A target of 100, combis of 10, a picture minimum of 20, overlaps
    // of 5 and a loss of 3 give 122.
    const int32_t f = b.targetMaterialLength + b.totalCombiLength + b.pictureMinimum - b.totalOverlap - B;
    const int32_t l = GetMusicLength(run);
    // The tolerance for a match is 40 percent of the present material span.
    const int32_t tau = static_cast<int32_t>(0.4 * (run.materialEnd - run.materialStart));
    if (X != -1 && l >= X) {
        *keepLoading = 0;
        run.musicState = STYLE_MUSIC_LONGER;
        run.runFlags &= ~STYLE_RUN_DELETE;
        return;
    }
    if (f < l) {
        *keepLoading = 0;
        if (!run.fitToMusic) {
            run.musicState = STYLE_MUSIC_INSERTED;
            return;
        }
        const int32_t T = b.targetMaterialLength, Pm = b.pictureMinimum;
        if (T > 0 && Pm == 0) {
            // This is the expected length with the target T replaced by V. With f 100, T 60, V 90
            // and a tolerance of 20, t is 130: music of 110 to 150 matches, 101 to 109 asks for
            // another file, and more than 150 falls through to the question about cutting.
            const int32_t t = f + V - T;
            if (l - tau <= t) {
                if (l < t - tau)
                    *keepLoading = 1;
                else {
                    b.targetMaterialLength = l - b.totalCombiLength;
                    run.musicState = STYLE_MUSIC_MATCH;
                }
                return;
            }
        } else if (T != 0 || Pm <= 0) {
            // Here the target alone can absorb the music, so it takes what the combis and the
            // picture minimum leave over.
            if (f + V - T >= l) {
                b.targetMaterialLength = l - b.totalCombiLength - Pm;
                run.musicState = STYLE_MUSIC_MATCH;
                return;
            }
            // Beyond that, both T and the picture minimum are replaced by the counted values V and
            // P, and the same tolerance is applied around the result.
            const int32_t w = f + P + V - T - Pm;
            if (w >= l - tau) {
                if (l < w - tau)
                    *keepLoading = 1;
                else {
                    run.musicState = STYLE_MUSIC_MATCH;
                    run.runFlags &= ~STYLE_RUN_DELETE;
                }
                return;
            }
        } else {
            // Only reached with no target and a positive picture minimum, so just the picture part
            // is replaced.
            const int32_t u = f + P - Pm;
            if (l - tau <= u) {
                if (l < u - tau)
                    *keepLoading = 1;
                else
                    run.musicState = STYLE_MUSIC_MATCH;
                return;
            }
        }
        // In later rounds the state INSERTED from the first round stays, and InsertAudioFiles
        // turns it into MATCH at its end.
        if (!firstRound)
            return;
        // The state is set before the question, so a run without a host or without questions keeps
        // LONGER. Only a refusal changes it to NONE.
        run.musicState = STYLE_MUSIC_LONGER;
        run.runFlags &= ~STYLE_RUN_DELETE;
        if (!(run.creation & STYLE_CREATE_NO_QUESTIONS) && run.host &&
            !run.host->Ask(
                IDS_STYLE_CUT_QUESTION,
                "Le film est trop court pour être adapté au fichier audio. Le fichier audio doit-il "
                "être coupé ?",
                IDS_STYLE_BUTTON_OK, IDS_STYLE_BUTTON_IGNORE, nullptr))
            run.musicState = STYLE_MUSIC_NONE;
        return;
    }
    if (f == l) {
        *keepLoading = 0;
        run.musicState = STYLE_MUSIC_MATCH;
        return;
    }
    if (run.fitToMusic) {
        // A shortfall under twenty seconds is accepted. A larger one leaves keepLoading set, so
        // another file follows.
        if (f - l < 20 * run.oneSecond) {
            *keepLoading = 0;
            if (firstRound)
                run.musicState = STYLE_MUSIC_MATCH;
        }
    } else {
        *keepLoading = 0;
        // Without fitToMusic every path through this method clears keepLoading, so
        // InsertAudioFiles lays down one file at most.
        run.musicState = STYLE_MUSIC_INSERTED;
    }
}

// Goes through the file list in rounds until CheckMusicLength is content, a load fails, the user
// stops it or a round adds no length. Each round after the first repeats the whole list as a loop.
void InsertAudioFiles(StyleRunContext& run) {
    if (run.Cancelled() || run.audioFiles.empty() || !run.style)
        return;
    LogStyleStatus("inserting audio files");
    run.Status(LoadResStringDefault(IDS_STYLE_INSERTING_MUSIC, "Insertion d'une musique de fond..."));
    int keepLoading = 1;
    bool firstRound = true;
    const int32_t maxMovie = 0x7FFFFFFF / 2;
    while (keepLoading && !run.Cancelled()) {
        if (run.host)
            run.host->SetProgressRange(0, static_cast<int32_t>(run.audioFiles.size()));
        size_t inserted = 0;
        bool roundAdded = false;
        for (size_t i = 0; i < run.audioFiles.size() && keepLoading && !run.Cancelled(); ++i) {
            const int32_t before = GetMusicLength(run);
            // Taken before the load, so that the new object can't be mistaken for its own
            // predecessor.
            PlayListEntry* last = GetLastMusicObject(run.arrangement);
            PlayListEntry* o =
                LoadMusic(run, run.audioFiles[i], firstRound && i == 0 ? FirstLoadFlags(run) : 0x1000u);
            if (!o) {
                keepLoading = 0;
                break;
            }
            // With the last object ending at 480000 and a crossfade of 96000, the next one starts
            // at 384000. The first file starts with the material.
            const int32_t at = last ? last->ple_EndZeit - CrossfadeSamples(run) : run.materialStart;
            MoveObjectOnTrack(run.arrangement, o, at - o->ple_StartZeit);
            // The music walks further down stop at an object that has neither WIZ_MATERIAL nor
            // WIZ_COMBI, so the flag has to be set here. The markers must also be in place before
            // CheckMusicLength, which measures bars with them.
            o->ple_WizardFlags |= WIZ_MATERIAL;
            PrepareMusicMarkers(o->ple_PI, run.audioFiles[i].c_str());
            CheckMusicLength(run, o, &keepLoading, firstRound);
            ++inserted;
            if (GetMusicLength(run) > before)
                roundAdded = true;
            if (run.host)
                run.host->SetProgress(static_cast<int32_t>(i + 1));
            if (run.CheckEscape())
                keepLoading = 0;
        }
        // Only reached as true when the entire list was laid once and is still too short; the user
        // is asked once, before the second round.
        if (firstRound && keepLoading && inserted == run.audioFiles.size()) {
            run.musicState = STYLE_MUSIC_INSERTED;
            if (!(run.creation & STYLE_CREATE_NO_QUESTIONS) && run.host &&
                !run.host->Ask(
                    IDS_STYLE_LOOP_QUESTION,
                    "Le film est trop long pour être adapté au fichier audio. Le fichier audio doit-il "
                    "être passé en boucle ?",
                    IDS_STYLE_BUTTON_OK, IDS_STYLE_BUTTON_IGNORE, nullptr)) {
                // A refused loop ends the insertion.
                run.musicState = STYLE_MUSIC_NONE;
                keepLoading = 0;
            }
        }
        // A round that adds no length, or music as long as a movie may get, ends the loop.
        if (!roundAdded || GetMusicLength(run) >= maxMovie)
            keepLoading = 0;
        firstRound = false;
    }
    if (run.fitToMusic && run.musicState == STYLE_MUSIC_INSERTED)
        run.musicState = STYLE_MUSIC_MATCH;
    // The bounds are renewed first because ClearForeignObjects is given them as its range.
    UpdateMaterialBounds(run);
    ClearForeignObjects(run, run.materialStart, run.materialEnd, false);
}

// Lays one more file behind the music, and returns null when the music is already within twenty
// seconds of the material's length. For 180 seconds of material, 160 seconds of music are enough
// and 159 are not.
PlayListEntry* AppendNextAudioFile(StyleRunContext& run) {
    if (run.Cancelled() || run.musicState == STYLE_MUSIC_NONE || !run.useAudioFile || run.audioFiles.empty())
        return nullptr;
    UpdateMaterialBounds(run);
    if (GetMusicLength(run) >= run.materialEnd - run.materialStart - 20 * run.oneSecond)
        return nullptr;
    PlayListEntry* last = GetLastMusicObject(run.arrangement);
    const int32_t at = last ? last->ple_EndZeit - CrossfadeSamples(run) : run.materialStart;
    // The file after the one last used comes next, wrapping from the end of the list to its start.
    // An unknown last file leads to the first entry, and for a file listed twice the later place
    // counts.
    size_t next = 0;
    if (last)
        for (size_t i = 0; i < run.audioFiles.size(); ++i)
            if (lstrcmpiA(run.audioFiles[i].c_str(), last->ple_SourceFileName) == 0 ||
                (last->ple_PI && lstrcmpiA(run.audioFiles[i].c_str(), last->ple_PI->pi_SourceFileName) == 0))
                next = (i + 1) % run.audioFiles.size();
    PlayListEntry* o = LoadMusic(run, run.audioFiles[next], 0x1000u);
    if (!o)
        return nullptr;
    MoveObjectOnTrack(run.arrangement, o, at - o->ple_StartZeit);
    o->ple_WizardFlags |= WIZ_MATERIAL;
    PrepareMusicMarkers(o->ple_PI, run.audioFiles[next].c_str());
    return o;
}

// Makes the music end with the movie: surplus objects are deleted or trimmed, missing length is
// appended, then the fade-out and the music volume are set. It starts from the material bounds as
// they stand, so they must be current.
void FitMusicToMovie(StyleRunContext& run) {
    if (run.Cancelled() || run.musicState == STYLE_MUSIC_NONE || !run.useAudioFile || !run.style)
        return;
    ProjektInfo* a = run.arrangement;
    const int32_t m = run.materialEnd - run.materialStart;
    int32_t b = GetMusicLength(run);
    PlayListEntry* r = GetLastMusicObject(a);
    if (!r)
        return;
    int32_t c = 0;
    bool shift = false;
    if (m < b) {
        // Objects that start at or after the movie's end would not be heard in it and go entirely.
        while (r && r->ple_StartZeit >= run.materialEnd) {
            DeleteObjectFromProject(a, r);
            r = GetLastMusicObject(a);
        }
        if (r) {
            // A last object with less than twenty seconds left inside the movie is dropped instead
            // of trimmed, unless it is the only music.
            if (r != GetFirstMusicObject(a) && run.materialEnd - r->ple_StartZeit < 20 * run.oneSecond) {
                DeleteObjectFromProject(a, r);
                r = nullptr;
            } else {
                c = run.materialEnd - r->ple_EndZeit;
                shift = true;
            }
        }
    } else if (b < m) {
        // At most as many appends as the material has seconds: a file that adds no length ends it.
        for (int guard = 0; guard < 10000 && b < m && !run.Cancelled(); ++guard) {
            PlayListEntry* o = AppendNextAudioFile(run);
            if (!o || ObjectLength(o) <= 0)
                break;
            // Each appended file overlaps its predecessor by the crossfade, so it adds only the
            // rest of its length. Once the sum passes the movie, c holds the negative surplus to
            // trim.
            b += ObjectLength(o) - CrossfadeSamples(run);
            if (b > m) {
                c = run.materialEnd - o->ple_EndZeit;
                r = o;
                shift = true;
            }
        }
    }
    // The end edge moves so that the music ends with the movie; a file is never made longer
    // than its source.
    if (shift && r && c < 0 && ObjectLength(r) + c > 0) {
        // Start and source start stay put, so only the tail is cut; the timeline end, source end
        // and temporary end have to move together.
        r->ple_EndZeit += c;
        r->ple_EndSample += c;
        r->ple_TempEndZeit = r->ple_EndZeit;
    }
    if (PlayListEntry* last = GetLastMusicObject(a)) {
        const int32_t rate = run.oneSecond;
        // The fade lasts at least one second, or as long as the style's crossfade, but never
        // longer than the object itself.
        const int32_t fade = std::max(rate, rate * run.style->vs_Crossfade);
        last->ple_EndOffset = std::min(fade, ObjectLength(last));
        last->ple_TempEndOffset = last->ple_EndOffset;
    }
    if (run.musicFactor != -1.0)
        for (PlayListEntry* o = GetFirstMusicObject(a); o; o = modelwalk::NextObject(o)) {
            // The walk ends at the first object the production did not lay, so such music and what
            // follows it keep their volume.
            if (!(o->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI)) || !(StyleKindOf(o) & WIZ_KIND_AUDIO))
                break;
            SetObjectVolumeFactor(o, run.musicFactor);
        }
}

// Moves music that the production did not lay, is ungrouped and ends after the material, by the
// same delta as the movie's end.
void ShiftTrailingMusic(StyleRunContext& run, int32_t delta) {
    SampleInfo* music = StyleTrack(run.arrangement, WIZ_TRACK_MUSIC);
    if (!run.useAudioFile || !music || delta == 0)
        return;
    // The objects are collected first, since moving them during the walk could change the order of
    // the list being walked.
    std::vector<PlayListEntry*> moving;
    for (PlayListEntry* o = modelwalk::FirstObject(music); o; o = modelwalk::NextObject(o))
        if (!(o->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI)) && o->ple_EndZeit > run.materialEnd &&
            o->ple_Group <= 0)
            moving.push_back(o);
    for (PlayListEntry* o : moving)
        MoveObjectOnTrack(run.arrangement, o, delta);
}

// Volume runs on a scale where 65535 is unchanged, so 0.5 is stored as 32768. Negative and
// non-finite factors are ignored, which also covers the -1.0 that stands for no factor.
void SetObjectVolumeFactor(PlayListEntry* object, double factor) {
    if (!object || !std::isfinite(factor) || factor < 0.0)
        return;
    object->ple_Volume =
        std::fabs(factor - 1.0) < 1e-9 ? 0xFFFF : static_cast<int32_t>(std::lround(factor * 65535.0));
}

void ApplyOriginalSoundVolume(StyleRunContext& run) {
    if (!run.style || run.Cancelled() || !run.useAudioFile)
        return;
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(run.arrangement, WIZ_TRACK_SOUND)); o;
         o = modelwalk::NextObject(o)) {
        // Only objects lying wholly within the material are touched; one that sticks out at either
        // end keeps its volume.
        if (!(StyleKindOf(o) & WIZ_KIND_AUDIO_OR_PICTURE) || o->ple_StartZeit < run.materialStart ||
            o->ple_EndZeit > run.materialEnd)
            continue;
        // Mute wins over the balance. With neither set, the volume stays as it is.
        if (run.style->vs_Mute)
            o->ple_Volume = 0;
        else if (run.originalFactor != -1.0)
            SetObjectVolumeFactor(o, run.originalFactor);
    }
}
