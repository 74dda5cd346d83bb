// skindemo: shows a skin's dialog description (by default the default skin's button looks) with
// its skinned controls, on the display or headless, and logs what the controls report.
//
//   skindemo [--skin DIR] [--description FILE]
//                               run until the window is closed
//   skindemo --capture F --exit-after MS
//                               capture the dialog to F after MS milliseconds, then quit
//   skindemo --listbox MODE     the list box page in display mode MODE (keys 0 to 8 switch
//                               the mode; with --capture and --exit-after as above); MODE
//                               may be a comma list, the modes applied one after the other
//   skindemo --control-dir D    outside checks: once shown it writes D/ready, one line per
//                               described control ("name id left top right bottom", screen
//                               coordinates); every control event is appended to D/events as a
//                               line; on D/capture-request it captures the dialog to
//                               D/capture.png and writes D/captured; D/quit ends it (its
//                               last line, "dialog 0 left top right bottom", is the dialog)
//   skindemo --mouse NAME:STEPS as the pointer would: once shown, the mouse moves to the centre
//                               of the described control NAME and does the comma-separated
//                               steps (move, down, up) there, as system input
#include "ListboxPage.h"
#include "WOXFader.h"
#include "WOXKnob.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXUniButton.h"

#include "win32/present.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr UINT kDialogTemplateId = 7480;
constexpr UINT_PTR kPollTimer = 7481;
constexpr UINT_PTR kExitTimer = 7482;

std::string g_controlDir;
std::string g_capturePath;
std::string g_mouse;

void LogEvent(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (g_controlDir.empty())
        return;
    std::ofstream(g_controlDir + "/events", std::ios::app) << line << "\n";
}

// The control events of every skinned button, one line each.
struct ButtonEvents : CWOX_UniButtonListener {
    static std::string Point(CPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    void OnLButtonDown(const CWOX_Sender& s, UINT, CPoint p) override {
        LogEvent("button " + std::to_string(s.GetId()) + " down " + Point(p));
    }
    void OnLButtonUp(const CWOX_Sender& s, UINT, CPoint p) override {
        LogEvent("button " + std::to_string(s.GetId()) + " up " + Point(p));
    }
    void OnRButtonDown(const CWOX_Sender& s, UINT, CPoint p) override {
        LogEvent("button " + std::to_string(s.GetId()) + " right " + Point(p));
    }
    void OnCheckChanged(const CWOX_Sender& s, BOOL checked) override {
        LogEvent("button " + std::to_string(s.GetId()) + (checked ? " checked" : " unchecked"));
    }
} g_buttonEvents;

// Knob values ("knob ID value V") and fader positions ("fader ID position P", "fader ID set P").
struct KnobEvents : CWOXPropertyChangedListener {
    void PropertyChanged(const CWOX_Sender& s, int code) override {
        if (code != WOX_PROPERTY_VALUE)
            return;
        auto* knob = dynamic_cast<CWOX_Knob*>(static_cast<CWOX_ControlBase*>(s.GetOwner()));
        if (knob)
            LogEvent("knob " + std::to_string(knob->GetDlgCtrlID()) + " value " + std::to_string(knob->GetValueRaw()));
    }
} g_knobEvents;

struct FaderEvents : CWOX_FaderListener {
    void OnFaderPositionChanged(const CWOX_Sender& s, long position, bool) override {
        LogEvent("fader " + std::to_string(s.GetId()) + " position " + std::to_string(position));
    }
    void OnFaderValueSet(const CWOX_Sender& s, long value) override {
        LogEvent("fader " + std::to_string(s.GetId()) + " set " + std::to_string(value));
    }
} g_faderEvents;

// Registers (or, with add false, removes) the event loggers of every described control.
void ListenToControls(CWOX_BeautyDialogDesigner& designer, bool add) {
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        WOXControlDescription* d = designer.GetControlDescription(i);
        if (!d)
            continue;
        if (auto* button = dynamic_cast<CWOX_UniButton*>(d->pControl)) {
            if (add)
                button->GetButtonListeners().AddListenerWithMask(&g_buttonEvents, 0);
            else
                button->GetButtonListeners().RemoveListener(&g_buttonEvents);
        } else if (auto* knob = dynamic_cast<CWOX_Knob*>(d->pControl)) {
            if (add)
                knob->AddListenerWithMask(&g_knobEvents, 0);
            else
                knob->RemoveListener(&g_knobEvents);
        } else if (auto* fader = dynamic_cast<CWOX_Fader*>(d->pControl)) {
            if (add)
                fader->GetListeners().AddListenerWithMask(&g_faderEvents, 0);
            else
                fader->GetListeners().RemoveListener(&g_faderEvents);
        }
    }
}

class CSkinDemoDialog : public CWOXRuvi_BeautyDialog {
public:
    CSkinDemoDialog() : CWOXRuvi_BeautyDialog(kDialogTemplateId, nullptr) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        LogEvent("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        // OK and Annuler (and the close box) end the demo: the dialog is all it shows.
        if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && g_controlDir.empty() &&
            g_capturePath.empty()) {
            DestroyWindow();
            PostQuitMessage(0);
            return TRUE;
        }
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
};

