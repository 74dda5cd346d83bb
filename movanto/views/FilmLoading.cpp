#include "views/FilmLoading.h"

#include "audio/Playback.h"
#include "audio/TransportCommands.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/DocumentNavigation.h"
#include "model/FileLists.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/ResolutionAdaptation.h"
#include "model/RequesterServices.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectFileName.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProjectOpening.h"
#include "shell/RecentFiles.h"
#include "views/ArrangerView.h"
#include "views/DocCommands.h"
#include "views/DocumentInterface.h"
#include "views/Nelk4Doc.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace views {

namespace {

// Texts of the film loading.
constexpr UINT kLoadFilmTitle = 1525;   // "Charger film..."
constexpr UINT kBackupFilter = 2698;    // project backups (*.mv_)
constexpr UINT kMovieFilter = 3781;     // movie files, photo albums, all files
constexpr UINT kFilter2710 = 2710;      // the second filter
constexpr UINT kReplaceMenuText = 7595; // whether the disc menu goes with the film
constexpr UINT kReplaceMenuYes = 7596;
constexpr UINT kCancelButton = 1583; // "Annuler"
constexpr UINT kReplaceMenuNo = 7597;
constexpr UINT kKeepMovieQuestion = 2668; // whether the movie with objects closes for the new one
constexpr UINT kCloseButton = 2718;       // "Fermer"
constexpr uint32_t kDiscMenuFlag = 0x40000u;
constexpr DWORD kDocumentLoadFlag = 0x40000u;
constexpr int kProjectFolderKind = 1;
// The smallest span a view shows (two positions).
constexpr int64_t kMinimumViewSpan = 2;

char g_rememberedFolder[MAX_PATH] = {}; // GUI thread only
char g_rememberedName[MAX_PATH] = {};   // GUI thread only

std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    if (back && (!slash || back > slash))
        slash = back;
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

std::vector<ProjektInfo*> OpenArrangements() {
    std::vector<ProjektInfo*> out;
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
        if (modelwalk::IsArrangement(p))
            out.push_back(p);
    return out;
}

CNelk4Doc* DocumentOf(ProjektInfo* a) {
    auto* view = static_cast<CView*>(a ? a->pi_View : nullptr);
    CDocument* doc = view ? view->GetDocument() : nullptr;
    return doc && doc->IsKindOf(RUNTIME_CLASS(CNelk4Doc)) ? static_cast<CNelk4Doc*>(doc) : nullptr;
}

// The arrangement's changes are forgotten, in the model and in its document.
void ForgetChanges(ProjektInfo* a, CNelk4Doc* doc) {
    a->pi_ChangeCount = 0;
    if (doc)
        doc->SetModifiedFlag(FALSE);
}

// The document of an arrangement with a view agrees to close (its question answered); its
// changes are then forgotten. False when it refuses.
bool AllowClose(ProjektInfo* a) {
    if (!a->pi_View)
        return true;
    CNelk4Doc* doc = DocumentOf(a);
    CFrameWnd* frame = MovieFrameOf(a);
    if (doc && !doc->CanCloseFrame(frame))
        return false;
    ForgetChanges(a, doc);
    return true;
}

// The open movies close for a film that takes their place, each after its question; false when
// one refuses. Closed at once with their records: a movie left without its window would stay in
// the movie selector and on the disc. One whose window stayed is in kept.
bool CloseOpenMovies(std::vector<ProjektInfo*>& kept) {
    if (!AskKeepCurrentMovie(true))
        return true;
    for (ProjektInfo* a : OpenArrangements()) {
        if (IsPlayingFlagSet())
            TransportStop(a);
        if (!AllowClose(a))
            return false;
        if (HWND frame = static_cast<HWND>(a->pi_FrameWnd); frame && ::IsWindow(frame)) {
            CloseMovieFrame(a);
            if (IsOpenArrangement(a))
                kept.push_back(a);
        }
    }
    return true;
}

// The cursor and the marked range are the START and END markers, which the file keeps: they
// stand where the markers stand. A film whose file holds no END marker (one another writer made)
// gets it at the end of the marked range or, without a range, at the film's end, as a new movie
// has it; the ruler and the range commands move it. A missing START comes with the first press
// on the ruler or the first step of the cursor.
void MatchRangeAndMarkers(ProjektInfo* a) {
    MarkerListEntry* const current = a->pi_CurrentCursor;
    TRangeInfo& range = a->RangeInfo;
    if (const MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr))
        range.ri_Left = start->mle_StartSample;
    if (const MarkerListEntry* end = FindCursorEntry(a, MT_END, nullptr)) {
        range.ri_Right = end->mle_StartSample;
    } else {
        if (range.ri_Right <= range.ri_Left)
            range.ri_Right = std::max(a->pi_Size, range.ri_Left);
        const MarkerDescriptor d{range.ri_Right, range.ri_Right, 0x7FFF, -0x8000, nullptr};
        NewCursorEntry(a, MT_END, &d, nullptr);
    }
    a->pi_CurrentCursor = current; // no marker is being dragged
}

