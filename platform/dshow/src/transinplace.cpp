// The in-place transform: one input and one output on the same type; each sample is changed
// where it lies and passed on as it is.
#include "dshow/streams.h"

CTransInPlaceInputPin::CTransInPlaceInputPin(CTransInPlaceFilter* filter, HRESULT* result)
    : CBaseInputPin("CTransInPlaceInputPin", filter, filter->FilterLock(), result, u"Input"),
      m_transform(filter) {}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* mt) {
    HRESULT hr = m_transform->CheckInputType(mt);
    if (hr != S_OK)
        return hr;
    // Once the output is connected, the input must keep its type.
    CTransInPlaceOutputPin* out = m_transform->OutputPin();
    if (out->IsConnected() && out->CurrentMediaType() != *mt)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// The base class goes first; the filter hears of the type only when that part has succeeded.
HRESULT CTransInPlaceInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    if (FAILED(hr))
        return hr;
    return m_transform->SetMediaType(PINDIR_INPUT, &m_mt);
}

// The filter is told before the base class does its part, the reverse of CompleteConnect.
HRESULT CTransInPlaceInputPin::BreakConnect() {
    m_transform->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

// Answers for a type change in a connected chain. With both pins connected, the filter and the pin
// downstream must both say S_OK; CheckMediaType could not serve here, as it refuses a type other
// than the output's present one. With either side unconnected the base class answers.
STDMETHODIMP CTransInPlaceInputPin::QueryAccept(const AM_MEDIA_TYPE* mt) {
    if (!mt)
        return E_POINTER;
    CTransInPlaceOutputPin* out = m_transform->OutputPin();
    IPin* downstream = out->GetConnected();
    if (!IsConnected() || !downstream)
        return CBasePin::QueryAccept(mt);
    CMediaType type(*mt);
    if (m_transform->CheckInputType(&type) != S_OK)
        return S_FALSE;
    return downstream->QueryAccept(mt) == S_OK ? S_OK : S_FALSE;
}

// The change goes through the base class, then the output pin, then the filter. The first failure
// ends it, so the filter is not told of a type its output refused.
HRESULT CTransInPlaceInputPin::ReceiveTypeChange(const CMediaType* mt) {
    HRESULT hr = CBaseInputPin::ReceiveTypeChange(mt);
    if (FAILED(hr))
        return hr;
    {
        // The output's type follows; the pin behind it takes the type from the sample itself.
        CAutoLock lock(m_lock);
        CTransInPlaceOutputPin* out = m_transform->OutputPin();
        if (out->IsConnected()) {
            hr = out->SetMediaType(mt);
            if (FAILED(hr))
                return hr;
        }
    }
    return m_transform->SetMediaType(PINDIR_INPUT, &m_mt);
}

// Any result but S_OK from the base class, success codes included, ends the call here, and the
// filter does not see the sample.
STDMETHODIMP CTransInPlaceInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_transform->Receive(sample);
}

STDMETHODIMP CTransInPlaceInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    CTransInPlaceOutputPin* out = m_transform->OutputPin();
    return out->IsConnected() ? out->DeliverEndOfStream() : S_OK;
}

// The input goes through its own flush step before the pin downstream is told; EndFlush keeps the
// same order.
STDMETHODIMP CTransInPlaceInputPin::BeginFlush() {
    CBaseInputPin::BeginFlush();
    CTransInPlaceOutputPin* out = m_transform->OutputPin();
    return out->IsConnected() ? out->DeliverBeginFlush() : S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::EndFlush() {
    CBaseInputPin::EndFlush();
    CTransInPlaceOutputPin* out = m_transform->OutputPin();
    return out->IsConnected() ? out->DeliverEndFlush() : S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBasePin::NewSegment(start, stop, rate);
    CTransInPlaceOutputPin* out = m_transform->OutputPin();
    return out->IsConnected() ? out->DeliverNewSegment(start, stop, rate) : S_OK;
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(CTransInPlaceFilter* filter, HRESULT* result)
    : CBaseOutputPin("CTransInPlaceOutputPin", filter, filter->FilterLock(), result, u"Output"),
      m_transform(filter) {}

// Mirrors the input's check: whichever pin connects first fixes the type for the other.
HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* mt) {
    HRESULT hr = m_transform->CheckInputType(mt);
    if (hr != S_OK)
        return hr;
    CTransInPlaceInputPin* in = m_transform->InputPin();
    if (in->IsConnected() && in->CurrentMediaType() != *mt)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// Offers one type, the input's own, at position 0, and none while the input is unconnected.
// VFW_S_NO_MORE_ITEMS is a success code, so callers must compare with S_OK.
HRESULT CTransInPlaceOutputPin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    CTransInPlaceInputPin* in = m_transform->InputPin();
    if (position > 0 || !in->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    *mt = in->CurrentMediaType();
    return S_OK;
}

HRESULT CTransInPlaceOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // Samples pass through: one small buffer satisfies the connection.
    ALLOCATOR_PROPERTIES want = *request;
    // Only zero or negative fields are replaced: a request of all zeros becomes one buffer of one
    // byte with alignment 1, and positive values stand.
    if (want.cBuffers <= 0)
        want.cBuffers = 1;
    if (want.cbBuffer <= 0)
        want.cbBuffer = 1;
    if (want.cbAlign <= 0)
        want.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(&want, &actual);
}

CTransInPlaceFilter::CTransInPlaceFilter(const char* objectName, IUnknown* outer, REFCLSID clsid,
                                         HRESULT* result)
    : CBaseFilter(objectName, outer, &m_filterLock, clsid, result) {
    // The filter owns both pins. They reach each other through it without a null check, so both
    // must exist before either is used.
    m_input = new CTransInPlaceInputPin(this, result);
    m_output = new CTransInPlaceOutputPin(this, result);
}

CTransInPlaceFilter::~CTransInPlaceFilter() {
    delete m_input;
    delete m_output;
}

CBasePin* CTransInPlaceFilter::GetPin(int index) {
    if (index == 0)
        return m_input;
    if (index == 1)
        return m_output;
    return nullptr;
}

// m_receiveLock is held through the delivery too, so samples pass one at a time. S_FALSE from
// Transform drops the sample yet returns S_OK, so the sender keeps going; a failure goes back to
// the sender.
HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample) {
    CAutoLock lock(&m_receiveLock);
    HRESULT hr = Transform(sample);
    if (hr == S_FALSE)
        return S_OK;
    if (FAILED(hr))
        return hr;
    return m_output->IsConnected() ? m_output->Deliver(sample) : S_OK;
}
