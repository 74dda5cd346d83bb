#include "project/ProjectLoaderSeam.h"

#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/SaveLinks.h"
#include "project/WaveFileCheck.h"

#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/MultichannelWavSplit.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    char folder[MAX_PATH] = {};
    SplitPathFolderFile(path.c_str(), folder, nullptr);
    return folder;
}

std::string NameOf(const std::string& path) {
    char name[MAX_PATH] = {};
    SplitPathFolderFile(path.c_str(), nullptr, name);
    return name;
}

bool CopyOut(char* out, const std::string& path) {
    if (!out || path.size() >= MAX_PATH)
        return false;
    std::snprintf(out, MAX_PATH, "%s", path.c_str());
    return true;
}

// The hard-disk wave project files being read on this thread, outermost first: a file whose media
// list names itself (or a ring of such files) would otherwise be read for ever.
thread_local std::vector<std::string> t_Reading;
constexpr size_t kMaxNestedReads = 4;

struct ReadingScope {
    explicit ReadingScope(const std::string& path) { t_Reading.push_back(path); }
    ~ReadingScope() { t_Reading.pop_back(); }
};

bool IsBeingRead(const std::string& path) {
    for (const std::string& p : t_Reading)
        if (strcasecmp(p.c_str(), path.c_str()) == 0)
            return true;
    return t_Reading.size() >= kMaxNestedReads;
}

// A WAVE file as a wave project that reads its audio from the file as it is. Its length counts
// frames: the data bytes the file holds over the block alignment.
ProjektInfo* OpenWaveFile(const std::string& path) {
    WaveFileInfo info;
    if (GetWaveFileInfo(path.c_str(), &info) != S_OK || info.wfi_BlockAlign <= 0 || info.wfi_Channels < 1 ||
        info.wfi_Channels > 2)
        return nullptr;
    const uint32_t frames = info.wfi_DataSize / static_cast<uint32_t>(info.wfi_BlockAlign);
    if (frames == 0 || frames > static_cast<uint32_t>(INT32_MAX) || path.size() >= MAX_PATH)
        return nullptr;
    const std::string folder = FolderOf(path), name = NameOf(path);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_SampleRate = info.wfi_SampleRate > 0 ? info.wfi_SampleRate : GetDefaultSampleRate();
    d.pd_FileName = name.c_str();
    d.pd_Folder = folder.c_str();
    d.pd_Sample.sd_Bits = info.wfi_BitsPerSample;
    d.pd_Sample.sd_Length = static_cast<int32_t>(frames);
    d.pd_Sample.sd_Flags = SI_KIND_WAVEFILE | SI_WAVE | (info.wfi_Channels == 1 ? SI_MONO : SI_STEREO);
    std::snprintf(d.pd_Sample.sd_Path, sizeof(d.pd_Sample.sd_Path), "%s", path.c_str());
    // The media is the user's file: opened as it is, never created anew.
    ProjektInfo* p = NewProjekt(&d, NP_EXISTING_FILES | NP_NO_SUBSAMPLES);
    if (!p)
        return nullptr;
    p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", path.c_str());
    SetVIPHasDiscProject(p);
    return p;
}

// The remembered folders, newest first.
struct TRememberedFolder {
    std::string folder;
    const ProjektInfo* arrangement;
};
std::vector<TRememberedFolder> g_Folders;

void ForgetFreedArrangement(ProjektInfo* project) {
    ForgetImportFolders(project);
}

// The sample rate a reused video wave project must have; 0 accepts every rate.
int32_t g_ReuseRate = 0;

bool FitsReuseRate(const ProjektInfo* p) {
    return p && p->pi_Type == PI_TYPE_WAVE && (g_ReuseRate == 0 || p->pi_Periods == g_ReuseRate);
}

bool IsDiskStreamedWaveProject(const ProjektInfo* p) {
    if (!p || p->pi_Type != PI_TYPE_WAVE)
        return false;
    const SampleInfo* first = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    return first && (first->si_Flags & SI_KIND_WAVEFILE);
}

} // namespace

void RememberImportFolder(const char* folder, const ProjektInfo* arrangement) {
    if (!folder || !*folder)
        return;
    static const bool hooked = AddProjektFreedHook(&ForgetFreedArrangement);
    (void)hooked;
    g_Folders.insert(g_Folders.begin(), TRememberedFolder{folder, arrangement});
}

HRESULT NextFolderOfArrangement(char* folder, int32_t* index, const ProjektInfo* arrangement) {
    if (!folder || !index || *index < 0) {
        if (index)
            *index = -1;
        return E_FAIL;
    }
    for (size_t i = static_cast<size_t>(*index); i < g_Folders.size(); ++i)
        if (g_Folders[i].arrangement == arrangement) {
            std::snprintf(folder, MAX_PATH, "%s", g_Folders[i].folder.c_str());
            *index = static_cast<int32_t>(i + 1);
            return S_OK;
        }
    *index = -1;
    return E_FAIL;
}

void ForgetImportFolders(const ProjektInfo* arrangement) {
    std::erase_if(g_Folders,
                  [&](const TRememberedFolder& f) { return !arrangement || f.arrangement == arrangement; });
}

