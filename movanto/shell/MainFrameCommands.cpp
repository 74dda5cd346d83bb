#include "shell/MainFrameCommands.h"

#include "audio/TransportCommands.h"
#include "audio/TransportInOut.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/ProgramPaths.h"
#include "core/ServiceSeams.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "core/Logger.h"
#include "dialogs/HardDiskCleaningDlg.h"
#include "model/AddFileToArrangement.h"
#include "model/NewProjects.h"
#include "model/ProjektConstruction.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/InstallationData.h"
#include "shell/MainFrameApp.h"
#include "shell/MainFrameServices.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"
#include "video/VideoAllocatorDebugDlg.h"

#include <afxcmdroute.h>
#include <afxwin.h>
#include <win32/menutemplate.h>

#include <array>
#include <atomic>
#include <string>
#include <sys/stat.h>
#include <iterator>
#include <memory>
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct MainFrameCommand {
    UINT id;
    void (*run)();               // null: the owner is not part of the program yet
    const char* text;            // its menu text
    bool (*enabled)() = nullptr; // null: enabled whenever it has a handler
    bool (*checked)() = nullptr; // null: never checked
};

// The transport's insert commands: the preview goes into the arrangement in that mode.
template <UINT Command> void InsertPreview() {
    SetInsertMode(InsertCommandToMode(Command));
    TakePreviewIntoArrangement();
}

TMainFrameWindowActions g_actions{}; // guarded by g_actionsLock
std::mutex g_actionsLock;

TMainFrameWindowActions Actions() {
    std::lock_guard<std::mutex> g(g_actionsLock);
    return g_actions;
}

// "Restaurer" gives the frame its size back only while it is maximised or minimised, "Agrandir"
// maximises it only while it is not maximised already.
bool FrameCanRestore() {
    HWND frame = GetMainFrameHwnd();
    return frame && (::IsZoomed(frame) || ::IsIconic(frame));
}
bool FrameCanMaximize() {
    HWND frame = GetMainFrameHwnd();
    return frame && !::IsZoomed(frame);
}

void CloseFrame() {
    if (auto close = Actions().close)
        close();
}
void ShowFrame(int command) {
    if (auto show = Actions().show)
        show(command);
}

// The settings dialog's page selector of its audio/video page.
constexpr uint32_t kSettingsAudioVideoPage = 0x2000000u;

// Where the installation data name the default demonstration project.
constexpr DWORD kDemoProjectLocation = 0x60009;
constexpr UINT IDS_NO_DEMO_PROJECT = 7022;

// The installation's default demonstration project, a file below the shared content folder; an
// entry that climbs out of it is not looked for.
void OpenDefaultDemoProject() {
    std::string entry =
        static_cast<const char*>(ProfileReadString(kDemoProjectLocation, "DEMO_PROJECTS", "DemoDefault", ""));
    for (char& c : entry)
        if (c == '\\')
            c = '/';
    CConfigurationManager* manager = GetConfigurationManager();
    const std::string content = manager ? static_cast<const char*>(manager->GetContentFolder()) : "";
    std::string path;
    if (!entry.empty() && !content.empty() && entry[0] != '/' && entry.find("..") == std::string::npos)
        path = content + (content.back() == '/' ? "" : "/") + entry;
    struct stat st {};
    if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        CApplicationLifeCycle::OpenFileAsAtStartUp(path.c_str())) {
        RegisterMainFrameMenus();
        return;
    }
    ShowMessage(LoadResStringDefault(IDS_NO_DEMO_PROJECT, "Le projet de démonstration est introuvable."),
                MB_OK | MB_ICONINFORMATION);
}

constexpr UINT IDS_ABOUT_VERSION = 16110;

// The program's name as a person reads it (the short title is the lowercase name of its folders).
CString ProgramDisplayName() {
    const char* name = AfxGetAppName();
    return name && *name ? CString(name) : CString(GetShortProgramTitle());
}

// The about box: the program's name and its version, in the program's own message box.
void ShowAboutBox() {
    CString text = ProgramDisplayName();
    const CString version = GetProductVersionString();
    if (!version.IsEmpty()) {
        CString line;
        line.Format(LoadResStringDefault(IDS_ABOUT_VERSION, "Version %s"), static_cast<const char*>(version));
        text += "\n" + line;
    }
    ShowMessage(text, MB_OK | MB_ICONINFORMATION);
}

// The tabs of the main screen: 1074 import and recording, 1075 editing (1076, the disc screen, is
// the disc host's, which enters its screen first).
template <int Screen> void ScreenTab() {
    SetMainScreenMode(Screen);
}
template <int Screen> bool ScreenShown() {
    return GetMainScreenMode() == Screen;
}

void ProgramSettingsDialog() {
    RunNewSystemPropertyDialog(nullptr, kSettingsAudioVideoPage);
}

