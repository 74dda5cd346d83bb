// The notification area's icons under an X server of the test's own: none without a tray; with
// a tray (the checks' tray_manager.py, which docks as the system-tray protocol says) the icon is
// the tray's child as xwininfo reads it, and a click on it posts the owner's callback message.
#include "TestSupport.h"

#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kCallback = WM_USER + 1056;
std::vector<std::pair<WPARAM, LPARAM>> g_calls; // the test's thread only

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCallback)
        g_calls.emplace_back(wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string TrayManager() {
    return MOVANTO_SOURCE_DIR "/tests/movanto/capture/tray_manager.py";
}

NOTIFYICONDATAA Icon(HWND owner) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 34378;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = kCallback;
    std::snprintf(data.szTip, sizeof data.szTip, "%s", "Enregistrement de l'écran");
    return data;
}

TEST(NotifyIcon, DockedIntoTheTrayAndClickedItTellsItsOwner) {
    for (const char* tool : {"Xvfb", "xwininfo", "xdotool"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is missing";
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-xlib is missing";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "800x600x24");
    ASSERT_FALSE(xvfb.Display().empty()) << xvfb.Log();
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "NotifyIconOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "NotifyIconOwner", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, owner);
    NOTIFYICONDATAA data = Icon(owner);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "no tray, no icon";
    // The tray: its window named on its first line.
    FILE* tray = popen(("exec /usr/bin/python3 " + TrayManager() + " & echo $!").c_str(), "r");
    ASSERT_NE(nullptr, tray);
    char line[128] = {};
    ASSERT_NE(nullptr, fgets(line, sizeof line, tray));
    const int trayPid = std::atoi(line);
    ASSERT_NE(nullptr, fgets(line, sizeof line, tray));
    unsigned long trayWindow = 0;
    ASSERT_EQ(1, std::sscanf(line, "tray 0x%lx", &trayWindow)) << line;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "one icon of an id";
    const unsigned long icon = win32::NotifyIconXWindow(owner, 34378);
    ASSERT_NE(0u, icon);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", icon);
    std::string children;
    for (int i = 0; i < 100 && children.find(id) == std::string::npos; ++i) {
        testsupport::RunCommand(
            "DISPLAY=" + xvfb.Display() + " xwininfo -children -id " + std::to_string(trayWindow), &children);
        Sleep(20);
    }
    EXPECT_NE(std::string::npos, children.find(id)) << children;
    // A click on the icon: its owner hears of it.
    EXPECT_EQ(0, xvfb.Xdotool(std::string("mousemove --window ") + std::to_string(icon) + " 10 10 click 1"));
    MSG msg;
    for (int i = 0; i < 300 && g_calls.empty(); ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(10);
    }
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(WPARAM(34378), g_calls[0].first);
    EXPECT_EQ(LPARAM(WM_LBUTTONUP), g_calls[0].second);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data)) << "gone already";
    EXPECT_EQ(0u, win32::NotifyIconXWindow(owner, 34378));
    kill(trayPid, SIGTERM);
    pclose(tray);
    DestroyWindow(owner);
    unsetenv("DISPLAY");
}

} // namespace
