// movanto-dialog: opens one of the program's dialogs on a settings file, on the display or
// headless.
//
//   movanto-dialog [--settings FILE] [--usage FILE] DIALOG [PAGE] [--capture OUT.png]
//                  [--set ID=TEXT]... [--check ID=0|1]... [--select ID=INDEX]...
//                  [--fader ID=POS]... [--click-tab N] [--ok | --cancel] [--control-dir D]
//                  [--fake-display-modes] [--save-as PATH]
//
// DIALOG is a name of the table below: "settings", whose PAGE is "playback", "folders", "options",
// "display" or a number (a page template or the id of a control on a page); "newproject";
// "projectprops", whose PAGE is the start tab's number or "arrangement" (that page alone);
// "movieprops". The last two edit a new arrangement made in the settings file's folder and print
// its name (and track count, or date) after OK. "cleaner" is the deletion assistant over the
// settings file's folders: --press ID presses a button (a search it starts runs to its end);
// with --control-dir it reports its buttons ("control ID left top right bottom"), writes the page
// index and the mode into D/captured, and ends when it closes, printing "closed" after a deletion. The changes are made
// in order once the dialog is shown (--fader moves a skinned fader as the user does), then --click-tab
// clicks tab N with the mouse; --capture writes the
// dialog as PNG; --ok presses OK (prints "accepted", or "refused" and exits 1 when a check failed), --cancel
// closes it. Without
// --ok and --cancel the dialog runs until it is closed, or with --control-dir for outside checks:
// once shown it writes D/ready (one line per tab: "tab INDEX left top right bottom" in screen
// coordinates), on D/capture-request it captures to D/capture.png and writes D/captured, and
// D/quit ends it. --usage names the usage-counter file (default: "usage.ini" beside the settings).
// --fake-display-modes lists a Direct 3D mode with deinterlacing that cannot be switched to.
// --save-as answers a file dialog asking where to save with PATH.
// "cleaning MOVIE OBJECT" opens the video cleaning dialog on the object (INDEX on the first track,
// or TRACK:INDEX) of a movie file, "film MOVIE [tv]" the film effect dialog (on its TV-crop tab);
// the changes reach the controls of the dialog and its pages, --click-tab selects a page, and
// --control-dir writes every visible control ("control ID left top right bottom") to D/ready. Each
// prints "accepted" or "cancelled", the undo steps taken, the film's margins and the object's
// cleaning effects ("object effect ID on|off VALUE") and red-eye regions ("object red-eye region X0 Y0
// X1 Y1"), and saves the movie file (after Cancel as
// well, so that a check sees what Cancel left). The film dialog also prints the play range before
// and after and markers 1 and 2, and with --frame POS OUT.png writes the film's frame at POS as the
// video engine renders it after the dialog. On a display the dialog runs for real and is answered
// by the user or an outside check.
#include "dialogs/EpisodeProperties.h"
#include "dialogs/HardDiskCleaningDlg.h"
#include "dialogs/NewProjectDialog.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "dialogs/RequesterSetup.h"
#include "dialogs/SystemSettingsServices.h"
#include "dialogs/SystemSettingsTemplates.h"

#include "Formate/DiscEncoderDialogs.h"
#include "WOXFader.h"
#include "Formate/ExportModules.h"
#include "Formate/BatchExporter.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/ExportReservoirs.h"
#include "Formate/ExportValueDialogs.h"
#include "Formate/JpegConfigDialog.h"
#include "Formate/ShippedPresets.h"
#include "core/TextHelpers.h"
#include "disc/PlainColourDialog.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "core/ConfiguredDirectories.h"
#include "model/EffectPoints.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/MasterCleaning.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "vfx/VideoCleaningDlg.h"
#include "frames/MediaSubtypes.h"
#include "video/FramePictureFile.h"
#include "video/MediaProjectBuilders.h"
#include "video/PicturePreprocess.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include "win32/png.h"
#include "win32/present.h"
#include "win32/userinject.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Change {
    enum Kind { Set, Check, Select, Press, Fader } kind;
    int id;
    std::string value;
};

struct Options {
    std::string settings, usage, page, capture, controlDir, project;
    std::vector<Change> changes;
    int clickTab = -1;
    enum { Run, Ok, Cancel } action = Run;
    int okCount = 0; // --ok given more than once: the value dialogs get as many OKs
    bool fakeModes = false;
    std::string saveAs; // the answer to a file dialog asking where to save
    std::string framePosition, framePng; // film: the film's frame after the dialog (--frame POS OUT.png)
    // quickconf: the transfer form offering these play-out modes (--play-out MASK), -1 the plain form.
    long long playOutModes = -1;
};

std::string g_usageFile;
// The settings file's folder (empty without --settings).
std::string g_settingsFolder;

// Delivers what is waiting in the queue.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Writes the window's picture when a capture was asked for; false when that failed (said on stderr).
bool CaptureIfAsked(CWnd& window, const std::string& path) {
    if (path.empty() || win32::CaptureWindow(window.GetSafeHwnd(), path))
        return true;
    std::fprintf(stderr, "movanto-dialog: the capture to %s failed\n", path.c_str());
    return false;
}

void WriteUsage(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, g_usageFile.c_str());
}

namespace fakemodes {
DWORD Caps(int mode) {
    if (mode == 0)
        return VMCAPS_ARRANGER_PLAYBACK | VMCAPS_CAPTURE_PREVIEW;
    if (mode == 6)
        return VMCAPS_ARRANGER_PLAYBACK | VMCAPS_DEINTERLACE | VMCAPS_VBI;
    return 0;
}
std::vector<tDeinterlaceModeEntry> Modes(int mode) {
    if (mode != 6)
        return {};
    tDeinterlaceModeEntry e{};
    e.guid.Data1 = 0x42;
    std::snprintf(e.name, sizeof e.name, "Bob");
    return {e};
}
bool Switch(int mode) {
    return mode == 0;
}
const tVideoModeBackend kBackend = [] {
    tVideoModeBackend b{};
    b.capabilities = &Caps;
    b.deinterlaceModes = &Modes;
    b.switchTo = &Switch;
    return b;
}();
} // namespace fakemodes

// Makes one change on the control of the id that find gives; the notification goes to the window
// that handles the control's commands.
bool ApplyChange(const std::function<CWnd*(int)>& find, const std::function<CWnd*(CWnd*)>& target,
                 const Change& c) {
    CWnd* w = find(c.id);
    if (!w) {
        std::fprintf(stderr, "movanto-dialog: no control %d on the dialog's pages\n", c.id);
        return false;
    }
    CWnd* to = target(w);
    switch (c.kind) {
    case Change::Set:
        w->SetWindowText(c.value.c_str());
        break;
    case Change::Check:
        w->SendMessage(BM_SETCHECK, c.value == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
        to->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), reinterpret_cast<LPARAM>(w->GetSafeHwnd()));
        break;
    case Change::Press:
        // As a click: the button takes the focus, then its command goes.
        w->SetFocus();
        to->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), reinterpret_cast<LPARAM>(w->GetSafeHwnd()));
        break;
    case Change::Select:
        w->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(std::atoi(c.value.c_str())), 0);
        to->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(w->GetSafeHwnd()));
        break;
    case Change::Fader: {
        // Moved as the user moves it: the listeners are told, and what they posted arrives.
        auto* fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(w->GetSafeHwnd()));
        if (!fader) {
            std::fprintf(stderr, "movanto-dialog: control %d is no fader\n", c.id);
            return false;
        }
        fader->SetPos(std::atol(c.value.c_str()), false, true);
        Pump();
        break;
    }
    }
    return true;
}

