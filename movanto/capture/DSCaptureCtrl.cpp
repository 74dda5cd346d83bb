// The generic capture controller: its interfaces, life, device opening and closing, the sound
// device, the driver facts and the small queries of its table.

#include "capture/DSCaptureCtrl.h"
#include "capture/ChannelStore.h"

#include "Formate/JpegVideoExport.h"
#include "capture/ControllerFactory.h"
#include "capture/DeviceIdentification.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/ServiceSeams.h"

#include <capture.h>
#include <devenum.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/ScreenCapture.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>

// Opens and closes the video and sound devices of one controller and keeps the filters, pins,
// formats and presets that belong to them. OpenVideoDevice releases the old graph, binds the new
// device, then reads its formats and builds the presets from that state. SetAudioDevice can join
// the same graph or start one of its own, and it may share the capture filter as its sound source.
// CloseDevice undoes this while the graph still exists. The COM pointers held as members are
// counted references, which is why releasing and nulling go together. The recorder flag and the
// hooks are shared by all controllers and carry no lock.
int g_ForRecorder = 0; // GUI thread only

namespace {

template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The DirectSound renderer.
constexpr CLSID kDirectSoundRenderer = {
    0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
// The audio categories of capture pins.
constexpr GUID kTvAudioCategory = {
    0xA799A802, 0xA46D, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0x24, 0x01, 0xDC, 0xD4}};
// Used as a major type beside MEDIATYPE_Audio, not as a pin category.
constexpr GUID kAnalogAudio = {0x0482DEE1, 0x7817, 0x11CF, {0x8A, 0x03, 0x00, 0xAA, 0x00, 0x6E, 0xCB, 0x65}};

// A local static is built on first use, so the item can be reached from other static initialisers
// whatever their order.
CLoggerRegistryItem& ControllerLog() {
    static CLoggerRegistryItem item("Capture: CDirectShowController", 1);
    return item;
}
// Calling ControllerLog here creates the log item at program start rather than at the first
// message.
[[maybe_unused]] const bool g_logRegistered = (ControllerLog(), true);

// A pin that reports no category does not count, even if it carries sound. The capture category is
// accepted as well, but video pins share it, so callers also check the media type.
bool PinIsAudioCategory(IPin* pin) {
    GUID category = GUID_NULL;
    if (dshow::GetPinCategory(pin, &category) != S_OK)
        return false;
    return IsEqualGUID(category, PIN_CATEGORY_CAPTURE) || IsEqualGUID(category, KSCATEGORY_AUDIO_DEVICE) ||
           IsEqualGUID(category, kTvAudioCategory);
}

bool PinOffersWaveAudio(IPin* pin) {
    return dshow::PinOffersMajorAndFormat(pin, MEDIATYPE_Audio, FORMAT_WaveFormatEx) ||
           dshow::PinOffersMajorAndFormat(pin, kAnalogAudio, FORMAT_WaveFormatEx);
}

} // namespace

namespace {
CaptureControllerHooks g_captureHooks; // GUI thread only
} // namespace

// The table is copied, so the caller's record need not outlive the call. Null restores an empty
// table, and the factory then uses its own defaults.
void SetCaptureControllerHooks(const CaptureControllerHooks* hooks) {
    NoteServiceSeam("SetCaptureControllerHooks", hooks != nullptr);
    g_captureHooks = hooks ? *hooks : CaptureControllerHooks{};
    NoteServiceTable("SetCaptureControllerHooks", &g_captureHooks);
}

// Returns the live table, so a reference that is kept sees later changes.
const CaptureControllerHooks& CaptureHooks() {
    return g_captureHooks;
}

// The object starts with one reference, so whoever creates it must release it and not add another
// first.
CDirectShowController::CDirectShowController(const char* name, IUnknown* outer, HRESULT* result)
    : CWOXUnknown(name ? name : "CDirectShowController", outer) {
    if (result)
        *result = S_OK;
    // The factory sets the recorder flag after construction.
    g_ForRecorder = 0;
    // One reference for the creator.
    CWOXUnknown::AddRef();
}

