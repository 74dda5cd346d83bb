// Mixdown and wave export: the output stage fills the buffers of a play unit that has no output
// device, and the buffers go to a file instead of the sound card.
#include "audio/Mixdown.h"
#include "audio/UnioutpObjectFetch.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/LockOrder.h"
#include "audio/MasterTrackEffects.h"
#include "audio/MidiPlayback.h"
#include "audio/Riffsupp.h"
#include "imaging/WaveWriter.h"

#include "RuViCore/CoreFile.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/SubSampleBuilder.h"
#include "core/AppServices.h"
#include "core/LoggerDeferred.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/ProjektDiskSpace.h"
#include "model/RequesterServices.h"
#include "model/SampleFileNames.h"
#include "model/SampleMemory.h"
#include "model/SearchServices.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "project/ProjectWriter.h"
#include "win32/fileapi.h"
#include "win32/mmio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The mixdown unit: never opens a device. Its two channel flag words come first, as the unit's
// callers expect them beside it.
struct MixdownUnitRecord {
    uint32_t channelFlags[2];
    PlayUnit unit;
};
// Shared by MixdownToHdProjekt and MixArrangementToWaveFile, so the two must not run at the same
// time or inside each other.
MixdownUnitRecord g_mixdown;

// Holds one entry per live MixingDownScope. The same arrangement may stand here twice; each scope
// removes one entry, so the arrangement counts as running until the last scope ends.
std::vector<const ProjektInfo*> g_mixingDown;
// Keyed by the track's address. An entry must go when its track is freed, or a later track at the
// same address would inherit the old state.
std::map<const SampleInfo*, uint32_t> g_savedTrackStates;

// The flag bits that SaveTrackStates and RestoreTrackStates handle; the other mixer flags of a
// track pass through both unchanged.
constexpr uint32_t kTrackStateBits = TFX_FLAG_MUTE | TFX_FLAG_SOLO | TRACK_STATE_THIRD;

struct MixingDownScope {
    explicit MixingDownScope(const ProjektInfo* a) : arrangement(a) { g_mixingDown.push_back(a); }
    ~MixingDownScope() {
        auto it = std::find(g_mixingDown.begin(), g_mixingDown.end(), arrangement);
        if (it != g_mixingDown.end())
            g_mixingDown.erase(it);
    }
    const ProjektInfo* arrangement;
};

// An export writes every mixed block into a file: its processing waits for an effect changed
// elsewhere rather than let a block by.
struct ExportModeScope {
    ExportModeScope() { EnterExportMode(); }
    ~ExportModeScope() { LeaveExportMode(); }
    // As a member, it is constructed before the constructor's body and destroyed after the
    // destructor's, so offline processing spans the whole time export mode is on.
    OfflineProcessingScope offline;
};

// The range markers and the play-mode word, put back on every way out.
struct PlayStateScope {
    explicit PlayStateScope(ProjektInfo* a) : arrangement(a), range(a->RangeInfo), mode(GetPlayModeWord(a)) {}
    ~PlayStateScope() {
        arrangement->RangeInfo = range;
        SetPlayModeWord(arrangement, mode);
    }
    ProjektInfo* arrangement;
    TRangeInfo range;
    uint32_t mode;
};

// The separator stays with the folder, so folder + name gives the path again: "a/b.wav" becomes
// "a/" and "b.wav". Without a separator the folder is empty, which FolderExists reads as the
// current directory.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
    const size_t slash = path.find_last_of("/\\");
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "song.v2.wav" becomes "song.v2". It expects a bare name, since a dot
// in a folder name would be taken for the extension's.
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool FolderExists(const std::string& folder) {
    const DWORD a = GetFileAttributesA(folder.empty() ? "." : folder.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsArrangement(const ProjektInfo* p) {
    return p && IsOpenArrangement(p) && p->pi_Type == PI_TYPE_ARRANGEMENT;
}

bool TrackHasObjects(const SampleInfo* t) {
    return t->si_PlayListEntryList.count > 0;
}

bool IsMuted(const SampleInfo* t) {
    return (t->si_MixerBlock.tf_Flags & TFX_FLAG_MUTE) != 0;
}

// No track with objects is muted and every object lies inside [start, end).
bool IsWholeArrangementInRange(ProjektInfo* a, int32_t start, int32_t end) {
    // A muted track with objects makes the mixdown a partial one, because its objects are not in
    // the mix and stay in the arrangement. An empty muted track does not matter, and an object may
    // end exactly at the range end.
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (TrackHasObjects(t) && IsMuted(t))
            return false;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_StartZeit < start || o->ple_EndZeit > end)
                return false;
    }
    return true;
}