// The first window of the id among the descendants of the window, depth first.
HWND FindDescendant(HWND parent, int id) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == id)
            return child;
        if (HWND below = FindDescendant(child, id))
            return below;
    }
    return nullptr;
}

uint32_t Selector(const std::string& page) {
    if (page.empty() || page == "playback")
        return 0;
    if (page == "folders")
        return 0x01000000u;
    if (page == "options")
        return 0x02000000u;
    if (page == "display")
        return 0xFF000000u | IDD_SETTINGS_DISPLAY;
    return 0xFF000000u | (static_cast<uint32_t>(std::strtoul(page.c_str(), nullptr, 0)) & 0xFFFFu);
}

void WriteReady(CDialog& d, CWOX_TabCtrl* tabs, const std::string& dir) {
    std::ofstream ready(dir + "/ready.tmp");
    for (int i = 0; tabs && tabs->GetSafeHwnd() && i < tabs->GetItemCount(); ++i) {
        CRect r;
        tabs->GetItemRect(i, &r);
        tabs->ClientToScreen(&r);
        ready << "tab " << i << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    }
    CRect w;
    d.GetWindowRect(&w);
    ready << "window " << w.left << " " << w.top << " " << w.right << " " << w.bottom << "\n";
    ready.close();
    std::filesystem::rename(dir + "/ready.tmp", dir + "/ready");
}

// Shows the created dialog and makes the changes, the tab click, the capture and the outside
// checks' exchange of the options; 0, else 1 (capture failed) or 2 (a control missing).
int Drive(CDialog& dialog, CWOX_TabCtrl* tabs, const std::function<CWnd*(int)>& find,
          const std::function<CWnd*(CWnd*)>& target, const Options& o) {
    int result = 0;
    if (!(dialog.GetStyle() & WS_CHILD))
        dialog.CenterWindow(); // opened as the program opens it: centred (the stand-in owner is hidden)
    dialog.ShowWindow(SW_SHOW);
    Pump();
    for (const Change& c : o.changes)
        if (!ApplyChange(find, target, c))
            result = 2;
    if (o.clickTab >= 0 && tabs && tabs->GetSafeHwnd()) {
        // A click of the mouse on the tab, as a user's.
        CRect r;
        tabs->GetItemRect(o.clickTab, &r);
        win32::InjectClick(tabs->GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
    }
    Pump();
    if (!CaptureIfAsked(dialog, o.capture))
        result = 1;
    if (!o.controlDir.empty()) {
        namespace fs = std::filesystem;
        fs::create_directories(o.controlDir);
        WriteReady(dialog, tabs, o.controlDir);
        while (!fs::exists(o.controlDir + "/quit")) {
            Pump();
            if (fs::exists(o.controlDir + "/capture-request")) {
                fs::remove(o.controlDir + "/capture-request");
                Pump();
                win32::CaptureWindow(dialog.GetSafeHwnd(), o.controlDir + "/capture.png");
                std::ofstream(o.controlDir + "/captured") << "1\n";
            }
            Sleep(20);
        }
    }
    return result;
}

// The program settings dialog.
int RunSettings(const Options& o) {
    TSystemSettings* program = GetProgramSystemSettings();
    const TSystemSettings before = *program;
    CWnd owner;
    owner.CreateEx(0, nullptr, "Movanto", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    SetMainFrameHwnd(owner.GetSafeHwnd());
    {
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(Selector(o.page)), program, nullptr, &owner);
        if (o.action == Options::Run && o.controlDir.empty() && o.capture.empty() && o.changes.empty()) {
            if (dialog.DoModal() == IDOK && dialog.WasAccepted()) {
                ApplySystemSettingsAfterOK(dialog, before);
                std::printf("accepted\n");
            } else {
                std::printf("cancelled\n");
            }
            SetMainFrameHwnd(nullptr);
            owner.DestroyWindow();
            return 0;
        }
        if (!dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner)) {
            std::fprintf(stderr, "movanto-dialog: the settings dialog could not be created\n");
            return 1;
        }
        int result = Drive(
            dialog, dialog.GetSafeHwnd() ? &dialog.GetTabCtrl() : nullptr,
            [&dialog](int id) { return dialog.FindControl(id); },
            [&dialog](CWnd*) -> CWnd* { return &dialog; }, o);
        if (o.action == Options::Ok) {
            dialog.OnOK();
            if (dialog.WasAccepted()) {
                ApplySystemSettingsAfterOK(dialog, before);
                std::printf("accepted\n");
            } else {
                std::printf("refused\n");
                result = result ? result : 1;
            }
        } else {
            std::printf("cancelled\n");
        }
        dialog.DestroyWindow();
        SetMainFrameHwnd(nullptr);
        owner.DestroyWindow();
        return result;
    }
}

// An arrangement for the dialogs that edit one, made as a new project is, in the settings file's
// folder (else the current one); gone with the sample base when the tool ends.
class ToolArrangement {
public:
    ToolArrangement() {
        if (InitSampleBase() != 1)
            return;
        m_base = true;
        const std::string folder =
            g_settingsFolder.empty() ? std::filesystem::current_path().string() : g_settingsFolder;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        m_arrangement = NewProjekt(&d, NP_NO_MASTER);
        if (m_arrangement)
            SetCurrentArrangement(m_arrangement);
    }
    ~ToolArrangement() {
        if (m_arrangement) {
            SetCurrentArrangement(nullptr);
            DeleteProjekt(m_arrangement);
        }
        if (m_base)
            FreeSampleBase();
    }
    ToolArrangement(const ToolArrangement&) = delete;
    ToolArrangement& operator=(const ToolArrangement&) = delete;
    ProjektInfo* get() const { return m_arrangement; }

private:
    bool m_base = false;
    ProjektInfo* m_arrangement = nullptr;
};

bool Interactive(const Options& o) {
    return o.action == Options::Run && o.controlDir.empty() && o.capture.empty() && o.changes.empty();
}

