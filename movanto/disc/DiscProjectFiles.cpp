/*
 * Moves a disc project between memory and its files, calling the component's exports to read and
 * write its data. Opening runs from the choice of a file through the question about the current
 * project to a fresh disc project, into which the component or the movie reader then loads. Saving
 * settles a path, writes, and only after success takes that path over and clears the change count.
 * The routes share the one current DiscProjectInfo, whose dpi_HasDiscProject and pi_ChangeCount
 * decide which questions come. Short-lived guard objects put side settings back on every return.
 */
#include "disc/DiscProjectFiles.h"
#include "disc/DiscSpanning.h"

#include "disc/DiscBackup.h"
#include "disc/DiscChapters.h"
#include "disc/DiscFillLevel.h"
#include "disc/DiscEncoderSettings.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscRestore.h"
#include "disc/DiscRestoreDialog.h"
#include "disc/DiscTypes.h"

#include "RuViCore/CoreFile.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/RequesterServices.h"
#include "model/ObjectSearch.h"
#include "preview/MonitorSize.h"
#include "project/ProjectFileName.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "project/ProjectSaver.h"
#include "project/SaveLinks.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProjectOpening.h"
#include "shell/RecentFiles.h"
#include "shell/UsageCounters.h"
#include "views/FilmLoading.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/NewProjectDialog.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/NewProjects.h"
#include "model/ResolutionAdaptation.h"
#include "shell/MainFrameApp.h"
#include "core/AppServices.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"

#include "win32/messagebox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

// The file in work while the component reads or writes it (the component's callback 34 then
// leaves the encoder settings to the movie reader).
class FileInWork {
public:
    // Covers one path, not a stack of them: the destructor sets null instead of an earlier path,
    // so the scope should enclose just the component's call and what depends on it.
    explicit FileInWork(const char* path) { SetDiscProjectFileInWork(path); }
    ~FileInWork() { SetDiscProjectFileInWork(nullptr); }
    FileInWork(const FileInWork&) = delete;
    FileInWork& operator=(const FileInWork&) = delete;
};

// Gives the movie reader three answers: -1 when the component or its export is missing, 0 when
// reading failed, 1 when the disc was read. LoadDiscFromChunk alone would report the first case as
// 0, like a failure.
int ServiceLoadDisc(const char* path, HMMIO file) {
    if (!IsDiscMakerLoaded() || !FindDiscMakerExport("LoadVideoDiscFromChunk"))
        return -1;
    return LoadDiscFromChunk(path, file);
}

// Answers -1 also for a disc project without a component handle, since there is no disc to write
// then. Otherwise the result is SaveDiscToChunk's 1 or 0.
int ServiceSaveDisc(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag) {
    if (!IsDiscMakerLoaded() || !FindDiscMakerExport("SaveVideoDiscToChunk") || !GetDiscProjectHandle(disc))
        return -1;
    return SaveDiscToChunk(disc, path, file, flag);
}

HRESULT ServiceSaveSettings(const char* path, HMMIO file) {
    if (!GetDiscEncoderModule())
        return -1;
    return SaveDiscEncoderSettings(path, file);
}

// Handed out by address in ConnectDiscToProjectFiles, so it has static lifetime. The entries
// follow the field order of DiscChunkServices, because the initializer names no fields.
const DiscChunkServices kServices = {
    &ServiceLoadDisc,
    &ServiceSaveDisc,
    [](const char* path, const char* dpls, const char* dpes, const char* dpsh) {
        return LoadDiscEncoderSettings(path, dpls, dpes, dpsh);
    },
    &ServiceSaveSettings,
    &SaveChapterChunk,
    &LoadChapterChunk,
    &MarkMovieReadForOnDiscEditing,
};

// The highest count still accepted: 1000 movies are read, 1001 are rejected as a whole. It keeps a
// damaged count in the file from driving the loop.
constexpr int kMaxDiscMovies = 1000;

// The file the person picks in the program's file dialog, proposed in the folder and under the
// name of the path given; empty when cancelled.
std::string AskForFile(UINT titleId, UINT filterId, const std::string& proposed, DWORD flags) {
    char chosen[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    const std::filesystem::path p(proposed);
    if (p.has_parent_path())
        std::snprintf(folder, sizeof folder, "%s/", p.parent_path().c_str());
    std::snprintf(name, sizeof name, "%s", p.filename().c_str());
    if (!RunFileDialogID(chosen, titleId, folder, name, filterId, flags) || !chosen[0])
        return {};
    return chosen;
}

constexpr UINT IDS_SAVE_PROJECT_TITLE = 2704;
constexpr UINT IDS_FILTER_DISC_PROJECTS = 2697;
constexpr UINT IDS_FILTER_MOVIE_FILES = 8373;
constexpr UINT IDS_LOAD_MOVIE_TITLE = 1525;
constexpr UINT IDS_FILTER_MOVIES = 1517;

// Replaces what follows the last dot of the file name, or adds the extension when there is none:
// "Trip.MFI" and "Trip" both become "Trip.DIP" for ".DIP".
std::string WithExtension(const std::string& path, const char* extension) {
    std::filesystem::path p(path);
    p.replace_extension(extension);
    return p.string();
}

// The result ends in "/" so that a file name can be appended directly. It is empty, not "./", for
// a path without a folder, and callers have to allow for that.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
}

