#include "shell/MainFrameApp.h"

#include "legacy/TN_Menu.h"

#include "audio/TransportCommands.h"
#include "audio/TransportShuttle.h"
#include "audio/samples/SampleBaseHelpers.h"
#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/NewProjects.h"
#include "model/ObjectListServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "shell/IdleGate.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"

#include <afxwin.h>
#include <win32/present.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

CApplicationLifeCycle* g_lifeCycle = nullptr;    // GUI thread only
bool (*g_registerDocuments)(CWinApp*) = nullptr; // GUI thread only
void (*g_unregisterDocuments)() = nullptr;       // GUI thread only
bool g_documentsRegistered = false;              // GUI thread only
void (*g_openVideoMonitor)(bool) = nullptr;      // GUI thread only
std::atomic<int> g_busy{0};

constexpr const char* kPlacementSection = "MainFrame";
constexpr RECT kFirstRect = kMainFrameFirstRect;

bool ShowsWindows() {
    return win32::GetPresenterMode() == win32::PresenterMode::Display;
}

// ---- Steps ----

TLifeCycleResult DocumentTemplateStep(CApplicationLifeCycle&) {
    if (!g_registerDocuments)
        return LIFECYCLE_NOT_AVAILABLE;
    g_documentsRegistered = g_registerDocuments(AfxGetApp());
    return g_documentsRegistered ? LIFECYCLE_DONE : LIFECYCLE_END_FAILED;
}

TLifeCycleResult MainFrameStep(CApplicationLifeCycle&) {
    auto* frame = new CMainFrame;
    if (!frame->CreateMainFrame(kFirstRect)) {
        delete frame;
        GlobalLogPrintfOwnLevel("start-up: the main frame window could not be made");
        return LIFECYCLE_END_FAILED;
    }
    return LIFECYCLE_DONE;
}

// The frame comes back where it was (or onto a monitor when that place is on none).
TLifeCycleResult MainFrameLayoutStep(CApplicationLifeCycle&) {
    CMainFrame* frame = GetMainFrameWindow();
    if (!frame)
        return LIFECYCLE_NOT_AVAILABLE;
    TMainFramePlacement placement{};
    RECT rect = kFirstRect;
    bool maximized = false;
    const bool kept = ReadMainFramePlacement(&placement);
    if (kept) {
        rect = placement.rect;
        maximized = placement.maximized;
    }
    // The first place stands wholly on the screen; a kept one stays where the user put it unless it
    // is on no monitor or larger than its monitor.
    if (FitRectToMonitors(&rect, !kept))
        GlobalLogPrintfOwnLevel(
            "start-up: the main frame's place did not fit its monitor; fitted to %dx%d at %d,%d",
            static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top),
            static_cast<int>(rect.left), static_cast<int>(rect.top));
    frame->SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_NOZORDER | SWP_NOACTIVATE);
    if (maximized)
        frame->m_nCmdShowPending = SW_SHOWMAXIMIZED;
    // The frame and its windows exist: the screen layout is applied a first time, making and
    // placing the windows it shows; the frame stays where it was put.
    if (CScreenLayoutManager* manager = GetScreenLayoutManager()) {
        MarkMainFrameMaximized(maximized);
        manager->ApplyStartUpLayout();
    }
    return LIFECYCLE_DONE;
}

bool MakeFirstArrangement() {
    return GetMainFrameWindow() && g_documentsRegistered && CreateNewArrangement(nullptr, 0, nullptr);
}

// Whether a movie window is open.
bool AnyDocumentOpen() {
    CWinApp* app = AfxGetApp();
    if (!app)
        return false;
    for (POSITION t = app->GetFirstDocTemplatePosition(); t;)
        if (CDocTemplate* docTemplate = app->GetNextDocTemplate(t); docTemplate && docTemplate->GetFirstDocPosition())
            return true;
    return false;
}

TLifeCycleResult FirstArrangementStep(CApplicationLifeCycle& app) {
    if (!GetMainFrameWindow() || !g_documentsRegistered)
        return LIFECYCLE_NOT_AVAILABLE;
    // The file named on the command line is the first movie (an empty one comes only when it
    // does not open).
    if (!app.GetCommandLine().fileToOpen.empty())
        return LIFECYCLE_DONE;
    return MakeFirstArrangement() ? LIFECYCLE_DONE : LIFECYCLE_NOT_AVAILABLE;
}

