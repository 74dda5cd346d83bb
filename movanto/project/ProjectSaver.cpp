/*
 * Copies an arrangement, the projects it refers to and their media into one target folder, and can
 * repeat this for the visible arrangements of a movie. SaveProjectWithMedia has CopyProjectMedia
 * copy the files and keep records of old and new paths; RelinkProjects then points the open
 * projects at the copies, and the arrangement is written last, so that it is saved with the new
 * paths. Original paths are remembered before they change, and RestorePaths puts them back after a
 * failure or a save with undo. In listing mode, file names are gathered in m_Files without copying
 * the files.
 */
#include "project/ProjectSaver.h"

#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "project/CompanionFiles.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectFileName.h"
#include "project/ProjectLookup.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "RuViCore/CoreFile.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#define IDS_SAVING_IN_PROGRESS 1555

namespace {

// Wave-project flags (pi_SampleFlags) the saver tells projects apart by.
constexpr uint32_t kMemory = 0x1u, kHardDisk = 0x2u, kMidi = 0x8u, kVideo = 0x10u, kPicture = 0x2000u,
                   kNoFileOfItsOwn = 0x4000u, kNotSaved = 0x10000u, kGenerated = 0x20000022u;
// pi_Flags: a wave project recorded as the sound of a video, beside it.
constexpr uint32_t kVideoSound = 0x2000000u;
// The largest number a clashing name gets.
constexpr int kLastNumber = 998;

MediaToWaveConverter g_converter = nullptr; // set at start-up, by the audio engine

// The result is a temporary string, so callers that take its c_str() may use the pointer only
// within the same expression.
std::string Join(const char* folder, const char* name) {
    char path[MAX_PATH] = {};
    CombinePath(path, folder, name);
    return path;
}

std::string ProjectPath(const ProjektInfo* p) {
    return Join(p->pi_DirName, p->pi_FileName);
}

// Letter case is ignored, so "Song.hdp" and "SONG.HDP" count as one file in the duplicate and
// record searches.
bool SamePath(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

bool HasExtensionOf(const char* path, const char* extension) {
    const char* dot = std::strrchr(path, '.');
    // A dot before the last slash belongs to a folder: "/takes.wav/song" has no extension here.
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) && strcasecmp(dot, extension) == 0;
}

// The path with another extension (forced); false when it would not fit.
bool WithExtension(char* out, const char* path, const char* extension) {
    // The extension is changed in place after this copy, so out needs MAX_PATH bytes and must not
    // overlap path.
    std::snprintf(out, MAX_PATH, "%s", path);
    return SetFileExtension(out, extension, true);
}

// A later project of the list with the same file name and folder as an earlier one.
bool IsDuplicate(const ProjektInfo* p) {
    // The search stops at p itself, so the first project of a name is no duplicate and the later
    // ones are. That first one does the copying for all of them.
    for (ProjektInfo* q = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); q && q != p;
         q = CountedListNext(q))
        if (SamePath(q->pi_FileName, p->pi_FileName) && SamePath(q->pi_DirName, p->pi_DirName))
            return true;
    return false;
}

// "name_001.ext" for n = 1: the number after the name, before the extension.
bool NumberedName(char* out, const char* path, int n) {
    CProjectFileName name(path);
    char numbered[MAX_PATH];
    const int written = std::snprintf(numbered, sizeof numbered, "%s%s%s_%03d%s", name.GetDrive(),
                                      name.GetDirectory(), name.GetName(), n, name.GetExtension());
    // snprintf returns the length the full name needs, so a name that would be cut is refused here
    // and out keeps its old text.
    if (written < 0 || written >= MAX_PATH)
        return false;
    std::strcpy(out, numbered);
    return true;
}

DWORD CALLBACK CopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                            DWORD, HANDLE, HANDLE, LPVOID) {
    // Progress runs in thousandths: 1000 of 4000 bytes gives 250. An empty file has a total of 0
    // and must not reach the division.
    if (total.QuadPart > 0)
        UpdateStatusProgress(static_cast<int32_t>(std::lround(1000.0 * done.QuadPart / total.QuadPart)), 1);
    return PROGRESS_CONTINUE;
}

} // namespace

// One converter serves all savers. While it is null, ConvertMediaFile answers E_NOTIMPL and a save
// that needs a conversion fails.
void SetMediaToWaveConverter(MediaToWaveConverter converter) {
    g_converter = converter;
}

