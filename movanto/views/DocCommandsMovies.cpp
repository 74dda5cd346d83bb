// The document's movie, disc, export and online commands: new, save, back up, close and switch
// movies; exports, the batch exporter, disc burns and the disc shrinker; chapter markers; the
// online album and the service links. What the export engine, the disc host and the online
// services do goes through the document's neighbours.
#include "views/DocCommands.h"

#include "audio/samples/PlaybackState.h"
#include "shell/AppObject.h"
#include "core/Logger.h"
#include "dialogs/EpisodeProperties.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ProjectBackup.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "shell/MainFrameApp.h"
#include "shell/MainFrameCommands.h"
#include "views/DocCommandConditions.h"
#include "views/DocumentRoutines.h"
#include "views/DocumentInterface.h"
#include "views/DrawModeSwitch.h"
#include "views/FilmLoading.h"
#include "views/Nelk4Doc.h"

#include "AudioEffects/ProjectAccess.h"

#include <afxwin.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The save-failed text and the delete question are format strings that take one string argument
// each: the movie's path for the first, the delete label for the second.
#define IDS_SAVE_FAILED 1500
#define IDS_BUTTON_CANCEL 1583
#define IDS_REPLACE_DISC_MENU 7595
#define IDS_BUTTON_REPLACE_MENU 7596
#define IDS_BUTTON_KEEP_MENU 7597
#define IDS_DELETE_QUESTION 9248
#define IDS_DELETE_MOVIE 9249
#define IDS_CLOSE_ALL_QUESTION 9286
#define IDS_BUTTON_CLOSE_ALL 9287

#define NEW_MOVIE_MODE 4u
constexpr uint32_t kEmbeddedInDiscFlag = 0x40000u;
#define ICON_EXCLAMATION 48u
// One less than the first export command of the table, so 34846 gives export type 1 and 34922, the
// last of the range, gives 77.
#define FIRST_EXPORT_TYPE_ID 34845u
// Distance between the quick export commands and the plain ones: 35327 less 481 is 34846, and
// 35403 less 481 is 34922, so the two ranges match one to one.
#define QUICK_EXPORT_OFFSET 481u
#define DV_RENDER_JOB 52
// With the table's range 32854 to 32953 this gives list positions 0 to 99.
#define MOVIE_LIST_FIRST 32854u
#define MIXER_MOVIE_FIRST 65280u

// A string missing from the resources comes back as a visible "Error #" with its number, so
// callers never have to check for a failed load.
CString LoadText(UINT id) {
    CString text;
    if (!text.LoadString(id))
        text.Format("Error #%ld", static_cast<long>(id));
    return text;
}

bool Playing(ProjektInfo* p) {
    return p && IsPlaying(p, 0);
}

// A movie with a window of its own.
bool Shown(const ProjektInfo* p) {
    // Either pointer is enough, so a movie with a frame but no view still counts as shown.
    return p && (p->pi_View != nullptr || p->pi_FrameWnd != nullptr);
}

const DocumentNeighbours& N() {
    return GetDocumentNeighbours();
}

// --- Movies ---

void RefreshUsedMarks(UINT id) {
    // The arguments after the id are the neighbour's own; the function, its label and the command
    // id before them serve the call itself.
    CallDocNeighbour(N().explorerRefreshUsedMarks, "explorer used-file marks", id);
}

// Null is accepted because NewMovie passes on the result of CreateNewArrangement unchecked.
void MarkNotOnDisc(ProjektInfo* movie, UINT id) {
    if (movie)
        CallDocNeighbour(N().setMovieOnDisc, "disc project", id, movie, false);
}

