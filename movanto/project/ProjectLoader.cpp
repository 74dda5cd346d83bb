#include "project/ProjectLoader.h"

#include "project/FileType.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLookup.h"
#include "project/SaveLinks.h"
#include "project/WaveFileCheck.h"

#include "RuViCore/CoreFile.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/MediaFileLoading.h"
#include "model/MultichannelWavSplit.h"
#include "model/ModelFileServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "dshow/MediaProbe.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

std::string g_LastMissing;

struct TRememberedFolder {
    std::string folder;
    const ProjektInfo* arrangement;
};
std::vector<TRememberedFolder> g_Folders; // newest first

void ForgetFreedArrangement(ProjektInfo* project) {
    ForgetImportFolders(project);
}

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

// A wave project file (hard-disk or RAM) through the project reader; anything else in it is no
// medium.
HRESULT OpenHdProject(const std::string& path, ProjektInfo** out) {
    if (IsBeingRead(path))
        return PLR_NO_PROJECT;
    ReadingScope reading(path);
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    if (!file)
        return PLR_FILE_NOT_FOUND;
    ProjektInfo* p = LoadRiffProjectFromFile(path.c_str(), file, 0, nullptr, 0, 0, 0, PRF_DIRECT_CREATE);
    CoreFileClose(file);
    if (!p)
        return PLR_NO_PROJECT;
    if (p->pi_Type != PI_TYPE_WAVE) {
        if (p->pi_View)
            CloseProjekt(p);
        else
            DeleteProjekt(p);
        return PLR_NO_PROJECT;
    }
    *out = p;
    return S_OK;
}

// A WAVE file of more than two channels as stereo hard-disk wave projects in the wave-project
// folder, one per channel pair, named after the file; the first of them.
HRESULT SplitWaveFile(const std::string& path, ProjektInfo** out) {
    char folder[MAX_PATH] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, GetCurrentArrangement(), folder, MAX_PATH, 0) != S_OK ||
        !*folder)
        return PLR_NO_PROJECT;
    const std::string target = static_cast<const char*>(CombinePathString(folder, NameOf(path).c_str()));
    if (target.size() >= MAX_PATH)
        return PLR_NO_PROJECT;
    ProjektInfo* first = nullptr;
    TSplitResult result{};
    SplitMultichannelWav(&first, &result, GetCurrentArrangement(), path.c_str(), target.c_str());
    if (!first || result.sr_Count == 0)
        return PLR_NO_PROJECT;
    *out = first;
    return S_OK;
}

// A WAVE file as a wave project that reads its audio from the file as it is. Its length counts
// frames: the data bytes the file holds over the block alignment.
HRESULT OpenWaveFile(const std::string& path, ProjektInfo** out) {
    WaveFileInfo info;
    if (GetWaveFileInfo(path.c_str(), &info) != S_OK || info.wfi_BlockAlign <= 0)
        return PLR_NO_PROJECT;
    if (info.wfi_Channels > 2)
        return SplitWaveFile(path, out);
    if (info.wfi_Channels < 1)
        return PLR_NO_PROJECT;
    const uint32_t frames = info.wfi_DataSize / static_cast<uint32_t>(info.wfi_BlockAlign);
    if (frames == 0)
        return PLR_FILE_EMPTY;
    if (frames > static_cast<uint32_t>(INT32_MAX))
        return PLR_NO_PROJECT;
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
        return PLR_NO_PROJECT;
    p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    std::snprintf(p->pi_SourceFileName, sizeof(p->pi_SourceFileName), "%s", path.c_str());
    SetVIPHasDiscProject(p);
    *out = p;
    return S_OK;
}

} // namespace

CProjectLoader::CProjectLoader(const char* path, const char* hint1, const char* hint2, const char* hint3,
                               const char* hint4) {
    g_LastMissing.clear();
    m_FileName = path ? path : "";
    m_OriginalFileName = m_FileName;
    const char* hints[4] = {hint1, hint2, hint3, hint4};
    for (int i = 0; i < 4; ++i)
        m_Hints[i] = hints[i] ? hints[i] : "";
}

// The file as asked for; else the same name in the folders where this arrangement's files were
// found before, then beside the arrangement; for a wave project whose ".HDP" is gone, its WAVE
// source.
bool CProjectLoader::Locate(ProjektInfo* parent) {
    if (IsRegularFile(m_FileName))
        return true;
    const std::string name = NameOf(m_FileName), folder = FolderOf(m_FileName);
    std::vector<std::string> candidates;
    char remembered[MAX_PATH];
    for (int32_t index = 0; NextFolderOfArrangement(remembered, &index, parent) == S_OK;) {
        char candidate[MAX_PATH];
        CombinePath(candidate, remembered, name.c_str());
        candidates.push_back(candidate);
    }
    if (!m_Hints[1].empty())
        candidates.push_back(m_Hints[1]);
    for (const std::string& c : candidates) {
        if (!IsRegularFile(c))
            continue;
        m_FoundElsewhere = ComparePathsNoCase(FolderOf(c).c_str(), "", folder.c_str(), "") != 0;
        m_FileName = c;
        return true;
    }
    if (HasExtension(m_FileName.c_str(), EXT_HDP) && HasExtension(m_Hints[0].c_str(), ".WAV") &&
        IsRegularFile(m_Hints[0])) {
        m_FileName = m_Hints[0];
        return true;
    }
    return false;
}