// Kind 3, the export to WAVE, is the one kind handled. On success path is rewritten to the name
// with .WAV; on failure it keeps its text, so the caller can rely on it only after checking the
// result.
HRESULT CProjectConverter::ConvertMediaFile(int32_t kind, char* path, const char* mediaPath, int capitalise) {
    if (kind != 3 || !path || !mediaPath)
        return E_FAIL;
    if (!g_converter)
        return E_NOTIMPL; // no audio engine to export through: nothing converted
    char output[MAX_PATH] = {};
    if (!WithExtension(output, path, ".WAV"))
        return E_FAIL;
    const HRESULT hr = g_converter(mediaPath, output, capitalise);
    if (SUCCEEDED(hr))
        std::snprintf(path, MAX_PATH, "%s", output);
    return hr;
}

CProjectSaver::CProjectSaver(ProjektInfo* arrangement) : m_Arrangement(arrangement) {}

CProjectSaver::~CProjectSaver() = default;

CProjectSaver::_t_physicalProjectNames* CProjectSaver::FindRecord(const ProjektInfo* project) {
    for (auto& r : m_Projects)
        if (r.project == project)
            return &r;
    return nullptr;
}

CProjectSaver::_t_physicalProjectNames* CProjectSaver::FindRecordOfMedia(const char* mediaPath) {
    for (auto& r : m_Projects)
        if (SamePath(r.mediaPath, mediaPath))
            return &r;
    return nullptr;
}

// The first call for a project wins. A later call would find paths that already point into the
// target folder, and storing those would lose the originals.
void CProjectSaver::RememberPaths(ProjektInfo* p) {
    for (const SavedPaths& s : m_Saved)
        if (s.project == p)
            return;
    m_Saved.push_back({p, p->pi_DirName, p->pi_FileName, p->pi_SourceFileName, p->pi_OriginalFileNameForHDP,
                       p->pi_ParentVideoFilePath});
}

void CProjectSaver::RestorePaths() {
    auto put = [](char* field, const std::string& text) {
        std::snprintf(field, MAX_PATH, "%s", text.c_str());
    };
    for (const SavedPaths& s : m_Saved) {
        put(s.project->pi_DirName, s.dir);
        put(s.project->pi_FileName, s.file);
        put(s.project->pi_SourceFileName, s.source);
        put(s.project->pi_OriginalFileNameForHDP, s.original);
        put(s.project->pi_ParentVideoFilePath, s.parentVideo);
    }
    for (const auto& [object, source] : m_SavedObjectSources)
        std::snprintf(object->ple_SourceFileName, sizeof object->ple_SourceFileName, "%s", source.c_str());
    // Both lists are emptied once used, so a second call changes nothing. The stored project and
    // object pointers must still be alive when this runs.
    m_Saved.clear();
    m_SavedObjectSources.clear();
}

HRESULT CProjectSaver::CopyFileListed(const char* source, const char* destination) {
    // The source is listed before the copy is tried, so listing and copying runs gather the same
    // name here, and a file that fails to copy is still in the list.
    m_Files.emplace_back(source);
    if (ListOnly())
        return S_OK;
    StartStatusProgress(0, 1000, IDS_SAVING_IN_PROGRESS, 0, 0, PROGRESS_MODE_PLAIN);
    BOOL cancel = FALSE;
    const BOOL copied = CopyFileWithProgress(source, destination, CopyProgress, nullptr, &cancel, 0);
    EndStatusProgress();
    return copied ? S_OK : E_FAIL;
}

