/*
 * Walks the linked lists of open projects that SampleBase holds and answers which project has a
 * name, path or clip role, and which arrangements play from a wave project. The name searches
 * ignore case and give the first match in list order, or null while SampleBase is not set. Clip
 * creation builds on them: it looks up the old clip, closes it, and only then fills a description
 * for NewProjekt. A separate part turns a project's media format key into a yes or no through a
 * bit mask in the settings. The clip services and the key query are registered from outside, and
 * the code copes with either being unset.
 */
#include "project/ProjectLookup.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "audio/samples/PlaybackState.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "audio/samples/PageMemory.h"
#include "core/ProgramPaths.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

ProjektInfo* FirstIn(const TCountedList& list) {
    return CountedListFirst<ProjektInfo>(list);
}

// Trailing separators of either kind do not count, so "C:\Music\" equals "c:\music". The size
// check keeps a lone "/" from shrinking to an empty string.
bool FolderEquals(const char* a, const char* b) {
    std::string x = a, y = b;
    while (x.size() > 1 && (x.back() == '/' || x.back() == '\\'))
        x.pop_back();
    while (y.size() > 1 && (y.back() == '/' || y.back() == '\\'))
        y.pop_back();
    return _stricmp(x.c_str(), y.c_str()) == 0;
}

// A null folder matches a project in any folder, so with equal file names the first in the list
// wins.
ProjektInfo* FindWaveByName(const char* fileName, const char* folder) {
    if (!SampleBase)
        return nullptr;
    for (ProjektInfo* p = FirstIn(SampleBase->sb_ProjektList); p; p = modelwalk::NextProjekt(p))
        if (_stricmp(p->pi_FileName, fileName) == 0 && (!folder || FolderEquals(p->pi_DirName, folder)))
            return p;
    return nullptr;
}

// The project of the list whose file name without extension is the name.
ProjektInfo* FindByBaseName(const TCountedList& list, const char* name) {
    for (ProjektInfo* p = FirstIn(list); p; p = modelwalk::NextProjekt(p)) {
        // The name is cut in a copy, because the project's own pi_FileName must stay whole. Only
        // the last extension goes: "Clip.HDP" becomes "Clip", but "Clip.1.HDP" becomes "Clip.1".
        char base[MAX_PATH];
        SafeStrCopy(base, p->pi_FileName, MAX_PATH);
        if (char* dot = std::strrchr(base, '.'))
            *dot = '\0';
        if (_stricmp(base, name) == 0)
            return p;
    }
    return nullptr;
}

struct TFormatEntry {
    uint32_t key;
    bool enabledByDefault;
};
// An entry's position is its bit number in the stored settings mask: key 8 is entry 2 and so bit
// 0x4. Reordering or inserting entries would change what masks already saved mean; new ones belong
// at the end.
const TFormatEntry kFormats[] = {{4, true}, {0x2000, true}, {8, true}, {0x400, true}, {0x0A000000, true}};

} // namespace

ProjektInfo* FindProjektByName(const char* name, DWORD flags) {
    if (!name || !SampleBase)
        return nullptr;
    // A list that was not asked for becomes a null entry and is skipped, so flags of 0 find
    // nothing.
    const TCountedList* lists[2] = {(flags & FPBN_WAVE_PROJECTS) ? &SampleBase->sb_ProjektList : nullptr,
                                    (flags & FPBN_ARRANGEMENTS) ? &SampleBase->sb_PLProjektList : nullptr};
    for (const TCountedList* list : lists) {
        if (!list)
            continue;
        for (ProjektInfo* p = FirstIn(*list); p; p = modelwalk::NextProjekt(p))
            if (_stricmp(p->pi_FileName, name) == 0)
                return p;
    }
    return nullptr;
}

ProjektInfo* FindWaveProjektByPath(const char* fileName, const char* folder) {
    // These live outside the block below because fileName and folder may point into them until the
    // last lookup.
    std::string splitFolder, splitName;
    if (!fileName || !*fileName) {
        // Without a name the folder is the full path: its last part is the name.
        if (!folder)
            return nullptr;
        const std::string path = folder;
        const size_t cut = path.find_last_of("\\/");
        // A path without a separator, or one that ends in a separator, has no name to look for.
        if (cut == std::string::npos || cut + 1 >= path.size())
            return nullptr;
        splitName = path.substr(cut + 1);
        splitFolder = path.substr(0, cut ? cut : 1); // a file at the root keeps the separator
        fileName = splitName.c_str();
        folder = splitFolder.c_str();
    }
    if (ProjektInfo* p = FindWaveByName(fileName, folder))
        return p;
    // Reached only when the exact name found nothing, so an open project named after the WAV
    // itself wins over the hard-disk project.
    if (!HasExtension(fileName, ".WAV"))
        return nullptr;
    char hdp[MAX_PATH];
    SafeStrCopy(hdp, fileName, MAX_PATH);
    if (!SetExtensionHDP(hdp, true))
        return nullptr;
    return FindWaveByName(hdp, folder);
}

