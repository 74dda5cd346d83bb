#include "preview/DShowDeviceVideoMode.h"

#include "core/Logger.h"
#include "preview/VideoModeFactory.h"

#include <cstring>

namespace {

const char kUnit[] = "WoxVideoMode";

VideoOutputDeviceInfo NewDescription() {
    VideoOutputDeviceInfo d{};
    d.viewWindow[0] = d.viewWindow[1] = 0.0;
    d.viewWindow[2] = d.viewWindow[3] = 1.0;
    return d;
}

VideoModeParams FullParamsRecord() {
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_ALL;
    return p;
}

} // namespace

CWoxDShowDeviceVideoMode::CWoxDShowDeviceVideoMode(int modeType) : m_modeType(modeType) {
    VideoOutputDeviceInfo description = NewDescription();
    description.cbSize = sizeof description;
    description.primary = 1;
    VideoModeParams params{};
    params.cbSize = sizeof params;
    params.validMask = VMP_MODE_TYPE;
    params.ModeType = modeType;
    GUID id{};
    if (SUCCEEDED(AddDevice(&description, &params, VM_CREATE_BARE, false, &id)))
        Activate(id);
}

CWoxDShowDeviceVideoMode::~CWoxDShowDeviceVideoMode() {
    DeleteAll();
    if (m_lock)
        m_lock->Release();
}