std::string TitleOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The path the disc project is saved under: its folder and name with the extension, asked for
// when wanted or when it was never saved. Empty when cancelled.
std::string TargetPath(DiscProjectInfo* disc, bool ask, const char* extension, UINT filterId) {
    std::string folder = disc->pi_DirName;
    // A project without a folder of its own is proposed in the configured project folder. If that
    // cannot be read either, the folder stays empty and the path is just the file name.
    if (folder.empty()) {
        char configured[MAX_PATH] = {};
        if (GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, configured, sizeof configured, 0) == S_OK)
            folder = configured;
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::string path = WithExtension(folder + (disc->pi_FileName[0] ? disc->pi_FileName : "Disc"), extension);
    // Only this branch shows a dialog and asks about overwriting. A project that already has its
    // file and is saved without ask goes straight to its own path and replaces the file silently.
    if (ask || !disc->dpi_HasDiscProject) {
        path = AskForFile(IDS_SAVE_PROJECT_TITLE, filterId, path, FILE_DIALOG_FORCE_SAVE);
        if (path.empty())
            return {};
        // The person may have typed any extension, so the right one is set before the existence
        // test. Otherwise the test would look at another file than the one written.
        path = WithExtension(path, extension);
        if (CoreFileExists(path.c_str())) {
            char text[600];
            // The resource text serves as the format string, so it has to keep exactly one %s. A
            // path over 40 characters is cut to its end: of 50 characters the last 37 are shown
            // after "...", 40 in all. The shortened temporary string lives until the end of this
            // statement, long enough for its c_str().
            std::snprintf(text, sizeof text, LoadResStringDefault(1642, "%s exists. Overwrite it?"),
                          path.size() > 40 ? ("..." + path.substr(path.size() - 37)).c_str() : path.c_str());
            if (::MessageBoxA(nullptr, text, "", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return {};
        }
    }
    return path;
}

bool RefusedOnCdRom(const std::string& path) {
    // A path without a folder is tested as it stands, since FolderOf returns an empty string for
    // it.
    if (!IsCdRomPath(FolderOf(path).empty() ? path.c_str() : FolderOf(path).c_str()))
        return false;
    char text[800];
    std::snprintf(text, sizeof text, LoadResStringDefault(1645, "%s is on a CD-ROM drive and cannot be written."),
                  path.c_str());
    ::MessageBoxA(nullptr, text, "", MB_OK | MB_ICONWARNING);
    return true;
}

// Call it only after the file was written: it makes the path the project's own and clears the
// change count, so later saves go there without a dialog. Only the disc project's count is cleared
// here, not those of the movies. outPath, when given, must have room for MAX_PATH characters.
void TakeSavedPath(DiscProjectInfo* disc, const std::string& path, char* outPath) {
    SetDiscProjectFolder(FolderOf(path).c_str());
    SetDiscProjectFileName(TitleOf(path).c_str());
    disc->dpi_HasDiscProject = true;
    disc->pi_ChangeCount = 0;
    if (outPath)
        std::snprintf(outPath, MAX_PATH, "%s", path.c_str());
}

// Starts as 4:3, so a project counted before any aspect was remembered counts as "Use4To3Project".
double g_rememberedAspect = 4.0 / 3.0; // GUI thread only

// The explorer marks the files the open movies and the disc project use.
void RefreshExplorerMarks() {
    if (ModelFileServices().refreshExplorerMarks)
        ModelFileServices().refreshExplorerMarks();
}

// A save asked for counts the disc project's aspect.
void CountProjectAspect() {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(IsRememberedAspectWide() ? "Use16To9Project" : "Use4To3Project", "SESSION",
                        USAGE_NAME_AS_IS, 0, 1);
}

// A project opened over running playback: the playback stops first.
void StopRunningPlayback() {
    if (IsPlaying(nullptr, 0))
        StopPlayback();
}

// The configured project folder as it was before a project was opened, whatever the opening
// (the component's movies and the file dialogs) set meanwhile.
class ProjectFolderKept {
public:
    ProjectFolderKept()
        : m_kept(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, m_folder, sizeof m_folder, 0) == S_OK) {}
    ~ProjectFolderKept() {
        if (m_kept)
            SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, m_folder, 0);
    }
    ProjectFolderKept(const ProjectFolderKept&) = delete;
    ProjectFolderKept& operator=(const ProjectFolderKept&) = delete;

private:
    // Must stay declared before m_kept. Members are initialized in declaration order, and m_kept's
    // initializer fills this buffer; the other way round, the "= {}" here would wipe the folder
    // just read.
    char m_folder[MAX_PATH] = {};
    bool m_kept;
};