// The tutorial videos of the installation, 33338 for the first: played in the file preview when
// their file is there.
template <int N> bool TutorialVideoFound() {
    CString path;
    return FindTutorialVideoFile(path, N);
}
template <int N> void PlayTutorial() {
    CString path;
    if (!FindTutorialVideoFile(path, N)) {
        GlobalLogPrintfOwnLevel("main frame: tutorial video %d is not installed", N);
        return;
    }
    StartFilePreview(path, false, true);
}

// The table: the frame's own commands, each with its handler or none while its owner is absent.
// Handlers that owners register later replace the entry's (guarded by g_commandsLock).
MainFrameCommand g_commands[] = {
    {ID_TOOLS_HARDDISK_CLEANING, [] { RunHardDiskCleaningWizard(); }, "Assistant de suppression..."},
    // The allocator debug window: made when none is open, then shown (modeless).
    {ID_VIDEO_ALLOCATOR_DEBUG,
     [] {
         HWND main = GetMainFrameHwnd();
         OpenVideoAllocatorDebugDialog(main ? CWnd::FromHandle(main) : nullptr);
     },
     "Mémoire vidéo..."},
    {ID_MAINFRAME_NEW_MOVIE, [] { CreateNewArrangement(nullptr, 0, nullptr); }, "Nouveau film"},
    {ID_MAINFRAME_LOAD_FILM, nullptr, "Charger film..."},
    {ID_MAINFRAME_IMPORT, nullptr, "Importer..."},
    {ID_MAINFRAME_DV_TRANSFER, nullptr, "Transfert DV..."},
    {ID_MAINFRAME_PLAYOUT_CHOICE, nullptr, "Reproduction audio/vidéo..."},
    {ID_MAINFRAME_STOP, [] { StopPlayback(); }, "Stop"},
    {ID_MAINFRAME_IMPORT_TAB, ScreenTab<0>, "Importer", nullptr, ScreenShown<0>},
    {ID_MAINFRAME_EDIT_TAB, ScreenTab<1>, "Montage", nullptr, ScreenShown<1>},
    {ID_MAINFRAME_BURN_TAB, nullptr, "Graver", nullptr, ScreenShown<2>},
    {ID_MAINFRAME_SETTINGS, ProgramSettingsDialog, "Paramètres du programme..."},
    {ID_MAINFRAME_ADVANCED, nullptr, "Mode avancé"},
    {ID_MAINFRAME_DEMO_PROJECT, OpenDefaultDemoProject, "Projet de démonstration"},
    {33338, PlayTutorial<1>, "Vidéo didactique 1", TutorialVideoFound<1>},
    {33339, PlayTutorial<2>, "Vidéo didactique 2", TutorialVideoFound<2>},
    {33340, PlayTutorial<3>, "Vidéo didactique 3", TutorialVideoFound<3>},
    {33341, PlayTutorial<4>, "Vidéo didactique 4", TutorialVideoFound<4>},
    {33342, PlayTutorial<5>, "Vidéo didactique 5", TutorialVideoFound<5>},
    {ID_MAINFRAME_GUIDE, nullptr, "Guide des programmes"},
    {ID_MAINFRAME_RECORDING, nullptr, "Enregistrement"},
    {ID_MAINFRAME_ABOUT, ShowAboutBox, "À propos de %s..."},
    {ID_MAINFRAME_EXIT, CloseFrame, "Quitter"},
    {ID_MAINFRAME_MONITOR_MAXIMIZE, nullptr, "Agrandir le moniteur"},
    {ID_MAINFRAME_CLOSE, CloseFrame, "Fermer"},
    {ID_MAINFRAME_MINIMIZE, [] { ShowFrame(SW_MINIMIZE); }, "Réduire"},
    {ID_MAINFRAME_MAXIMIZE, [] { ShowFrame(SW_MAXIMIZE); }, "Agrandir", FrameCanMaximize},
    {ID_MAINFRAME_RESTORE, [] { ShowFrame(SW_RESTORE); }, "Restaurer", FrameCanRestore},
    {ID_MAINFRAME_HIDE_POPUPS, [] { ::EndMenu(); }, "Fermer les menus"},
    // What the transport window forwards: play and stop of the current movie, the file preview's
    // in and out points and its insertion.
    {52373, [] { TransportPlayCommand(GetCurrentArrangement()); }, "Lecture"},
    {52374, [] { TransportStop(GetCurrentArrangement()); }, "Stop"},
    {33396, [] { SetPreviewInPoint(); }, "Point d'entrée", IsPreviewRangeAvailable},
    {33397, [] { SetPreviewOutPoint(); }, "Point de sortie", IsPreviewRangeAvailable},
    {33398, [] { GoToPreviewInPoint(); }, "Aller au point d'entrée", IsPreviewRangeAvailable},
    {52380, [] { GoToPreviewInPoint(); }, "Aller au point d'entrée", IsPreviewRangeAvailable},
    {33399, [] { GoToPreviewOutPoint(); }, "Aller au point de sortie", IsPreviewRangeAvailable},
    {52381, [] { GoToPreviewOutPoint(); }, "Aller au point de sortie", IsPreviewRangeAvailable},
    {33400, [] { PlayPreviewInOut(); }, "Lire de l'entrée à la sortie", IsPreviewRangeAvailable},
    {33401, [] { SavePreviewTake(); }, "Enregistrer la prise", IsPreviewRangeAvailable},
    {34559, InsertPreview<34559>, "Insérer"},
    {34560, InsertPreview<34560>, "Insérer"},
    {34561, InsertPreview<34561>, "Insérer"},
    {34562, InsertPreview<34562>, "Insérer"},
    {34563, InsertPreview<34563>, "Insérer"},
    {34564, InsertPreview<34564>, "Insérer"},
};
std::mutex g_commandsLock;
std::set<UINT> g_loggedAbsent; // guarded by g_commandsLock

