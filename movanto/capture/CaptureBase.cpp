// The reference-counted object base and the capture controller base.
#include "capture/CaptureBase.h"
#include "capture/CaptureSystemUtilities.h"
#include "capture/DeviceIdentification.h"
#include "core/Logger.h"

#include <dshow/DirectShowUtilities.h>
#include <olectl.h>

#include <cstring>

// ---------------------------------------------------------------------------------------------
CWOXUnknown::CWOXUnknown(const char* name, IUnknown* outer) : m_name(name), m_outer(outer) {
    // The object holds its own reference on the outer object and gives it back in the destructor,
    // so the outer object outlives it. Null is allowed and means there is nothing to delegate to.
    if (m_outer)
        m_outer->AddRef();
}

CWOXUnknown::~CWOXUnknown() {
    if (m_outer)
        m_outer->Release();
}

STDMETHODIMP CWOXUnknown::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // IUnknown is answered by this object itself and is not passed to the outer one, so its
    // identity stays its own. Other interface ids go to the outer object.
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    if (!m_outer) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    const HRESULT hr = m_outer->QueryInterface(riid, object);
    // Whatever error the outer object gives, the caller sees E_NOINTERFACE.
    if (FAILED(hr))
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWOXUnknown::AddRef() {
    // The count is signed so that a wrong balance shows up as zero or less. Such a count is
    // returned as the largest ULONG: a count that goes from -1 to 0 gives 4294967295, not 0.
    const LONG count = ++m_ref;
    return count > 0 ? static_cast<ULONG>(count) : static_cast<ULONG>(-1);
}

STDMETHODIMP_(ULONG) CWOXUnknown::Release() {
    const LONG count = --m_ref;
    if (count > 0)
        return static_cast<ULONG>(count);
    // Exactly zero deletes the object, so no member may be touched after this branch. With a count
    // of 1, Release gives 0 and deletes; with a count of 0 it gives -1 and falls through to the
    // correction below.
    if (count == 0) {
        delete this;
        return 0;
    }
    // Released more often than held: the object stays, the count is put back.
    ++m_ref;
    return static_cast<ULONG>(-1);
}

// ---------------------------------------------------------------------------------------------
namespace {

// Releases an interface pointer and clears the variable through the reference. A second Drop of
// the same variable therefore does nothing, and the null can be tested later, as BindDevice does
// with m_graph.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The media-event texts, by code.
struct EventText {
    long code;
    const char* text;
};
// Searched by code, not by index, because the codes have gaps: 15 and 30 have no entry and get the
// default text in MediaEvent.
const EventText kEventTexts[] = {
    {1, "MediaEvent -   All data has been rendered.\n"},
    {2, "MediaEvent -   A user has forced the termination of a requested operation.\n"},
    {3, "MediaEvent -   An error forced the termination of a requested operation.\n"},
    {4, "MediaEvent -   The requested reference time occurred.\n"},
    {5, "MediaEvent -   A repaint is required.\n"},
    {6, "MediaEvent -   The stream has stopped, but should not have stopped.\n"},
    {7, "MediaEvent -   The stream is still playing, but should not be playing.\n"},
    {8, "MediaEvent -   At least one call to Run failed in an active filter graph. The current state of any "
        "underlying filter graph or graphs is indeterminate; they might be running, but some are almost "
        "certainly "
        "not.\n"},
    {9, "MediaEvent -   The video palette has changed.\n"},
    {10, "MediaEvent -   The size of the native video has changed.\n"},
    {11, "MediaEvent -   The playback quality has changed.\n"},
    {12,
     "MediaEvent -   The filter graph is starting to shut down. DirectShow passes this notification to any "
     "plug-in distributors that support the IMediaEventSink interface.\n"},
    {13, "MediaEvent -   The filter graph has changed from one reference clock to another.\n"},
    {14, "MediaEvent (DX8!) -   the previous pause request has completed.\n"},
    {16, "MediaEvent -   The open file status is changing.\n"},
    {17, "MediaEvent -   The buffering status is changing.\n"},
    {18, "MediaEvent -   The video renderer is switching out of full-screen mode.\n"},
    {19, "MediaEvent - An audio or video renderer is losing or gaining activation.\n"},
    {20, "MediaEvent -   The current graph must be stopped and restarted.\n"},
    {21, "MediaEvent -   The video renderer's filter is being removed or destroyed.\n"},
    {22, "MediaEvent -   The current display mode has been changed.\n"},
    {23, "MediaEvent -   One of the filters (usually a parser or file source filter) isn't receiving enough "
         "data. "
         "By default, the filter graph manager will pause all running filters, and then return to normal "
         "operation when enough data is available.\n"},
    {24, "MediaEvent -   A filter is passing a text string to the application.\n"},
    {25, "MediaEvent -   Pass the window handle around during pin connection.\n"},
    {26,
     "MediaEvent -   The stopping reference time from an earlier call to IAMStreamControl::StopAt passed.\n"},
    {27, "MediaEvent -   The starting reference time from an earlier call to IAMStreamControl::StartAt "
         "passed.\n"},
    {28, "MediaEvent -   Notifies that a segment end has been reached.\n"},
    {29, "MediaEvent -   Notifies that a new segment has been started.\n"},
    {31, "MediaEvent (DX8!) -   The device has gone.\n"},
};

// Tells whether two interface pointers belong to one COM object. Pointers to different interfaces
// of one object may differ, so only the IUnknown pointers, which COM requires to be stable, are
// compared. Two nulls do not count as the same object.
bool SameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b)
        return false;
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
    const bool same = ua && ua == ub;
    Drop(ua);
    Drop(ub);
    return same;
}

} // namespace

