// movanto-dialog: opens one of the program's dialogs on a settings file, on the display or
// headless.
//
//   movanto-dialog [--settings FILE] [--usage FILE] DIALOG [PAGE] [--capture OUT.png]
//                  [--set ID=TEXT]... [--check ID=0|1]... [--select ID=INDEX]...
//                  [--click-tab N] [--ok | --cancel] [--control-dir D] [--fake-display-modes]
//
// DIALOG is a name of the table below ("settings"). PAGE is "playback", "folders", "options",
// "display" or a number (a page template or the id of a control on a page). The changes are made
// in order once the dialog is shown, then --click-tab clicks tab N with the mouse; --capture writes the
// dialog as PNG; --ok presses OK (prints "accepted", or "refused" and exits 1 when a check failed), --cancel
// closes it. Without
// --ok and --cancel the dialog runs until it is closed, or with --control-dir for outside checks:
// once shown it writes D/ready (one line per tab: "tab INDEX left top right bottom" in screen
// coordinates), on D/capture-request it captures to D/capture.png and writes D/captured, and
// D/quit ends it. --usage names the usage-counter file (default: "usage.ini" beside the settings).
// --fake-display-modes lists a Direct 3D mode with deinterlacing that cannot be switched to.
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/RequesterSetup.h"
#include "dialogs/SystemSettingsServices.h"
#include "dialogs/SystemSettingsTemplates.h"

#include "core/AppServices.h"

#include "win32/present.h"
#include "win32/userinject.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Change {
    enum Kind { Set, Check, Select } kind;
    int id;
    std::string value;
};

struct Options {
    std::string settings, usage, page, capture, controlDir;
    std::vector<Change> changes;
    int clickTab = -1;
    enum { Run, Ok, Cancel } action = Run;
    bool fakeModes = false;
};

std::string g_usageFile;

// Delivers what is waiting in the queue.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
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
const tVideoModeBackend kBackend{&Caps, &Modes, &Switch};
} // namespace fakemodes

bool ApplyChange(CNewSystemPropertyDialog& d, const Change& c) {
    CWnd* w = d.FindControl(c.id);
    if (!w) {
        std::fprintf(stderr, "movanto-dialog: no control %d on the dialog's pages\n", c.id);
        return false;
    }
    switch (c.kind) {
    case Change::Set:
        w->SetWindowText(c.value.c_str());
        break;
    case Change::Check:
        w->SendMessage(BM_SETCHECK, c.value == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), reinterpret_cast<LPARAM>(w->GetSafeHwnd()));
        break;
    case Change::Select:
        w->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(std::atoi(c.value.c_str())), 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(w->GetSafeHwnd()));
        break;
    }
    return true;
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

void WriteReady(CNewSystemPropertyDialog& d, const std::string& dir) {
    std::ofstream ready(dir + "/ready.tmp");
    CWOX_TabCtrl& tabs = d.GetTabCtrl();
    for (int i = 0; tabs.GetSafeHwnd() && i < tabs.GetItemCount(); ++i) {
        CRect r;
        tabs.GetItemRect(i, &r);
        tabs.ClientToScreen(&r);
        ready << "tab " << i << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    }
    CRect w;
    d.GetWindowRect(&w);
    ready << "window " << w.left << " " << w.top << " " << w.right << " " << w.bottom << "\n";
    ready.close();
    std::filesystem::rename(dir + "/ready.tmp", dir + "/ready");
}

// The program settings dialog.
int RunSettings(const Options& o) {
    TSystemSettings* program = GetProgramSystemSettings();
    const TSystemSettings before = *program;
    CWnd owner;
    owner.CreateEx(0, nullptr, "Movanto", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr);
    SetMainFrameHwnd(owner.GetSafeHwnd());
    int result = 0;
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
        dialog.ShowWindow(SW_SHOW);
        Pump();
        for (const Change& c : o.changes)
            if (!ApplyChange(dialog, c))
                result = 2;
        if (o.clickTab >= 0 && dialog.GetTabCtrl().GetSafeHwnd()) {
            // A click of the mouse on the tab, as a user's.
            CRect r;
            dialog.GetTabCtrl().GetItemRect(o.clickTab, &r);
            win32::InjectClick(dialog.GetTabCtrl().GetSafeHwnd(), r.CenterPoint().x, r.CenterPoint().y);
        }
        Pump();
        if (!o.capture.empty() && !win32::CaptureWindow(dialog.GetSafeHwnd(), o.capture)) {
            std::fprintf(stderr, "movanto-dialog: the capture to %s failed\n", o.capture.c_str());
            result = 1;
        }
        if (!o.controlDir.empty()) {
            namespace fs = std::filesystem;
            fs::create_directories(o.controlDir);
            WriteReady(dialog, o.controlDir);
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
    }
    SetMainFrameHwnd(nullptr);
    owner.DestroyWindow();
    return result;
}

// The dialogs this tool opens, by name; further dialogs join with a row each.
const struct {
    const char* name;
    int (*run)(const Options&);
} kDialogs[] = {
    {"settings", &RunSettings},
};

int Usage() {
    std::fprintf(stderr,
                 "usage: movanto-dialog [--settings FILE] [--usage FILE] DIALOG [PAGE] [--capture OUT.png]\n"
                 "       [--set ID=TEXT]... [--check ID=0|1]... [--select ID=INDEX]... [--ok|--cancel]\n"
                 "       [--click-tab N] [--control-dir D] [--fake-display-modes]\n"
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
        } else if (a == "--select" && more) {
            if (!ParseChange(Change::Select, argv[++i], &o.changes))
                return Usage();
        } else if (a == "--ok")
            o.action = Options::Ok;
        else if (a == "--cancel")
            o.action = Options::Cancel;
        else if (a == "--click-tab" && more)
            o.clickTab = std::atoi(argv[++i]);
        else if (a == "--fake-display-modes")
            o.fakeModes = true;
        else if (a.rfind("--", 0) == 0)
            return Usage();
        else
            positional.push_back(a);
    }
    if (positional.empty() || positional.size() > 2)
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
    // As at the program's start: the configured display mode, else the first that can be shown.
    ReloadProgramSystemSettings();
    const int mode = GetProgramSystemSettings()->VideoOptimizationMode;
    if (!SwitchActiveVideoMode(mode))
        SetVideoOptiModeFallback(mode, false, __FILE__, __LINE__);
    const int result = run(o);
    SetSystemSettingsServices(nullptr);
    ExitRequesters();
    return result;
}
