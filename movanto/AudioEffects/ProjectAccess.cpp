/*
 * Gives audio effects access to projects, tracks and objects through small handles, each a raw
 * pointer with a few values copied at the moment the handle is made. A handle owns nothing and
 * does not follow later changes. Operations unpack the pointer, call the model or an optional host
 * service, and pack what they find into a new handle, while failures collect as bits in m_errors.
 * Marks, descriptions and other data without a field in the project record sit in maps keyed by
 * the project pointer, guarded by one mutex and erased by a hook when a project is freed.
 */
#include "AudioEffects/ProjectAccess.h"

#include "AudioEffects/AudioHost.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectLabels.h"
#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "core/AppServices.h"
#include "RuViCore/CoreMemory.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectSaving.h"
#include "model/SearchServices.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"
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
// Bits of one mask that are or-ed together in m_errors; the second enum further down continues it
// from 0x8, so a new bit must be free in both.
enum : uint32_t { ERR_NULL_PROJECT = 0x1, ERR_REFUSED_PATH = 0x2, ERR_NO_SERVICE = 0x4 };

// FindProjektByName: wave projects only.
constexpr DWORD kFindWaveProjects = 1;

// Guards both maps and the mixer project. It is not recursive: code holding it must not call the
// getters and setters below, nor free a project, since ForgetMark takes it too.
std::mutex g_markMutex;
// A project without an entry has the mark -1; -1 itself is never stored.
std::unordered_map<const ProjektInfo*, int32_t> g_marks;

// What the project files keep for a project that its record has no field for.
struct ProjectExtras {
    // Room for 99 characters and the terminator.
    char description[100] = {};
    int32_t saved = 0;
    // Bits read in this file: 0x1 answers property 5, 0x2 makes CloseProjectAndFiles delete the
    // files of a wave project, and 0x8 answers ProjectKindBit8.
    uint8_t kind = 0;
};
std::unordered_map<const ProjektInfo*, ProjectExtras> g_extras;

ProjektInfo* g_mixerProject = nullptr; // GUI thread only
int32_t g_mixerUses = 0;               // GUI thread only

// Runs when a project is freed. Without it a later project allocated at the same address would
// inherit the old mark, description and kind, and the mixer project would be a dangling pointer.
void ForgetMark(ProjektInfo* project) {
    std::lock_guard<std::mutex> lock(g_markMutex);
    g_marks.erase(project);
    g_extras.erase(project);
    if (g_mixerProject == project) {
        g_mixerProject = nullptr;
        g_mixerUses = 0;
    }
}

void WatchFreedProjects() {
    // The static initialiser registers the hook once, on the first call, even when several threads
    // arrive together. Setters call this before they store anything under a project pointer, and
    // before taking the mutex.
    static bool added = AddProjektFreedHook(&ForgetMark);
    (void)added;
}

// A null project gives a zeroed handle and sets ERR_NULL_PROJECT when an error mask is passed. A
// search without a result or the end of a walk therefore sets that bit as well, not just a bad
// argument.
TProjectHandle MakeProjectHandle(ProjektInfo* p, uint32_t* errors) {
    TProjectHandle h{};
    if (!p) {
        if (errors)
            *errors |= ERR_NULL_PROJECT;
        return h;
    }
    h.sampleRate = p->pi_Periods;
    // An open arrangement gets 0x1 | 0x2 = 0x3; a wave project has 0x4 set.
    h.kindBits = (IsOpenArrangement(p) ? 0x1 : 0) | (p->pi_Type == PI_TYPE_ARRANGEMENT ? 0x2 : 0) |
                 (p->pi_Type == PI_TYPE_WAVE ? 0x4 : 0);
    h.trackCount = static_cast<int32_t>(p->pi_SampleInfoList.count);
    h.size = p->pi_Size;
    h.project = p;
    return h;
}

// Turns backslashes into slashes, so that std::filesystem splits the stored paths into folder and
// name also where only the slash is a separator.
std::string NativeFolder(std::string folder) {
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return folder;
}

// The canonical folder (missing parts kept lexically) or empty.
std::filesystem::path Canonical(const std::string& path) {
    // The error-code overload reports failures without throwing; a failure becomes an empty path,
    // which the callers treat as no match.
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
    // Only the direct parent counts: with the folder /tmp, /tmp/a.hdp is inside but /tmp/x/a.hdp
    // is not. Both sides are canonical, so ".." parts and links are resolved before the
    // comparison.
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
    // Erasing for -1 keeps the map down to projects that really carry a mark. The value 0 is a
    // mark like any other, and CloseMarkedProjects will close a project that has it.
    if (mark == -1)
        g_marks.erase(project);
    else
        g_marks[project] = mark;
}

void ClearAllProjectMarks() {
    if (!SampleBase)
        return;
    // Walks the program's project list rather than the map, and each SetProjectMark takes the
    // mutex for itself, so it must not be held around this loop.
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = modelwalk::NextProjekt(p))
        SetProjectMark(p, -1);
}