// The views a film's file kept are shown again when they show some of the film; a view whose
// kept span shows none of it (an empty movie's 0 .. 1 saved before anything was placed, a start
// past the end) shows the whole film instead.
void ShowWholeFilmInEmptyViews(ProjektInfo* a) {
    SampleInfo* first = modelwalk::FirstTrack(a);
    if (!first)
        return;
    const int32_t size = std::max(a->pi_Size, 1);
    for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v) {
        const TrackViewSpan kept = GetTrackViewSpan(&first->si_TrackViews[v]);
        if (int64_t{kept.tvsp_End} - kept.tvsp_Start >= kMinimumViewSpan && kept.tvsp_Start < size)
            continue;
        TrackViewSpan whole = kept;
        whole.tvsp_Start = 0;
        whole.tvsp_End = size;
        for (SampleInfo* t = first; t; t = modelwalk::NextTrack(t))
            SetTrackViewSpan(&t->si_TrackViews[v], whole);
    }
}

// A shown film beside other shown movies takes their picture aspect, or is closed when the user
// declines; shown alone it sets the aspect. Movies whose windows were told to close do not count.
bool TakeFilmAspect(ProjektInfo* a, const std::vector<ProjektInfo*>& closing) {
    if (!a->pi_View)
        return true;
    bool alone = true;
    for (ProjektInfo* other : OpenArrangements())
        if (other != a && other->pi_View && std::find(closing.begin(), closing.end(), other) == closing.end())
            alone = false;
    if (CheckArrangementAspectRatio(a, alone))
        return true;
    ForgetChanges(a, DocumentOf(a));
    if (!CloseMovieFrame(a))
        CloseProjekt(a);
    return false;
}

// What every road that opened an arrangement does last; false when the arrangement was refused
// (and closed).
bool FinishOpenedArrangement(ProjektInfo* a, const char* path,
                             const std::vector<ProjektInfo*>& closing = {}) {
    // The file keeps the grid's type, not its step: the ruler's ticks and the snapping follow
    // the type read.
    if (const double step = GridStepOfType(a, GetGridTypeIndex(a)); step >= 1.0)
        a->pi_GridStep = step;
    ShowWholeFilmInEmptyViews(a);
    MatchRangeAndMarkers(a);
    if (!TakeFilmAspect(a, closing))
        return false;
    if (auto* view = static_cast<CView*>(a->pi_View))
        if (CDocument* doc = view->GetDocument())
            doc->UpdateAllViews(nullptr);
    NotifyProjectListeners(a, nullptr, PE_PROJECT_CONTENT_ARRIVED, 0);
    if (HWND arranger = ArrangerWindowOf(a))
        ::InvalidateRect(arranger, nullptr, FALSE);
    // The monitor shows the film's picture at the play cursor.
    if (a->pi_View)
        DrawRealTimeBMPandAvi(a, a->RangeInfo.ri_Left, 0);
    // The recent files name the file that was read: the display name may differ from it in case
    // or extension, and such a name would open nothing.
    AddToRecentFileList(path);
    return true;
}

