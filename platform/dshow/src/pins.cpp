// Pins: connection and type agreement, the allocator of a connection, delivery, and the
// enumerators of pins and media types.
#include "dshow/streams.h"

#include <cstring>

namespace {

// The text comes from the COM task allocator because the receiver frees it with CoTaskMemFree.
// Returns null when the allocation fails.
LPWSTR TaskCopy(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (out) {
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = static_cast<WCHAR>(text[i]);
        out[text.size()] = 0;
    }
    return out;
}

// Keeps no list of its own: each step asks the pin for the type at m_position, so a change in what
// the pin offers shows at once. The reference on the pin keeps it alive as long as the enumerator.
class CEnumMediaTypes final : public CUnknown, public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pin, ULONG position)
        : CUnknown("CEnumMediaTypes", nullptr), m_pin(pin), m_position(position) {
        m_pin->AddRef();
    }
    ~CEnumMediaTypes() override { m_pin->Release(); }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IEnumMediaTypes)
            return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
        if (!types)
            return E_POINTER;
        // Only a request for a single type can do without the count, since there S_OK or S_FALSE
        // already tells whether it was filled.
        if (count > 1 && !fetched)
            return E_INVALIDARG;
        ULONG n = 0;
        while (n < count) {
            CMediaType mt;
            if (m_pin->GetMediaType(static_cast<int>(m_position), &mt) != S_OK)
                break;
            // Each entry is a separate heap copy that the caller must free with DeleteMediaType.
            types[n] = CreateMediaType(&mt);
            if (!types[n])
                break;
            ++n;
            ++m_position;
        }
        if (fetched)
            *fetched = n;
        // Asking for 3 when 2 are left fills 2, reports 2 and returns S_FALSE. Asking for 0
        // returns S_OK.
        return n == count ? S_OK : S_FALSE;
    }
    // Steps one by one because the pin gives no count. From position 1 in a list of 3, Skip(5)
    // stops at 3 and returns S_FALSE.
    STDMETHODIMP Skip(ULONG count) override {
        CMediaType mt;
        for (ULONG i = 0; i < count; ++i) {
            if (m_pin->GetMediaType(static_cast<int>(m_position), &mt) != S_OK)
                return S_FALSE;
            ++m_position;
        }
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMediaTypes** clone) override {
        if (!clone)
            return E_POINTER;
        // The clone continues from the current position and then moves independently. GetInterface
        // supplies the reference the caller receives.
        return GetInterface(static_cast<IEnumMediaTypes*>(new CEnumMediaTypes(m_pin, m_position)),
                            reinterpret_cast<void**>(clone));
    }

private:
    CBasePin* m_pin;
    ULONG m_position;
};

} // namespace

// ---------------------------------------------------------------------------------------------

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT*, LPCWSTR pinName,
                   PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr), m_filter(filter), m_lock(lock), m_dir(dir) {
    if (pinName)
        for (const WCHAR* p = pinName; *p; ++p)
            m_pinName.push_back(static_cast<wchar_t>(*p));
}

CBasePin::~CBasePin() {
    if (m_connected)
        m_connected->Release();
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// A pin has no lifetime of its own: references to it are counted on its filter, so whoever holds a
// pin, such as a connected peer, keeps the whole filter alive.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    return m_filter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_filter->Release();
}

bool CBasePin::IsStopped() const {
    return m_filter->IsStopped();
}

// The default is an empty list. VFW_S_NO_MORE_ITEMS is a success code, so callers must compare
// with S_OK and not test with FAILED.
HRESULT CBasePin::GetMediaType(int position, CMediaType*) {
    return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* mt) {
    return m_mt.Set(*mt);
}

// Only opposite directions can connect. An output pin extends this check to fetch the peer's
// transport interface, so a failed attempt has to be followed by BreakConnect.
HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr))
        return hr;
    return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) {
    return S_OK;
}

HRESULT CBasePin::BreakConnect() {
    return S_OK;
}