// The graph is stopped first and the previews and recording are taken down before CloseDevice
// releases the filters they use. The preset selection is saved before the preset list is cleared.
CDirectShowController::~CDirectShowController() {
    CCaptureControllerBase::StopGraph();
    TearDownPreview();
    TearDownRecordGraph();
    CloseDevice();
    m_captureFormats.Clear();
    m_previewFormats.Clear();
    SavePresetSelection();
    SavePresetExporterSettings();
    ReleaseExporter();
    // A request with hide set closes the channel page, which must not outlive the controller it
    // belongs to.
    ChannelPageRequest hide{};
    hide.hide = 1;
    ShowChannelPage(&hide);
    Drop(m_store);
    Drop(m_channelStore);
    m_presets.clear();
    ClearFormatRecord(&m_currentFormat);
    UnloadRemoteDll();
}

// The ids listed here are answered directly with an added reference; the base class handles the
// rest. IUnknown is taken from the CWOXUnknown part so that the object shows one identity each
// time it is asked.
STDMETHODIMP CDirectShowController::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(riid, IID_IWOXCaptureController) || IsEqualGUID(riid, IID_IWOXStatus))
        *object = static_cast<IWOXCaptureController*>(this);
    else if (IsEqualGUID(riid, IID_IWOXTuner))
        *object = static_cast<IWOXTuner*>(this);
    else if (IsEqualGUID(riid, IID_IUnknown))
        *object = static_cast<CWOXUnknown*>(this);
    if (*object) {
        AddRef();
        return S_OK;
    }
    // The outer object answers the rest (CWOXUnknown asks it and refers to us).
    return CWOXUnknown::QueryInterface(riid, object);
}

STDMETHODIMP CDirectShowController::GetStatus(void*, int64_t*, uint32_t) {
    return E_NOTIMPL;
}

// Only the screen capture device supports this. The call goes on to its capture pin, and any other
// device gets E_NOTIMPL.
STDMETHODIMP CDirectShowController::SetStatus(const void* buffer, int64_t size, uint32_t reserved) {
    if (!IsScreenCaptureDevice() || !m_capturePin)
        return E_NOTIMPL;
    // The screen's pin answers the status id with the platform's interface of the same layout.
    dshow::IScreenCaptureStatus* status = nullptr;
    if (FAILED(m_capturePin->QueryInterface(dshow::IID_ScreenCaptureStatus,
                                            reinterpret_cast<void**>(&status))) ||
        !status)
        return E_NOTIMPL;
    const HRESULT hr = status->SetStatus(buffer, size, reserved);
    status->Release();
    return hr;
}

// Reads two 32-bit fields by byte offset: the capture option at 52 and an id at 4. The copies work
// whatever the alignment of the record. The flag is only ever set here, so a later record with
// another id does not clear it.
STDMETHODIMP CDirectShowController::SetHostInfo(const WOXHostInfo* record) {
    if (!record)
        return E_POINTER;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(record);
    uint32_t id = 0;
    std::memcpy(&m_captureOption, bytes + 52, 4);
    std::memcpy(&id, bytes + 4, 4);
    if (id == CAPTURE_STATUS_NO_EXPORT_PROXY)
        m_flags |= CAPTURE_FLAG_NO_EXPORT_PROXY;
    return S_OK;
}

