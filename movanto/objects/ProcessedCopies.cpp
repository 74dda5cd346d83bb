// Processed copies of wave projects and the objects moved onto them.
#include "objects/ProcessedCopies.h"

#include "audio/OfflineEditing.h"
#include "audio/OfflineProcessing.h"
#include "audio/WaveTempoChange.h"
#include "audio/samples/SampleKernels.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ProjektConstruction.h"
#include "model/TimeStretch.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectsInternal.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace objects;

namespace {

constexpr uint32_t kKindMemory = 0x1u;
constexpr uint32_t kKindHardDisk = 0x2u;
constexpr uint32_t kKindMidi = 0x8u;

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Lets "x/" and "x" compare equal and keeps a doubled separator out of built paths. The size test
// leaves a lone "/" standing, so the root does not become an empty string.
std::string TrimFolder(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

// The command's new project length in frames for a source of n frames.
int64_t CopyLength(int32_t command, int64_t n, double f) {
    // The added frame makes room for the fraction the cast cuts off: 1001 frames at factor 1.5
    // give 1501.5, cast to 1501, plus 1 is 1502. An end position at frame 1001, rounded in
    // ChangeObjectSource, also becomes 1502 and still fits. The 64-bit result lets the caller see
    // a length beyond 32 bits before narrowing it.
    switch (command) {
    case CHANGE_COMMAND_RESAMPLE:
    case CHANGE_COMMAND_STRETCH:
    case CHANGE_COMMAND_PITCH:
        return static_cast<int64_t>(f * static_cast<double>(n)) + 1;
    default:
        return n;
    }
}

// Resample, stretch and pitch render their output from the old project, so a copy of the frames
// would only be overwritten. The other commands find the source's frames already in the copy,
// which reverse, normalise and surround change in place.
bool CopiesData(int32_t command) {
    return command != CHANGE_COMMAND_RESAMPLE && command != CHANGE_COMMAND_STRETCH &&
           command != CHANGE_COMMAND_PITCH;
}

// The position in the track list is what links a sample to its counterpart in a copy. -1 means the
// sample does not belong to this project.
int32_t SampleIndex(ProjektInfo* p, const SampleInfo* s) {
    int32_t i = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++i)
        if (t == s)
            return i;
    return -1;
}

// Null when the list is shorter than the index. A negative index would give the first track, so
// callers test for it first.
SampleInfo* SampleAt(ProjektInfo* p, int32_t index) {
    SampleInfo* t = modelwalk::FirstTrack(p);
    for (int32_t i = 0; t && i < index; ++i)
        t = modelwalk::NextTrack(t);
    return t;
}

bool StretchProjectKeepingKey(ProjektInfo* oldProject, ProjektInfo* newProject, double factor) {
    // ResampleOrStretchProject reads just the command and the factor, so the arrangement and the
    // sample rate can stay empty here.
    const ChangeObjectsParams stretch{nullptr, CHANGE_COMMAND_STRETCH, static_cast<float>(factor), 0};
    return ResampleOrStretchProject(oldProject, newProject, &stretch);
}

struct ProcessingEntry {
    int32_t command;
    ObjectSampleProcessing processing;
};
// An entry is free while its processing is null; the command number alone says nothing about use.
ProcessingEntry g_processings[4] = {}; // set at start-up

ObjectSampleProcessing FindProcessing(int32_t command) {
    for (const ProcessingEntry& e : g_processings)
        if (e.processing && e.command == command)
            return e.processing;
    return nullptr;
}

// Runs the command's processing on the new project. False when it did not run: the objects stay.
bool Process(ProjektInfo* oldProject, ProjektInfo* p, const ChangeObjectsParams* params, int32_t firstSize,
             const PlayListEntry* object) {
    // The whole copy becomes the range before any command runs, whatever range the new project
    // came with.
    p->RangeInfo.ri_Left = 0;
    p->RangeInfo.ri_Right = p->pi_Size;
    switch (params->cop_Command) {
    case CHANGE_COMMAND_REVERSE:
        ReverseProjekt(p);
        return true;
    case CHANGE_COMMAND_NORMALISE:
        NormaliseProjekt(p);
        return true;
    case CHANGE_COMMAND_SURROUND:
        SurroundProjekt(p);
        return true;
    case CHANGE_COMMAND_RESAMPLE:
    case CHANGE_COMMAND_STRETCH:
        return ResampleOrStretchProject(oldProject, p, params);
    case CHANGE_COMMAND_PITCH:
        // The first pass stretches the time by the factor, keeping the key: the engine's
        // stretcher, whose key stays exact where the grain stretcher's splices would move it.
        return StretchProjectKeepingKey(oldProject, p, params->cop_Factor);
    case CHANGE_COMMAND_PLUGINS:
        // firstSize is the length of the first copy processed in this run, or -1 before there is
        // one. After a first copy of 48000 frames, a source of 44100 frames is refused here and
        // its objects stay as they are.
        if (firstSize >= 0 && p->pi_Size != firstSize) {
            TraceLog(
                "%s(%d) ProcessSelectedObjects WARNING sample count %d differs from %d: no plug-in run\n",
                "BLOCK", __LINE__, p->pi_Size, firstSize);
            return false;
        }
        return ApplyOfflinePlugIns(p, 0, p->pi_Size, 0) == 1;
    default:
        if (ObjectSampleProcessing processing = FindProcessing(params->cop_Command))
            return processing(p, oldProject, object->ple_StartSample, object->ple_EndSample);
        return false;
    }
}

// The project resampled by the factor into a new copy at its own sample rate; null when it
// cannot be made or the resampling failed.
ProjektInfo* ResampledCopy(ProjektInfo* project, double factor, const char* folder) {
    // The project's own rate is passed on, so the resampling changes the frame count and not the
    // rate at which the copy is played. Without it, cop_SampleRate would have to come from the
    // caller's parameters, which describe another project.
    ChangeObjectsParams resample{nullptr, CHANGE_COMMAND_RESAMPLE, static_cast<float>(factor), project->pi_Periods};
    ProjektInfo* copy = MakeChangedCopyOfWaveProject(project, &resample, 0, folder);
    if (!copy)
        return nullptr;
    copy->RangeInfo.ri_Left = 0;
    copy->RangeInfo.ri_Right = copy->pi_Size;
    if (!ResampleOrStretchProject(project, copy, &resample)) {
        // On failure the half-made copy is removed here, so the caller owns either a finished
        // project or nothing. The input project is left for the caller to delete.
        DeleteProjekt(copy);
        return nullptr;
    }
    return copy;
}

} // namespace