// The estimate waits while a disc project is made or loaded.
class EstimateSuspended {
public:
    EstimateSuspended() { SetDiscEstimateSuspended(true); }
    ~EstimateSuspended() { SetDiscEstimateSuspended(false); }
    EstimateSuspended(const EstimateSuspended&) = delete;
    EstimateSuspended& operator=(const EstimateSuspended&) = delete;
};

} // namespace

void RememberDiscProjectAspect() {
    ProjektInfo* current = GetCurrentArrangement();
    if (!current)
        return;
    g_rememberedAspect = current->pi_AspectRatio;
    AdaptVideoMonitorToVIP(current, ADAPT_MONITOR_SNAP | ADAPT_MONITOR_FIT_LAYOUT | ADAPT_MONITOR_QUIET);
}

double GetRememberedDiscAspect() {
    return g_rememberedAspect;
}

bool IsRememberedAspectWide() {
    // 16/9 is about 1.778, so 1.78 is wide (0.002 away), while 1.85 (0.072 away) and 4/3 are not.
    // The tolerance also absorbs the rounding of a stored aspect.
    return std::fabs(g_rememberedAspect - 16.0 / 9.0) <= 0.01;
}

TDiscProjectFileInfo MakeDiscProjectFileInfo(const char* path, bool forRestore) {
    TDiscProjectFileInfo info;
    // Clearing the whole record first leaves every field not set below at zero. A null path gives
    // an empty one, and a path longer than the field is cut.
    std::memset(&info, 0, sizeof info);
    std::snprintf(info.path, sizeof info.path, "%s", path ? path : "");
    info.marker = 63;
    info.forRestore = forRestore ? 1 : 0;
    return info;
}

int LoadDiscFromChunk(const char* path, HMMIO file) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!path || !file || !disc)
        return 0;
    auto load = DiscMakerExport<PFN_VideoDiscChunk>("LoadVideoDiscFromChunk");
    if (!load)
        return 0;
    TDiscProjectFileInfo info = MakeDiscProjectFileInfo(path, false);
    FileInWork inWork(path);
    // The component reports success as 0, the movie reader expects 1, so the result is turned
    // round at the end. The file position must already be at the chunk's data, because nothing
    // here seeks.
    const int32_t r = load(GetDiscProjectHandle(disc), file, path, 0, &info);
    if (r != 0)
        LogDiscMaker("the disc of %s was not read (%d)", path, r);
    return r == 0 ? 1 : 0;
}

// Mirrors LoadDiscFromChunk, except that the disc comes from the caller and the flag is passed
// through to the component unchanged.
int SaveDiscToChunk(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag) {
    if (!disc || !path || !file)
        return 0;
    auto save = DiscMakerExport<PFN_VideoDiscChunk>("SaveVideoDiscToChunk");
    if (!save)
        return 0;
    TDiscProjectFileInfo info = MakeDiscProjectFileInfo(path, false);
    FileInWork inWork(path);
    const int32_t r = save(GetDiscProjectHandle(disc), file, path, flag, &info);
    if (r != 0)
        LogDiscMaker("the disc was not written into %s (%d)", path, r);
    return r == 0 ? 1 : 0;
}

namespace {

// The main frame's "Créer un nouveau projet de disque" (the video monitor hands its own on to it):
// the new-project dialog first.
constexpr UINT ID_NEW_DISC_PROJECT = ID_MAINFRAME_NEW_DISC_PROJECT;
// The same ID as first and last makes a range of one command. The object is static because adding
// and removing both go by its address.
const TMainFrameOwnerCommands kNewDiscProjectCommand{
    ID_NEW_DISC_PROJECT, ID_NEW_DISC_PROJECT, [](UINT) { NewDiscProjectCommand(true); },
    [](UINT) { return IsDiscMakerLoaded(); }, nullptr};

} // namespace