// Replaces whatever device was open. A null record is refused before the old graph is touched. If
// binding fails, the half-built graph is released and the name and format lists stay empty.
STDMETHODIMP CDirectShowController::OpenVideoDevice(const WOXDeviceOpenRecord* record) {
    UnloadButtonDll();
    if (!record)
        return E_FAIL;
    ReleaseGraph();
    m_videoDeviceName.Empty();
    m_captureFormats.Clear();
    m_previewFormats.Clear();
    // The flags and the major type are adjusted below, so this works on a copy and leaves the
    // caller's record alone.
    WOXDeviceOpenRecord open = *record;
    // The moniker field counts only when its flag is set. Otherwise null is used, for which the
    // product test is false.
    IMoniker* moniker = (open.flags & WOX_OPEN_MONIKER) ? open.moniker : nullptr;
    if (IsSaa713xDevice(moniker))
        open.flags |= WOX_OPEN_KEEP_FIRST_PIN;
    // The capture pin is the video one: a device's sound pin shares its category.
    if (!(open.flags & WOX_OPEN_MAJOR_TYPE) || IsEqualGUID(open.majorType, GUID_NULL)) {
        open.flags |= WOX_OPEN_MAJOR_TYPE;
        open.majorType = MEDIATYPE_Video;
    }
    HRESULT hr = BindDevice(&open);
    if (FAILED(hr)) {
        ReleaseGraph();
        return hr;
    }
    dshow::SetGraphSyncSource(m_graph, m_captureFilter);
    // The standard is set before the format lists are read, and again after the pins are swapped
    // below, so that the lists are built with it in place.
    SetVideoStandard(0);
    BuildCaptureFormatList();
    BuildPreviewFormatList();
    if (IsConexantBlackbirdDevice(m_moniker)) {
        GlobalLogPrintf(ControllerLog().GetLevel(),
                        "ConexantBlackBird found - use capture pin for preview exclusive\n");
        // A single entry that is incomplete is as useless as an empty list, because no picture
        // format can be taken from it.
        const bool unusable = m_captureFormats.Empty() || (m_captureFormats.Count() == 1 &&
                                                           !IsFormatRecordComplete(m_captureFormats.At(0)));
        if (unusable && m_previewPin) {
            Drop(m_capturePin);
            // The preview pin's reference moves to the capture member, so none is added here and
            // the old member is only nulled. Releasing it as well would free a pin still in use.
            // From then on there is no separate preview pin.
            m_capturePin = m_previewPin;
            m_previewPin = nullptr;
            SetVideoStandard(0);
            BuildCaptureFormatList();
            BuildPreviewFormatList();
        }
    }
    RebuildPresets((open.flags & 0x10u) ? 1 : 0);
    m_videoDeviceName = GetMonikerFriendlyName(m_moniker);
    // Kept for later: CloseDevice looks at it to decide about the button library, and
    // IsSameDeviceKind compares other devices with it.
    m_usbKind = GetUsbDeviceKind(m_moniker);
    UpdateDeviceDescriptionFromMoniker();
    IMediaFilter* media = nullptr;
    hr = S_OK;
    if (m_graph && SUCCEEDED(m_graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&media))) &&
        media) {
        // A null clock makes the graph run without a reference clock, so renderers do not hold
        // samples back for their time stamps. This replaces the clock chosen earlier, so it has to
        // come after the rest of the setup.
        hr = media->SetSyncSource(nullptr);
        media->Release();
        GlobalLogPrintf(ControllerLog().GetLevel(), "SetSyncSource(NULL) for all (new correctionmode)");
    }
    return hr;
}

void CDirectShowController::UpdateDeviceDescriptionFromMoniker() {
    if (!m_moniker)
        return;
    const CString instance = GetCaptureDeviceInstance(m_moniker);
    if (!instance.IsEmpty())
        ReadDriverInfo(instance);
}

// The steps run from the outside in: settings are saved and filters removed while the graph still
// exists, then the graph goes. The kind is cleared last because the first test needs it.
STDMETHODIMP CDirectShowController::CloseDevice() {
    if (m_usbKind == 9)
        UnloadButtonDll();
    SavePresetExporterSettings();
    RemoveRendererChain();
    RemoveFilterStuff();
    ReleaseGraph();
    m_usbKind = 0;
    return S_OK;
}

STDMETHODIMP CDirectShowController::EnumerateDevices(int* count, DWORD flags) {
    if (!count)
        return E_POINTER;
    return CCaptureControllerBase::EnumerateDevices(count, flags);
}

STDMETHODIMP CDirectShowController::GetDevice(int index, WOXVideoDevice* device) {
    return CCaptureControllerBase::GetDevice(index, device);
}

// The caller's block must have room for the whole m_deviceRecord. Byte 24 is filled in by
// GetDriverDialogFlags, so that method has to run before the byte is read.
STDMETHODIMP CDirectShowController::GetDeviceRecord(BYTE* block64) {
    if (!block64)
        return E_POINTER;
    std::memcpy(block64, m_deviceRecord, sizeof m_deviceRecord);
    return S_OK;
}

// Bit 1 is tested first, so a value of 3 opens only the driver dialog and not the format dialog.
STDMETHODIMP CDirectShowController::ShowDriverDialog(HWND window, int which) {
    if (which & 1)
        return CCaptureControllerBase::ShowDriverDialog(window);
    if (which & 2)
        return ShowFormatDialog(window);
    return E_FAIL;
}

// May be called repeatedly: an existing renderer is kept and reported as S_OK. A graph must
// already exist.
HRESULT CDirectShowController::AddAudioRenderer() {
    if (!m_graph)
        return E_FAIL;
    if (m_audioRenderer)
        return S_OK;
    return dshow::AddFilterByCLSID(m_graph, kDirectSoundRenderer, u"AudioRender", &m_audioRenderer,
                                   IID_IBaseFilter, nullptr);
}