bool MakeUniqueWaveFileName(uint32_t kind, const char* sourcePath, const char* folder, char* out,
                            size_t size) {
    if (!sourcePath || !folder || !out || size == 0)
        return false;
    std::string base = sourcePath;
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // The extension goes, but a leading dot is kept as part of the name: "take.wav" gives
    // "take000.wav", while ".take" gives ".take000.wav".
    if (dot != std::string::npos && dot > 0)
        base = base.substr(0, dot);
    const std::string dir = TrimFolder(folder);
    const char* extension = (kind & kKindHardDisk) ? "hdp" : "wav";
    for (int i = 0; i < 1000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        // The name tested is the name given back.
        const std::string name = base + number + "." + extension;
        if (FileExists(dir + "/" + name))
            continue;
        // The file test alone is not enough, because an open project may hold a name that has no
        // file on disk yet. Case is ignored, so an open "Take000.WAV" also blocks "take000.wav" in
        // the same folder.
        bool open = false;
        for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)
                                         : nullptr;
             p; p = CountedListNext(p))
            open = open || (strcasecmp(TrimFolder(p->pi_DirName).c_str(), dir.c_str()) == 0 &&
                            strcasecmp(p->pi_FileName, name.c_str()) == 0);
        if (open)
            continue;
        // Trying on would not help: the numbers all have three digits, so later names are just as
        // long. The output buffer is written only on success.
        if (name.size() + 1 > size)
            return false;
        std::memcpy(out, name.c_str(), name.size() + 1);
        return true;
    }
    return false;
}