// Accepts a file in two cases: it lies directly in the temporary folder, whatever its name, or it
// lies directly in the configured HD folder and its name without extension is one of the two
// noise-sample names. A path that cannot be resolved is refused.
bool IsDeletableEffectProjectPath(const char* path) {
    if (!path || !*path)
        return false;
    std::filesystem::path file = Canonical(path);
    if (file.empty())
        return false;
    char temp[MAX_PATH] = {};
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small, so
    // only a value between the two means that temp is filled.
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

// Unlike MakeProjectHandle, a null track gives a zeroed handle without any error bit, so the end
// of a track walk leaves m_errors alone.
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
    // The separator is added only when the folder lacks one: "C:\Snd" and "a.hdp" give
    // "C:\Snd\a.hdp", and an empty folder gives just the file name.
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += p->pi_FileName;
    // A path that does not fit is cut and terminated, and the result is still true. A size of 4
    // keeps three characters, "C:\"; a size of 1 leaves an empty string and answers false.
    size_t n = path.size() < static_cast<size_t>(size) - 1 ? path.size() : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return n > 0;
}

TProjectHandle* CProjectAccess::FindNoiseSampleProject(TProjectHandle* out, int32_t variant) {
    auto find = GetAudioHostServices().findNoiseSample;
    if (!find)
        m_errors |= ERR_NO_SERVICE;
    // Only the lowest bit of the variant is used, so 2 means the same as 0. When the service is
    // missing and out is given, both ERR_NO_SERVICE and ERR_NULL_PROJECT are set.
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

// Clears just the pointer; sample rate, size and the other copied values stay in the handle.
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
    // The service is asked for only after the path was accepted, so a refused path reports
    // ERR_REFUSED_PATH alone.
    auto remove = GetAudioHostServices().deleteWaveProjectFiles;
    if (!remove) {
        m_errors |= ERR_NO_SERVICE;
        return false;
    }
    return remove(file, withData ? 1 : 0, nullptr) == 1;
}

// Closes the projects whose mark is not -1 and returns how many it closed. The project passed in
// is spared: its mark is removed first, along with that of the wave project found under the same
// file name.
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
        // Fetched before the close, because CloseProjekt can free p and with it the link to the
        // next project.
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
    // The length includes the terminator: "Drums" with a length of 5 arrives as "Drum".
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Like CopyOut, the length includes the terminator, and the smaller of length and field size wins.
// A null text or a length of 0 or less leaves the field as it was instead of emptying it.
void CopyIn(char* field, size_t fieldSize, const char* text, int32_t length) {
    if (!text || length <= 0)
        return;
    size_t limit =
        static_cast<size_t>(length) - 1 < fieldSize - 1 ? static_cast<size_t>(length) - 1 : fieldSize - 1;
    size_t n = strnlen(text, limit);
    std::memcpy(field, text, n);
    field[n] = 0;
}

// Maps the property kinds that are plain bits of pi_StateFlags. The getter and the setter both ask
// here before their own switch, so a kind added here never reaches the switch.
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

