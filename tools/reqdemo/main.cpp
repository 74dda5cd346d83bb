// reqdemo: shows one requester with texts from the command line, on the display or headless
// (where the requester takes its default answer), and prints the answer.
//
// OPTIONS: [--worker] [--previous] [--capture FILE] [--controls FILE] [--settings FILE]
//   reqdemo [OPTIONS] box TYPE TEXT
//       SkinnedMessageBox with the MB_ type (decimal or 0x...): prints "answer N" (IDOK ... IDNO)
//   reqdemo [OPTIONS] req STYLE TEXT BUTTON1 [BUTTON2 [BUTTON3 [BUTTON4]]]
//       the requester dialog: prints "answer N" (button 1-4, 6 closed, +8 ticked)
//   reqdemo [OPTIONS] flex FLAGS KEY TEXT BUTTON1 [BUTTON2 ...]
//       the configurable requester, remembered under KEY ("-": no memory): prints "answer N"
//       (0-3 buttons, 4 closed, -1 failure) and "remembered 0|1"
// With --worker the requester is asked from a worker thread; the GUI thread shows it.
// With --previous a requester (Escape = its second button) is shown first and the one asked for
// follows as soon as it ends, so that a key still held from the first reaches the second; the
// first one's code is printed as "previous answer N".
// With --capture FILE the requester, once shown, is captured to the PNG FILE and its window
// rectangle on the screen written to FILE.rect ("left top right bottom"); headless, the window
// then runs for real and its focused button is pressed after the capture.
// With --controls FILE the requester, once shown, writes its visible controls to FILE, a line
// each: "ID left top right bottom enabled", the rectangle relative to the window's top left, so
// that a pointer can be sent to a button.
#include "dialogs/FlexReq.h"
#include "dialogs/Req.h"
#include "dialogs/RequesterSetup.h"
#include "dialogs/SkinnedRequesters.h"

#include "core/AppServices.h"

#include "win32/messagebox.h"
#include "win32/present.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: reqdemo [OPTIONS] box TYPE TEXT\n"
                 "       reqdemo [OPTIONS] req STYLE TEXT BUTTON1 [BUTTON2..4]\n"
                 "       reqdemo [OPTIONS] flex FLAGS KEY TEXT BUTTON1 [BUTTON2..4]\n"
                 "OPTIONS: [--worker] [--previous] [--capture FILE] [--controls FILE] [--settings FILE]\n");
    return 2;
}

bool Number(const char* text, unsigned long* value) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    *value = std::strtoul(text, &end, 0);
    return end && *end == '\0';
}

std::string g_capture;
std::string g_controls;

// The requester shown now, or null.
HWND ShownRequester() {
    HWND window = GetActiveWindow();
    if (!window)
        window = FindWindowA(nullptr, "Movanto");
    return window && IsWindowVisible(window) ? window : nullptr;
}

// The thread timer of the GUI thread: the shown requester's controls are written (to a file of
// another name first, so that no reader finds a part of the list).
void CALLBACK ListControls(HWND, UINT, UINT_PTR id, DWORD) {
    HWND window = ShownRequester();
    if (!window)
        return; // not shown yet: the timer comes again
    KillTimer(nullptr, id);
    RECT frame{};
    GetWindowRect(window, &frame);
    const std::string part = g_controls + ".part";
    {
        std::ofstream out(part);
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            RECT r{};
            GetWindowRect(child, &r);
            out << GetDlgCtrlID(child) << " " << r.left - frame.left << " " << r.top - frame.top << " "
                << r.right - frame.left << " " << r.bottom - frame.top << " "
                << (IsWindowEnabled(child) ? 1 : 0) << "\n";
        }
    }
    if (std::rename(part.c_str(), g_controls.c_str()) != 0)
        std::fprintf(stderr, "reqdemo: the control list %s could not be written\n", g_controls.c_str());
}

// The thread timer of the GUI thread: the requester shown, its picture and place are written.
void CALLBACK CaptureRequester(HWND, UINT, UINT_PTR id, DWORD) {
    HWND window = ShownRequester();
    if (!window)
        return; // not shown yet: the timer comes again
    KillTimer(nullptr, id);
    RECT r{};
    GetWindowRect(window, &r);
    win32::FlushPresenter();
    if (!win32::CaptureWindow(window, g_capture)) {
        std::fprintf(stderr, "reqdemo: the capture to %s failed\n", g_capture.c_str());
        return;
    }
    std::ofstream(g_capture + ".rect") << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
    if (win32::GetPresenterMode() != win32::PresenterMode::Display)
        if (HWND focus = GetFocus())
            SendMessageA(focus, BM_CLICK, 0, 0);
}

} // namespace