// The modeless form of a project dialog: created on an owner standing in for the main window,
// driven, and at --ok pressed; accepted when OK ended it (it is hidden then), refused when it stays.
template <class Dialog>
int RunProjectDialog(Dialog& dialog, UINT templateId, CWOX_TabCtrl* tabs, const Options& o,
                     const std::function<void()>& accepted) {
    CWnd owner;
    owner.CreateEx(0, nullptr, "Movanto", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    SetMainFrameHwnd(owner.GetSafeHwnd());
    int result = 1;
    if (!dialog.CreateModeless(templateId, &owner)) {
        std::fprintf(stderr, "movanto-dialog: dialog %u could not be created\n", templateId);
    } else {
        const HWND root = dialog.GetSafeHwnd();
        result = Drive(
            dialog, tabs, [root](int id) { return CWnd::FromHandle(FindDescendant(root, id)); },
            [](CWnd* control) { return control->GetParent(); }, o);
        if (o.action == Options::Ok) {
            dialog.OnOK();
            if (!::IsWindowVisible(root)) {
                std::printf("accepted\n");
                accepted();
            } else {
                std::printf("refused\n");
                result = result ? result : 1;
            }
        } else {
            std::printf("cancelled\n");
        }
        dialog.DestroyWindow();
    }
    SetMainFrameHwnd(nullptr);
    owner.DestroyWindow();
    return result;
}

// The new-project dialog: what OK took is in the settings file.
int RunNewProject(const Options& o) {
    ToolArrangement arrangement;
    NewProjectRequest request;
    InitNewProjectRequest(&request);
    if (Interactive(o)) {
        const int outcome = ShowNewProjectDialog(&request);
        std::printf("%s\n", outcome == 1 ? "new" : outcome == -1 ? request.path : "cancelled");
        return 0;
    }
    char result[MAX_PATH] = {};
    std::snprintf(result, sizeof result, "%s", " ----- ");
    CNewProjDefSetDlg dialog(result, &request, nullptr);
    return RunProjectDialog(dialog, IDD_NEW_PROJECT, nullptr, o, [] {});
}

// The project properties of a new arrangement (PAGE: the start tab; "arrangement" shows the
// arrangement page alone); OK prints the arrangement's name and track count.
int RunProjectProperties(const Options& o) {
    ToolArrangement arrangement;
    ProjektInfo* a = arrangement.get();
    if (!a) {
        std::fprintf(stderr, "movanto-dialog: no arrangement could be made\n");
        return 1;
    }
    const int mode = o.page == "arrangement" ? 2 : 1;
    const BYTE startTab = mode == 1 ? static_cast<BYTE>(std::atoi(o.page.c_str())) : 0;
    auto report = [a] { std::printf("arrangement %s %d\n", a->pi_FileName, a->pi_SampleInfoList.count); };
    if (Interactive(o)) {
        std::printf("%s\n",
                    ShowProjectPropertiesDialog(a, startTab, mode) == IDOK ? "accepted" : "cancelled");
        report();
        return 0;
    }
    ProjectPropertiesDlg dialog(nullptr, a->pi_FileName, a->pi_DirName, startTab, mode);
    FillArrangementPage(dialog.ArrangementPage(), a);
    dialog.ArrangementPage().SetArrangement(a);
    dialog.InformationPage().SetArrangement(a);
    return RunProjectDialog(dialog, IDD_PROJECT_PROPERTIES, &dialog.Tabs(), o, [&] {
        ApplyArrangementPage(a, dialog.ArrangementPage(), mode);
        report();
    });
}

// The movie properties of a new arrangement; OK prints the movie's name and date value.
int RunMovieProperties(const Options& o) {
    ToolArrangement arrangement;
    ProjektInfo* a = arrangement.get();
    if (!a) {
        std::fprintf(stderr, "movanto-dialog: no arrangement could be made\n");
        return 1;
    }
    auto report = [a] {
        std::printf("movie %s %lld\n", a->pi_FileName, static_cast<long long>(a->pi_DateBlock.pdb_Value));
    };
    if (Interactive(o)) {
        std::printf("%s\n", ShowMovieProperties(a, 1) ? "accepted" : "cancelled");
        report();
        return 0;
    }
    CEpisodeProperties dialog(IDD_EPISODE_PROPERTIES, a, nullptr);
    return RunProjectDialog(dialog, IDD_EPISODE_PROPERTIES, nullptr, o, report);
}

// The deletion assistant: driven by --check and --press, each search it starts run to its end.
int RunCleaner(const Options& o) {
    // The working folders the settings file names (the others keep their defaults).
    size_t kinds = 0;
    const TConfiguredDirectoryKey* keys = GetConfiguredDirectoryKeys(&kinds);
    for (size_t i = 0; i < kinds && !o.settings.empty(); ++i) {
        char folder[MAX_PATH] = {};
        GetPrivateProfileStringA(keys[i].section, keys[i].key, "", folder, MAX_PATH, o.settings.c_str());
        if (folder[0])
            SetConfiguredDirectory(keys[i].kind, nullptr, folder, 0);
    }
    CWnd owner;
    owner.CreateEx(0, nullptr, "Movanto", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    SetMainFrameHwnd(owner.GetSafeHwnd());
    int result = 0;
    if (Interactive(o)) {
        std::printf("%s\n", RunHardDiskCleaningWizard() == IDOK ? "closed" : "cancelled");
    } else {
        CHardDiskCleaningDlg dialog(&owner);
        if (!dialog.CreateModeless(IDD_HDC_WIZARD, &owner)) {
            std::fprintf(stderr, "movanto-dialog: the deletion assistant could not be created\n");
            result = 1;
        } else {
            auto settle = [&dialog] {
                for (int i = 0; i < 60000 && (dialog.Cleaner().IsSearching() ||
                                              dialog.GetCurrentPageIndex() == HDC_PAGE_SEARCH) &&
                                ::IsWindowVisible(dialog.GetSafeHwnd());
                     ++i) {
                    Pump();
                    Sleep(1);
                }
                Pump();
            };
            dialog.CenterWindow(); // the stand-in owner is hidden: on the screen
            dialog.ShowWindow(SW_SHOW);
            Pump();
            for (const Change& c : o.changes) {
                if (!ApplyChange([&dialog](int id) { return dialog.FindControl(id); },
                                 [&dialog](CWnd*) -> CWnd* { return &dialog; }, c))
                    result = 2;
                settle();
            }
            if (!CaptureIfAsked(dialog, o.capture))
                result = 1;
            if (!o.controlDir.empty()) {
                namespace fs = std::filesystem;
                fs::create_directories(o.controlDir);
                {
                    std::ofstream ready(o.controlDir + "/ready.tmp");
                    for (int id : {IDC_HDC_MODE_CHOSEN, IDC_HDC_MODE_SEARCH, IDC_HDC_NEXT, IDC_HDC_BACK, IDCANCEL,
                                   IDC_HDC_SELECT_ALL, IDC_HDC_SELECT_NONE, IDC_HDC_REFRESH}) {
                        CWnd* w = dialog.FindControl(id);
                        if (!w)
                            continue;
                        CRect r;
                        w->GetWindowRect(&r);
                        ready << "control " << id << " " << r.left << " " << r.top << " " << r.right << " "
                              << r.bottom << "\n";
                    }
                }
                fs::rename(o.controlDir + "/ready.tmp", o.controlDir + "/ready");
                while (!fs::exists(o.controlDir + "/quit") && ::IsWindowVisible(dialog.GetSafeHwnd())) {
                    Pump();
                    if (fs::exists(o.controlDir + "/capture-request")) {
                        fs::remove(o.controlDir + "/capture-request");
                        Pump();
                        win32::CaptureWindow(dialog.GetSafeHwnd(), o.controlDir + "/capture.png");
                        std::ofstream(o.controlDir + "/captured")
                            << dialog.GetCurrentPageIndex() << " " << dialog.Settings().mode << "\n";
                    }
                    Sleep(20);
                }
            }
            if (o.action == Options::Ok && ::IsWindowVisible(dialog.GetSafeHwnd()))
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HDC_NEXT, BN_CLICKED), 0);
            std::printf("page %d\n", dialog.GetCurrentPageIndex());
            if (dialog.DeletionRan())
                std::printf("%s\n", dialog.GetStayedFiles().empty() ? "closed" : "stayed");
            for (const std::string& s : dialog.GetStayedFiles())
                std::printf("stayed %s\n", s.c_str());
            dialog.DestroyWindow();
        }
    }
    SetMainFrameHwnd(nullptr);
    owner.DestroyWindow();
    return result;
}

