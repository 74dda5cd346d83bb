/*
 * Brings a file into an arrangement and finds the object or time at which it lands.
 * LoadFileIntoArrangement determines the import type, then offers the file to the transition code,
 * the title code, the effect preset and object file loaders, and last to the media import. The
 * target finders read a position as an object index on the storyboard's clip track and as a time
 * elsewhere; 0x7FFFFFFF asks for appending. Much of the work goes through the optional callbacks
 * of ModelFileServices, each tested before its call. The arrangement's change count rises only
 * once something was applied or loaded.
 */
#include "model/FileImport.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/NumericHelpers.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "model/CursorStepping.h"
#include "model/EffectParams.h"
#include "model/ModelFileServices.h"
#include "model/ImportTrackRules.h"
#include "model/MediaPlacement.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// GetAppendPosition passes over an object with this bit when it is the last on its track.
constexpr uint32_t kPlaceholder = 0x2000000u;
constexpr double kTolerance = 1e-6;

// Absolute comparison for tempo factors and pitches: 1.0000005 still counts as 1.0.
bool Equal(double a, double b) {
    return std::fabs(a - b) < kTolerance;
}

bool IsTransitionObject(const PlayListEntry* o) {
    return o && (o->ple_Flags2 & PLE2_TRANSITION);
}

// Gives 0 for a null object or one without a sample, so callers can test kinds without checking
// the pointer first.
uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// An effect preset onto the object at the drop position (200, 201, 203).
PlayListEntry* ApplyEffectPreset(ProjektInfo* a, const char* file, int32_t importType, int32_t position,
                                 int32_t track, uint32_t flags) {
    HMMIO handle = CoreFileOpen(file, 0, 0);
    if (!handle)
        return nullptr;
    PlayListEntry* target = nullptr;
    if (importType == 201) {
        // The added 0x10 lets FindTargetObject take the selected object when the caller also set
        // 0x8. A target that is not video, picture or title is dropped, which leads to the message
        // below.
        target = FindTargetObject(a, position, track, nullptr, flags | 0x10);
        if (!(KindOf(target) & (SI_VIDEO | SI_PICTURE | SI_TITLE)))
            target = nullptr;
    } else {
        target = FindAudioTargetObject(a, position, track, nullptr);
    }
    if (!target) {
        ShowMessageByID(importType == 201 ? IDS_VIDEO_PRESET_NO_TARGET : IDS_AUDIO_PRESET_NO_TARGET, MB_OK);
    } else {
        // For type 203 the three position curves go before the file is read, so old curves do not
        // remain beside what the preset brings.
        if (importType == 203)
            for (EffectParamId id : {FX_3D_XPOSITION, FX_3D_YPOSITION, FX_3D_ZPOSITION})
                DeleteRubberCurve(target, id);
        // A missing loader is treated like a failed one: the warning is traced and the change
        // count stays as it is.
        if (ModelFileServices().loadObjectEffectsFromFile &&
            ModelFileServices().loadObjectEffectsFromFile(target, handle))
            IncProjektChangeCount(a);
        else
            TraceLog("LoadFileIntoArrangement - WARNING effects of %s not loaded\n", file);
    }
    CoreFileClose(handle);
    // No new object arises from a preset, so the result is null after success too.
    return nullptr;
}

// Title files (".tfx", import type 202 or the title type of the extension) go to the title code,
// which applies them to a title or asks for a new one.
bool IsTitleTemplate(const char* file, int32_t type) {
    // Without an installed applyTitleFile nothing counts as a title template, and the file goes on
    // to the type switch.
    return (type == 202 || HasExtension(file, ".tfx")) && ModelFileServices().applyTitleFile;
}

// The title code's answer for the title at the drop position: 0 no template, 1 applied, 2 new.
int ApplyTitleTemplate(ProjektInfo* a, const char* file, int32_t position, int32_t track, uint32_t flags) {
    int behindLast = 0;
    PlayListEntry* target = FindTargetObject(a, position, track, &behindLast, flags);
    // On the storyboard's clip track the title over the clip is meant.
    if (target && !(flags & 0x80u) && IsStoryboardClipTrack(track, a))
        target = FindObjectBelowInRange(target, modelwalk::FirstTrack(a), SI_TITLE, 1);
    // A .tfx file can only be applied to a title. With any other target the title code gets null.
    if (HasExtension(file, ".tfx") && !(KindOf(target) & SI_TITLE))
        target = nullptr;
    return ModelFileServices().applyTitleFile(target, file, flags);
}