// The tracks the mixdown heard: the solo tracks when there are any, else those not muted.
std::vector<SampleInfo*> MixedTracks(ProjektInfo* a) {
    // Solo wins over mute: a track with both flags lands in solo and is used. With no solo track
    // and all tracks muted the result is empty, and then nothing is cleared.
    std::vector<SampleInfo*> solo, open;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (t->si_MixerBlock.tf_Flags & TFX_FLAG_SOLO)
            solo.push_back(t);
        if (!IsMuted(t))
            open.push_back(t);
    }
    return solo.empty() ? open : solo;
}

bool IsAudioObject(const PlayListEntry* o) {
    return o->ple_Sample && (o->ple_Sample->si_Flags & SI_WAVE);
}

// Cuts the objects crossing position in two (only audio objects when asked).
void CutTrackAt(ProjektInfo* a, SampleInfo* t, int32_t position, bool audioOnly) {
    // An object that merely begins or ends at the position is not cut. The walk stops after the
    // first split, so it does not go on through a list that SplitObject has just changed.
    for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
        if (audioOnly && !IsAudioObject(o))
            continue;
        if (o->ple_StartZeit < position && o->ple_EndZeit > position) {
            SplitObject(a, o, position);
            return; // objects on a track do not overlap at a cut
        }
    }
}

// Cuts at both ends and deletes what starts inside; MIDI objects stay (audio objects only when
// asked, and then only those go).
void ClearTrackRange(ProjektInfo* a, SampleInfo* t, int32_t start, int32_t end, bool audioOnly) {
    // The cuts must come first: afterwards no object that may be deleted crosses an edge, and
    // testing the start alone is enough. With the range 1000 to 5000, an object from 0 to 8000
    // becomes 0-1000, 1000-5000 and 5000-8000, and just the middle piece starts inside.
    CutTrackAt(a, t, start, audioOnly);
    CutTrackAt(a, t, end, audioOnly);
    for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;) {
        // Fetched before o may be deleted, because the list link goes with it.
        auto* next = CountedListNext(o);
        const bool inside = o->ple_StartZeit >= start && o->ple_StartZeit < end;
        // An object without a sample goes in the normal mode and stays in the audio-only mode.
        // MIDI objects are spared in both, though in the normal mode the cuts above still split
        // one that crosses an edge.
        const bool keep =
            audioOnly ? !IsAudioObject(o) : (o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI));
        if (inside && !keep)
            DeleteObjectFromTrack(t, o);
        o = next;
    }
}

// What a new hard-disk wave project leaves on disk besides its wave file: its header file and
// its tracks' overview files.
void DeleteProjectFiles(const std::string& projectFile, const std::vector<std::string>& sampleFiles,
                        bool wavesToo) {
    // The index goes into the header file's name together with the path, so the list must be in
    // track order. Without wavesToo the sound files stay and the headers and the project file go.
    for (size_t i = 0; i < sampleFiles.size(); ++i) {
        char header[MAX_PATH] = {};
        MakeSampleHeaderFileName(header, sampleFiles[i].c_str(), static_cast<int32_t>(i));
        DeleteFileA(header);
        if (wavesToo)
            DeleteFileA(sampleFiles[i].c_str());
    }
    DeleteFileA(projectFile.c_str());
}

// Copies the names, so that the files can still be found after DeleteProjekt has freed the
// project.
std::vector<std::string> SampleFilesOf(ProjektInfo* p) {
    std::vector<std::string> files;
    for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
        if (t->si_Extension)
            files.push_back(t->si_Extension->fsi_Name);
    return files;
}

// The unit starts mixing at `position`, its output counter there too, so that a unit playing on
// after the range end (a master tempo) stops when the range has been heard.
void StartAt(PlayUnit* unit, int32_t position) {
    unit->pu_MixPosition = unit->pu_SegmentStart = position;
    unit->pu_StopState = 0;
    StartOutputCounter(unit);
}

// Returns 0 so that a caller can show the message and fail in one statement. The resource text
// serves as the format and has to take exactly one string, the file name.
int32_t Fail(const char* file) {
    char text[1400];
    std::snprintf(text, sizeof text, LoadResString(IDS_MIXDOWN_FAILED), file);
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

} // namespace

// True while MixdownToHdProjekt mixes this arrangement; its scope has ended by the time the
// objects are replaced. A null pointer gives false.
bool IsMixdownRunning(const ProjektInfo* arrangement) {
    return std::find(g_mixingDown.begin(), g_mixingDown.end(), arrangement) != g_mixingDown.end();
}