ProjektInfo* MakeChangedCopyOfWaveProject(ProjektInfo* source, const ChangeObjectsParams* params, uint32_t,
                                          const char* folder) {
    SampleInfo* first = modelwalk::FirstTrack(source);
    if (!source || !first || !params)
        return nullptr;
    char name[MAX_PATH];
    const uint32_t kind = first->si_Flags;
    if (!MakeUniqueWaveFileName(kind, source->pi_FileName, folder, name, sizeof name)) {
        ShowObjectMessage(IDS_NO_FREE_FILE_NAME);
        return nullptr;
    }
    const int64_t length = CopyLength(params->cop_Command, source->pi_Size, params->cop_Factor);
    // pd_Length and pi_Size are 32-bit, so a length that would not survive the casts below is
    // turned down before a project is created.
    if (length <= 0 || length > 0x7fffffff)
        return nullptr;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    // The copy needs as many tracks as the source, since ChangeObjectSource finds an object's new
    // sample by its index.
    d.pd_TrackCount = source->pi_SampleInfoList.count;
    d.pd_Sample.sd_Length = static_cast<int32_t>(length);
    d.pd_Sample.sd_Bits = first->si_Bits;
    d.pd_Sample.sd_Flags = kind & ~0x20000000u;
    d.pd_SampleRate = params->cop_SampleRate > 0 ? params->cop_SampleRate : source->pi_Periods;
    d.pd_FileName = name;
    d.pd_Folder = folder;
    ProjektInfo* p = NewProjekt(&d, 0);
    if (!p) {
        ShowObjectMessage(1499);
        return nullptr;
    }
    p->pi_Size = static_cast<int32_t>(length);
    if (CopiesData(params->cop_Command)) {
        SampleInfo* t = modelwalk::FirstTrack(p);
        // Both lists are walked in step, so each source track fills the copy's track of the same
        // index.
        for (SampleInfo* s = first; s && t; s = modelwalk::NextTrack(s), t = modelwalk::NextTrack(t))
            CopyFramesConverted(s, t, 0, 0, source->pi_Size, IDS_PROGRESS_SAVING);
    }
    std::memcpy(p->pi_SourceFileName, source->pi_SourceFileName, sizeof p->pi_SourceFileName);
    p->pi_BPM = source->pi_BPM;
    return p;
}

bool ResampleOrStretchProject(ProjektInfo* oldProject, ProjektInfo* newProject,
                              const ChangeObjectsParams* params) {
    if (!oldProject || !newProject || !params)
        return false;
    // The wave tempo change: a resample, or a time stretch through the tempo module's order of
    // algorithms; nothing changed (a cancel included) leaves the objects on their source.
    SpeedCommandRecord command{params->cop_Command == CHANGE_COMMAND_RESAMPLE ? SPEED_COMMAND_RESAMPLE
                                                                              : SPEED_COMMAND_TIME_STRETCH,
                               params->cop_Factor, 0};
    // Any result but 1 counts as not processed, which makes ProcessSelectedObjects drop the copy.
    return ChangeWaveProjectSpeed(oldProject, newProject, &command, 0) == 1;
}