void ConnectDiscToProjectFiles(bool connect) {
    SetDiscChunkServices(connect ? &kServices : nullptr);
    // The model's backup of the whole disc project: the disc project saved with its movies first
    // (false when that failed or was cancelled), then copied with every movie and its media into
    // the chosen folder.
    TModelFileServices files = ModelFileServices();
    files.saveVIPWithDiscProject =
        connect ? [] { return SaveDiscProjectAsMovieFile(nullptr, false, nullptr, nullptr); }
                : static_cast<bool (*)()>(nullptr);
    files.saveDiscProjectInto = connect ? [](const char* folder, const int32_t options[8]) -> HRESULT {
        DiscProjectInfo* disc = GetDiscProjectInfo();
        // Copies only a disc project that has its file. A successful save through the entry above
        // sets dpi_HasDiscProject, which is why the save has to come first.
        if (!IsDiscProjectInfo(disc) || !disc->dpi_HasDiscProject)
            return E_FAIL;
        CProjectSaver saver(nullptr);
        return saver.SaveMovieWithMedia(disc, folder, options);
    }
    : static_cast<HRESULT (*)(const char*, const int32_t*)>(nullptr);
    SetModelFileServices(&files);
    if (connect)
        AddMainFrameOwnerCommands(&kNewDiscProjectCommand);
    else
        RemoveMainFrameOwnerCommands(&kNewDiscProjectCommand);
    // Static, so the address handed to the main frame stays valid after this function returns.
    static const TMainFrameDiscHooks hooks{
        // A ".DIP" opens as the disc project; other files the frame opens as before.
        &OpenPathAsDiscProject,
        [] {
            if (IsDiscMakerLoaded() && FindModifiedProject(GetDiscProjectInfo()))
                SaveChangedArrangements(nullptr, nullptr);
        },
        &OnDiscBackupRequest, &OnDiscSpaceNotice};
    SetMainFrameDiscHooks(connect ? &hooks : nullptr);
    ConnectDiscRestoreCommand(connect);
}

bool OpenPathAsDiscProject(const char* path) {
    // The tests run from left to right: a null path is caught before CProjectFileName sees it, and
    // the opening starts only for a ".DIP" with the component loaded. The flag leaves out the
    // close-or-append question, so the file replaces the current project.
    return path && IsDiscMakerLoaded() && CProjectFileName(path).IsDiscProjectFile() &&
           OpenProjectOrDiscProject(false, path, DISC_LOAD_NO_APPEND_QUESTION) != nullptr;
}

bool OpenStartUpFile(const char* path) {
    // A ".DIP" that could not be opened as a disc project also falls through to the ordinary
    // start-up opening, because the first call returns false for a failure as well.
    return OpenPathAsDiscProject(path) || OpenProjectFileForStartUp(path);
}

std::vector<std::string> ReadDiscProjectMovieFiles(const char* dipPath, bool ask) {
    std::vector<std::string> files;
    if (!dipPath || !CoreFileExists(dipPath))
        return files;
    // The sections count from 0: "Movies=3" reads [Movie0], [Movie1] and [Movie2]. A missing key
    // reads as 0 and gives an empty list.
    const int movies = static_cast<int>(GetPrivateProfileIntA("COMMON", "Movies", 0, dipPath));
    if (movies < 0 || movies > kMaxDiscMovies) {
        LogDiscMaker("%s lists %d movies: none read", dipPath, movies);
        return files;
    }
    const std::string beside = FolderOf(dipPath);
    for (int n = 0; n < movies; ++n) {
        char section[32], file[MAX_PATH] = {};
        std::snprintf(section, sizeof section, "Movie%d", n);
        GetPrivateProfileStringA(section, "Moviefile", "", file, sizeof file, dipPath);
        if (!file[0])
            continue;
        std::string found = file;
        // Lets a project folder be moved as a whole: "/old/Trip.MFI" listed in "/new/Disc.DIP" is
        // next looked for as "/new/Trip.MFI".
        if (!CoreFileExists(found.c_str()))
            found = beside + TitleOf(file);
        if (!CoreFileExists(found.c_str()) && ask) {
            found = AskForFile(IDS_LOAD_MOVIE_TITLE, IDS_FILTER_MOVIES, file, 0);
            if (!found.empty())
                SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, FolderOf(found).c_str(), 0);
        }
        // Tested once more because found may now be the name beside the ".DIP", the person's pick
        // or an empty string after a cancel. A missing movie is logged and the others are still
        // read.
        if (!found.empty() && CoreFileExists(found.c_str()))
            files.push_back(found);
        else
            LogDiscMaker("movie %s of %s not found", file, dipPath);
    }
    return files;
}

int AppendDiscProjectMovies(const char* path) {
    if (!path || !CoreFileExists(path))
        return 0;
    CProjectFileName name(path);
    std::vector<std::string> files;
    if (name.IsDiscProjectFile())
        files = ReadDiscProjectMovieFiles(path, true);
    else
        files.push_back(path);
    int opened = 0;
    for (const std::string& file : files) {
        CProjectFileName movie(file.c_str());
        if (!movie.IsMovieFile(0) && !movie.IsArrangementFile(0))
            continue; // the component's own movie files it opens itself
        // The 1 as third argument adds to what is open; OpenProjectOrDiscProject passes the same
        // value when appending and 0 otherwise. A movie that fails to open is left out of the
        // count, and the loop goes on.
        if (LoadProjektFileByType(file.c_str(), 0, 1, 0))
            ++opened;
    }
    return opened;
}