void NewMovie(ProjektInfo* p, UINT id) {
    // A command that ends help mode does nothing further, and no new movie is made while the
    // current one plays.
    if (LeaveHelpModeIfActive() || Playing(p))
        return;
    int32_t movies = 0;
    for (ProjektInfo* m = modelwalk::FirstArrangement(); m; m = modelwalk::NextProjekt(m))
        ++movies;
    // With exactly one movie open, its draw mode is remembered for later; with none or several the
    // remembered mode stays as it was. This has to come before the old movie is closed below,
    // while its record can still be read.
    if (movies == 1)
        SetRememberedDrawMode(modelwalk::FirstArrangement()->pi_DrawMode);
    bool replaceMenu = false;
    // A movie embedded in the disc project (the disc-menu flag, as the film loading reads it):
    // whether its disc menu goes with the new movie.
    if (IsOpenArrangement(p) && (p->pi_Flags & kEmbeddedInDiscFlag)) {
        // Answer 1 replaces the menu, 2 cancels the command, and the remaining button keeps the
        // menu. The question stands ahead of every close and create, so cancelling here leaves the
        // list of movies untouched.
        const int answer = AskThreeWayRemembered(LoadText(IDS_REPLACE_DISC_MENU), IDS_BUTTON_REPLACE_MENU,
                                                 IDS_BUTTON_CANCEL, IDS_BUTTON_KEEP_MENU, "CheckReplaceDiscMenu",
                                                 AfxGetMainWnd(), ICON_EXCLAMATION);
        if (answer == 2)
            return;
        replaceMenu = answer == 1;
    }
    ProjektInfo* created = nullptr;
    // A returned movie is the one to be replaced and is closed first; null means that the new
    // movie is simply added.
    if (ProjektInfo* old = views::AskKeepCurrentMovie(true)) {
        CDocument* doc = nullptr;
        if (CWnd* view = static_cast<CWnd*>(old->pi_View))
            if (CView* v = dynamic_cast<CView*>(view))
                doc = v->GetDocument();
        CFrameWnd* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        // The document can veto the close, in which case neither the old movie nor the list has
        // changed yet.
        if (doc && main && !doc->CanCloseFrame(main))
            return;
        // The document has agreed by now, so the change count is cleared before the window closes
        // and the movie no longer counts as changed at that point.
        old->pi_ChangeCount = 0;
        CloseArrangementWindow(old);
        created = CreateNewArrangement(nullptr, NEW_MOVIE_MODE, nullptr);
        // Only this branch took a movie away, so only here do the used-file marks need another
        // look.
        RefreshUsedMarks(id);
    } else {
        created = CreateNewArrangement(nullptr, NEW_MOVIE_MODE, nullptr);
    }
    // Both branches meet here, and a failed creation leaves a null that this call and the next
    // test pass over.
    MarkNotOnDisc(created, id);
    if (created && replaceMenu)
        CallDocNeighbour(N().takeDiscMenuOff, "disc project", id, created);
}

void LoadMovie(ProjektInfo*, UINT id) {
    if (LeaveHelpModeIfActive())
        return;
    // The command id is handed to the main frame, which does the loading; a refusal is noted as an
    // absent neighbour.
    if (!RunMainFrameCommand(id))
        NoteAbsentNeighbour("main frame's movie loading", id);
}

void SaveMovie(ProjektInfo* p, UINT) {
    if (LeaveHelpModeIfActive() || !p)
        return;
    SaveMovieFile(p);
}

void SaveMovieAs(ProjektInfo* p, UINT id) {
    if (!p)
        return;
    // The same handler serves three commands: 35039 saves with mode 1, 35095 with mode 8, and
    // 33119 with mode 0.
    const uint32_t mode = id == 35039 ? 1u : id == 35095 ? 8u : 0u;
    if (mode == 0)
        FocusMainFrame();
    int changed = 0;
    // Only the plain command reports a failure, and only when SaveProjektAs left the changed value
    // at zero; the two special modes fail without a message here.
    if (!SaveProjektAs(p, mode, nullptr, &changed, 0) && mode == 0 && !changed)
        ShowSaveFailedMessage(p);
}

void BackUpMovie(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        FilmBackupInVerzeichnis(p);
}

// The movie only decides whether the command may run; the backup itself takes no argument and is
// not tied to that movie.
void BackUpProject(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        ProjektBackupInVerzeichnis();
}

