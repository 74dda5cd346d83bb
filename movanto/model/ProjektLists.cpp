// The global project lists: queries whether a pointer is an open project, closing projects, the
// names of projects and the current arrangement.
#include "model/ProjektConstruction.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/ViewServices.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Answers whether a pointer is an open project by walking the two lists of SampleBase, and closes
// projects through CloseProjekt, which may leave one open. The bulk closers differ in which list
// entries they pass to it. CloseAllArrangements empties the arrangement list first, then the wave
// projects, and deletes the registered temporaries only if no arrangement stopped the round. The
// suppression flag, the current arrangement and the list of temporaries are state of this module;
// only the last has a lock.
bool g_closingSuppressed = false;
// May point to an arrangement that has been freed, so it is read through GetCurrentArrangement and
// not dereferenced here.
ProjektInfo* g_currentArrangement = nullptr;

std::mutex g_temporariesLock;
// Guarded by g_temporariesLock.
std::vector<std::string> g_exportTemporaries;

// Without a SampleBase the lists count as empty, so the loops in this module simply do not run.
ProjektInfo* FirstOf(TCountedList SbGlobals::*list) {
    return SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->*list) : nullptr;
}

// Compares addresses only and never reads through the pointer, which is why a pointer to a freed
// project may be asked about.
bool InList(TCountedList SbGlobals::*list, const void* pointer) {
    if (!pointer)
        return false;
    for (ProjektInfo* p = FirstOf(list); p; p = CountedListNext(p))
        if (p == pointer)
            return true;
    return false;
}

bool EqualNoCase(const char* a, const char* b) {
    return _stricmp(a ? a : "", b ? b : "") == 0;
}

// The movie number an arrangement carries in its disc-project information; none until the disc
// host keeps such information for it.
int32_t MovieNumberOf(const ProjektInfo* arrangement) {
    (void)arrangement;
    return 0;
}

// The size is compared first, since a text shorter than the ending would make the pointer start
// before the text.
bool EndsWithNoCase(const std::string& text, const char* end) {
    const size_t n = std::char_traits<char>::length(end);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, end) == 0;
}

} // namespace

int IsOpenArrangement(const void* pointer) {
    return InList(&SbGlobals::sb_PLProjektList, pointer) ? 1 : 0;
}

// A MIDI sub-project is not in the wave project list but hangs on its arrangement, so each open
// arrangement is searched as well.
int IsOpenSampleProjekt(const void* pointer) {
    if (!pointer)
        return 0;
    if (InList(&SbGlobals::sb_ProjektList, pointer))
        return 1;
    for (ProjektInfo* a = FirstOf(&SbGlobals::sb_PLProjektList); a; a = CountedListNext(a))
        if (IsMidiSubProjekt(a, static_cast<const ProjektInfo*>(pointer)))
            return 1;
    return 0;
}

int IsValidProjekt(const void* pointer) {
    return IsOpenArrangement(pointer) || IsOpenSampleProjekt(pointer) ? 1 : 0;
}

// Reads the project without looking it up in a list, so the caller must pass null or a live
// project.
int IsVisibleArrangement(const ProjektInfo* project) {
    return project && project->pi_View && !EqualNoCase(project->pi_FileName, "VirtClip") ? 1 : 0;
}

int IsMidiSubProjekt(const ProjektInfo* arrangement, const ProjektInfo* project) {
    if (!arrangement || !project)
        return 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;
         p = CountedListNext(p))
        if (p == project)
            return 1;
    return 0;
}

int IsMarkedOpenArrangement(const ProjektInfo* project) {
    // The list lookup has to come first: the flags are read only once the pointer is known to be
    // open.
    return IsOpenArrangement(project) && (project->pi_StateFlags & PI_STATE_MARKED) ? 1 : 0;
}

int AnyMarkedOpenArrangement() {
    for (ProjektInfo* a = FirstOf(&SbGlobals::sb_PLProjektList); a; a = CountedListNext(a))
        if (a->pi_StateFlags & PI_STATE_MARKED)
            return 1;
    return 0;
}

ProjektInfo* FindOpenWaveProjekt(const ProjektDescription* d) {
    if (!d || !d->pd_FileName)
        return nullptr;
    // A null folder compares equal to an empty one, because EqualNoCase treats null as an empty
    // text.
    for (ProjektInfo* p = FirstOf(&SbGlobals::sb_ProjektList); p; p = CountedListNext(p))
        if (EqualNoCase(p->pi_FileName, d->pd_FileName) && EqualNoCase(p->pi_DirName, d->pd_Folder))
            return p;
    return nullptr;
}

void SetSampleProjektClosingSuppressed(bool suppressed) {
    g_closingSuppressed = suppressed;
}

bool IsSampleProjektClosingSuppressed() {
    return g_closingSuppressed;
}

void CloseProjekt(ProjektInfo* p) {
    if (!p)
        return;
    if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
        // A nonzero result ends the call here, and the project is not deleted by this function.
        if (CloseArrangementWindow(p))
            return;
        // An arrangement without a view that is playing is only stopped; it stays in the list, and
        // a later call can delete it.
        if (IsPlaying(nullptr, 0) && GetCurrentVIP() == p && !p->pi_View) {
            AbortPlayback();
            return;
        }
        DeleteProjekt(p);
        return;
    }
    // A wave project in use is left open without a message, so callers cannot assume that the
    // project is gone afterwards.
    if (IsProjectInUse(p))
        return;
    DeleteProjekt(p);
}