int AskCloseOrAppend(const char* path, uint32_t flags) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    // There is nothing to decide when the caller rules the question out, or when the current
    // project is neither changed nor saved: the answer is then to go on.
    if ((flags & DISC_LOAD_NO_APPEND_QUESTION) || !IsDiscProjectInfo(disc) ||
        (!FindModifiedProject(disc) && !disc->dpi_HasDiscProject))
        return 1;
    const std::string close = LoadResStringDefault(8424, "Fermer le projet actuel");
    const std::string append = LoadResStringDefault(8425, "Ajouter un nouveau projet");
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Un projet est déjà ouvert.\n« %s » le ferme avant d'ouvrir le nouveau.\n« %s » ajoute les "
                  "films du nouveau projet au projet actuel.",
                  close.c_str(), append.c_str());
    // "Annuler" is the last button: a requester closed without a button cancels too.
    switch (AskThreeWay(text, 8424, 1583, 8425, MB_ICONWARNING)) {
    case REQ_ANSWER_FIRST:
        return 1;
    case REQ_ANSWER_EXTRA:
        // The movies are opened here, so the answer is 0 as for a cancel: a 1 would make the
        // caller close the project they were just added to.
        AppendDiscProjectMovies(path);
        if (CUsageCounters* counters = GetUsageCounters())
            counters->Count("UseAppendDiscProject", "DISC_PROJECT", USAGE_NAME_AS_IS, 0, 1);
        return 0;
    default:
        return 0;
    }
}

namespace {

constexpr UINT IDS_LOAD_PROJECT_TITLE = 1526;
constexpr UINT IDS_FILTER_PROJECT_BACKUPS = 2698;
constexpr UINT IDS_FILTER_PROJECTS_AND_MOVIES = 7350;

// A project backup's name ends in "_" (the last character of its extension).
bool IsProjectBackupName(const std::string& path) {
    // For example "Trip.DI_" or "Trip.MF_". Only the last character counts, so a name without any
    // extension that ends in "_" passes too.
    const std::string name = TitleOf(path);
    return !name.empty() && name.back() == '_';
}

} // namespace

int ChooseDiscProjectFile(bool ask, const char* initialPath, char* out, size_t outSize, uint32_t flags) {
    // Emptied before anything can fail, so each return of 0 leaves an empty path behind.
    if (out && outSize)
        out[0] = '\0';
    std::string chosen = initialPath ? initialPath : "";
    if (ask) {
        if (chosen.empty()) {
            char folder[MAX_PATH] = {};
            GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), folder, sizeof folder, 0);
            chosen = (std::filesystem::path(folder) / GetDiscProjectFileName()).string();
        }
        const UINT filter =
            (flags & DISC_LOAD_BACKUP_FILTER) ? IDS_FILTER_PROJECT_BACKUPS : IDS_FILTER_PROJECTS_AND_MOVIES;
        chosen = AskForFile(IDS_LOAD_PROJECT_TITLE, filter, chosen, 0);
        if (chosen.empty())
            return 0;
        if (!CoreFileExists(chosen.c_str())) {
            LogDiscMaker("%s does not exist: not opened", chosen.c_str());
            return 0;
        }
        const CProjectFileName file(chosen.c_str());
        // A movie file picked here is a film to edit, not a disc project.
        if (file.IsMovieFile(TRUE)) {
            views::OpenArrangementDocument(chosen.c_str(), -1, false);
            return 0;
        }
        if (!file.IsProjectFile() && !file.IsDiscProjectFile() && !IsProjectBackupName(chosen)) {
            LogDiscMaker("%s is neither a project nor a project backup: not opened", chosen.c_str());
            return 0;
        }
        SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, FolderOf(chosen).c_str(), 0);
        if (DiscardBackupRestore() != 0)
            return 0;
    }
    // Needed for the route without ask, where the path given has not been tested yet. An empty
    // path ends quietly, a missing file is logged.
    if (chosen.empty() || !CoreFileExists(chosen.c_str())) {
        if (!chosen.empty())
            LogDiscMaker("%s does not exist: not opened", chosen.c_str());
        return 0;
    }
    // A path cut short would name another file: refused.
    if (out && chosen.size() >= outSize) {
        LogDiscMaker("%s is too long: not opened", chosen.c_str());
        return 0;
    }
    // Comes last, so the person is asked about the current project only once the new file is known
    // to exist and to fit. Choosing to append does its work inside this call.
    if (!AskCloseOrAppend(chosen.c_str(), flags))
        return 0;
    if (out)
        std::snprintf(out, outSize, "%s", chosen.c_str());
    return 1;
}