TLifeCycleResult MainScreenStep(CApplicationLifeCycle&) {
    CMainFrame* frame = GetMainFrameWindow();
    if (!frame)
        return LIFECYCLE_NOT_AVAILABLE;
    int tab = ProgramSettings ? ProgramValues.pv_InitialTab : 1;
    if (tab < 0 || tab > 2) {
        GlobalLogPrintfOwnLevel("start-up: unknown first screen %d; the editing screen", tab);
        tab = 1;
    }
    SetMainScreenMode(tab);
    frame->ShowWindow(frame->m_nCmdShowPending);
    frame->UpdateWindow();
    if (g_openVideoMonitor)
        g_openVideoMonitor(true);
    return LIFECYCLE_DONE;
}

TLifeCycleResult GuiClassesStep(CApplicationLifeCycle&) {
    if (g_documentsRegistered && g_unregisterDocuments)
        g_unregisterDocuments();
    g_documentsRegistered = false;
    return LIFECYCLE_DONE;
}

// ---- The application object's hooks ----

BOOL AppInitInstance(CNelk4App& app) {
    if (!g_lifeCycle)
        return FALSE;
    if (!g_lifeCycle->InitInstance(app.m_argc, app.m_argv)) {
        app.SetExitCode(g_lifeCycle->GetExitCode());
        return FALSE;
    }
    CMainFrame* frame = GetMainFrameWindow();
    if (!ShowsWindows() || !frame) {
        // Headless (or without a frame) the program has done its start and ends.
        app.CloseAllDocuments(TRUE);
        if (frame)
            frame->DestroyWindow();
        app.SetExitCode(0);
        return FALSE;
    }
    if (!g_lifeCycle->GetCommandLine().fileToOpen.empty() && !AnyDocumentOpen() && !MakeFirstArrangement())
        GlobalLogPrintfOwnLevel("start-up: the named file did not open and no empty movie could be made");
    if (CScreenLayoutManager* manager = GetScreenLayoutManager())
        manager->EndStartUp();
    frame->StartUpDone();
    return TRUE;
}

int AppExitInstance(CNelk4App& app) {
    // The service tables as the main loop leaves them, before the shut-down empties them.
    TakeServiceTableSnapshot();
    app.CloseAllDocuments(TRUE);
    if (CMainFrame* frame = GetMainFrameWindow())
        frame->DestroyWindow();
    return g_lifeCycle ? g_lifeCycle->ExitInstance() : app.GetExitCode();
}

// Outside checks of the running program (a folder named by MOVANTO_CAPTURE_DIR) ask for the
// frame's own picture by leaving "capture-request" there, answered with "capture.png", and for the
// screen layout's windows by leaving "windows-request", answered with "windows.txt": a line per
// registered window, "id visible left top right bottom name" (its window rectangle on the screen),
// then a line per movie window, the current movie's transport, the controls of a dialog that holds
// the activation, and a last one naming the windows that hold the keys, the activation and the
// mouse capture; "command-request" holding command numbers (written aside and renamed into place:
// it is renamed away as it is taken, and one caught half written reads empty) posts each to the
// frame as a menu command would come; "menus-request" is answered with "menus.txt", the menu bar's
// menus with the entries greyed and checked as their pull-downs would show them (the skinned
// pull-downs the buttons open), and the tool
// bar's controls. While a modal
// dialog runs, the picture and the window list are still served (the frame's idle notice), but no
// command is posted nor a menu listed.
bool TakeRequest(const std::string& folder, const char* name) {
    return std::remove((folder + "/" + name).c_str()) == 0;
}

// The answer is written aside and then renamed, so that a check never reads half of it.
void Answer(const std::string& folder, const char* name, bool (*write)(const std::string& path)) {
    const std::string path = folder + "/" + name, partial = path + ".part";
    if (write(partial) && std::rename(partial.c_str(), path.c_str()) == 0)
        return;
    std::remove(partial.c_str());
    GlobalLogPrintfOwnLevel("main frame: the %s asked for could not be written", name);
}

bool WriteCapture(const std::string& path) {
    CMainFrame* frame = GetMainFrameWindow();
    return frame && frame->m_hWnd && win32::CaptureWindow(frame->m_hWnd, path);
}

