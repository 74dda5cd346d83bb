/*
 * Routes the online commands of the document, the service menu and the main frame to uploads, web
 * pages and dialogs, and decides when they are enabled. An upload creates a COrvelOxu host, checks
 * that the client is installed, fills the host with items and then calls ShowServices.
 * RebuildServiceMenu probes the client and stores the menu entries together with the answer that
 * the upload checks rely on, so uploads stay disabled until a probe has succeeded.
 * RegisterOnlineServices must run once at the start to hook all of this into the program.
 */
#include "online/OnlineCommands.h"

#include "online/OnlineUrl.h"
#include "online/OrvelOxu.h"
#include "online/ServiceLinks.h"
#include "online/WebExport.h"
#include "online/album/AccessDataDialog.h"
#include "online/newsfeed/NewsCentre.h"

#include "core/AppServices.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "dialogs/SystemSettingsServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/CrashHandler.h"
#include "shell/MainFrameCommands.h"
#include "views/DocCommands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The service menu's entries and the commands before them: GUI thread only.
std::map<UINT, TServiceMenuEntry> g_entries;
// Whether the client answered the last rebuild's probe: the menu's enabling asks this instead of
// binding the client on every update of the commands; GUI thread only.
bool g_clientAnswered = false;
// The handlers that were in place before RegisterOnlineServices put its own there; commands that
// are not handled here are passed on to them.
bool (*g_onlineBefore)(ProjektInfo*, UINT) = nullptr;
bool (*g_canOnlineBefore)(ProjektInfo*, UINT) = nullptr;
// The media explorer's selected files (set from main.cpp); GUI thread only.
void (*g_mediaPoolSelection)(std::vector<std::string>*) = nullptr;

// Sample kinds.
constexpr uint32_t kVideoPictureSpecial = 0x12010;
constexpr uint32_t kAudioKinds = 0x2b;