CCaptureControllerBase::CCaptureControllerBase() = default;

CCaptureControllerBase::~CCaptureControllerBase() {
    // Gives back the hold of a controller that is destroyed without a StopGraph after its last
    // RunGraph.
    if (m_awakeHeld)
        AllowSystemSleep(m_awakeState);
    ReleaseGraph();
    // ReleaseGraph leaves the event interface alone, so it is dropped separately here. It is an
    // interface of the filter graph, which therefore lives until this reference is gone too.
    Drop(m_mediaEvents);
    ClearDeviceList();
}

// Asks for the graph's state, waiting up to the given time for a pending change to finish. The
// caller must have checked m_mediaControl. A failure gives -1, which matches no state.
// VFW_S_STATE_INTERMEDIATE is a success code, so callers have to read it from the result, not from
// the returned state.
LONG CCaptureControllerBase::GraphState(DWORD milliseconds, HRESULT* result) {
    OAFilterState state = -1;
    const HRESULT hr = m_mediaControl->GetState(static_cast<LONG>(milliseconds), &state);
    if (result)
        *result = hr;
    return SUCCEEDED(hr) ? state : -1;
}

HRESULT CCaptureControllerBase::RunGraph() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    HRESULT result = 0;
    if (m_mediaControl) {
        HRESULT hr = S_OK;
        const LONG state = GraphState(100, &hr);
        // A graph that is already running is not started again, and the result stays 0.
        if (SUCCEEDED(hr) && (state == State_Stopped || state == State_Paused))
            result = m_mediaControl->Run();
        GraphState(500, &hr);
        // The change is still pending after half a second: Run is asked once more and given up to
        // five seconds. The outcome of that last wait is not returned, only what Run itself
        // answered.
        if (hr == VFW_S_STATE_INTERMEDIATE) {
            result = m_mediaControl->Run();
            GraphState(5000, &hr);
        }
    }
    // One hold per controller however often it runs.
    if (!m_awakeHeld)
        m_awakeHeld = KeepSystemAwake(&m_awakeState) == 1;
    return result;
}