int IsProjectReferencedByVIP(const ProjektInfo* arrangement, const ProjektInfo* project) {
    if (!arrangement || !project)
        return 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI == project)
                return 1;
        // Parked objects hang in a list of their own on each track, which the walk above does not
        // reach.
        for (PlayListEntry* o = modelwalk::FirstParked(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI == project)
                return 1;
    }
    // Placeholder objects of a template arrangement play their media too.
    for (const PlayListEntry* o = CountedListFirst<PlayListEntry>(arrangement->pi_PlaceholderList); o;
         o = CountedListNext(o))
        if (o->ple_PI == project)
            return 1;
    return 0;
}

void RedrawVIPsUsingProject(ProjektInfo* project, BOOL countChange) {
    if (!project || project->pi_Type != PI_TYPE_WAVE || !SampleBase)
        return;
    for (ProjektInfo* a = FirstIn(SampleBase->sb_PLProjektList); a; a = modelwalk::NextProjekt(a)) {
        if (!IsProjectReferencedByVIP(a, project))
            continue;
        RedrawArrangement(a, 0);
        if (countChange)
            IncProjektChangeCount(a);
    }
}

void CloseWaveProjekt(ProjektInfo* project) {
    if (!project)
        return;
    SampleInfo* first = modelwalk::FirstTrack(project);
    if (first && first->si_Users > 0)
        UnLockSample(first);
    // The current VIP and the sample lock are settled while the project is still open; after
    // CloseProjekt the pointer must not be relied on.
    if (GetCurrentVIP() == project)
        SetCurrentVIP(GetCurrentArrangement());
    CloseProjekt(project);
}

// Only bit 0 of external counts.
const char* NoiseSampleName(DWORD external) {
    return (external & 1) ? "NoiseSampleExtern" : "NoiseSample";
}

ProjektInfo* FindNoiseSampleProjekt(DWORD external) {
    const char* name = NoiseSampleName(external);
    if (ProjektInfo* p = FindProjektByName(name, FPBN_WAVE_PROJECTS))
        return p;
    // FindProjektByName compares the whole file name, extension included, so the name with ".HDP"
    // needs a search of its own.
    const std::string hdp = std::string(name) + ".HDP";
    return FindProjektByName(hdp.c_str(), FPBN_WAVE_PROJECTS);
}

// Unlike FindNoiseSampleProjekt, this accepts the name with whatever extension it has.
ProjektInfo* FindExternalNoiseSampleProjekt() {
    return SampleBase ? FindByBaseName(SampleBase->sb_ProjektList, "NoiseSampleExtern") : nullptr;
}

ProjektInfo* FindClipProjekt(int kind) {
    if (!SampleBase)
        return nullptr;
    if (kind == CLIP_KIND_WAVE)
        return FindByBaseName(SampleBase->sb_ProjektList, "Clip");
    if (kind == CLIP_KIND_ARRANGEMENT)
        return FindByBaseName(SampleBase->sb_PLProjektList, "VirtClip");
    return nullptr;
}

// With all five entries enabled the mask is binary 11111, or 31.
DWORD DefaultEnabledFormatMask() {
    DWORD mask = 0;
    for (size_t i = 0; i < sizeof(kFormats) / sizeof(kFormats[0]); ++i)
        if (kFormats[i].enabledByDefault)
            mask |= 1u << i;
    return mask;
}

DWORD GetEnabledFormatMask() {
    return static_cast<DWORD>(CAppServices::ReadSettingInt("DrawModeOptions", "NoSubsampleStreamsIndex",
                                                           static_cast<int>(DefaultEnabledFormatMask())));
}

bool IsEnabledMediaFormatKey(uint32_t key) {
    const DWORD mask = GetEnabledFormatMask();
    for (size_t i = 0; i < sizeof(kFormats) / sizeof(kFormats[0]); ++i)
        if (kFormats[i].key == key && (mask & (1u << i)))
            return true;
    return false;
}

namespace {
// Only the pointer is kept, so a registered table must stay alive until another one or null
// replaces it.
std::atomic<const TClipProjectServices*> g_clipServices{nullptr};
std::atomic<MediaFormatKeyQuery> g_formatKeyQuery{nullptr};
} // namespace