int main(int argc, char** argv) {
    bool worker = false, previous = false;
    std::string settings;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--worker") == 0)
            worker = true;
        else if (std::strcmp(argv[i], "--previous") == 0)
            previous = true;
        else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
            settings = argv[++i];
        else if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc)
            g_capture = argv[++i];
        else if (std::strcmp(argv[i], "--controls") == 0 && i + 1 < argc)
            g_controls = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 3)
        return Usage();
    const std::string kind = args[0];
    unsigned long bits = 0;
    if (!Number(args[1].c_str(), &bits))
        return Usage();
    if ((kind == "req" && args.size() < 4) || (kind == "flex" && args.size() < 5) ||
        (kind != "box" && kind != "req" && kind != "flex"))
        return Usage();

    const char* headless = std::getenv("MOVANTO_HEADLESS");
    if (win32::StartPresenter() == win32::PresenterMode::Headless && std::getenv("DISPLAY") &&
        !(headless && std::strcmp(headless, "1") == 0))
        std::fprintf(stderr, "reqdemo: the display could not be opened; the default answer is taken\n");
    SetGuiThreadId(GetCurrentThreadId());
    if (!settings.empty())
        CAppServices::SetSettingsFile(settings.c_str());
    if (!InitRequesters()) {
        std::fprintf(stderr, "reqdemo: the requesters could not start\n");
        return 1;
    }
    // Headless, a capture runs the real window (no one answers it but the capture's press).
    win32::AnswerHook previousHook;
    if (!g_capture.empty()) {
        SetTimer(nullptr, 0, 300, &CaptureRequester);
        if (win32::GetPresenterMode() != win32::PresenterMode::Display)
            previousHook = win32::SetAnswerHook([](const win32::Question& q) {
                return q.kind == "CReqWOXGUI" || q.kind == "CReq" || q.kind.rfind("Dialog:", 0) == 0 ? 0
                                                                                                    : q.defaultAnswer;
            });
    }
    if (!g_controls.empty())
        SetTimer(nullptr, 0, 100, &ListControls);
    std::atomic<int> answer{-1};
    std::atomic<bool> remembered{false};
    auto ask = [&] {
        if (previous) {
            std::printf("previous answer %d\n", ShowRequesterShort(0x2400, "Fermer avec Échap", "Oui", "Non", "", "",
                                                                 0, nullptr));
            std::fflush(stdout);
        }
        if (kind == "box") {
            answer = SkinnedMessageBox(args[2].c_str(), static_cast<UINT>(bits), 0);
        } else if (kind == "req") {
            const char* b[4] = {"", "", "", ""};
            for (size_t i = 3; i < args.size() && i < 7; ++i)
                b[i - 3] = args[i].c_str();
            answer = ShowRequesterShort(static_cast<DWORD>(bits), args[2].c_str(), b[0], b[1], b[2], b[3], 0, nullptr);
        } else {
            const int buttons = static_cast<int>(std::min<size_t>(args.size() - 4, 4));
            CFlexReq req(nullptr, buttons);
            req.SetFlags(static_cast<DWORD>(bits));
            req.SetText(args[3].c_str());
            for (int i = 0; i < buttons; ++i)
                req.SetButtonText(i, args[4 + static_cast<size_t>(i)].c_str());
            if (args[2] != "-")
                req.SetCheckMode(2, args[2].c_str());
            answer = req.DoModal();
            remembered = req.WasRemembered() != FALSE;
        }
    };
    if (worker) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            ask();
            done = true;
        });
        // The GUI thread serves the worker's requesters while it waits.
        while (!done) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        thread.join();
    } else {
        ask();
    }
    std::printf("answer %d\n", answer.load());
    if (kind == "flex")
        std::printf("remembered %d\n", remembered.load() ? 1 : 0);
    std::fflush(stdout);
    if (!g_capture.empty() && win32::GetPresenterMode() != win32::PresenterMode::Display)
        win32::SetAnswerHook(previousHook);
    ExitRequesters();
    return 0;
}