HRESULT CProjectSaver::CopyWaveProjectMedia(_t_physicalProjectNames& r, ProjektInfo* p) {
    // All bits of kGenerated must be set. A plain hard-disk project with flags 0x2 masks to 0x2,
    // which differs from 0x20000022, and goes on to be copied.
    if ((p->pi_SampleFlags & kGenerated) == kGenerated)
        return S_OK;
    char wave[MAX_PATH] = {};
    if (p->pi_Flags & kVideoSound) {
        // The sound of a video, kept beside it: the video itself is not this project's to copy.
        if (ListOnly()) {
            if (CoreFileExists(p->pi_OriginalFileNameForHDP))
                m_Files.emplace_back(p->pi_OriginalFileNameForHDP);
            return S_OK;
        }
        // A missing wave is no error here: the project still gets its record and is relinked.
        if (WithExtension(wave, r.projectPath, ".WAV") && CoreFileExists(wave))
            return CopyFileListed(wave, Join(m_TargetFolder, FileNamePartOf(wave)).c_str());
        return S_OK;
    }
    // A project held in memory comes this way only while its media file does not exist; with a
    // file on disk it is copied or converted like the others below.
    if ((p->pi_SampleFlags & kMemory) && !CoreFileExists(r.mediaPath)) {
        if (m_Options[PSO_MEDIA] != 1)
            return E_NOTIMPL;
        m_Files.emplace_back(r.newProjectPath);
        if (ListOnly())
            return S_OK;
        // Written from memory as a new wave file where the project goes.
        char saved[MAX_PATH];
        std::snprintf(saved, sizeof saved, "%s", p->pi_FileName);
        const std::string dir = p->pi_DirName;
        // SaveProjektAsWaveFile is given only the project, so the folder and name are switched to
        // the target for the call. They are put back whether it succeeds or not, because
        // RememberPaths has yet to store the originals of most projects.
        SplitPathFolderFile(r.newProjectPath, p->pi_DirName, p->pi_FileName);
        const int ok = SaveProjektAsWaveFile(p);
        std::snprintf(p->pi_DirName, MAX_PATH, "%s", dir.c_str());
        std::snprintf(p->pi_FileName, MAX_PATH, "%s", saved);
        return ok ? S_OK : E_FAIL;
    }
    if (m_Options[PSO_MEDIA] != 1) {
        m_Files.emplace_back(r.mediaPath);
        if (ListOnly())
            return S_OK;
        // The conversion works on a copy of the name, so the record's new media path changes only
        // after it has succeeded.
        char converted[MAX_PATH];
        std::snprintf(converted, sizeof converted, "%s", r.newMediaPath);
        const HRESULT hr =
            ConvertMediaFile(m_Options[PSO_MEDIA], converted, r.mediaPath, m_Options[PSO_CAPITALISE]);
        if (FAILED(hr))
            return hr;
        std::snprintf(r.newMediaPath, MAX_PATH, "%s", converted);
        // The project's new path is rebuilt from the converted file's name, to keep the project
        // file and its wave under one base name.
        CProjectFileName name(converted);
        return name.BuildPath(r.newProjectPath, nullptr, PFN_LOC_OWN, PFN_NAME_WITH_EXT, PFN_EXT_HDP, nullptr)
                   ? S_OK
                   : E_FAIL;
    }
    // A medium other than WAVE was opened through a wave made from it: that wave is the copy.
    if (!HasExtensionOf(r.mediaPath, ".WAV") && WithExtension(wave, r.projectPath, ".WAV") &&
        CoreFileExists(wave) &&
        SUCCEEDED(CopyFileListed(wave, Join(m_TargetFolder, FileNamePartOf(wave)).c_str())))
        return S_OK;
    // Reached for a WAVE medium, for another medium with no wave beside its project, and also when
    // copying that wave failed.
    return CopyFileListed(r.mediaPath, r.newMediaPath);
}

// Only option value 1, a plain copy, is supported. The .jpx companion is looked for beside the
// project file, not beside the picture; if it is absent the result is still success, but if it
// exists and cannot be copied the picture fails too.
HRESULT CProjectSaver::CopyPictureMedia(_t_physicalProjectNames& r) {
    if (m_Options[PSO_PICTURES] != 1)
        return E_NOTIMPL;
    HRESULT hr = CopyFileListed(r.mediaPath, r.newMediaPath);
    char companion[MAX_PATH] = {}, target[MAX_PATH] = {};
    if (SUCCEEDED(hr) && WithExtension(companion, r.projectPath, ".jpx") && CoreFileExists(companion) &&
        WithExtension(target, r.newProjectPath, ".jpx"))
        hr = CopyFileListed(companion, target);
    return hr;
}