// ---- The video cleaning and film effect dialogs on a movie file ----

// Frees the movie and the media projects it loaded when the dialog's run ends, whichever way.
struct MovieClosing {
    MovieClosing() = default;
    MovieClosing(const MovieClosing&) = delete;
    MovieClosing& operator=(const MovieClosing&) = delete;
    ~MovieClosing() { DeleteAllProjekts(); }
};

// The sample memory and the loader and import services, as the program sets them up.
bool StartMovieServices() {
    if (!SampleBase && !InitSampleBase())
        return false;
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    return true;
}

// A movie file loaded as the program loads it, its media through the import modules' readers.
ProjektInfo* LoadMovie(const std::string& path) {
    if (!StartMovieServices())
        return nullptr;
    ProjektInfo* p = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    return p && p->pi_Type == PI_TYPE_ARRANGEMENT ? p : nullptr;
}

// "TRACK:INDEX" or "INDEX" (on the first track).
PlayListEntry* ObjectOfArgument(ProjektInfo* p, const std::string& text) {
    const size_t colon = text.find(':');
    const int track = colon == std::string::npos ? 0 : std::atoi(text.substr(0, colon).c_str());
    int index = std::atoi(colon == std::string::npos ? text.c_str() : text.c_str() + colon + 1);
    SampleInfo* t = modelwalk::FirstTrack(p);
    for (int i = 0; t && i < track; ++i)
        t = modelwalk::NextTrack(t);
    PlayListEntry* o = t ? modelwalk::FirstObject(t) : nullptr;
    while (o && index-- > 0)
        o = modelwalk::NextObject(o);
    return o;
}

void PrintCleaning(const char* what, const PlayListEntry* o) {
    if (!o)
        return;
    for (EffectParamId id : {RFX_BRIGHTNESS, RFX_SATURATION, RFX_CONTRAST, RFX_BLUR, RFX_SHARPEN, RFX_RED, RFX_GREEN,
                             RFX_BLUE, FX_SEL_BLUR, FX_GAMMA_TYPE, FX_BRIGHT_GAMMA, FX_ANTIFLIMMER, RFX_ANTI_CROPPING,
                             FX_COLOR_COMPRESSION, FX_RED_EYE_FILTER, FX_WHITE_BALANCE})
        std::printf("%s effect %d %s %d\n", what, id, cleaning::IsEffectOn(o, id) ? "on" : "off",
                    LoadEffectValue(o, id));
    // The red-eye regions, fractions of the source picture (kept in memory only).
    if (const RedEyeRegionList* list = GetObjectRedEyeRegionList(); list && list->copy) {
        RedEyeRegion regions[16];
        const int32_t n = std::min(list->copy(o, regions, 16), 16);
        for (int32_t i = 0; i < n; ++i)
            std::printf("%s red-eye region %.9f %.9f %.9f %.9f\n", what, regions[i][0], regions[i][1], regions[i][2],
                        regions[i][3]);
    }
}

// Makes the changes, tells the outside checks where the controls are, and ends the dialog as
// asked (headless: the answer ends it).
void ActOnCleaningDialog(CVideoCleaningDlg& d, const Options& o) {
    auto find = [&d](int id) { return CWnd::FromHandle(FindDescendant(d.GetSafeHwnd(), id)); };
    auto target = [](CWnd* w) { return w->GetParent(); };
    for (const Change& c : o.changes)
        ApplyChange([&](int id) { return FindDescendant(d.GetSafeHwnd(), id) ? find(id) : nullptr; }, target, c);
    if (o.clickTab >= 0 && d.Tabs().GetSafeHwnd()) {
        d.Tabs().SetCurSel(o.clickTab);
        d.OnTabChanged();
    }
    if (!o.capture.empty()) {
        // Headless the modal run has not shown the dialog yet: shown and painted for the picture.
        d.ShowWindow(SW_SHOW);
        d.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    Pump();
    CaptureIfAsked(d, o.capture);
    if (o.controlDir.empty())
        return;
    namespace fs = std::filesystem;
    fs::create_directories(o.controlDir);
    std::ofstream ready(o.controlDir + "/ready.tmp");
    // Every control of the dialog and of its visible page, in screen coordinates.
    std::function<void(HWND)> walk = [&](HWND parent) {
        for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            if (!(::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE))
                continue;
            RECT r;
            ::GetWindowRect(c, &r);
            ready << "control " << ::GetDlgCtrlID(c) << " " << r.left << " " << r.top << " " << r.right << " "
                  << r.bottom << "\n";
            walk(c);
        }
    };
    walk(d.GetSafeHwnd());
    ready.close();
    fs::rename(o.controlDir + "/ready.tmp", o.controlDir + "/ready");
}

// The tool's dialogs act once they are on the screen.
constexpr UINT_PTR kActTimer = 94;
constexpr UINT kActDelayMs = 300;

// A dialog of the tool: acts once it is shown.
template <class Dialog> class ToolDialog : public Dialog {
public:
    explicit ToolDialog(const Options& o) : m_options(o) {}
    BOOL OnInitDialog() override {
        const BOOL r = Dialog::OnInitDialog();
        this->SetTimer(kActTimer, kActDelayMs, nullptr);
        return r;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TIMER && wParam == kActTimer) {
            this->KillTimer(kActTimer);
            ActOnCleaningDialog(*this, m_options);
            if (m_options.action != Options::Run)
                this->PostMessage(WM_COMMAND, m_options.action == Options::Ok ? IDOK : IDCANCEL);
            return 0;
        }
        return Dialog::WindowProc(message, wParam, lParam);
    }

private:
    const Options& m_options;
};

// Runs the dialog: headless, the answer hook acts and answers. On a display the dialogs run for
// real (the dialog acts on its timer and is answered by the user or an outside check); only
// requesters without a window are answered.
template <class Dialog> INT_PTR RunToolDialog(ToolDialog<Dialog>& dialog, const Options& o) {
    const bool onDisplay = win32::GetPresenterMode() == win32::PresenterMode::Display;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.buttons.empty() ? IDOK : 1;
        if (onDisplay)
            return 0;
        ActOnCleaningDialog(dialog, o);
        return o.action == Options::Cancel ? IDCANCEL : IDOK;
    });
    const INT_PTR answer = dialog.DoModal();
    win32::SetAnswerHook({});
    return answer;
}

