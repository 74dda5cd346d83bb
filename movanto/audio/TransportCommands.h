// The transport commands behind the play, stop, record, step, cursor and preview buttons, menu
// entries and shortcuts: each reads the preview state and either acts on the arrangement or
// steers the preview. Also the transport's message pre-translation (arrow keys while a file
// preview is open, the mouse wheel over a shuttle or jog band). GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstdint>

// Commands of ExecuteTransportCommand.
enum : int {
    TRANSPORT_CMD_PREVIEW_SELECTED = 0, // the media explorer's selected file
    TRANSPORT_CMD_END_FILE_PREVIEW = 1,
    TRANSPORT_CMD_PREVIEW_FILE = 2,
    TRANSPORT_CMD_PAUSE = 3,
    TRANSPORT_CMD_LOAD_PAUSED = 4,
    TRANSPORT_CMD_END_PREVIEW = 5,
    TRANSPORT_CMD_PREVIEW_FILE_PENDING = 6,
};

// The string shown by command 0 when no playable file is selected.
#define IDS_TRANSPORT_NO_PLAYABLE_FILE 3632

// Every command of the arrangement family first takes the one-shot command suppression flag:
// when it was set the command does nothing else.
void TransportPlay(ProjektInfo* vip);
void TransportPlayCommand(ProjektInfo* vip); // the command table's entry, same effect
void TransportStop(ProjektInfo* vip);
void TransportRecord(ProjektInfo* vip);
void TransportStepBack(ProjektInfo* vip);
void TransportStepForward(ProjektInfo* vip);
void TransportMoveCursor(ProjektInfo* vip, int32_t position);
void TransportGoToStart(ProjektInfo* vip);
void TransportRangeEndToEnd(ProjektInfo* vip);
// Fast forward / rewind: the play cursor jumps one page of the current view forward or back
// (inside 0 .. the arrangement's length); running playback is the caller's to stop and resume.
#define TRANSPORT_FAST_JUMP_PAGES 1
void TransportFastForward(ProjektInfo* vip);
void TransportFastRewind(ProjektInfo* vip);
// Loop playback on or off: the loop bit of the arrangement's play settings and of its running
// play unit. The new state (true: looping); false without arrangement.
#define TRANSPORT_LOOP_BIT 0x8u
bool ToggleLoopPlayback(ProjektInfo* vip);
// The shuttle keys: one step of winding forward or backward (fine: the slow speed table; plain:
// without sound), and the end of winding.
void ShuttleForward(bool fine, bool plain);
void ShuttleBackward(bool fine, bool plain);
void ShuttleStop();
void TransportSetPositionFromSlider(ProjektInfo* vip, double value, double minimum, double maximum,
                                    bool scrub, int32_t rangeStart, int32_t rangeEnd);

// True when the command did something; commands above 6 answer false.
bool ExecuteTransportCommand(int command, const char* fileName);

// True when the message was consumed (the application calls it before the accelerators).
bool TransportPreTranslateMessage(MSG* msg);

// Menu resources: the monitor menu (in and out points, takes; one popup with commands
// 33396..33401) and the insert-mode menu (one popup with commands 34559..34564).
#define IDR_TRANSPORT_MONITOR_MENU 910
#define IDR_TRANSPORT_INSERT_MODE_MENU 5288
void RegisterTransportMenus();

// The shuttle and jog bands tell their windows apart from others (the mouse wheel goes to them).
void SetShuttleControlTest(bool (*isShuttleControl)(HWND window));

// The one-shot suppression flag of the running thread: true when it was set (it is cleared).
bool TakeCommandSuppression();
void SetCommandSuppression();

// The position a slider value stands for (rangeEnd <= rangeStart takes 0 and the length).
int32_t SliderValueToPosition(ProjektInfo* vip, double value, double minimum, double maximum,
                              int32_t rangeStart, int32_t rangeEnd);