// The ids, texts and conditions of the table are fixed; its handlers are replaced under
// g_commandsLock and read without it (every routed command reads one).
void (*LoadRun(MainFrameCommand& c))() {
    return std::atomic_ref<void (*)()>(c.run).load(std::memory_order_acquire);
}
void StoreRun(MainFrameCommand& c, void (*run)()) {
    std::atomic_ref<void (*)()>(c.run).store(run, std::memory_order_release);
}

// The table's entry of each id, made once at start: a command finds its entry by one look, not by
// a walk of the whole table. Command ids are 16 bits; the first entry of an id wins.
const std::array<uint8_t, 0x10000> g_entryOfId = [] {
    static_assert(std::size(g_commands) < 255, "an entry's slot holds its index plus one");
    std::array<uint8_t, 0x10000> rows{};
    for (size_t i = std::size(g_commands); i-- > 0;)
        if (g_commands[i].id < rows.size())
            rows[g_commands[i].id] = static_cast<uint8_t>(i + 1);
    return rows;
}();

MainFrameCommand* Find(UINT id) {
    if (id > 0xFFFF)
        return nullptr;
    const uint8_t slot = g_entryOfId[id];
    return slot ? &g_commands[slot - 1] : nullptr;
}

// The handler of a table command or of a recent-file entry; null when there is none.
void (*HandlerOf(UINT id))() {
    MainFrameCommand* c = Find(id);
    return c ? LoadRun(*c) : nullptr;
}

void LogAbsentOnce(UINT id) {
    std::lock_guard<std::mutex> g(g_commandsLock);
    if (g_loggedAbsent.insert(id).second)
        GlobalLogPrintfOwnLevel("main frame: command %u has no owner in this program", id);
}

// Who opens a recent movie in place of the open ones; null: it opens as at the start.
std::atomic<bool (*)(const char*)> g_recentFileOpener{nullptr};

// Opens a recent file; one that is gone leaves the list.
void OpenRecentFile(int index) {
    CStringArray files;
    GetRecentFileList(files);
    if (index < 0 || index >= files.GetSize())
        return;
    const CString path = files[index];
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        GlobalLogPrintfOwnLevel("recent files: %s is gone and leaves the list",
                                static_cast<const char*>(path));
        RemoveFromRecentFileList(path);
        RegisterMainFrameMenus();
        return;
    }
    bool (*const open)(const char*) = g_recentFileOpener.load();
    if (open)
        open(path);
    else
        CApplicationLifeCycle::OpenFileAsAtStartUp(path);
    RegisterMainFrameMenus();
}

// The program's keys, then the rows owners added.
const ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL | FSHIFT, VK_DELETE, ID_TOOLS_HARDDISK_CLEANING},
    {FVIRTKEY | FCONTROL | FALT | FSHIFT, 'A', ID_VIDEO_ALLOCATOR_DEBUG},
};
std::mutex g_keysLock;
std::vector<ACCEL> g_ownerKeys; // guarded by g_keysLock
HACCEL g_table = nullptr;       // guarded by g_keysLock

win32::MenuItemTemplate Item(UINT id) {
    win32::MenuItemTemplate item;
    item.id = id;
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        if (MainFrameCommand* c = Find(id))
            item.text = c->text;
    }
    // The about entry names the program; an '&' of its name is shown as it is.
    if (id == ID_MAINFRAME_ABOUT) {
        CString title = ProgramDisplayName();
        title.Replace("&", "&&");
        CString text = item.text.c_str();
        text.Replace("%s", title);
        item.text = static_cast<const char*>(text);
    }
    return item;
}

win32::MenuItemTemplate MenuItem(UINT id, const char* text) {
    win32::MenuItemTemplate item;
    item.id = id;
    item.text = text;
    return item;
}

win32::MenuItemTemplate Separator() {
    return win32::MenuItemTemplate{};
}

// A menu as the resources hold them: one popup with the items.
void RegisterPopup(UINT menuId, const char* title, std::vector<win32::MenuItemTemplate> items) {
    win32::MenuTemplate menu;
    win32::MenuItemTemplate popup;
    popup.text = title;
    popup.popup = std::move(items);
    menu.items.push_back(std::move(popup));
    win32::RegisterMenuTemplate(menuId, menu);
}