// The connecting side's sequence: check the peer, check the type, record both, let the peer accept
// through ReceiveConnection, then complete. Each failure undoes what came before it, so the next
// candidate type starts from an unconnected pin.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* mt) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(mt);
    if (hr != S_OK) {
        BreakConnect();
        // S_FALSE from CheckMediaType is a refusal but also a success code. It is turned into an
        // error, or the callers would take the pin for connected.
        return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    // The peer is recorded with its own reference before the steps below, so SetMediaType and
    // CompleteConnect already see the pin as connected.
    m_connected = receivePin;
    m_connected->AddRef();
    hr = SetMediaType(mt);
    if (SUCCEEDED(hr)) {
        hr = receivePin->ReceiveConnection(this, mt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receivePin);
            if (SUCCEEDED(hr))
                return S_OK;
            // The peer has already accepted by now and holds a reference to this pin, so it must
            // be told to let go.
            receivePin->Disconnect();
        }
    }
    m_connected->Release();
    m_connected = nullptr;
    BreakConnect();
    return hr;
}

// Tries the enumerated types in order until one connects. The result is the error of the last
// attempt, or VFW_E_NO_ACCEPTABLE_TYPES if no type got as far as an attempt.
HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    while (types->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
        // Working on a copy lets the enumerated block be freed at once, whichever way the loop
        // goes on.
        CMediaType candidate(*mt);
        DeleteMediaType(mt);
        if (partial && !candidate.MatchesPartial(partial))
            continue;
        HRESULT hr = AttemptConnection(receivePin, &candidate);
        if (SUCCEEDED(hr))
            return S_OK;
        last = hr;
    }
    return last;
}

// The receiver's preferred types are tried first and this pin's own second. A null partial type
// lets every candidate through.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* partial) {
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int round = 0; round < 2; ++round) {
        IEnumMediaTypes* types = nullptr;
        HRESULT hr = round == 0 ? receivePin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
        if (FAILED(hr) || !types)
            continue;
        hr = TryMediaTypes(receivePin, partial, types);
        types->Release();
        if (SUCCEEDED(hr))
            return S_OK;
        // The general "no acceptable types" must not hide a more telling error: if round 0 fails
        // on an allocator and round 1 offers nothing, the allocator error is returned.
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES)
            last = hr;
    }
    return last;
}

STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
    if (!receivePin)
        return E_POINTER;
    // The lock is held through the whole negotiation, including the calls into the peer, so the
    // connection cannot change between the checks and the end of the attempt.
    CAutoLock lock(m_lock);
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    if (mt) {
        CMediaType type(*mt);
        // A complete type gets exactly one attempt, without falling back to the enumerated types.
        if (!type.IsPartiallySpecified())
            return AttemptConnection(receivePin, &type);
        return AgreeMediaType(receivePin, &type);
    }
    return AgreeMediaType(receivePin, nullptr);
}

// The accepting half of AttemptConnection, run while the connecting pin has already recorded this
// one. It repeats the direction, type and state checks for its own side and leaves this pin
// unconnected if a step fails.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
    if (!connector || !mt)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType type(*mt);
    hr = CheckMediaType(&type);
    if (hr != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_connected = connector;
    m_connected->AddRef();
    // The type is set before CompleteConnect, so an override of the latter can rely on the agreed
    // format.
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        m_connected->Release();
        m_connected = nullptr;
        BreakConnect();
    }
    return hr;
}

// Returns S_FALSE when there was nothing to disconnect. BreakConnect runs while m_connected is
// still set, and if it fails the connection stays as it was.
HRESULT CBasePin::DisconnectInternal() {
    if (!m_connected)
        return S_FALSE;
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_connected->Release();
    m_connected = nullptr;
    return S_OK;
}

// Ends this side only. The peer keeps its own reference until its Disconnect is called too.
STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_lock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

// The caller owns the returned reference. An unconnected pin stores null as well as returning the
// error.
STDMETHODIMP CBasePin::ConnectedTo(IPin** pin) {
    if (!pin)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *pin = m_connected;
    if (!m_connected)
        return VFW_E_NOT_CONNECTED;
    m_connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The output is cleared on failure, so a caller that frees it anyway finds no stale format
    // pointer.
    if (!m_connected) {
        *mt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    // Makes a full copy, including the format block, which the caller has to free.
    return CopyMediaType(mt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info)
        return E_POINTER;
    info->pFilter = m_filter;
    // PIN_INFO carries a counted filter pointer, which the caller must release.
    m_filter->AddRef();
    info->dir = m_dir;
    // Longer names are cut to leave room for the terminator in the fixed array.
    size_t n = std::min<size_t>(m_pinName.size(), MAX_PIN_NAME - 1);
    for (size_t i = 0; i < n; ++i)
        info->achName[i] = static_cast<WCHAR>(m_pinName[i]);
    info->achName[n] = 0;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* dir) {
    if (!dir)
        return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

// The id is the pin's name, so names must differ within a filter if ids are to tell its pins
// apart. The caller frees the text.
STDMETHODIMP CBasePin::QueryId(LPWSTR* id) {
    if (!id)
        return E_POINTER;
    *id = TaskCopy(m_pinName);
    return *id ? S_OK : E_OUTOFMEMORY;
}

// Every refusal, error codes included, becomes S_FALSE. Callers must therefore compare with S_OK,
// as ReceiveTypeChange does.
STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt)
        return E_POINTER;
    CMediaType type(*mt);
    HRESULT hr = CheckMediaType(&type);
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types)
        return E_POINTER;
    return GetInterface(static_cast<IEnumMediaTypes*>(new CEnumMediaTypes(this, 0)),
                        reinterpret_cast<void**>(types));
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL; // every input feeds every output
}

STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

// Only records the segment; an override has to pass it downstream if the filter needs that.
STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    m_tStart = start;
    m_tStop = stop;
    m_rate = rate;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
    if (m_allocator)
        m_allocator->Release();
    if (m_inputPin)
        m_inputPin->Release();
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    // A leftover interface is released first, as QueryInterface is about to overwrite the pointer.
    if (m_inputPin) {
        m_inputPin->Release();
        m_inputPin = nullptr;
    }
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_inputPin));
    return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

// Runs after the peer has accepted the type, so buffer sizes can be chosen for the agreed format.
// A failure here makes AttemptConnection take the whole connection back.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    if (!m_inputPin)
        return E_UNEXPECTED;
    return DecideAllocator(m_inputPin, &m_allocator);
}

// Undoes both CheckConnect and CompleteConnect, whichever of them got done. Clearing the pointers
// makes a second call harmless. Decommit comes before Release because the peer may hold the same
// allocator.
HRESULT CBaseOutputPin::BreakConnect() {
    if (m_allocator) {
        m_allocator->Decommit();
        m_allocator->Release();
        m_allocator = nullptr;
    }
    if (m_inputPin) {
        m_inputPin->Release();
        m_inputPin = nullptr;
    }
    return S_OK;
}

// Commit is what makes GetDeliveryBuffer able to hand out samples, so this has to succeed before
// streaming starts.
HRESULT CBaseOutputPin::Active() {
    return m_allocator ? m_allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Inactive() {
    return m_allocator ? m_allocator->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
    HRESULT hr = S_OK;
    auto* own = new CMemAllocator("CMemAllocator", nullptr, &hr);
    return GetInterface(static_cast<IMemAllocator*>(own), reinterpret_cast<void**>(allocator));
}

// Tries the receiver's allocator first, then one made here. Either must pass DecideBufferSize and
// be accepted by NotifyAllocator. On success the caller owns a reference; on failure the pointer
// is null.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    ALLOCATOR_PROPERTIES props{};
    // The result is ignored because a pin may have no requirements, as CBaseInputPin answers with
    // E_NOTIMPL. The properties then stay zero, and only the alignment needs a usable value.
    pin->GetAllocatorRequirements(&props);
    if (props.cbAlign == 0)
        props.cbAlign = 1;
    HRESULT hr = pin->GetAllocator(allocator);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*allocator, &props);
        if (SUCCEEDED(hr)) {
            hr = pin->NotifyAllocator(*allocator, FALSE);
            if (SUCCEEDED(hr))
                return S_OK;
        }
    }
    // Reached with an allocator when the receiver offered one but the size or the notification
    // failed, so it is released before the second try overwrites the pointer.
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    hr = InitAllocator(allocator);
    if (FAILED(hr))
        return hr;
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr))
        hr = pin->NotifyAllocator(*allocator, FALSE);
    if (FAILED(hr)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                          DWORD flags) {
    if (!m_allocator)
        return VFW_E_NO_ALLOCATOR;
    return m_allocator->GetBuffer(sample, start, end, flags);
}

// Samples travel through the peer's IMemInputPin, while end of stream, flushes and new segments go
// through its IPin. Both pointers belong to the same connection.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    return m_inputPin ? m_inputPin->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    return m_connected ? m_connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    return m_connected ? m_connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    return m_connected ? m_connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    return m_connected ? m_connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ---------------------------------------------------------------------------------------------

CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_allocator)
        m_allocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), object);
    return CBasePin::NonDelegatingQueryInterface(riid, object);
}