// Changes the sound device in four steps: adjust the presets, drop the old sound filter and pins,
// bind the new device, then sort its pins. Null means no sound: the old device is still released,
// and E_POINTER is the answer. When the new device cannot be bound or added, only the renderer is
// set up and its result is returned.
STDMETHODIMP CDirectShowController::SetAudioDevice(IMoniker* device) {
    // MPEG presets exist only while a sound device is bound.
    const bool hasOther = std::any_of(m_presets.begin(), m_presets.end(), [](const CCapturePresetData& p) {
        return p.kind != PRESET_KIND_JPEG_FRAMES;
    });
    if (hasOther) {
        // The selection is saved only if it is the JPEG preset, the kind that does not depend on
        // sound. A selected MPEG preset is about to disappear.
        if (!device && m_currentPreset >= 0 && GetPresetKindAt(m_currentPreset) == PRESET_KIND_JPEG_FRAMES)
            SavePresetSelection();
        if (!device)
            RebuildPresets(0);
    } else if (device && m_firstRebuildArgument == 1 && !m_presets.empty()) {
        SavePresetSelection();
        RebuildPresets(1);
    }
    m_audioSource = 0;
    m_audioDeviceName.Empty();
    Drop(m_audioCapturePin);
    Drop(m_audioPreviewPin);
    Drop(m_audioInputPin);
    if (m_audioFilter) {
        // When the sound comes from the video device, both members point to one filter. Removing
        // it here would take the picture out of the graph as well.
        if (m_graph && m_audioFilter != m_captureFilter)
            dshow::RemoveFilterFromGraph(m_graph, m_audioFilter);
        Drop(m_audioFilter);
    }
    if (!device)
        return E_POINTER;
    // The reserved handle is a number and not an object, so it must be recognised before anything
    // is called through it. It stands for sound from the video device itself.
    if (reinterpret_cast<uintptr_t>(device) == kNoOwnDeviceHandle) {
        if (!m_captureFilter)
            return AddAudioRenderer();
        m_audioDeviceName = m_videoDeviceName;
        (m_audioFilter = m_captureFilter)->AddRef();
        m_audioSource = kNoOwnDeviceHandle;
    } else {
        // Sound can be chosen before any video device is open, in which case no graph exists yet.
        if (!m_graph) {
            if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                        reinterpret_cast<void**>(&m_graph))))
                return E_FAIL;
        }
        if (!m_builder &&
            SUCCEEDED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&m_builder))))
            m_builder->SetFiltergraph(m_graph);
        IBindCtx* context = nullptr;
        CreateBindCtx(0, &context);
        IBaseFilter* filter = nullptr;
        const HRESULT bound = context ? device->BindToObject(context, nullptr, IID_IBaseFilter,
                                                             reinterpret_cast<void**>(&filter))
                                      : E_FAIL;
        Drop(context);
        if (FAILED(bound) || !filter)
            return AddAudioRenderer();
        m_audioIsWdm = FindMatchingDevice(KSCATEGORY_CAPTURE, device) == S_OK;
        m_audioDeviceName = GetMonikerFriendlyName(device);
        FILTER_INFO info{};
        filter->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it reports, and that has to be given back
        // at once.
        if (info.pGraph)
            info.pGraph->Release();
        if (FAILED(m_graph->AddFilter(filter, info.achName[0] ? info.achName : u"Audio capture"))) {
            filter->Release();
            return AddAudioRenderer();
        }
        // The reference from BindToObject passes to the member, so there is no release on this
        // path.
        m_audioFilter = filter;
        // Only the address is kept, as a number and with no reference, so it serves for comparison
        // and must not be used as a pointer.
        m_audioSource = reinterpret_cast<uintptr_t>(device);
    }
    if (!m_mediaControl && m_graph)
        m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_mediaControl));
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(m_audioFilter->EnumPins(&pins)) && pins) {
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION dir = PINDIR_INPUT;
            pin->QueryDirection(&dir);
            GUID category = GUID_NULL;
            const bool known = dshow::GetPinCategory(pin, &category) == S_OK;
            // An output needs both a known category and a wave format. This keeps out the video
            // pin of a shared filter, which can have the same capture category.
            if (dir == PINDIR_OUTPUT && known && PinOffersWaveAudio(pin)) {
                if (PinIsAudioCategory(pin)) {
                    // Dropping the earlier pin first means the last suitable one wins, and no
                    // reference is lost when several match.
                    Drop(m_audioCapturePin);
                    (m_audioCapturePin = pin)->AddRef();
                } else if (IsEqualGUID(category, PIN_CATEGORY_PREVIEW) ||
                           IsEqualGUID(category, PIN_CATEGORY_VIDEOPORT)) {
                    Drop(m_audioPreviewPin);
                    (m_audioPreviewPin = pin)->AddRef();
                }
            } else if (dir == PINDIR_INPUT && (dshow::PinOffersMajorType(pin, MEDIATYPE_Audio) ||
                                               dshow::PinOffersMajorType(pin, kAnalogAudio))) {
                Drop(m_audioInputPin);
                (m_audioInputPin = pin)->AddRef();
            }
            pin->Release();
        }
        pins->Release();
    }
    return AddAudioRenderer();
}