HRESULT CCaptureControllerBase::StopGraph() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    HRESULT result = 0;
    if (m_mediaControl) {
        HRESULT hr = S_OK;
        const LONG state = GraphState(100, &hr);
        if (SUCCEEDED(hr) && (state == State_Paused || state == State_Running)) {
            // The source stops first, after the frame it is handing on: that frame reaches every
            // sink before the graph stops them (downstream first), so a take never keeps a frame's
            // picture without its sound.
            if (m_captureFilter)
                m_captureFilter->Stop();
            result = m_mediaControl->Stop();
        }
        GraphState(1000, &hr);
        if (hr == VFW_S_STATE_INTERMEDIATE) {
            m_mediaControl->Stop();
            // Here the wait's outcome replaces the result of Stop, so the caller learns whether
            // the graph had settled within five seconds. If it had not, that is
            // VFW_S_STATE_INTERMEDIATE, which still passes SUCCEEDED.
            GraphState(5000, &result);
        }
    }
    // Runs with or without a graph, so the hold taken by RunGraph ends here even when the graph
    // has already been released.
    if (m_awakeHeld) {
        AllowSystemSleep(m_awakeState);
        m_awakeHeld = false;
    }
    return result;
}

HRESULT CCaptureControllerBase::PushDisplayParameters() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The display connection of a derived controller takes the record; none is built yet.
    if (m_mediaEvents)
        m_mediaEvents->RestoreDefaultHandling(EC_REPAINT);
    return E_FAIL;
}

namespace {

const GUID kVfwCaptureDialogs = {
    0xD8D715A0, 0x6E5E, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};

// The Video for Windows dialogs of the filter, looked up with the capture, the video and no pin
// category; the last lookup's failure when none answers.
HRESULT FindVfwDialogs(ICaptureGraphBuilder2* builder, IBaseFilter* filter, IUnknown** dialogs) {
    HRESULT hr = builder->FindInterface(&PIN_CATEGORY_CAPTURE, nullptr, filter, kVfwCaptureDialogs,
                                        reinterpret_cast<void**>(dialogs));
    if (FAILED(hr))
        hr = builder->FindInterface(&KSCATEGORY_VIDEO, nullptr, filter, kVfwCaptureDialogs,
                                    reinterpret_cast<void**>(dialogs));
    if (FAILED(hr))
        hr = builder->FindInterface(nullptr, nullptr, filter, kVfwCaptureDialogs,
                                    reinterpret_cast<void**>(dialogs));
    return hr;
}

// The object's property pages in the property frame over the window: the lookup's failure
// without ISpecifyPropertyPages, S_OK when it has none or once the frame was closed.
HRESULT ShowPropertyPages(IUnknown* object, HWND window) {
    // This extra reference is only needed to read the page list. The property frame gets the
    // object itself and queries it for what it needs.
    ISpecifyPropertyPages* specify = nullptr;
    HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
    if (FAILED(hr) || !specify)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    CAUUID pages{};
    hr = specify->GetPages(&pages);
    specify->Release();
    if (FAILED(hr))
        return hr;
    if (pages.cElems > 0)
        hr = OleCreatePropertyFrame(window, 0, 0, nullptr, 1, &object, pages.cElems, pages.pElems, 0, 0,
                                    nullptr);
    // GetPages allocates the array and leaves it to the caller to free. Freeing null is allowed,
    // so an empty list needs no special case.
    CoTaskMemFree(pages.pElems);
    return hr;
}

} // namespace

HRESULT CCaptureControllerBase::ShowDriverDialog(HWND window) {
    if (!m_captureFilter || !window || !m_builder)
        return E_FAIL;
    if (UsesVfwDialogs()) {
        IUnknown* dialogs = nullptr;
        const HRESULT hr = FindVfwDialogs(m_builder, m_captureFilter, &dialogs);
        if (dialogs)
            dialogs->Release();
        return FAILED(hr) ? hr : E_NOTIMPL;
    }
    return ShowPropertyPages(m_captureFilter, window);
}

HRESULT CCaptureControllerBase::ShowFormatDialog(HWND window) {
    if (!m_capturePin || !window || !m_builder)
        return E_FAIL;
    if (UsesVfwDialogs()) {
        IUnknown* dialogs = nullptr;
        const HRESULT hr = FindVfwDialogs(m_builder, m_captureFilter, &dialogs);
        if (dialogs)
            dialogs->Release();
        return FAILED(hr) ? hr : E_NOTIMPL;
    }
    // The result is 0 whether the pin has pages or not.
    ShowPropertyPages(m_capturePin, window);
    return 0;
}