// The allocator is created on the first request and the same one is offered afterwards. One
// reference stays in m_allocator and the caller gets another.
STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (!m_allocator) {
        HRESULT hr = S_OK;
        auto* own = new CMemAllocator("CMemAllocator", nullptr, &hr);
        GetInterface(static_cast<IMemAllocator*>(own), reinterpret_cast<void**>(&m_allocator));
    }
    *allocator = m_allocator;
    m_allocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The new reference is taken first because the sender often settles on the very allocator
    // offered by GetAllocator. Releasing first could destroy it while it is being stored.
    allocator->AddRef();
    if (m_allocator)
        m_allocator->Release();
    m_allocator = allocator;
    m_readOnly = readOnly != FALSE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL; // no requirements of its own
}

// Does the checks common to every sample and applies a type change the sample carries. S_OK means
// that the sample may be processed; S_FALSE means a flush is under way and the sample is dropped.
STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    AM_MEDIA_TYPE* carried = nullptr;
    // A sample reports a type only when the format changes with it, so most samples end here.
    if (sample->GetMediaType(&carried) != S_OK || !carried)
        return S_OK;
    CMediaType changed(*carried);
    DeleteMediaType(carried);
    hr = ReceiveTypeChange(&changed);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CBaseInputPin::ReceiveTypeChange(const CMediaType* mt) {
    if (QueryAccept(mt) != S_OK)
        return VFW_E_INVALIDMEDIATYPE;
    CAutoLock lock(m_lock);
    const HRESULT hr = SetMediaType(mt);
    // Other success codes are folded into S_OK because ReceiveMultiple stops on anything else.
    return FAILED(hr) ? hr : S_OK;
}

// Stops at the first sample not taken with S_OK and returns its result. If the third of 5 is
// refused, processed is 2; with a count of 0 the result is S_OK.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
    if (!samples || !processed)
        return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK)
            break;
        ++*processed;
    }
    return hr;
}

// S_OK is the cautious answer and tells the sender that Receive may block.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    return S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_lock);
    // The flag is atomic because CheckStreaming reads it without taking the lock.
    m_flushing.store(true, std::memory_order_release);
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_lock);
    m_flushing.store(false, std::memory_order_release);
    // A flush also clears an earlier streaming error, so samples are accepted again afterwards.
    m_runTimeError.store(false, std::memory_order_release);
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_allocator) {
        m_allocator->Decommit();
        m_allocator->Release();
        m_allocator = nullptr;
    }
    return S_OK;
}

// Decommitting makes a thread waiting for a free buffer return, so stopping does not hang on it.
// The error flag is cleared for the next start.
HRESULT CBaseInputPin::Inactive() {
    m_runTimeError.store(false, std::memory_order_release);
    if (m_allocator)
        return m_allocator->Decommit();
    return S_OK;
}

// The order decides which answer wins: a stopped pin reports VFW_E_WRONG_STATE even during a
// flush, and a flush hides a streaming error behind S_FALSE.
HRESULT CBaseInputPin::CheckStreaming() {
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_flushing.load(std::memory_order_acquire))
        return S_FALSE;
    if (m_runTimeError.load(std::memory_order_acquire))
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

// The end of stream comes on the streaming thread, the state changes on the control thread: the
// two flags live under the filter's lock, which Pause and Run hold around the pins' Active and Run
// and their own new state, so an end of stream meeting a run is told exactly once, by one side.
STDMETHODIMP CRenderedInputPin::EndOfStream() {
    CAutoLock lock(m_lock);
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // Remembered even while paused, when no event may be sent yet; Run sends it later.
    m_atEndOfStream = true;
    if (m_filter->State() == State_Running && !m_completeNotified) {
        m_completeNotified = true;
        m_filter->NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return S_OK;
}

// After a flush new data may follow, so its end must be reported anew. The base call takes m_lock
// a second time, so the lock must be one its owner can enter again.
STDMETHODIMP CRenderedInputPin::EndFlush() {
    CAutoLock lock(m_lock);
    m_atEndOfStream = false;
    m_completeNotified = false;
    return CBaseInputPin::EndFlush();
}

// Starts each activation clean, so an end of stream from the previous run is not reported in this
// one.
HRESULT CRenderedInputPin::Active() {
    m_atEndOfStream = false;
    m_completeNotified = false;
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME) {
    // Covers a stream that ended during the pause. If EndOfStream has already sent the event,
    // m_completeNotified prevents a second one.
    if (m_atEndOfStream && !m_completeNotified) {
        m_completeNotified = true;
        m_filter->NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return S_OK;
}
