/*
 * Turns a parameter record into a running display mode and passes the program's events on to the
 * active mode. CreateVideoModeFromParams checks the record, makes the object, creates it and, for
 * played frames, builds its graph; only then does it replace the holder's mode, repaint and
 * register the listener. Optional abilities are found through QueryInterface, and each interface
 * obtained that way is released in the same function. The default mode type has two stores, and
 * one shared flag decides which of them is read.
 */
#include "preview/VideoModeFactory.h"

#include "Formate/import/ImportModules.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "frames/VideoSettings.h"
#include "core/ProgramOptionBits.h"
#include "dialogs/VideoModeServices.h"
#include "model/ProjektConstruction.h"
#include "project/ProjectFileHelpers.h"
#include "video/Video1.h"
#include "shell/ProgramSettings.h"
#include "preview/DShowDeviceVideoMode.h"
#include "preview/DShowVideoMode.h"
#include "preview/VfWVideoMode.h"
#include "preview/VideoModeOwner.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The media subtypes are the four-character code followed by this tail.
constexpr uint16_t kTail2 = 0x0000, kTail3 = 0x0010;
constexpr uint8_t kTail4[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID kRgb24Alt = {0xE436EB7F, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Compares the whole GUID, since a matching first field alone could belong to an unrelated format.
bool IsFourCC(const GUID& g, uint32_t code) {
    return g.Data1 == code && g.Data2 == kTail2 && g.Data3 == kTail3 && std::memcmp(g.Data4, kTail4, 8) == 0;
}

// The first character lands in the lowest byte, so 'Y', 'U', 'Y', '2' gives 0x32595559.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// Read only while g_fromSettings is false; otherwise the program's setting supplies the type.
std::atomic<int> g_defaultMode{6};
std::atomic<bool> g_fromSettings{false};

} // namespace

// For the planar formats this is an average over the picture: YV12 has 8 bits of brightness per
// pixel plus two 8-bit colour samples shared by four pixels, which makes 12. YVU9 shares them
// among sixteen pixels and gets 9.
uint16_t BitsPerPixelOfSubtype(const GUID& subtype) {
    if (IsEqualGUID(subtype, kRgb24) || IsEqualGUID(subtype, kRgb24Alt))
        return 24;
    const struct {
        uint32_t code;
        uint16_t bits;
    } formats[] = {{FourCC('Y', 'U', 'Y', '2'), 16}, {FourCC('Y', 'V', 'Y', 'U'), 16},
                   {FourCC('U', 'Y', 'V', 'Y'), 16}, {FourCC('Y', '4', '1', '1'), 12},
                   {FourCC('Y', 'V', '1', '2'), 12}, {FourCC('Y', 'V', 'U', '9'), 9}};
    for (const auto& f : formats)
        if (IsFourCC(subtype, f.code))
            return f.bits;
    return 0;
}

uint32_t FourCCOfSubtype(const GUID& subtype) {
    return IsEqualGUID(subtype, kRgb24) ? 0 : subtype.Data1;
}

bool AlignVideoSize(SIZE* size, bool apply, int alignment) {
    if (!size || alignment == 0)
        return false;
    // Judged before any rounding, so the answer describes the size as it came in. With alignment
    // 16, 722 x 576 answers false and, with apply, becomes 720 x 576.
    const bool aligned = size->cx % alignment == 0 && size->cy % alignment == 0;
    if (apply) {
        size->cx -= size->cx % alignment;
        size->cy -= size->cy % alignment;
    }
    return aligned;
}

// Bit 0 of the result is set when caps bit 0x08 is missing, bit 2 when caps bit 0x40 is present.
// Caps 0x40 alone gives 5, caps 0x48 gives 4, and caps 0 gives 1.
uint32_t VideoSizeFlagsFromCaps(uint32_t caps) {
    return ((caps & 0x08) ? 0u : 1u) | ((caps & 0x40) ? 4u : 0u);
}

RECT* ApplyRecorderStretch(RECT* out, const RECT& rect, bool recorderActive, int stretchFlags) {
    if (!out)
        return out;
    // Works on a copy and writes the result last, so out may point to the same rectangle as rect.
    RECT r = rect;
    if (recorderActive) {
        // For a height of 576, flags 2 cut 72 lines at each end and leave 432; flags 1 leave 568.
        // The division is in whole lines, so a remainder stays in the picture.
        const LONG cut = stretchFlags == 2 ? (rect.bottom - rect.top) / 8 : stretchFlags == 1 ? 4 : 0;
        r.top += cut;
        r.bottom -= cut;
    }
    *out = r;
    return out;
}

HRESULT FillCaptureVideoModeParams(VideoModeParams* params, const RECT* sourceRect, double frameRate,
                                   double aspect, const GUID* subtype, int modeType, int flags, bool ntsc) {
    if (!params)
        return E_POINTER;
    CWoxVideoModeSettings settings;
    settings.Load(modeType, VM_SETTINGS_CAPTURE, false);
    std::memset(params, 0, sizeof *params);
    params->cbSize = sizeof *params;
    // Written so that NaN takes the defaults.
    params->aspectRatio = aspect >= 0.1 && aspect <= 10.0 ? aspect : 4.0 / 3.0;
    // NaN fails both comparisons and lands on the norm's rate as well: about 29.97 for NTSC,
    // otherwise 25.
    params->frameRate = frameRate >= 0.001 && frameRate <= 1000.0 ? frameRate
                        : ntsc                                    ? 30000.0 / 1001.0
                                                                  : 25.0;
    // Keeping the aspect is switched on whatever the settings say, so the aspect chosen above
    // takes part in the mode's aspect check.
    params->displayFlags = static_cast<uint32_t>(settings.GetPropertyFlags()) | VMP_FLAG_KEEP_ASPECT |
                           ((flags & VM_CREATE_CAPTURE_REQUEST) ? VMP_FLAG_CAPTURE_REQUEST : 0u);
    // Every field is declared valid, including those still zero from the memset, so a receiver
    // that goes by the mask takes the null window and the empty window rectangle as given values.
    params->validMask = VMP_ALL;
    params->interlaceFlags = static_cast<uint32_t>(settings.GetDeinterlaceFlags());
    params->OutputKind = VM_OUTPUT_CAPTURE_PREVIEW;
    params->ModeType = modeType;
    params->SettingsKind = VM_SETTINGS_CAPTURE;
    params->deinterlaceMode = settings.GetDeinterlaceMode();
    params->colourFormat = subtype ? *subtype : MEDIASUBTYPE_VideoModeYUY2;
    params->ownerWindow = nullptr;
    const RECT source = sourceRect ? *sourceRect : RECT{0, 0, 720, ntsc ? 480 : 576};
    // The frame rectangle keeps the full source and only the visible rectangle is cropped, so the
    // recorder's stretch changes what is shown and not the expected frame size.
    params->frameRect = source;
    ApplyRecorderStretch(&params->visibleRect, source, IsRecorderActive(),
                         ProgramValues.pv_VidRecStretchFlags);
    params->windowRect = RECT{0, 0, 0, 0};
    return S_OK;
}

namespace {

// The frame queue's size and the mixer's options from the settings of "Video", before anything
// else is asked of it.
void HandSettingsToHardwareMixer(IWoxVideoMode* mode) {
    IWoxHardwareVideoMixer* mixer = nullptr;
    // A mode without the mixer interface is left as it is; that is no error.
    if (FAILED(mode->QueryInterface(IID_IWoxHardwareVideoMixer, reinterpret_cast<void**>(&mixer))) || !mixer)
        return;
    mixer->SetQueueCapacity(0, SaveSampleBase.ssb_MaxGPUFrameCaches);
    // The last option works the other way round: a set PROGRAM_OPTION_DISPLAY_MODES bit leaves
    // HVM_OPTION_POST_REPAINTS out.
    const DWORD options =
        (VideoSettings.vs_UseDynamicFrameCache ? HVM_OPTION_FRAME_QUEUE : 0u) |
        (VideoSettings.vs_UseVBIWaitForVideoPlayback ? HVM_OPTION_VBLANK_WAIT : 0u) |
        ((ProgramOptionWord & PROGRAM_OPTION_DISPLAY_MODES) ? 0u : HVM_OPTION_POST_REPAINTS);
    mixer->SetOptions(0, options);
    mixer->Release();
}

// The mode object of a type. Overlay and VMR9 displays of played frames are device modes (one
// inner mode per window); a capture preview of those types gets the plain mode.
HRESULT MakeModeObject(int type, int outputKind, IWoxVideoMode** mode) {
    *mode = nullptr;
    // On success the caller owns one reference. Apart from the mixer, which also gets its queue
    // size and options here, the objects come back only constructed; Create is the caller's step.
    switch (type) {
    case VIDEO_MODE_DSHOW_DEFAULT_RENDERER:
        *mode = new CWoxDShowRendererVideoMode;
        return S_OK;
    case VIDEO_MODE_DSHOW_VMR9:
    case VIDEO_MODE_DSHOW_OVERLAY:
        if (outputKind != VM_OUTPUT_CAPTURE_PREVIEW)
            *mode = new CWoxDShowDeviceVideoMode(type);
        else if (type == VIDEO_MODE_DSHOW_VMR9)
            *mode = static_cast<CWoxDShowVideoModeBase*>(new CWoxDShowVMR9VideoMode);
        else
            *mode = static_cast<CWoxDShowVideoModeBase*>(new CWoxDShowOverlayVideoMode);
        return S_OK;
    case VIDEO_MODE_VFW:
        *mode = new CWoxVfWVideoMode;
        return S_OK;
    case VIDEO_MODE_D3D_DRAW: {
        // "RegModule" of the program's component folder, never one relative to the working folder.
        const std::string folder = GetComponentFolder() + "/" HARDWARE_MIXER_FOLDER;
        // A success code with a null object counts as a failure too, so the caller never gets S_OK
        // without a mode.
        if (FAILED(CreateInstanceFromModuleDll(HARDWARE_MIXER_MODULE, CLSID_WoxHardwareMixer,
                                               IID_IWoxVideoMode, reinterpret_cast<void**>(mode), 0,
                                               folder.c_str())) ||
            !*mode) {
            *mode = nullptr;
            TraceLog("%s(%ld): the hardware mixer %s/%s cannot be made\n", __FILE__, int(__LINE__),
                     HARDWARE_MIXER_FOLDER, HARDWARE_MIXER_MODULE);
            return E_FAIL;
        }
        HandSettingsToHardwareMixer(*mode);
        GlobalLogPrintfOwnLevel("WoxVideoMode: the hardware mixer %s/%s shows the video",
                                HARDWARE_MIXER_FOLDER, HARDWARE_MIXER_MODULE);
        return S_OK;
    }
    default:
        return E_FAIL;
    }
}

std::atomic<bool> g_renderingOnGraphicsCard{false};

} // namespace

void SwitchVideoRenderingDevice(bool toGraphicsCard, bool flag) {
    (void)flag;
    TraceLog("---> GPU/CPU Switch %s before\n", toGraphicsCard ? "From CPU TO GPU" : "From GPU TO CPU");
    // The engine composes every frame on the processor: there is no graphics-card path to move
    // the rendering to, so it stays where it is.
    g_renderingOnGraphicsCard = false;
}

bool IsVideoRenderingOnGraphicsCard() {
    return g_renderingOnGraphicsCard;
}

// On every failure the holder keeps its previous mode, because it is replaced only after the new
// one has been fully set up. A bare object skips Create, the graph, the repaint and the listener,
// but still replaces what the holder had.
HRESULT CreateVideoModeFromParams(VideoModeParams* params, const VideoModeGraphInfo* extra,
                                  IWoxVideoMode** holder, IWoxVideoModeLock* lock, int flags) {
    if (!params)
        return E_POINTER;
    // The size is compared first, since the other fields can be relied on only when the record has
    // the layout this code was built with.
    if (params->cbSize != sizeof(VideoModeParams) || (params->validMask & VMP_MODE_TYPE) == 0 ||
        (params->validMask & VMP_OUTPUT_KIND) == 0)
        return E_FAIL;
    const int type = params->ModeType;
    switch (type) {
    case VIDEO_MODE_VFW:
    case VIDEO_MODE_D3D_DRAW:
    case VIDEO_MODE_DSHOW_VMR9:
    case VIDEO_MODE_DSHOW_OVERLAY:
    case VIDEO_MODE_DSHOW_DEFAULT_RENDERER:
        // The holder is checked only for the known types, so an unknown type answers E_FAIL even
        // without a holder.
        if (!holder)
            return E_POINTER;
        break;
    default:
        return E_FAIL;
    }
    IWoxVideoMode* mode = nullptr;
    const HRESULT made = MakeModeObject(type, params->OutputKind, &mode);
    if (FAILED(made))
        return made;
    if (!(flags & VM_CREATE_BARE)) {
        // A filter-graph mode takes the caller's graph, and one that plays is built and run.
        IWoxDShowVideoMode* graphMode = nullptr;
        // The answer is not needed: graphMode stays null for a mode that has no filter graph, and
        // the steps below test the pointer.
        mode->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&graphMode));
        HRESULT hr = S_OK;
        if (graphMode && extra) {
            // SetGraphInfo takes a pointer it may write through, so it gets a copy and the
            // caller's record stays unchanged. The graph has to be handed over before Create.
            VideoModeGraphInfo info = *extra;
            hr = graphMode->SetGraphInfo(&info);
        }
        if (SUCCEEDED(hr))
            hr = mode->Create(params, 0, lock);
        // A capture preview stops after Create; its graph is not built here.
        if (SUCCEEDED(hr) && graphMode && params->OutputKind != VM_OUTPUT_CAPTURE_PREVIEW)
            hr = graphMode->BuildGraph(1);
        if (graphMode)
            graphMode->Release();
        if (FAILED(hr)) {
            // Gives back the factory's only reference to the half-made mode.
            mode->Release();
            return hr;
        }
    }
    // The holder must be null or own a reference when it comes in, because that reference is
    // released here. The old mode still exists while the new one is created, so both can be alive
    // for a moment.
    if (*holder)
        (*holder)->Release();
    *holder = mode;
    if (!(flags & VM_CREATE_BARE)) {
        // From here on the holder owns the reference and mode is only borrowed. The registration
        // reads the mode through the holder, so it must follow the assignment. The answers of both
        // calls are dropped: a mode that takes no listener still counts as created.
        ApplyDeviceToVideoMode(mode, GUID_NULL);
        RegisterVideoModeListener(holder);
        if (IsHardwareMixerMode(mode))
            SwitchVideoRenderingDevice(true, true);
    }
    return S_OK;
}

