#include "AudioEffects/ProjectAccess.h"

#include "AudioEffects/AudioHost.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
enum : uint32_t { ERR_NULL_PROJECT = 0x1, ERR_REFUSED_PATH = 0x2, ERR_NO_SERVICE = 0x4 };

// FindProjektByName: wave projects only.
constexpr DWORD kFindWaveProjects = 1;

std::mutex g_markMutex;
std::unordered_map<const ProjektInfo*, int32_t> g_marks;

void ForgetMark(ProjektInfo* project) {
    std::lock_guard<std::mutex> lock(g_markMutex);
    g_marks.erase(project);
}

void WatchFreedProjects() {
    static bool added = AddProjektFreedHook(&ForgetMark);
    (void)added;
}

TProjectHandle MakeProjectHandle(ProjektInfo* p, uint32_t* errors) {
    TProjectHandle h{};
    if (!p) {
        if (errors)
            *errors |= ERR_NULL_PROJECT;
        return h;
    }
    h.sampleRate = p->pi_Periods;
    h.kindBits = (IsOpenArrangement(p) ? 0x1 : 0) | (p->pi_Type == PI_TYPE_ARRANGEMENT ? 0x2 : 0) |
                 (p->pi_Type == PI_TYPE_WAVE ? 0x4 : 0);
    h.trackCount = static_cast<int32_t>(p->pi_SampleInfoList.count);
    h.size = p->pi_Size;
    h.project = p;
    return h;
}

std::string NativeFolder(std::string folder) {
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return folder;
}

// The canonical folder (missing parts kept lexically) or empty.
std::filesystem::path Canonical(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(NativeFolder(path), ec);
    return ec ? std::filesystem::path() : p;
}

bool IsInside(const std::filesystem::path& file, const std::string& folder) {
    if (folder.empty())
        return false;
    std::filesystem::path base = Canonical(folder);
    if (base.empty())
        return false;
    std::filesystem::path parent = file.parent_path();
    return !parent.empty() && parent == base;
}
} // namespace

int32_t GetProjectMark(const ProjektInfo* project) {
    std::lock_guard<std::mutex> lock(g_markMutex);
    auto it = g_marks.find(project);
    return it == g_marks.end() ? -1 : it->second;
}

void SetProjectMark(const ProjektInfo* project, int32_t mark) {
    if (!project)
        return;
    WatchFreedProjects();
    std::lock_guard<std::mutex> lock(g_markMutex);
    if (mark == -1)
        g_marks.erase(project);
    else
        g_marks[project] = mark;
}

void ClearAllProjectMarks() {
    if (!SampleBase)
        return;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = modelwalk::NextProjekt(p))
        SetProjectMark(p, -1);
}

bool IsDeletableEffectProjectPath(const char* path) {
    if (!path || !*path)
        return false;
    std::filesystem::path file = Canonical(path);
    if (file.empty())
        return false;
    char temp[MAX_PATH] = {};
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n > 0 && n < sizeof temp && IsInside(file, temp))
        return true;
    char hd[MAX_PATH] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd, static_cast<int>(sizeof hd), 0) == S_OK &&
        IsInside(file, hd)) {
        auto name = GetAudioHostServices().noiseSampleName;
        std::string stem = file.stem().string();
        return name && (stem == name(0) || stem == name(1));
    }
    return false;
}

TTrackHandle MakeTrackHandle(SampleInfo* track) {
    TTrackHandle h{};
    if (!track)
        return h;
    h.length = static_cast<int32_t>(track->si_Size);
    h.bytesPerSample = track->si_BytesPerSample;
    h.channels = track->si_Channels;
    h.track = track;
    return h;
}

bool CProjectAccess::GetProjectFilePath(TProjectHandle project, char* buffer, int32_t size) {
    ProjektInfo* p = project.project;
    if (!p || !buffer || size <= 0)
        return false;
    std::string path = p->pi_DirName;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += p->pi_FileName;
    size_t n = path.size() < static_cast<size_t>(size) - 1 ? path.size() : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return n > 0;
}

