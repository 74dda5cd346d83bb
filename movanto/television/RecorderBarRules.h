// The recorder bottom bar's decisions, apart from its window: which of its controls show, which
// are enabled and which of a pair (a button and its hidden partner) stands, for the recorder's
// state; the level meter's value for the engine's last audio levels; the bar's keys.
#pragma once

#include <windows.h>

#include "dialogs/RemoteControlDialog.h"

#include <cstdint>
#include <map>
#include <vector>

// The bar's controls (template 6964).
#define IDC_BAR_BACK 6947
#define IDC_BAR_INFO 6945
#define IDC_BAR_INFO_ON 7499
#define IDC_BAR_FAST_RECORD 4205
#define IDC_BAR_TIMESHIFT 4184
#define IDC_BAR_TIMESHIFT_ON 7501
#define IDC_BAR_RECORD 4185
#define IDC_BAR_RECORD_ON 7502
#define IDC_BAR_CHANNEL_LIST 4165
#define IDC_BAR_CHANNEL_DOWN 4198
#define IDC_BAR_CHANNEL_UP 4197
#define IDC_BAR_MUTE 4218
#define IDC_BAR_MUTE_ON 7505
#define IDC_BAR_VOLUME_DOWN 6975
#define IDC_BAR_VOLUME_UP 6973
#define IDC_BAR_CONFIG 4164
#define IDC_BAR_GUIDE 4168
#define IDC_BAR_TIMER_LIST 4173
#define IDC_BAR_LOAD 4177
#define IDC_BAR_D2D 4178
#define IDC_BAR_D2D_ON 7503
#define IDC_BAR_TO_START 4179
#define IDC_BAR_REWIND 4180
#define IDC_BAR_STOP 4181
#define IDC_BAR_PLAY 4182
#define IDC_BAR_PLAY_ON 7504
#define IDC_BAR_FORWARD 4183
#define IDC_BAR_SLIDER 4189
#define IDC_BAR_TIME 4203
#define IDC_BAR_TO_TV 6958
// Controls a skin may add.
#define IDC_BAR_QUICK_CHANNEL 4167
#define IDC_BAR_LOAD_VIDEO 4175
#define IDC_BAR_PICTURE 4186
#define IDC_BAR_VOLUME 4219
#define IDC_BAR_MENU 4974
#define IDC_BAR_PROGRAMME_INFO 4312
#define IDC_BAR_END_PLAYBACK 4693
#define IDC_BAR_LEVEL_METER 5030
#define IDC_BAR_TO_VCR 6948
// Commands without a control: skip back / forward.
#define IDC_BAR_SKIP_BACK 4187
#define IDC_BAR_SKIP_FORWARD 4188

// What UpdateControls reads of the recorder.
struct BottomBarState {
    int32_t mode = 1;             // the recorder mode
    bool recording = false;       // the engine writes a recording
    bool volumeAvailable = false; // the recorder offers volume control
    bool muted = false;           // the engine's mute flag
    bool playing = false;         // the transport's playing flag
    bool hasTuner = false;        // the engine has a tuner
    bool radioChannel = false;    // the current channel is a radio service
    bool timeshiftPossible = false;
    uint32_t vidRecFlags = 0; // 0x80 status bar shown, 0x10 Direct-To-Disc
    // The recorder has an arrangement to play (false: the transport cannot work and is greyed).
    bool transportAvailable = true;
};

struct BarControlState {
    bool shown = true;
    bool enabled = true;
};

// Every control UpdateControls touches, with its state; of a pair the partner that stands is
// shown and enabled or not as the pair is, the other hidden.
std::map<int, BarControlState> BottomBarControls(const BottomBarState& state);

// The other button of a pair (4185 and 7502, ...); 0 for a control that is no pair's.
int PairPartner(int id);

// Meter 5030's value (range 0 to 40) for the engine's levels: 20·log10((L+R)/65535) dB lifted by
// 40 dB and held within the meter's range, silence 0, full scale 40.
float LevelMeterValue(int32_t left, int32_t right);

// What a key of the bar does (HandleBarKey's WM_KEYDOWN branch): a command to run, whether it is
// handled at all (an unhandled key goes on to the navigation and the main window).
struct BarKeyAction {
    bool handled = true;
    UINT command = 0;       // a command of the bar (0: none)
    UINT mainCommand = 0;   // a command of the main window (0: none)
    bool mute = false;      // toggle the mute
    bool goToStart = false; // the transport's go-to-start on the current arrangement
};
// key: the virtual key; navigation: the remote-control service maps it to a digit or a cursor
// key; shortcut: Shift+Ctrl+Alt held with C, D, I, P, S or V.
BarKeyAction BarKeyDown(UINT key, int32_t mode, bool navigation, bool shortcut);

// The remote control's fixed map of the TV page: for each control the controls reached with left,
// right, up and down and its twin (-1: none). stopShown: the corner's 7489 is shown (the corner's
// up target, else 7221); fullScreen: the full-screen button is 6959, else 4951.
struct NavigationRow {
    int id, left, right, up, down, alternative;
};
std::vector<NavigationRow> TvPageNavigationRows(bool stopShown, bool fullScreen);
// The corner buttons (stop, help, full screen, minimise, close) stand in the recorder's window; the
// others in the bar.
bool IsCornerControl(int id);
// The rows as navigation entries with fixed links, each id paired with the window that holds it;
// rows whose control is not in its window are left out.
std::vector<RemoteButtonListEntry> BuildFixedNavigationMap(const std::vector<NavigationRow>& rows,
                                                           HWND recorder, HWND bar);