// Collects the driver facts in two registry steps: the device's Enum key holds a Driver value,
// which names the subkey below Class where the details are. The instance path is stored first and
// so is kept even when a key cannot be opened.
void CDirectShowController::ReadDriverInfo(const char* instancePath) {
    if (!instancePath)
        return;
    m_instancePath = instancePath;
    HKEY enumKey = nullptr;
    CString path = CString("SYSTEM\\CurrentControlSet\\Enum\\") + instancePath;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &enumKey) != ERROR_SUCCESS)
        return;
    char driver[260] = {};
    // One byte less than the buffer is offered, so the last zero stays in place and ends a value
    // that was stored without a terminator.
    DWORD size = sizeof driver - 1;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExA(enumKey, "Driver", nullptr, &type, reinterpret_cast<BYTE*>(driver), &size);
    RegCloseKey(enumKey);
    if (rc != ERROR_SUCCESS)
        return;
    HKEY classKey = nullptr;
    path = CString("SYSTEM\\CurrentControlSet\\Control\\Class\\") + driver;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &classKey) != ERROR_SUCCESS)
        return;
    // A value that is missing or too long for the buffer becomes an empty string, so the lines of
    // the text keep their order.
    auto read = [&](const char* name) {
        char value[260] = {};
        DWORD n = sizeof value - 1;
        DWORD t = 0;
        if (RegQueryValueExA(classKey, name, nullptr, &t, reinterpret_cast<BYTE*>(value), &n) !=
            ERROR_SUCCESS)
            return CString();
        return CString(value);
    };
    CString text = read("ProviderName") + "\n" + read("DriverDesc") + "\n" + read("DriverVersion") + ", " +
                   read("DriverDate") + "\n";
    RegCloseKey(classKey);
    // The text ends with the path from its last backslash on, with that backslash included:
    // USB\VID_0CCD&PID_0096\5 adds \5.
    const char* slash = std::strrchr(instancePath, '\\');
    text += slash ? slash : instancePath;
    m_driverInfo = text;
}

int CDirectShowController::IsGraphRunning() {
    if (!m_mediaEvents || !m_mediaControl)
        return 0;
    // One question with a short wait: a second call with an endless wait would hang the GUI on a
    // driver that never settles.
    OAFilterState state = State_Stopped;
    const HRESULT hr = m_mediaControl->GetState(100, &state);
    // VFW_S_STATE_INTERMEDIATE is a success code too, so a graph still on its way to running can
    // already count as running.
    return SUCCEEDED(hr) && state == State_Running ? 1 : 0;
}

CString CDirectShowController::GetDeviceDisplayName() const {
    return m_moniker ? GetMonikerDisplayName(m_moniker) : CString();
}

// Decides by the friendly name stored when the device was opened, so the answer is false before
// that.
bool CDirectShowController::IsScreenCaptureDevice() const {
    CString name = m_videoDeviceName;
    name.MakeUpper();
    return name.Find("ORVEL SCREEN CAPTURE") >= 0;
}