int EndCleaning(ProjektInfo* p, const std::string& path, INT_PTR answer, int undoBefore, const PlayListEntry* o) {
    std::printf("%s\n", answer == IDOK ? "accepted" : "cancelled");
    std::printf("undo steps %d\n", p->pi_UndoPIList.count - undoBefore);
    std::printf("margins %d %d %d %d crop %d\n", p->pi_AntiCropMargins[0], p->pi_AntiCropMargins[1],
                p->pi_AntiCropMargins[2], p->pi_AntiCropMargins[3], p->pi_AntiCropOn);
    PrintCleaning("object", o);
    // Saved after Cancel too: what Cancel left is what the file shows.
    if (SaveProjektFile(p, path.c_str(), 1, 0) != 1) {
        std::fprintf(stderr, "movanto-dialog: %s could not be saved\n", path.c_str());
        return 1;
    }
    return 0;
}

// The cleaning dialog for one object of the movie; OK saves the movie.
int RunCleaning(const Options& o) {
    const MovieClosing closing;
    ProjektInfo* p = LoadMovie(o.project);
    if (!p) {
        std::fprintf(stderr, "movanto-dialog: %s: not a movie file that can be read\n", o.project.c_str());
        return 1;
    }
    PlayListEntry* object = ObjectOfArgument(p, o.page);
    if (!object) {
        std::fprintf(stderr, "movanto-dialog: %s: no such object\n", o.page.c_str());
        return 1;
    }
    object->ple_Flags |= PLE_SELECTED;
    if (!modelwalk::IsKind(object, VC_KIND_MASK)) {
        ShowVideoCleaningDialog(p, object); // tells the user why not
        std::printf("refused\n");
        return 1;
    }
    // The movie as loaded is the first undo step.
    if (!p->pi_UndoPIList.count)
        PushUndoProjekt(p);
    const int undoBefore = p->pi_UndoPIList.count;
    ToolDialog<CVideoCleaningDlg> dialog(o);
    if (!dialog.InitPrevNext(p, object, VC_KIND_MASK, PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, nullptr))
        return 1;
    const INT_PTR answer = RunToolDialog(dialog, o);
    // The undo copies of the run may stand for the objects now: the current object again.
    return EndCleaning(p, o.project, answer, undoBefore, ObjectOfArgument(p, o.page));
}

// The film effect dialog of the movie, on its TV-crop tab with "tv"; OK saves the movie.
int RunFilm(const Options& o) {
    const MovieClosing closing;
    ProjektInfo* p = LoadMovie(o.project);
    if (!p) {
        std::fprintf(stderr, "movanto-dialog: %s: not a movie file that can be read\n", o.project.c_str());
        return 1;
    }
    PlayListEntry* master = EnsureMasterCleaningObject(p);
    if (!master) {
        std::fprintf(stderr, "movanto-dialog: the film's master object could not be made\n");
        return 1;
    }
    std::printf("range before %d %d\n", p->RangeInfo.ri_Left, p->RangeInfo.ri_Right);
    const int undoBefore = p->pi_UndoPIList.count;
    ToolDialog<CMasterCleaningDlg> dialog(o);
    dialog.SetFilm(p, master);
    dialog.InitPrevNext(p, master, VC_KIND_MASK, 0, nullptr);
    dialog.SetStartPage(o.page == "tv" ? 3 : 0);
    PlayListEntry copy;
    cleaning::SnapshotCleaningSettings(&copy, master);
    const INT_PTR answer = RunToolDialog(dialog, o);
    if (answer != IDOK)
        cleaning::CopyCleaningSettings(master, &copy);
    std::printf("range %d %d\n", p->RangeInfo.ri_Left, p->RangeInfo.ri_Right);
    for (int i = 1; i <= 2; ++i) {
        if (const MarkerListEntry* m = FindCursorEntry(p, i, nullptr))
            std::printf("marker %d %d\n", i, m->mle_StartSample);
        else
            std::printf("marker %d none\n", i);
    }
    // The film's picture after the dialog: the margins and crop switch live in the open film only
    // (the movie file keeps neither).
    std::string why;
    if (!o.framePng.empty() && !WriteArrangementFramePng(p, std::atoi(o.framePosition.c_str()), o.framePng, &why)) {
        std::fprintf(stderr, "movanto-dialog: the film's frame at %s: %s\n", o.framePosition.c_str(), why.c_str());
        return 1;
    }
    return EndCleaning(p, o.project, answer, undoBefore, master);
}