// A number is added even when the plain name is free: "Song.wav" becomes "Song0" with the project
// extension, then "Song1" and so on up to 99. name receives the bare file name without the folder,
// and it keeps its old content when 0 is returned.
int32_t MakeUniqueFileName(char* name, size_t size, const char* folder) {
    if (!name || !folder || size == 0)
        return 0;
    std::string f = folder;
    if (!f.empty() && f.back() != '/' && f.back() != '\\')
        f += '/';
    std::string dir, file;
    SplitPath(name, &dir, &file);
    const std::string base = WithoutExtension(file);
    for (long n = 0; n <= 99; ++n) {
        const std::string candidate = base + std::to_string(n) + EXT_HDP;
        // Both limits count the terminating zero, hence >= rather than >.
        if (f.size() + candidate.size() >= MAX_PATH || candidate.size() >= size)
            return 0;
        if (GetFileAttributesA((f + candidate).c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::snprintf(name, size, "%s", candidate.c_str());
            return 1;
        }
    }
    return 0;
}

namespace {

// The mixdown of the whole arrangement holds what the master section and the master tempo did to
// it: the real-time section and the master chains go back to their defaults, and a master tempo
// becomes the arrangement's own tempo.
// x is the master tempo the mixdown was made with.
void HandOverMasterSection(ProjektInfo* a, double x) {
    FreeProjectFX(a);
    InitProjectFX(a);
    if (a->pi_MasterAudioFXChains)
        InitMasterAudioFX(a);
    // x was read before the mixdown, since the resets above may change what PlayTempoFactor
    // answers; that is also why it is asked again below. At 120 BPM, a master tempo of 1.25 leaves
    // the arrangement at 150 BPM.
    if (x > 0.0001 && x != 1.0) {
        a->pi_BPM *= x;
        if (PlayTempoFactor(a) != 1.0)
            SetMasterTempoAndPitch(a, 1.0, 0.0, TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_KEEP_PITCH);
    }
}

// The mixdown's object stands in for the range it replaces: the master section that stays with
// the arrangement (its defaults after a whole mixdown) is applied to the mixed file once more on
// playback, and the file was shifted down by the volume shift like any played buffer. So the
// object takes the master gains' inverses, times 2 to the power of the shift, as its volume and
// pan. The volume cannot go past unity: gains beyond it are brought into range together, so that
// the pan stays. A silent or unusable master side takes the other side's gain.
void TakeMasterVolumeAndPan(PlayListEntry* o, const ProjektInfo* a) {
    const double scale =
        std::ldexp(static_cast<double>(PLE_DEFAULT_VOLUME), std::clamp(a->pi_ShiftBits, 0, 15));
    auto inverse = [&](float g) { return std::isfinite(g) && g > 0.0f ? scale / g : 0.0; };
    double left = inverse(a->pi_MasterFX.mf_GainLeft), right = inverse(a->pi_MasterFX.mf_GainRight);
    // Each silent side borrows from the other, so left is 0 below only when neither gain is
    // usable. The object then gets the default volume in the centre.
    if (left == 0.0)
        left = right;
    if (right == 0.0)
        right = left;
    if (left == 0.0) {
        o->ple_Balance = 0.0;
        o->ple_Volume = PLE_DEFAULT_VOLUME;
        return;
    }
    // Both sides are divided by the same amount. Gains of 0.5 and 1.0 with no shift ask for twice
    // and once the default volume; after this they are the default and half of it, the same ratio.
    if (const double top = std::max(left, right); top > PLE_DEFAULT_VOLUME) {
        left *= PLE_DEFAULT_VOLUME / top;
        right *= PLE_DEFAULT_VOLUME / top;
    }
    double pan = 0.0;
    int32_t volume = 0;
    GainsToPan(left, right, &pan, &volume);
    o->ple_Balance = pan;
    o->ple_Volume = std::clamp(volume, 0, PLE_DEFAULT_VOLUME);
}

} // namespace

// Mixes the range into a new one-track wave project and, unless only the file is wanted, puts that
// project in place of the objects it was made from. Refused arguments return 0 without a message;
// once the project is being created, failures go through Fail. The arrangement's objects are
// changed only after the mix has been written and the project file saved, so a cancel or a full
// disk leaves them as they were.
int32_t MixdownToHdProjekt(ProjektInfo* a, const char* file, int32_t mode, int32_t start, int32_t end,
                           int32_t track) {
    if (!IsArrangement(a) || !file || !file[0] || end <= start || start < 0 ||
        (mode != MIXDOWN_REPLACE_OBJECTS && mode != MIXDOWN_FILE_ONLY && mode != MIXDOWN_REPLACE_AUDIO))
        return 0;
    if (std::strlen(file) >= MAX_PATH || start >= a->pi_Size)
        return 0;
    end = std::min(end, a->pi_Size); // nothing plays behind the arrangement's end
    std::string folder, name;
    SplitPath(file, &folder, &name);
    if (!FolderExists(folder) || name.empty())
        return 0;
    const std::string projectName = WithoutExtension(name) + EXT_HDP;
    const std::string projectFile = folder + projectName;
    // A CD-ROM, or a file the user does not want replaced.
    if (CheckTargetFileWritable(projectFile.c_str()))
        return 0;
    const bool replaces = mode != MIXDOWN_FILE_ONLY;
    // Decides how the effects are prepared and released and whether the master section is handed
    // over at the end. A given target track makes the mixdown partial even if the range covers
    // everything; a file-only mixdown does not count as partial.
    const bool partial = replaces && (track >= 0 || !IsWholeArrangementInRange(a, start, end));
    if (replaces && track >= a->pi_SampleInfoList.count)
        return 0;

    // The range as it is heard: a master tempo plays it in fewer or more output frames.
    const int32_t frames = OutputFramesOfRange(a, end - start);
    const double masterTempo = PlayTempoFactor(a);
    if (frames < 1)
        return 0;
    SetPlayStopRequest(0);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Sample.sd_Length = frames;
    d.pd_Sample.sd_Bits = 16;
    d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_STEREO;
    d.pd_TrackCount = 1;
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_SampleRate = a->pi_Periods > 0 ? a->pi_Periods : 44100;
    d.pd_FileName = projectName.c_str();
    d.pd_Folder = folder.c_str();
    if (!CheckDiskSpaceForProjekt(nullptr, &d, 1, 0))
        return 0;
    ProjektInfo* w = NewProjekt(&d, NP_NO_SUBSAMPLES);
    if (!w) {
        // There is no project to ask for its sample files here, so the wave's name is put together
        // from the target name.
        DeleteProjectFiles(projectFile, {folder + WithoutExtension(name) + ".WAV"}, true);
        return Fail(file);
    }
    // Taken now because each later way out deletes the project before its files.
    const std::vector<std::string> sampleFiles = SampleFilesOf(w);
    SampleInfo* out = CountedListFirst<SampleInfo>(w->pi_SampleInfoList);
    if (!out || !out->si_Extension) {
        DeleteProjekt(w);
        DeleteProjectFiles(projectFile, sampleFiles, true);
        return Fail(file);
    }

    bool complete = false;
    {
        // The scopes end with this block, in reverse order: first the range and play mode are put
        // back, then the running mark goes, then export mode. All of it is done before the
        // arrangement is edited and its undo state pushed.
        ExportModeScope exportMode;
        MixingDownScope running(a);
        PlayStateScope saved(a);
        ReleaseAllPlayUnits();
        PlayUnit* unit = &g_mixdown.unit;
        a->RangeInfo.ri_Left = start;
        a->RangeInfo.ri_Right = end;
        // Built from the saved mode: the unit has to stop at the range end and run forwards,
        // whatever the user has set for listening.
        SetPlayModeWord(a, (saved.mode | PLAYMODE_STOP_AT_END) & ~PLAYMODE_BACKWARDS);
        if (PreparePlayUnit(unit, a, -1, nullptr)) {
            LockSample(out);
            PrepareEffectsForPlayback(a, unit, partial ? 6 : 0);
            WriteModifiedPagesOfProjekt(a);
            const int32_t perBuffer = unit->pu_SamplesPerBuffer;
            unit->pu_SlotIndex = unit->pu_BufferCount; // the first fill takes slot 0
            StartAt(unit, start);
            SetContinueFlag(true);
            StartStatusProgress(0, frames / std::max(perBuffer, 1), IDS_MIXDOWN_PROGRESS, 0, 0, 1);
            int64_t written = 0;
            int32_t left = frames, step = 0;
            // left falls by a full buffer even when the last one is written in part, so it ends at
            // 0 or below exactly when all frames were written. With 1000 frames and 384 per buffer
            // the writes are 384, 384 and 232, and left ends at -152.
            while (!GetPlayStopRequest() && left > 0) {
                const int32_t count = std::min(left, perBuffer);
                UpdateStatusProgress(++step, 1);
                // The user's cancel arrives through the continue flag and is turned into a stop
                // request, which leaves complete false.
                if (!GetContinueFlag()) {
                    SetPlayStopRequest(1);
                    break;
                }
                const bool filled = CheckPlaySpan(unit) && FillNextPlayBuffer(unit, 1, 0);
                LogMissingSampleData();
                FlushDeferredLogLinesEvery(kDeferredLogFlushMs);
                if (!filled) {
                    SetPlayStopRequest(1);
                    break;
                }
                // Four bytes a frame: two channels of 16 bits. The write offset is kept in 64
                // bits.
                const int32_t bytes = count * 4;
                if (WriteSampleFile(out, unit->pu_PlayBuffers[unit->pu_SlotIndex], written, bytes, 0) !=
                    bytes) {
                    SetPlayStopRequest(1);
                    break;
                }
                written += bytes;
                left -= perBuffer;
            }
            EndStatusProgress();
            FlushDeferredLogLines();
            // FinishWaveFile runs only after the full length was written. The releases that follow
            // are needed on each way out of the loop, so a failure inside it has to break, not
            // return.
            complete = left <= 0 && FinishWaveFile(w, out, -1);
            ReleaseEffectsAfterPlayback(a, partial ? 2 : 0);
            ReleasePlayUnit(unit);
            UnLockSample(out);
        }
    }
    // The request is global; left set after a cancel, it would still stand when the next playback
    // begins.
    SetPlayStopRequest(0);
    if (!complete) {
        // Nothing of the arrangement was touched yet: only what was written goes.
        DeleteProjekt(w);
        DeleteProjectFiles(projectFile, sampleFiles, true);
        return Fail(file);
    }

    w->pi_BPM = a->pi_BPM;
    InitMixFileInfo(w, true);
    if (!replaces) {
        // The wave file stays; its project and overview go.
        w->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
        // The flag has to be set before the project is deleted, and the false below spares the
        // wave for the same reason.
        DeleteProjekt(w);
        DeleteProjectFiles(projectFile, sampleFiles, false);
        return 1;
    }
    BuildSubSamplesForProjekt(w, 0, frames);
    // The last step that may fail with the objects still in place, so it must stay ahead of the
    // clearing below.
    if (!SaveProjektFile(w, projectFile.c_str(), 1, 0)) {
        DeleteProjekt(w);
        DeleteProjectFiles(projectFile, sampleFiles, true);
        return Fail(file);
    }
    // The file is complete: now the range gives way to it.
    for (SampleInfo* t : MixedTracks(a)) {
        // Each track that was heard is cleared over the range, also when the new object goes to
        // one given track; tracks that were not heard keep their objects.
        ClearTrackRange(a, t, start, end, mode == MIXDOWN_REPLACE_AUDIO);
        InvalidateTrackViews(t, -1);
    }
    if (SampleBase) {
        // sb_CurrentWaveProjekt keeps pointing to the new project, while the hand-over pointer is
        // set only for the insertion and cleared right after it, also when that fails.
        SampleBase->sb_CurrentWaveProjekt = w;
        SampleBase->sb_HandOverWaveProjekt = w;
    }
    const int32_t target = track >= 0 ? track : 0;
    PlayListEntry* o = InsertObjectForProjekt(a, start, target, CREATE_DEFAULT_COLOUR, 0, 64, 0,
                                              w->pi_FileName, nullptr, CREATE_UPDATE_SELECT_REDRAW);
    if (SampleBase)
        SampleBase->sb_HandOverWaveProjekt = nullptr;
    if (!o)
        return Fail(file);
    // Must come before TakeMasterVolumeAndPan, which reads the master gains that stay with the
    // arrangement. In the other order the object would make up for gains that are then reset.
    if (!partial)
        HandOverMasterSection(a, masterTempo);
    TakeMasterVolumeAndPan(o, a);
    PushUndoProjekt(a);
    return 1;
}

// Picks the range, asks for the file and runs MixdownToHdProjekt. asWave changes only the title
// and filter of the file dialog; mode decides whether a project and an object result.
int32_t MixdownCommand(ProjektInfo* a, int32_t whole, int32_t mode, int32_t asWave) {
    if (!IsArrangement(a))
        return 0;
    int32_t first = INT32_MAX, last = 0;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            first = std::min(first, o->ple_StartZeit);
            last = std::max(last, o->ple_EndZeit);
        }
    // Without any objects last stays 0 and there is nothing to mix.
    if (last == 0)
        return 0;
    if (ArrangementHasMidiObjects(a, false) &&
        !AskQuestion(LoadResString(IDS_MIXDOWN_MIDI_QUESTION), 1633, 1583, MB_ICONQUESTION))
        return 0;
    // A reference, so the range chosen below becomes the arrangement's own and stays set, even if
    // the file dialog is cancelled.
    TRangeInfo& r = a->RangeInfo;
    if (whole) {
        r.ri_Left = first;
        r.ri_Right = last;
    } else if (r.ri_Left == r.ri_Right) {
        // An empty range is taken as a start position. With objects from 1000 to 5000, a marker at
        // 2000 gives 2000 to 5000; a marker at 7000 lies behind everything and gives 1000 to 5000.
        r.ri_Right = last;
        if (r.ri_Left >= last)
            r.ri_Left = first;
    }
    SetPlayStopRequest(0);
    ReleaseAllPlayUnits();
    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s",
                  a->pi_DirName[0] ? a->pi_DirName : ConfiguredDirectoryBuffer(CONFIGURED_DIR_EXPORT));
    char fileName[MAX_PATH] = {};
    std::snprintf(fileName, sizeof fileName, "%s", a->pi_FileName[0] ? a->pi_FileName : "MIXDOWN.HDP");
    // The result is not checked: if no numbered name is free, the dialog proposes the name as it
    // was.
    MakeUniqueFileName(fileName, sizeof fileName, folder);
    char path[MAX_PATH] = {};
    if (!RunFileDialogID(path, asWave ? IDS_MIXDOWN_EXPORT_TITLE : IDS_MIXDOWN_NAME_TITLE, folder, fileName,
                         asWave ? IDS_WAVE_FILE_FILTER : IDS_MIXDOWN_HDP_FILTER, 0))
        return 0;
    // The markers may stand in either order, while MixdownToHdProjekt needs start below end.
    const int32_t start = std::min(r.ri_Left, r.ri_Right), end = std::max(r.ri_Left, r.ri_Right);
    return MixdownToHdProjekt(a, path, mode, start, end, -1);
}