ProjektInfo* OpenForFileLists(const char* path, int32_t importType, int first) {
    return OpenArrangementDocument(path, importType, first != 0);
}

void* OpenForFileListsUntyped(const char* path, int32_t importType, int first) {
    return OpenForFileLists(path, importType, first);
}

ProjektInfo* OpenForStartUp(const char* path) {
    return OpenArrangementDocument(path, -1, false);
}

// A recent movie takes the place of the open ones, as one chosen by "Charger film..." does: a new
// movie nobody touched goes without a word, a changed one asks first. A disc project opens as at
// the start, where the disc host takes it.
bool OpenRecentFile(const char* path) {
    if (CProjectFileName(path).IsDiscProjectFile())
        return CApplicationLifeCycle::OpenFileAsAtStartUp(path);
    std::vector<ProjektInfo*> kept;
    return CloseOpenMovies(kept) && OpenProjectFileForStartUp(path);
}

ProjektInfo* MakeArrangementDocument(ProjektDescription* description) {
    return HandOverNewProjekt(description);
}

} // namespace

ProjektInfo* AskKeepCurrentMovie(bool ask) {
    ProjektInfo* shown = nullptr;
    int32_t count = 0;
    for (ProjektInfo* m = modelwalk::FirstArrangement(); m; m = modelwalk::NextProjekt(m))
        if (m->pi_View || m->pi_FrameWnd) {
            if (!shown)
                shown = m;
            ++count;
        }
    if (count != 1)
        return nullptr;
    if (!ask || CountArrangementObjects(shown) == 0)
        return shown;
    CString text;
    if (!text.LoadString(kKeepMovieQuestion))
        text.Format("Error #%ld", static_cast<long>(kKeepMovieQuestion));
    if (AskTwoWayRememberedEx(text, kCloseButton, kCancelButton, 0, nullptr, AfxGetMainWnd(), MB_ICONEXCLAMATION) ==
        1)
        return shown;
    CountDocUse("UserAddSecondVIP", "DIP_ACTIONS");
    return nullptr;
}

ProjektInfo* OpenArrangementDocument(const char* path, int32_t fileType, bool closeOthers) {
    (void)fileType;
    NotifyProjectListeners(nullptr, nullptr, static_cast<TProgramEvent>(38), 0);
    if (!path || !*path)
        return nullptr;
    std::vector<ProjektInfo*> closing;
    if (closeOthers && !CloseOpenMovies(closing))
        return nullptr;
    // The file's folder is the project folder while it loads (its media are looked for there).
    CString saved;
    GetConfiguredDirectoryStr(kProjectFolderKind, nullptr, saved, 0);
    const std::string folder = FolderOf(path);
    if (!folder.empty())
        SetConfiguredDirectory(kProjectFolderKind, nullptr, folder.c_str(), 0);
    ProjektInfo* a = LoadProjektFileDefault(path, nullptr, PLF_REPORT | kDocumentLoadFlag, PLO_QUIET);
    SetConfiguredDirectory(kProjectFolderKind, nullptr, saved, 0);
    if (!a)
        return nullptr;
    return FinishOpenedArrangement(a, path, closing) ? a : nullptr;
}