bool WriteLayoutWindows(const std::string& path) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    if (CScreenLayoutManager* manager = GetScreenLayoutManager())
        for (CLayoutWnd* wnd : manager->GetWindows()) {
            HWND hwnd = wnd->GetLayoutHwnd();
            RECT r{};
            if (hwnd)
                ::GetWindowRect(hwnd, &r);
            std::fprintf(out, "0x%x %d %ld %ld %ld %ld %s\n", static_cast<unsigned>(wnd->m_id),
                         hwnd && ::IsWindowVisible(hwnd) ? 1 : 0, static_cast<long>(r.left), static_cast<long>(r.top),
                         static_cast<long>(r.right), static_cast<long>(r.bottom), wnd->m_name.c_str());
        }
    // The movies' windows, "movie visible left top right bottom title".
    CMainFrame* frame = GetMainFrameWindow();
    for (HWND child = frame && frame->m_hWndMDIClient ? ::GetWindow(frame->m_hWndMDIClient, GW_CHILD) : nullptr; child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        char title[256] = "";
        ::GetWindowTextA(child, title, sizeof title);
        std::fprintf(out, "movie %d %ld %ld %ld %ld %s\n", ::IsWindowVisible(child) ? 1 : 0, static_cast<long>(r.left),
                     static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom), title);
    }
    // The current movie's transport: "transport POSITION RATE LEFT RIGHT MARKER1 MARKER2", the
    // shuttle's position and the sample rate, the play range and range markers 1 and 2 (-1 when
    // the movie has none), all in samples.
    if (ProjektInfo* a = GetCurrentArrangement()) {
        int32_t markers[2];
        for (int i = 0; i < 2; ++i) {
            const MarkerListEntry* m = FindCursorEntry(a, i + 1, nullptr);
            markers[i] = m ? m->mle_StartSample : -1;
        }
        std::fprintf(out, "transport %.0f %d %d %d %d %d\n", GetTransportShuttle().GetCurrentPosition(),
                     static_cast<int>(a->pi_Periods), static_cast<int>(a->RangeInfo.ri_Left),
                     static_cast<int>(a->RangeInfo.ri_Right), static_cast<int>(markers[0]),
                     static_cast<int>(markers[1]));
    }
    // A dialog that holds the activation: "control ID visible left top right bottom 0x<handle>" per
    // child.
    if (HWND active = ::GetActiveWindow(); active && (!frame || active != frame->m_hWnd))
        for (HWND c = ::GetWindow(active, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            RECT r{};
            ::GetWindowRect(c, &r);
            std::fprintf(out, "control %d %d %ld %ld %ld %ld 0x%lx\n", ::GetDlgCtrlID(c),
                         ::IsWindowVisible(c) ? 1 : 0, static_cast<long>(r.left), static_cast<long>(r.top),
                         static_cast<long>(r.right), static_cast<long>(r.bottom),
                         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c)));
        }
    // Where the keys would go: "keys focus active capture", each "0x<handle>:<caption or class>"
    // or "-" for none.
    std::fprintf(out, "keys");
    for (HWND hwnd : {::GetFocus(), ::GetActiveWindow(), ::GetCapture()}) {
        char name[128] = "";
        if (hwnd && !::GetWindowTextA(hwnd, name, sizeof name))
            ::GetClassNameA(hwnd, name, sizeof name);
        if (hwnd)
            std::fprintf(out, " 0x%lx:%s", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)), name);
        else
            std::fprintf(out, " -");
    }
    std::fprintf(out, "\n");
    return std::fclose(out) == 0;
}

// One level of a menu as its pull-down would show it: the frame is told the popup opens (it greys
// and checks the entries), then a line per entry "item BUTTON PATH ID STATE KIND TEXT", PATH the
// entry's places from the top level ("3" or "3.1"), STATE "on", "check" (on and checked: the
// current choice of its kind) or "grey", KIND "cmd", "sub" or "sep"; a submenu's entries follow it.
void WriteMenuLevel(FILE* out, HWND frame, TN_Menu* level, UINT button, const std::string& path, int index,
                    int depth) {
    HMENU menu = level->m_hMenu;
    ::SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text - 1;
        if (!::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        // The skinned menu keeps its entries' texts itself.
        if (!text[0])
            level->GetItemTextById(info.hSubMenu ? UINT(reinterpret_cast<UINT_PTR>(info.hSubMenu)) : info.wID,
                                   text, int(sizeof text));
        const std::string place = path.empty() ? std::to_string(i) : path + "." + std::to_string(i);
        const char* kind = (info.fType & MFT_SEPARATOR) ? "sep" : info.hSubMenu ? "sub" : "cmd";
        const bool grey = (info.fState & (MFS_GRAYED | MFS_DISABLED)) != 0;
        const char* state = grey ? "grey" : (info.fState & MFS_CHECKED) ? "check" : "on";
        std::fprintf(out, "item %u %s %u %s %s %s\n", button, place.c_str(), info.wID, state, kind, text);
        if (TN_Menu* sub = info.hSubMenu ? level->OwnedSubMenu(info.hSubMenu) : nullptr; sub && depth < 4)
            WriteMenuLevel(out, frame, sub, button, place, i, depth + 1);
    }
}

