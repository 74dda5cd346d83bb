/*
 * Runs the import commands from the file box to the loaded movie and builds the main window's
 * caption while the disc component is loaded. Both import commands go through RunImport, which
 * asks for a file, points the project folder at it, and lets the file's import type decide between
 * the project, disc project and plain file loaders. Dialogs, type detection and project loading
 * are reached through the g_services table, so they can be exchanged. ConnectDiscFileCommands has
 * to run before the menu commands and the caption reach this code; it chains itself in front of
 * the recording handler it finds. The shared state is a handful of unguarded globals meant for the
 * GUI thread.
 */
#include "disc/DiscFileCommands.h"

#include "Formate/import/ImportController.h"
#include "core/ConfiguredDirectories.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/SkinnedRequesters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectFileHelpers.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectReader.h"
#include "project/SaveLinks.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameApp.h"
#include "shell/MainFrameCommands.h"
#include "views/DocCommands.h"
#include "views/FilmLoading.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// RunImport compares the detected type with this one; with a disc, it is the one plain file type
// that ImportVideo gets.
constexpr int32_t kVideoType = 45;
constexpr int32_t kNewMovieKind = 4;
constexpr uint32_t kImportFlags = 0x20801040u;

constexpr UINT IDS_IMPORT_TITLE = 2699;      // "Charger fichier média..."
constexpr UINT IDS_IMPORT_FILTER = 8463;     // movies, projects and the importable types
constexpr UINT IDS_CHOICE_FILTER = 9015;     // "Fichiers média(*.*)|*.*||"
constexpr UINT IDS_ADD_OR_NEW = 2593;        // the file and the movie named
constexpr UINT IDS_BUTTON_ADD = 2594;        // "Ajouter"
constexpr UINT IDS_BUTTON_NEW_MOVIE = 2595;  // "Nouveau film"
constexpr UINT IDS_BUTTON_CANCEL = 1583;     // "Annuler"
constexpr UINT IDS_CLOSE_MOVIE = 2668;
constexpr UINT IDS_BUTTON_CLOSE = 2718;      // "Fermer"
constexpr UINT IDS_BUTTON_DONT_CLOSE = 2669; // "Ne pas fermer"

// The folder the import commands started in last (kept for the program run).
std::string g_lastFolder; // GUI thread only

std::string ProgramBrowse(UINT titleId, const char* filter, const char* folder) {
    char path[MAX_PATH] = {}, start[MAX_PATH] = {};
    // A null folder becomes an empty start folder, and a longer one is cut to fit the buffer,
    // still terminated.
    std::snprintf(start, sizeof start, "%s", folder ? folder : "");
    if (!RunFileDialog(path, titleId, start, nullptr, filter, TRUE, OFN_FILEMUSTEXIST, nullptr))
        return {};
    return path;
}

int32_t ProgramImportType(const char* path) {
    return GetIFITypeOfFile(path, __FILE__, __LINE__);
}

// The returned number follows the button's place, not its meaning: ImportVideo passes add, cancel,
// new movie and so reads 1, 2 and 5.
int ProgramAsk(const char* text, UINT first, UINT second, UINT third) {
    if (third)
        return AskThreeWay(text, first, second, third, MB_ICONQUESTION);
    return AskTwoWayRemembered(text, first, second, nullptr, nullptr, MB_ICONQUESTION);
}

ProjektInfo* ProgramLoadProject(const char* path) {
    return LoadProjektFileByType(path, 1, 1, 0);
}

const TDiscFileCommandServices kProgram{&ProgramBrowse, &ProgramImportType, &ProgramAsk, &ProgramLoadProject};
// Never null, because the setter falls back to kProgram; the callers therefore use it without a
// check.
const TDiscFileCommandServices* g_services = &kProgram;