// Each output may be null. The frame time is in units of 100 nanoseconds: 400000 gives 10000000 /
// 400000 = 25 frames per second, and a time of 0 gives a rate of 0 instead of a division by zero.
// The height keeps the sign it has in the format.
void CDirectShowController::GetFrameSize(int32_t* width, int32_t* height, double* rate) const {
    if (width)
        *width = m_currentFormat.vih.bmiHeader.biWidth;
    if (height)
        *height = m_currentFormat.vih.bmiHeader.biHeight;
    if (rate)
        *rate = m_currentFormat.vih.AvgTimePerFrame ? 10000000.0 / double(m_currentFormat.vih.AvgTimePerFrame)
                                                    : 0;
}

STDMETHODIMP_(int) CDirectShowController::IsPreviewRunning() {
    return m_videoRenderer && IsGraphRunning() ? 1 : 0;
}
STDMETHODIMP_(int) CDirectShowController::IsAudioRendering() {
    return m_audioRenderer && IsGraphRunning() ? 1 : 0;
}

STDMETHODIMP_(int) CDirectShowController::IsPreviewPinConnected() {
    if (!m_previewPin)
        return 0;
    IPin* peer = nullptr;
    const HRESULT hr = m_previewPin->ConnectedTo(&peer);
    Drop(peer);
    // ConnectedTo reports an open pin as the error VFW_E_NOT_CONNECTED, so a free pin gives 0.
    return SUCCEEDED(hr) && hr != VFW_E_NOT_CONNECTED ? 1 : 0;
}

// Tells whether the video device brings its own sound. Category and format must both fit, because
// the capture category alone would also match the picture pin.
STDMETHODIMP_(int) CDirectShowController::HasOwnAudioPin() {
    if (!m_captureFilter)
        return 0;
    IEnumPins* pins = nullptr;
    int found = 0;
    if (SUCCEEDED(m_captureFilter->EnumPins(&pins)) && pins) {
        IPin* pin = nullptr;
        while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION dir = PINDIR_INPUT;
            pin->QueryDirection(&dir);
            if (dir == PINDIR_OUTPUT && PinIsAudioCategory(pin) && PinOffersWaveAudio(pin))
                found = 1;
            pin->Release();
        }
        pins->Release();
    }
    return found;
}

// The caller gets its own reference and must release it. E_POINTER is also the answer when no
// capture pin exists, not just for a null argument.
STDMETHODIMP CDirectShowController::GetCapturePin(IPin** pin) {
    if (!pin || !m_capturePin)
        return E_POINTER;
    (*pin = m_capturePin)->AddRef();
    return S_OK;
}

STDMETHODIMP CDirectShowController::GetPreviewPin(IPin** pin) {
    if (!pin || !m_previewPin)
        return E_POINTER;
    (*pin = m_previewPin)->AddRef();
    return S_OK;
}

// There is no digital stream on this controller: the output is zeroed, and the call always fails.
STDMETHODIMP CDirectShowController::GetDigitalStreamInfo(int32_t* out) {
    if (out)
        *out = 0;
    return E_FAIL;
}

// Releases the renderers, the sound filter and its pins and the DV decoder, but leaves the capture
// filter alone. It may be called again, or without a graph, because released members are null.
STDMETHODIMP CDirectShowController::RemoveFilterStuff() {
    if (m_graph) {
        // The member's reference is given up only after the filter has left the graph, so the
        // pointer stays valid during the removal.
        auto remove = [&](IBaseFilter*& f) {
            if (f) {
                dshow::RemoveFilterFromGraph(m_graph, f);
                Drop(f);
            }
        };
        remove(m_audioRenderer);
        remove(m_videoRenderer);
        Drop(m_audioCapturePin);
        Drop(m_audioInputPin);
        Drop(m_audioPreviewPin);
        // A sound filter shared with the video device stays in the graph, and just the extra
        // reference is dropped on the next line.
        if (m_audioFilter && m_audioFilter != m_captureFilter)
            remove(m_audioFilter);
        Drop(m_audioFilter);
        remove(m_dvDecoder);
        if (m_captureFilter)
            dshow::DumpGraph(m_graph, "CDirectShowController::RemoveFilterStuff DumpGraph:\n", nullptr);
    }
    // These do the work when there was no graph. After the block above the members are already
    // null, and the calls do nothing.
    Drop(m_audioRenderer);
    Drop(m_videoRenderer);
    Drop(m_audioCapturePin);
    Drop(m_audioInputPin);
    Drop(m_audioPreviewPin);
    Drop(m_audioFilter);
    Drop(m_dvDecoder);
    Drop(m_droppedFrames);
    return S_OK;
}

