/*
 * Connects the lower layers of the program to the display modes through tables of function
 * pointers, handed over at registration and replaced by null at unregistration. Questions about a
 * mode type are answered by building a bare mode of that type, asking it and releasing it again,
 * so they need no window and leave the active mode alone. Switching, falling back and releasing
 * act on the active mode instead. The registration also sets up the monitor window, its mouse
 * tools and the hook that opens it, and the teardown closes that window before the tables are
 * cleared.
 */
#include "preview/VideoPreviewServices.h"

#include "preview/AsyncPreviewPlayer.h"
#include "preview/MediaFilePreview.h"

#include "dialogs/VideoModeServices.h"
#include "preview/VideoModeFactory.h"
#include "preview/VideoModeOwner.h"
#include "preview/DockedMonitor.h"
#include "preview/MonitorWiring.h"
#include "shell/MainFrameApp.h"
#include "preview/VideoMonitor.h"
#include "shell/ShellEventReactions.h"
#include "video/VideoOutput.h"

#include <dshow/graph.h>

#include <vector>

namespace {

// A mode of the type made bare, to be asked what it can do; null when the type cannot be made.
IWoxVideoMode* BareMode(int type) {
    // Only the two fields named in validMask are filled in on top of the defaults. The caller owns
    // the returned mode and must release it.
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    p.validMask = VMP_MODE_TYPE | VMP_OUTPUT_KIND;
    p.ModeType = type;
    p.OutputKind = VM_OUTPUT_PLAYBACK;
    IWoxVideoMode* mode = nullptr;
    if (FAILED(CreateVideoModeFromParams(&p, nullptr, &mode, nullptr, VM_CREATE_BARE)))
        return nullptr;
    return mode;
}

// The GUIDs a bare mode lists for a request (colour formats or deinterlace modes).
std::vector<GUID> ListOf(IWoxVideoMode* mode, uint32_t request) {
    std::vector<GUID> list;
    // The first call passes no list and only learns the count, the second fills the list. A count
    // of 0 or above 256 gives an empty result, as does a null mode, so callers may pass on what
    // BareMode returned without a test.
    VideoModeCaps caps{sizeof(VideoModeCaps), request, 0, nullptr, 0};
    if (!mode || FAILED(mode->GetCapabilities(&caps)) || caps.count == 0 || caps.count > 256)
        return list;
    list.resize(caps.count);
    caps.list = list.data();
    if (FAILED(mode->GetCapabilities(&caps)))
        return {};
    // The second call may report fewer entries than the first; with 5 announced and 3 delivered,
    // the list is cut to 3. A larger count is ignored, as only the announced entries had room.
    list.resize(caps.count < list.size() ? caps.count : list.size());
    return list;
}

DWORD Capabilities(int type) {
    IWoxVideoMode* mode = BareMode(type);
    if (!mode)
        return 0;
    VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_CAPS, 0, nullptr, 0};
    // A failed query and a type that cannot be made both answer 0.
    const DWORD answer = SUCCEEDED(mode->GetCapabilities(&caps)) ? caps.caps : 0;
    mode->Release();
    return answer;
}

std::vector<GUID> ColourFormats(int type) {
    IWoxVideoMode* mode = BareMode(type);
    std::vector<GUID> list = ListOf(mode, VMC_REQUEST_COLOUR_FORMATS);
    if (mode)
        mode->Release();
    return list;
}

std::vector<tDeinterlaceModeEntry> DeinterlaceModes(int type) {
    std::vector<tDeinterlaceModeEntry> entries;
    IWoxVideoMode* mode = BareMode(type);
    // Without a mode the list is empty, so the body never runs with a null mode. The release waits
    // until after the loop because the names are asked from the mode.
    for (const GUID& g : ListOf(mode, VMC_REQUEST_DEINTERLACE_MODES)) {
        tDeinterlaceModeEntry e{};
        e.guid = g;
        mode->GetDeinterlaceModeName(&g, e.name, sizeof e.name);
        e.name[sizeof e.name - 1] = '\0';
        entries.push_back(e);
    }
    if (mode)
        mode->Release();
    return entries;
}

bool CanCreate(int type) {
    IWoxVideoMode* mode = BareMode(type);
    if (mode)
        mode->Release();
    return mode != nullptr;
}

int ActiveMode() {
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)) || !mode)
        return -1;
    mode->Release();
    return GetActiveVideoModeType();
}

// The configured mode becomes the default type; the active owner shows it now. Without a window
// that shows video the switch holds when a mode of the type can be made at all.
bool SwitchTo(int type) {
    // The default is set before the attempt and stays set when the attempt fails.
    SetDefaultVideoMode(type);
    if (VideoModeOwnerCount() == 0)
        return CanCreate(type);
    // A successful call is not enough: the answer is true only if the mode now active is of the
    // requested type.
    return SUCCEEDED(RecreateActiveVideoMode(type)) && ActiveMode() == type;
}

int Fallback(int failed, bool reselect, const char* file, int line) {
    // Stays -1 when the call reports no mode, the same answer ActiveMode gives without one.
    int used = -1;
    SetActiveVideoModeFallback(failed, reselect, file, line, &used);
    return used;
}

void ReleaseActive() {
    ReleaseActiveVideoMode();
}

const tVideoModeBackend kBackend{&Capabilities, &DeinterlaceModes, &SwitchTo, &ColourFormats, &CanCreate,
                                 &Fallback,     &ActiveMode,       &ReleaseActive};

HRESULT ActiveModeForOutput(IUnknown** out) {
    IWoxVideoMode* mode = nullptr;
    const HRESULT hr = GetActiveVideoMode(&mode);
    *out = SUCCEEDED(hr) ? mode : nullptr;
    // The reference is not released here, unlike in ActiveMode: it passes to the caller along with
    // the pointer.
    return hr;
}

const VideoOutputServices kOutputServices{&ActiveModeForOutput, &GetVideoMonitorOutputWindow, nullptr,
                                          &AsyncPreviewPlayerWindow, nullptr, nullptr};

const DisplayModeEventHooks kEventHooks{
    [](ProjektInfo*, int event) -> long { return OnPlayStateForVideoMode(event); },
    [](ProjektInfo* arrangement) -> long { return ApplyArrangementFormatToVideoMode(arrangement); },
};

} // namespace

void RegisterVideoPreviewServices() {
    // The filter-graph modes' filters, before anything asks whether they can be made (COM is up
    // on this thread by now in the program).
    dshow::RegisterGraphClasses();
    UseProgramDefaultVideoMode(true);
    SetVideoOutputServices(&kOutputServices);
    SetVideoModeBackendServices(&kBackend);
    SetDisplayModeEventHooks(&kEventHooks);
    RegisterVideoMonitorAnswers();
    RegisterVideoMonitorWindow();
    ConnectMonitorToolsAndSizes();
    SetMainScreenWindowHooks([](bool show) { CTheNewZavirGraphics::OpenGraphics(show); });
    ApplyFilePreviewTransportEntries();
}

void UnregisterVideoPreviewServices() {
    // The hook goes first, so nothing can open the window through it during the teardown. The
    // window is closed while the tables are still in place, so that what it asks while closing is
    // still answered.
    SetMainScreenWindowHooks(nullptr);
    DisconnectMonitorToolsAndSizes();
    CloseGraphicsWindow();
    UnregisterVideoMonitorAnswers();
    SetDisplayModeEventHooks(nullptr);
    SetVideoModeBackendServices(nullptr);
    SetVideoOutputServices(nullptr);
    UseProgramDefaultVideoMode(false);
}