HRESULT CProjectSaver::CopyVideoMedia(_t_physicalProjectNames& r) {
    // Producing a missing video from the open project is the video layer's; without it a missing
    // file simply fails to copy.
    if (m_Options[PSO_VIDEOS] != 1)
        return E_NOTIMPL;
    // The medium goes first, and its companion file is tried only after that succeeded. A
    // companion that does not exist is passed over.
    HRESULT hr = CopyFileListed(r.mediaPath, r.newMediaPath);
    char avd[MAX_PATH] = {}, target[MAX_PATH] = {};
    if (SUCCEEDED(hr) && MakeAvdFileName(avd, r.mediaPath, TRUE) && CoreFileExists(avd) &&
        MakeAvdFileName(target, r.newMediaPath, TRUE))
        hr = CopyFileListed(avd, target);
    return hr;
}

HRESULT CProjectSaver::CopyProjectMedia(ProjektInfo* p) {
    // Such a project succeeds without a record.
    if (p->pi_SampleFlags & kNotSaved)
        return S_OK;
    _t_physicalProjectNames r;
    r.project = p;
    std::snprintf(r.projectPath, MAX_PATH, "%s", ProjectPath(p).c_str());
    std::snprintf(r.mediaPath, MAX_PATH, "%s", p->pi_SourceFileName);
    std::snprintf(r.newProjectPath, MAX_PATH, "%s", Join(m_TargetFolder, p->pi_FileName).c_str());
    std::snprintf(r.newMediaPath, MAX_PATH, "%s", Join(m_TargetFolder, FileNamePartOf(r.mediaPath)).c_str());
    if (CoreFileExists(r.newProjectPath)) {
        // One number for both names, the first free for both.
        const std::string project = r.newProjectPath, media = r.newMediaPath;
        // Each try starts from the unnumbered copies, since NumberedName overwrites the record's
        // fields; otherwise the numbers would pile up as "song_001_002". If song.HDP and
        // song_001.HDP exist, project and medium both become "_002", provided both those names are
        // free.
        int n = 1;
        for (; n <= kLastNumber; ++n)
            if (NumberedName(r.newProjectPath, project.c_str(), n) &&
                NumberedName(r.newMediaPath, media.c_str(), n) && !CoreFileExists(r.newProjectPath) &&
                !CoreFileExists(r.newMediaPath))
                break;
        if (n > kLastNumber)
            return E_FAIL;
    }
    HRESULT hr = S_OK;
    // The order of the tests decides when several flags are set: memory and hard-disk projects
    // come before MIDI, picture and video. A project that matches none copies nothing but still
    // gets a record.
    const uint32_t flags = p->pi_SampleFlags;
    if ((flags & kMemory) || ((flags & kHardDisk) && !(flags & kNoFileOfItsOwn)))
        hr = CopyWaveProjectMedia(r, p);
    else if (flags & kMidi)
        hr = S_OK;
    else if (flags & kPicture)
        hr = CopyPictureMedia(r);
    else if (flags & kVideo)
        hr = CopyVideoMedia(r);
    if (FAILED(hr))
        return hr;
    // The record is stored only after the copy succeeded, so FindRecord answers for finished
    // projects only, with any name changed by the conversion already in it.
    if (_t_physicalProjectNames* existing = FindRecord(p))
        *existing = r;
    else
        m_Projects.push_back(r);
    return S_OK;
}

