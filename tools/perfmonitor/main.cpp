// perfmonitor: opens the video performance monitor and runs until it is closed.
//
//   perfmonitor [--settings FILE] [--capture PNG]
//       with --capture, once the monitor shows: writes its capture and prints
//       "window L T R B" (its rectangle on the screen), "edit X Y" and "set X Y" (the middle of
//       the period edit and of its button in window coordinates), "taken N" whenever the
//       monitor takes a new update period; at the end "period N" (as stored).
#include "core/AppServices.h"
#include "video/PerformanceDialog.h"
#include "video/PerformanceTree.h"

#include "win32/present.h"
#include "win32/userinject.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintCentre(const char* label, HWND window, HWND control) {
    RECT w{}, c{};
    GetWindowRect(window, &w);
    GetWindowRect(control, &c);
    std::printf("%s %d %d\n", label, int((c.left + c.right) / 2 - w.left),
                int((c.top + c.bottom) / 2 - w.top));
}

} // namespace

int main(int argc, char** argv) {
    std::string settings, capture;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
            settings = argv[++i];
        else if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc)
            capture = argv[++i];
    }
    win32::StartPresenter();
    SetGuiThreadId(GetCurrentThreadId());
    if (!settings.empty())
        CAppServices::SetSettingsFile(settings.c_str());
    RegisterStartupMeasuringPoints();
    TogglePerformanceMonitor(nullptr);
    CPerformanceDialog* monitor = GetPerformanceMonitor();
    if (!monitor) {
        std::fprintf(stderr, "perfmonitor: the monitor could not be opened\n");
        return 1;
    }
    const HWND window = monitor->GetSafeHwnd();
    bool captured = capture.empty();
    int taken = monitor->m_updatePeriod;
    MSG msg;
    while (IsPerformanceMonitorOpen()) {
        if (!captured && IsWindowVisible(window)) {
            // Everything painted first, then the picture and the places.
            win32::PumpPendingMessages();
            UpdateWindow(window);
            captured = true;
            if (!win32::CaptureWindow(window, capture)) {
                std::fprintf(stderr, "perfmonitor: no capture\n");
                return 1;
            }
            RECT r{};
            GetWindowRect(window, &r);
            std::printf("window %d %d %d %d\n", int(r.left), int(r.top), int(r.right), int(r.bottom));
            PrintCentre("edit", window, GetDlgItem(window, IDC_PERF_PERIOD));
            PrintCentre("set", window, GetDlgItem(window, IDC_PERF_SET_PERIOD));
            std::fflush(stdout);
        }
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
            break;
        CPerformanceDialog* m = GetPerformanceMonitor();
        if (m && (msg.hwnd == m->GetSafeHwnd() || IsChild(m->GetSafeHwnd(), msg.hwnd)) &&
            m->PreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (CPerformanceDialog* now = GetPerformanceMonitor(); now && now->m_updatePeriod != taken) {
            taken = now->m_updatePeriod;
            std::printf("taken %d\n", taken);
            std::fflush(stdout);
        }
    }
    std::printf("period %d\n",
                CAppServices::ReadSettingInt("Video Settings", "Performance Update Period", -1));
    std::fflush(stdout);
    FreePerformanceTree();
    return 0;
}