// A title among the objects just read (the object itself, or the title linked with it) finished
// by the title code; null when its editor left it to be removed.
PlayListEntry* FinishLoadedTitle(ProjektInfo* a, PlayListEntry* o, bool edit) {
    if (!ModelFileServices().finishLoadedTitle)
        return o;
    // If the object is no title itself but is linked, all tracks are searched for a title with the
    // same link id. The search does not stop at a hit, so the last one found is used.
    PlayListEntry* title = o;
    if (o->ple_LinkId && !(KindOf(o) & SI_TITLE))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* p = modelwalk::FirstObject(t); p; p = modelwalk::NextObject(p))
                if (p->ple_LinkId == o->ple_LinkId && (KindOf(p) & SI_TITLE))
                    title = p;
    if (!(KindOf(title) & SI_TITLE))
        return o;
    // The editor's Cancel may put the arrangement back from its undo copy: the objects are
    // looked up again by their ids.
    const int64_t id = o->ple_ID;
    PlayListEntry* kept = ModelFileServices().finishLoadedTitle(title, a, edit);
    // If the object itself is the title, the title code's answer replaces it, and that may be
    // null.
    if (title == o)
        return kept;
    // After editing, the old pointer may no longer be valid and the id decides; null comes back if
    // the object is gone. Without editing the pointer is kept.
    return edit ? FindObjectById(a, id) : o;
}

// Tempo and key the loader left pending in the wave project.
void AdaptPendingTempoAndKey(PlayListEntry* o) {
    ProjektInfo* w = o->ple_PI;
    if (!w)
        return;
    const double currentTempo = o->ple_TimeFactor;
    const double currentPitch = 0.0; // no pitch shifter until the effects exist
    double tempo = currentTempo, pitch = currentPitch;
    // A pending factor of 0 or 1 means nothing to do. Any other is taken only while the object
    // still plays at tempo 1.0, so a tempo already set is not overwritten.
    if (!Equal(w->pi_PendingTempoFactor, 0.0) && !Equal(w->pi_PendingTempoFactor, 1.0) &&
        Equal(currentTempo, 1.0))
        tempo = w->pi_PendingTempoFactor;
    if (!Equal(w->pi_PendingKeyShift, 0.0) && Equal(currentPitch, 0.0)) {
        pitch = w->pi_PendingKeyShift;
        // More than twelve up or down is refused with a message, but a pending tempo is still
        // applied.
        if (pitch < -12.0 || pitch > 12.0) {
            RequesterMessage(LoadResStringDefault(IDS_HARMONY_NOT_ADAPTED, "Harmony was not adapted."));
            pitch = currentPitch;
        } else {
            // The project keeps the whole part only, cut towards zero (2.7 gives 2, -2.7 gives
            // -2), while the object gets the full pitch.
            w->pi_KeyShift = static_cast<int32_t>(std::trunc(pitch));
        }
    }
    if (tempo != currentTempo || pitch != currentPitch) {
        // Bit 2 marks the tempo and bit 4 the pitch as unchanged: both new gives 1, only the pitch
        // 3, only the tempo 5.
        int32_t mode = 1;
        if (Equal(tempo, currentTempo))
            mode += 2;
        if (Equal(pitch, currentPitch))
            mode += 4;
        if (!SetPlayListEntryTSPSResParams(o, static_cast<float>(tempo), static_cast<float>(pitch), mode,
                                           nullptr) &&
            pitch != currentPitch)
            // The tempo goes on its own when the pitch cannot be shifted.
            SetPlayListEntryTSPSResParams(o, static_cast<float>(tempo), 0.0f, mode | 4, nullptr);
    }
    // Reset whatever the outcome, so a later call for the same wave project does not apply the
    // values again.
    w->pi_PendingTempoFactor = 1.0;
    w->pi_PendingKeyShift = 0.0;
}

} // namespace