BOOL CCaptureControllerBase::UsesVfwDialogs() const {
    // The low four bits of the kind tell how the device is driven, the high four are the bus that
    // EnumerateDevices filters by. A kind of 0x82 has the low part 2 and gives true; 0x80 has 0
    // and gives false.
    const DWORD low = m_deviceKind & 0x0F;
    return low == 2 || low == 3;
}

int CCaptureControllerBase::CheckDvOutput() {
    // Only S_OK counts as an offer; other success codes such as S_FALSE are taken as no. The
    // answer is stored in m_dvOutput as 4 or 0, while the return value is 0 either way.
    m_dvOutput = dshow::PinOffersDV(m_capturePin) == S_OK ? 4 : 0;
    return 0;
}

HRESULT CCaptureControllerBase::BindDevice(const WOXDeviceOpenRecord* record) {
    if (!record)
        return E_POINTER;
    IBindCtx* context = nullptr;
    CreateBindCtx(0, &context);
    IMoniker* moniker = (record->flags & WOX_OPEN_MONIKER) ? record->moniker : nullptr;
    // The record's own moniker comes first. The list entry is used only when that one is not
    // accepted, and its index refers to the list of the last EnumerateDevices call.
    if (!IsDeviceMoniker(moniker) && (record->flags & WOX_OPEN_FROM_LIST) &&
        record->listIndex < m_devices.size())
        moniker = m_devices[record->listIndex]->moniker;
    if (!context || !IsDeviceMoniker(moniker)) {
        Drop(context);
        return E_FAIL;
    }
    IBaseFilter* filter = nullptr;
    HRESULT hr = moniker->BindToObject(context, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    Drop(context);
    // A controller holds one graph at a time: while m_graph is set, another device is refused
    // until ReleaseGraph has run.
    if (FAILED(hr) || !filter || m_graph) {
        Drop(filter);
        return E_FAIL;
    }
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&m_graph));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&m_builder));
    if (SUCCEEDED(hr))
        hr = m_builder->SetFiltergraph(m_graph);
    // The members must be null again after a failure, otherwise the m_graph check above would
    // refuse the next attempt.
    if (FAILED(hr)) {
        Drop(filter);
        Drop(m_builder);
        Drop(m_graph);
        return hr;
    }
    if (!m_mediaControl)
        m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_mediaControl));
    // The local reference passes to the member without an AddRef, so the filter must not be
    // dropped in this function from here on. Later failures return with graph, builder and filter
    // still held, and ReleaseGraph is what clears them.
    m_captureFilter = filter;
    FILTER_INFO info{};
    filter->QueryFilterInfo(&info);
    // QueryFilterInfo adds a reference to the graph it reports, which has to be given back even
    // though the pointer is not used.
    if (info.pGraph)
        info.pGraph->Release();
    hr = m_graph->AddFilter(filter, info.achName[0] ? info.achName : u"Capture device");
    if (FAILED(hr))
        return hr;
    std::memset(m_deviceRecord, 0, sizeof m_deviceRecord);
    m_deviceName = GetMonikerFriendlyName(moniker);
    m_deviceKind = GetDeviceKind(moniker);

    IEnumPins* pins = nullptr;
    hr = filter->EnumPins(&pins);
    if (SUCCEEDED(hr) && pins) {
        IPin* pin = nullptr;
        // Puts a pin into a slot with its own reference and releases the pin held before. The
        // reference from the enumerator is separate and is released at the end of each pass.
        auto keep = [](IPin*& slot, IPin* p) {
            Drop(slot);
            (slot = p)->AddRef();
        };
        while (pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION dir = PINDIR_INPUT;
            pin->QueryDirection(&dir);
            if (dir == PINDIR_INPUT) {
                // With several input pins the last one enumerated is kept.
                keep(m_inputPin, pin);
            } else {
                GUID category = GUID_NULL;
                const HRESULT read = dshow::GetPinCategory(pin, &category);
                // Decides between several suitable outputs. With capture pins A and B in that
                // order, WOX_OPEN_KEEP_FIRST_PIN keeps A; without the flag B replaces it.
                const bool mayReplace = !m_capturePin || !(record->flags & WOX_OPEN_KEEP_FIRST_PIN);
                // An output whose category cannot be read is still a candidate for the capture
                // pin, and the requested major type is not checked for it.
                if (read != S_OK) {
                    if (mayReplace)
                        keep(m_capturePin, pin);
                } else {
                    if ((category == PIN_CATEGORY_CAPTURE || category == KSCATEGORY_VIDEO) && mayReplace) {
                        // The type test applies only when the flag is set and the record names a
                        // type; GUID_NULL accepts any pin.
                        if (!(record->flags & WOX_OPEN_MAJOR_TYPE) || record->majorType == GUID_NULL ||
                            dshow::PinOffersMajorType(pin, record->majorType))
                            keep(m_capturePin, pin);
                    }
                    // The first-pin flag and the major type do not apply to the preview pin: the
                    // last match wins.
                    if (category == PIN_CATEGORY_PREVIEW || category == PIN_CATEGORY_VIDEOPORT)
                        keep(m_previewPin, pin);
                }
            }
            pin->Release();
        }
        pins->Release();
    }
    // A preview pin alone is not enough, since the device must have an output that was accepted
    // for capture.
    if (!m_capturePin)
        return E_FAIL;
    Drop(m_moniker);
    (m_moniker = moniker)->AddRef();
    return hr;
}