void DeleteMovie(ProjektInfo* p, UINT id) {
    AskAndDeleteMovie(p, id);
}

void CloseAllMovies(ProjektInfo*, UINT) {
    // Answer 2 is the cancel button, as in the other two-way question of these commands.
    if (AskTwoWayRememberedEx(LoadText(IDS_CLOSE_ALL_QUESTION), IDS_BUTTON_CLOSE_ALL, IDS_BUTTON_CANCEL, 1,
                              "VipCloseAllQuestion", AfxGetMainWnd(), ICON_EXCLAMATION) == 2)
        return;
    // Closing changes the list: the walk starts again at its head after each closed movie; a
    // movie whose window stayed (its save question was cancelled) is passed.
    for (ProjektInfo* m = modelwalk::FirstArrangement(); m;) {
        // Menu arrangements and movies without a window are passed over. After the close,
        // IsOpenArrangement is asked before Shown, because the record may be gone and Shown reads
        // its fields. A restart needs a movie that really went, so the walk cannot circle on one
        // that stays.
        if (Shown(m) && !(m->pi_Flags2 & PI2_MENU_ARRANGEMENT) && CloseArrangementWindow(m) &&
            !(IsOpenArrangement(m) && Shown(m))) {
            m = modelwalk::FirstArrangement();
            continue;
        }
        m = modelwalk::NextProjekt(m);
    }
}

void MovieProperties(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        ShowMovieProperties(p, 1);
}

// The next (or previous) listed movie that has a window.
ProjektInfo* NeighbourMovie(ProjektInfo* p, bool next) {
    // A movie that is not open has no place in the list, so it has no neighbour either.
    if (!IsOpenArrangement(p))
        return nullptr;
    // The search does not wrap round: past the last or before the first movie it ends with null,
    // which makes the command do nothing and its menu item go grey.
    ProjektInfo* m = next ? modelwalk::NextProjekt(p) : modelwalk::PrevProjekt(p);
    while (m && !Shown(m))
        m = next ? modelwalk::NextProjekt(m) : modelwalk::PrevProjekt(m);
    return m;
}

void ActivateNeighbourMovie(ProjektInfo* p, UINT id) {
    // 35288 goes forward; 35289, the other id of the table's range, goes back.
    if (ProjektInfo* m = NeighbourMovie(p, id == 35288))
        ActivateProjektWindow(m);
}

void UpdateNeighbourMovie(ProjektInfo* p, CCmdUI* ui, UINT id) {
    ui->Enable(NeighbourMovie(p, id == 35288) != nullptr);
}

void ExportMovie(ProjektInfo* p, UINT id) {
    // The use is counted only when the export call reports success.
    if (IsOpenArrangement(p) && CallDocNeighbour(N().exportMovieFile, "movie file export", id, p))
        CountDocUse("UseMovieExport", "DISC_PROJECT");
}

void UpdateExportMovie(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(IsOpenArrangement(p) && N().exportMovieFile != nullptr);
}

void RenameMovie(ProjektInfo* p, UINT) {
    if (IsOpenArrangement(p))
        RenameArrangement(p);
}

void ActivateListedMovie(ProjektInfo*, UINT id) {
    if (ProjektInfo* m = ListedMovie(id - MOVIE_LIST_FIRST))
        ActivateProjektWindow(m);
}

void UpdateListedMovie(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // The test of p keeps the null that ListedMovie returns for an empty list from matching a null
    // movie.
    ui->SetCheck(p && ListedMovie(id - MOVIE_LIST_FIRST) == p ? 1 : 0);
}

void UpdateMixerMovie(ProjektInfo*, CCmdUI* ui, UINT id) {
    int32_t n = static_cast<int32_t>(id - MIXER_MOVIE_FIRST);
    ProjektInfo* found = nullptr;
    // Counts only movies with a window, since the short-circuit lowers n for those alone. For
    // 65281, n starts at 1: the first shown movie brings it to 0 and the second is taken. A number
    // beyond the shown movies finds nothing, and the item stays unchecked.
    for (ProjektInfo* m = modelwalk::FirstArrangement(); m && !found; m = modelwalk::NextProjekt(m))
        if (Shown(m) && n-- == 0)
            found = m;
    ui->SetCheck(found && found == GetMixerProject() ? 1 : 0);
}