DiscProjectInfo* NewDiscProject(const char* name, bool withArrangement) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscMakerLoaded() || !IsDiscProjectInfo(disc))
        return nullptr;
    const DiscEditTabAway away;
    EstimateSuspended waiting;
    // A refusal leaves before any name or handle is changed. From here on the old project is gone,
    // so the null returned below for a missing handle does not mean that it is still open.
    if (!CloseDiscProject(nullptr))
        return nullptr;
    SetDiscProjectFileName(name);
    SetDiscProjectHandle(disc, CreateDiscForProject(nullptr, name));
    ProjektInfo* movie =
        withArrangement ? CreateNewArrangement(nullptr, NEWARR_ADD_TO_DISC, nullptr) : nullptr;
    if (withArrangement && !movie)
        LogDiscMaker("the new disc project %s has no movie yet", name ? name : "");
    // A new movie may name the disc project after itself: the project keeps the name it was given.
    SetDiscProjectFileName(name);
    // Reset after the movie is made, so that making it does not leave the new project looking
    // changed. Clearing dpi_HasDiscProject makes the first ordinary save ask for a file name.
    disc->pi_ChangeCount = 0;
    disc->dpi_HasDiscProject = false;
    if (movie)
        SetVIPHasDiscProject(movie, 0);
    return disc->dpi_DiscHandle ? disc : nullptr;
}

DiscProjectInfo* LoadDiscProject(bool ask, const char* path, uint32_t flags) {
    if (!IsDiscMakerLoaded())
        return nullptr;
    StopRunningPlayback();
    const ProjectFolderKept projectFolder;
    char picked[MAX_PATH] = {};
    // 0 covers a cancel, a refused file and movies already appended alike, so null from this
    // function does not by itself mean an error.
    if (!ChooseDiscProjectFile(ask, path, picked, sizeof picked, flags))
        return nullptr;
    std::string chosen = picked;
    const DiscEditTabAway away;
    DiscProjectInfo* disc = NewDiscProject(TitleOf(chosen).c_str());
    if (!disc)
        return nullptr;
    // Made before the extension is replaced, so the record keeps the name that was picked: for
    // "Trip.DI_" info.path ends in "Trip.DI_", while the component is told to load "Trip.DIP".
    TDiscProjectFileInfo info = MakeDiscProjectFileInfo(chosen.c_str(), flags & DISC_LOAD_RESTORE);
    chosen = WithExtension(chosen, ".DIP");
    SetDiscProjectFileName(TitleOf(chosen).c_str());
    SetDiscProjectFolder(FolderOf(chosen).c_str());
    auto load = DiscMakerExport<PFN_LoadVideoDisc>("LoadVideoDisc");
    // Declared after chosen and therefore destroyed before it: the path in work is cleared while
    // the string still exists. chosen must not be changed from here on.
    FileInWork inWork(chosen.c_str());
    // Stays at -1 when the export is missing, so that case shares the failure branch below. After
    // a failure the empty new disc project stays in place, as the previous one has already been
    // closed.
    int32_t r = -1;
    // The block ends the suspension as soon as the component returns, before UpdateDiscFillLevel
    // is called below.
    if (load) {
        // The movies the component opens meanwhile do not estimate the disc one by one.
        EstimateSuspended waiting;
        r = load(GetDiscProjectHandle(disc), chosen.c_str(), 0, &info);
    }
    if (r != 0) {
        LogDiscMaker("%s was not loaded (%d)", chosen.c_str(), r);
        return nullptr;
    }
    disc->dpi_HasDiscProject = true;
    RefreshExplorerMarks();
    int32_t type = 0;
    if (GetComponentDiscType(&type)) {
        ApplyDiscType(type, 0, 1);
        UpdateDiscFillLevel();
    }
    RememberDiscProjectAspect();
    ShowNoticeRemembered(LoadResStringDefault(8447, "Le projet de disque a été chargé."), 2719, TRUE,
                         "DIPLoadingHint", nullptr, MB_ICONWARNING);
    return disc;
}