int32_t ChangeObjectSource(PlayListEntry* o, ProjektInfo* newProject, const ChangeObjectsParams* params) {
    if (!o || !o->ple_PI || !newProject)
        return 0;
    ProjektInfo* oldProject = o->ple_PI;
    // Looked up before anything is changed: an object whose sample is not in its own project, or
    // has no counterpart in the new one, is returned untouched with 0.
    const int32_t index = SampleIndex(oldProject, o->ple_Sample);
    SampleInfo* target = index >= 0 ? SampleAt(newProject, index) : nullptr;
    if (!target)
        return 0;
    const int32_t n = oldProject->pi_Size;
    const int32_t command = params ? params->cop_Command : 0;
    if (command == CHANGE_COMMAND_REVERSE) {
        const int32_t played = o->ple_OrigEndSample - o->ple_OrigStartSample;
        // A reversed source swaps the ends, so the old end becomes the new start. In 1000 frames
        // an object playing 200 to 300 now plays 700 to 800, the same sound backwards. The start
        // turns negative when the object's end lies past the source's end, as looping allows.
        int32_t start = n - o->ple_OrigEndSample;
        bool fits = true;
        if (start < 0) {
            const int32_t ls = n - o->ple_OrigLoopEnd, le = n - o->ple_OrigLoopStart;
            fits = (o->ple_Flags & PLE_LOOPING) && 0 <= ls && ls < le && le <= n;
            if (fits) {
                o->ple_OrigLoopStart = ls;
                o->ple_OrigLoopEnd = le;
            }
            while (fits && start < 0)
                start += n;
        }
        if (fits) {
            o->ple_OrigStartSample = o->ple_StartSample = start;
            o->ple_OrigEndSample = o->ple_EndSample = start + played;
        }
    } else if (command == CHANGE_COMMAND_RESAMPLE || command == CHANGE_COMMAND_STRETCH) {
        const double f = params->cop_Factor;
        for (int32_t* v :
             {&o->ple_StartSample, &o->ple_EndSample, &o->ple_LoopStart, &o->ple_LoopEnd,
              &o->ple_OrigStartSample, &o->ple_OrigEndSample, &o->ple_OrigLoopStart, &o->ple_OrigLoopEnd})
            *v = static_cast<int32_t>(std::lround(*v * f));
        // Only the length is scaled; the object keeps its place in the arrangement. With factor
        // 1.5, an object from 1000 to 3000 has length 2000, which becomes 3000, so it now ends at
        // 4000.
        o->ple_EndZeit =
            static_cast<int32_t>(std::lround((o->ple_EndZeit - o->ple_StartZeit) * f)) + o->ple_StartZeit;
        o->ple_TempEndZeit = o->ple_EndZeit;
    } else if (!params) {
        // Without parameters the contents kept their place and only the size differs, so positions
        // are clipped, not scaled. A looping object keeps its end, which may lie past the source
        // because the loop repeats. A loop that ended exactly at the old end follows the new one:
        // 1000 becomes 1200 when the project grows to 1200.
        const int32_t size = newProject->pi_Size;
        if (size < n) {
            if (!(o->ple_Flags & PLE_LOOPING))
                o->ple_OrigEndSample = std::min(o->ple_OrigEndSample, size);
            if (o->ple_OrigLoopStart > size)
                o->ple_OrigLoopStart = 0;
            o->ple_OrigLoopEnd = std::min(o->ple_OrigLoopEnd, size);
        } else if (size > n && o->ple_OrigLoopEnd == n) {
            o->ple_OrigLoopEnd = size;
        }
    }
    // Project and sample have to change together, because the index lookup above searches for
    // ple_Sample among the tracks of ple_PI. The lock moves along with the sample, one released
    // for one taken.
    o->ple_PI = newProject;
    UnLockSample(o->ple_Sample);
    o->ple_Sample = LockSample(target);
    o->ple_Flags |= PLE_CHANGED;
    return 1;
}

void SetObjectSampleProcessing(int32_t command, ObjectSampleProcessing processing) {
    ProcessingEntry* free = nullptr;
    // The whole table is searched before a free entry is used, so a command already registered is
    // replaced and never takes a second entry. Replacing with null frees the entry. A new command
    // that finds all four entries in use is not stored.
    for (ProcessingEntry& e : g_processings) {
        if (e.processing && e.command == command) {
            e.processing = processing;
            NoteServiceSeam("SetObjectSampleProcessing", processing != nullptr);
            return;
        }
        if (!e.processing && !free)
            free = &e;
    }
    if (free && processing)
        *free = {command, processing};
    NoteServiceSeam("SetObjectSampleProcessing", processing != nullptr);
}

