// What the television side asks of the TV recorder while it is the current video output: its
// capture engine, its working mode and its bottom bar. The recorder connects them
// (SetTelevisionRecorderServices); until it does, every entry is empty and the callers do
// without: no engine, no mode change, no channel name shown.
#pragma once

#include <functional>

class CCaptureEngine;
class CWnd;

struct TelevisionRecorderServices {
    // The capture engine the active recorder owns, or null.
    std::function<CCaptureEngine*()> captureEngine;
    std::function<void(int mode, int value)> setRecorderMode;
    // The name of the channel now tuned in the TV screen's bottom bar.
    std::function<void(const char* name)> setBottomBarChannelName;
    std::function<void()> refreshVideoBottomBar;
    // A new channel's picture is coming.
    std::function<void()> notifyRecorderTuning;
    // The receiver's graph stopped (1) or is about to be retuned (0).
    std::function<void(int stopped)> notifyRecorderGraphStopped;
    // The recorder's window, the parent of its channel list window (null while none is open).
    std::function<CWnd*()> recorderWindow;
};

void SetTelevisionRecorderServices(const TelevisionRecorderServices* services);
const TelevisionRecorderServices& TelevisionRecorder();
