/*
 * Places a wave project as an object into an arrangement and, for a video, puts its sound on the
 * track below. PlaceMediaProjectIntoArrangement settles track, position and tempo first, then
 * inserts the object, and only then calls PlaceVideoSound. That function gets a sound project from
 * FindVideoSound, inserts it, and has AlignSoundToVideoObjects cut both to a common end. Source
 * projects are handed to the insertion through sb_HandOverWaveProjekt, and the span to be used
 * through the project's RangeInfo, so both must be set before InsertObjectForProjekt runs.
 * SetVideoSoundReference stores the sound's path and span in the video project, where
 * FindVideoSound reads them at a later placement.
 */
#include "model/MediaPlacement.h"

#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/TextHelpers.h"
#include "model/ArrangementLength.h"
#include "model/CursorStepping.h"
#include "model/ModelFileServices.h"
#include "model/ImportTrackRules.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/ResolutionAdaptation.h"
#include "model/SearchServices.h"
#include "model/ProjectSaving.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"
#include "model/TrackInsertion.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "RuViCore/NumericHelpers.h"
#include "core/ProgramPaths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

SurroundTest g_surroundTest = nullptr; // set at start-up (tests set it; the program never does)

// Gives 0 for a project without tracks, so that callers can test bits without a null check.
uint32_t FirstSampleFlags(const ProjektInfo* p) {
    const SampleInfo* s = modelwalk::FirstTrack(p);
    return s ? s->si_Flags : 0;
}

uint32_t ObjectKind(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// The program state word, restored on every way out.
struct StateBits {
    // The whole word is saved, not just the added bits: a placement bit that was already set stays
    // set afterwards, and other changes made to the word in the meantime are undone.
    uint32_t saved;
    StateBits() : saved(SampleBase ? SampleBase->sb_ProgramState : 0) {
        if (SampleBase)
            SampleBase->sb_ProgramState |= PLACEMENT_STATE_BITS;
    }
    ~StateBits() {
        if (SampleBase)
            SampleBase->sb_ProgramState = saved;
    }
};

std::string FullPath(const ProjektInfo* p) {
    return CombinePathString(p->pi_DirName, p->pi_FileName).GetString();
}

std::string NameOf(const char* path) {
    char name[MAX_PATH] = {};
    SplitPathFolderFile(path, nullptr, name);
    return name;
}

// Cuts at the last dot only, so "clip.part1.avi" gives "clip.part1". A name without a dot is
// returned whole.
std::string BaseOf(const char* path) {
    std::string n = NameOf(path);
    if (size_t dot = n.rfind('.'); dot != std::string::npos)
        n.resize(dot);
    return n;
}

// The dot belongs to the result: "clip.avi" gives ".avi", and a name without a dot gives an empty
// string.
std::string ExtensionOf(const char* path) {
    const std::string n = NameOf(path);
    const size_t dot = n.rfind('.');
    return dot == std::string::npos ? std::string() : n.substr(dot);
}

// (a) An open wave project has the video's name but another path, and the found project was made
// for that other video.
bool IsHdpOfOtherOpenVideo(const ProjektInfo* found, const char* videoPath) {
    const std::string name = NameOf(videoPath);
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = modelwalk::NextProjekt(p)) {
        const std::string full = FullPath(p);
        // All three must hold for one open project: same file name, different full path, and that
        // path recorded as the parent of the found sound. Letter case is ignored throughout.
        if (strcasecmp(p->pi_FileName, name.c_str()) == 0 && strcasecmp(full.c_str(), videoPath) != 0 &&
            strcasecmp(found->pi_ParentVideoFilePath, full.c_str()) == 0)
            return true;
    }
    return false;
}

// (b) Its source has the video's base name with another extension and another parent video.
bool IsHdpOfSameNamedVideo(const ProjektInfo* found, const char* videoPath) {
    // Without a source name nothing can be told about the origin, so the found project is not
    // rejected on this ground.
    if (!found->pi_SourceFileName[0])
        return false;
    // For the video "D:\b\clip.avi", a sound whose source is "clip.mpg" is rejected, because the
    // base names agree and the extensions differ. It is accepted all the same when its recorded
    // parent is exactly this video.
    return strcasecmp(BaseOf(found->pi_SourceFileName).c_str(), BaseOf(videoPath).c_str()) == 0 &&
           strcasecmp(ExtensionOf(found->pi_SourceFileName).c_str(), ExtensionOf(videoPath).c_str()) != 0 &&
           strcasecmp(found->pi_ParentVideoFilePath, videoPath) != 0;
}