int32_t ProcessSelectedObjects(ChangeObjectsParams* params, bool redraw) {
    if (!params || !modelwalk::IsArrangement(params->cop_Arrangement))
        return -1;
    ProjektInfo* a = params->cop_Arrangement;
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", GetHDDirectory());
    int32_t changed = 0, firstSize = -1;
    std::vector<ProjektInfo*> copies;
    // Each pass takes a selected object, makes one processed copy of its source and moves all
    // selected objects of that source onto it. Those are then held out and deselected, so the walk
    // skips them when it reaches them.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!modelwalk::IsSelected(o) || (o->ple_Flags & OBJ_FLAG_HELD_OUT))
                continue;
            InvalidateTrackViews(t, -1);
            // Kept in a local because the loop that hands out the copy changes ple_PI of this very
            // object, while the objects after it must still be compared with the old source.
            ProjektInfo* source = o->ple_PI;
            // Set anew for each object, as sources may differ in rate; this overwrites the
            // caller's value. 44100 stands in when the source is missing or has no rate.
            params->cop_SampleRate = source && source->pi_Periods > 0 ? source->pi_Periods : 44100;
            const uint32_t kind = modelwalk::KindOf(o);
            if (kind & kKindMidi) {
                changed += ChangeMidiObject(a, o, params);
                continue;
            }
            if (!source || !(kind & (kKindMemory | kKindHardDisk)))
                continue; // without a source, or one of another kind: skipped
            ProjektInfo* copy = MakeChangedCopyOfWaveProject(source, params, 0, folder);
            if (!copy)
                continue; // the object stays on its source
            bool processed = Process(source, copy, params, firstSize, o);
            if (processed && params->cop_Command == CHANGE_COMMAND_PITCH) {
                // The second pass resamples the stretched copy back to the source's length, which
                // moves the key by the factor; the objects take this second copy.
                ProjektInfo* resampled = ResampledCopy(copy, 1.0 / params->cop_Factor, folder);
                DeleteProjekt(copy);
                copy = resampled;
                processed = copy != nullptr;
            }
            if (!processed) {
                // Nothing was processed: the objects stay on their source, the copy goes.
                TraceLog("%s(%d) ProcessSelectedObjects INFO the copy of %s is dropped\n", "BLOCK", __LINE__,
                         source->pi_FileName);
                // Null after a failed second pitch pass, where the stretched copy has already been
                // deleted.
                if (copy)
                    DeleteProjekt(copy);
                continue;
            }
            if (firstSize < 0)
                firstSize = copy->pi_Size;
            copies.push_back(copy);
            // Every selected object of the same source takes the same copy.
            for (SampleInfo* t2 = modelwalk::FirstTrack(a); t2; t2 = modelwalk::NextTrack(t2))
                for (PlayListEntry* other = modelwalk::FirstObject(t2); other;
                     other = modelwalk::NextObject(other))
                    if (modelwalk::IsSelected(other) && other->ple_PI == source &&
                        !(other->ple_Flags & OBJ_FLAG_HELD_OUT) && ChangeObjectSource(other, copy, params)) {
                        // The flag marks an object as done and remembers that it was selected.
                        // Without it, the outer walk would process the object again, this time
                        // from its new copy.
                        other->ple_Flags |= OBJ_FLAG_HELD_OUT | PLE_CHANGED;
                        other->ple_Flags &= ~PLE_SELECTED;
                        InvalidateTrackViews(t2, -1);
                        ++changed;
                    }
        }
    }
    // Gives the selection back to the objects held out above. It has to run even when other
    // sources failed, or the flag would keep these objects out of the next command.
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_Flags & OBJ_FLAG_HELD_OUT) {
            o->ple_Flags &= ~OBJ_FLAG_HELD_OUT;
            o->ple_Flags |= PLE_SELECTED;
        }
    });
    if (changed && redraw)
        RedrawArrangement(a, 0);
    // A run that changed nothing leaves no undo step and does not count as a change to the
    // project.
    if (changed) {
        IncProjektChangeCount(a);
        RecordUndoStep(a);
    }
    return changed;
}