DiscProjectInfo* OpenProjectOrDiscProject(bool ask, const char* path, uint32_t flags) {
    StopRunningPlayback();
    const ProjectFolderKept projectFolder;
    // Appending asks nothing; a disc project goes on without a second question.
    char picked[MAX_PATH] = {};
    if (!ChooseDiscProjectFile(ask, path, picked, sizeof picked,
                               (flags & DISC_LOAD_APPEND) ? flags | DISC_LOAD_NO_APPEND_QUESTION : flags))
        return nullptr;
    const std::string chosen = picked;
    // The close-or-append question was settled by the call above, and the added flag keeps
    // LoadDiscProject from asking it again.
    if (CProjectFileName(chosen.c_str()).IsDiscProjectFile())
        return LoadDiscProject(false, chosen.c_str(), flags | DISC_LOAD_NO_APPEND_QUESTION);
    const DiscEditTabAway away;
    DiscProjectInfo* disc = (flags & DISC_LOAD_APPEND) ? GetDiscProjectInfo() : NewDiscProject(TitleOf(chosen).c_str());
    if (!disc)
        return nullptr;
    // Copied into strings because the two calls below overwrite the fields. When appending these
    // are the current project's folder and name, otherwise those of the project just made.
    const std::string keptFolder = disc->pi_DirName, keptName = disc->pi_FileName;
    SetDiscProjectFolder(FolderOf(chosen).c_str());
    SetDiscProjectFileName(TitleOf(chosen).c_str());
    if (!LoadProjektFileByType(chosen.c_str(), 0, (flags & DISC_LOAD_APPEND) ? 1 : 0,
                               (flags & DISC_LOAD_RESTORE) ? 16u : 0u)) {
        SetDiscProjectFolder(keptFolder.c_str());
        SetDiscProjectFileName(keptName.c_str());
        return nullptr;
    }
    if (flags & DISC_LOAD_APPEND) {
        // The added movies are not in the project's file yet, so it counts as changed and closing
        // will ask. Its own folder and name come back, since the file opened only contributed
        // movies.
        disc->pi_ChangeCount = 1;
        SetDiscProjectFolder(keptFolder.c_str());
        SetDiscProjectFileName(keptName.c_str());
    } else {
        disc->dpi_HasDiscProject = true;
        disc->pi_ChangeCount = 0;
        RememberDiscProjectAspect();
    }
    RefreshExplorerMarks();
    return disc;
}

bool SaveDiscProject(DiscProjectInfo* disc, bool ask, char* outPath) {
    if (outPath)
        outPath[0] = '\0';
    if (!IsDiscMakerLoaded() || !IsDiscProjectInfo(disc))
        return false;
    ReAddArrangementsToDisc();
    // Uses the same condition as TargetPath's dialog and must be read before TakeSavedPath sets
    // dpi_HasDiscProject: only a save that asked for a name is counted, not each repeated one.
    const bool asked = ask || !disc->dpi_HasDiscProject;
    const std::string path =
        TargetPath(disc, ask, ".DIP", IDS_FILTER_DISC_PROJECTS);
    if (path.empty() || RefusedOnCdRom(path))
        return false;
    if (asked)
        CountProjectAspect();
    auto save = DiscMakerExport<PFN_SaveVideoDisc>("SaveVideoDisc");
    // A missing export counts as a failed save. Path, change count and recent files are touched
    // only after a 0 from the component.
    const int32_t r = save ? save(GetDiscProjectHandle(disc), path.c_str()) : -1;
    if (r != 0) {
        LogDiscMaker("%s was not saved (%d)", path.c_str(), r);
        return false;
    }
    TakeSavedPath(disc, path, outPath);
    AddToRecentFileList(path.c_str());
    return true;
}