// Whether a table command can run now (its handler's condition; true without one).
bool CanRunNow(UINT id) {
    bool (*enabled)() = nullptr;
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        if (MainFrameCommand* c = Find(id))
            enabled = c->enabled;
    }
    return !enabled || enabled();
}

// A menu of the items given first, then the commands of the list that have handlers and can run
// (the installed tutorial videos, for one); an empty one is not registered.
void RegisterMenuOfHandled(UINT menuId, const char* title, std::initializer_list<UINT> ids,
                           std::vector<win32::MenuItemTemplate> items = {}) {
    for (UINT id : ids)
        if (HasMainFrameCommandHandler(id) && CanRunNow(id))
            items.push_back(Item(id));
    if (items.empty())
        win32::UnregisterMenuTemplate(menuId);
    else
        RegisterPopup(menuId, title, std::move(items));
}

std::vector<const TMainFrameOwnerCommands*> g_ownerCommands; // under g_commandsLock

// The owners' ranges as the routing reads them, without the lock: a list never changed once
// published. Adding or removing a range publishes a new one under g_commandsLock; the lists it
// replaces stay until the program ends, since a routing on another thread may still read one
// (ranges come and go a few times in a run).
using OwnerRanges = std::vector<TMainFrameOwnerCommands>;
std::atomic<const OwnerRanges*> g_ownerRanges{nullptr};
std::vector<std::unique_ptr<const OwnerRanges>> g_publishedOwnerRanges; // under g_commandsLock

void PublishOwnerRanges() {
    auto ranges = std::make_unique<OwnerRanges>();
    for (const TMainFrameOwnerCommands* c : g_ownerCommands)
        ranges->push_back(*c);
    g_ownerRanges.store(ranges.get(), std::memory_order_release);
    g_publishedOwnerRanges.push_back(std::move(ranges));
}

// The first published range that holds the command (it stays while the program runs); null when
// none does.
const TMainFrameOwnerCommands* FindOwnerRange(UINT command) {
    if (const OwnerRanges* ranges = g_ownerRanges.load(std::memory_order_acquire))
        for (const TMainFrameOwnerCommands& c : *ranges)
            if (command >= c.first && command <= c.last)
                return &c;
    return nullptr;
}

BOOL RouteOwnerCommand(UINT command, int code, void* extra) {
    const TMainFrameOwnerCommands* found = FindOwnerRange(command);
    if (!found || !found->run)
        return FALSE;
    const TMainFrameOwnerCommands owner = *found;
    if (code == CN_UPDATE_COMMAND_UI) {
        if (auto* ui = static_cast<CCmdUI*>(extra)) {
            ui->Enable(!owner.enabled || owner.enabled(command));
            if (owner.checked)
                ui->SetCheck(owner.checked(command) ? 1 : 0);
        }
        return TRUE;
    }
    if (code == CN_COMMAND) {
        if (!owner.enabled || owner.enabled(command))
            owner.run(command);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void SetRecentFileOpenHook(bool (*open)(const char* path)) {
    NoteServiceSeam("SetRecentFileOpenHook", open != nullptr);
    g_recentFileOpener.store(open);
}

bool HasMainFrameCommandHandler(UINT command) {
    if (RecentFileIndexOfCommand(command) >= 0) {
        CStringArray files;
        GetRecentFileList(files);
        return RecentFileIndexOfCommand(command) < files.GetSize();
    }
    return HandlerOf(command) != nullptr;
}

void (*GetMainFrameCommandHandler(UINT command))() {
    return RecentFileIndexOfCommand(command) >= 0 ? nullptr : HandlerOf(command);
}

bool SetMainFrameCommandHandler(UINT command, void (*run)()) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        MainFrameCommand* c = Find(command);
        if (!c)
            return false;
        StoreRun(*c, run);
    }
    // Kept ways of the command hold its handler.
    AfxCommandRouteChanged();
    RegisterMainFrameMenus();
    return true;
}

bool SetMainFrameCommandCheck(UINT command, bool (*checked)()) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        MainFrameCommand* c = Find(command);
        if (!c)
            return false;
        c->checked = checked;
    }
    // Kept ways of the command hold its check.
    AfxCommandRouteChanged();
    return true;
}

bool GetMainFrameTableCommand(UINT command, TMainFrameTableCommand* out) {
    MainFrameCommand* entry = RecentFileIndexOfCommand(command) < 0 ? Find(command) : nullptr;
    if (!entry || !out)
        return false;
    *out = TMainFrameTableCommand{LoadRun(*entry), entry->enabled, entry->checked};
    return true;
}

void SetMainFrameWindowActions(const TMainFrameWindowActions* actions) {
    std::lock_guard<std::mutex> g(g_actionsLock);
    g_actions = actions ? *actions : TMainFrameWindowActions{};
}