int CountShownArrangements() {
    int n = 0;
    ForEachShownArrangement([&](ProjektInfo*) { ++n; });
    return n;
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Swaps the part from the last dot on: "a.b.avi" with ".OVQ" gives "a.b.OVQ", and an empty
// extension just strips it. A dot in first place counts as part of the name, so ".avi" becomes
// ".avi.OVQ". It expects a bare name, since a dot in a folder would be cut at as well.
std::string WithExtension(std::string name, const char* extension) {
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name + extension;
}

// Works on a copy because the characters are removed in place; the model's own name stays as it
// is. Null gives an empty string.
std::string CleanName(const char* name) {
    char buffer[MAX_PATH] = {};
    std::snprintf(buffer, sizeof buffer, "%s", name ? name : "");
    RemoveInvalidFileNameChars(buffer);
    return buffer;
}

// The movie's window takes its new name (its document's title).
void ShowMovieName(ProjektInfo* arrangement) {
    // FromHandlePermanent finds just those windows that already have a lasting MFC object. For
    // others it gives null, the cast then fails quietly, and the title is skipped while the
    // caption below is still updated.
    HWND window = static_cast<HWND>(arrangement->pi_FrameWnd);
    if (window && ::IsWindow(window))
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(window)))
            if (CDocument* doc = frame->GetActiveDocument())
                doc->SetTitle(arrangement->pi_FileName);
    UpdateProjektCaption(arrangement);
}

// The append position is asked for the same track that the file's default gave, so the two must be
// determined in this order.
PlayListEntry* LoadAtEnd(ProjektInfo* arrangement, const std::string& path) {
    const int32_t track = GetDefaultTrackForFile(arrangement, path.c_str());
    const uint32_t flags = kImportFlags | ((QueryProgramOptionWord() & 0x10000000u) ? 0x8000u : 0u);
    return LoadFileIntoArrangement(path.c_str(), nullptr, track, GetAppendPosition(arrangement, track, 0),
                                   arrangement, 1, 1, 0, flags, -1);
}

// A video for the disc: the current movie, or a new one when there is none, when the person asks
// for one, or while the recorder runs.
bool ImportVideo(const std::string& path, bool projectsBefore) {
    ProjektInfo* target = GetCurrentArrangement();
    bool fresh = false;
    if (target && CountArrangementObjects(target) > 0) {
        // The value for "new movie" is preset, so a running recorder skips the question and still
        // ends up with a new movie.
        int answer = 5;
        if (!IsRecorderActive()) {
            char text[1024];
            std::snprintf(text, sizeof text, LoadResStringDefault(IDS_ADD_OR_NEW, "%s | %s"), NameOfPath(path).c_str(),
                          target->pi_FileName);
            answer = g_services->ask(text, IDS_BUTTON_ADD, IDS_BUTTON_CANCEL, IDS_BUTTON_NEW_MOVIE);
        }
        // 5 drops the target so that the block below creates one, 1 keeps it, and any other answer
        // leaves before anything was changed.
        if (answer == 5)
            target = nullptr;
        else if (answer != 1)
            return false;
    }
    if (!target) {
        target = CreateNewArrangement(nullptr, kNewMovieKind, nullptr);
        if (!target) {
            LogDiscMaker("no new movie for %s", path.c_str());
            return false;
        }
        fresh = true;
    } else {
        // Must be counted before the file is loaded; afterwards the movie would hold an object and
        // would not get its name from the video.
        fresh = CountArrangementObjects(target) == 0;
    }
    if (!LoadAtEnd(target, path))
        return false;
    // A new or formerly empty movie is named after its video, "clip.avi" giving "clip.OVQ". The
    // disc project takes that name too, but just when no movie was shown as the command began;
    // otherwise it keeps the one it has.
    if (fresh) {
        const std::string name = WithExtension(NameOfPath(path), ".OVQ");
        std::snprintf(target->pi_FileName, sizeof target->pi_FileName, "%s", name.c_str());
        ShowMovieName(target);
        SetVIPHasDiscProject(target, 1);
        if (!projectsBefore)
            SetDiscProjectFileName(name.c_str());
        UpdateMainFrameTitle();
    }
    PushUndoProjekt(target);
    return true;
}

bool ImportProject(const std::string& path) {
    if (ProjektInfo* old = FindArrangementToReplace(true)) {
        // Only a movie that is empty or that the person agreed to close gets here. With a count of
        // 0 it is taken as unmodified when its window closes.
        old->pi_ChangeCount = 0;
        CloseArrangementWindow(old);
    }
    return g_services->loadProject(path.c_str()) != nullptr;
}

