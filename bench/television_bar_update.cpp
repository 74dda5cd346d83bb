// The recorder bar's UpdateControls in each recorder mode: the bar of the TV page made from its
// template and the default skin (headless), its controls shown, enabled and focused for the mode
// and the navigation map built again over it, as the recorder does after every change. The goal
// is absolute: under a quarter of a 16.7 ms frame.
#include "television/RecorderBottomBar.h"
#include "television/RecorderRules.h"

#include "dialogs/RemoteControlDialog.h"

#include "SideBySide.h"

#include <afxwin.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    // The staged program folder of the build, with the default skin.
    setenv("MOVANTO_PROGRAM_DIR", MOVANTO_PROGRAM_FOLDER, 0);
    benchmark::Initialize(&argc, argv);
    CVideoRecorderBottomBar::RegisterTemplate();
    // The bar is a child window: a popup window stands in for its container.
    HWND container = ::CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 845, 99, nullptr,
                                       nullptr, nullptr, nullptr);
    CVideoRecorderBottomBar bar;
    if (!container || !bar.CreateModeless(IDD_RECORDER_BOTTOM_BAR, CWnd::FromHandle(container)) ||
        !bar.GetSafeHwnd() || !bar.LoadedSkin()) {
        std::printf("the bar could not be made from its template and skin\n");
        return 1;
    }
    ::MoveWindow(bar.m_hWnd, 0, 0, 837, CVideoRecorderBottomBar::kHeight, FALSE);
    const struct {
        int32_t mode;
        bool recording, playing;
        const char* name;
    } modes[] = {{kRecorderLiveAnalog, false, false, "live"},
                 {kRecorderPlayback, false, true, "playback"},
                 {kRecorderRecordAnalog, true, false, "recording"},
                 {kRecorderTimeshift, true, true, "timeshift"},
                 {kRecorderLiveDigital, false, false, "live digital"},
                 {kRecorderRecordDigital, true, false, "recording digital"},
                 {kRecorderMediaCentre, false, true, "media centre"}};
    size_t entries = 0;
    for (const auto& m : modes) {
        BottomBarState state;
        state.mode = m.mode;
        state.recording = m.recording;
        state.playing = m.playing;
        state.hasTuner = true;
        state.timeshiftPossible = true;
        state.vidRecFlags = 0x80;
        // From another mode each time, as a mode change refreshes the bar.
        BottomBarState other = state;
        other.mode = m.mode == kRecorderLiveAnalog ? kRecorderPlayback : kRecorderLiveAnalog;
        std::vector<double> times;
        for (int round = 0; round < 15; ++round) {
            bar.ApplyControls(other);
            times.push_back(TimeMs(
                [&] {
                    bar.ApplyControls(state);
                    entries += BuildRemoteNavigationMap(bar.m_hWnd).size();
                },
                1));
        }
        const double ms = Median(times);
        std::printf("UpdateControls of the recorder bar in mode %d (%s): %.3f ms of a 16.7 ms frame: %.3f "
                    "(goal 0.25)\n",
                    m.mode, m.name, ms, ms / 16.7);
    }
    bar.DestroyWindow();
    ::DestroyWindow(container);
    return entries > 0 ? 0 : 1;
}