// The sound project of the video: its own audio loaded, else found or extracted. searched is
// set when it did not come from the loader.
ProjektInfo* FindVideoSound(ProjektInfo* a, PlayListEntry* video, uint32_t flags, bool* searched,
                            bool* surround, bool* spanSet) {
    *searched = false;
    *surround = false;
    *spanSet = false;
    // The video object must have a project; it is used without a check.
    ProjektInfo* source = video->ple_PI;
    const std::string videoPath = FullPath(source);
    const DWORD loadFlags = (flags & IMPORT_SOUND_FLAG) ? 0x240u : 0x40u;
    DWORD second = 0;
    const int surroundAnswer = g_surroundTest ? g_surroundTest(source) : 0;
    // The answer -1 ends the search, and the video is placed without sound. Without a registered
    // test the answer is 0 and the normal search runs.
    if (surroundAnswer == -1)
        return nullptr;
    if (surroundAnswer == 2) {
        second = 0x10000;
        *surround = true;
    }
    // First choice: the loader is asked for the sound of the video file itself. The result counts
    // only if it is another project than the video and its first track holds audio.
    ProjektInfo* own =
        ImportLoadProjektFile(videoPath.c_str(), LOAD_MODE_MEDIA, a, loadFlags, second, -1, 120.0f);
    // A loader that hands back the open video itself has no sound for it.
    if (own && (own == source || !(FirstSampleFlags(own) & SI_AUDIO_MASK)))
        own = nullptr;
    if (own) {
        // This way out skips the parent path and the flags set at the end of the function; the
        // whole length is used as the span.
        own->pi_Flags |= 0x5000u;
        own->RangeInfo.ri_Left = 0;
        own->RangeInfo.ri_Right = own->pi_Size;
        return own;
    }
    *searched = true;
    ProjektInfo* found = nullptr;
    // A video with a recorded sound file looks for that file only: under the stored path, then
    // under the same name in the video's folder. Each place is tried among the open projects
    // before it is loaded, and there is no extraction in this branch.
    if (source->pi_Flags & PI_FLAG_RECORDED_AUDIO) {
        const char* recorded = source->pi_RecordedAudioFilePath;
        found = FindProjektForPath(recorded);
        // A project loaded here lies over an existing sound file, which must stay on disk when the
        // project goes.
        if (!found && (found = ImportLoadProjektByType(recorded, 0, 0x20, 0)))
            found->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        if (!found) {
            char folder[MAX_PATH] = {};
            SplitPathFolderFile(videoPath.c_str(), folder, nullptr);
            const CString beside = CombinePathString(folder, NameOf(recorded).c_str());
            found = FindProjektForPath(beside.GetString());
            if (!found && (found = ImportLoadProjektByType(beside.GetString(), 0, 0x20, 0)))
                found->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        }
        if (found) {
            // The stored span is converted when the two pi_Periods differ and the resample option
            // is on. With 96000 in the sound and 48000 in the arrangement the scale is 2, and a
            // span of 1000 to 5000 becomes 2000 to 10000.
            double scale = 1.0;
            if (found->pi_Periods != a->pi_Periods && found->pi_Periods > 0 &&
                (GetObjectCreationOptions().options & CREATE_OPTION_RESAMPLE))
                scale = static_cast<double>(found->pi_Periods) / a->pi_Periods;
            found->RangeInfo.ri_Left = static_cast<int32_t>(source->pi_SourceWords[0] * scale);
            found->RangeInfo.ri_Right = static_cast<int32_t>(source->pi_SourceWords[1] * scale);
            *spanSet = source->pi_SourceWords[1] > source->pi_SourceWords[0];
        }
    } else {
        // Without a recorded sound, the first guess is an open project in the hard-disk folder
        // with the video's base name: "clip.avi" leads to "clip" plus EXT_HDP.
        char hd[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_HD, a, hd, MAX_PATH, 0);
        const CString hdp = CombinePathString(hd, (BaseOf(videoPath.c_str()) + EXT_HDP).c_str());
        found = FindProjektForPath(hdp.GetString());
        // The guess rests on the name alone, so a sound that belongs to another video of that name
        // must be thrown out here; otherwise this video would get the wrong sound.
        if (found && (IsHdpOfOtherOpenVideo(found, videoPath.c_str()) ||
                      IsHdpOfSameNamedVideo(found, videoPath.c_str())))
            found = nullptr;
        if (!found) {
            char wavePath[MAX_PATH] = {};
            found = FindOrLoadWaveProjekt(videoPath.c_str(), -1, wavePath);
        }
        if (!found) {
            ProjektInfo* extracted = nullptr;
            // A result above 1 gives up at once. With 0 or 1 the extracted project is taken, and
            // it may still be null.
            if (ImportExtractAudioOfVideo(videoPath.c_str(), a, &extracted) > 1)
                return nullptr;
            found = extracted;
            if (found && HasExtension(videoPath.c_str(), ".VOB"))
                ImportSaveVideoDescriptionFile(found, videoPath.c_str());
        }
    }
    if (!found)
        return nullptr;
    // Records the owner of the sound. IsHdpOfOtherOpenVideo and IsHdpOfSameNamedVideo compare this
    // path when a video of the same name is placed later.
    std::snprintf(found->pi_ParentVideoFilePath, sizeof found->pi_ParentVideoFilePath, "%s",
                  videoPath.c_str());
    found->pi_Flags |= PI_FLAG_AUDIO_OF_VIDEO | 0x4000u;
    // Covers the sounds without a stored span and those whose stored span is empty or reversed:
    // they are used in full.
    if (!*spanSet) {
        found->RangeInfo.ri_Left = 0;
        found->RangeInfo.ri_Right = found->pi_Size;
    }
    return found;
}