HRESULT CProjectLoader::Load(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                             int32_t streamSelector, float tempo) {
    (void)options;
    (void)streamSelector;
    (void)tempo;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (mode != 5 && !parent)
        parent = GetCurrentArrangement();
    if (mode != 5 && !parent)
        return PLR_NO_ARRANGEMENT;
    if (!Locate(parent)) {
        g_LastMissing = m_OriginalFileName;
        return PLR_FILE_NOT_FOUND;
    }
    struct stat st;
    if (::stat(m_FileName.c_str(), &st) == 0 && st.st_size == 0)
        return PLR_FILE_EMPTY;
    const bool ownForm =
        HasExtension(m_FileName.c_str(), EXT_HDP) || HasExtension(m_FileName.c_str(), EXT_RAP);
    // A media file for an arrangement: the model finds, copies or makes its wave project.
    if (mode == PLM_MEDIA && !ownForm) {
        char path[MAX_PATH];
        if (m_FileName.size() >= MAX_PATH)
            return PLR_NO_PROJECT;
        std::snprintf(path, sizeof path, "%s", m_FileName.c_str());
        DWORD mediaFlags = 0;
        if (loadFlags & 0x20)
            mediaFlags |= LMF_NEVER_COPY;
        if (loadFlags & 0x10000)
            mediaFlags |= LMF_NO_CONFORM;
        *out = LoadMediaFileAsWaveProjekt(path, nullptr, parent, (loadFlags & 0x2) ? 0 : 1, nullptr,
                                          mediaFlags, -1);
        if (!*out)
            return PLR_NO_PROJECT;
        m_FileName = path;
        return S_OK;
    }
    // A wave project of that file that is open already serves again.
    if (ProjektInfo* open = FindProjektForPath(m_FileName.c_str()); open && open->pi_Type == PI_TYPE_WAVE) {
        *out = open;
        return S_OK;
    }
    const HRESULT r = ownForm ? OpenHdProject(m_FileName, out) : OpenWaveFile(m_FileName, out);
    if (r != S_OK)
        TraceLog("CProjectLoader::Load - WARNING no wave project from %s (0x%08x)\n", m_FileName.c_str(),
                 static_cast<unsigned>(r));
    return r;
}

void GetLastMissingProjectFile(char* buffer) {
    if (buffer)
        std::snprintf(buffer, MAX_PATH, "%s", g_LastMissing.c_str());
}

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

namespace {

ProjektInfo* LoadThroughLoader(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                               DWORD options, int32_t loaderValue, float tempo) {
    ProjektInfo* p = nullptr;
    CProjectLoader loader(path, nullptr, nullptr, nullptr, nullptr);
    return loader.Load(&p, mode, parent, loadFlags, options, loaderValue, tempo) == S_OK ? p : nullptr;
}

// The file as a wave project. An open wave project of that very path serves again: a second one
// of the same name could not be made.
ProjektInfo* LoadWaveProjectFile(const char* path, DWORD flags, DWORD kinds, DWORD loadBits) {
    (void)flags;
    (void)loadBits;
    if (!path || !(kinds & 0x20) || !IsRegularFile(path))
        return nullptr;
    if (ProjektInfo* open = FindProjektForPath(path); open && open->pi_Type == PI_TYPE_WAVE)
        return open;
    ProjektInfo* p = nullptr;
    const bool ownForm = HasExtension(path, EXT_HDP) || HasExtension(path, EXT_RAP);
    const HRESULT r = ownForm ? OpenHdProject(path, &p) : OpenWaveFile(path, &p);
    if (r != S_OK)
        TraceLog("LoadWaveProjectFile - WARNING no wave project from %s (0x%08x)\n", path,
                 static_cast<unsigned>(r));
    return r == S_OK ? p : nullptr;
}

// The import modules' classification; while no import module answers, a WAVE file by its own
// header and a video by what the media probe finds in it.
int32_t ImportTypeOfFile(const char* path, int32_t* surround) {
    CFileType type(path);
    if (surround)
        *surround = type.m_Surround;
    if (type.m_Type != 0 && type.m_Type != -1)
        return type.m_Type;
    WaveFileInfo info;
    if (GetWaveFileInfo(path, &info) == S_OK) {
        if (surround)
            *surround = info.wfi_Channels > 2 ? 1 : 0;
        return IFI_TYPE_WAVE;
    }
    dshow::MediaProbe probe;
    if (IsRegularFile(path ? path : "") && dshow::ProbeMediaFile(path, &probe) && probe.hasVideo)
        return LMF_TYPE_VIDEO;
    return type.m_Type;
}

} // namespace

void RegisterProjectLoaderServices() {
    TModelFileServices services = ModelFileServices();
    services.loadProjektFile = &LoadThroughLoader;
    services.loadProjektByType = &LoadWaveProjectFile;
    services.getImportType = &ImportTypeOfFile;
    SetModelFileServices(&services);
}