HRESULT RegisterVideoModeListener(IWoxVideoMode** holder) {
    if (!holder || !*holder)
        return E_FAIL;
    IWoxVideoModeListenerRegistration* registration = nullptr;
    if (FAILED((*holder)->QueryInterface(IID_IWoxVideoModeListenerRegistration,
                                         reinterpret_cast<void**>(&registration))) ||
        !registration)
        return E_FAIL;
    VideoModeListenerRecord record{};
    record.listener = &VideoModeListener();
    registration->RegisterListener(&record);
    registration->Release();
    return S_OK;
}

// The static object is made on the first call and keeps its address until exit, so a mode may hold
// the pointer for its whole life.
CWOXVideoModeListener& VideoModeListener() {
    static CWOXVideoModeListener listener;
    return listener;
}

STDMETHODIMP CWOXVideoModeListener::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IWOXVideoModeListener)) {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 0 and decides nothing about the object's life; it only provides the return
// values.
STDMETHODIMP_(ULONG) CWOXVideoModeListener::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CWOXVideoModeListener::Release() {
    // The one listener of the process lives until exit.
    const LONG left = --m_refs;
    // A Release too many answers 0, not a huge unsigned number.
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

// The message counts only while the active mode is the mixer. Otherwise, and for values other than
// 1 and 2, nothing happens, yet the answer is still 1.
STDMETHODIMP CWOXVideoModeListener::SetMode(uint32_t mode, void*, int32_t) {
    if (ActiveVideoModeImplementsInterface()) {
        if (mode == 1)
            SwitchVideoRenderingDevice(false, false);
        else if (mode == 2)
            SwitchVideoRenderingDevice(true, true);
    }
    return 1;
}

// Changes only which store is read and copies nothing between them. If the type was set to 3 with
// the flag off, switching it on makes GetDefaultVideoMode return the program's setting, not 3.
void UseProgramDefaultVideoMode(bool use) {
    g_fromSettings = use;
}

void SetDefaultVideoMode(int modeType) {
    // Stored here in any case, so the type set last is still there if the program's setting is
    // switched off later.
    g_defaultMode = modeType;
    if (g_fromSettings)
        ProgramValues.pv_VideoOptimizationMode = modeType;
}

int GetDefaultVideoMode() {
    return g_fromSettings ? ProgramValues.pv_VideoOptimizationMode : g_defaultMode.load();
}

// The interface serves only as a test and its reference is given back at once, so IUnknown is
// enough as the pointer type.
bool IsHardwareMixerMode(IWoxVideoMode* mode) {
    IUnknown* mixer = nullptr;
    if (!mode || FAILED(mode->QueryInterface(IID_IWoxHardwareVideoMixer, reinterpret_cast<void**>(&mixer))) ||
        !mixer)
        return false;
    mixer->Release();
    return true;
}

bool QueryActiveHardwareMixer() {
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)) || !mode)
        return false;
    IWoxHardwareVideoMixer* mixer = nullptr;
    bool ready = false;
    if (SUCCEEDED(mode->QueryInterface(IID_IWoxHardwareVideoMixer, reinterpret_cast<void**>(&mixer))) &&
        mixer) {
        int freeSlots = 0;
        // Only the success of the call matters; the number of free slots is thrown away.
        ready = SUCCEEDED(mixer->GetQueueStatus(nullptr, &freeSlots));
        mixer->Release();
    }
    mode->Release();
    return ready;
}