void CloseFlaggedArrangements() {
    ProjektInfo* a = FirstOf(&SbGlobals::sb_PLProjektList);
    while (a) {
        // The successor is fetched before closing, because CloseProjekt may free the entry and its
        // link with it.
        ProjektInfo* next = CountedListNext(a);
        if (a->pi_StateFlags & PI_STATE_CLOSE_IN_CLEANUP)
            CloseProjekt(a);
        a = next;
    }
}

void CloseFlaggedSampleProjekts() {
    if (g_closingSuppressed)
        return;
    ProjektInfo* playing = GetCurrentVIP();
    ProjektInfo* p = FirstOf(&SbGlobals::sb_ProjektList);
    while (p) {
        ProjektInfo* next = CountedListNext(p);
        // The project that GetCurrentVIP reports is passed over even when flagged; its flag stays
        // set for a later cleanup.
        if ((p->pi_StateFlags & PI_STATE_CLOSE_IN_CLEANUP) && p != playing)
            CloseProjekt(p);
        p = next;
    }
}

void CloseAllSampleProjekts() {
    if (g_closingSuppressed)
        return;
    ProjektInfo* playing = GetCurrentVIP();
    ProjektInfo* p = FirstOf(&SbGlobals::sb_ProjektList);
    while (p) {
        ProjektInfo* next = CountedListNext(p);
        if (p != playing)
            CloseProjekt(p);
        p = next;
    }
}

void StopAndCloseSampleProjekts() {
    // Playback is stopped first, as the project reported by GetCurrentVIP when the closing starts
    // is skipped.
    AbortPlayback();
    CloseAllSampleProjekts();
}

int CloseAllArrangements() {
    bool stopped = false;
    // Starts again at the head each round instead of keeping a successor. Progress therefore
    // depends on the head changing; without the check after CloseProjekt, one arrangement that
    // stays open would loop forever.
    while (ProjektInfo* a = FirstOf(&SbGlobals::sb_PLProjektList)) {
        if (a->pi_StateFlags & PI_STATE_STOP_CLOSE_ALL) {
            stopped = true;
            break;
        }
        a->pi_Flags2 &= ~PI2_MENU_PENDING;
        CloseProjekt(a);
        // A window that refuses to close (or an arrangement that keeps playing) ends the round.
        if (FirstOf(&SbGlobals::sb_PLProjektList) == a) {
            stopped = true;
            break;
        }
    }
    // Wave projects are closed even after a stopped round, while the temporaries are kept because
    // arrangements are still open.
    CloseAllSampleProjekts();
    if (stopped)
        return 0;
    DeleteExportTemporaries();
    // Wave projects that are in use, current or kept by the suppression switch also make the
    // result 0.
    return !FirstOf(&SbGlobals::sb_ProjektList) && !FirstOf(&SbGlobals::sb_PLProjektList) ? 1 : 0;
}

void RegisterExportTemporary(const char* path) {
    if (!path || !path[0])
        return;
    std::lock_guard<std::mutex> guard(g_temporariesLock);
    g_exportTemporaries.emplace_back(path);
}

int32_t DeleteExportTemporaries() {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> guard(g_temporariesLock);
        // The swap empties the shared list under the lock, and the slow file work runs without it.
        // A path whose deletion fails is not registered again, so a second call does not retry it.
        paths.swap(g_exportTemporaries);
    }
    int32_t deleted = 0;
    for (const std::string& path : paths)
        if (EndsWithNoCase(path, ".WOXV") && CoreFileExists(path.c_str()) && CoreFileDelete(path.c_str(), 0))
            ++deleted;
    return deleted;
}

void SetTrackIndex(SampleInfo* track, int32_t index, int keepName) {
    if (!track)
        return;
    track->si_TrackIndex = index;
    // An empty name is set unless the caller asks to keep the old one, so renumbering a track
    // normally discards its name.
    if (!keepName)
        track->si_Name[0] = '\0';
}

void SetProjektFileName(ProjektInfo* project, const char* name) {
    if (!project)
        return;
    SafeStrCopy(project->pi_FileName, name, sizeof project->pi_FileName);
    UpdateProjektCaption(project);
}

const char* GetProjektName(const ProjektInfo* project) {
    return project ? project->pi_FileName : "No VIP";
}

SampleInfo* GetMasterTrack(ProjektInfo* project) {
    return project ? CountedListFirst<SampleInfo>(project->pi_MasterList) : nullptr;
}

PlayListEntry* GetFirstMasterObject(ProjektInfo* project) {
    SampleInfo* master = GetMasterTrack(project);
    return master ? CountedListFirst<PlayListEntry>(master->si_PlayListEntryList) : nullptr;
}

int32_t GetFreeMovieNumber(const char* name) {
    if (!name)
        return 0;
    // Tries the numbers in ascending order and returns the first unused one; 0 means a null name
    // or that all 99 are taken.
    for (int32_t n = 1; n <= 99; ++n) {
        bool used = false;
        for (ProjektInfo* a = FirstOf(&SbGlobals::sb_PLProjektList); a && !used; a = CountedListNext(a))
            used = EqualNoCase(a->pi_CreationFileName, name) && MovieNumberOf(a) == n;
        if (!used)
            return n;
    }
    return 0;
}

ProjektInfo* GetCurrentArrangement() {
    // The stored pointer is checked against the open list at every call, so closing an arrangement
    // needs no reset here.
    return IsOpenArrangement(g_currentArrangement) ? g_currentArrangement : nullptr;
}

void SetCurrentArrangement(ProjektInfo* arrangement) {
    g_currentArrangement = arrangement;
}