void SaveInfoFiles(ProjektInfo* p, UINT id) {
    if (IsOpenArrangement(p))
        CallDocNeighbour(N().saveObjectInfoFiles, "object information files", id, p);
}

void UpdateSaveInfoFiles(ProjektInfo* p, CCmdUI* ui, UINT) {
    // Both functions must be present before the second is called, and it is asked only about an
    // open movie.
    ui->Enable(IsOpenArrangement(p) && N().saveObjectInfoFiles && N().canSaveObjectInfoFiles &&
               N().canSaveObjectInfoFiles(p));
}

// --- Exports ---

void RunExport(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return;
    // 34727 and 33343 lie outside the numbered range, so their types are given outright: 56 and
    // 39, the same types that 34901 and 34884 reach by subtraction.
    const int32_t type = id == 34727   ? 56
                         : id == 33343 ? 39
                                       : static_cast<int32_t>(id - FIRST_EXPORT_TYPE_ID);
    // Only 33343 passes a job number; the other exports pass 0.
    CallDocNeighbour(N().runExportType, "export engine", id, p, type, id == 33343 ? DV_RENDER_JOB : 0);
}

void UpdateExport(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // Without an export engine the item is disabled outright; otherwise condition 17 decides.
    if (!N().runExportType)
        ui->Enable(FALSE);
    else
        EvaluateDocCommandCondition(ui, 17, p, id);
}

void QuickExport(ProjektInfo* p, UINT id) {
    // The quick export receives the id of the matching plain export command, not a type number:
    // 35327 is passed on as 34846.
    if (IsOpenArrangement(p))
        CallDocNeighbour(N().runQuickExport, "quick export", id, p, id - QUICK_EXPORT_OFFSET);
}

void UpdateQuickExport(ProjektInfo*, CCmdUI* ui, UINT) {
    if (!N().runQuickExport)
        ui->Enable(FALSE);
    else
        UpdateQuickExportCommand(ui);
}

void BatchExport(ProjektInfo* p, UINT id) {
    if (IsOpenArrangement(p))
        CallDocNeighbour(N().openBatchExporter, "batch exporter", id, p, 1);
}

void UpdateBatch(ProjektInfo*, CCmdUI* ui, UINT) {
    UpdateBatchCommand(ui);
}

// --- Discs ---

bool BurnerAvailable() {
    return N().isBurnerAvailable && N().isBurnerAvailable();
}

void DiscTask(ProjektInfo* p, UINT id) {
    // Playback of this movie is stopped before the disc host takes over, but only for this one
    // task.
    if (id == 34179 && Playing(p))
        StopPlayback();
    // The id appears twice: first for the neighbour call, then as the host's own argument, by
    // which one function can tell the tasks apart.
    CallDocNeighbour(N().runDiscTask, "disc host", id, p, id);
}

void UpdateBurner(ProjektInfo*, CCmdUI* ui, UINT) {
    // An available burner is not enough; the disc host that would run the task must be present
    // too.
    ui->Enable(N().runDiscTask && BurnerAvailable());
}

// The burns of condition 18; without it the burner's download is offered (a burn from a disc
// image only waits for it).
void BurnWithBurner(ProjektInfo* p, UINT id) {
    if (DocCondition(p, 18))
        DiscTask(p, id);
    else if (id != 34286)
        OfferBurnerDownload(id);
}

void DiscShrinker(ProjektInfo*, UINT id) {
    const std::string folder = DiscShrinkerFolder();
    // An empty name means the folder could not be made, so the shrinker is not started at all.
    if (folder.empty()) {
        GlobalLogPrintfOwnLevel("NELK4DOC: command %u: no private working folder for the disc shrinker\n", id);
        return;
    }
    CallDocNeighbour(N().runDiscShrinker, "disc shrinker", id, folder.c_str());
}