bool RunMainFrameCommand(UINT command) {
    if (const int recent = RecentFileIndexOfCommand(command); recent >= 0) {
        if (!HasMainFrameCommandHandler(command))
            return false;
        OpenRecentFile(recent);
        return true;
    }
    void (*run)() = HandlerOf(command);
    if (!run) {
        std::unique_lock<std::mutex> g(g_commandsLock);
        const bool known = Find(command) != nullptr;
        g.unlock();
        if (known)
            LogAbsentOnce(command);
        return false;
    }
    run();
    return true;
}

void AddMainFrameOwnerCommands(const TMainFrameOwnerCommands* commands) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        if (!commands ||
            std::find(g_ownerCommands.begin(), g_ownerCommands.end(), commands) != g_ownerCommands.end())
            return;
        g_ownerCommands.push_back(commands);
        PublishOwnerRanges();
    }
    // Menus that offer owners' commands follow.
    RegisterMainFrameMenus();
}

void RemoveMainFrameOwnerCommands(const TMainFrameOwnerCommands* commands) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        const auto gone = std::remove(g_ownerCommands.begin(), g_ownerCommands.end(), commands);
        if (gone == g_ownerCommands.end())
            return;
        g_ownerCommands.erase(gone, g_ownerCommands.end());
        PublishOwnerRanges();
    }
    RegisterMainFrameMenus();
}

BOOL RouteMainFrameCommand(UINT command, int code, void* extra) {
    const bool recent = RecentFileIndexOfCommand(command) >= 0;
    // The table's ids never change (only their handlers do): looked up without the lock.
    MainFrameCommand* entry = recent ? nullptr : Find(command);
    if (!recent && !entry)
        return RouteOwnerCommand(command, code, extra);
    if (entry)
        return RouteMainFrameTableCommand(
            TMainFrameTableCommand{LoadRun(*entry), entry->enabled, entry->checked}, command, code, extra);
    if (code == CN_UPDATE_COMMAND_UI) {
        if (auto* ui = static_cast<CCmdUI*>(extra))
            ui->Enable(HasMainFrameCommandHandler(command));
        return TRUE;
    }
    if (code == CN_COMMAND) {
        RunMainFrameCommand(command);
        return TRUE;
    }
    return FALSE;
}

BOOL RouteMainFrameTableCommand(const TMainFrameTableCommand& entry, UINT command, int code, void* extra) {
    if (code == CN_UPDATE_COMMAND_UI) {
        if (auto* ui = static_cast<CCmdUI*>(extra)) {
            ui->Enable(entry.run && (!entry.enabled || entry.enabled()));
            if (entry.checked)
                ui->SetCheck(entry.checked() ? 1 : 0);
        }
        return TRUE;
    }
    if (code == CN_COMMAND) {
        if (entry.run)
            entry.run();
        else
            RunMainFrameCommand(command);
        return TRUE;
    }
    return FALSE;
}

namespace {

// A menu or key command of the recent files or the owners' ranges: asked for its state, then run.
[[gnu::noinline]] BOOL RouteMenuCommandOutsideTheTable(UINT command) {
    return AfxRouteMenuCommand(
        command, [](UINT id, int code, void* extra) { return RouteMainFrameCommand(id, code, extra); });
}

} // namespace

BOOL RouteMainFrameMenuCommand(UINT command) {
    // A command of the table is enabled exactly when it has a handler and its condition holds,
    // and its command runs that handler: both answers come from one look at its entry.
    MainFrameCommand* entry = RecentFileIndexOfCommand(command) < 0 ? Find(command) : nullptr;
    if (!entry)
        return RouteMenuCommandOutsideTheTable(command);
    void (*run)() = LoadRun(*entry);
    if (run && (!entry->enabled || entry->enabled()))
        run();
    return TRUE;
}

HACCEL GetMainFrameAccelerators() {
    std::lock_guard<std::mutex> g(g_keysLock);
    if (!g_table) {
        std::vector<ACCEL> rows(std::begin(kKeys), std::end(kKeys));
        rows.insert(rows.end(), g_ownerKeys.begin(), g_ownerKeys.end());
        g_table = ::CreateAcceleratorTableA(rows.data(), int(rows.size()));
    }
    return g_table;
}

void AddMainFrameKeys(const ACCEL* rows, int count) {
    if (!rows || count <= 0)
        return;
    std::lock_guard<std::mutex> g(g_keysLock);
    g_ownerKeys.insert(g_ownerKeys.end(), rows, rows + count);
    // The old table stays valid for whoever holds it; the next caller gets the new one.
    g_table = nullptr;
}