void WriteReady(CSkinDemoDialog& dialog) {
    win32::FlushPresenter();
    std::ofstream ready(g_controlDir + "/ready.tmp");
    CWOX_BeautyDialogDesigner& designer = dialog.GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        if (!d || !d->pControl || !d->pControl->GetSafeHwnd())
            continue;
        RECT r{};
        d->pControl->GetWindowRect(&r);
        ready << d->strName << " " << d->pControl->GetDlgCtrlID() << " " << r.left << " " << r.top << " "
              << r.right << " " << r.bottom << "\n";
    }
    RECT r{};
    dialog.GetWindowRect(&r);
    ready << "dialog 0 " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    ready.close();
    std::filesystem::rename(g_controlDir + "/ready.tmp", g_controlDir + "/ready");
}

void Poll(CSkinDemoDialog& dialog, bool& running) {
    namespace fs = std::filesystem;
    if (fs::exists(g_controlDir + "/capture-request")) {
        fs::remove(g_controlDir + "/capture-request");
        win32::FlushPresenter();
        win32::CaptureWindow(dialog.GetSafeHwnd(), g_controlDir + "/capture.png");
        std::ofstream(g_controlDir + "/captured") << "1\n";
    }
    if (fs::exists(g_controlDir + "/quit"))
        running = false;
}

// The --mouse steps, given as system input at the centre of the named control; false when the
// control is not described or a step is unknown.
bool DoMouseSteps(CSkinDemoDialog& dialog, const std::string& spec) {
    const size_t colon = spec.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string name = spec.substr(0, colon);
    CWOX_BeautyDialogDesigner& designer = dialog.GetDesigner();
    CWnd* control = nullptr;
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        if (d && d->strName == name && d->pControl && d->pControl->GetSafeHwnd())
            control = d->pControl;
    }
    if (!control)
        return false;
    RECT r{};
    control->GetWindowRect(&r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::string steps = spec.substr(colon + 1);
    size_t start = 0;
    while (start <= steps.size()) {
        const size_t comma = std::min(steps.find(',', start), steps.size());
        const std::string step = steps.substr(start, comma - start);
        INPUT in{};
        in.type = INPUT_MOUSE;
        if (step == "move")
            in.mi.dwFlags = MOUSEEVENTF_MOVE; // by 0, 0: a move where the cursor is
        else if (step == "down")
            in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        else if (step == "up")
            in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        else
            return false;
        SendInput(1, &in, sizeof(in));
        start = comma + 1;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string skin, description = "CWOXSkinDemoDialog.ini";
    int exitAfter = -1;
    std::vector<int> listboxModes;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--skin")
            skin = value;
        else if (key == "--description")
            description = value;
        else if (key == "--capture")
            g_capturePath = value;
        else if (key == "--exit-after")
            exitAfter = std::atoi(value.c_str());
        else if (key == "--control-dir")
            g_controlDir = value;
        else if (key == "--listbox")
            for (const char* p = value.c_str(); *p;) {
                char* end = nullptr;
                listboxModes.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end + std::strlen(end);
            }
        else if (key == "--mouse")
            g_mouse = value;
        else {
            std::fprintf(stderr, "skindemo: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    const win32::PresenterMode mode = win32::StartPresenter();
    std::printf("skindemo: %s\n", mode == win32::PresenterMode::Display ? "on the display" : "headless");
    if (!listboxModes.empty()) {
        const int result = RunListboxPage(listboxModes, g_capturePath, exitAfter);
        win32::StopPresenter();
        return result;
    }
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    t.caption = "Movanto";
    t.cx = 100;
    t.cy = 60;
    win32::RegisterDialogTemplate(kDialogTemplateId, t);

    CSkinDemoDialog dialog;
    if (!dialog.CreateModeless(kDialogTemplateId, nullptr)) {
        std::fprintf(stderr, "skindemo: the dialog window could not be made\n");
        win32::StopPresenter();
        return 1;
    }
    dialog.SetWindowPos(nullptr, 40, 40, 360, 220, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!dialog.LoadDialogDescription(description.c_str(), TRUE, skin.empty() ? nullptr : skin.c_str(),
                                      TRUE)) {
        std::fprintf(stderr, "skindemo: %s could not be read from the skin\n", description.c_str());
        dialog.DestroyWindow();
        win32::StopPresenter();
        return 1;
    }
    CWOX_BeautyDialogDesigner& designer = dialog.GetDesigner();
    ListenToControls(designer, true);
    dialog.ShowWindow(SW_SHOW);
    dialog.UpdateWindow();
    if (!g_controlDir.empty()) {
        std::filesystem::create_directories(g_controlDir);
        WriteReady(dialog);
        SetTimer(dialog.GetSafeHwnd(), kPollTimer, 20, nullptr);
    }
    if (!g_mouse.empty() && !DoMouseSteps(dialog, g_mouse)) {
        std::fprintf(stderr, "skindemo: the mouse steps %s name no described control or step\n", g_mouse.c_str());
        ListenToControls(designer, false);
        dialog.DestroyWindow();
        win32::StopPresenter();
        return 2;
    }
    if (exitAfter >= 0)
        SetTimer(dialog.GetSafeHwnd(), kExitTimer, static_cast<UINT>(exitAfter), nullptr);

    bool running = true;
    MSG msg;
    while (running && dialog.GetSafeHwnd() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == dialog.GetSafeHwnd() && msg.wParam == kPollTimer) {
            Poll(dialog, running);
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == dialog.GetSafeHwnd() && msg.wParam == kExitTimer) {
            if (!g_capturePath.empty() && !win32::CaptureWindow(dialog.GetSafeHwnd(), g_capturePath))
                std::fprintf(stderr, "skindemo: the capture to %s failed\n", g_capturePath.c_str());
            running = false;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ListenToControls(designer, false);
    if (dialog.GetSafeHwnd())
        dialog.DestroyWindow();
    win32::StopPresenter();
    return 0;
}