bool FileExists(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Empty for a missing project and for one without a file name. UploadArrangement relies on this to
// tell that there is no file to compare.
CString ProjectFile(const ProjektInfo* project) {
    if (!project || !project->pi_FileName[0])
        return CString();
    return CombinePathString(project->pi_DirName, project->pi_FileName);
}

// The two masks share no bit, so an object with kind 0x10 is accepted for video only and one with
// kind 0x01 for sound only. A kind with bits from neither mask, such as 0x04, is accepted for
// both.
bool ObjectKindAccepted(const PlayListEntry* object, bool videoWanted) {
    const uint32_t kind = modelwalk::KindOf(object);
    if (kind & kVideoPictureSpecial)
        return videoWanted;
    if (kind & kAudioKinds)
        return !videoWanted;
    return true;
}

// The next object is read after the callback has run, so the callback must not remove the object
// it is given. The walk cannot be stopped early.
template <typename F> void ForEachObject(ProjektInfo* project, F f) {
    for (SampleInfo* track = modelwalk::FirstTrack(project); track; track = modelwalk::NextTrack(track))
        for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
            f(o);
}

// The explorer's selected files that the service takes go into the host's list: true when one did.
bool AddMediaPoolSelection(COrvelOxu* host, int32_t mode) {
    std::vector<std::string> files;
    if (g_mediaPoolSelection)
        g_mediaPoolSelection(&files);
    // AddFile stands to the left of the || so that each file is offered even after one has been
    // accepted. The other way round, adding would end with the first success.
    bool added = false;
    for (const std::string& file : files)
        if (FileExists(file.c_str()))
            added = host->AddFile(file.c_str(), true, mode) || added;
    return added;
}

// An upload the client ran and that failed is told in the user's words (a cancel is not).
HRESULT ToldUpload(HRESULT result) {
    // The result is handed back unchanged, so callers can wrap their last call in this function
    // and return directly.
    const bool told = TakeWebExportFailureTold();
    if (FAILED(result) && !told)
        ShowMessage(LoadResString(3838), MB_OK | MB_ICONEXCLAMATION);
    return result;
}

ProjektInfo* CurrentOr(ProjektInfo* project) {
    return project ? project : GetCurrentArrangement();
}

// The document's upload commands: the movie (video or sound, keeping the selection or not), the
// movie's selected or all media, the explorer's selected files.
struct TDocumentUpload {
    UINT id;
    enum { kMovie, kMedia, kMediaPool } what;
    bool keepSelection;
    bool video;
};
// For kMedia the keepSelection column has another meaning: OnlineCommand passes it on as the "all"
// argument. The kMediaPool row uses neither of its two flags.
constexpr TDocumentUpload kDocumentUploads[] = {
    {34281, TDocumentUpload::kMedia, false, false}, {34282, TDocumentUpload::kMedia, true, false},
    {34746, TDocumentUpload::kMovie, true, true},   {34748, TDocumentUpload::kMovie, false, true},
    {34749, TDocumentUpload::kMovie, false, false}, {34747, TDocumentUpload::kMovie, true, false},
    {5818, TDocumentUpload::kMovie, true, false},   {34280, TDocumentUpload::kMediaPool, false, false},
    {34829, TDocumentUpload::kMovie, true, true}, // enabling only: the document does not run it
};

const TDocumentUpload* DocumentUploadOf(UINT id) {
    for (const TDocumentUpload& u : kDocumentUploads)
        if (u.id == id)
            return &u;
    return nullptr;
}

// Tries the service menu's range first, then the table, then the handler that was there before.
// True means the command was carried out.
bool OnlineCommand(ProjektInfo* project, UINT id) {
    if (id >= kServiceMenuFirst && id <= kServiceMenuLast)
        return RunServiceMenuEntry(id, project);
    if (const TDocumentUpload* u = DocumentUploadOf(id); u && id != 34829) {
        // The explorer's files need no movie, so this comes before the project check.
        // UploadMediaPoolSelectionFiles returns S_FALSE when nothing could be added, which
        // SUCCEEDED counts as success, so the command still reports true after its message.
        if (u->what == TDocumentUpload::kMediaPool)
            return SUCCEEDED(UploadMediaPoolSelectionFiles(0, 0));
        project = CurrentOr(project);
        if (!project)
            return false;
        // 34281 passes false and sends the selected objects, 34282 passes true and sends all of
        // them.
        if (u->what == TDocumentUpload::kMedia)
            return SUCCEEDED(UploadSelectedObjects(project, 0, 0, u->keepSelection));
        return SUCCEEDED(UploadArrangement(project, 0, u->keepSelection, u->video, false, 0));
    }
    return g_onlineBefore && g_onlineBefore(project, id);
}

// Follows the same order as OnlineCommand, so a command is enabled by the branch that would run
// it. The exception is 34829, which gets its answer here but is passed on when it is run.
bool CanRunOnlineCommand(ProjektInfo* project, UINT id) {
    if (id >= kServiceMenuFirst && id <= kServiceMenuLast)
        return UpdateServiceMenuEntry(id, project);
    if (const TDocumentUpload* u = DocumentUploadOf(id)) {
        if (u->what == TDocumentUpload::kMediaPool)
            return CanUploadMediaPoolSelectionFiles(0);
        project = CurrentOr(project);
        // Sending all media needs at least one object of either kind, hence the two questions;
        // sending the selection needs a selected object. A null project is not checked here
        // because both functions return false for it.
        if (u->what == TDocumentUpload::kMedia)
            return u->keepSelection
                       ? CanUploadObjects(project, 0, true) || CanUploadObjects(project, 0, false)
                       : CanUploadSelection(project, 0);
        return CanUploadObjects(project, 0, u->video);
    }
    return g_canOnlineBefore && g_canOnlineBefore(project, id);
}

void RunFrameServiceEntry(UINT id) {
    RunServiceMenuEntry(id, GetCurrentArrangement());
}

bool CanRunFrameServiceEntry(UINT id) {
    return UpdateServiceMenuEntry(id, GetCurrentArrangement());
}

void RunAccessDataManager(UINT) {
    RunAccessDataManagerDialog(GetMainFrameHwnd());
}

bool AccessDataManagerEnabled(UINT) {
    return true;
}

// The service pages of the "Services" and "Aide" menus.
void RunServicePage(UINT id) {
    switch (id) {
    case ID_ONLINE_ALBUM:
        OpenAlbumSyncDialog();
        break;
    case ID_ONLINE_MY_WEBPAGE:
        OpenMyWebPage();
        break;
    case ID_ONLINE_MEDIA_STORE:
        OpenOnlineMediaStore();
        break;
    case ID_ONLINE_KNOWLEDGE:
        OpenKnowledgeBase(1);
        break;
    case ID_ONLINE_REGISTER:
        RegisterService(nullptr);
        break;
    default:
        // A result of 0 means the command is no link command; none of the service numbers in the
        // table is 0.
        if (const int32_t service = ServiceOfLinkCommand(id))
            OpenServiceLink(service);
        break;
    }
}

bool ServicePageEnabled(UINT) {
    return true;
}

// The registration passes the addresses of these tables, so they live at namespace scope and stay
// valid while the program runs.
const TMainFrameOwnerCommands kServicePages{ID_ONLINE_ALBUM, ID_ONLINE_REGISTER, &RunServicePage,
                                            &ServicePageEnabled, nullptr};

const TMainFrameOwnerCommands kServiceCommands{kServiceMenuFirst, kServiceMenuLast, &RunFrameServiceEntry,
                                               &CanRunFrameServiceEntry, nullptr};
const TMainFrameOwnerCommands kAccessDataCommand{ID_ONLINE_ACCESS_DATA, ID_ONLINE_ACCESS_DATA,
                                                 &RunAccessDataManager, &AccessDataManagerEnabled, nullptr};

// Mode 2 is the one RebuildServiceMenu uses for its host as well. Without the client the step
// reports that it is not available and changes nothing.
TLifeCycleResult UpdateCheckStep(CApplicationLifeCycle&) {
    COrvelOxu host(2);
    if (!host.IsInstalled())
        return LIFECYCLE_NOT_AVAILABLE;
    host.UpdateServiceList(false);
    return LIFECYCLE_DONE;
}

} // namespace