TProjectHandle* CProjectAccess::FindNoiseSampleProject(TProjectHandle* out, int32_t variant) {
    auto find = GetAudioHostServices().findNoiseSample;
    if (!find)
        m_errors |= ERR_NO_SERVICE;
    if (out)
        *out = MakeProjectHandle(find ? find(static_cast<DWORD>(variant) & 1u) : nullptr, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::GetExternalNoiseSampleProject(TProjectHandle* out) {
    auto find = GetAudioHostServices().findExternalNoiseSample;
    if (!find)
        m_errors |= ERR_NO_SERVICE;
    if (out)
        *out = MakeProjectHandle(find ? find() : nullptr, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::GetFirstArrangement(TProjectHandle* out) {
    if (out)
        *out = MakeProjectHandle(modelwalk::FirstArrangement(), &m_errors);
    return out;
}

void CProjectAccess::ClearProjectHandle(TProjectHandle* handle) {
    if (handle)
        handle->project = nullptr;
}

TProjectHandle* CProjectAccess::GetProjectHandle(TProjectHandle* out, ProjektInfo* project) {
    if (out)
        *out = MakeProjectHandle(project, &m_errors);
    return out;
}

ProjektInfo* CProjectAccess::GetProjectPointer(TProjectHandle project) {
    return project.project;
}

bool CProjectAccess::IsWaveProject(TProjectHandle project) {
    return project.project && project.project->pi_Type == PI_TYPE_WAVE;
}

bool CProjectAccess::DeleteProjectFiles(const char* file, int32_t withData) {
    // Effects, outside libraries too, name the files: only their own scratch projects go.
    if (!IsDeletableEffectProjectPath(file)) {
        m_errors |= ERR_REFUSED_PATH;
        TraceLog("%s(%ld) project access: deleting '%s' refused: not a noise-sample or temporary project\n",
                 __FILE__, static_cast<int32_t>(__LINE__), file ? file : "");
        return false;
    }
    auto remove = GetAudioHostServices().deleteWaveProjectFiles;
    if (!remove) {
        m_errors |= ERR_NO_SERVICE;
        return false;
    }
    return remove(file, withData ? 1 : 0, nullptr) == 1;
}

int32_t CProjectAccess::CloseMarkedProjects(TProjectHandle project) {
    if (!SampleBase)
        return 0;
    if (project.project && IsOpenSampleProjekt(project.project)) {
        SetProjectMark(project.project, -1);
        auto find = GetAudioHostServices().findProjectByName;
        if (ProjektInfo* same = find ? find(project.project->pi_FileName, kFindWaveProjects) : nullptr)
            SetProjectMark(same, -1);
    }
    int32_t closed = 0;
    ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList);
    while (p) {
        ProjektInfo* next = modelwalk::NextProjekt(p);
        if (GetProjectMark(p) != -1) {
            CloseProjekt(p);
            ++closed;
        }
        p = next;
    }
    return closed;
}

TTrackHandle* CProjectAccess::GetFirstTrack(TTrackHandle* out, TProjectHandle project) {
    if (out)
        *out = MakeTrackHandle(modelwalk::FirstTrack(project.project));
    return out;
}

TTrackHandle* CProjectAccess::GetNextTrack(TTrackHandle* out, TTrackHandle track) {
    if (out)
        *out = MakeTrackHandle(track.track ? modelwalk::NextTrack(track.track) : nullptr);
    return out;
}

TProjectHandle* CProjectAccess::GetNextProject(TProjectHandle* out, TProjectHandle project) {
    if (out)
        *out =
            MakeProjectHandle(project.project ? modelwalk::NextProjekt(project.project) : nullptr, &m_errors);
    return out;
}

namespace {
// Copies at most length - 1 characters (and never more than the field holds), terminated.
void CopyOut(char* out, int32_t length, const char* text) {
    if (!out || length <= 0)
        return;
    size_t n = strnlen(text, static_cast<size_t>(length) - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

void CopyIn(char* field, size_t fieldSize, const char* text, int32_t length) {
    if (!text || length <= 0)
        return;
    size_t limit =
        static_cast<size_t>(length) - 1 < fieldSize - 1 ? static_cast<size_t>(length) - 1 : fieldSize - 1;
    size_t n = strnlen(text, limit);
    std::memcpy(field, text, n);
    field[n] = 0;
}

bool StateBit(int32_t kind, uint32_t* bit) {
    switch (kind) {
    case 6:
        *bit = 0x20000000u;
        return true;
    case 7:
        *bit = 0x2000000u;
        return true;
    case 21:
        *bit = 0x800000u;
        return true;
    default:
        return false;
    }
}
} // namespace

bool CProjectAccess::GetProjectProperty(TProjectHandle project, int32_t kind, int64_t* value, double* real,
                                        char* text, int32_t length) {
    ProjektInfo* p = project.project;
    if (!p)
        return false;
    uint32_t bit = 0;
    if (StateBit(kind, &bit))
        return (p->pi_StateFlags & bit) != 0;
    switch (kind) {
    case 0:
    case 1: {
        int32_t marker = kind == 0 ? p->RangeInfo.ri_Left : p->RangeInfo.ri_Right;
        if (value)
            *value = marker;
        if (real)
            *real = marker;
        return true;
    }
    case 4:
        return IsOpenSampleProjekt(p) != 0;
    case 9:
        if (value)
            *value = p->pi_ChangeCount;
        return true;
    case 10: {
        // The file title: no folder, no extension, at most 19 characters.
        std::string title = std::filesystem::path(NativeFolder(p->pi_FileName)).stem().string();
        if (title.size() > 19)
            title.resize(19);
        CopyOut(text, length, title.c_str());
        return true;
    }
    case 11:
        CopyOut(text, length, p->pi_FileName);
        return true;
    case 12:
        CopyOut(text, length, p->pi_DirName);
        return true;
    case 14:
        if (value)
            *value = GetProjectMark(p);
        return true;
    case 20:
        if (value)
            *value = GetRangeStartPos(p);
        return false;
    default:
        return false;
    }
}

bool CProjectAccess::SetProjectProperty(TProjectHandle project, int32_t kind, const int64_t* value,
                                        const double* real, const char* text, int32_t length) {
    ProjektInfo* p = project.project;
    if (!p)
        return false;
    uint32_t bit = 0;
    if (StateBit(kind, &bit)) {
        if (value && *value)
            p->pi_StateFlags |= bit;
        else
            p->pi_StateFlags &= ~bit;
        return true;
    }
    switch (kind) {
    case 0:
    case 1: {
        if (!value && !real)
            return false;
        int32_t marker = value ? static_cast<int32_t>(*value) : static_cast<int32_t>(*real);
        (kind == 0 ? p->RangeInfo.ri_Left : p->RangeInfo.ri_Right) = marker;
        return true;
    }
    case 8:
        ++p->pi_ChangeCount;
        return false;
    case 9:
        if (!value)
            return false;
        p->pi_ChangeCount = static_cast<int32_t>(*value);
        return true;
    case 11:
        CopyIn(p->pi_FileName, sizeof p->pi_FileName, text, length);
        return true;
    case 12:
        CopyIn(p->pi_DirName, sizeof p->pi_DirName, text, length);
        return true;
    case 14:
        if (!value)
            return false;
        SetProjectMark(p, static_cast<int32_t>(*value));
        return true;
    default:
        return false;
    }
}