// Undoes BindDevice, so that another device can be bound. Members that are already null are
// skipped, which makes a repeated call harmless. The device's name and kind keep their last
// values.
void CCaptureControllerBase::ReleaseGraph() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Drop(m_capturePin);
    Drop(m_previewPin);
    Drop(m_inputPin);
    Drop(m_captureFilter);
    Drop(m_mediaControl);
    Drop(m_graph);
    Drop(m_builder);
    std::memset(m_deviceRecord, 0, sizeof m_deviceRecord);
    Drop(m_moniker);
}

// Frees the entries and their moniker references. Returns 1 when there was nothing to clear, 0
// otherwise.
int CCaptureControllerBase::ClearDeviceList() {
    const bool empty = m_devices.empty();
    for (WOXVideoDevice* d : m_devices) {
        Drop(d->moniker);
        CoTaskMemFree(d);
    }
    m_devices.clear();
    return empty ? 1 : 0;
}

HRESULT CCaptureControllerBase::EnumerateDevices(int* count, DWORD flags) {
    if (!count)
        return E_POINTER;
    *count = 0;
    // Indexes and monikers obtained from the earlier list are no longer valid after this.
    if (!m_devices.empty())
        ClearDeviceList();
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr))
        return hr;
    IEnumMoniker* list = nullptr;
    // The audio category is chosen only when the flags equal WOX_ENUM_AUDIO exactly; combined with
    // another flag, the video devices are listed.
    hr = devEnum->CreateClassEnumerator(
        flags == WOX_ENUM_AUDIO ? CLSID_AudioInputDeviceCategory : CLSID_VideoInputDeviceCategory, &list, 0);
    devEnum->Release();
    // For a category without devices the system returns S_FALSE and no enumerator. The caller then
    // gets S_FALSE with a count of 0.
    if (hr != S_OK || !list)
        return hr;
    IMoniker* m = nullptr;
    while ((hr = list->Next(1, &m, nullptr)) == S_OK) {
        const DWORD kind = GetDeviceKind(m);
        // The bus is the high four bits, so kind 0x82 gives 0x80. The 1394 and display flags have
        // an effect only together with WOX_ENUM_KINDS.
        const DWORD bus = kind & 0xF0;
        // A device that meets several conditions is listed once.
        const bool wanted = (flags & WOX_ENUM_ALL) ||
                            ((flags & WOX_ENUM_KINDS) && (((flags & WOX_ENUM_1394) && bus == 0x80) ||
                                                          ((flags & WOX_ENUM_DISPLAY) && bus == 0x70))) ||
                            (flags & WOX_ENUM_ANY);
        if (wanted) {
            auto* d = static_cast<WOXVideoDevice*>(CoTaskMemAlloc(sizeof(WOXVideoDevice)));
            // A device whose entry cannot be allocated is left out, and the enumeration goes on.
            // The count grows only with entries that are in the list.
            if (d) {
                std::memset(d, 0, sizeof *d);
                d->size = WOX_VIDEO_DEVICE_SIZE;
                const CString name = GetMonikerFriendlyName(m);
                std::strncpy(d->friendlyName, name, 1022);
                d->kind = kind;
                (d->moniker = m)->AddRef();
                m_devices.push_back(d);
                ++*count;
            }
        }
        m->Release();
    }
    list->Release();
    // The loop ends on the first answer other than S_OK, so a complete enumeration normally
    // returns S_FALSE. Callers should test with SUCCEEDED or use the count, not compare with S_OK.
    return hr;
}