bool MayShareLoadedProject(int32_t type) {
    // The list names the exceptions: a type added later may share unless it is entered here.
    return !(type == 48 || type == 51 || type == 111 || type == 117 || type == 202);
}

// Looks in three ways: the selection if the flags ask for it, the object index on the storyboard's
// clip track, or the time on the given track. Transitions are stepped over on the storyboard, so a
// clip is returned there.
PlayListEntry* FindTargetObject(ProjektInfo* a, int32_t position, int32_t track, int* behindLast,
                                uint32_t flags) {
    if (behindLast)
        *behindLast = 0;
    if (!a)
        return nullptr;
    // Bit 0x8 alone is not enough; it takes effect together with 0x10 or 0x80, and then position
    // and track are ignored.
    if ((flags & 0x8) && (flags & (0x10 | 0x80)))
        return FindFirstSelectedObjectAndTrack(a, nullptr);
    // Flag 0x4000 makes the position count as a time even on the clip track.
    if (!(flags & 0x4000) && IsStoryboardClipTrack(track, a)) {
        SampleInfo* first = modelwalk::FirstTrack(a);
        const int32_t count = first ? first->si_PlayListEntryList.count : 0;
        if (count == 0)
            return nullptr;
        PlayListEntry* head = modelwalk::FirstObject(first);
        if (position <= 0 || (position == 1 && IsTransitionObject(head)))
            return GetFirstClipObject(first);
        PlayListEntry* tail = modelwalk::LastObject(first);
        // With five objects and a transition at the end, position 4 and above mean the clip before
        // that transition, and *behindLast becomes 1. If the last object is a clip, position 4 is
        // that clip itself and *behindLast stays 0.
        if (position >= count || (position == count - 1 && IsTransitionObject(tail))) {
            if (behindLast)
                *behindLast = 1;
            return IsTransitionObject(tail) ? modelwalk::PrevObject(tail) : tail;
        }
        PlayListEntry* o = head;
        for (int32_t i = 0; i < position && i < count - 1 && o; ++i)
            o = modelwalk::NextObject(o);
        // An index that falls on a transition means the clip after it: for clip, transition, clip,
        // position 1 gives the second clip.
        return IsTransitionObject(o) ? modelwalk::NextObject(o) : o;
    }
    PlayListEntry* o = FindObjectAtPosOnTrack(a, position, track);
    if (!o)
        return nullptr;
    PlayListEntry* next = GetNextClipObject(o);
    // Where two objects overlap, this is the time after which the later one is meant. If the first
    // ends at 1000 with an end offset of 100 and the next starts at 800, position 850 gives the
    // first and 950 the next. With bit 0x80 the next one takes over right after its start.
    const int32_t boundary =
        (o->ple_Flags & 0x80) && next ? next->ple_StartZeit : o->ple_EndZeit - o->ple_EndOffset;
    if (position > boundary && next && next->ple_StartZeit < o->ple_EndZeit)
        return next;
    return o;
}

PlayListEntry* FindAudioTargetObject(ProjektInfo* a, int32_t position, int32_t track, int* behindLast) {
    PlayListEntry* o = FindTargetObject(a, position, track, behindLast, 0);
    // The clip track yields the picture side, so the audio partner below is taken instead.
    // *behindLast still describes the clip.
    if (o && IsStoryboardClipTrack(track, a))
        o = FindAudioPartnerBelow(o, nullptr, PARTNER_ALL, -1);
    return (KindOf(o) & SI_AUDIO_MASK) ? o : nullptr;
}