bool ActiveVideoModeImplementsInterface() {
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)))
        return false;
    const bool mixer = IsHardwareMixerMode(mode);
    mode->Release();
    return mixer;
}

// Works in two steps: the record is fetched by id, or as the active device's, and then handed back
// with the repaint action. If either step fails, for example because no device was added yet, the
// mode is notified as a whole.
HRESULT ApplyDeviceToVideoMode(IWoxVideoMode* mode, const GUID& deviceId) {
    if (!mode)
        return E_POINTER;
    IWoxVideoModeOutputDevice* device = nullptr;
    if (SUCCEEDED(mode->QueryInterface(IID_IWoxVideoModeOutputDevice, reinterpret_cast<void**>(&device))) &&
        device) {
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        HRESULT hr;
        if (IsEqualGUID(deviceId, GUID_NULL)) {
            hr = device->DoDeviceAction(&d, VMD_GET_ACTIVE);
        } else {
            d.deviceId = deviceId;
            hr = device->DoDeviceAction(&d, VMD_GET);
        }
        if (SUCCEEDED(hr))
            hr = device->DoDeviceAction(&d, VMD_REPAINT);
        device->Release();
        if (SUCCEEDED(hr))
            return hr;
    }
    return mode->Notify(1);
}

HRESULT OnPlayStateForVideoMode(int event) {
    // The 1 is a success code (S_FALSE), so SUCCEEDED cannot tell an ignored event from a handled
    // one.
    if (event != 5 && event != 6)
        return 1;
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)))
        return E_FAIL;
    HRESULT hr = S_OK;
    IWoxVideoModeOutputDevice* device = nullptr;
    // The video monitor's own device is not known here: the active device hears the change.
    if (SUCCEEDED(mode->QueryInterface(IID_IWoxVideoModeOutputDevice, reinterpret_cast<void**>(&device))) &&
        device) {
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        // The active device's record is fetched first because the playback action needs it;
        // without an active device that action is skipped.
        hr = device->DoDeviceAction(&d, VMD_GET_ACTIVE);
        if (SUCCEEDED(hr))
            hr = device->DoDeviceAction(&d, event == 5 ? VMD_PLAYBACK_STARTS : VMD_PLAYBACK_STOPPED);
        device->Release();
    }
    IWoxPlaybackVideoMode* playback = nullptr;
    if (SUCCEEDED(mode->QueryInterface(IID_IWoxPlaybackVideoMode, reinterpret_cast<void**>(&playback))) &&
        playback) {
        // Event 5 passes 0 and event 6 passes 1. For a mode with this interface, its answer
        // replaces the device's as the function's result.
        hr = playback->SetHandlerEnabled(event == 5 ? 0 : 1);
        playback->Release();
    }
    mode->Release();
    return hr;
}

ProjektInfo* GetVideoModeContext() {
    // The video monitor is not part of this program: the current arrangement.
    return GetCurrentArrangement();
}

HRESULT ApplyArrangementFormatToVideoMode(ProjektInfo* context) {
    IWoxVideoMode* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)) || !mode)
        return E_FAIL;
    ProjektInfo* arrangement = context ? context : GetVideoModeContext();
    VideoFrameRequest format;
    InitVideoFrameRequestForProject(&format, arrangement);
    // The active mode came with a reference, so this early way out has to release it as well.
    if (!arrangement || !IsVideoFrameRequestValid(&format)) {
        mode->Release();
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    IWoxPlaybackVideoMode* playback = nullptr;
    if (SUCCEEDED(mode->QueryInterface(IID_IWoxPlaybackVideoMode, reinterpret_cast<void**>(&playback))) &&
        playback) {
        hr = playback->PrepareFrameFormat(&format, 3);
        playback->Release();
    }
    // Repaints after the new format has been handed over, so the picture is drawn with it. The
    // repaint's answer is dropped; the caller gets that of PrepareFrameFormat, or S_OK for a mode
    // without the playback interface.
    ApplyDeviceToVideoMode(mode, GUID_NULL);
    mode->Release();
    return hr;
}