// lengthBefore: the movie's length before the video was placed.
void PlaceVideoSound(ProjektInfo* a, PlayListEntry* video, int32_t track, uint32_t extraObjectFlags,
                     uint32_t flags, int32_t updateFlags, int32_t lengthBefore) {
    bool searched = false, surround = false, spanSet = false;
    ProjektInfo* sound = FindVideoSound(a, video, flags, &searched, &surround, &spanSet);
    if (!sound)
        return;
    // The insertion below takes its source from here; until now the field held the video's
    // project.
    SampleBase->sb_HandOverWaveProjekt = sound;
    const int32_t below = track + 1;
    // Appends just enough tracks for index below to exist. With 3 tracks and the video on track 2,
    // below is 3 and 3 + 1 - 3 = 1 track is added.
    if (below >= a->pi_SampleInfoList.count)
        InsertTracks(a, -1, below + 1 - a->pi_SampleInfoList.count, TRACKS_APPEND);
    EnsureTrackVisible(a, below, 0);
    if (!(flags & IMPORT_NO_REDRAW))
        RedrawArrangement(a, 0);
    // The sound starts with the video and takes over its looping flag. A sound that was searched
    // for is inserted with update flags -1 instead of the caller's.
    PlayListEntry* s = InsertObjectForProjekt(
        a, video->ple_StartZeit, below, CREATE_DEFAULT_COLOUR, 0, video->ple_Flags & PLE_LOOPING,
        extraObjectFlags, sound->pi_FileName, video->ple_SourceFileName, searched ? -1 : updateFlags);
    const int32_t group = GetFreeGroupNumber();
    if (!s)
        return;
    video->ple_Flags |= PLE_VIDEO_SOUND_BOUND;
    // The group is given before the alignment, which hands out a number of its own only when
    // neither object has one.
    video->ple_Group = group;
    // The sound is selected exactly when the video is, so the pair behaves as one in later edits
    // of the selection.
    s->ple_Flags |= PLE_VIDEO_SOUND_BOUND | (video->ple_Flags & PLE_SELECTED);
    s->ple_PrevGroup = s->ple_Group;
    s->ple_Group = group;
    PlayListEntry* videos[1] = {video};
    // The last argument asks for trimming, so both objects end together afterwards.
    AlignSoundToVideoObjects(a, videos, 1, s, nullptr, 1);
    // The pair is cut to the shorter of the two (an encoder pads the sound, a stream's sound may
    // end before its last picture): the movie ends where its objects now end, never before it did.
    if (a->pi_Size > lengthBefore) {
        // If the movie was 1000 long, grew to 1500 with the video and the pair now ends at 1300,
        // the length becomes 1300. If the pair ends at 900, it goes back to 1000 and no further.
        UpdateArrangementLength(a, 1, 1, 1);
        if (a->pi_Size < lengthBefore)
            a->pi_Size = lengthBefore;
    }
    if (!(flags & IMPORT_NO_REDRAW))
        RedrawArrangement(a, 0);
    if (surround)
        s->ple_Flags2 |= PLE2_SURROUND_SOUND;
}

} // namespace