// The window of a modal dialog the answer hook was asked about, shown and with the changes made
// and the capture written; null (result 1) when it cannot be found.
HWND PrepareModalDialog(const win32::Question& q, const Options& o, int* result) {
    HWND dlg = ::FindWindowA(nullptr, q.caption.c_str());
    if (!dlg) {
        std::fprintf(stderr, "movanto-dialog: no window \"%s\"\n", q.caption.c_str());
        *result = 1;
        return nullptr;
    }
    ::ShowWindow(dlg, SW_SHOW);
    CWnd* window = CWnd::FromHandle(dlg);
    for (const Change& c : o.changes)
        if (!ApplyChange([window](int id) { return window->GetDlgItem(id); }, [window](CWnd*) { return window; },
                         c))
            *result = 1;
    if (!CaptureIfAsked(*window, o.capture))
        *result = 1;
    if (!o.controlDir.empty()) {
        // Where the controls are, from the window's top left corner (the same dialog on an X
        // server is clicked there), with the selected item of a combo box and how many it lists.
        std::filesystem::create_directories(o.controlDir);
        std::ofstream list(o.controlDir + "/controls");
        RECT w;
        ::GetWindowRect(dlg, &w);
        for (HWND c = ::GetWindow(dlg, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            ::GetWindowRect(c, &r);
            list << "control " << ::GetDlgCtrlID(c) << " " << r.left - w.left << " " << r.top - w.top << " "
                 << r.right - w.left << " " << r.bottom - w.top;
            char kind[32] = "";
            ::GetClassNameA(c, kind, sizeof kind);
            if (strcasecmp(kind, "ComboBox") == 0) {
                const LRESULT count = ::SendMessageA(c, CB_GETCOUNT, 0, 0);
                list << " selected " << ::SendMessageA(c, CB_GETCURSEL, 0, 0) << " items " << count;
                // The texts of its items, one a line, in a file of the combo box's own.
                std::ofstream items(o.controlDir + "/combo-" + std::to_string(::GetDlgCtrlID(c)));
                for (LRESULT i = 0; i < count; ++i) {
                    std::string text(std::max<LRESULT>(::SendMessageA(c, CB_GETLBTEXTLEN, i, 0), 0) + 1, '\0');
                    text.resize(std::max<LRESULT>(::SendMessageA(c, CB_GETLBTEXT, i, LPARAM(text.data())), 0));
                    items << text << "\n";
                }
            }
            list << "\n";
        }
    }
    return dlg;
}

// Unless interactive, the answer hook shows the modal dialog with the changes made and the capture
// written, and ends it with OK (pressing the button when pressOk) or Annuler as asked; the hook
// it replaced (none when interactive) is returned for SetAnswerHook afterwards.
win32::AnswerHook InstallModalAnswerHook(const Options& o, int* result, bool pressOk) {
    if (Interactive(o))
        return {};
    return win32::SetAnswerHook([&o, result, pressOk](const win32::Question& q) {
        if (q.kind == "SaveFileName" && !o.saveAs.empty() && q.pathAnswer) {
            *q.pathAnswer = o.saveAs;
            return int(IDOK);
        }
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        HWND dlg = PrepareModalDialog(q, o, result);
        if (!dlg || o.action != Options::Ok)
            return int(IDCANCEL);
        if (!pressOk)
            return int(IDOK);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    });
}

// The export value dialogs ("framerate", "aspect", "resolution", "samplerate"): PAGE is the value
// to start from ("25", "16:9", "720x576", "44100"). Interactive, they run until closed; else the
// changes are made once the dialog is shown, --capture writes it, and each --ok presses OK once:
// after an OK that leaves it open the edits are printed ("shown TEXT"). The end prints
// "accepted VALUE", or "cancelled" (--cancel, or OKs that left it open, which exits 1).
int RunValueDialog(const Options& o, const char* kind) {
    const std::string k = kind;
    int result = 0;
    auto printEdits = [&](HWND dlg) {
        if (k == "resolution") {
            char w[32] = "", h[32] = "";
            ::GetDlgItemTextA(dlg, IDC_EXPORT_WIDTH_EDIT, w, sizeof w);
            ::GetDlgItemTextA(dlg, IDC_EXPORT_HEIGHT_EDIT, h, sizeof h);
            std::printf("shown %sx%s\n", w, h);
        } else {
            char text[64] = "";
            ::GetDlgItemTextA(dlg, IDC_EXPORT_VALUE_EDIT, text, sizeof text);
            std::printf("shown %s\n", text);
        }
    };
    win32::AnswerHook previous;
    if (!Interactive(o))
        previous = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            HWND dlg = PrepareModalDialog(q, o, &result);
            if (!dlg)
                return int(IDCANCEL);
            if (o.action == Options::Cancel)
                return int(IDCANCEL);
            for (int i = 0; i < o.okCount; ++i) {
                ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                if (!::IsWindowVisible(dlg))
                    return 0;
                printEdits(dlg);
            }
            if (o.okCount > 0)
                result = 1;
            return int(IDCANCEL);
        });
    INT_PTR answer = IDCANCEL;
    std::string value;
    if (k == "framerate" || k == "aspect") {
        double v = k == "framerate" ? (o.page.empty() ? 25.0 : ParseExportNumber(o.page.c_str()))
                                    : (o.page.empty() ? 4.0 / 3.0 : ParseRatioText(o.page.c_str()));
        if (k == "framerate") {
            CExportQuickConfFrameRateDlg dialog;
            answer = dialog.EditValue(&v);
            value = FormatExportNumber(v);
        } else {
            CExportQuickConfAspectRatioDlg dialog;
            answer = dialog.EditValue(&v);
            value = CExportReservoirAspectRatio::Format(v);
        }
    } else if (k == "resolution") {
        int32_t w = 720, h = 576;
        if (!o.page.empty() && std::sscanf(o.page.c_str(), "%dx%d", &w, &h) != 2)
            return 2;
        CExportQuickConfResDlg dialog;
        answer = dialog.EditValue(&w, &h);
        value = CExportReservoirResolution::Format(w, h);
    } else {
        uint32_t rate = o.page.empty() ? 44100u : CExportReservoirSampleRate::Parse(o.page.c_str());
        CExportQuickConfSampleRateDlg dialog;
        answer = dialog.EditValue(&rate);
        value = CExportReservoirSampleRate::Format(rate);
    }
    if (!Interactive(o))
        win32::SetAnswerHook(previous);
    if (answer == IDOK) {
        std::printf("accepted %s\n", value.c_str());
    } else if (answer == IDCANCEL) {
        std::printf("cancelled\n");
    } else {
        std::fprintf(stderr, "movanto-dialog: the %s dialog could not open\n", kind);
        result = 1;
    }
    return result;
}

// "jpegconf": the JPEG-frame writer's settings dialog over the writer's defaults (PAGE "capture"
// shows the recording corrections as the capture settings do). The changes are made once it is
// shown, --capture writes it, --ok presses OK; the end prints the settings ("settings WxH RATE
// ASPECT quality Q content C channels N rate R corrections K"), or "cancelled".
int RunJpegConf(const Options& o) {
    IWOXVideoExport* writer = CreateJpegVideoExport();
    IWOXStatus* status = nullptr;
    if (!writer || FAILED(writer->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)))) {
        std::fprintf(stderr, "movanto-dialog: the JPEG-frame writer is not available\n");
        return 1;
    }
    JpegExportSettings s{};
    int64_t size = sizeof s;
    status->GetStatus(&s, &size, 0);
    status->Release();
    writer->Release();
    JpegConfigControlState state = DefaultJpegConfigControlState();
    if (o.page != "capture") {
        JpegConfigStateByte(state, kJpegStateJitter) = 2;
        JpegConfigStateByte(state, kJpegStateSampleCorrection) = 2;
    }
    int result = 0;
    win32::AnswerHook previous;
    if (!Interactive(o))
        previous = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            if (!PrepareModalDialog(q, o, &result))
                return int(IDCANCEL);
            return o.action == Options::Ok ? int(IDOK) : int(IDCANCEL);
        });
    CExportJpegConfigDlg dialog;
    const INT_PTR answer = dialog.EditSettings(&s, &state);
    if (!Interactive(o))
        win32::SetAnswerHook(previous);
    if (answer == IDOK) {
        const WAVEFORMATEX f = JpegSettingsWaveFormat(s);
        std::printf("settings %dx%d %s %s quality %d content %d channels %u rate %u corrections %u\n", s.jes_Width,
                    s.jes_Height, FormatExportNumber(s.jes_FrameRate).c_str(),
                    CExportReservoirAspectRatio::Format(s.jes_AspectRatio).c_str(), s.jes_Quality, s.jes_Content,
                    unsigned(f.nChannels), unsigned(f.nSamplesPerSec), unsigned(s.jes_Corrections));
    } else {
        std::printf("cancelled\n");
    }
    return result;
}