// Maps a run of consecutive command numbers to services by position: ID_ONLINE_LINK_FIRST + 2
// gives 10, and ID_ONLINE_LINK_FIRST + 7 lies past the table and gives 0. The lower bound must be
// tested before the subtraction, which would wrap around for an unsigned number.
int32_t ServiceOfLinkCommand(UINT command) {
    static constexpr int32_t kServices[] = {6, 8, 10, 11, 12, 13, 14};
    if (command < ID_ONLINE_LINK_FIRST || command >= ID_ONLINE_LINK_FIRST + std::size(kServices))
        return 0;
    return kServices[command - ID_ONLINE_LINK_FIRST];
}

void SetServiceMenuEntry(UINT command, const TServiceMenuEntry& entry) {
    g_entries[command] = entry;
}

void ClearServiceMenuEntries() {
    g_entries.clear();
}

// The pointer leads into the map and becomes invalid when ClearServiceMenuEntries runs, which each
// menu rebuild does, so it should not be kept.
const TServiceMenuEntry* FindServiceMenuEntry(UINT command) {
    const auto it = g_entries.find(command);
    return it == g_entries.end() ? nullptr : &it->second;
}

// Asks the stored probe answer and the objects' kinds without creating a host, which keeps it
// cheap enough for frequent menu updates. An empty movie gives false.
bool CanUploadObjects(ProjektInfo* project, int32_t, bool videoWanted) {
    if (!project || !g_clientAnswered)
        return false;
    bool any = false;
    ForEachObject(project, [&](PlayListEntry* o) { any = any || ObjectKindAccepted(o, videoWanted); });
    return any;
}

// One selected object of whatever kind is enough; whether the service takes its file shows only in
// AddItem.
bool CanUploadSelection(ProjektInfo* project, int32_t) {
    if (!project || !g_clientAnswered)
        return false;
    bool any = false;
    ForEachObject(project, [&](PlayListEntry* o) { any = any || modelwalk::IsSelected(o); });
    return any;
}

bool RunServiceMenuEntry(UINT command, ProjektInfo* project) {
    const TServiceMenuEntry* entry = FindServiceMenuEntry(command);
    if (!entry || !GetMainFrameHwnd())
        return false;
    // Mode 6 is a plain link and needs no movie, so it is handled before the project is looked up.
    if (entry->nMode == 6)
        return OpenUrlInBrowser(entry->strLink);
    project = CurrentOr(project);
    if (!project)
        return false;
    // Kind 3 sends the selected objects, kind 4 the movie as video and kind 5 the movie as sound.
    // UpdateServiceMenuEntry uses the same numbers, so a new kind has to be added in both places.
    switch (entry->nKind) {
    case 3:
        return SUCCEEDED(UploadSelectedObjects(project, entry->nMode, static_cast<uint32_t>(entry->nFlags)));
    case 4:
        return SUCCEEDED(UploadArrangement(project, entry->nMode, true, true, false,
                                           static_cast<uint32_t>(entry->nFlags)));
    case 5:
        return SUCCEEDED(UploadArrangement(project, entry->nMode, true, false, false,
                                           static_cast<uint32_t>(entry->nFlags)));
    default:
        return false;
    }
}