// The meaning of the result depends on the kind. For yes/no kinds it is the answer itself, so
// false can mean "no" as well as a null project; for kinds that deliver a number or a text it says
// that the kind was handled, even when no output pointer was given.
bool CProjectAccess::GetProjectProperty(TProjectHandle project, int32_t kind, int64_t* value, double* real,
                                        char* text, int32_t length) {
    ProjektInfo* p = project.project;
    if (!p)
        return false;
    uint32_t bit = 0;
    // For these kinds nothing is written to value; the state of the bit is the return value.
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
    case 2:
        CopyOut(text, length, GetProjectDescription(p));
        return true;
    case 3:
        return ProjectKindBit8(p, 0);
    case 4:
        return IsOpenSampleProjekt(p) != 0;
    case 5:
        return (GetProjectKindByte(p) & 0x1) != 0;
    case 15:
        return GetProjectSavedWord(p) != 0;
    case 16:
        return IsPlaying(p, 0);
    case 17:
        if (value)
            *value = GetPlayPosition(p);
        return true;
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
        // A null value counts as zero and clears the bit.
        if (value && *value)
            p->pi_StateFlags |= bit;
        else
            p->pi_StateFlags &= ~bit;
        return true;
    }
    switch (kind) {
    case 0:
    case 1: {
        // One of the two sources is enough. When both are given the integer wins; a real number
        // loses its fraction, so 7.9 becomes 7.
        if (!value && !real)
            return false;
        int32_t marker = value ? static_cast<int32_t>(*value) : static_cast<int32_t>(*real);
        (kind == 0 ? p->RangeInfo.ri_Left : p->RangeInfo.ri_Right) = marker;
        return true;
    }
    case 2:
        if (!text)
            return false;
        // Here the length counts characters without a terminator: "abc" with 3 stores "abc",
        // whereas CopyIn with 3 stores "ab". The temporary string supplies the terminator, as the
        // text need not have one within the length; a length of 0 or less stores an empty
        // description.
        SetProjectDescription(p, std::string(text, strnlen(text, length > 0 ? static_cast<size_t>(length) : 0)).c_str());
        return true;
    case 8:
        ++p->pi_ChangeCount;
        return false;
    case 18:
        UpdateProjektViews(p, 0);
        return true;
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

// ---- What the project files keep beside the record -----------------------------------------------

const char* GetProjectDescription(const ProjektInfo* project) {
    std::lock_guard<std::mutex> lock(g_markMutex);
    auto it = g_extras.find(project);
    // The pointer is used after the mutex is released. It survives insertions of other projects,
    // because unordered_map does not move its elements on a rehash, but it ends with the project's
    // entry, and a later SetProjectDescription changes the text behind it.
    return it == g_extras.end() ? "" : it->second.description;
}

void SetProjectDescription(const ProjektInfo* project, const char* text) {
    if (!project)
        return;
    WatchFreedProjects();
    std::lock_guard<std::mutex> lock(g_markMutex);
    // The first description, saved word or kind byte set for a project creates its entry with the
    // other fields at their defaults. The second lookup sits inside sizeof and is not evaluated;
    // it only yields the limit of 99 characters.
    char* field = g_extras[project].description;
    size_t n = text ? strnlen(text, sizeof g_extras[project].description - 1) : 0;
    std::memcpy(field, text ? text : "", n);
    field[n] = 0;
}

int32_t GetProjectSavedWord(const ProjektInfo* project) {
    std::lock_guard<std::mutex> lock(g_markMutex);
    auto it = g_extras.find(project);
    return it == g_extras.end() ? 0 : it->second.saved;
}

void SetProjectSavedWord(const ProjektInfo* project, int32_t saved) {
    if (!project)
        return;
    WatchFreedProjects();
    std::lock_guard<std::mutex> lock(g_markMutex);
    g_extras[project].saved = saved;
}

uint8_t GetProjectKindByte(const ProjektInfo* project) {
    std::lock_guard<std::mutex> lock(g_markMutex);
    auto it = g_extras.find(project);
    return it == g_extras.end() ? 0 : it->second.kind;
}

void SetProjectKindByte(const ProjektInfo* project, uint8_t kind) {
    if (!project)
        return;
    WatchFreedProjects();
    std::lock_guard<std::mutex> lock(g_markMutex);
    g_extras[project].kind = kind;
}

bool ProjectKindBit8(const ProjektInfo* project, int32_t flag) {
    if (!project)
        return false;
    // Arrangements have no associated wave project in this program.
    if (project->pi_Type == PI_TYPE_ARRANGEMENT)
        return false;
    (void)flag;
    // The kind byte is read through its getter, which takes the mutex, so callers must not hold
    // it.
    return (GetProjectKindByte(project) & 0x8) != 0;
}

ProjektInfo* GetMixerProject() {
    std::lock_guard<std::mutex> lock(g_markMutex);
    return g_mixerProject;
}

void SetMixerProject(ProjektInfo* project) {
    WatchFreedProjects();
    std::lock_guard<std::mutex> lock(g_markMutex);
    // Setting the same project again keeps the use count; only a change of project, null included,
    // starts it at 0.
    if (g_mixerProject != project)
        g_mixerUses = 0;
    g_mixerProject = project;
}

int32_t MixerProjectUseCount() {
    std::lock_guard<std::mutex> lock(g_markMutex);
    return g_mixerUses;
}

// Copies the object's times and sample positions as they are now; after the object is moved or
// cut, a new handle is needed to see the change. A null object gives a zeroed handle and no error
// bit.
TObjectHandle MakeObjectHandle(PlayListEntry* object) {
    TObjectHandle h{};
    if (!object)
        return h;
    h.startTime = object->ple_StartZeit;
    h.endTime = object->ple_EndZeit;
    h.startSample = object->ple_StartSample;
    h.endSample = object->ple_EndSample;
    h.origStartSample = object->ple_OrigStartSample;
    h.origEndSample = object->ple_OrigEndSample;
    h.object = object;
    return h;
}

// ---- The remaining operations ------------------------------------------------------------------------

namespace {
enum : uint32_t { ERR_BAD_ARGUMENT = 0x8, ERR_RESERVED = 0x10 };

// Full scale of the raw values a pointer of the stride reads and writes.
float RawScaleOfStride(int32_t stride) {
    // One-byte values span 128, two-byte values 32768; other strides are taken as floats that
    // already have full scale 1.
    return stride == 1 ? 128.0f : stride == 2 ? 32768.0f : 1.0f;
}

int32_t Clamp32(int64_t v) {
    // Saturates instead of wrapping: 3000000000 becomes 2147483647, so a too large length cannot
    // turn negative.
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Here the limit counts characters without the terminator, unlike the length of CopyIn. At most
// limit characters of the text are looked at, so it need not be terminated within them; a null
// text empties the field.
void CopyName(char* field, size_t fieldSize, const char* text, size_t limit) {
    size_t n = strnlen(text ? text : "", limit < fieldSize - 1 ? limit : fieldSize - 1);
    std::memcpy(field, text ? text : "", n);
    field[n] = 0;
}

std::string JoinFolder(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + (name ? name : "");
}

// A new wave project in the folder shaped like the template: track count, type, sample rate,
// tempo and the first track's flags with 0x22 added; its first sample locked.
ProjektInfo* NewWaveProjectLike(ProjektInfo* templ, const char* folder, const char* name, int64_t length) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    SampleInfo* first = modelwalk::FirstTrack(templ);
    d.pd_Type = templ->pi_Type;
    // A template without tracks still leads to a project with one track; its flags then come from
    // the description's defaults plus 0x22.
    d.pd_TrackCount = templ->pi_SampleInfoList.count > 0 ? templ->pi_SampleInfoList.count : 1;
    d.pd_SampleRate = templ->pi_Periods;
    d.pd_Tempo = templ->pi_BPM;
    d.pd_FileName = name;
    d.pd_Folder = folder;
    d.pd_Sample.sd_Length = Clamp32(length);
    if (first) {
        d.pd_Sample.sd_Flags = first->si_Flags | 0x22u;
        d.pd_Sample.sd_Bits = first->si_Bits;
    } else {
        d.pd_Sample.sd_Flags |= 0x22u;
    }
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
    if (!p)
        return nullptr;
    p->pi_BPM = templ->pi_BPM;
    p->pi_BarMeasures[0] = templ->pi_BarMeasures[0];
    p->pi_BarMeasures[1] = templ->pi_BarMeasures[1];
    // CloseNoiseSampleProject gives this lock back before it closes the project.
    if (SampleInfo* s = modelwalk::FirstTrack(p))
        LockSample(s);
    return p;
}
} // namespace

const char* CProjectAccess::GetProjectFilePathStatic(TProjectHandle project) {
    // The text lives in a member buffer, so the next call on the same object overwrites it;
    // callers who keep the path have to copy it.
    return GetProjectFilePath(project, m_staticPath, sizeof m_staticPath) ? m_staticPath : nullptr;
}

TProjectHandle* CProjectAccess::FindProject(TProjectHandle* out, const char* name, int32_t flags, intptr_t,
                                            const char* secondName) {
    auto find = GetAudioHostServices().findProjectByName;
    ProjektInfo* p = nullptr;
    if (!find)
        m_errors |= ERR_NO_SERVICE;
    else {
        if (name && *name)
            p = find(name, static_cast<DWORD>(flags));
        // The second name is a fallback, searched with the same flags, and tried only when the
        // first is empty or finds nothing.
        if (!p && secondName && *secondName)
            p = find(secondName, static_cast<DWORD>(flags));
    }
    if (out)
        *out = MakeProjectHandle(p, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::FindProjectByPath(TProjectHandle* out, const char* fileName, intptr_t,
                                                  const char* folder) {
    auto find = GetAudioHostServices().findWaveProjectByPath;
    if (!find)
        m_errors |= ERR_NO_SERVICE;
    // Without a folder the search is not made and the handle is empty.
    if (out)
        *out = MakeProjectHandle(find && folder ? find(fileName, folder) : nullptr, &m_errors);
    return out;
}

// Replaces the noise-sample project of one variant: an open one is closed first, then a new one
// shaped like the template is made in the configured HD folder. Every failure ends in an empty
// handle; the two that concern the user, a project that stays open and a folder that cannot be
// made, also show a message.
TProjectHandle* CProjectAccess::CreateNoiseSampleProject(TProjectHandle* out, TProjectHandle templ, int64_t length,
                                                         int32_t variant) {
    ProjektInfo* made = nullptr;
    auto name = GetAudioHostServices().noiseSampleName;
    auto find = GetAudioHostServices().findNoiseSample;
    if (!templ.project || !name || !find) {
        m_errors |= templ.project ? ERR_NO_SERVICE : ERR_NULL_PROJECT;
    } else {
        const DWORD external = static_cast<DWORD>(variant) & 1u;
        if (ProjektInfo* open = find(external)) {
            CloseProjekt(open);
            // Asked again after the close, since a project may stay open. Going on would create a
            // second project of the same variant beside it.
            if (IsOpenSampleProjekt(open)) {
                ShowMessageByID(1606, MB_OK | MB_ICONEXCLAMATION);
                if (out)
                    *out = MakeProjectHandle(nullptr, &m_errors);
                return out;
            }
        }
        char folder[MAX_PATH] = {};
        std::error_code ec;
        // The comma expression lets the error code decide: create_directories also returns false
        // when the folder already exists, which is no failure here.
        if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, static_cast<int>(sizeof folder), 0) != S_OK ||
            !folder[0] || (std::filesystem::create_directories(NativeFolder(folder), ec), ec)) {
            ShowMessage("Couldn't create necessary directory.", MB_OK | MB_ICONEXCLAMATION);
        } else {
            std::string file = std::string(name(external)) + ".HDP";
            made = NewWaveProjectLike(templ.project, folder, file.c_str(), length);
        }
    }
    if (out)
        *out = MakeProjectHandle(made, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::LoadProjectFile(TProjectHandle* out, const char* file, intptr_t, int32_t flag,
                                                int32_t sampleRate, int32_t) {
    auto load = GetAudioHostServices().loadWaveProjectFile;
    ProjektInfo* p = nullptr;
    if (!load)
        m_errors |= ERR_NO_SERVICE;
    else if (file && *file)
        p = load(file, flag);
    // A rate of 0 or less keeps the project as loaded. Otherwise a file at 44100 asked for at
    // 48000 is swapped for its variant at that rate, and the handle refers to the variant, not to
    // the loaded project.
    if (p && sampleRate > 0 && sampleRate != p->pi_Periods)
        p = GetSampleRateVariant(p, sampleRate, false, true);
    if (out)
        *out = MakeProjectHandle(p, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::CreateWaveProjectLike(TProjectHandle* out, TProjectHandle templ, int64_t length,
                                                      const char* name, int32_t nameLength) {
    ProjektInfo* made = nullptr;
    if (templ.project && name && *name && nameLength > 0) {
        char file[260];
        // The name is taken up to nameLength characters and at most 259, so callers may pass one
        // without a terminator. The new project goes into the template's own folder.
        CopyName(file, sizeof file, name, static_cast<size_t>(nameLength));
        made = NewWaveProjectLike(templ.project, templ.project->pi_DirName, file, length);
        if (made) {
            made->pi_DrawMode = templ.project->pi_DrawMode;
            made->pi_Word15 = templ.project->pi_Word15;
            made->pi_Periods = templ.project->pi_Periods;
        }
    }
    if (out)
        *out = MakeProjectHandle(made, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::GetMixerProjectHandle(TProjectHandle* out) {
    if (out)
        *out = MakeProjectHandle(GetMixerProject(), &m_errors);
    return out;
}

intptr_t CProjectAccess::CallObjectOperation(IObjectOperations* object, intptr_t value) {
    if (object)
        object->Operation9(value);
    // Hands back the value passed in, whether or not there was an object to call.
    return value;
}

TProjectHandle* CProjectAccess::GetSourceProject(TProjectHandle* out, TObjectHandle object) {
    if (out)
        *out = MakeProjectHandle(object.object ? object.object->ple_PI : nullptr, &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::GetCurrentProjectHandle(TProjectHandle* out) {
    if (out)
        *out = MakeProjectHandle(GetCurrentVIP(), &m_errors);
    return out;
}

TProjectHandle* CProjectAccess::GetResampledProject(TProjectHandle* out, TProjectHandle project, int32_t rate,
                                                    intptr_t, int32_t flag) {
    // A missing project or a rate of 0 or less gives an empty handle without asking for a variant.
    ProjektInfo* p = project.project && rate > 0 ? GetSampleRateVariant(project.project, rate, flag != 0, true)
                                                 : nullptr;
    if (out)
        *out = MakeProjectHandle(p, &m_errors);
    return out;
}

TTrackHandle* CProjectAccess::GetTrackOfObject(TTrackHandle* out, TObjectHandle object) {
    if (out)
        *out = MakeTrackHandle(object.object ? FindTrackOfObject(object.object) : nullptr);
    return out;
}

TProjectHandle* CProjectAccess::RecordSideChain(TProjectHandle* out, TProjectHandle arrangement, IAudioEffect* effect,
                                                int32_t sampleRate, int64_t length, TSideChainBuffer* buffer) {
    // Cleared at once, so the early returns below leave an empty handle instead of the caller's
    // old content.
    if (out)
        *out = TProjectHandle{};
    ProjektInfo* a = arrangement.project;
    if (!a) {
        TraceLog("INTERNAL ERROR: No arrangement project found.\n");
        return out;
    }
    if (!effect) {
        TraceLog("INTERNAL ERROR: No effect available\n");
        return out;
    }
    PlayListEntry* holder = FindObjectOfEffect(effect, a, 8, nullptr, 0);
    // The buffer is a set of pointers to fields that live elsewhere; it is used only when all five
    // are there, and release does nothing otherwise.
    const bool complete = buffer && buffer->count && buffer->state && buffer->data && buffer->size && buffer->flags;
    auto release = [&] {
        if (!complete)
            return;
        // CoreFree needs the size and the memory type of the allocation, so the block is freed
        // before the size is zeroed, and the type must match that of CoreAlloc below.
        if (*buffer->data)
            CoreFree(*buffer->data, Clamp32(*buffer->size), static_cast<TMemoryType>(37));
        *buffer->data = nullptr;
        *buffer->count = 0;
        *buffer->state = 0;
        *buffer->flags = 0;
        *buffer->size = 0;
    };
    if (complete) {
        const int64_t start = a->RangeInfo.ri_Left > 0 ? a->RangeInfo.ri_Left : 0;
        // Keeps the length within the arrangement: with a size of 1000, a range start of 900 and a
        // length of 300, 100 frames remain, the buffer gets 800 bytes and the range ends at 1000.
        if (length > a->pi_Size - start)
            length = a->pi_Size - start;
        if (length < 0)
            length = 0;
        // Frees a block left from an earlier call; its pointer would otherwise be overwritten by
        // the new allocation.
        if (*buffer->data)
            release();
        // Eight bytes per frame is what a stereo frame of 32-bit floats takes. CoreAlloc is given
        // a 32-bit size, so a larger request returns before allocating.
        const int64_t bytes = length * 8;
        if (bytes > INT32_MAX)
            return out;
        *buffer->data = bytes > 0 ? CoreAlloc(static_cast<int32_t>(bytes), static_cast<TMemoryType>(37)) : nullptr;
        if (bytes > 0 && !*buffer->data)
            return out;
        *buffer->size = bytes;
        *buffer->count = 0;
        *buffer->state = 0;
        *buffer->flags = 0;
        a->RangeInfo.ri_Right = Clamp32(start + length < a->pi_Size ? start + length : a->pi_Size);
    }
    const bool wasOn = effect->IsActive();
    if (!wasOn)
        effect->SetActive(true);
    char temp[MAX_PATH] = {};
    // The program's temporary folder is the user's own (GetTempPath).
    const DWORD tempLength = GetTempPathA(sizeof temp, temp);
    const bool haveTemp = tempLength > 0 && tempLength < sizeof temp;
    if (!wasOn)
        effect->SetActive(false);
    if (!haveTemp) {
        // The early exit has to free the buffer as well, since the release at the end is not
        // reached.
        release();
        return out;
    }
    ProjektInfo* made = nullptr;
    // A project is made only from a buffer with a positive count and state 1; otherwise made stays
    // null and the messages further down are considered.
    if (complete && *buffer->data && *buffer->count > 0 && *buffer->state == 1) {
        const bool isFloat = (*buffer->flags & 0x1u) != 0, stereo = (*buffer->flags & 0x2u) != 0;
        // 80000 bytes are 80000 / 4 / 2 = 10000 frames as stereo floats, and 80000 / 2 / 1 = 40000
        // frames as 16-bit mono.
        int64_t frames = *buffer->size / (isFloat ? 4 : 2) / (stereo ? 2 : 1);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = 1;
        // The rate comes from the argument if positive, then from the current arrangement, then
        // from the arrangement passed in.
        d.pd_SampleRate = sampleRate > 0 ? sampleRate : (GetCurrentArrangement() ? GetCurrentArrangement()->pi_Periods : a->pi_Periods);
        d.pd_Tempo = 120.0;
        d.pd_Sample.sd_Length = Clamp32(frames);
        d.pd_Sample.sd_Bits = isFloat ? 32 : 16;
        d.pd_Sample.sd_Flags = stereo ? 162u : 610u;
        d.pd_FileName = "SCRecord.wav";
        d.pd_Folder = temp;
        made = NewProjekt(&d, NP_NO_MASTER);
        SampleInfo* s = made ? modelwalk::FirstTrack(made) : nullptr;
        VPointer* w = s ? CreateVPointerOfSampleType(s, 0, VP_READ | VP_WRITE, __FILE__, __LINE__) : nullptr;
        if (w) {
            const int64_t values = frames * (stereo ? 2 : 1);
            // Both formats are first brought to full scale 1 and then to that of the target: the
            // 16-bit value -16384 becomes -0.5, and with a stride of 2 it is written as -16384
            // again.
            const float scale = RawScaleOfStride(w->vp_Stride);
            for (int64_t i = 0; i < values; ++i) {
                float v = isFloat ? static_cast<const float*>(*buffer->data)[i]
                                  : static_cast<const int16_t*>(*buffer->data)[i] / 32768.0f;
                WriteSampleFromFloat(w, v * scale);
            }
            FreeVPointer(w, __FILE__, __LINE__);
            SaveHdpHeaderIfNeeded(made);
        }
    }
    // State 0 with a buffer means that nothing usable was recorded; no buffer is reported only
    // when the effect was found in an object. Other failures stay silent, and a text from the host
    // takes the place of the built-in one.
    if (!made) {
        const bool haveData = complete && *buffer->data;
        const char* current = GetAudioHostServices().currentMessageText ? GetAudioHostServices().currentMessageText() : "";
        if (haveData && *buffer->state == 0)
            ShowMessage(current && *current ? current
                                            : "No valid samples was recorded! Please change the selections for analysis "
                                              "of valid data!",
                        MB_OK | MB_ICONEXCLAMATION);
        else if (!haveData && holder)
            ShowMessage(current && *current ? current
                                            : "No samples was recorded! Please take care for the effect of this dialog "
                                              "is calculating!",
                        MB_OK | MB_ICONEXCLAMATION);
    }
    release();
    // No error mask is passed, so a recording without a result does not set ERR_NULL_PROJECT.
    if (out)
        *out = MakeProjectHandle(made, nullptr);
    return out;
}

TObjectHandle* CProjectAccess::GetObjectAt(TObjectHandle* out, TProjectHandle arrangement, int32_t track,
                                           int64_t position) {
    PlayListEntry* found = nullptr;
    ProjektInfo* a = arrangement.project;
    if (a && a->pi_SampleInfoList.count > 0) {
        // The track index is clamped rather than refused: with 4 tracks, 9 means track 3 and -1
        // means track 0.
        int32_t n = track < 0 ? 0 : track >= a->pi_SampleInfoList.count ? a->pi_SampleInfoList.count - 1 : track;
        found = FindObjectAtPosOnTrack(a, Clamp32(position), n);
        // A video or picture object is replaced by its audio partner at the same position, and
        // that may be null. The next test then drops whatever has no sample or none of the memory,
        // hard-disk or wave flags.
        if (found && found->ple_Sample && (found->ple_Sample->si_Flags & (SI_VIDEO | SI_PICTURE)))
            found = FindAudioPartnerBelow(found, GetTrackByIndex(a, n), PARTNER_AT_POS, Clamp32(position));
        if (found && (!found->ple_Sample || (found->ple_Sample->si_Flags & (SI_MEMORY | SI_HARDDISK | SI_WAVE)) == 0))
            found = nullptr;
    }
    if (out)
        *out = MakeObjectHandle(found);
    return out;
}

TObjectHandle* CProjectAccess::GetObjectOfEffect(TObjectHandle* out, IAudioEffect* effect, TProjectHandle arrangement) {
    if (out)
        *out = MakeObjectHandle(effect ? FindObjectOfEffect(effect, arrangement.project, 8, nullptr, 0) : nullptr);
    return out;
}

double CProjectAccess::GetObjectStretchFactor(TObjectHandle object, int32_t mode, TProjectHandle arrangement) {
    // Without an object the factor is 1.0, which leaves a length multiplied or divided by it
    // unchanged.
    return object.object ? GetPLETSPSFactor(object.object, mode, arrangement.project) : 1.0;
}

int32_t CProjectAccess::GetObjectStretchAlgorithm(TObjectHandle object, int32_t mode) {
    return object.object ? GetPLETSPSResAlgorithm(object.object, static_cast<uint32_t>(mode)) : 0;
}

bool CProjectAccess::CopyProjectSamples(TProjectHandle source, TProjectHandle destination, int64_t sourcePosition,
                                        int64_t length, int64_t destinationPosition, int32_t progressKind) {
    if (!source.project || !destination.project) {
        m_errors |= ERR_NULL_PROJECT;
        return false;
    }
    SampleInfo* first = modelwalk::FirstTrack(source.project);
    // Positions and length are given in frames and become single values by the channel count of
    // the first source track: 1000 stereo frames are 2000 values. The same count scales the
    // destination position, so both projects need equal channel counts.
    const int64_t channels = first && first->si_Channels > 0 ? first->si_Channels : 1;
    const int64_t values = length * channels;
    StartStatusProgress(0, Clamp32(values), static_cast<UINT>(ProgressTextId(progressKind)), 0, 0, 0);
    bool ok = true;
    // Tracks are copied in pairs, first to first, until one of the projects has no more.
    for (SampleInfo *s = first, *d = modelwalk::FirstTrack(destination.project); s && d;
         s = modelwalk::NextTrack(s), d = modelwalk::NextTrack(d)) {
        VPointer* r = CreateVPointerOfSampleType(s, sourcePosition * channels, VP_READ, __FILE__, __LINE__);
        VPointer* w = CreateVPointerOfSampleType(d, destinationPosition * channels, VP_READ | VP_WRITE, __FILE__,
                                                 __LINE__);
        if (!r || !w) {
            ok = false;
        } else {
            // Converts between value formats in one factor: from 16-bit to float it is 1 / 32768,
            // between equal strides it is 1.
            const float k = RawScaleOfStride(w->vp_Stride) / RawScaleOfStride(r->vp_Stride);
            // Both ends limit the copy: a stereo source of 2000 values read from frame 900 has
            // 2000 - 1800 = 200 values left, however long the request.
            for (int64_t i = 0; i < values && i < s->si_Size - sourcePosition * channels &&
                                i < d->si_Size - destinationPosition * channels;
                 ++i) {
                WriteSampleFromFloat(w, ReadSampleAsFloat(r) * k);
                // Reports once every 65536 values, starting with the first, to keep the display
                // from slowing the copy.
                if ((i & 0xFFFF) == 0)
                    UpdateStatusProgress(Clamp32(i), 0);
            }
        }
        FreeVPointer(r, __FILE__, __LINE__);
        FreeVPointer(w, __FILE__, __LINE__);
    }
    EndStatusProgress();
    (void)ok;
    return true;
}

bool CProjectAccess::StopPlaybackForProject(TProjectHandle project) {
    // For the current arrangement playback goes on and the answer is false; for another project,
    // or an empty handle, playback is aborted.
    if (project.project && project.project == GetCurrentArrangement())
        return false;
    AbortPlayback();
    return true;
}

void CProjectAccess::CloseProjectHandle(TProjectHandle project) {
    if (project.project)
        CloseProjekt(project.project);
}

void CProjectAccess::ActivateProject(TProjectHandle project) {
    if (project.project)
        ActivateProjektWindow(project.project);
}

bool CProjectAccess::PreviewProject(TProjectHandle project, int32_t on, intptr_t) {
    auto preview = GetAudioHostServices().previewWaveProject;
    if (!preview || !project.project) {
        // A missing service is reported ahead of a missing project, so just one of the two bits is
        // set.
        m_errors |= preview ? ERR_NULL_PROJECT : ERR_NO_SERVICE;
        return false;
    }
    return preview(project.project, on) != 0;
}

int32_t CProjectAccess::SaveProjectHeader(TProjectHandle project) {
    return project.project ? SaveHdpHeaderIfNeeded(project.project) : 0;
}

void CProjectAccess::CloseNoiseSampleProject(TProjectHandle project) {
    ProjektInfo* p = project.project;
    if (!p)
        return;
    // Gives back the lock from NewWaveProjectLike; the user count is checked so that a sample
    // nobody holds is not unlocked.
    if (SampleInfo* s = modelwalk::FirstTrack(p); s && s->si_Users > 0)
        UnLockSample(s);
    // Moves the current arrangement away from p before p is closed, so that it does not point at a
    // closed project. When p is itself the first arrangement, there is none afterwards.
    if (GetCurrentArrangement() == p)
        SetCurrentArrangement(modelwalk::FirstArrangement() != p ? modelwalk::FirstArrangement() : nullptr);
    CloseProjekt(p);
}

void CProjectAccess::CloseProjectAndFiles(TProjectHandle project) {
    ProjektInfo* p = project.project;
    if (!p)
        return;
    // The decision and the path are worked out before the close: CloseProjekt can free p, and the
    // hook then erases the kind byte too. Only wave projects with bit 0x2 lose their files.
    const bool deleteFiles = p->pi_Type == PI_TYPE_WAVE && (GetProjectKindByte(p) & 0x2);
    const std::string path = JoinFolder(p->pi_DirName, p->pi_FileName);
    CloseProjekt(p);
    if (!deleteFiles)
        return;
    auto remove = GetAudioHostServices().deleteWaveProjectFiles;
    if (!remove)
        m_errors |= ERR_NO_SERVICE;
    else
        remove(path.c_str(), 1, nullptr);
}

void CProjectAccess::DeleteAllObjects(TProjectHandle arrangement) {
    ProjektInfo* a = arrangement.project;
    if (!a)
        return;
    // Takes the head of the list afresh each time, because a deletion changes the list under the
    // loop. A refused deletion leaves the head in place, so without the break the loop would never
    // end; the remaining tracks are still handled.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        while (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList))
            if (!DeleteObjectFromProject(a, o))
                break;
}

bool CProjectAccess::SetMixerProjectHandle(TProjectHandle project) {
    SetMixerProject(project.project);
    return true;
}

bool CProjectAccess::AddMixerProjectReference() {
    // Test and increment share one lock, so the project cannot be exchanged or freed between them
    // and the use counted for the wrong one.
    std::lock_guard<std::mutex> lock(g_markMutex);
    if (!g_mixerProject)
        return false;
    ++g_mixerUses;
    return true;
}

int32_t CProjectAccess::GetCurrentTrack(TProjectHandle project) {
    auto current = GetAudioHostServices().currentTrackIndex;
    if (!current) {
        m_errors |= ERR_NO_SERVICE;
        // Track 0 is also a valid answer; ERR_NO_SERVICE in m_errors tells the missing service
        // apart.
        return 0;
    }
    return project.project ? current(project.project) : 0;
}

int64_t CProjectAccess::GetProjectRangeStart(TProjectHandle project) {
    return project.project ? GetRangeStartPos(project.project) : 0;
}

bool CProjectAccess::CreateTempFileName(int32_t value, char* buffer) {
    // No size is passed in, so the caller's buffer must hold MAX_PATH characters.
    return buffer && MakeTempFileNameMarked(value, buffer, MAX_PATH);
}

bool CProjectAccess::IsProjectUsedBy(TProjectHandle arrangement, TProjectHandle project) {
    auto used = GetAudioHostServices().isProjectReferencedByVip;
    if (!used) {
        m_errors |= ERR_NO_SERVICE;
        return false;
    }
    return arrangement.project && project.project && used(arrangement.project, project.project) != 0;
}

IAudioEffect* CProjectAccess::GetObjectEffect(TObjectHandle object, int32_t type, int32_t create,
                                              IAudioEffect*** chains, TProjectHandle arrangement) {
    // The create flag and the chains pointer are handed on unchanged in meaning; without an object
    // nothing is looked up or created.
    return object.object ? GetObjectChainEffect(object.object, type, create != 0, chains, arrangement.project)
                         : nullptr;
}

TObjectHandle* CProjectAccess::GetNextObject(TObjectHandle* out, TObjectHandle object) {
    if (out)
        *out = MakeObjectHandle(object.object ? CountedListNext(object.object) : nullptr);
    return out;
}

bool CProjectAccess::GetTrackProperty(TTrackHandle track, int32_t kind, int64_t* value) {
    if (!track.track || kind != 0)
        return false;
    if (value)
        *value = static_cast<int64_t>(track.track->si_Flags);
    return true;
}

bool CProjectAccess::GetObjectProperty(TObjectHandle object, int32_t kind, intptr_t, intptr_t, char* text,
                                       int32_t length) {
    if (!object.object || kind != 0)
        return false;
    // The name field's own size is the read limit, so a name that fills it without a terminator is
    // not read past its end; the result is cut to the caller's length and terminated.
    if (text && length > 0)
        CopyName(text, static_cast<size_t>(length), object.object->ple_Name, sizeof object.object->ple_Name);
    return true;
}

intptr_t CProjectAccess::Reserved54() {
    m_errors |= ERR_RESERVED;
    return -100;
}

// The argument checks only leave bits in m_errors; nothing is done with the object, and the answer
// is false in every case.
bool CProjectAccess::Reserved55(TObjectHandle* object, intptr_t value, int32_t on, int32_t count) {
    if (!object || !object->object)
        m_errors |= ERR_NULL_PROJECT;
    if (value == 0 || on < 0 || count <= 0)
        m_errors |= ERR_BAD_ARGUMENT;
    return false;
}

void CProjectAccess::LockTrackSample(TTrackHandle track, int32_t lock) {
    if (!track.track)
        return;
    // Unlike CloseNoiseSampleProject, the unlock does not look at the user count first, so a
    // caller should unlock only what it has locked.
    if (lock)
        LockSample(track.track);
    else
        UnLockSample(track.track);
}