// The configured project folder, as it was before the command, comes back at its end; meanwhile
// the loaders find the chosen file's folder there.
class ProjectFolderKept {
public:
    ProjectFolderKept() {
        // When the folder cannot be read, m_kept stays false and the destructor leaves the setting
        // alone instead of writing an empty path.
        m_kept = GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), m_folder, sizeof m_folder,
                                        CONFIGURED_DIR_REMEMBER) == S_OK;
    }
    ~ProjectFolderKept() {
        if (m_kept)
            SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), m_folder, 0);
    }
    // A copy would put the folder back a second time, at the end of its own life.
    ProjectFolderKept(const ProjectFolderKept&) = delete;
    ProjectFolderKept& operator=(const ProjectFolderKept&) = delete;
    static void Use(const std::string& folder) {
        SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), folder.c_str(), 1);
    }

private:
    char m_folder[MAX_PATH] = {};
    bool m_kept = false;
};

bool RunImport(UINT filterId, bool forDisc) {
    // Has to be a named local declared ahead of the work: its destructor then restores the folder
    // on every return, the cancelled box included.
    const ProjectFolderKept kept;
    // Taken before anything is loaded, because ImportVideo may already have created a movie by the
    // time it needs the answer.
    const bool projectsBefore = CountShownArrangements() > 0;
    const std::string filter = forDisc ? BuildImportFilter(filterId)
                                       : LoadResStringDefault(filterId, "Fichiers média(*.*)|*.*||");
    const std::string path = g_services->browse(IDS_IMPORT_TITLE, filter.c_str(), g_lastFolder.c_str());
    if (path.empty())
        return false;
    // Remembered before the load, so the next box starts here even when this file turns out not to
    // be loadable.
    g_lastFolder = FolderOfPath(path);
    ProjectFolderKept::Use(g_lastFolder);
    const int32_t type = g_services->importType(path.c_str());
    bool loaded = false;
    switch (type) {
    case IFI_TYPE_ARRANGEMENT:
    case IFI_TYPE_ALBUM:
        loaded = ImportProject(path);
        break;
    case IFI_TYPE_MOVIE_FILE:
        loaded = OpenProjectOrDiscProject(false, path.c_str(), 0) != nullptr;
        break;
    default:
        // For the disc, anything but a video is logged and refused. The plain command takes other
        // positive types into the current movie, except a disc project, and loads nothing when no
        // movie is current.
        if (forDisc) {
            if (type == kVideoType)
                loaded = ImportVideo(path, projectsBefore);
            else
                LogDiscMaker("%s is no file for the disc (type %d)", path.c_str(), type);
        } else if (type > 0 && type != IFI_TYPE_DISC_PROJECT) {
            ProjektInfo* current = GetCurrentArrangement();
            loaded = current && LoadAtEnd(current, path);
            if (current)
                PushUndoProjekt(current);
        }
        break;
    }
    return loaded;
}

bool (*g_recordingBefore)(ProjektInfo*, UINT) = nullptr; // GUI thread only
bool g_connected = false;                                // GUI thread only

bool RecordingCommand(ProjektInfo* arrangement, UINT id) {
    if (id == ID_DISC_IMPORT_FILES && IsDiscMakerLoaded()) {
        // The result is dropped on purpose of the return value's meaning: true says the command
        // was handled, so a cancelled import is not passed on to the earlier handler.
        ImportFilesForDisc();
        return true;
    }
    return g_recordingBefore ? g_recordingBefore(arrangement, id) : false;
}

} // namespace

void SetDiscFileCommandServices(const TDiscFileCommandServices* services) {
    NoteServiceSeam("SetDiscFileCommandServices", services != nullptr);
    g_services = services ? services : &kProgram;
    NoteServiceTableSource("SetDiscFileCommandServices", [] { return g_services; });
}

bool ImportFilesForDisc() {
    return RunImport(IDS_IMPORT_FILTER, true);
}

bool ImportFileChoice() {
    return RunImport(IDS_CHOICE_FILTER, false);
}

ProjektInfo* OpenMovieOnDiscScreen(uint32_t kind) {
    // Lives until the return, so it covers the whole of the loading call.
    const DiscEditTabAway away;
    return views::LoadFilmDirectly(kind);
}

bool IsDiscEditTabVisible() {
    HWND tab = GetDiscEditTabWindow();
    // IsWindowVisible also looks at the parents, so a tab on a hidden screen counts as not
    // visible.
    return IsDiscMakerLoaded() && tab && ::IsWindow(tab) && ::IsWindowVisible(tab);
}