bool SaveDiscProjectAsMovieFile(DiscProjectInfo* disc, bool ask, char* outPath, const char* target) {
    if (outPath)
        outPath[0] = '\0';
    if (!disc)
        disc = GetDiscProjectInfo();
    if (!IsDiscProjectInfo(disc))
        return false;
    ReAddArrangementsToDisc();
    std::string path;
    // A given target is meant for saving without questions: no dialog, no overwrite question, and
    // a CD-ROM target returns false without a message. It still becomes the project's folder and
    // name afterwards, but is not added to the recent files.
    if (target && *target) {
        if (IsCdRomPath(FolderOf(target).c_str()))
            return false;
        path = target;
    } else {
        path = TargetPath(disc, ask, ".MFI", IDS_FILTER_MOVIE_FILES);
        if (path.empty() || RefusedOnCdRom(path))
            return false;
    }
    if (!SaveVIPWithDiscProject(disc, path.c_str(), 0)) {
        ::MessageBoxA(nullptr,
                      LoadResStringDefault(8461, "The project file could not be written."), "",
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    TakeSavedPath(disc, path, outPath);
    if (!target || !*target)
        AddToRecentFileList(path.c_str());
    CountProjectAspect();
    return true;
}

// Returns one of two types as a plain pointer, so test it only against null, as the callers here
// do.
void* FindModifiedProject(DiscProjectInfo* disc) {
    if (disc && disc->pi_ChangeCount != 0)
        return disc;
    ProjektInfo* changed = nullptr;
    ForEachShownArrangement([&](ProjektInfo* p) {
        // The walk has no early end, so the test on changed is what keeps the first match.
        if (!changed && p->pi_ChangeCount != 0)
            changed = p;
    });
    return changed;
}

bool SaveChangedArrangements(DiscProjectInfo* disc, char* outPath) {
    if (!disc)
        disc = GetDiscProjectInfo();
    if (!IsDiscProjectInfo(disc))
        return false;
    // A project without a file is written whether or not anything changed.
    if (!disc->dpi_HasDiscProject) {
        char name[64];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // At 14:07:09 the default format ends in "14Heure07-09", which keeps colons out of the
        // file name.
        std::strftime(name, sizeof name, LoadResStringDefault(4230, "%d-%m-%Y_%HHeure%M-%S"), &local);
        SetDiscProjectFileName(name);
        // Set before the save, because TargetPath would otherwise open its file dialog for a
        // project without a file.
        disc->dpi_HasDiscProject = true;
        return SaveDiscProjectAsMovieFile(disc, false, outPath, nullptr);
    }
    // The movie file holds every shown arrangement: saving it saves their changes too.
    if (FindModifiedProject(disc))
        return SaveDiscProjectAsMovieFile(disc, false, outPath, nullptr);
    return false;
}

namespace {

// Every open document of the program agrees to close against the main frame (each asks to save
// its own changes); true without the application's documents.
bool OpenDocumentsAgreeToClose() {
    CWinApp* app = AfxGetApp();
    CFrameWnd* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!app || !main)
        return true;
    POSITION t = app->GetFirstDocTemplatePosition();
    while (t) {
        CDocTemplate* docTemplate = app->GetNextDocTemplate(t);
        POSITION d = docTemplate ? docTemplate->GetFirstDocPosition() : nullptr;
        // GetNextDoc moves the position on before the document is asked. The first refusal ends
        // the walk, so the remaining documents are not asked.
        while (d)
            if (CDocument* doc = docTemplate->GetNextDoc(d); doc && !doc->CanCloseFrame(main))
                return false;
    }
    return true;
}

} // namespace

bool QuerySaveBeforeClose() {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscProjectInfo(disc) || !GetMainFrameHwnd())
        return false;
    // The screen is left as it is while a backup restore is under way.
    if (GetMainScreenMode() == 2 && !GetRestoreContext())
        SetMainScreenMode(1);
    if (!OpenDocumentsAgreeToClose())
        return false;
    if (!FindModifiedProject(disc))
        return true;
    // A changed movie alone makes the disc project's question come too; a cancel leaves the
    // count as it was.
    const int32_t counted = disc->pi_ChangeCount;
    // Any count other than 0 would do. The old value is put back on a cancel, so a project that
    // was unchanged itself does not stay marked because of a movie.
    disc->pi_ChangeCount = 1;
    char saved[MAX_PATH] = {};
    if (!AskSaveDiscProject(disc, GetDiscProjectPath().c_str(), saved)) {
        disc->pi_ChangeCount = counted;
        return false;
    }
    // An empty path after a yes means the person chose not to save. With all counts at 0,
    // FindModifiedProject finds nothing, so a second check on the way to closing does not bring
    // the question back.
    if (!saved[0]) {
        disc->pi_ChangeCount = 0;
        ForEachShownArrangement([](ProjektInfo* p) { p->pi_ChangeCount = 0; });
    }
    return true;
}

bool NewDiscProjectCommand(bool ask) {
    NewProjectRequest request;
    InitNewProjectRequest(&request);
    // 0 is a cancel, a negative value an existing project to open, anything else a new one.
    // Starting at 1 makes the route without the dialog create a new project.
    int choice = 1;
    if (ask && (choice = ShowNewProjectDialog(&request)) == 0)
        return false;
    // Both questions come before either route below, so a refusal leaves the current project in
    // place, whether a new project or an existing file was chosen.
    if (DiscardBackupRestore() || !QuerySaveBeforeClose())
        return false;
    if (choice < 0) {
        OpenStartProjectFile(request.path);
        return true;
    }
    DiscProjectInfo* disc = NewDiscProject(SampleBase ? SampleBase->sb_DefaultProjectName : "", true);
    if (!disc)
        return false;
    // The new movie takes the video settings and name the new-project dialog left as the
    // defaults, the disc project the disc title information (the date) the dialog took.
    ApplyDefaultMovieSettings(GetCurrentArrangement());
    disc->pi_DateBlock = request.date;
    RefreshExplorerMarks();
    UINT typeId = 0;
    if (GetDiscTypeId(&typeId, true))
        SelectDiscTypeById(typeId);
    // Follows the choice of the disc type, as in LoadDiscProject, so the fill level is worked out
    // with the new type already selected.
    UpdateDiscFillLevel();
    return true;
}