void ChapterMarkers(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return;
    // The redraw and the use count follow only a successful run, since otherwise there are no new
    // markers to show.
    if (CallDocNeighbour(N().generateChapterMarkers, "chapter-marker generator", id, p)) {
        RedrawArrangement(p, 0);
        CountDocUse("GenerateChapterMarkers", "MODULES");
    }
}

void UpdateChapterMarkers(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // Besides the generator and an open movie, the draw mode has a say: the command may be barred
    // depending on whether the movie is in storyboard mode.
    ui->Enable(N().generateChapterMarkers != nullptr && IsOpenArrangement(p) &&
               views::DrawModeCommandEnabled(id, views::IsStoryboardDrawMode(p)));
}

// --- Online services ---

void Online(ProjektInfo* p, UINT id) {
    if (id == 34408 || id == 36862)
        if (Playing(p))
            StopPlayback();
    // As with the disc tasks, one function serves all the ids and gets the id as its last
    // argument.
    CallDocNeighbour(N().runOnlineCommand, "online services", id, p, id);
}

void UpdateOnline(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // The service is asked about the command only when both functions are present, so an absent
    // service greys the item.
    ui->Enable(N().runOnlineCommand && N().canRunOnlineCommand && N().canRunOnlineCommand(p, id));
}

void MediaPoolUpload(ProjektInfo*, UINT) {
    UploadMediaPoolSelection(0, 0);
}

void UpdateMediaPoolUpload(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(CanUploadMediaPoolSelection(0));
}

// FVIRTKEY makes the table's key a virtual-key code; the letters work as they stand because those
// codes equal the capital letters.
constexpr BYTE kShift = FVIRTKEY | FSHIFT;
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kCtrlAlt = FVIRTKEY | FCONTROL | FALT;
constexpr BYTE kAltShift = FVIRTKEY | FALT | FSHIFT;
constexpr BYTE kCtrlShift = FVIRTKEY | FCONTROL | FSHIFT;