void SetClipProjectServices(const TClipProjectServices* services) {
    NoteServiceSeam("SetClipProjectServices", services != nullptr);
    g_clipServices.store(services);
    NoteServiceTableSource("SetClipProjectServices", [] { return g_clipServices.load(); });
}

ProjektInfo* CreateClipProjekt(ProjektInfo* project, int32_t length) {
    if (!project || length < 0)
        return nullptr;
    // Any type other than an arrangement is handled as a wave project from here on.
    const bool arrangement = project->pi_Type == PI_TYPE_ARRANGEMENT;
    const int kind = arrangement ? CLIP_KIND_ARRANGEMENT : CLIP_KIND_WAVE;
    if (ProjektInfo* old = FindClipProjekt(kind)) {
        if (arrangement)
            CloseProjekt(old);
        else
            CloseWaveProjekt(old);
        // The close calls are not asked for a result; whether the old clip is still among the open
        // projects decides. Going on regardless could leave two clips of one kind, and the lookup
        // would find only the first.
        if (arrangement ? IsOpenArrangement(old) : IsOpenSampleProjekt(old)) {
            ShowMessageByID(IDS_CLIP_STILL_OPEN, MB_OK);
            return nullptr;
        }
    }
    SampleInfo* first = modelwalk::FirstTrack(project);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = project->pi_Type;
    // An empty project still gives a clip with one track; likewise a missing rate or bit depth
    // falls back to the default sample rate and 16 bits.
    d.pd_TrackCount = project->pi_SampleInfoList.count > 0 ? project->pi_SampleInfoList.count : 1;
    d.pd_SampleRate = project->pi_Periods > 0 ? project->pi_Periods : GetDefaultSampleRate();
    d.pd_Sample.sd_Length = length;
    d.pd_Sample.sd_Bits = first && first->si_Bits > 0 ? first->si_Bits : 16;
    char folder[MAX_PATH] = {};
    if (arrangement) {
        d.pd_FileName = "VirtClip";
        d.pd_Sample.sd_Flags = project->pi_SampleFlags | SI_CONTAINER;
        const TClipProjectServices* services = g_clipServices.load();
        // The hard-disk folder steps in when no services are registered, when they lack this
        // function, or when it reports failure.
        if (!services || !services->projectFolder || !services->projectFolder(folder, MAX_PATH))
            SafeStrCopy(folder, GetHDDirectory(), MAX_PATH);
    } else {
        d.pd_FileName = "Clip";
        // The clip has no media reader of its own.
        d.pd_Sample.sd_Flags = (first ? first->si_Flags : SI_MEMORY) & ~SI_NOFILE;
        SafeStrCopy(folder, project->pi_DirName, MAX_PATH);
    }
    // The description points at the local buffer instead of holding a copy, so a later write to
    // folder also changes where the clip goes.
    d.pd_Folder = folder;
    ProjektInfo* clip = NewProjekt(&d, 0);
    if (!clip && !arrangement && (d.pd_Sample.sd_Flags & SI_MEMORY)) {
        // A clip that does not fit in memory is made on the hard disk.
        d.pd_Sample.sd_Flags = (d.pd_Sample.sd_Flags & ~SI_MEMORY) | SI_HARDDISK;
        // Overwriting the buffer redirects the second attempt, since d.pd_Folder still points at
        // it.
        SafeStrCopy(folder, GetHDDirectory(), MAX_PATH);
        clip = NewProjekt(&d, 0);
    }
    if (!clip)
        return nullptr;
    if (arrangement)
        clip->pi_DrawMode = project->pi_DrawMode;
    if (const TClipProjectServices* services = g_clipServices.load(); services && services->applyClipSettings)
        services->applyClipSettings(clip);
    clip->RangeInfo.ri_Left = clip->RangeInfo.ri_Right = 0; // no marks in a new clip
    MarkProjektBlocksEmpty(clip, 0, length);
    return clip;
}

void SetMediaFormatKeyQuery(MediaFormatKeyQuery query) {
    g_formatKeyQuery.store(query);
}

// The open check comes first, so the registered query is never handed a project that is not open.
uint32_t GetMediaFormatKey(const ProjektInfo* project) {
    if (!project || !IsOpenSampleProjekt(project))
        return 0;
    const MediaFormatKeyQuery query = g_formatKeyQuery.load();
    return query ? query(project) : 0;
}

bool IsEnabledMediaFormat(const ProjektInfo* project) {
    const uint32_t key = GetMediaFormatKey(project);
    // Key 0 means no format is known and is turned down before the settings are read.
    return key != 0 && IsEnabledMediaFormatKey(key);
}