int32_t GetAppendPosition(ProjektInfo* a, int32_t track, uint32_t flags) {
    if (!a)
        return 0;
    // For a lower track of the storyboard the start of the selected clip is used, neither compared
    // with the cursor nor snapped. A start of 0x7FFFFFFF is no real time and is passed over.
    if (IsStoryboardMode(a) && track > 0) {
        SampleInfo* selectedTrack = nullptr;
        PlayListEntry* s = FindFirstSelectedObjectAndTrack(a, &selectedTrack);
        if (s && selectedTrack == modelwalk::FirstTrack(a) && s->ple_StartZeit != 0x7FFFFFFF)
            return s->ple_StartZeit;
    }
    int32_t end = 0;
    PlayListEntry* last = modelwalk::LastObject(GetTrackByIndex(a, track));
    if (last && (last->ple_Flags & kPlaceholder))
        last = modelwalk::PrevObject(last);
    if (last)
        end = last->ple_EndZeit;
    // Without flag 0x4 the later of track end and cursor wins: an end of 5000 and a cursor at 8000
    // give 8000 before snapping. An empty track starts from 0.
    if (!(flags & 0x4))
        end = std::max(end, GetCursorPosition(a));
    return SnapPositionToGrid(a, end, 1.0, 6);
}

void SetStandardSoundColours(uint32_t* colour1, uint32_t* colour2) {
    ProjektInfo* w = SampleBase ? SampleBase->sb_HandOverWaveProjekt : nullptr;
    if (!w || !colour1 || !colour2)
        return;
    // The counter is put back before each query. If there is no hand-over project both colours are
    // left as the caller set them.
    SampleBase->sb_ColourCounter = 0;
    GetObjectColours(w, colour1, colour2);
}