// "quickconf [woxv|wav|dv]": the quick export configuration over a built-in writer at its
// defaults (default woxv), the target proposed in the settings file's folder; with --play-out
// MASK the form that asks what happens with the written file, offering the modes of MASK. The
// changes are made once it is shown, --capture writes it, --ok presses OK; the end prints
// "accepted TARGET", the writer's state block as hex ("status HEX"), "antiflicker 0|1" and, on
// the transfer form, "playout MODE FOLDER", or "cancelled".
int RunQuickConf(const Options& o) {
    const std::string kindName = o.page.empty() ? "woxv" : o.page;
    const ShippedPresetKind* kind = FindShippedPresetKind(kindName.c_str());
    IWOXVideoExport* writer = kind ? CreateShippedPresetExporter(*kind) : nullptr;
    if (!writer) {
        std::fprintf(stderr, "movanto-dialog: quickconf: no writer %s\n", kindName.c_str());
        return 2;
    }
    QuickConfData data;
    data.exporter = writer;
    data.exporterFlags = kind->subType;
    const std::string folder = g_settingsFolder.empty() ? std::filesystem::current_path().string() : g_settingsFolder;
    std::snprintf(data.target, sizeof data.target, "%s/export", folder.c_str());
    const bool transfer = o.playOutModes >= 0;
    if (transfer)
        data.allowedPlayOutModes = uint32_t(o.playOutModes);
    int result = 0;
    const win32::AnswerHook previous = InstallModalAnswerHook(o, &result, false);
    CExportQuickConfDlg dialog(nullptr, transfer ? IDD_EXPORT_QUICK_CONF_TRANSFER : IDD_EXPORT_QUICK_CONF);
    const HRESULT hr = dialog.Show(&data);
    if (!Interactive(o))
        win32::SetAnswerHook(previous);
    if (hr == S_OK) {
        std::vector<uint8_t> block;
        GetExporterStatusBlock(writer, &block, kind->subType);
        std::string hex;
        char two[3];
        for (uint8_t b : block) {
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        std::printf("accepted %s\nstatus %s\nantiflicker %u\n", data.target, hex.c_str(), unsigned(data.antiFlicker));
        if (transfer)
            std::printf("playout %d %s\n", int(data.playOutMode), data.playOutFolder);
    } else {
        std::printf("cancelled\n");
    }
    writer->Release();
    return FAILED(hr) ? 1 : result;
}

// "batch [FILE.bcf]": the batch conversion dialog over the batch of the file (empty without one).
// The changes are made once it is shown, --capture writes it, --ok presses "Démarrer l'édition";
// the end prints "accepted", one line per item and "shutdown N", or "cancelled". Nothing is
// exported.
int RunBatch(const Options& o) {
    if (!StartMovieServices())
        return 1;
    MovieClosing closing;
    CBatchExporter batch;
    if (!o.page.empty() && batch.LoadBatchFile(std::filesystem::absolute(o.page).string().c_str()) < 0) {
        std::fprintf(stderr, "movanto-dialog: batch: %s cannot be read\n", o.page.c_str());
        return 2;
    }
    int result = 0;
    const win32::AnswerHook previous = InstallModalAnswerHook(o, &result, false);
    const HRESULT hr = batch.ShowConfigDialog();
    if (!Interactive(o))
        win32::SetAnswerHook(previous);
    if (hr == S_OK) {
        std::printf("accepted\n");
        for (const SBatchConfig& item : batch.Items())
            std::printf("%s\n", batch.FormatItemLine(item, false, false).c_str());
        std::printf("shutdown %d\n", static_cast<int>(batch.shutdownMode));
    } else {
        std::printf("cancelled\n");
    }
    return result;
}

// "burnmpeg [dvd|vcd|svcd|minidvd]" and "burnwm": the disc encoder dialogs over the MPEG module's
// and the H.264 module's exporter (the caption the disc host gives that encoder). The end prints
// "accepted" or "cancelled" and the exporter's state block as hex ("status HEX").
int RunBurnDialog(const Options& o, bool mpeg) {
    IWOXVideoExport* exporter = mpeg ? CreateWoxMcmpegExporter() : CreateWoxMpeg4Exporter();
    if (!exporter) {
        std::fprintf(stderr, "movanto-dialog: the encoder module is not available\n");
        return 1;
    }
    int32_t discType = mpeg ? 0 : 13;
    if (mpeg && !o.page.empty()) {
        const char* kinds[] = {"dvd", "vcd", "svcd", "minidvd"};
        const int32_t types[] = {0, 1, 2, 3};
        discType = -1;
        for (size_t i = 0; i < std::size(kinds); ++i)
            if (o.page == kinds[i])
                discType = types[i];
        if (discType < 0) {
            exporter->Release();
            std::fprintf(stderr, "movanto-dialog: burnmpeg: dvd, vcd, svcd or minidvd, not %s\n", o.page.c_str());
            return 2;
        }
    }
    int result = 0;
    // OK writes the dialog's values into the exporter: the button is pressed.
    const win32::AnswerHook previous = InstallModalAnswerHook(o, &result, true);
    INT_PTR answer = 0;
    uint8_t options[8] = {8, 0, 0, 0, 0, 0, 0, 0};
    if (mpeg) {
        CZezaBurnConfigDlg dialog;
        answer = dialog.RunModal(exporter, discType, options, 0);
    } else {
        CZezaBurnWm2Dlg dialog;
        PrepareBurnWmDialog(&dialog, exporter, discType);
        answer = dialog.RunModal(exporter, discType, nullptr, 0);
    }
    if (!Interactive(o))
        win32::SetAnswerHook(previous);
    std::vector<uint8_t> block;
    GetExporterStatusBlock(exporter, &block, 0);
    std::string hex;
    char two[3];
    for (uint8_t b : block) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    std::printf("%s\nstatus %s\n", answer == IDOK ? "accepted" : "cancelled", hex.c_str());
    exporter->Release();
    return result;
}
int RunBurnMpeg(const Options& o) {
    return RunBurnDialog(o, true);
}
int RunBurnWm(const Options& o) {
    return RunBurnDialog(o, false);
}

int RunFrameRate(const Options& o) {
    return RunValueDialog(o, "framerate");
}
int RunAspect(const Options& o) {
    return RunValueDialog(o, "aspect");
}
int RunResolution(const Options& o) {
    return RunValueDialog(o, "resolution");
}
int RunSampleRate(const Options& o) {
    return RunValueDialog(o, "samplerate");
}

// "plaincolour": the plain coloured dialog base on a dialog of a static text, an edit field, a
// list box and a button. With --control-dir, D/controls holds each control's screen rectangle
// ("control ID left top right bottom") before D/ready is written.
int RunPlainColour(const Options& o) {
    constexpr UINT kTemplate = 29380;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 200;
    t.cy = 110;
    t.caption = "Couleurs simples";
    t.AddItem("Static", "TEXTE EN NOIR", SS_LEFT, 1001, 7, 7, 120, 12);
    t.AddItem("Edit", "SAISIE EN BLANC", ES_LEFT | WS_BORDER | WS_TABSTOP, 1002, 7, 24, 140, 14);
    t.AddItem("ListBox", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 1003, 7, 44, 140, 40);
    t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 143, 90, 50, 14);
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(kTemplate, t);
    CWnd owner;
    owner.CreateEx(0, nullptr, "Movanto", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    int result = 1;
    {
        CMyBeautyDialog dialog(kTemplate, &owner);
        if (!dialog.Create(kTemplate, &owner)) {
            std::fprintf(stderr, "movanto-dialog: dialog %u could not be created\n", kTemplate);
        } else {
            dialog.SendDlgItemMessage(1003, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("LIGNE EN BLANC"));
            dialog.CenterWindow();
            if (!o.controlDir.empty()) {
                std::filesystem::create_directories(o.controlDir);
                std::ofstream controls(o.controlDir + "/controls");
                for (int id : {1001, 1002, 1003, static_cast<int>(IDOK)}) {
                    CRect r;
                    dialog.GetDlgItem(id)->GetWindowRect(&r);
                    controls << "control " << id << " " << r.left << " " << r.top << " " << r.right << " "
                             << r.bottom << "\n";
                }
            }
            result = Drive(
                dialog, nullptr, [&dialog](int id) { return dialog.GetDlgItem(id); },
                [](CWnd* control) { return control->GetParent(); }, o);
            std::printf("%s\n", o.action == Options::Ok ? "accepted" : "cancelled");
            dialog.DestroyWindow();
        }
    }
    owner.DestroyWindow();
    return result;
}

// The dialogs this tool opens, by name; further dialogs join with a row each.
const struct {
    const char* name;
    int (*run)(const Options&);
} kDialogs[] = {
    {"settings", &RunSettings},
    {"newproject", &RunNewProject},
    {"projectprops", &RunProjectProperties},
    {"movieprops", &RunMovieProperties},
    {"cleaner", &RunCleaner},
    {"cleaning", &RunCleaning},
    {"film", &RunFilm},
    {"framerate", &RunFrameRate},
    {"aspect", &RunAspect},
    {"resolution", &RunResolution},
    {"samplerate", &RunSampleRate},
    {"jpegconf", &RunJpegConf},
    {"quickconf", &RunQuickConf},
    {"batch", &RunBatch},
    {"burnmpeg", &RunBurnMpeg},
    {"burnwm", &RunBurnWm},
    {"plaincolour", &RunPlainColour},
};

int Usage() {
    std::fprintf(stderr,
                 "usage: movanto-dialog [--settings FILE] [--usage FILE] DIALOG [PAGE] [--capture OUT.png]\n"
                 "       [--set ID=TEXT]... [--check ID=0|1]... [--select ID=INDEX]... [--press ID]... [--ok|--cancel]\n"
                 "       [--click-tab N] [--control-dir D] [--fake-display-modes]\n"
                 "       movanto-dialog cleaning MOVIE OBJECT | film MOVIE [tv] [--frame POS OUT.png] [options]\n"
                 "       movanto-dialog framerate|aspect|resolution|samplerate [VALUE] [--set ID=TEXT]... [--ok]...\n"
                 "       movanto-dialog quickconf [woxv|wav|dv] [--play-out MASK] [--select ID=INDEX]... [--check ID=0|1]...\n"
                 "                      [--set ID=TEXT]... [--press ID]... [--save-as PATH] [--ok|--cancel]\n"
                 "       movanto-dialog batch [FILE.bcf] [--select ID=INDEX]... [--check ID=0|1]... [--ok|--cancel]\n"
                 "       movanto-dialog burnmpeg [dvd|vcd|svcd|minidvd] | burnwm [--set ID=TEXT]... [--fader ID=POS]...\n"
                 "                      [--ok|--cancel]\n"
                 "       movanto-dialog jpegconf [capture] [--select ID=INDEX]... [--check ID=0|1]... [--ok|--cancel]\n"
                 "dialogs:");
    for (const auto& d : kDialogs)
        std::fprintf(stderr, " %s", d.name);
    std::fprintf(stderr, "\n");
    return 2;
}

bool ParseChange(Change::Kind kind, const char* arg, std::vector<Change>* out) {
    const char* eq = std::strchr(arg, '=');
    if (!eq)
        return false;
    char* end = nullptr;
    const long id = std::strtol(arg, &end, 10);
    if (end != eq || id <= 0)
        return false;
    out->push_back(Change{kind, static_cast<int>(id), eq + 1});
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--settings" && more)
            o.settings = std::filesystem::absolute(argv[++i]).string();
        else if (a == "--usage" && more)
            o.usage = argv[++i];
        else if (a == "--capture" && more)
            o.capture = argv[++i];
        else if (a == "--control-dir" && more)
            o.controlDir = argv[++i];
        else if (a == "--set" && more) {
            if (!ParseChange(Change::Set, argv[++i], &o.changes))
                return Usage();
        } else if (a == "--check" && more) {
            if (!ParseChange(Change::Check, argv[++i], &o.changes))
                return Usage();
        } else if (a == "--press" && more) {
            if (!ParseChange(Change::Press, (std::string(argv[++i]) + "=").c_str(), &o.changes))
                return Usage();
        } else if (a == "--fader" && more) {
            if (!ParseChange(Change::Fader, argv[++i], &o.changes))
                return Usage();
        } else if (a == "--select" && more) {
            if (!ParseChange(Change::Select, argv[++i], &o.changes))
                return Usage();
        } else if (a == "--ok") {
            o.action = Options::Ok;
            ++o.okCount;
        } else if (a == "--cancel")
            o.action = Options::Cancel;
        else if (a == "--click-tab" && more)
            o.clickTab = std::atoi(argv[++i]);
        else if (a == "--save-as" && more)
            o.saveAs = argv[++i];
        else if (a == "--frame" && i + 2 < argc) {
            o.framePosition = argv[++i];
            o.framePng = argv[++i];
        }
        else if (a == "--fake-display-modes")
            o.fakeModes = true;
        else if (a == "--play-out" && more) {
            char* end = nullptr;
            o.playOutModes = std::strtoll(argv[++i], &end, 0);
            if (!end || *end || o.playOutModes < 0 || o.playOutModes > 0xFFFFFFFFll)
                return Usage();
        }
        else if (a.rfind("--", 0) == 0)
            return Usage();
        else
            positional.push_back(a);
    }
    // The cleaning and film dialogs take the movie file before their object or tab.
    const bool onMovie = !positional.empty() && (positional[0] == "cleaning" || positional[0] == "film");
    if (onMovie && positional.size() >= 2) {
        o.project = std::filesystem::absolute(positional[1]).string();
        positional.erase(positional.begin() + 1);
    }
    if (positional.empty() || positional.size() > 2 || (onMovie && o.project.empty()) ||
        (positional[0] == "cleaning" && positional.size() != 2))
        return Usage();
    if (positional.size() == 2)
        o.page = positional[1];
    int (*run)(const Options&) = nullptr;
    for (const auto& d : kDialogs)
        if (positional[0] == d.name)
            run = d.run;
    if (!run)
        return Usage();

    win32::StartPresenter();
    SetGuiThreadId(GetCurrentThreadId());
    if (!o.settings.empty()) {
        CNelk4App::SetSettingsFile(o.settings.c_str());
        const std::filesystem::path p(o.settings);
        g_usageFile = o.usage.empty() ? (p.parent_path() / "usage.ini").string() : o.usage;
        g_settingsFolder = p.parent_path().string();
    } else {
        g_usageFile = o.usage;
    }
    if (!InitRequesters()) {
        std::fprintf(stderr, "movanto-dialog: the requesters could not start\n");
        return 1;
    }
    TSystemSettingsServices services{};
    if (!g_usageFile.empty())
        services.writeUsageValue = &WriteUsage;
    SetSystemSettingsServices(&services);
    if (o.fakeModes)
        SetVideoModeBackendForTesting(&fakemodes::kBackend);
    // As at the program's start: the engine's start values under the settings file's, then the
    // configured display mode, else the first that can be shown.
    SetSaveSampleBaseDefaults();
    ReloadProgramSystemSettings();
    const int mode = GetProgramSystemSettings()->VideoOptimizationMode();
    if (!SwitchActiveVideoMode(mode))
        SetVideoOptiModeFallback(mode, false, __FILE__, __LINE__);
    const int result = run(o);
    SetSystemSettingsServices(nullptr);
    ExitRequesters();
    return result;
}