STDMETHODIMP CWoxDShowDeviceVideoMode::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoMode))
        *object = static_cast<IWoxVideoMode*>(this);
    else if (IsEqualGUID(riid, IID_IWoxDShowVideoMode))
        *object = static_cast<IWoxDShowVideoMode*>(this);
    else if (IsEqualGUID(riid, IID_IWoxPlaybackVideoModeNotify))
        *object = static_cast<IWoxPlaybackVideoModeNotify*>(this);
    else if (IsEqualGUID(riid, IID_IWoxPlaybackVideoMode))
        *object = static_cast<IWoxPlaybackVideoMode*>(this);
    else if (IsEqualGUID(riid, IID_IWoxVideoModeOutputDevice))
        *object = static_cast<IWoxVideoModeOutputDevice*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWoxDShowDeviceVideoMode::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CWoxDShowDeviceVideoMode::Release() {
    const LONG left = --m_refs;
    if (left == 0) {
        Close(31);
        delete this;
    }
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

CWoxDShowDeviceVideoMode::Device* CWoxDShowDeviceVideoMode::Find(const GUID& id) const {
    for (Device* d : m_devices)
        if (IsEqualGUID(d->info.deviceId, id))
            return d;
    return nullptr;
}

CWoxDShowDeviceVideoMode::Device* CWoxDShowDeviceVideoMode::Primary() const {
    for (Device* d : m_devices)
        if (d->info.primary == 1)
            return d;
    return m_devices.size() == 1 ? m_devices.front() : nullptr;
}

CWoxDShowDeviceVideoMode::Device* CWoxDShowDeviceVideoMode::ActiveDevice() const {
    for (Device* d : m_devices)
        if (d->active)
            return d;
    return nullptr;
}

CWoxDShowPlaybackCaptureVideoModeBase* CWoxDShowDeviceVideoMode::InnerMode(const GUID& deviceId) const {
    const Device* d = Find(deviceId);
    return d ? d->mode : nullptr;
}

CWoxDShowPlaybackCaptureVideoModeBase* CWoxDShowDeviceVideoMode::ActiveInnerMode() const {
    const Device* d = ActiveDevice();
    return d ? d->mode : nullptr;
}

void CWoxDShowDeviceVideoMode::Activate(const GUID& id) {
    for (Device* d : m_devices)
        d->active = false;
    Device* wanted = Find(id);
    if (!wanted) {
        TraceLog("%s(%ld): WARNING! The device should be activated is not present.\n", kUnit, int(__LINE__));
        wanted = m_devices.empty() ? nullptr : m_devices.front();
    }
    if (wanted)
        wanted->active = true;
}

void CWoxDShowDeviceVideoMode::ClearOtherPrimaries(const Device* keep) {
    for (Device* d : m_devices)
        if (d != keep)
            d->info.primary = 0;
}

void CWoxDShowDeviceVideoMode::DeleteAll() {
    std::vector<Device*> devices;
    devices.swap(m_devices);
    for (Device* d : devices) {
        if (d->mode)
            d->mode->Release();
        delete d;
    }
}

void CWoxDShowDeviceVideoMode::ApplyTypeRule(VideoModeParams* params, bool primary) const {
    if (m_modeType == VIDEO_MODE_DSHOW_OVERLAY && !primary && params->ModeType == VIDEO_MODE_DSHOW_OVERLAY)
        params->ModeType = VIDEO_MODE_DSHOW_VMR9;
}

HRESULT CWoxDShowDeviceVideoMode::CreateInner(VideoModeParams* params, int createFlags,
                                              CWoxDShowPlaybackCaptureVideoModeBase** out) {
    *out = nullptr;
    CWoxDShowPlaybackCaptureVideoModeBase* mode = nullptr;
    if (params->ModeType == VIDEO_MODE_DSHOW_VMR9)
        mode = new CWoxDShowVMR9VideoMode;
    else if (params->ModeType == VIDEO_MODE_DSHOW_OVERLAY)
        mode = new CWoxDShowOverlayVideoMode;
    else
        return E_FAIL;
    if (!(createFlags & VM_CREATE_BARE)) {
        const HRESULT hr = mode->Create(params, createFlags, m_lock);
        if (FAILED(hr)) {
            mode->Release();
            return hr;
        }
    }
    *out = mode;
    return S_OK;
}

HRESULT CWoxDShowDeviceVideoMode::AddDevice(const VideoOutputDeviceInfo* description,
                                            const VideoModeParams* params, int createFlags, bool build,
                                            GUID* newId) {
    auto* entry = new Device;
    entry->info = NewDescription();
    Device* primary = Primary();
    const bool addsPrimary = description->primary == 1;
    HRESULT hr = S_OK;
    if ((createFlags & VM_CREATE_BARE) || !primary || !addsPrimary) {
        VideoModeParams copy = *params;
        ApplyTypeRule(&copy, addsPrimary);
        hr = CreateInner(&copy, createFlags, &entry->mode);
        if (SUCCEEDED(hr) && build)
            entry->mode->BuildGraph(1);
    } else {
        // A new primary device takes over the running mode; the former primary gets a new one.
        CWoxDShowPlaybackCaptureVideoModeBase* moved = primary->mode;
        primary->mode = nullptr;
        primary->info.primary = 0;
        VideoModeParams full = FullParamsRecord();
        hr = moved ? moved->GetParams(&full) : E_FAIL;
        if (SUCCEEDED(hr)) {
            ApplyTypeRule(&full, false);
            hr = CreateInner(&full, 0, &primary->mode);
            if (SUCCEEDED(hr) && build)
                primary->mode->BuildGraph(1);
        }
        if (SUCCEEDED(hr)) {
            entry->mode = moved;
            VideoModeParams next = *params;
            moved->SetParams(&next);
        } else {
            primary->mode = moved;
            primary->info.primary = 1;
        }
    }
    if (FAILED(hr)) {
        delete entry;
        return hr;
    }
    CoCreateGuid(&entry->info.deviceId);
    entry->info.primary = description->primary;
    if (entry->info.primary == 1)
        ClearOtherPrimaries(entry);
    m_devices.push_back(entry);
    if (newId)
        *newId = entry->info.deviceId;
    return S_OK;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::Create(VideoModeParams* params, int createFlags, IWoxVideoModeLock*) {
    if (!params)
        return E_POINTER;
    if (params->cbSize != sizeof(VideoModeParams))
        return E_UNEXPECTED;
    Close(31);
    VideoOutputDeviceInfo description = NewDescription();
    description.cbSize = sizeof description;
    VideoModeParamsToDevice(params, &description);
    description.primary = 1;
    GUID id{};
    const HRESULT hr = AddDevice(&description, params, createFlags, false, &id);
    if (SUCCEEDED(hr))
        Activate(id);
    return hr;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::Close(int partsMask) {
    if (partsMask & DSVM_PART_RELEASE) {
        DeleteAll();
        return S_OK;
    }
    CWoxDShowPlaybackCaptureVideoModeBase* mode = ActiveInnerMode();
    return mode ? mode->Close(partsMask) : 0;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::GetCapabilities(VideoModeCaps* caps) {
    Device* d = Primary();
    return d && d->mode ? d->mode->GetCapabilities(caps) : E_UNEXPECTED;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::GetDeinterlaceModeName(const GUID* mode, char* buffer, int size) {
    Device* d = Primary();
    return d && d->mode ? d->mode->GetDeinterlaceModeName(mode, buffer, size) : E_UNEXPECTED;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::GetParams(VideoModeParams* params) {
    CWoxDShowPlaybackCaptureVideoModeBase* mode = ActiveInnerMode();
    if (!mode)
        return E_UNEXPECTED;
    const HRESULT hr = mode->GetParams(params);
    if (SUCCEEDED(hr) && (params->validMask & VMP_MODE_TYPE))
        params->ModeType = m_modeType;
    return hr;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::SetParams(VideoModeParams* params) {
    Device* d = ActiveDevice();
    if (!d || !d->mode)
        return E_UNEXPECTED;
    if (!params)
        return E_POINTER;
    VideoModeParams copy = *params;
    ApplyTypeRule(&copy, d->info.primary == 1);
    return d->mode->SetParams(&copy);
}

STDMETHODIMP CWoxDShowDeviceVideoMode::GetMediaType(AM_MEDIA_TYPE* out) {
    Device* d = Primary();
    return d && d->mode ? static_cast<IWoxDShowVideoMode*>(d->mode)->GetMediaType(out) : E_UNEXPECTED;
}

template <typename I> HRESULT CWoxDShowDeviceVideoMode::InnerInterface(Device* device, REFIID iid, I** out) {
    *out = nullptr;
    if (!device || !device->mode)
        return E_UNEXPECTED;
    if (FAILED(device->mode->QueryInterface(iid, reinterpret_cast<void**>(out))) || !*out)
        return E_FAIL;
    return S_OK;
}

#define FORWARD_TO_ACTIVE(Interface, iid, call)                                                              \
    Interface* inner = nullptr;                                                                              \
    HRESULT hr = InnerInterface(ActiveDevice(), iid, &inner);                                                \
    if (FAILED(hr))                                                                                          \
        return hr;                                                                                           \
    hr = inner->call;                                                                                        \
    inner->Release();                                                                                        \
    return hr

STDMETHODIMP CWoxDShowDeviceVideoMode::SetGraphInfo(VideoModeGraphInfo* info) {
    FORWARD_TO_ACTIVE(IWoxDShowVideoMode, IID_IWoxDShowVideoMode, SetGraphInfo(info));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::OnTimer(int code) {
    FORWARD_TO_ACTIVE(IWoxDShowVideoMode, IID_IWoxDShowVideoMode, OnTimer(code));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::GetInputFilter(IUnknown** filter) {
    FORWARD_TO_ACTIVE(IWoxDShowVideoMode, IID_IWoxDShowVideoMode, GetInputFilter(filter));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::GetRendererFilter(IUnknown** filter) {
    FORWARD_TO_ACTIVE(IWoxDShowVideoMode, IID_IWoxDShowVideoMode, GetRendererFilter(filter));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::BuildGraph(int flags) {
    FORWARD_TO_ACTIVE(IWoxDShowVideoMode, IID_IWoxDShowVideoMode, BuildGraph(flags));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::PaintVideo(IWOXVideoFrame* frame, int flags) {
    FORWARD_TO_ACTIVE(IWoxPlaybackVideoMode, IID_IWoxPlaybackVideoMode, PaintVideo(frame, flags));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::GetFrameFormat(VideoFrameRequest* format) {
    FORWARD_TO_ACTIVE(IWoxPlaybackVideoMode, IID_IWoxPlaybackVideoMode, GetFrameFormat(format));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::PrepareFrameFormat(const VideoFrameRequest* format, int flags) {
    FORWARD_TO_ACTIVE(IWoxPlaybackVideoMode, IID_IWoxPlaybackVideoMode, PrepareFrameFormat(format, flags));
}
STDMETHODIMP CWoxDShowDeviceVideoMode::SetHandlerEnabled(int enabled) {
    FORWARD_TO_ACTIVE(IWoxPlaybackVideoMode, IID_IWoxPlaybackVideoMode, SetHandlerEnabled(enabled));
}

#undef FORWARD_TO_ACTIVE

STDMETHODIMP CWoxDShowDeviceVideoMode::SetNotifySink(const GUID* deviceId, IUnknown* sink) {
    Device* d = deviceId ? Find(*deviceId) : nullptr;
    IWoxPlaybackVideoModeNotify* inner = nullptr;
    HRESULT hr = InnerInterface(d ? d : ActiveDevice(), IID_IWoxPlaybackVideoModeNotify, &inner);
    if (FAILED(hr))
        return hr;
    hr = inner->SetNotifySink(deviceId, sink);
    inner->Release();
    return hr;
}

STDMETHODIMP CWoxDShowDeviceVideoMode::DoDeviceAction(VideoOutputDeviceInfo* description, int action) {
    if (!description)
        return E_POINTER;
    if (action < VMD_ADD || action > VMD_GET_ACTIVE)
        return E_NOTIMPL;
    if (action == VMD_ADD) {
        Device* primary = Primary();
        if (!primary || !primary->mode)
            return E_FAIL;
        VideoModeParams params = FullParamsRecord();
        HRESULT hr = primary->mode->GetParams(&params);
        if (FAILED(hr))
            return hr;
        VideoModeDeviceToParams(description, &params);
        params.validMask = VMP_ALL;
        GUID id{};
        hr = AddDevice(description, &params, 0, true, &id);
        if (SUCCEEDED(hr))
            description->deviceId = id;
        return hr;
    }
    if (action == VMD_GET_ACTIVE) {
        Device* d = ActiveDevice();
        if (!d)
            return E_FAIL;
        *description = d->info;
        return S_OK;
    }
    Device* d = Find(description->deviceId);
    if (!d)
        return E_INVALIDARG;
    switch (action) {
    case VMD_UPDATE: {
        VideoModeParams params{};
        params.cbSize = sizeof params;
        VideoModeDeviceToParams(description, &params);
        if (d->mode)
            d->mode->SetParams(&params);
        if (description->primary == 1)
            ClearOtherPrimaries(d);
        d->info.primary = description->primary;
        return S_OK;
    }
    case VMD_REMOVE: {
        const bool wasActive = d->active;
        for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
            if (*it == d) {
                m_devices.erase(it);
                break;
            }
        if (d->mode)
            d->mode->Release();
        delete d;
        if (wasActive) {
            TraceLog(
                "%s(%ld): INFO: The active device will be removed, set the first device in list active.\n",
                kUnit, int(__LINE__));
            if (!m_devices.empty())
                Activate(m_devices.front()->info.deviceId);
        }
        return S_OK;
    }
    case VMD_GET: {
        *description = d->info;
        if (!d->mode)
            return E_FAIL;
        VideoModeParams params = FullParamsRecord();
        const HRESULT hr = d->mode->GetParams(&params);
        if (SUCCEEDED(hr))
            VideoModeParamsToDevice(&params, description);
        return hr;
    }
    case VMD_ACTIVATE:
        Activate(d->info.deviceId);
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}