ProjektInfo* FindEmptyArrangement() {
    if (CountShownArrangements() != 1)
        return nullptr;
    ProjektInfo* found = nullptr;
    ForEachShownArrangement([&](ProjektInfo* p) {
        if (!found && CountArrangementObjects(p) == 0)
            found = p;
    });
    return found;
}

ProjektInfo* FindArrangementToReplace(bool ask) {
    // With several movies shown none is replaced, and ImportProject loads the project without
    // closing one.
    if (CountShownArrangements() != 1)
        return nullptr;
    ProjektInfo* found = nullptr;
    bool decided = false;
    ForEachShownArrangement([&](ProjektInfo* p) {
        if (decided)
            return;
        if (!ask || CountArrangementObjects(p) == 0) {
            found = p;
            decided = true;
            return;
        }
        // Only the first button, 1, releases the movie. Any other answer leaves the result null,
        // and the use is counted as adding a second movie.
        if (g_services->ask(LoadResStringDefault(IDS_CLOSE_MOVIE, ""), IDS_BUTTON_CLOSE, IDS_BUTTON_DONT_CLOSE, 0) ==
            1) {
            found = p;
            decided = true;
            return;
        }
        CountDocUse("UserAddSecondVIP", "DIP_ACTIONS");
    });
    return found;
}

std::string GetDiscTitleText() {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    // Without a disc project the stored name is returned as it is, with neither ".MFI" nor a star
    // added.
    if (!HasDiscProject())
        return GetDiscProjectFileName();
    const std::string discName = CleanName(GetDiscProjectFileName());
    ProjektInfo* current = GetCurrentArrangement();
    const std::string movie = current ? CleanName(current->pi_FileName) : std::string();
    // The disc project's file and its movie's are the same name when they differ only by their
    // extensions (the project is always a ".MFI") and letter case.
    const bool same = current && strcasecmp(WithExtension(discName, "").c_str(), WithExtension(movie, "").c_str()) == 0;
    std::string first = WithExtension(discName, ".MFI");
    if (FindModifiedProject(disc))
        first += "*";
    std::string second;
    // With "Film.MFI" and "film.OVQ" the names match, so a single shown movie gives "Film.MFI"
    // alone, while two shown movies give "Film.MFI ( film.OVQ )". A star behind the movie's name
    // marks its own changes.
    if (current && (!same || CountShownArrangements() != 1)) {
        second = movie;
        if (current->pi_ChangeCount != 0)
            second += "*";
    }
    if (second.empty())
        return first;
    return first + " ( " + second + " )";
}

void ConnectDiscFileCommands(bool connect) {
    // Connecting twice would store RecordingCommand as its own predecessor, and any command it
    // does not handle would then call itself without end.
    if (connect == g_connected)
        return;
    // The program's own file box, import types, questions and loader, unless others were given.
    if (connect && g_services == &kProgram)
        SetDiscFileCommandServices(&kProgram);
    // This is a copy of the table: the entries not touched here keep their values, and the change
    // takes effect when it is handed back below.
    DocumentNeighbours n = GetDocumentNeighbours();
    if (connect) {
        // The earlier handler must be saved before the entry is overwritten, as RecordingCommand
        // passes other commands on to it.
        g_recordingBefore = n.runRecordingCommand;
        n.runRecordingCommand = &RecordingCommand;
        SetMainFrameCommandHandler(ID_MAINFRAME_IMPORT, [] { ImportFileChoice(); });
        views::SetFilmLoadingHook([](uint32_t kind) { return OpenMovieOnDiscScreen(kind); });
        SetMainFrameTitleHook([] {
            if (IsDiscMakerLoaded())
                return GetDiscTitleText();
            ProjektInfo* current = GetCurrentArrangement();
            return current ? std::string(current->pi_FileName) : std::string();
        });
    } else {
        // Restores the earlier handler only while the entry is still this one; a handler set by
        // someone else in the meantime stays.
        if (n.runRecordingCommand == &RecordingCommand)
            n.runRecordingCommand = g_recordingBefore;
        SetMainFrameCommandHandler(ID_MAINFRAME_IMPORT, nullptr);
        SetMainFrameTitleHook(nullptr);
        views::SetFilmLoadingHook(nullptr);
    }
    SetDocumentNeighbourServices(&n);
    g_connected = connect;
}