// Null does not always mean failure: it is also returned when a transition file was taken, a title
// template was applied to an existing title, or an effect preset was loaded.
PlayListEntry* LoadFileIntoArrangement(const char* file, const char* originalFile, int32_t track,
                                       int32_t position, ProjektInfo* a, int32_t updateFlags, int mayShare,
                                       uint32_t extraObjectFlags, uint32_t flags, int32_t loaderValue) {
    if (!a)
        a = GetCurrentArrangement();
    if (!a || !file || !*file)
        return nullptr;
    int32_t storyboardEnd = 0;
    if (ClassifyFileLocation(file, true) == LOCATION_BORDER && IsStoryboardMode(a)) {
        SampleInfo* first = modelwalk::FirstTrack(a);
        // For a border on the storyboard the position is a clip index. It is replaced by the
        // clip's start time, and the clip's end is kept to set the border's length after placing.
        int32_t index = position;
        PlayListEntry* clip = first && index >= 0 ? GetClipObjectByIndex(first, &index) : nullptr;
        if (clip && index == position) { // past the last clip the position stays
            position = clip->ple_StartZeit;
            storyboardEnd = clip->ple_EndZeit;
        }
    }
    // Both values are needed further down: working is a usable time, while position still tells
    // whether appending was asked for.
    int32_t working = position == 0x7FFFFFFF ? GetAppendPosition(a, track, flags) : position;
    int32_t surround = 0;
    int32_t type = HasExtension(file, ".cfx") ? 201 : ImportGetImportType(file, &surround);
    // Transition files join the clips they are dropped between; the transitions tell which files
    // they take.
    if (ModelFileServices().dropTransitionFile &&
        ModelFileServices().dropTransitionFile(a, file, type, position == 0x7FFFFFFF ? position : working, track))
        return nullptr;
    bool editNewTitle = false;
    if (IsTitleTemplate(file, type))
        switch (ApplyTitleTemplate(a, file, working, track, flags)) {
        case 1:
            IncProjektChangeCount(a);
            return nullptr;
        case 2: // a new title, read from the template as an object file
            // Flag 0x100 suppresses the title editor. The changed type sends the template through
            // the object file branch below.
            editNewTitle = !(flags & 0x100u);
            type = 103;
            break;
        default: // no title template after all: loaded as media
            break;
        }
    switch (type) {
    case 200:
    case 201:
    case 203:
        return ApplyEffectPreset(a, file, type, working, track, flags);
    case 103: {
        // The object file loader gets the append marker itself and not the position computed
        // above.
        if (position == 0x7FFFFFFF)
            working = 0x7FFFFFFF;
        HMMIO handle = CoreFileOpen(file, 0, 0);
        if (!handle)
            return nullptr;
        PlayListEntry* o = ModelFileServices().loadObjectFileIntoArrangement
                               ? ModelFileServices().loadObjectFileIntoArrangement(
                                     file, handle, a, track, working,
                                     (flags & IMPORT_NO_REDRAW) ? updateFlags : updateFlags | 1,
                                     (flags & 0x10000000u) ? 0x8000 : 0)
                               : nullptr;
        CoreFileClose(handle);
        if (o) {
            // The flags are set before the title is finished, because the title code may replace
            // or remove the object afterwards.
            o->ple_Flags2 |= extraObjectFlags;
            o = FinishLoadedTitle(a, o, editNewTitle);
            IncProjektChangeCount(a);
        }
        return o;
    }
    default:
        break;
    }

    // Media branch.
    DWORD load1 = 0x8;
    // This bit is passed on inverted: it is set unless the caller gave it. The other flags below
    // are translated one by one, and sharing is refused when mayShare is 0.
    if (!(flags & 0x2000000u))
        load1 |= 0x2000000u;
    if (flags & 0x200u)
        load1 |= 0x20;
    if (!mayShare)
        load1 |= 0x2;
    if (flags & 0x20000u)
        load1 |= 0x10000;
    if (flags & 0x40000u)
        load1 |= 0x200;
    if (flags & 0x200000u)
        load1 |= 0x1;
    const DWORD load2 = (flags & 0x2000u) ? 0x100000u : 0;
    const float tempo = static_cast<float>(a->pi_BPM);
    ProjektInfo* w = ImportLoadProjektFile(file, LOAD_MODE_MEDIA, a, load1, load2, loaderValue, tempo);
    if (!w)
        return nullptr; // a failed import leaves the movie unchanged
    // Counted once there is something to place.
    IncProjektChangeCount(a);
    PlayListEntry* o =
        PlaceMediaProjectIntoArrangement(w, track, working, a, updateFlags, extraObjectFlags, flags);
    // Only set for a border dropped on a storyboard clip: it ends with that clip. Both end times
    // must be changed together.
    if (o && storyboardEnd > 0)
        o->ple_EndZeit = o->ple_TempEndZeit = storyboardEnd;
    if (!(flags & 0x400u) && ModelFileServices().updateDiscFillLevel)
        ModelFileServices().updateDiscFillLevel();
    // A plain picture can bring along a sound of the same name. The kind must equal SI_PICTURE
    // exactly, so a picture with further flag bits is left out.
    if (o && KindOf(o) == SI_PICTURE && originalFile && IsVisibleArrangement(a)) {
        char originalWave[MAX_PATH], fileWave[MAX_PATH];
        SafeStrCopy(originalWave, originalFile, MAX_PATH);
        SafeStrCopy(fileWave, file, MAX_PATH);
        if (SetExtensionWAV(originalWave, true) && SetExtensionWAV(fileWave, true) &&
            CoreFileExists(originalWave)) {
            // The sound goes on track 1 at the picture's start. Passing no original file keeps the
            // nested call from looking for another companion sound.
            PlayListEntry* sound =
                LoadFileIntoArrangement(fileWave, nullptr, 1, o->ple_StartZeit, a, 2, 1, 0, 0x1000, -1);
            if (sound) {
                SetStandardSoundColours(&sound->ple_TextColour, &sound->ple_Colour);
                const int32_t fiveSeconds = 5 * a->pi_Periods;
                // The picture lasts as long as its sound, but at least five seconds. At 48000
                // periods per second a sound of 144000 is raised to 240000, and one of 480000
                // stays.
                const int32_t length = std::max(sound->ple_EndZeit - sound->ple_StartZeit, fiveSeconds);
                o->ple_EndSample = o->ple_StartSample + length;
                o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + length;
                // A common, unused group number ties picture and sound together.
                const int32_t group = GetFreeGroupNumber();
                o->ple_Group = sound->ple_Group = group;
            }
        }
    }
    if (!(flags & 0x20u) && ModelFileServices().refreshExplorerMarks)
        ModelFileServices().refreshExplorerMarks();
    if (o && o->ple_PI)
        AdaptPendingTempoAndKey(o);
    // The listeners are also called when placing gave no object; o is then null.
    NotifyObjectListeners(a, o, 0);
    return o;
}