CString AppendShortcutText(const char* text, UINT command) {
    CString result = text ? text : "";
    if (const int tab = result.Find('\t'); tab >= 0)
        result = result.Left(tab);
    HACCEL table = GetMainFrameAccelerators();
    const int count = table ? ::CopyAcceleratorTableA(table, nullptr, 0) : 0;
    if (count <= 0)
        return result;
    std::vector<ACCEL> rows(static_cast<size_t>(count));
    ::CopyAcceleratorTableA(table, rows.data(), count);
    CString keys;
    for (const ACCEL& row : rows) {
        if (row.cmd != command)
            continue;
        const CString name = AcceleratorKeyText(row.fVirt, row.key);
        // A key that two owners bind to the command is named once.
        if (name.IsEmpty() || (", " + keys + ", ").Find(", " + name + ", ") >= 0)
            continue;
        if (!keys.IsEmpty())
            keys += ", ";
        keys += name;
    }
    if (!keys.IsEmpty())
        result += "\t" + keys;
    return result;
}

namespace {

struct OwnerMenu {
    UINT id;
    const char* title;
    std::vector<UINT> commands; // under g_commandsLock
};
// The menus' ids and titles are fixed; their commands are guarded by g_commandsLock.
OwnerMenu g_ownerMenus[] = {
    {IDR_MENU_EDIT, "Edition", {}},
    {IDR_MENU_EFFECTS, "Effets", {}},
    {IDR_MENU_EXTRA, "Extras", {}},
};

OwnerMenu* FindOwnerMenu(UINT menuId) {
    for (OwnerMenu& m : g_ownerMenus)
        if (m.id == menuId)
            return &m;
    return nullptr;
}

// A menu's entries as they are added: a separator asked for stands only between two entries,
// never at either end or twice.
class SeparatedItems {
public:
    void Separate() { m_separatorDue = true; }
    void Add(win32::MenuItemTemplate item) {
        if (m_separatorDue && !m_items.empty())
            m_items.push_back(Separator());
        m_separatorDue = false;
        m_items.push_back(std::move(item));
    }
    std::vector<win32::MenuItemTemplate> Take() { return std::move(m_items); }

private:
    std::vector<win32::MenuItemTemplate> m_items;
    bool m_separatorDue = false;
};

// The owner's entries from `at` to the end of the list or of the submenu begun before, as menu
// data; a submenu without entries is left out.
std::vector<win32::MenuItemTemplate> OwnerMenuItems(const std::vector<UINT>& commands, size_t& at) {
    SeparatedItems items;
    while (at < commands.size()) {
        const UINT id = commands[at++];
        if (id == kMainFrameSubmenuEnd)
            break;
        if (id == 0) {
            items.Separate();
            continue;
        }
        if (id >= kMainFrameSubmenuBegin && id < kMainFrameSubmenuEnd) {
            char title[256] = {};
            ::LoadStringA(nullptr, id - kMainFrameSubmenuBegin, title, int(sizeof(title)));
            win32::MenuItemTemplate sub;
            sub.text = title;
            sub.popup = OwnerMenuItems(commands, at);
            if (title[0] && !sub.popup.empty())
                items.Add(std::move(sub));
            continue;
        }
        if (const CString text = MainFrameOwnerMenuText(id); !text.IsEmpty())
            items.Add(MenuItem(id, text));
    }
    return items.Take();
}

void RegisterOwnerMenu(UINT menuId, const char* title, const std::vector<UINT>& commands) {
    size_t at = 0;
    std::vector<win32::MenuItemTemplate> items = OwnerMenuItems(commands, at);
    if (items.empty())
        win32::UnregisterMenuTemplate(menuId);
    else
        RegisterPopup(menuId, title, std::move(items));
}

} // namespace

CString MainFrameOwnerMenuText(UINT command) {
    char buffer[512] = {};
    if (command == 0)
        return CString();
    if (::LoadStringA(nullptr, command, buffer, int(sizeof(buffer))) <= 0) {
        // A command of the frame's table without a string has the table's text.
        std::unique_lock<std::mutex> g(g_commandsLock);
        if (!Find(command))
            return CString();
        g.unlock();
        return AppendShortcutText(Item(command).text.c_str(), command);
    }
    CString text = buffer;
    // The tip (the second line) names the command; the info line describes it.
    if (const int first = text.Find('\n'); first >= 0) {
        const int second = text.Find('\n', first + 1);
        CString tip = second < 0 ? text.Mid(first + 1) : text.Mid(first + 1, second - first - 1);
        tip.Trim();
        if (!tip.IsEmpty())
            text = tip;
        else
            text = text.Left(first);
    }
    if (const int bracket = text.Find('('); bracket >= 0)
        text = text.Left(bracket);
    text.Trim();
    if (text.IsEmpty())
        return text;
    return AppendShortcutText(text, command);
}

bool SetMainFrameOwnerMenu(UINT menuId, const UINT* commands, int count) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        OwnerMenu* menu = FindOwnerMenu(menuId);
        if (!menu)
            return false;
        menu->commands.assign(commands && count > 0 ? commands : nullptr,
                              commands && count > 0 ? commands + count : nullptr);
    }
    RegisterMainFrameMenus();
    return true;
}