// Each row holds a first and last id, with 0 as the last for a single command, then the handler,
// the updater, the accelerator flags and the key. Rows with a null handler only update their item.
// Handlers that subtract a base from the id depend on these ranges, so a changed range needs its
// constant changed as well.
const DocCommandEntry kEntries[] = {
    // Movies.
    {33114, 0, &NewMovie, nullptr, kCtrlAlt, 'N', 33114},
    {33115, 0, &LoadMovie, nullptr, 0, 0, 33115},
    {33116, 0, &SaveMovie, nullptr, 0, 0, 33116},
    {33119, 0, &SaveMovieAs, nullptr, 0, 0, 33119},
    {35039, 0, &SaveMovieAs, nullptr, 0, 0, 0},
    {35095, 0, &SaveMovieAs, nullptr, 0, 0, 0},
    {33134, 0, &BackUpMovie, &UpdateDocCondition17, 0, 0, 33134},
    {33135, 0, &BackUpProject, &UpdateDocCondition17, kShift, 'Q', 0},
    {33480, 0, &DeleteMovie, nullptr, kCtrl, VK_F4, 0},
    {34678, 0, &CloseAllMovies, nullptr, 0, 0, 0},
    {35282, 0, &MovieProperties, nullptr, 0, 0, 0},
    {35288, 35289, &ActivateNeighbourMovie, &UpdateNeighbourMovie, 0, 0, 0},
    {36796, 0, &ExportMovie, &UpdateExportMovie, 0, 0, 0},
    {36797, 0, &RenameMovie, nullptr, 0, 0, 0},
    {32854, 32953, &ActivateListedMovie, &UpdateListedMovie, 0, 0, 0},
    {65280, 65535, nullptr, &UpdateMixerMovie, 0, 0, 0},
    {33163, 0, &SaveInfoFiles, &UpdateSaveInfoFiles, 0, 0, 0},
    // Exports.
    {34846, 34922, &RunExport, &UpdateExport, 0, 0, 0},
    {35327, 35403, &QuickExport, &UpdateQuickExport, 0, 0, 0},
    {34727, 0, &RunExport, nullptr, 0, 0, 0},
    {33343, 0, &RunExport, nullptr, 0, 0, 0},
    {35407, 0, &BatchExport, nullptr, FVIRTKEY | FALT, 'S', 0},
    {36798, 0, nullptr, &UpdateBatch, 0, 0, 0},
    {57612, 0, &DocNoAction, &UpdateDocCondition17, 0, 0, 0},
    {34711, 0, &DocNoAction, &UpdateDocCondition17, FVIRTKEY | FCONTROL | FALT | FSHIFT, 'M', 0},
    // Discs.
    {33390, 0, &DiscTask, &UpdateBurner, kAltShift, 'A', 0},
    {33404, 0, &BurnWithBurner, nullptr, kCtrlShift, 'R', 0},
    {34287, 0, &BurnWithBurner, nullptr, 0, 0, 0},
    {33551, 0, &BurnWithBurner, nullptr, 0, 0, 0},
    {34286, 0, &BurnWithBurner, nullptr, 0, 0, 0},
    {34179, 0, &DiscTask, nullptr, 0, 0, 0},
    {34180, 0, &DiscShrinker, nullptr, 0, 0, 0},
    {33513, 0, &ChapterMarkers, &UpdateChapterMarkers, kShift, VK_RETURN, 0},
    {33600, 33601, &DiscTask, nullptr, 0, 0, 0},
    // Online services.
    {34281, 34282, &Online, &UpdateOnline, 0, 0, 0},
    {34746, 34749, &Online, &UpdateOnline, 0, 0, 0},
    {34829, 0, nullptr, &UpdateOnline, 0, 0, 0},
    {5818, 0, &Online, &UpdateOnline, 0, 0, 0},
    {34280, 0, &MediaPoolUpload, &UpdateMediaPoolUpload, 0, 0, 0},
    {35109, 0, &DocNoAction, &UpdateMediaPoolUpload, 0, 0, 0},
    {34960, 0, &Online, nullptr, 0, 0, 0},
    {35094, 0, &Online, nullptr, 0, 0, 0},
    {34972, 0, &Online, nullptr, 0, 0, 0},
    {35097, 0, &Online, nullptr, 0, 0, 0},
    {7426, 7446, &Online, &UpdateOnline, 0, 0, 0},
    {34971, 0, &Online, &UpdateOnline, 0, 0, 0},
    {34408, 0, &Online, nullptr, 0, 0, 0},
    // Accepted without action, their items always disabled.
    {34283, 34285, &DocNoAction, &UpdateDocDisabled, 0, 0, 0},
    // The timer dialog (34379) is the television's own command of the main frame.
    {34407, 0, &DocNoAction, &UpdateDocDisabled, 0, 0, 0},
    {35099, 35100, &DocNoAction, &UpdateDocDisabled, 0, 0, 0},
    {35317, 0, &DocNoAction, &UpdateDocDisabled, 0, 0, 0},
};

} // namespace

bool SaveMovieFile(ProjektInfo* p) {
    if (!p)
        return false;
    CountDocUse("MaxObjectsInVIP", "MODULES", 0x24, CountArrangementObjects(p));
    FocusMainFrame();
    const TModelFileServices& files = ModelFileServices();
    // Read before the save, because the save itself may give the movie its mark.
    const bool savedBefore = files.hasFileMark && files.hasFileMark(p) != 0;
    if (SaveProjektOrAsk(p, 0))
        return true;
    // The message appears only for a movie that had its mark beforehand; any other failure is
    // reported to the caller through the result alone.
    if (savedBefore)
        ShowSaveFailedMessage(p);
    return false;
}

