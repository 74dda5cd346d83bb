/*
 * Turns the wave project held in sb_HandOverWaveProjekt into play-list objects, one per sample, on
 * consecutive tracks of an arrangement. InsertObjectOnFreeTrack makes room or appends tracks and
 * then calls InsertObjectForProjekt, which sets span, loops, colours and stretch before sorting
 * each object into its track. Both read the hand-over project from SampleBase, so it has to be set
 * first, and insertion follows the shared g_options. The helpers derive colours, a tempo and
 * keying bits; keying is a separate step that insertion does not take.
 */
#include "model/ObjectsFromWaveProjekt.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/ArrangementLength.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ImportTrackRules.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntryPool.h"
#include "model/ObjectSearch.h"
#include "model/TimeStretch.h"
#include "model/TrackInsertion.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>

namespace {

constexpr const char* kUnit = "ObjectsFromWaveProjekt";
constexpr uint32_t kFreeLengthKinds = SI_PICTURE | SI_TITLE | SI_EFFECTLIB;
constexpr uint32_t kPictureSecondColourFx = 0xFAA092u;
constexpr uint32_t kKeyAlpha = 0x40000000u;

// A sound of another rate plays at its own speed unless the program says otherwise.
constexpr TObjectCreationOptions kDefaultCreationOptions{CREATE_OPTION_RESAMPLE, false, 0, {0, 0}};
TObjectCreationOptions g_options = kDefaultCreationOptions; // GUI thread only

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool FolderHasVfxFiles(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d))
        if (HasExtension(e->d_name, ".vfx")) {
            found = true;
            break;
        }
    closedir(d);
    return found;
}

} // namespace

void SetObjectCreationOptions(const TObjectCreationOptions* options) {
    g_options = options ? *options : kDefaultCreationOptions;
}

const TObjectCreationOptions& GetObjectCreationOptions() {
    return g_options;
}

// Each successful call moves the shared colour counter on, so consecutive objects take consecutive
// palette colours; a refused call changes neither the counter nor the outputs.
bool GetObjectColours(const ProjektInfo* project, uint32_t* colour, uint32_t* colour2) {
    if (!project || !colour || !colour2 || !SampleBase)
        return false;
    // The second modulo lifts a negative counter back into the palette: with 8 colours, say, -3
    // would become -3 + 8 = 5.
    const int32_t index =
        ((SampleBase->sb_ColourCounter % SB_PALETTE_COLOURS) + SB_PALETTE_COLOURS) % SB_PALETTE_COLOURS;
    ++SampleBase->sb_ColourCounter;
    *colour = SampleBase->sb_ObjectForeground[index];
    *colour2 = SampleBase->sb_ObjectBackground[0];
    const SampleInfo* first = modelwalk::FirstTrack(project);
    const uint32_t kind = first ? first->si_Flags : project->pi_SampleFlags;
    // Titles take the skin's title colour once the skin tables are read; until then the default.
    if (kind & SI_EFFECTLIB) {
        *colour2 = kPictureSecondColourFx;
    }
    return true;
}

void SetObjectSourceFileName(PlayListEntry* o, const char* file) {
    if (!o)
        return;
    std::snprintf(o->ple_SourceFileName, 260, "%s", file ? file : "");
}

