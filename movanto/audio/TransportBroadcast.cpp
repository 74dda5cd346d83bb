// Publishing a play position to every display that shows it.
#include "audio/TransportBroadcast.h"

#include "audio/TransportServices.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "core/ProgramListeners.h"
#include "model/Markers.h"
#include "model/ModelMessagesControls.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The position as hours, minutes, seconds and frames at the arrangement's frame rate (25 when it
// has none).
void FormatPosition(ProjektInfo* vip, int32_t position, char* text, int size) {
    const double rate = vip->pi_Periods > 0 ? vip->pi_Periods : 48000.0;
    double fps = GetSampleFrameRate(vip);
    if (!(fps >= 1.0))
        fps = 25.0;
    const double seconds = position / rate;
    const int64_t whole = static_cast<int64_t>(seconds);
    const int frames = static_cast<int>((seconds - static_cast<double>(whole)) * fps);
    std::snprintf(text, static_cast<size_t>(size), "%02d:%02d:%02d:%02d", static_cast<int>(whole / 3600),
                  static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60), frames);
}

BOOL CALLBACK CollectChild(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectTop(HWND window, LPARAM list) {
    auto* windows = reinterpret_cast<std::vector<HWND>*>(list);
    windows->push_back(window);
    EnumChildWindows(window, CollectChild, list);
    return TRUE;
}

bool RefreshDependant(HWND window, CWnd* object, void*) {
    if (dynamic_cast<IControlIsPlayPositionDependant*>(object) && IsWindow(window))
        UpdateCommandUI(object, TRUE, TRUE, TRUE);
    return true;
}

void EngineBroadcast(ProjektInfo* vip, int32_t position, int32_t redraw) {
    TransportBroadcastPlayPosition(vip, position, redraw != 0);
}

} // namespace

void ForEachApplicationWindow(bool (*visit)(HWND window, CWnd* object, void* context), void* context) {
    std::vector<HWND> windows;
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&windows));
    for (HWND w : windows) {
        // A visit may destroy windows: only live ones with their object are offered.
        if (!IsWindow(w))
            continue;
        CWnd* object = CWnd::FromHandlePermanent(w);
        if (object && !visit(w, object, context))
            return;
    }
}

void TransportBroadcastPlayPosition(ProjektInfo* vip, int32_t position, bool redrawFrame) {
    if (!vip)
        return;
    if (position < 0) {
        position = GetRangeStartPos(vip);
        if (position < 0)
            position = 0;
    }
    char text[101] = {};
    FormatPosition(vip, position, text, sizeof text);
    TTransportNeighbours& n = TransportNeighbours();
    if (n.getActiveRecorder()) {
        int32_t length = 0;
        if (!n.getRecorderRecordingLength(&length))
            length = vip->pi_Size;
        if (!n.isRecorderLive() && length != 0)
            n.setRecorderProgress(static_cast<int32_t>(static_cast<int64_t>(position) * 1000 / length));
        n.setRecorderTimeText(text);
    }
    if (redrawFrame && vip->pi_Type == PI_TYPE_ARRANGEMENT)
        RedrawCurrentFrame(vip);
    n.showStyleWizardPosition(position);
    n.setComposerPosition(vip, position);
    NotifyPlayStateListeners(vip, PE_PLAY_POSITION, position);
    ForEachApplicationWindow(RefreshDependant, nullptr);
}

void RegisterPlayPositionBroadcast() {
    SetPlayPositionBroadcaster(EngineBroadcast);
}
