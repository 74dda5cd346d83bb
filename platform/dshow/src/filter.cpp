// The filter base: states passed to the pins, pin enumeration, joining a graph and events.
#include "dshow/streams.h"

namespace {

// A snapshot of the filter's pins; out of sync once the filter's pin version changes.
class CEnumPins final : public CUnknown, public IEnumPins {
public:
    // Only the version and the position are remembered; the pins themselves are read from the
    // filter at every call. The reference keeps the filter alive as long as the enumerator.
    CEnumPins(CBaseFilter* filter, ULONG position)
        : CUnknown("CEnumPins", nullptr), m_filter(filter), m_position(position),
          m_version(filter->GetPinVersion()) {
        m_filter->AddRef();
    }
    ~CEnumPins() override { m_filter->Release(); }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IEnumPins)
            return GetInterface(static_cast<IEnumPins*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
        if (!pins)
            return E_POINTER;
        if (count > 1 && !fetched)
            return E_INVALIDARG;
        if (fetched)
            *fetched = 0;
        // Positions mean nothing once the set of pins has changed, so the caller has to call Reset
        // before going on.
        if (m_version != m_filter->GetPinVersion())
            return VFW_E_ENUM_OUT_OF_SYNC;
        ULONG n = 0;
        while (n < count && static_cast<int>(m_position) < m_filter->GetPinCount()) {
            CBasePin* pin = m_filter->GetPin(static_cast<int>(m_position++));
            // An empty slot uses up a position but is not counted as fetched.
            if (!pin)
                continue;
            // The caller owns this reference and has to release the pin.
            pin->AddRef();
            pins[n++] = pin;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        if (m_version != m_filter->GetPinVersion())
            return VFW_E_ENUM_OUT_OF_SYNC;
        // The smaller value keeps the unsigned subtraction from wrapping when the position is past
        // the last pin. With 3 pins and position 2, Skip(5) finds 1 left, moves to 3 and answers
        // S_FALSE.
        const ULONG left = static_cast<ULONG>(m_filter->GetPinCount()) -
                           std::min<ULONG>(m_position, m_filter->GetPinCount());
        if (count > left) {
            m_position += left;
            return S_FALSE;
        }
        m_position += count;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        // Taking the version afresh is what makes an out-of-sync enumerator usable again.
        m_version = m_filter->GetPinVersion();
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumPins** clone) override {
        if (!clone)
            return E_POINTER;
        if (m_version != m_filter->GetPinVersion())
            return VFW_E_ENUM_OUT_OF_SYNC;
        return GetInterface(static_cast<IEnumPins*>(new CEnumPins(m_filter, m_position)),
                            reinterpret_cast<void**>(clone));
    }

private:
    CBaseFilter* m_filter;
    ULONG m_position;
    LONG m_version;
};

} // namespace

// The lock belongs to the caller and is only pointed to, so it has to live as long as the filter.
CBaseFilter::CBaseFilter(const char* objectName, IUnknown* outer, CCritSec* lock, REFCLSID clsid,
                         HRESULT* result)
    : CUnknown(objectName, outer, result), m_lock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() {
    if (m_clock)
        m_clock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // IBaseFilter derives from IMediaFilter and that from IPersist, so one pointer serves all
    // three.
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

// A pin that fails does not keep the others from being stopped: the first failure is reported, yet
// the filter ends up stopped in any case.
STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_lock);
    HRESULT result = S_OK;
    if (m_state != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    // Stored last, when the pins are done. GetState takes no lock of its own, so the release order
    // publishes the pins' changes along with the state.
    m_state.store(State_Stopped, std::memory_order_release);
    return result;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_lock);
    // Pins are activated only on the way up from stopped; going from running to paused changes the
    // state alone.
    if (m_state == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_state.store(State_Paused, std::memory_order_release);
    return S_OK;
}

// Called on a filter already running, it only replaces the start time and the pins are not told.
STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start) {
    CAutoLock lock(m_lock);
    m_start = start;
    if (m_state == State_Stopped) {
        // Pause takes the same lock again, so the lock must allow re-entry by its own thread. It
        // activates the pins before any of them is run.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_state != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                HRESULT hr = pin->Run(start);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_state.store(State_Running, std::memory_order_release);
    return S_OK;
}

// The time-out is unused because the state changes within the call that asks for it. A filter that
// gets there later has to override this and answer VFW_S_STATE_INTERMEDIATE, which the graph's
// GetState waits on.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state)
        return E_POINTER;
    *state = State();
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock) {
    CAutoLock lock(m_lock);
    // The new clock is referenced before the old one is released, so setting the same clock again
    // cannot destroy it in between.
    if (clock)
        clock->AddRef();
    if (m_clock)
        m_clock->Release();
    m_clock = clock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *clock = m_clock;
    // With no clock set the caller gets null and S_OK.
    if (m_clock)
        m_clock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins) {
    if (!pins)
        return E_POINTER;
    return GetInterface(static_cast<IEnumPins*>(new CEnumPins(this, 0)), reinterpret_cast<void**>(pins));
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin)
        return E_POINTER;
    *pin = nullptr;
    CAutoLock lock(m_lock);
    // Copied unit by unit because WCHAR and wchar_t need not be the same type here. The comparison
    // is exact, upper and lower case included.
    std::wstring wanted;
    for (const WCHAR* p = id; *p; ++p)
        wanted.push_back(static_cast<wchar_t>(*p));
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        if (candidate && candidate->PinName() == wanted) {
            candidate->AddRef();
            *pin = candidate;
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info)
        return E_POINTER;
    // Leaves room for the closing zero: a longer name is cut to MAX_FILTER_NAME - 1 characters.
    size_t n = std::min<size_t>(m_name.size(), MAX_FILTER_NAME - 1);
    for (size_t i = 0; i < n; ++i)
        info->achName[i] = static_cast<WCHAR>(m_name[i]);
    info->achName[n] = 0;
    // The caller gets a reference to the graph and has to release it.
    info->pGraph = m_graph;
    if (m_graph)
        m_graph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    CAutoLock lock(m_lock);
    // Not referenced, since the graph holds a reference to its filters and the two would keep each
    // other alive. The graph must therefore call this with null before it lets the filter go, as
    // RemoveFilter does.
    m_graph = graph;
    m_sink = nullptr;
    m_name.clear();
    if (graph) {
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            m_sink = sink;
            sink->Release(); // kept without a reference, as the graph is
        }
        if (name)
            for (const WCHAR* p = name; *p; ++p)
                m_name.push_back(static_cast<wchar_t>(*p));
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* vendorInfo) {
    if (vendorInfo)
        *vendorInfo = nullptr;
    return E_NOTIMPL;
}

// Outside a graph there is no sink and the event is dropped with E_NOTIMPL. The graph's Notify
// takes only its event lock, so a streaming thread can send while another thread holds the graph's
// main lock.
HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
    if (!m_sink)
        return E_NOTIMPL;
    return m_sink->Notify(code, param1, param2);
}