UINT MainMenuOfButton(UINT buttonId, bool discScreen) {
    switch (buttonId) {
    case IDC_MENU_FILE:
        return discScreen ? IDR_MENU_FILE_DISC : IDR_MENU_FILE;
    case IDC_MENU_EDIT:
        return IDR_MENU_EDIT;
    case IDC_MENU_EFFECTS:
        return IDR_MENU_EFFECTS;
    case IDC_MENU_WINDOW:
        return IDR_MENU_WINDOW;
    case IDC_MENU_HELP:
        return IDR_MENU_HELP;
    case IDC_MENU_EXTRA:
        return IDR_MENU_EXTRA;
    case IDC_MENU_SERVICES:
        return IDR_MENU_SERVICES;
    case IDC_MENU_WIZARD:
        return IDR_MENU_WIZARD;
    default:
        return 0;
    }
}

namespace {

// A menu's places: a command, a separator, or the recent files.
constexpr UINT kSeparator = 0;
constexpr UINT kRecentFiles = 1;

// The text of a command on a menu: the frame table's text, else its string's tip; the keys of the
// frame's table after a tab. Empty for a command without either.
CString MenuEntryText(UINT id) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        if (!Find(id))
            return MainFrameOwnerMenuText(id);
    }
    return AppendShortcutText(Item(id).text.c_str(), id);
}

// The menu of the places: separators only between entries, none at either end or twice; a
// command without a text is left out.
void RegisterMenuOfPlaces(UINT menuId, const char* title, std::initializer_list<UINT> places) {
    SeparatedItems items;
    for (UINT id : places) {
        if (id == kSeparator) {
            items.Separate();
            continue;
        }
        if (id == kRecentFiles) {
            CStringArray recent;
            GetRecentFileList(recent);
            for (int i = 0; i < recent.GetSize() && i < kMainFrameRecentCount; ++i) {
                CString text;
                text.Format("&%d %s", i + 1, static_cast<const char*>(recent[i]));
                items.Add(MenuItem(RecentFileCommand(i), text));
            }
            if (recent.GetSize() > 0)
                items.Separate();
            continue;
        }
        if (const CString text = MenuEntryText(id); !text.IsEmpty())
            items.Add(MenuItem(id, text));
    }
    RegisterPopup(menuId, title, items.Take());
}

} // namespace

namespace {
std::vector<std::pair<UINT, CString>> g_serviceEntries; // GUI thread only, as the menus
std::atomic<void (*)()> g_serviceListUpdated{nullptr};
// The access-data manager of the online services.
constexpr UINT kOnlineAccessData = 52012;
// The online services' pages (their owner adds them): the album, the web page, the media store
// and the service links in "Services"; the knowledge community and registration in "Aide".
constexpr UINT kOnlineServicePages[] = {52013, 52014, 52015, 52020, 52021, 52022, 52023, 52024, 52025, 52026};
constexpr UINT kOnlineHelpPages[] = {52030, 52031};
void AddOwnerPages(SeparatedItems& items, const UINT* ids, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (FindOwnerRange(ids[i]))
            if (const CString text = MainFrameOwnerMenuText(ids[i]); !text.IsEmpty())
                items.Add(MenuItem(ids[i], text));
}
} // namespace

void SetMainFrameServiceEntries(const std::vector<std::pair<UINT, CString>>& entries) {
    {
        std::lock_guard<std::mutex> g(g_commandsLock);
        g_serviceEntries = entries;
    }
    RegisterMainFrameMenus();
}

void SetMainFrameServiceListUpdated(void (*updated)()) {
    g_serviceListUpdated.store(updated);
}

void NotifyMainFrameServiceListUpdated() {
    if (void (*updated)() = g_serviceListUpdated.load())
        updated();
}