void CProjectSaver::UpdateObjectPaths(ProjektInfo* p, const _t_physicalProjectNames& r) {
    SampleInfo* first = modelwalk::FirstTrack(p);
    FileSampleInfo* file = first ? first->si_Extension : nullptr;
    // An original name that is itself a WAVE is cleared, in the project and in its first track's
    // file data; any other is pointed at the new medium.
    if (HasExtensionOf(p->pi_OriginalFileNameForHDP, ".WAV")) {
        p->pi_OriginalFileNameForHDP[0] = '\0';
        if (file)
            file->fsi_Name[0] = '\0';
    } else {
        std::snprintf(p->pi_OriginalFileNameForHDP, MAX_PATH, "%s", r.newMediaPath);
        if (file)
            std::snprintf(file->fsi_Name, sizeof file->fsi_Name, "%s", r.newMediaPath);
    }
    if (p->pi_Flags & kVideoSound)
        std::snprintf(p->pi_ParentVideoFilePath, MAX_PATH, "%s", r.newMediaPath);
    for (SampleInfo* t = modelwalk::FirstTrack(m_Arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI == p) {
                // The old source must be stored before the next line overwrites it, as
                // RestorePaths has no other copy. Only objects of this arrangement that use p are
                // touched.
                m_SavedObjectSources.emplace_back(o, o->ple_SourceFileName);
                std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", r.newMediaPath);
            }
}

HRESULT CProjectSaver::RelinkProjects() {
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p)) {
        if (!IsProjectReferencedByVIP(m_Arrangement, p) || (p->pi_SampleFlags & kNotSaved))
            continue;
        const _t_physicalProjectNames* r = FindRecord(p);
        // Duplicates have no record of their own and find the one of the project that was copied
        // for them through the shared index. An index of -1 means not numbered and is kept out, or
        // all unnumbered projects would match each other.
        if (!r && p->pi_PhysIndex >= 0)
            for (const auto& other : m_Projects)
                if (other.project->pi_PhysIndex == p->pi_PhysIndex) {
                    r = &other;
                    break;
                }
        if (!r)
            continue;
        const bool hdp = HasExtensionOf(r->newProjectPath, ".HDP");
        // The list receives the project file's old path, the one copied from, like the media
        // sources listed before it.
        if (HasExtensionOf(r->projectPath, ".HDP"))
            m_Files.emplace_back(r->projectPath);
        if (ListOnly())
            continue;
        // Must come before the lines below, which overwrite the stored fields. For a project whose
        // name was capitalised earlier this does nothing, and the first stored paths stand.
        RememberPaths(p);
        const _t_physicalProjectNames names = *r; // the record may move while projects change
        SplitPathFolderFile(names.newProjectPath, p->pi_DirName, p->pi_FileName);
        std::snprintf(p->pi_SourceFileName, MAX_PATH, "%s", names.newMediaPath);
        if (m_Options[PSO_WITH_UNDO] == 1)
            UpdateObjectPaths(p, names);
        // The project file is written last, when its folder, name and media path are already the
        // new ones. Projects whose new path has another extension are only relinked in memory.
        if (hdp && !SaveProjektFile(p, names.newProjectPath, 1, 0))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CProjectSaver::SaveProjectWithMedia(const char* targetFolder, const int32_t* options) {
    // The argument checks come before any change, so these early returns need no restoring.
    if (!m_Arrangement || !modelwalk::IsArrangement(m_Arrangement) || !SampleBase)
        return E_FAIL;
    if (!targetFolder)
        return E_POINTER;
    if (std::strlen(targetFolder) >= MAX_PATH)
        return E_INVALIDARG;
    std::snprintf(m_TargetFolder, sizeof m_TargetFolder, "%s", targetFolder);
    // Null keeps the options already set. Otherwise as many values as m_Options holds are read, so
    // the caller's array must be at least that long.
    if (options)
        std::memcpy(m_Options, options, sizeof m_Options);
    const bool withUndo = m_Options[PSO_WITH_UNDO] == 1;
    // The undo step is taken before the first change; the UndoProjekt call near the end is its
    // counterpart, so no return may be added between the two without it.
    if (withUndo)
        PushUndoProjekt(m_Arrangement);

    m_Saved.clear();
    m_SavedObjectSources.clear();
    RememberPaths(m_Arrangement);
    std::snprintf(m_Arrangement->pi_DirName, MAX_PATH, "%s", m_TargetFolder);
    if (m_Options[PSO_CAPITALISE] == 1)
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = CountedListNext(p))
            if (IsProjectReferencedByVIP(m_Arrangement, p) && !IsDuplicate(p)) {
                // Remembered ahead of the new spelling, so that RestorePaths brings back the
                // original letter case.
                RememberPaths(p);
                CProjectFileName name(p->pi_FileName);
                name.CapitaliseName();
                std::snprintf(p->pi_FileName, MAX_PATH, "%s", name.GetPath());
            }
    for (SampleInfo* t = modelwalk::FirstTrack(m_Arrangement); t; t = modelwalk::NextTrack(t))
        if (modelwalk::FirstObject(t)) {
            t->si_ChangeWords[0] |= 0x1;   // changed
            t->si_ChangeWords[1] |= 0x800; // redrawn
        }

    HRESULT hr = S_OK;
    StartStatusProgress(0, SampleBase->sb_ProjektList.count, IDS_SAVING_IN_PROGRESS, 0, 0,
                        PROGRESS_MODE_PLAIN);
    // Numbers left from an earlier save would pair projects wrongly in RelinkProjects, so all are
    // cleared first.
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p))
        p->pi_PhysIndex = -1;
    int32_t index = 0, step = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p && SUCCEEDED(hr);
         p = CountedListNext(p)) {
        UpdateStatusProgress(++step, 1);
        // Records stay from one call to the next, so when a movie's arrangements are saved in
        // turn, a project that two of them use is copied once.
        if (!IsProjectReferencedByVIP(m_Arrangement, p) || IsDuplicate(p) || FindRecord(p))
            continue;
        // Several projects can show the same picture or video; its file is copied only for the
        // first.
        if ((p->pi_SampleFlags & (kPicture | kVideo)) && FindRecordOfMedia(p->pi_SourceFileName))
            continue;
        hr = CopyProjectMedia(p);
        if (FAILED(hr))
            break;
        p->pi_PhysIndex = index;
        // Later entries of the same file share the number. For a list of A, B and A again, all
        // used and not yet copied, A gets 0, the second A gets 0 too, and B gets 1.
        for (ProjektInfo* q = CountedListNext(p); q; q = CountedListNext(q))
            if (SamePath(q->pi_FileName, p->pi_FileName) && SamePath(q->pi_DirName, p->pi_DirName))
                q->pi_PhysIndex = index;
        ++index;
    }
    // The loop above breaks on failure instead of returning, so the progress display is ended here
    // in both cases.
    EndStatusProgress();
    if (SUCCEEDED(hr))
        hr = RelinkProjects();
    if (SUCCEEDED(hr) && m_Options[PSO_NO_ARRANGEMENT] != 1) {
        const std::string path = ProjectPath(m_Arrangement);
        m_Files.push_back(path);
        // The change count is cleared only once the arrangement is really written; after a failed
        // write it still counts as changed.
        if (SaveArrangementWithMedia(m_Arrangement, 0))
            SetProjektChangeCount(m_Arrangement, 0);
        else
            hr = E_FAIL;
    }
    // A failed save leaves every path as it was: nothing points into a half-filled folder. A save
    // with undo gives the open arrangement and its media back as they were, too.
    if (withUndo)
        UndoProjekt(m_Arrangement);
    // Listing alone without writing the arrangement leaves nothing in the folder to point at.
    if (FAILED(hr) || withUndo || (ListOnly() && m_Options[PSO_NO_ARRANGEMENT] == 1))
        RestorePaths();
    return hr;
}

