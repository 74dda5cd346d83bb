// Seeking answered by the filter upstream.
#include "dshow/SeekingPassThru.h"

namespace dshow {

// Forwards IMediaSeeking calls to whatever is connected to the input pin; these methods keep no
// position, rate or format themselves. Upstream looks the interface up afresh on each call, so a
// pin that was reconnected counts from the next call on. It returns a counted reference that the
// caller must release, or null without an input, a connection or a seeking interface. The methods
// share that handling through one macro.
IMediaSeeking* CSeekingPassThru::Upstream() {
    if (!m_input)
        return nullptr;
    IPin* connected = nullptr;
    if (FAILED(m_input->ConnectedTo(&connected)) || !connected)
        return nullptr;
    IMediaSeeking* seeking = nullptr;
    // By the COM rule a failed query sets the pointer to null, so a pin without seeking ends as
    // null here too.
    connected->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    // ConnectedTo handed out a counted pin; the seeking interface holds its own reference, so the
    // pin's can go.
    connected->Release();
    return seeking;
}

// Forms the whole body of a method: it declares locals and ends in a return that takes its
// semicolon from the use, so it fits once per method. The result is saved first because up must
// not be touched after Release.
#define PASS_ON(call)                                                                                        \
    IMediaSeeking* up = Upstream();                                                                          \
    if (!up)                                                                                                 \
        return E_NOTIMPL;                                                                                    \
    const HRESULT hr = up->call;                                                                             \
    up->Release();                                                                                           \
    return hr

STDMETHODIMP CSeekingPassThru::GetCapabilities(DWORD* c) {
    PASS_ON(GetCapabilities(c));
}
STDMETHODIMP CSeekingPassThru::CheckCapabilities(DWORD* c) {
    PASS_ON(CheckCapabilities(c));
}
STDMETHODIMP CSeekingPassThru::IsFormatSupported(const GUID* f) {
    PASS_ON(IsFormatSupported(f));
}
STDMETHODIMP CSeekingPassThru::QueryPreferredFormat(GUID* f) {
    PASS_ON(QueryPreferredFormat(f));
}
STDMETHODIMP CSeekingPassThru::GetTimeFormat(GUID* f) {
    PASS_ON(GetTimeFormat(f));
}
STDMETHODIMP CSeekingPassThru::IsUsingTimeFormat(const GUID* f) {
    PASS_ON(IsUsingTimeFormat(f));
}
STDMETHODIMP CSeekingPassThru::SetTimeFormat(const GUID* f) {
    PASS_ON(SetTimeFormat(f));
}
STDMETHODIMP CSeekingPassThru::GetDuration(LONGLONG* d) {
    PASS_ON(GetDuration(d));
}
STDMETHODIMP CSeekingPassThru::GetStopPosition(LONGLONG* s) {
    PASS_ON(GetStopPosition(s));
}
STDMETHODIMP CSeekingPassThru::GetCurrentPosition(LONGLONG* c) {
    PASS_ON(GetCurrentPosition(c));
}
STDMETHODIMP CSeekingPassThru::ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG s, const GUID* sf) {
    PASS_ON(ConvertTimeFormat(t, tf, s, sf));
}
STDMETHODIMP CSeekingPassThru::SetPositions(LONGLONG* c, DWORD cf, LONGLONG* s, DWORD sf) {
    PASS_ON(SetPositions(c, cf, s, sf));
}
STDMETHODIMP CSeekingPassThru::GetPositions(LONGLONG* c, LONGLONG* s) {
    PASS_ON(GetPositions(c, s));
}
STDMETHODIMP CSeekingPassThru::GetAvailable(LONGLONG* e, LONGLONG* l) {
    PASS_ON(GetAvailable(e, l));
}
STDMETHODIMP CSeekingPassThru::SetRate(double r) {
    PASS_ON(SetRate(r));
}
STDMETHODIMP CSeekingPassThru::GetRate(double* r) {
    PASS_ON(GetRate(r));
}
STDMETHODIMP CSeekingPassThru::GetPreroll(LONGLONG* p) {
    PASS_ON(GetPreroll(p));
}

#undef PASS_ON

} // namespace dshow