ProjektInfo* LoadFilmIntoProject(uint32_t flags, const char* path) {
    CString projectFolder;
    GetConfiguredDirectoryStr(kProjectFolderKind, nullptr, projectFolder, 0);
    bool replaceMenu = false;
    ProjektInfo* current = GetCurrentArrangement();
    if (current && (current->pi_Flags & kDiscMenuFlag)) {
        const int answer =
            AskThreeWayRemembered(LoadResString(kReplaceMenuText), kReplaceMenuYes, kCancelButton,
                                  kReplaceMenuNo, "CheckReplaceDiscMenu", nullptr, MB_ICONEXCLAMATION);
        if (answer == 2)
            return nullptr;
        replaceMenu = answer == 1;
    }
    // The question whether the shown movie gives way is asked once, before the file box; its
    // answer decides which movies close after the box.
    const bool replacing = !(flags & LOADFILM_NO_CLOSE) && AskKeepCurrentMovie((flags & LOADFILM_KEEP_OPEN) == 0);
    if (replacing) {
        for (ProjektInfo* a : OpenArrangements()) {
            if (IsPlayingFlagSet())
                return nullptr;
            if (!AllowClose(a))
                return nullptr;
        }
    }
    char chosen[MAX_PATH] = {};
    if (path && *path) {
        if (std::strlen(path) >= MAX_PATH)
            return nullptr;
        std::snprintf(chosen, sizeof chosen, "%s", path);
        std::snprintf(g_rememberedFolder, sizeof g_rememberedFolder, "%s", FolderOf(path).c_str());
    } else {
        g_rememberedName[0] = '\0';
        if (!g_rememberedFolder[0])
            std::snprintf(g_rememberedFolder, sizeof g_rememberedFolder, "%s",
                          static_cast<const char*>(projectFolder));
        const UINT filter = (flags & LOADFILM_FILTER_2710)     ? kFilter2710
                            : (flags & LOADFILM_BACKUP_FILTER) ? kBackupFilter
                                                               : kMovieFilter;
        if (!RunFileDialogID(chosen, kLoadFilmTitle, g_rememberedFolder, g_rememberedName, filter, 0))
            return nullptr;
        std::snprintf(g_rememberedFolder, sizeof g_rememberedFolder, "%s", FolderOf(chosen).c_str());
    }
    SetConfiguredDirectory(kProjectFolderKind, nullptr, g_rememberedFolder, 0);
    if (replacing)
        for (ProjektInfo* a : OpenArrangements())
            if (strcasecmp(a->pi_FileName, "VirtClip") != 0)
                CloseProjekt(a);
    SetExtensionOVQ(g_rememberedName, false);
    SetExtensionOVQ(chosen, false);
    ProjektInfo* a = LoadProjektFileDefault(chosen, nullptr, PLF_REPORT, 0);
    if (!a)
        return nullptr;
    if (replaceMenu) {
        // Without the disc host there is no disc menu that could take the new film.
        GlobalLogPrintfOwnLevel("load film: the disc menu cannot be replaced without the disc host");
        CloseProjekt(a);
        return nullptr;
    }
    return FinishOpenedArrangement(a, chosen) ? a : nullptr;
}

namespace {
ProjektInfo* (*g_filmLoader)(uint32_t) = nullptr; // GUI thread only
} // namespace

void SetFilmLoadingHook(ProjektInfo* (*loader)(uint32_t flags)) {
    NoteServiceSeam("SetFilmLoadingHook", loader != nullptr);
    g_filmLoader = loader;
}

ProjektInfo* OnLoadFilm(uint32_t flags) {
    return g_filmLoader ? g_filmLoader(flags) : LoadFilmDirectly(flags);
}

ProjektInfo* LoadFilmDirectly(uint32_t flags) {
    if (IsPlayingFlagSet())
        TransportStop(GetCurrentArrangement());
    if (CWnd* main = AfxGetMainWnd())
        ::SetFocus(main->GetSafeHwnd());
    return LoadFilmIntoProject(flags, nullptr);
}

// ---- Tempo ----

int32_t SnapToCommonTempo(double x) {
    for (int32_t t = 80; t <= 180; t += 10)
        if (0.99 * x < t && t < 1.01 * x)
            return t;
    return -1;
}