namespace loaderseam {

HRESULT CheckWaveProjectMedia(const char*, const char*, const char*, char* out, char* waveOut) {
    if (out)
        out[0] = '\0';
    if (waveOut)
        waveOut[0] = '\0';
    return E_NOTIMPL;
}

// The folders where this arrangement's files were found before, then the hints that name the file
// itself (the same name beside the arrangement, the source of a hard-disk wave project).
HRESULT FindMissingFile(const char* path, const char* const hints[4], ProjektInfo* arrangement, char* out) {
    if (!path || !*path || !out)
        return E_POINTER;
    const std::string name = NameOf(path);
    std::vector<std::string> candidates;
    char remembered[MAX_PATH];
    for (int32_t index = 0; ::NextFolderOfArrangement(remembered, &index, arrangement) == S_OK;)
        candidates.push_back(static_cast<const char*>(CombinePathString(remembered, name.c_str())));
    if (hints && hints[1] && *hints[1])
        candidates.push_back(hints[1]);
    if (HasExtension(path, EXT_HDP) && hints && hints[0] && HasExtension(hints[0], ".WAV"))
        candidates.push_back(hints[0]);
    for (const std::string& c : candidates)
        if (IsRegularFile(c) && CopyOut(out, c))
            return S_OK;
    CopyOut(out, path);
    return PLR_NO_PROJECT;
}

HRESULT FindHdProjectOfMedia(const char*, char* out) {
    if (out)
        out[0] = '\0';
    return PLR_NO_PROJECT;
}

ProjektInfo* FindOpenWaveProjectForMedia(const char* mediaPath, int parts, bool diskStreamed,
                                         const ProjektInfo* parent) {
    if (!mediaPath || !*mediaPath)
        return nullptr;
    const std::string folder = FolderOf(mediaPath), name = NameOf(mediaPath);
    g_ReuseRate = parent ? parent->pi_Periods : 0;
    ProjektInfo* p = FindProjektForFile(mediaPath, name.c_str(), folder.c_str(), FIND_DISK_WHEN_CDROM,
                                        diskStreamed ? &IsDiskStreamedWaveProject : &FitsReuseRate,
                                        parts < 1 ? 1 : parts, 0);
    g_ReuseRate = 0;
    return p;
}

HRESULT FirstFolderOfOtherArrangement(char* out, const ProjektInfo* arrangement) {
    for (const TRememberedFolder& f : g_Folders)
        if (f.arrangement != arrangement && CopyOut(out, f.folder))
            return S_OK;
    return E_FAIL;
}

HRESULT NextFolderOfArrangement(char* out, int32_t* index, const ProjektInfo* arrangement) {
    return ::NextFolderOfArrangement(out, index, arrangement);
}

void RememberImportFolder(const char* folder, const ProjektInfo* arrangement) {
    ::RememberImportFolder(folder, arrangement);
}

// A wave project file (hard-disk or RAM) through the project reader; anything else in it is no
// medium.
ProjektInfo* LoadWaveProjectFile(const char* path, uint32_t readerFlags) {
    if (!path || IsBeingRead(path))
        return nullptr;
    ReadingScope reading(path);
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return nullptr;
    ProjektInfo* p =
        LoadRiffProjectFromFile(path, file, 0, nullptr, 0, 0, 0, readerFlags | PRF_DIRECT_CREATE);
    CoreFileClose(file);
    if (p && p->pi_Type != PI_TYPE_WAVE) {
        if (p->pi_View)
            CloseProjekt(p);
        else
            DeleteProjekt(p);
        return nullptr;
    }
    return p;
}

ProjektInfo* LoadWaveQuickWithTempo(const char* path, ProjektInfo*, bool) {
    return path ? OpenWaveFile(path) : nullptr;
}

ProjektInfo* ImportWaveFile(const char* path, ProjektInfo* parent, DWORD importFlags) {
    if (!path)
        return nullptr;
    ProjektInfo* p = FindProjektForPath(path);
    if (!p || p->pi_Type != PI_TYPE_WAVE)
        p = OpenWaveFile(path);
    if (p && parent && !(importFlags & 0x80000))
        p = ImportConformWaveProjekt(parent, p, 120.0f);
    return p;
}

ProjektInfo* ImportSurroundWaveFile(const char* path, ProjektInfo* parent, const char* hdpName,
                                    int32_t* made) {
    if (made)
        *made = 0;
    if (!path || !hdpName || !*hdpName)
        return nullptr;
    ProjektInfo* first = nullptr;
    TSplitResult result{};
    SplitMultichannelWav(&first, &result, parent, path, hdpName);
    if (made)
        *made = result.sr_Count;
    return result.sr_Count > 0 ? first : nullptr;
}

ProjektInfo* ImportOggFile(const char*, ProjektInfo*, const char*, DWORD, DWORD) {
    return nullptr;
}

HRESULT DecodeOggToWave(const char*, const char*) {
    return E_FAIL;
}

int ConvertSourceToWave(const char*, const char*) {
    return 0;
}

ProjektInfo* AdaptTempo(ProjektInfo* parent, ProjektInfo* project, float tempo) {
    return project ? ImportConformWaveProjekt(parent, project, tempo) : nullptr;
}

HRESULT CopyRemovableFile(const char*, char* out) {
    if (out)
        out[0] = '\0';
    return E_NOTIMPL;
}

HRESULT CopyDvdTitle(const char*, char* out) {
    if (out)
        out[0] = '\0';
    return E_NOTIMPL;
}

ProjektInfo* LoadDiscProjectFile(const char*, DWORD) {
    return nullptr;
}

bool IsExplorerModeFive() {
    return false;
}

// No plug-in host registers video effects yet: no file is a registered plug-in.
bool FindRegisteredPlugInEffect(const char*) {
    return false;
}

ProjektInfo* LoadVideoEffectPlugInProjekt(const char*, ProjektInfo*) {
    return nullptr;
}

} // namespace loaderseam