void RegisterMainFrameMenus() {
    // The file menu: the movie's own commands, bringing media in and out, the disc screen, the
    // recent files and the exit.
    RegisterMenuOfPlaces(IDR_MENU_FILE, "Fichier",
                         {ID_MAINFRAME_NEW_MOVIE, ID_MAINFRAME_LOAD_FILM, ID_MAINFRAME_SAVE_MOVIE,
                          ID_MAINFRAME_SAVE_AS, ID_MAINFRAME_SAVE_ALL, kSeparator, ID_MAINFRAME_IMPORT,
                          ID_MAINFRAME_EXPORT_MOVIE, ID_MAINFRAME_DV_TRANSFER, ID_MAINFRAME_PLAYOUT_CHOICE,
                          ID_MAINFRAME_RECORDING, kSeparator, ID_MAINFRAME_BURN_TAB, kSeparator, kRecentFiles,
                          kSeparator, ID_MAINFRAME_EXIT});
    // Services: the online services' entries (as the client names them) and their access data,
    // then the settings and the diagnostics.
    {
        SeparatedItems services;
        std::vector<std::pair<UINT, CString>> entries;
        {
            std::lock_guard<std::mutex> g(g_commandsLock);
            entries = g_serviceEntries;
        }
        for (const auto& [id, caption] : entries)
            services.Add(MenuItem(id, caption));
        // The access data come with the online services (they listen for the service list).
        if (const CString text = MenuEntryText(kOnlineAccessData);
            !text.IsEmpty() && g_serviceListUpdated.load() != nullptr)
            services.Add(MenuItem(kOnlineAccessData, text));
        services.Separate();
        AddOwnerPages(services, kOnlineServicePages, std::size(kOnlineServicePages));
        services.Separate();
        for (UINT id :
             std::initializer_list<UINT>{ID_MAINFRAME_SETTINGS, kSeparator, ID_VIDEO_ALLOCATOR_DEBUG}) {
            if (id == kSeparator) {
                services.Separate();
                continue;
            }
            if (const CString text = MenuEntryText(id); !text.IsEmpty())
                services.Add(MenuItem(id, text));
        }
        RegisterPopup(IDR_MENU_SERVICES, "Services", services.Take());
    }
    // The wizards: the hard disk cleaning, the soundtrack composer (the document's 34750).
    RegisterMenuOfPlaces(IDR_MENU_WIZARD, "Assistant", {ID_TOOLS_HARDDISK_CLEANING, 34750});
    // Help: the demonstration, the installed tutorial videos (only those), the about box.
    std::vector<win32::MenuItemTemplate> tutorials;
    for (UINT id = ID_MAINFRAME_TUTORIAL_FIRST; id <= ID_MAINFRAME_TUTORIAL_LAST; ++id)
        if (HasMainFrameCommandHandler(id) && CanRunNow(id))
            tutorials.push_back(MenuItem(id, MenuEntryText(id)));
    std::vector<win32::MenuItemTemplate> help{
        MenuItem(ID_MAINFRAME_DEMO_PROJECT, MenuEntryText(ID_MAINFRAME_DEMO_PROJECT))};
    help.insert(help.end(), tutorials.begin(), tutorials.end());
    {
        SeparatedItems pages;
        AddOwnerPages(pages, kOnlineHelpPages, std::size(kOnlineHelpPages));
        std::vector<win32::MenuItemTemplate> taken = pages.Take();
        if (!taken.empty()) {
            help.push_back(Separator());
            help.insert(help.end(), taken.begin(), taken.end());
        }
    }
    help.push_back(Separator());
    help.push_back(Item(ID_MAINFRAME_ABOUT));
    RegisterPopup(IDR_MENU_HELP, "Aide", std::move(help));
    // The movies' windows and the screens, the views of the tracks, the monitor and the explorer.
    RegisterMenuOfPlaces(IDR_MENU_WINDOW, "Fenêtre",
                         {ID_WINDOW_NEW,
                          ID_WINDOW_CASCADE,
                          ID_WINDOW_TILE_HORZ,
                          ID_WINDOW_TILE_VERT,
                          kSeparator,
                          ID_MAINFRAME_IMPORT_TAB,
                          ID_MAINFRAME_EDIT_TAB,
                          ID_MAINFRAME_BURN_TAB,
                          kSeparator,
                          34596,
                          34597,
                          33255,
                          33383,
                          33385,
                          kSeparator,
                          ID_MAINFRAME_MONITOR_MAXIMIZE,
                          33312,
                          kSeparator,
                          32828,
                          32829,
                          33388,
                          33389,
                          32826,
                          kSeparator,
                          ID_MAINFRAME_MINIMIZE,
                          ID_MAINFRAME_MAXIMIZE,
                          ID_MAINFRAME_RESTORE});
    // The disc editing screen's file menu: a new disc project while an owner takes it; loading and
    // importing reach the disc host there too.
    std::vector<win32::MenuItemTemplate> newDisc;
    if (FindOwnerRange(ID_MAINFRAME_NEW_DISC_PROJECT))
        if (const CString text = MainFrameOwnerMenuText(ID_MAINFRAME_NEW_DISC_PROJECT); !text.IsEmpty())
            newDisc.push_back(MenuItem(ID_MAINFRAME_NEW_DISC_PROJECT, text));
    RegisterMenuOfHandled(IDR_MENU_FILE_DISC, "Fichier",
                          {ID_MAINFRAME_LOAD_FILM, ID_MAINFRAME_IMPORT, ID_MAINFRAME_BURN_TAB,
                           ID_MAINFRAME_ADVANCED, ID_MAINFRAME_EXIT},
                          std::move(newDisc));
    for (const OwnerMenu& m : g_ownerMenus) {
        std::vector<UINT> commands;
        {
            std::lock_guard<std::mutex> g(g_commandsLock);
            commands = m.commands;
        }
        // The programme guide stands in the extras, greyed while it is not part of the program,
        // and the timer dialog (34379) beside it.
        if (m.id == IDR_MENU_EXTRA)
            commands.insert(commands.end(), {kSeparator, ID_MAINFRAME_GUIDE, 34379});
        RegisterOwnerMenu(m.id, m.title, commands);
    }
}