// The last group of three digits wins, since the loop goes on after a hit: "a120b128" gives 128. A
// hit also skips the character behind the digits, so "120128" gives 120, with only "28" left to
// read. Without a group the fallback comes back; the range is not checked here.
double TempoFromFolderName(const ProjektInfo* p, double fallback) {
    if (!p)
        return fallback;
    const char* folder = p->pi_DirName;
    if (folder[0] && folder[1] == ':')
        folder += 2; // no drive
    double tempo = fallback;
    const size_t n = std::strlen(folder);
    for (size_t i = 0; i + 3 <= n; ++i)
        if (std::isdigit(static_cast<unsigned char>(folder[i])) &&
            std::isdigit(static_cast<unsigned char>(folder[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(folder[i + 2]))) {
            tempo = (folder[i] - '0') * 100 + (folder[i + 1] - '0') * 10 + (folder[i + 2] - '0');
            i += 3; // the character after the digits is cut off
        }
    return tempo;
}

// Endings are tested with the extension cut off and in the written case, and the first hit
// decides: "clip_green.avi" gives 0x20000000. The extension .vis counts only when no ending has
// matched, so "x_white.vis" gives 0x4000.
uint32_t KeyingModeFromFileName(const char* path) {
    if (!path)
        return 0;
    char name[MAX_PATH] = {};
    SplitPathFolderFile(path, nullptr, name);
    std::string base = name;
    if (size_t dot = base.rfind('.'); dot != std::string::npos)
        base.resize(dot);
    if (EndsWith(base, "alpha"))
        return kKeyAlpha;
    if (EndsWith(base, "_green") || EndsWith(base, "_gb"))
        return 0x20000000u;
    if (EndsWith(base, "_blue") || EndsWith(base, "_bb"))
        return 0x800u;
    if (EndsWith(base, "_black"))
        return 0x2000u;
    if (EndsWith(base, "_white"))
        return 0x4000u;
    if (HasExtension(path, ".vis"))
        return 0x2000u;
    return 0;
}

bool IsPluginEffectPath(const char* path) {
    if (!path)
        return false;
    if (IsPathInConfiguredFolder(path, GetImportFolders().slideFolder))
        return true;
    if (const char* plugins = FindStringNoCase(path, "/Plugins")) {
        // The 8 is the length of "/Plugins": the path is cut right after the word, so that folder
        // itself is scanned and not a subfolder the file may lie in.
        const std::string folder(path, static_cast<size_t>(plugins - path) + 8);
        if (FolderHasVfxFiles(folder))
            return true;
    }
    return KeyingModeFromFileName(path) == kKeyAlpha;
}

// Needs ple_PI, whose file name decides, not ple_SourceFileName. The mode is added to the bits
// already there, and mode 0 leaves them alone.
void ApplyKeyingFromFileName(PlayListEntry* o) {
    if (!o || !o->ple_PI || (o->ple_Sample && o->ple_Sample->si_Flags == SI_TITLE))
        return;
    // Until the video effects take the mode, it lives in the object's keying bits.
    if (const uint32_t mode = KeyingModeFromFileName(o->ple_PI->pi_FileName))
        o->ple_PictureFlags |= mode;
}

PlayListEntry* InsertObjectForProjekt(ProjektInfo* a, int32_t position, int32_t track, uint32_t colour,
                                      uint32_t colour2, uint32_t objectFlags, uint32_t objectFlags2,
                                      const char* name, const char* sourceFile, int32_t updateFlags) {
    if (!a)
        return nullptr;
    // The refusals come before anything is created. A negative track passes here and selects the
    // master list below.
    if (track >= a->pi_SampleInfoList.count) {
        ShowMessageByID(IDS_NO_ROOM_FOR_SOUND, MB_OK);
        return nullptr;
    }
    if (a->pi_Type != PI_TYPE_ARRANGEMENT) {
        ShowMessageByID(IDS_FUNCTION_ONLY_FOR_MOVIES, MB_OK);
        return nullptr;
    }
    ProjektInfo* w = SampleBase ? SampleBase->sb_HandOverWaveProjekt : nullptr;
    if (!w) {
        ShowMessageByID(IDS_NO_ACTIVE_MOVIE, MB_OK);
        return nullptr;
    }
    if (colour == CREATE_DEFAULT_COLOUR && colour2 == 0)
        GetObjectColours(w, &colour, &colour2);
    const int32_t lengthBefore = a->pi_Size;
    int32_t grownTo = lengthBefore;
    bool grew = false;
    int32_t firstUnchanged = -1, lastUnchanged = -1;
    // The objects of a project of several samples share a free group number; a single sample's
    // object takes none (the walk of every object for the number is left out then).
    const int32_t group = w->pi_SampleInfoList.count == 1 ? 0 : GetFreeGroupNumber();
    SampleInfo* target =
        track < 0 ? CountedListFirst<SampleInfo>(a->pi_MasterList) : GetTrackByIndex(a, track);
    // Joined from the project and its first sample, so it holds for the objects of all samples,
    // also where their own flags differ.
    const uint32_t kind =
        w->pi_SampleFlags | (modelwalk::FirstTrack(w) ? modelwalk::FirstTrack(w)->si_Flags : 0);
    if (kind & kFreeLengthKinds)
        objectFlags |= PLE_LOOPING;
    // A range marked from right to left is put in order; the pair 0, 0 stands for no range and
    // takes the whole project.
    int32_t lo = std::min(w->RangeInfo.ri_Left, w->RangeInfo.ri_Right);
    int32_t hi = std::max(w->RangeInfo.ri_Left, w->RangeInfo.ri_Right);
    if (lo == 0 && hi == 0)
        hi = w->pi_Size;

    PlayListEntry* last = nullptr;
    int32_t index = track;
    // Samples and tracks advance in step, so the walk also ends when the arrangement runs out of
    // tracks, and the remaining samples get no object.
    for (SampleInfo* sample = modelwalk::FirstTrack(w); sample && target;
         sample = modelwalk::NextTrack(sample), target = modelwalk::NextTrack(target), ++index) {
        PlayListEntry* o = CreatePlayListEntry(kUnit, __LINE__, 0);
        if (!o)
            return nullptr;
        o->ple_StartSample = lo;
        o->ple_EndSample = hi;
        if (w->RangeInfo.ri_ViewWords[0] || w->RangeInfo.ri_ViewWords[1]) {
            o->ple_HighLimit = w->RangeInfo.ri_ViewWords[0];
            o->ple_LowLimit = w->RangeInfo.ri_ViewWords[1];
        }
        const char* objectName = name && *name ? name : w->pi_FileName;
        SafeStrCopy(o->ple_Name, objectName, 30);
        o->ple_Colour = colour2;
        o->ple_TextColour = colour;
        o->ple_PI = w;
        o->ple_Sample = sample;
        o->ple_Flags |= objectFlags;
        o->ple_Flags2 |= objectFlags2;
        if (o->ple_Flags & PLE_LOOPING) {
            o->ple_LoopStart = o->ple_StartSample;
            o->ple_LoopEnd = (kind & kFreeLengthKinds) ? 0x7FFFFFFF : o->ple_EndSample;
        }
        o->ple_StartZeit = position;
        // The length is first carried over one to one: range 200..700 at position 1000 ends at 700
        // + 1000 - 200 = 1500. The originals below are stored before the stretch steps work on the
        // object.
        o->ple_EndZeit = o->ple_EndSample + position - o->ple_StartSample;
        o->ple_OrigStartSample = o->ple_StartSample;
        o->ple_OrigEndSample = o->ple_EndSample;
        o->ple_OrigLoopStart = o->ple_LoopStart;
        o->ple_OrigLoopEnd = o->ple_LoopEnd;
        // Audio of 44100 in an arrangement of 48000 gets the factor 0.91875; equal rates need
        // none.
        if ((sample->si_Flags & SI_AUDIO_MASK) && w->pi_Periods != a->pi_Periods && w->pi_Periods > 0 &&
            (g_options.options & CREATE_OPTION_RESAMPLE)) {
            SetPlayListEntryTSPSResParams(
                o, static_cast<float>(w->pi_Periods) / static_cast<float>(a->pi_Periods), 0.0f, TSPS_SET_ALL,
                a);
            UpdateObjectTimeFactor(a, o, false);
        }
        if (sample->si_Flags & 0x2Bu)
            AdaptObjectTempoToArrangement(a, o, true);
        if ((sample->si_Flags & SI_VIDEO) && (g_options.options & CREATE_OPTION_VIDEO_LOOPS) &&
            FactorIsOne(o->ple_TimeFactor)) {
            // A folder tempo of 100 in an arrangement of 120 gives the factor 1.2. Only objects
            // still at factor one get here, so an earlier adaptation is not overwritten; tempos
            // outside 10 to 200 count as 120.
            double tempo = TempoFromFolderName(w, w->pi_BPM);
            if (tempo < 10.0 || tempo > 200.0)
                tempo = 120.0;
            SetPlayListEntryTSPSResParams(o, static_cast<float>(a->pi_BPM / tempo), 0.0f,
                                          TSPS_SET_SPAN_CHANGED, a);
            UpdateObjectTimeFactor(a, o, false);
        }
        // Follows the stretch steps, so that it takes the end they leave behind.
        o->ple_TempEndZeit = o->ple_EndZeit;
        o->ple_Group = group;
        o->ple_PrevGroup = 0;
        if (g_options.autoFade) {
            // 500 ms at 48000 are 24000 samples. The product is formed in 64 bits because 50000 ms
            // at 48000 already exceeds 32.
            const int32_t fade =
                static_cast<int32_t>(static_cast<int64_t>(g_options.fadeMillis) * a->pi_Periods / 1000);
            o->ple_StartOffset = o->ple_EndOffset = fade;
            o->ple_Flags |= PLE_START_XFADE;
        }
        SetObjectSourceFileName(o, sourceFile);
        const bool fromStart =
            ((sample->si_Flags & SI_PICTURE) && sourceFile && FindStringNoCase(sourceFile, "/borders/")) ||
            (o->ple_Flags2 & PLE2_TRANSITION);
        InsertObjectSorted(o, target, !fromStart);
        InvalidateTrackViews(target, -1);
        // One lock per object; ReleasePlayListEntry gives it back.
        LockSample(sample);
        // An object reaching past the old end calls for a full redraw; otherwise the first and
        // last index noted here limit the redraw to the tracks touched.
        if (o->ple_EndZeit > grownTo) {
            grownTo = o->ple_EndZeit;
            grew = true;
        } else {
            if (firstUnchanged < 0)
                firstUnchanged = index;
            lastUnchanged = index;
        }
        if (updateFlags & CREATE_UPDATE_LENGTH)
            UpdateArrangementLength(a, 0, 1, 1);
        last = o;
    }
    if (!last)
        return nullptr;
    const uint32_t lastKind = last->ple_Sample ? last->ple_Sample->si_Flags : 0;
    if (lastKind == SI_PICTURE) {
        if (a->pi_Flags2 & PI2_ANTICROP_BMPS)
            SFXSetActive(last, RFX_ANTI_CROPPING);
        SFXSetActive(last, FX_ANTIFLIMMER);
    } else if (lastKind & SI_VIDEO) {
        if (a->pi_Flags2 & PI2_ANTICROP_VIDEOS)
            SFXSetActive(last, RFX_ANTI_CROPPING);
    }
    if (a->pi_View && (updateFlags & CREATE_UPDATE_SELECT_REDRAW)) {
        if (grew)
            RedrawArrangement(a, 0);
        else
            for (int32_t t = firstUnchanged; t >= 0 && t <= lastUnchanged; ++t)
                InvalidateTrackViews(GetTrackByIndex(a, t), -1);
    }
    IncProjektChangeCount(a);
    return last;
}

PlayListEntry* InsertObjectOnFreeTrack(ProjektInfo* a, int32_t position, int32_t track, int useMarkedLength,
                                       const char* sourceFile) {
    if (!a)
        return nullptr;
    if (track < 0)
        track = 0;
    ProjektInfo* w = SampleBase ? SampleBase->sb_HandOverWaveProjekt : nullptr;
    if (!w)
        return nullptr;
    if (track < a->pi_SampleInfoList.count) {
        const int32_t length =
            useMarkedLength ? std::abs(w->RangeInfo.ri_Right - w->RangeInfo.ri_Left) : a->pi_Size;
        if (!IsTrackRangeFree(a, track, position == 0x7FFFFFFF ? 0 : position, length)) {
            if (track == 0) {
                InsertTracks(a, 0, 1, TRACKS_AT_FRONT | TRACKS_AFTER_RANGE);
            } else {
                // The range is set to the track before, and InsertTracks adds one after it; this
                // overwrites the arrangement's marked tracks. Track 0 has no track before it,
                // hence the insertion at the front.
                a->RangeInfo.ri_FirstTrack = a->RangeInfo.ri_LastTrack = track - 1;
                InsertTracks(a, -1, 1, TRACKS_AFTER_RANGE);
            }
        }
    }
    // Track 5 in an arrangement of 3 tracks appends three, until index 5 exists; a failed
    // insertion has to end the loop, which might otherwise never finish.
    while (track >= a->pi_SampleInfoList.count)
        if (!InsertTracks(a, -1, 1, TRACKS_APPEND | TRACKS_AFTER_RANGE))
            return nullptr;
    // -17 has every bit set except 0x10, so both CREATE_UPDATE bits are on.
    return InsertObjectForProjekt(a, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0, nullptr, sourceFile,
                                  -17);
}