void SetSurroundTest(SurroundTest test) {
    g_surroundTest = test;
}

bool IsProjectInSlideFolder(const ProjektInfo* p) {
    const char* slide = GetImportFolders().slideFolder;
    // The folder name may occur anywhere in the project's directory, in any letter case. An empty
    // slide folder matches nothing.
    return p && slide[0] && FindStringNoCase(p->pi_DirName, slide) != nullptr;
}

bool IsFreeLengthProject(const ProjektInfo* p) {
    if (!p)
        return false;
    // Combines the project's kind with that of its first track, as either one may carry the
    // deciding bit.
    const uint32_t kind = p->pi_SampleFlags | FirstSampleFlags(p);
    // The order of the tests decides for mixed kinds: a title that also has the video bit is still
    // of free length. Audio depends on the flag 0x800000, an unknown kind is free, and null is
    // not.
    if (kind & (SI_PICTURE | SI_TITLE | SI_EFFECTLIB))
        return true;
    if (kind & SI_VIDEO)
        return false;
    if (kind & SI_AUDIO_MASK)
        return (p->pi_Flags & 0x800000u) != 0;
    return true;
}

void EnsureTrackVisible(ProjektInfo* a, int32_t track, int32_t ignored) {
    (void)ignored;
    if (!a || track < 0)
        return;
    const int32_t first = a->pi_ViewFirstTrack[0], last = a->pi_ViewLastTrack[0];
    // The last visible track is exclusive, so a track equal to it is already outside. A view
    // without a valid end is left as it is.
    if (last <= 0 || track < last)
        return;
    // The number of tracks shown is kept while the view moves down. With a view of 2 to 6, track 8
    // and 10 tracks in all, 4 are shown, the new end is 9 and the new start 5.
    const int32_t shown = std::max(1, last - first);
    const int32_t newLast = std::min(track + 1, a->pi_SampleInfoList.count);
    a->pi_ViewLastTrack[0] = newLast;
    a->pi_ViewFirstTrack[0] = std::max(0, newLast - shown);
    UpdateProjektViews(a, 0);
}

void ScrollViewToNewObject(ProjektInfo* a, int32_t track, int32_t trackView, PlayListEntry* o,
                           int32_t position) {
    (void)trackView;
    if (!a || !o || !IsVisibleArrangement(a))
        return;
    SampleInfo* t = GetTrackByIndex(a, track);
    if (!t)
        return;
    TrackViewState* tvs = &t->si_TrackViews[0];
    // The view moves only for the append position or in storyboard mode; an object set at a chosen
    // position does not shift it.
    if (position == 0x7FFFFFFF || IsStoryboardMode(a))
        ScrollTrackView(a, tvs, o->ple_StartZeit, 2, 0, 1);
}