// Writes bare sample data at the file's current position; opening, chunks and closing belong to
// the caller. A failure here only logs a line and returns 0, so the caller has to tell the user
// and remove the file.
int32_t MixArrangementToWaveFile(ProjektInfo* a, HMMIO file, const char* fileName, int32_t length,
                                 int32_t mono, int32_t start) {
    if (!IsArrangement(a) || !file)
        return 0;
    ReleaseAllPlayUnits();
    // -1 means from the beginning; other negative starts are refused below. The length is cut at
    // the arrangement's end.
    const int32_t from = start == -1 ? 0 : start;
    const int32_t span = std::min(length, a->pi_Size - from);
    if (span <= 0 || from < 0)
        return 0;
    // What the range lasts through the master tempo.
    const int32_t frames = OutputFramesOfRange(a, span);
    if (frames < 1 || !(a->pi_FrameRate > 0.0))
        return 0;
    PlayStateScope saved(a);
    a->RangeInfo.ri_Left = from;
    a->RangeInfo.ri_Right = from + span;
    SetPlayModeWord(a, (saved.mode | PLAYMODE_STOP_AT_END) & ~PLAYMODE_BACKWARDS);
    WriteModifiedPagesOfProjekt(a);
    PlayUnit* unit = &g_mixdown.unit;
    if (!PreparePlayUnit(unit, a, -1, nullptr))
        return 0;
    // One video frame of sound per buffer.
    const int32_t perBuffer = std::max(1, static_cast<int32_t>(a->pi_Periods / a->pi_FrameRate));
    // The buffer length may be lowered but not raised, because the unit was prepared with the
    // larger one. At 44100 Hz and 25 frames a second a buffer becomes 1764 sample frames.
    if (perBuffer < unit->pu_SamplesPerBuffer)
        unit->pu_SamplesPerBuffer = perBuffer;
    PrepareEffectsForPlayback(a, unit, 0);
    unit->pu_SlotIndex = unit->pu_BufferCount;
    StartAt(unit, from);
    SetPlayStopRequest(0);
    SetContinueFlag(true);
    StartStatusProgress(0, frames / unit->pu_SamplesPerBuffer, IDS_MIXDOWN_PROGRESS, 0, 0, 1);
    std::vector<int16_t> left;
    int32_t remaining = frames, step = 0;
    bool ok = true;
    while (remaining > 0) {
        UpdateStatusProgress(++step, 1);
        // The tests run from left to right, so after a cancel no further buffer is mixed.
        const bool filled = GetContinueFlag() && CheckPlaySpan(unit) && FillNextPlayBuffer(unit, 1, -1);
        LogMissingSampleData();
        FlushDeferredLogLinesEvery(kDeferredLogFlushMs);
        if (!filled) {
            ok = false;
            break;
        }
        const int32_t count = std::min(remaining, unit->pu_SamplesPerBuffer);
        const auto* buffer = reinterpret_cast<const int16_t*>(unit->pu_PlayBuffers[unit->pu_SlotIndex]);
        LONG bytes = count * 4;
        const char* data = reinterpret_cast<const char*>(buffer);
        if (mono) {
            // The mono file takes the left channel alone; the right one is not mixed in.
            left.resize(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
                left[static_cast<size_t>(i)] = buffer[2 * i];
            data = reinterpret_cast<const char*>(left.data());
            bytes = count * 2;
        }
        if (mmioWrite(file, data, bytes) != bytes) {
            ok = false;
            break;
        }
        remaining -= count;
    }
    // Reached after success, cancel and write errors alike, so that the effects and the unit are
    // given back in each case.
    EndStatusProgress();
    FlushDeferredLogLines();
    ReleaseEffectsAfterPlayback(a, 0);
    ReleasePlayUnit(unit);
    SetPlayStopRequest(0);
    if (!ok)
        std::fprintf(stderr, "MixArrangementToWaveFile: %s not written completely\n",
                     fileName ? fileName : "");
    return ok ? 1 : 0;
}

int32_t ExportArrangementAsWave(ProjektInfo* a, const char* file, int32_t length, int32_t mono,
                                int32_t start) {
    if (!IsArrangement(a) || !file || !file[0] || std::strlen(file) >= MAX_PATH ||
        CheckTargetFileWritable(file))
        return 0;
    HMMIO f = mmioOpenA(const_cast<char*>(file), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    if (!f) {
        char text[1400];
        std::snprintf(text, sizeof text, LoadResString(1485), file);
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const uint16_t channels = mono ? 1 : 2;
    const uint32_t rate = static_cast<uint32_t>(a->pi_Periods > 0 ? a->pi_Periods : 44100);
    MMCKINFO riff{}, data{};
    // Opens the RIFF and data chunks, which must be closed from the inside out: data first, then
    // the text chunks are written inside RIFF, then RIFF itself. Each mmioAscend completes the
    // size of its chunk, so a skipped one would leave a wrong header.
    bool ok =
        MmioBeginWave(f, TWaveSpec{TWaveSpec::kPcm, channels, rate, 16}, &riff, &data) == MMSYSERR_NOERROR;
    if (ok) {
        // MixArrangementToWaveFile does not enter export mode itself, so it is entered here, for
        // the mixing only.
        ExportModeScope exportMode;
        ok = MixArrangementToWaveFile(a, f, file, length, mono, start) == 1;
    }
    ok = ok && mmioAscend(f, &data, 0) == MMSYSERR_NOERROR;
    // The arrangement's texts, tempo and bar follow the sound.
    ok = ok && WriteWaveInfoChunks(a, f, file, false) == 1;
    ok = ok && mmioAscend(f, &riff, 0) == MMSYSERR_NOERROR;
    // mmioClose stands first in the expression so that the file is closed even when an earlier
    // step failed; only then can it be deleted below.
    ok = mmioClose(f, 0) == MMSYSERR_NOERROR && ok;
    if (!ok) {
        DeleteFileA(file);
        return Fail(file);
    }
    return 1;
}

// Readies the caller's unit for mixing the range piece by piece. Range, play mode and current
// project stay changed afterwards, also when false is returned, and on true the caller has to
// release the effects and the unit.
bool PrepareExportPlayUnit(ProjektInfo* a, int32_t start, int32_t end, PlayUnit* unit) {
    if (!IsArrangement(a) || !unit || end <= start)
        return false;
    ReleaseAllPlayUnits();
    a->RangeInfo.ri_Left = start;
    a->RangeInfo.ri_Right = end;
    SetCurrentVIP(a);
    SetPlayModeWord(a, GetPlayModeWord(a) | PLAYMODE_STOP_AT_END);
    WriteModifiedPagesOfProjekt(a);
    const double rate = a->pi_FrameRate > 0.0 ? a->pi_FrameRate : 25.0;
    if (!PreparePlayUnit(unit, a, -1, nullptr))
        return false;
    // Two video frames of sound per buffer: at 44100 Hz and 25 frames a second that is 3528 sample
    // frames.
    const int32_t perBuffer = std::max(1, static_cast<int32_t>(2.0 * a->pi_Periods / rate));
    if (perBuffer < unit->pu_SamplesPerBuffer)
        unit->pu_SamplesPerBuffer = perBuffer;
    PrepareEffectsForPlayback(a, unit, 0);
    StartAt(unit, start);
    unit->pu_SlotIndex = unit->pu_BufferCount;
    return true;
}

bool IsTrackFreeAt(SampleInfo* track, int32_t position, int32_t length) {
    if (!track)
        return false;
    // The end is computed in 64 bits because position + length may exceed an int32_t. Touching is
    // allowed: beside an object from 100 to 200, position 200 is free and 199 is not.
    const int64_t end = static_cast<int64_t>(position) + length;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        if (o->ple_StartZeit < end && o->ple_EndZeit > position)
            return false;
    return true;
}

bool FindFreeTracks(ProjektInfo* a, FreeTrackRequest* r) {
    if (!a || !r || r->ft_Count <= 0)
        return false;
    std::vector<SampleInfo*> tracks;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        tracks.push_back(t);
    // Looks for the first run of ft_Count neighbouring tracks that are all free. The count is
    // added to i rather than subtracted from the size, which would wrap for an unsigned value when
    // more tracks are asked for than exist.
    for (size_t i = 0; i + static_cast<size_t>(r->ft_Count) <= tracks.size(); ++i) {
        bool free = true;
        for (int32_t k = 0; k < r->ft_Count && free; ++k)
            free = IsTrackFreeAt(tracks[i + static_cast<size_t>(k)], r->ft_Position, r->ft_Length);
        if (free) {
            r->ft_Track = static_cast<int32_t>(i);
            return true;
        }
    }
    // Even on failure the request names a place: the first track, behind its last object. The
    // return value tells whether the wanted position was kept.
    r->ft_Track = 0;
    int32_t lastEnd = 0;
    if (!tracks.empty())
        for (auto* o = CountedListFirst<PlayListEntry>(tracks[0]->si_PlayListEntryList); o;
             o = CountedListNext(o))
            lastEnd = std::max(lastEnd, o->ple_EndZeit);
    r->ft_Position = lastEnd;
    return false;
}

bool FindFreeTrackAfter(ProjektInfo* a, FreeTrackRequest* r, int32_t length, int32_t trackIndex) {
    if (!a || !r)
        return false;
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    // Steps to the track behind trackIndex, so -1 looks at the first track. Only this one track is
    // tried.
    for (int32_t i = 0; t && i <= trackIndex; ++i)
        t = CountedListNext(t);
    if (t) {
        if (t->si_PlayListEntryList.count == 0) {
            r->ft_Track = trackIndex + 1;
            return true;
        }
        // A track with objects is accepted only if one of them ends at or before the position and
        // the gap is free; a track whose objects all come later is passed over. The gap is
        // measured with the length argument, not with ft_Length.
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_EndZeit <= r->ft_Position && IsTrackFreeAt(t, r->ft_Position, length)) {
                r->ft_Track = trackIndex + 1;
                return true;
            }
    }
    // On failure the position moves behind the last object of the whole arrangement, and ft_Track
    // keeps its value.
    int32_t lastEnd = 0;
    for (auto* s = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); s; s = CountedListNext(s))
        for (auto* o = CountedListFirst<PlayListEntry>(s->si_PlayListEntryList); o; o = CountedListNext(o))
            lastEnd = std::max(lastEnd, o->ple_EndZeit);
    r->ft_Position = lastEnd;
    return false;
}

void SaveTrackStates(ProjektInfo* a) {
    if (!a)
        return;
    // A freed arrangement's tracks take their saved states along.
    static const bool hooked = AddProjektFreedHook([](ProjektInfo* p) {
        for (auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
            g_savedTrackStates.erase(t);
    });
    (void)hooked;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        g_savedTrackStates[t] = t->si_MixerBlock.tf_Flags & kTrackStateBits;
}

void RestoreTrackStates(ProjektInfo* a, int32_t clearSaved) {
    if (!a)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        auto it = g_savedTrackStates.find(t);
        // A track without a saved state, such as one added since the save, gets all these bits
        // cleared and so ends up neither muted nor solo.
        const uint32_t saved = it == g_savedTrackStates.end() ? 0 : it->second;
        t->si_MixerBlock.tf_Flags = (t->si_MixerBlock.tf_Flags & ~kTrackStateBits) | saved;
        if (clearSaved && it != g_savedTrackStates.end())
            g_savedTrackStates.erase(it);
    }
}

// Leaves the solo bits alone, just as ClearAllSolo leaves the mute bits. Calling SaveTrackStates
// first lets RestoreTrackStates undo both.
void MuteAllTracks(ProjektInfo* a) {
    if (!a)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        t->si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE;
}

void ClearAllSolo(ProjektInfo* a) {
    if (!a)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        t->si_MixerBlock.tf_Flags &= ~TFX_FLAG_SOLO;
}