namespace {

double TempoValue(int32_t integer, int32_t fraction) {
    return integer + fraction * 1e-8;
}

bool IsValidTempo(double t) {
    return t >= 2.0 && t <= 480.0;
}

} // namespace

void AdoptFileTempo(ProjektInfo* arrangement, ProjektInfo* wave) {
    if (!arrangement || !wave)
        return;
    const BeatInfoRecord& b = wave->pi_BeatInfo;
    const double t = TempoValue(b.bi_Tempo0Integer, b.bi_Tempo0Fraction);
    if (t == 120.0 || !IsValidTempo(t))
        return;
    arrangement->pi_BPM = t;
    arrangement->pi_BPMInitial = t;
    wave->pi_BPM = t;
}

void AdaptArrangementTempo(ProjektInfo* arrangement, ProjektInfo* wave) {
    if (!arrangement || !wave)
        return;
    const BeatInfoRecord& b = wave->pi_BeatInfo;
    const double t = TempoValue(b.bi_Tempo0Integer, b.bi_Tempo0Fraction);
    const double second = TempoValue(b.bi_Tempo1Integer, b.bi_Tempo1Fraction);
    if (std::fabs(t - 1.0) < 1e-6)
        return;
    const bool stated = std::fabs(t - 120.0) >= 1e-6 || std::fabs(second - 120.0) < 1e-6;
    if (stated && IsValidTempo(t)) {
        arrangement->pi_BPM = t;
        if (wave->pi_Periods > 0)
            arrangement->pi_GridStep = wave->pi_Periods * 60.0 / t;
        arrangement->pi_BPMInitial = t;
        wave->pi_BPM = t;
        return;
    }
    int32_t g = -1, divisor = 4;
    bool known = false;
    if (wave->pi_Size > 0 && wave->pi_Periods > 0) {
        const double d = wave->pi_Periods * 60.0 / wave->pi_Size;
        known = true;
        if (d > 80 && d <= 160)
            g = SnapToCommonTempo(d);
        else if (d > 160 && d <= 320)
            g = SnapToCommonTempo(d / 2), divisor = 8;
        else if (d > 41 && d <= 80)
            g = SnapToCommonTempo(2 * d);
        else if (d > 20 && d <= 41)
            g = SnapToCommonTempo(4 * d);
        else if (d > 10 && d <= 20)
            g = SnapToCommonTempo(8 * d);
        else if (d > 5 && d <= 10)
            g = SnapToCommonTempo(16 * d);
        else
            known = false;
    }
    if (known && g != -1) {
        arrangement->pi_RasterDivision = divisor;
        arrangement->pi_GridStep = std::trunc(wave->pi_Periods * 240.0 / (divisor * g));
        arrangement->pi_BPM = g;
        arrangement->pi_BPMInitial = g;
        return;
    }
    arrangement->pi_BPM = std::trunc(arrangement->pi_BPM);
}

// ---- Registration ----

void RegisterFilmLoading() {
    SetArrangementWindowFactory(&MakeArrangementDocument);
    TFileListServices lists = FileListServices();
    lists.openArrangementDocument = &OpenForFileListsUntyped;
    SetFileListServices(&lists);
    const TProjectOpeningHooks hooks{&OpenForStartUp};
    SetProjectOpeningHooks(&hooks);
    SetRecentFileOpenHook(&OpenRecentFile);
    SetMainFrameCommandHandler(ID_MAINFRAME_LOAD_FILM, [] { OnLoadFilm(0); });
}

void UnregisterFilmLoading() {
    SetArrangementWindowFactory(nullptr);
    TFileListServices lists = FileListServices();
    lists.openArrangementDocument = nullptr;
    SetFileListServices(&lists);
    SetProjectOpeningHooks(nullptr);
    SetRecentFileOpenHook(nullptr);
    SetMainFrameCommandHandler(ID_MAINFRAME_LOAD_FILM, nullptr);
}

} // namespace views