// The menus of the menu bar's buttons ("bar BUTTON LEFT TOP RIGHT BOTTOM" on the screen, then its
// menu's entries), then the tool bar's controls: "button ID VISIBLE ENABLED
// LEFT TOP RIGHT BOTTOM CLASS TEXT" on the screen.
bool WriteMenus(const std::string& path) {
    CMainFrame* frame = GetMainFrameWindow();
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return false;
    for (UINT button = IDC_MENU_FILE; frame && button <= IDC_MENU_SERVICES; ++button) {
        const UINT id = MainMenuOfButton(button, frame->GetScreenMode() == 2);
        // The pull-down as the button builds it.
        TN_Menu menu;
        if (!id || !BuildSkinnedMenu(menu, id, TNM_MAIN_PULLDOWN) || ::GetMenuItemCount(menu.m_hMenu) <= 0)
            continue;
        if (CWnd* place = frame->GetMenuButton(button); place && place->m_hWnd) {
            RECT r{};
            ::GetWindowRect(place->m_hWnd, &r);
            std::fprintf(out, "bar %u %ld %ld %ld %ld\n", button, static_cast<long>(r.left),
                         static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
        }
        WriteMenuLevel(out, frame->m_hWnd, &menu, button, "", 0, 0);
        ::SendMessageA(frame->m_hWnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu.m_hMenu), 0);
    }
    if (CWnd* bar = frame ? frame->GetToolBar() : nullptr; bar && bar->m_hWnd)
        ::EnumChildWindows(
            bar->m_hWnd,
            [](HWND c, LPARAM param) -> BOOL {
                RECT r{};
                ::GetWindowRect(c, &r);
                char name[64] = "", text[128] = "";
                ::GetClassNameA(c, name, sizeof name);
                ::GetWindowTextA(c, text, sizeof text);
                std::fprintf(reinterpret_cast<FILE*>(param), "button %d %d %d %ld %ld %ld %ld %s %s\n",
                             ::GetDlgCtrlID(c), ::IsWindowVisible(c) ? 1 : 0, ::IsWindowEnabled(c) ? 1 : 0,
                             static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                             static_cast<long>(r.bottom), name, text);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(out));
    return std::fclose(out) == 0;
}

// The request is renamed before it is read, so that one written meanwhile waits for the next turn.
void PostRequestedCommands(const std::string& folder, HWND frame) {
    const std::string path = folder + "/command-request", taken = path + ".taken";
    if (std::rename(path.c_str(), taken.c_str()) != 0)
        return;
    if (FILE* in = std::fopen(taken.c_str(), "r")) {
        unsigned long command = 0;
        while (std::fscanf(in, "%lu", &command) == 1)
            if (command > 0 && command <= 0xFFFF)
                ::PostMessageA(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        std::fclose(in);
    }
    std::remove(taken.c_str());
}

void ServeRequests(bool postCommands) {
    static const char* folder = std::getenv("MOVANTO_CAPTURE_DIR");
    CMainFrame* frame = GetMainFrameWindow();
    if (!folder || !*folder || !frame || !frame->m_hWnd)
        return;
    if (TakeRequest(folder, "capture-request"))
        Answer(folder, "capture.png", WriteCapture);
    if (TakeRequest(folder, "windows-request"))
        Answer(folder, "windows.txt", WriteLayoutWindows);
    if (postCommands && TakeRequest(folder, "menus-request"))
        Answer(folder, "menus.txt", WriteMenus);
    if (postCommands)
        PostRequestedCommands(folder, frame->m_hWnd);
}

void ServeCheckRequests() {
    ServeRequests(true);
}

BOOL AppOnIdle(CNelk4App&, LONG count) {
    if (count == 0) {
        RunIdleWork();
        UpdateMainFrameTitle();
        ServeCheckRequests();
    }
    return FALSE;
}

BOOL AppPreTranslate(MSG* msg) {
    // The transport's keys come before the accelerators.
    return TransportPreTranslateMessage(msg) ? TRUE : FALSE;
}

const TApplicationHooks kHooks{AppInitInstance, AppExitInstance, AppOnIdle, AppPreTranslate};

} // namespace

void ServeCheckRequestsInModalLoop() {
    ServeRequests(false);
}

void SetMainScreenWindowHooks(void (*openVideoMonitor)(bool show)) {
    NoteServiceSeam("SetMainScreenWindowHooks", openVideoMonitor != nullptr);
    g_openVideoMonitor = openVideoMonitor;
}

void SetDocumentTemplateHooks(bool (*registerDocuments)(CWinApp* app), void (*unregisterDocuments)()) {
    NoteServiceSeam("SetDocumentTemplateHooks", registerDocuments != nullptr);
    g_registerDocuments = registerDocuments;
    g_unregisterDocuments = unregisterDocuments;
}

void InstallApplicationHooks(CApplicationLifeCycle* lifeCycle) {
    g_lifeCycle = lifeCycle;
    SetApplicationHooks(&kHooks);
    SetRecentFileAdder(AddToRecentFileList);
    CApplicationLifeCycle::SetStepFunction("Document template", DocumentTemplateStep);
    CApplicationLifeCycle::SetStepFunction("Main frame window", MainFrameStep);
    CApplicationLifeCycle::SetStepFunction("MainFrame layout", MainFrameLayoutStep);
    CApplicationLifeCycle::SetStepFunction("First arrangement", FirstArrangementStep);
    CApplicationLifeCycle::SetStepFunction("Main screen last used", MainScreenStep);
    CApplicationLifeCycle::SetStepFunction("GUI window classes", GuiClassesStep);
}

void RemoveApplicationHooks() {
    for (const char* step : {"Document template", "Main frame window", "MainFrame layout",
                             "First arrangement", "Main screen last used", "GUI window classes"})
        CApplicationLifeCycle::SetStepFunction(step, nullptr);
    SetApplicationHooks(nullptr);
    SetRecentFileAdder(nullptr);
    g_lifeCycle = nullptr;
}

// ---- Placement ----

bool ReadMainFramePlacement(TMainFramePlacement* out) {
    if (!out)
        return false;
    const int left = CNelk4App::ReadSettingInt(kPlacementSection, "Left", INT_MIN);
    const int top = CNelk4App::ReadSettingInt(kPlacementSection, "Top", INT_MIN);
    const int right = CNelk4App::ReadSettingInt(kPlacementSection, "Right", INT_MIN);
    const int bottom = CNelk4App::ReadSettingInt(kPlacementSection, "Bottom", INT_MIN);
    if (left == INT_MIN || top == INT_MIN || right == INT_MIN || bottom == INT_MIN || right - left < 100 ||
        bottom - top < 100)
        return false;
    out->rect = RECT{left, top, right, bottom};
    out->maximized = CNelk4App::ReadSettingInt(kPlacementSection, "Maximized", 0) != 0;
    return true;
}

void WriteMainFramePlacement(const TMainFramePlacement& placement) {
    if (CNelk4App::ReadSettingInt("SaveLayout", "SaveLayout", 1) == 0)
        return;
    CNelk4App::WriteSettingInt(kPlacementSection, "Left", placement.rect.left);
    CNelk4App::WriteSettingInt(kPlacementSection, "Top", placement.rect.top);
    CNelk4App::WriteSettingInt(kPlacementSection, "Right", placement.rect.right);
    CNelk4App::WriteSettingInt(kPlacementSection, "Bottom", placement.rect.bottom);
    CNelk4App::WriteSettingInt(kPlacementSection, "Maximized", placement.maximized ? 1 : 0);
}

bool FitRectToMonitors(RECT* rect, bool wholly) {
    if (!rect)
        return false;
    HMONITOR monitor = ::MonitorFromRect(rect, MONITOR_DEFAULTTONULL);
    const bool onNone = monitor == nullptr;
    if (onNone)
        monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !::GetMonitorInfoA(monitor, &info))
        return false;
    const RECT& work = info.rcWork;
    const LONG width = std::min(rect->right - rect->left, work.right - work.left);
    const LONG height = std::min(rect->bottom - rect->top, work.bottom - work.top);
    RECT fitted{};
    if (onNone) {
        fitted = RECT{work.left, work.top, work.left + width, work.top + height};
    } else {
        // On its monitor the window keeps its place; one larger than the work area shrinks to it,
        // moved only as far as its new size needs (or wholly inside, when asked).
        const bool shrinks = width < rect->right - rect->left || height < rect->bottom - rect->top;
        if (!shrinks && !wholly)
            return false;
        const LONG left = std::clamp(rect->left, work.left, work.right - width);
        const LONG top = std::clamp(rect->top, work.top, work.bottom - height);
        fitted = RECT{left, top, left + width, top + height};
    }
    if (fitted.left == rect->left && fitted.top == rect->top && fitted.right == rect->right &&
        fitted.bottom == rect->bottom)
        return false;
    *rect = fitted;
    return true;
}