bool UpdateServiceMenuEntry(UINT command, ProjektInfo* project) {
    const TServiceMenuEntry* entry = FindServiceMenuEntry(command);
    if (!entry)
        return false;
    // A link does not depend on the client's answer or on an open movie.
    if (entry->nMode == 6)
        return true;
    project = CurrentOr(project);
    switch (entry->nKind) {
    case 3:
        return CanUploadSelection(project, entry->nMode);
    case 4:
        return CanUploadObjects(project, entry->nMode, true);
    case 5:
        return CanUploadObjects(project, entry->nMode, false);
    default:
        return false;
    }
}

HRESULT UploadArrangement(ProjektInfo* project, int32_t mode, bool keepSelection, bool video, bool,
                          uint32_t flags) {
    if (!project)
        return E_POINTER;
    // For a movie without a file name this is empty. That rules out the reuse below and makes
    // AddItem refuse the item, so the upload ends with E_FAIL.
    const CString file = ProjectFile(project);
    CString reuse;
    const CString lastProject = CAppServices::ReadSettingString("oxu", "LastExportedProject", "");
    const CString lastFile = CAppServices::ReadSettingString("oxu", "LastExportedFile", "");
    // The last export is offered again only when it is of the kind asked: the movie's sound is
    // never answered with the movie's video file, nor the movie with its sound.
    bool flag = false;
    const int32_t lastType = lastFile.IsEmpty() ? kOxuTypeNone : ClassifyFile(lastFile, &flag, video);
    // The false keeps project files out, so only a finished sound or video file can be offered
    // again.
    const bool sameKind = video ? IsOxuVideoType(lastType, false) : IsOxuAudioType(lastType, false);
    // The question comes last in the chain, so the user is asked only when the same movie was
    // exported before, the kind fits and the file still exists. An answer of false reuses that
    // file.
    if (!file.IsEmpty() && file == lastProject && sameKind && FileExists(lastFile) &&
        !AskQuestionByID(5763, 402, 5762))
        reuse = lastFile;
    COrvelOxu host(mode);
    // Without the client the host is called with no item in it, and its result goes back directly,
    // without the failure message of ToldUpload.
    if (!host.IsInstalled())
        return host.ShowServices(flags | kOxuFlagsUpload);
    COrvelOxu::TItemEntry item;
    if (!reuse.IsEmpty()) {
        item.path = reuse;
    } else {
        // The project file itself is handed over, and the video argument decides whether AddItem
        // files it as a video or an audio project.
        item.project = project;
        item.path = file;
    }
    if (!host.AddItem(item, video, mode))
        return E_FAIL;
    const HRESULT result = ToldUpload(host.ShowServices(flags | kOxuFlagsUpload));
    // The selection is cleared only after a successful upload, so a failed or cancelled one can be
    // repeated with the same objects.
    if (SUCCEEDED(result) && !keepSelection)
        ForEachObject(project, [](PlayListEntry* o) { o->ple_Flags &= ~PLE_SELECTED; });
    return result;
}

HRESULT UploadSelectedObjects(ProjektInfo* project, int32_t mode, uint32_t flags, bool all) {
    COrvelOxu host(mode);
    if (!host.IsInstalled())
        return host.ShowServices(flags | kOxuFlagsUpload);
    int added = 0;
    ForEachObject(project, [&](PlayListEntry* o) {
        if (!all && !modelwalk::IsSelected(o))
            return;
        char path[MAX_PATH] = {};
        GetObjectMediaPath(path, o);
        COrvelOxu::TItemEntry item;
        // The project is passed along because AddItem names the album after it, which brings the
        // objects of a named movie together in one album.
        item.project = project;
        item.object = o;
        item.path = path;
        // Objects without a usable file are passed over: with five selected and two refused, three
        // are uploaded. Only when all are refused does the call fail.
        added += host.AddItem(item, true, mode) ? 1 : 0;
    });
    if (added == 0)
        return E_FAIL;
    return ToldUpload(host.ShowServices(flags | kOxuFlagsUpload));
}

void SetMediaPoolSelectionSource(void (*source)(std::vector<std::string>* files)) {
    NoteServiceSeam("SetMediaPoolSelectionSource", source != nullptr);
    g_mediaPoolSelection = source;
}

// With flags of 0 this does not look at the selection, so the command can be enabled with nothing
// selected, and the upload then shows a message instead. With other flags a temporary host tries
// out the files and is thrown away afterwards.
bool CanUploadMediaPoolSelectionFiles(uint32_t flags) {
    if (!g_clientAnswered || !g_mediaPoolSelection)
        return false;
    if (flags == 0)
        return true;
    COrvelOxu host(static_cast<int32_t>(flags));
    return host.IsInstalled() && AddMediaPoolSelection(&host, static_cast<int32_t>(flags));
}