int AlignSoundToVideoObjects(ProjektInfo* a, PlayListEntry** videos, int32_t count, PlayListEntry* sound,
                             int32_t* soundEnd, int trim) {
    if (soundEnd)
        *soundEnd = 0;
    // Nothing has been changed when 0 is returned: an empty sound, a missing list and a null entry
    // are all found before the first write.
    if (!videos || count < 1 || !sound || sound->ple_StartSample == sound->ple_EndSample)
        return 0;
    int64_t length = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!videos[i])
            return 0;
        length += videos[i]->ple_EndSample - videos[i]->ple_StartSample;
    }
    // The shorter of the two sides sets the common length. Two videos of 1000 each starting at 500
    // with a sound of 1700 give a length of 1700 and an end of 2200.
    length = std::min<int64_t>(length, sound->ple_EndSample - sound->ple_StartSample);
    // Adding the summed length to the first start presumes that the videos follow each other
    // without gaps.
    const int64_t end = videos[0]->ple_StartZeit + length;
    for (int32_t i = 0; i < count; ++i) {
        PlayListEntry* v = videos[i];
        // Videos that end in time are passed over; the first one beyond the end is marked and cut,
        // and the loop stops there. In the example above the first video ends at 1500 and stays,
        // while the second loses 300 of its 2500.
        if (v->ple_EndZeit <= end)
            continue;
        v->ple_Flags |= PLE_VIDEO_SOUND_BOUND;
        if (trim) {
            const int32_t cut = static_cast<int32_t>(v->ple_EndZeit - end);
            v->ple_EndSample -= cut;
            v->ple_OrigEndSample -= cut;
            v->ple_EndZeit = static_cast<int32_t>(end);
            v->ple_TempEndZeit = v->ple_EndZeit;
            // A loop has to follow the new end, or it would still reach into the part cut off.
            if (v->ple_Flags & PLE_LOOPING) {
                v->ple_LoopStart = v->ple_StartSample;
                v->ple_LoopEnd = v->ple_EndSample;
            }
        }
        break;
    }
    if (trim && sound->ple_EndZeit != end) {
        sound->ple_Flags |= PLE_VIDEO_SOUND_BOUND;
        sound->ple_EndZeit = static_cast<int32_t>(end);
        sound->ple_TempEndZeit = sound->ple_EndZeit;
        sound->ple_EndSample = sound->ple_StartSample + static_cast<int32_t>(length);
        // The original end cannot simply be reduced by the same amount, since the time factor may
        // make the sound longer or shorter than its source. It has to be derived before the loop
        // bounds below copy it.
        DeriveOrigEnd(sound, sound->ple_TimeFactor, a);
        if (sound->ple_Flags & PLE_LOOPING) {
            sound->ple_LoopStart = sound->ple_OrigStartSample;
            sound->ple_LoopEnd = sound->ple_OrigEndSample;
        }
    }
    // Without an arrangement the call only trims; no groups, splits or stored references are made,
    // and soundEnd stays 0.
    if (!a)
        return 1;
    // Decided before any split, so that all pieces of one sound are treated alike.
    const bool wave = sound->ple_PI && HasExtension(sound->ple_PI->pi_OriginalFileNameForHDP, ".WAV");
    const std::string soundPath = sound->ple_PI ? FullPath(sound->ple_PI) : std::string();
    if (count == 1) {
        // A pair that already has a group on either side keeps it, as is the case for
        // PlaceVideoSound.
        if (!videos[0]->ple_Group && !sound->ple_Group)
            videos[0]->ple_Group = sound->ple_Group = GetFreeGroupNumber();
        SetVideoSoundReference(videos[0]->ple_PI, sound, soundPath.c_str(), wave);
        if (soundEnd)
            *soundEnd = sound->ple_EndZeit;
    } else {
        // Several pictures of one sequence: the sound is cut at each further start, each pair
        // its own group.
        PlayListEntry* piece = sound;
        for (int32_t i = 0; i < count; ++i) {
            // Each split yields the piece for the next video. The last video gets null, and so
            // does one whose start offers no place to split; the loop then ends after this pair.
            PlayListEntry* next =
                i + 1 < count ? SplitObject(a, piece, videos[i + 1]->ple_StartZeit) : nullptr;
            // The new piece is to count as the sound of its own video, not as the second half of a
            // split.
            if (next)
                next->ple_Flags &= ~PLE_SPLIT_SECOND;
            const int32_t group = GetFreeGroupNumber();
            videos[i]->ple_Group = piece->ple_Group = group;
            SetVideoSoundReference(videos[i]->ple_PI, piece, soundPath.c_str(), wave);
            // Overwritten for each piece, so the caller ends up with the end of the last piece.
            if (soundEnd)
                *soundEnd = piece->ple_EndZeit;
            if (!next)
                break;
            piece = next;
        }
    }
    return 1;
}

void SetVideoSoundReference(ProjektInfo* v, PlayListEntry* sound, const char* soundPath, bool isWave) {
    if (!v || !sound)
        return;
    // Only a WAVE sound is remembered by path. For others the path is emptied, while the span is
    // stored in both cases.
    if (isWave) {
        std::snprintf(v->pi_RecordedAudioFilePath, sizeof v->pi_RecordedAudioFilePath, "%s",
                      soundPath ? soundPath : "");
        v->pi_Flags |= PI_FLAG_RECORDED_AUDIO;
    } else {
        v->pi_RecordedAudioFilePath[0] = '\0';
    }
    // These are the two words from which FindVideoSound restores the span. They must be set before
    // the description file is saved below.
    v->pi_SourceWords[0] = sound->ple_StartSample;
    v->pi_SourceWords[1] = sound->ple_EndSample;
    ImportSaveVideoDescriptionFile(v, FullPath(v).c_str());
}