// Asks whether the movie goes, then takes it off the disc and closes it: true when it went.
bool AskAndDeleteMovie(ProjektInfo* p, UINT id) {
    if (!IsOpenArrangement(p))
        return false;
    CString text;
    // The button's own label is set into the question, so both show the same wording.
    text.Format(LoadText(IDS_DELETE_QUESTION), static_cast<const char*>(LoadText(IDS_DELETE_MOVIE)));
    if (AskTwoWayRememberedEx(text, IDS_DELETE_MOVIE, IDS_BUTTON_CANCEL, 1, "VipCloseQuestion", AfxGetMainWnd(),
                              ICON_EXCLAMATION) == 2)
        return false;
    // The movie leaves the disc first, while its record still exists. After CloseProjekt p must
    // not be used again, and the calls that follow take only the command id.
    MarkNotOnDisc(p, id);
    CloseProjekt(p);
    RefreshUsedMarks(id);
    // The fill level is refreshed only while there is a main window.
    if (AfxGetMainWnd())
        CallDocNeighbour(N().updateDiscFillLevel, "disc fill level", id);
    return true;
}

const DocCommandFamily& MovieCommandFamily() {
    // Built on the first call and kept for the whole run, so callers may hold on to the reference;
    // the entries it points to are static too.
    static const DocCommandFamily family{"movies, discs, export and online", kEntries, std::size(kEntries)};
    return family;
}

// --- Routines of the family the other families and the document share ---

namespace {
// Empty until the first folder is made, which also tells whether the exit handler is registered.
std::string g_shrinkerFolder; // GUI thread only

void RemoveShrinkerFolder() {
    // rmdir removes only an empty directory, so anything the shrinker left behind stays on disk.
    if (!g_shrinkerFolder.empty())
        ::rmdir(g_shrinkerFolder.c_str());
}
} // namespace

ProjektInfo* ListedMovie(uint32_t n) {
    ProjektInfo* m = modelwalk::FirstArrangement();
    // The walk stops at the last movie instead of running off the end: with three movies, n = 7
    // gives the third. Null comes back only when the list is empty.
    for (; m && n > 0 && modelwalk::NextProjekt(m); --n)
        m = modelwalk::NextProjekt(m);
    return m;
}

void ShowSaveFailedMessage(ProjektInfo* p) {
    if (!p)
        return;
    // The two parts are joined without a separator, so the directory name has to bring its own
    // trailing slash.
    const std::string path = std::string(p->pi_DirName) + p->pi_FileName;
    CString text;
    text.Format(LoadText(IDS_SAVE_FAILED), path.c_str());
    ShowMessage(text, MB_OK);
}

void OfferBurnerDownload(UINT id) {
    // The setting falls back to an empty path, and the local string keeps the characters alive
    // during the call.
    const CString path = CNelk4App::ReadSettingString("install", "BurnerPath", "");
    CallDocNeighbour(N().runOrDownload, "companion programs", id, "BrenvoDownloadLink", static_cast<const char*>(path));
}

std::string DiscShrinkerFolder() {
    // One folder for the run, made for this user alone and removed at exit when left empty.
    struct stat st {};
    // The remembered folder is used again only if it is still a real directory of this user with
    // mode 0700 exactly. lstat does not follow links, so a symbolic link put in its place fails
    // the directory test and a new folder is made.
    if (!g_shrinkerFolder.empty() && ::lstat(g_shrinkerFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700)
        return g_shrinkerFolder;
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp. The
    // name must end in six X characters, which mkdtemp overwrites in place, hence the writable
    // buffer.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/movanto-discshrink-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        GlobalLogPrintfOwnLevel("NELK4DOC: the disc shrinker's folder cannot be made: %s\n", std::strerror(errno));
        return std::string();
    }
    ::chmod(pattern.c_str(), 0700);
    // Taken before the assignment below, so the exit handler is registered once however many
    // folders follow. The handler reads the variable at exit and so finds the latest folder. Being
    // registered after the string was constructed, it also runs before the string is destroyed.
    const bool first = g_shrinkerFolder.empty();
    g_shrinkerFolder = pattern;
    if (first)
        std::atexit(&RemoveShrinkerFolder);
    return g_shrinkerFolder;
}