// The first flags value serves as the host's mode and the second goes to ShowServices.
HRESULT UploadMediaPoolSelectionFiles(uint32_t flags, uint32_t flags2) {
    COrvelOxu host(static_cast<int32_t>(flags));
    if (!host.IsInstalled())
        return E_FAIL;
    if (!AddMediaPoolSelection(&host, static_cast<int32_t>(flags))) {
        ShowMessage(LoadResString(5846), MB_OK | MB_ICONINFORMATION);
        return S_FALSE;
    }
    return ToldUpload(host.ShowServices(flags2 | kOxuFlagsUpload));
}

HRESULT UploadDiscProjectFiles(int32_t count, const TDiscUploadEntry* entries, const char* discProjectName) {
    if (count <= 0 || !entries)
        return E_FAIL;
    COrvelOxu host(0);
    if (!host.IsInstalled())
        return E_FAIL;
    // The loop ends at the first entry whose file does not exist: if the third of four is missing,
    // the first two are added and the fourth is not tried.
    for (int32_t i = 0; i < count && FileExists(entries[i].path); ++i)
        host.AddDiscProjectFile(entries[i].project, entries[i].path, discProjectName);
    return ToldUpload(host.ShowServices(kOxuFlagsUpload));
}

void RebuildServiceMenu() {
    // The old entries go first, so a failed probe leaves no entries behind, and the empty caption
    // list at the end clears the menu as well.
    ClearServiceMenuEntries();
    std::vector<std::pair<UINT, CString>> captions;
    // The services list's mode: its probe does not start another service-list update (and so no
    // further message 2069).
    COrvelOxu host(2);
    TOXUMenuRecord menu{};
    g_clientAnswered = host.IsInstalled() && SUCCEEDED(host.ShowServices(kOxuFlagSilentProbe));
    // The test is for S_OK exactly, so other success codes add no entries.
    if (g_clientAnswered && host.GetMenuCaptions(&menu) == S_OK) {
        // The captions come from the client in fixed arrays; closing them here keeps the
        // conversion to CString from reading past their end.
        menu.caption1[sizeof menu.caption1 - 1] = 0;
        menu.caption2[sizeof menu.caption2 - 1] = 0;
        if (menu.caption1[0]) {
            SetServiceMenuEntry(kServiceMenuFirst, TServiceMenuEntry{4, 0, 0, CString()});
            captions.emplace_back(kServiceMenuFirst, CString(menu.caption1));
        }
        // Each caption belongs to a fixed command, so when only the second is filled the entry
        // still gets kServiceMenuFirst + 1.
        if (menu.caption2[0]) {
            SetServiceMenuEntry(kServiceMenuFirst + 1, TServiceMenuEntry{5, 0, 0, CString()});
            captions.emplace_back(kServiceMenuFirst + 1, CString(menu.caption2));
        }
    }
    SetMainFrameServiceEntries(captions);
}

void RegisterOnlineServices() {
    RegisterWebExport();
    SetQueryUserDataHandler(&AskAccessData);
    AddMainFrameOwnerCommands(&kServiceCommands);
    AddMainFrameOwnerCommands(&kAccessDataCommand);
    AddMainFrameOwnerCommands(&kServicePages);
    SetCrashReportSender(&SendCrashReport);
    SetMainFrameServiceListUpdated(&RebuildServiceMenu);

    // The whole set of services is read, two members are replaced and the set is written back,
    // which keeps the other members as they were.
    DocumentNeighbours doc = GetDocumentNeighbours();
    // If this function runs a second time, the handler in place is already OnlineCommand. Storing
    // it as its own predecessor would make unknown commands call themselves without end.
    if (doc.runOnlineCommand != &OnlineCommand) {
        g_onlineBefore = doc.runOnlineCommand;
        g_canOnlineBefore = doc.canRunOnlineCommand;
    }
    doc.runOnlineCommand = &OnlineCommand;
    doc.canRunOnlineCommand = &CanRunOnlineCommand;
    SetDocumentNeighbourServices(&doc);

    static TSystemSettingsServices settings{};
    // The current settings are copied before the two members are replaced, so what others have set
    // is kept. The variable is static so that the address passed on stays valid after the return.
    settings = SystemSettingsServices();
    settings.configureOnlineServices = [] { RunAccessDataManagerDialog(GetMainFrameHwnd()); };
    settings.showNewsControl = &ShowProgramNewsControl;
    SetSystemSettingsServices(&settings);

    CApplicationLifeCycle::SetStepFunction("Update check", &UpdateCheckStep);
}