void SetPlacedObjectMixMode(PlayListEntry* o, const ProjektInfo* w) {
    if (!o || !w)
        return;
    // The kind is compared as a whole word, so an object whose sample carries further bits beside
    // the picture or video bit is left unchanged.
    const uint32_t okind = ObjectKind(o);
    if (okind == SI_PICTURE)
        o->ple_PictureFlags = (o->ple_PictureFlags & ~PLE_PICTURE_CLEARED_BITS) | PLE_PICTURE_PLAIN;
    if (okind == SI_VIDEO) {
        // The old mode bits go first, because the branches below only add bits.
        o->ple_PictureFlags &= ~PLE_PICTURE_CLEARED_BITS;
        if (IsPluginEffectPath(w->pi_SourceFileName) &&
            KeyingModeFromFileName(w->pi_SourceFileName) != 0x40000000u) {
            o->ple_PictureFlags |= 0x40000000u;
            o->ple_Flags |= PLE_STRETCHED_ALONE;
        } else {
            o->ple_PictureFlags |= PLE_PICTURE_PLAIN;
        }
    }
}

PlayListEntry* PlaceMediaProjectIntoArrangement(ProjektInfo* w, int32_t track, int32_t position,
                                                ProjektInfo* a, int32_t updateFlags,
                                                uint32_t extraObjectFlags, uint32_t flags) {
    if (!w || !SampleBase)
        return nullptr;
    // Kept until PlaceVideoSound replaces it with the sound; the object insertion further down
    // reads it.
    SampleBase->sb_HandOverWaveProjekt = w;
    if (!a)
        a = GetCurrentArrangement();
    if (!a)
        return nullptr;
    // Lives to the end of the function, so each later return puts the program state back.
    StateBits state;
    const uint32_t kind = w->pi_SampleFlags | FirstSampleFlags(w);
    // Brings the track into range before it is used; an arrangement without tracks gives 0.
    track = std::clamp(track, 0, std::max(0, a->pi_SampleInfoList.count - 1));
    // Both rules may move the object to another track, so everything below must use the changed
    // value.
    if (!(flags & IMPORT_KEEP_TRACK)) {
        AdjustTrackForSampleKind(a, &track, kind, false);
        ApplyLocationTrackRule(a, &track, ClassifyFileLocation(w->pi_SourceFileName, true));
    }
    // On a storyboard clip track or with IMPORT_APPEND the given position is ignored, unless the
    // caller insists on the track.
    const bool clipOrder =
        (IsStoryboardClipTrack(track, a) || (flags & IMPORT_APPEND)) && !(flags & IMPORT_KEEP_TRACK);
    if (clipOrder) {
        // 0x7FFFFFFF stands for "at the end" until FindAppendPositionForTracks puts a real
        // position in its place.
        position = 0x7FFFFFFF;
    } else if (position != 0x7FFFFFFF) {
        // The first object with a tempo may pass its own to the arrangement below, so the position
        // is rescaled to stay on the same beat. With 150 in the arrangement, 100 in the media and
        // position 1000, it becomes 1500. This has to happen while pi_BPM is still the old one.
        if ((FirstSampleFlags(w) & SI_AUDIO_MASK) && IsValidBpm(w->pi_BPM) && IsValidBpm(a->pi_BPM) &&
            CountObjectsWithTempo(a) == 0 && w->pi_BPM != a->pi_BPM)
            position = static_cast<int32_t>(a->pi_BPM / w->pi_BPM * position);
        SampleInfo* t = GetTrackByIndex(a, track);
        // The two snap masks differ in bit 0 alone, which is dropped when playback is to go on.
        position = SnapPositionMask(a, t ? &t->si_TrackViews[0] : nullptr, position, 1.0,
                                    (flags & IMPORT_KEEP_PLAYING) ? 94 : 95);
    }
    // Only an arrangement without any object that has a tempo takes these settings over; later
    // media adapt to what is there.
    if (CountObjectsWithTempo(a) == 0 && (kind & 0x2Bu)) {
        const bool skip = w->pi_Type == 1 && (FirstSampleFlags(w) & SI_MIDI);
        // A tempo of exactly 120 or outside 2 to 480 is not taken over, but the grid and key
        // settings below still apply.
        if (!skip && w->pi_BPM >= 2.0 && w->pi_BPM <= 480.0 && w->pi_BPM != 120.0) {
            a->pi_BPM = a->pi_BPMInitial = w->pi_BPM;
        }
        RefreshGridName(a);
        a->pi_RasterOn = 1;
        a->pi_RasterKind = 2;
        // The key is taken only when both parts are known; -1 in either leaves the arrangement's
        // key as it was.
        if (w->pi_KeyIndex != -1 && w->pi_KeyVariant != -1) {
            a->pi_KeyIndex = w->pi_KeyIndex;
            a->pi_KeyVariant = w->pi_KeyVariant;
            a->pi_KeySemitones = w->pi_KeySemitones; // belongs to the key letter
        }
    }
    // Any earlier selection in the wave project is dropped, so the object covers the whole media.
    w->RangeInfo.ri_Left = 0;
    w->RangeInfo.ri_Right = w->pi_Size;
    uint32_t colour = 0, colour2 = 0;
    GetObjectColours(w, &colour, &colour2);
    // Settles position and track together, looking for room for as many tracks as the media has,
    // at least one.
    if (position == 0x7FFFFFFF) {
        int32_t required = 1;
        FindAppendPositionForTracks(a, 0, &position, &track, 0, std::max(1, w->pi_SampleInfoList.count),
                                    &required, nullptr, 0, flags & IMPORT_KEEP_PLAYING);
    }
    // Must come after the search above, which may have chosen another track.
    EnsureTrackVisible(a, track, 0);
    // Media of free length get the additional object flag 0x40.
    const uint32_t objectFlags = IsFreeLengthProject(w) ? 0x44u : 0x4u;
    if (!(flags & IMPORT_NO_RESOLUTION))
        CheckHdImport(a, w, 0, (flags & IMPORT_ANSWER_HD_YES) ? 1 : 0, 1);
    // Read before the insertion, since the new object may lengthen the movie. PlaceVideoSound uses
    // it as the lower limit when it shortens the movie again.
    const int32_t lengthBefore = a->pi_Size;
    PlayListEntry* o = InsertObjectForProjekt(a, position, std::max(0, track), colour, colour2, objectFlags,
                                              extraObjectFlags, nullptr, w->pi_SourceFileName, updateFlags);
    if (o) {
        o->ple_BPM = static_cast<float>(a->pi_BPM);
        const uint32_t okind = ObjectKind(o);
        SetPlacedObjectMixMode(o, w);
        if (!(flags & IMPORT_NO_SCROLL))
            ScrollViewToNewObject(a, track, 0, o, position);
        if (!(flags & IMPORT_NO_REDRAW)) {
            RedrawArrangement(a, 0);
            const int32_t cursor = GetCursorPosition(a);
            // The picture at the cursor is redrawn only if the new object covers it; the object's
            // end itself no longer counts.
            if (o->ple_StartZeit <= cursor && o->ple_EndZeit > cursor)
                DrawRealTimeBMPandAvi(a, cursor, 0);
        }
        if (okind == SI_VIDEO && !(flags & (IMPORT_NO_VIDEO_SOUND | IMPORT_NO_SOUND_LOAD))) {
            // Escape stops the writing of a long video's sound: the video stays out too.
            SetContinueFlag(true);
            // The continue flag was raised just before, so a cancelled earlier operation cannot be
            // mistaken for one during this call.
            PlaceVideoSound(a, o, track, extraObjectFlags, flags, updateFlags, lengthBefore);
            // The object is given up only if it could really be deleted; otherwise it stays and is
            // returned.
            if (!GetContinueFlag() && DeleteObjectFromProject(a, o))
                o = nullptr;
        }
        // Cleared only now, so that the object counts as being placed while its sound is loaded
        // and aligned.
        if (o)
            o->ple_Flags &= ~PLE_BEING_PLACED;
        else if (!(flags & IMPORT_NO_REDRAW))
            RedrawArrangement(a, 0);
    }
    // Runs after the sound is in or the video is out again, so the crossfades are worked out from
    // the final objects.
    UpdateTrackCrossfades(a, false);
    if (!(flags & IMPORT_NO_REDRAW))
        RedrawDirtyTrackViews(a);
    // Null when the insertion failed or when the user stopped the sound and the video was removed.
    return o;
}
