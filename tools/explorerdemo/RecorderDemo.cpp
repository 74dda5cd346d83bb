// explorerdemo --screen vcr: the recorder screen's window "Enregistreur" with its explorer at a
// location, beside a stand-in TV recorder: a hidden window of its own that takes what the
// explorer hands the recorder and prints it, one line each:
//   resources 1|0              the remote control's resources asked for, or given back (there are
//                              none: the program's own pictures serve)
//   location TEXT              the explorer's location shown in the recorder
//   status MODE FLAGS TEXT     a status text (mode 4) or the status texts cleared (mode 5)
//   bottom key MESSAGE KEY     a page key for the bottom bar; bottom command N: a command for it
//   recorder button X Y        a right click in the explorer, in the recorder window's coordinates
//   playlist COUNT INDEX       an entry was opened: the files the recorder would play around it
//                              (CollectPlaylist), then "play PATH" for each and "end"
//   ready                      the screen is shown
//   links CAPTION=FOLDER ...   the import bar's user buttons in chain order, at first and after each
//                              change, then "last NAME X Y W H": the bar's last button on the screen
// Each answer folder answers one folder dialog ("Créer lien" of a button's menu) in turn.
// Texts are written with \n and \\ for a line feed and a backslash.
#include "RecorderDemo.h"

#include "ExplorerV3/ExplorerMenus.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerRecorder.h"
#include "core/IniFile.h"
#include "explorer/engine/ExplorerPaths.h"
#include "shell/ImportControllerSetup.h"

#include "WOXToolBar.h"

#include <win32/messagebox.h>
#include <win32/present.h>

#include <afxwin.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Shown(const char* text) {
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\\')
            out += "\\\\";
        else if (*c == '\n')
            out += "\\n";
        else
            out += *c;
    }
    return out;
}

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The stand-in recorder's window: never shown, it prints the clicks the explorer passes on.
class CStandInRecorder : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_RBUTTONDOWN)
            Say("recorder button " + std::to_string(GET_X_LPARAM(lParam)) + " " + std::to_string(GET_Y_LPARAM(lParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

CStandInRecorder* g_recorder = nullptr;

HWND RecorderWindow() {
    return g_recorder ? g_recorder->GetSafeHwnd() : nullptr;
}

bool StatusAreaShown() {
    return true;
}

int NoContainer() {
    return -1;
}

bool BottomBarKey(UINT message, UINT key) {
    Say("bottom key " + std::to_string(message) + " " + std::to_string(key));
    return true;
}

bool BottomBarCommand(UINT command) {
    Say("bottom command " + std::to_string(command));
    return true;
}

void ShowPathText(const char* text) {
    Say("location " + Shown(text));
}

void ShowStatusText(const char* text, int mode, int flags) {
    Say("status " + std::to_string(mode) + " " + std::to_string(flags) + " " + Shown(text));
}

bool SelectResources(bool use) {
    Say(std::string("resources ") + (use ? "1" : "0"));
    return false;
}

int PlayActivatedEntry() {
    CExplorerConfigZezaVCR* config = RecorderExplorerConfig();
    CStringArray paths;
    int index = -1, icon = -1;
    if (!config || !config->CollectPlaylist(&paths, &index, &icon)) {
        Say("playlist 0 -1");
        Say("end");
        return 0;
    }
    Say("playlist " + std::to_string(paths.GetSize()) + " " + std::to_string(index));
    for (int i = 0; i < paths.GetSize(); ++i)
        Say("play " + Shown(static_cast<const char*>(paths[i])));
    Say("end");
    return static_cast<int>(paths.GetSize());
}

} // namespace

// The import bar's user buttons and its last button's place (see above).
std::string LinksLine() {
    CExplorerConfigZezaVCR* config = RecorderExplorerConfig();
    std::string line = "links";
    CWOX_ToolBar* bar = config ? config->GetToolBar(1391) : nullptr;
    if (!bar)
        return line;
    std::string last;
    for (const std::string& name : config->ButtonChain(1391)) {
        last = name;
        if (name.rfind("IDC_USER_BUTTON_", 0) == 0)
            if (auto page = config->Pages().find(name); page != config->Pages().end())
                line += " " + page->second.tooltip + "=" + Shown(page->second.location.c_str());
    }
    RECT r{};
    if (CWnd* button = last.empty() ? nullptr : bar->GetControlByName(last.c_str()))
        ::GetWindowRect(button->GetSafeHwnd(), &r);
    char at[96];
    std::snprintf(at, sizeof at, "\nlast %s %ld %ld %ld %ld", last.c_str(), long(r.left), long(r.top),
                  long(r.right - r.left), long(r.bottom - r.top));
    return line + at;
}

int RunRecorderScreen(const std::string& location, int seconds, const std::vector<std::string>& folders) {
    InitIniFileRegistry();
    RegisterExplorerMenus();
    // The media import's modules: the list shows the types the program imports.
    StartFileImportController();
    // The screen opens where the first explorer record was left, with no page button.
    if (ExplorerPageState* state = ExplorerPageStateRecord(0)) {
        state->lastLocation = location;
        state->activeButton.clear();
    }
    const bool presented = win32::StartPresenter() == win32::PresenterMode::Display;
    CStandInRecorder recorder;
    if (!recorder.CreateEx(0, nullptr, "Recorder stand-in", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr)) {
        std::fprintf(stderr, "explorerdemo: the recorder's window could not be made\n");
        StopFileImportController();
        return 1;
    }
    g_recorder = &recorder;
    TRecorderServices services{};
    services.activeRecorderWindow = &RecorderWindow;
    services.statusAreaShown = &StatusAreaShown;
    services.currentContainerId = &NoContainer;
    services.bottomBarKey = &BottomBarKey;
    services.bottomBarCommand = &BottomBarCommand;
    services.showPathText = &ShowPathText;
    services.showStatusText = &ShowStatusText;
    services.selectResourceModule = &SelectResources;
    services.playActivatedEntry = &PlayActivatedEntry;
    SetRecorderServices(&services);
    // The folder dialog is answered with the given folders in turn (then cancelled).
    size_t nextFolder = 0;
    win32::AnswerHook previousHook;
    if (!folders.empty())
        previousHook = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind != "DirDialog" || !q.pathAnswer || nextFolder >= folders.size())
                return q.kind == "DirDialog" ? IDCANCEL : q.defaultAnswer;
            *q.pathAnswer = folders[nextFolder++];
            return IDOK;
        });
    const bool opened = OpenRecorderExplorerScreen();
    if (!opened) {
        std::fprintf(stderr, "explorerdemo: the recorder screen could not be made (its skin description?)\n");
    } else {
        Say("ready");
        std::string links = LinksLine();
        Say(links);
        const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // The explorer sees the keys first, as in the program's message loop.
                if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            // Each change of the user buttons gets its lines.
            if (std::string now = LinksLine(); now != links) {
                links = now;
                Say(links);
            }
            if (presented)
                win32::FlushPresenter(10);
            else
                Sleep(10);
        }
        CloseRecorderExplorerScreen();
    }
    SetRecorderServices(nullptr);
    g_recorder = nullptr;
    recorder.DestroyWindow();
    StopFileImportController();
    if (!folders.empty())
        win32::SetAnswerHook(previousHook);
    if (presented)
        win32::StopPresenter();
    return opened ? 0 : 1;
}