HRESULT CCaptureControllerBase::GetDevice(int index, WOXVideoDevice* out) {
    if (!out)
        return E_POINTER;
    // The caller sets the size before the call; a record of another size is rejected before
    // anything is written.
    if (out->size != WOX_VIDEO_DEVICE_SIZE)
        return E_INVALIDARG;
    // Index -1 means the device that is bound now. Without one, -1 falls through to the range
    // check and gives E_FAIL.
    if (index == -1 && m_moniker) {
        for (WOXVideoDevice* d : m_devices)
            if (d->moniker && m_moniker->IsEqual(d->moniker) == S_OK) {
                *out = *d;
                return S_OK;
            }
        std::memset(out->friendlyName, 0, sizeof out->friendlyName);
        std::strncpy(out->friendlyName, m_deviceName, 1022);
        out->kind = m_deviceKind;
        // The moniker is handed out without an AddRef, here and in the copied list entries. It
        // stays the controller's, and a caller who keeps it needs a reference of its own.
        out->moniker = m_moniker;
        return S_OK;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size() || !m_devices[static_cast<size_t>(index)])
        return E_FAIL;
    *out = *m_devices[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT CCaptureControllerBase::OpenMediaEvents() {
    // Events belong to one graph, so the old interface is dropped first and a repeated call
    // attaches to the graph held now.
    Drop(m_mediaEvents);
    if (!m_graph ||
        FAILED(m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_mediaEvents))))
        return E_FAIL;
    if (m_videoWindow) {
        // Without its default handling, EC_REPAINT is no longer dealt with by the graph manager
        // and reaches the event queue like other events.
        m_mediaEvents->CancelDefaultHandling(EC_REPAINT);
        // The message only says that events are waiting; HandleGraphEvents has to fetch them.
        // Without a video window no message is set up, and the queue has to be polled.
        m_mediaEvents->SetNotifyWindow(reinterpret_cast<OAHWND>(m_videoWindow), WM_CAPTURE_GRAPH_EVENT, 0);
    }
    return S_OK;
}

int CCaptureControllerBase::HandleGraphEvents() {
    if (!m_mediaEvents)
        return 0;
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Drains the queue, since one notification can stand for several events. GetEvent waits up to
    // 10 ms, so a call with an empty queue can block that long.
    while (m_mediaEvents->GetEvent(&code, &p1, &p2, 10) == S_OK) {
        m_mediaEvents->FreeEventParams(code, p1, p2);
        MediaEvent(code);
        // The loop goes on after the stop, so events already queued are still fetched and logged.
        if (code == EC_ERRORABORT)
            StopGraph();
        if (code == EC_DEVICE_LOST && p2 == 0 &&
            SameObject(reinterpret_cast<IUnknown*>(p1), m_captureFilter)) {
            StopGraph();
            ReleaseGraph();
            // Tells the caller that the device is gone and the graph has been released. The
            // remaining events are left unread.
            return 1;
        }
    }
    return 0;
}

// Logs the text for an event code and returns it. An unknown code gives the default line. The
// texts are string literals, so the returned pointer stays valid and must not be freed.
const char* CCaptureControllerBase::MediaEvent(long code) {
    const char* text = "MediaEvent - no known (DShow6) EVENT!\n";
    for (const EventText& e : kEventTexts)
        if (e.code == code)
            text = e.text;
    TraceLog("%s", text);
    return text;
}