HRESULT CProjectSaver::SaveMovieWithMedia(DiscProjectInfo* disc, const char* targetFolder,
                                          const int32_t* options) {
    if (!disc || !targetFolder || !SampleBase)
        return E_POINTER;
    // Copies, not pointers: both are needed again at the end, after calls that set the movie's
    // folder.
    const std::string folder = disc->pi_DirName, name = disc->pi_FileName;
    // Starts as a failure, so a movie without any visible arrangement reports E_FAIL.
    HRESULT hr = E_FAIL;
    std::vector<SavedPaths> saved;
    ProjektInfo* own = m_Arrangement;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
        if (!IsVisibleArrangement(a))
            continue;
        // The saver's own arrangement is lent to each visible one in turn and put back after the
        // loop.
        m_Arrangement = a;
        hr = SaveProjectWithMedia(targetFolder, options);
        // SaveProjectWithMedia clears m_Saved at its start, so what each call leaves there is
        // gathered before the next one.
        saved.insert(saved.end(), m_Saved.begin(), m_Saved.end());
    }
    m_Arrangement = own;
    m_Files.push_back(Join(folder.c_str(), name.c_str()));
    if (FAILED(hr))
        return hr;
    if (!ListOnly()) {
        // The movie's folder is switched to the target before the movie file is written there, and
        // set back further down.
        SetDiscProjectFolder(targetFolder);
        const bool written = SaveVIPWithDiscProject(disc, Join(targetFolder, name.c_str()).c_str(), 0) != 0;
        // The open projects go back to their own files; the copies stay in the folder.
        m_Saved = saved;
        RestorePaths();
        if (!written)
            hr = E_FAIL;
    }
    // Folder and name return to the movie's own values first, and only then is the movie file at
    // its old place written again.
    SetDiscProjectFolder(folder.c_str());
    SetDiscProjectFileName(name.c_str());
    if (HasDiscProject())
        SaveVIPWithDiscProject(disc, Join(folder.c_str(), name.c_str()).c_str(), 0);
    return hr;
}
