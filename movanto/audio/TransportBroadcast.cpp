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

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Formats a play position as time text and publishes it to the recorder bar, the current frame,
// the play state listeners and the controls that depend on it. One broadcast resolves a negative
// position, formats the text once and updates the displays in a fixed order, ending with a walk
// over the application's windows. The walk gathers all handles before it visits any, so a visitor
// never runs inside a Windows enumeration.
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
        // EnumWindows also delivers windows of other programs. MFC's permanent handle map has no
        // object for them, so the lookup gives null and they are skipped.
        CWnd* object = CWnd::FromHandlePermanent(w);
        if (object && !visit(w, object, context))
            return;
    }
}

CString FormatTransportPosition(const ProjektInfo* project, int32_t position) {
    CString text;
    if (!project || project->pi_Periods <= 0 || position < 0)
        return text;
    const double fps = project->pi_FrameRate >= 1.0 ? project->pi_FrameRate : 25.0;
    const double seconds = double(position) / project->pi_Periods;
    const long whole = long(std::floor(seconds));
    // At 25 frames and 44100 units per second, position 66150 is 1.5 seconds: 0.5 * 25 is cut to
    // 12, giving 00:00:01:12. The cap is the highest frame number, 29 at 29.97.
    const int frames = std::min(int((seconds - double(whole)) * fps), int(std::ceil(fps)) - 1);
    text.Format("%02ld:%02ld:%02ld:%02d", whole / 3600, (whole / 60) % 60, whole % 60, frames);
    return text;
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
    std::snprintf(text, sizeof text, "%s", static_cast<const char*>(FormatTransportPosition(vip, position)));
    TTransportNeighbours& n = TransportNeighbours();
    if (n.getActiveRecorder()) {
        int32_t length = 0;
        if (!n.getRecorderRecordingLength(&length))
            length = vip->pi_Size;
        // The product is formed in 64 bits because position * 1000 leaves the 32-bit range above
        // about 2.1 million. Position 3000000 of 6000000 gives 500.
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