// ---- Screens ----

int GetMainScreenMode() {
    CMainFrame* frame = GetMainFrameWindow();
    return frame ? frame->GetScreenMode() : 0;
}

void SetMainScreenMode(int mode, DWORD flags) {
    CMainFrame* frame = GetMainFrameWindow();
    if (!frame)
        return;
    if (mode < 0 || mode > 2)
        mode = 1;
    if (flags & 1) {
        // As the tab's click: its command switches (the disc screen's owner enters its screen
        // first and may refuse, the frame then staying where it was); the monitor is drawn anew.
        if (frame->m_hWnd) {
            frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_IMPORT_TAB + UINT(mode), 0), 0);
            frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
        return;
    }
    frame->SetScreenMode(mode);
    SetActiveLayoutNumber(LayoutNumberFromInt(mode));
}

void ShowEditScreen() {
    SetMainScreenMode(1);
}

void ShowDiscScreen() {
    SetMainScreenMode(2);
}

// ---- Services ----

bool GetMainFrameRect(RECT* out) {
    CMainFrame* frame = GetMainFrameWindow();
    if (!frame || !out || !frame->m_hWnd)
        return false;
    return ::GetWindowRect(frame->m_hWnd, out) != FALSE;
}

void MoveMainFrame(const RECT& rect) {
    if (CMainFrame* frame = GetMainFrameWindow(); frame && frame->m_hWnd)
        frame->MoveWindow(&rect);
}

void FocusMainFrame() {
    if (CMainFrame* frame = GetMainFrameWindow(); frame && frame->m_hWnd)
        frame->SetFocus();
}

BOOL PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND frame = GetMainFrameHwnd();
    return frame ? ::PostMessageA(frame, message, wParam, lParam) : FALSE;
}

void UpdateMainFrameTitle() {
    if (CMainFrame* frame = GetMainFrameWindow(); frame && frame->m_hWnd)
        frame->OnUpdateFrameTitle(TRUE);
}

void SetInfoText(const char* text) {
    if (CMainFrame* frame = GetMainFrameWindow())
        frame->SetInfoText(text);
}

void LockMainFrameInfoText(bool lock) {
    if (CMainFrame* frame = GetMainFrameWindow())
        frame->LockInfoText(lock);
}

void SetMainStatusText(const char* text) {
    if (CMainFrame* frame = GetMainFrameWindow())
        frame->SetInfoText(text, true);
}

void HideMainFramePopups() {
    ::EndMenu();
    if (CMainFrame* frame = GetMainFrameWindow(); frame && frame->m_toolTip.m_hWnd)
        frame->m_toolTip.ShowWindow(SW_HIDE);
}

ProjektInfo* GetMainFrameArrangement() {
    return GetMainFrameWindow() ? GetCurrentArrangement() : nullptr;
}

int32_t SetArrangerMouseMode(int32_t mode) {
    const int32_t previous = MouseModeCommandOfBits(GetEditToolWord());
    const uint32_t bits = MouseModeBitsOfCommand(mode);
    if (MouseModeCommandOfBits(bits) != mode)
        return previous;
    if (HWND frame = GetMainFrameHwnd())
        ::SendMessageA(frame, WM_COMMAND, WPARAM(UINT(mode)), 0);
    if (GetEditToolWord() != bits)
        SetEditToolWord(bits);
    return previous;
}

void SetMainFrameBusy() {
    g_busy.store(4);
}

void ClearMainFrameBusy() {
    g_busy.store(0);
}

int GetMainFrameBusy() {
    return g_busy.load();
}
