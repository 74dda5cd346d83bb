// "vmr9connector.ax": the "VMR9 Connector", a pass-through that stands between an outside source
// and a display mode's renderer. Its input takes any picture the renderers take; its output
// offers the type the display mode set (the mode's size, rate, interlacing and aspect over the
// same picture layout), else the upstream's own. Samples pass on as they are. The module registers
// the filter with the mapper when the mapper loads the component folder's modules.
#include "vmr9connector/Vmr9Connector.h"

#include <dshow/VideoRenderer.h>
#include <dshow/streams.h>

#include "win32/registry.h"
#include "win32/strings.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>

// Passes each sample, flush, segment and end of stream from the input pin straight to the output
// pin, and drops them while the output is unconnected. The filter object decides the types for
// both pins, weighing a proposal against the type set through the control interface and that of
// the opposite pin. Pictures are never converted, so SameLayout ties both ends to one size and
// format. The control type has to be set while the output is unconnected. The exported functions
// create the filter and enter it in the registry and the filter mapper.
#define VMR9CONNECTOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The picture header of a video type, or null.
const BITMAPINFOHEADER* PictureHeader(const AM_MEDIA_TYPE& mt) {
    // The block's length is checked before the cast, so a short or missing format block gives null
    // instead of a read past its end. The result points into mt's own block and lasts only as long
    // as that does.
    if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2) && mt.pbFormat)
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER) && mt.pbFormat)
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    return nullptr;
}

class CVmr9ConnectorFilter;

class CConnectorInputPin final : public CBaseInputPin {
public:
    CConnectorInputPin(CVmr9ConnectorFilter* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    // A plain pointer without a reference: the filter holds its pins as members, so it outlives
    // them.
    CVmr9ConnectorFilter* m_connector;
};

class CConnectorOutputPin final : public CBaseOutputPin {
public:
    CConnectorOutputPin(CVmr9ConnectorFilter* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CVmr9ConnectorFilter* m_connector;
};

// Pictures of the same subtype and size (their samples are laid out alike).
bool SameLayout(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    const BITMAPINFOHEADER* x = PictureHeader(a);
    const BITMAPINFOHEADER* y = PictureHeader(b);
    // The null tests come before the header reads, so a type without a picture header matches
    // nothing. Heights are compared without their sign: 720x576 and 720x-576 match, 720x480
    // doesn't. Rate, aspect and interlacing aren't compared, which lets the output offer other
    // values for them over the same pictures.
    return a.majortype == b.majortype && a.subtype == b.subtype && x && y && x->biWidth == y->biWidth &&
           std::abs(x->biHeight) == std::abs(y->biHeight) && x->biBitCount == y->biBitCount;
}

class CVmr9ConnectorFilter final : public CBaseFilter, public IVMR9ConnectorControl {
public:
    // The pins get `this` while the filter is still being built, so their constructors may store
    // the pointer but not call through it.
    CVmr9ConnectorFilter(IUnknown* outer, HRESULT* result)
        : CBaseFilter("VMR9Connector", outer, &m_filterLock, CLSID_VMR9Connector, result),
          m_input(this, &m_filterLock, result), m_output(this, &m_filterLock, result) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // The filter base and the control interface each bring an IUnknown, so the cast picks the
        // pointer that fits the control; GetInterface adds the reference the caller later
        // releases.
        if (riid == IID_IVMR9ConnectorControl)
            return GetInterface(static_cast<IVMR9ConnectorControl*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        // The cast gives both arms of the conditional a common pointer type. The order matches the
        // pins in DllRegisterServer, and any other index gives null.
        return index == 0 ? static_cast<CBasePin*>(&m_input) : index == 1 ? &m_output : nullptr;
    }

    // IVMR9ConnectorControl
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* mt) override {
        // A connected output has already agreed its type with the renderer, so the set type stays
        // frozen until it disconnects; clearing it with null is refused then too.
        if (m_output.IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        std::lock_guard<std::mutex> guard(m_typeLock);
        if (!mt) {
            // An empty CMediaType marks that none is set: IsValid is false for it, and OutputType
            // goes back to the upstream's type.
            m_wanted = CMediaType();
            return S_OK;
        }
        // The header is required because SameLayout can't match a type without one, and the input
        // would then refuse every picture.
        if (mt->majortype != MEDIATYPE_Video || !PictureHeader(*mt) ||
            dshow::CheckRendererMediaType(mt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Set copies the format block, so the caller may free its own. A layout other than a
        // connected input's isn't refused here; OutputType then offers nothing.
        return m_wanted.Set(*mt);
    }
    STDMETHODIMP SetPitch(const int32_t* pitch, int) override {
        if (!pitch)
            return E_POINTER;
        if (*pitch < 0)
            return E_INVALIDARG;
        m_pitch = *pitch;
        return S_OK;
    }

    // What the input takes: a picture the renderers take, laid out as the set type's when there
    // is one, and as the output's while that is connected.
    HRESULT CheckInput(const CMediaType* mt) {
        if (!mt || dshow::CheckRendererMediaType(mt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // With a set type the output can connect before the input. Once it is joined at 720x576,
        // only 720x576 pictures of the same subtype and bit depth may come in, since Receive
        // passes them on unchanged.
        if (m_output.IsConnected() && !SameLayout(*mt, m_output.CurrentMediaType()))
            return VFW_E_TYPE_NOT_ACCEPTED;
        std::lock_guard<std::mutex> guard(m_typeLock);
        if (m_wanted.IsValid() && !SameLayout(*mt, m_wanted))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    // What the output offers: the set type, else the upstream's.
    HRESULT OutputType(CMediaType* mt) {
        // This mutex isn't recursive, so the method must not be called with m_typeLock held;
        // CheckOutput calls it without.
        std::lock_guard<std::mutex> guard(m_typeLock);
        if (m_wanted.IsValid()) {
            // A set type that doesn't fit the incoming pictures is held back: with 720x576 coming
            // in and 720x480 set, the output has no type to offer and can't connect. An
            // unconnected input skips the test, and CheckInput makes it when the input connects.
            if (m_input.IsConnected() && !SameLayout(m_wanted, m_input.CurrentMediaType()))
                return VFW_S_NO_MORE_ITEMS;
            *mt = m_wanted;
            return S_OK;
        }
        // With neither a set type nor an upstream there is nothing to offer, so in that case the
        // input has to connect first.
        if (!m_input.IsConnected())
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_input.CurrentMediaType();
        return S_OK;
    }
    HRESULT CheckOutput(const CMediaType* mt) {
        CMediaType offered;
        // VFW_S_NO_MORE_ITEMS is a success code, so FAILED would miss it; only S_OK means that
        // `offered` was filled in.
        if (OutputType(&offered) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Equality covers the format block too, so a type that differs only in its frame rate is
        // refused.
        return *mt == offered ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    CConnectorOutputPin& Output() { return m_output; }

private:
    // Declared ahead of the pins, which are given its address on construction.
    CCritSec m_filterLock;
    CConnectorInputPin m_input;
    CConnectorOutputPin m_output;
    // Guards m_wanted, which the control sets and both pins' type checks read.
    std::mutex m_typeLock;
    CMediaType m_wanted;
    int32_t m_pitch = 0;
};

CConnectorInputPin::CConnectorInputPin(CVmr9ConnectorFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("VMR9ConnectorInput", filter, lock, result, u"Input"), m_connector(filter) {}

HRESULT CConnectorInputPin::CheckMediaType(const CMediaType* mt) {
    return m_connector->CheckInput(mt);
}

STDMETHODIMP CConnectorInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // During a flush the base answers S_FALSE, which isn't a failure code, hence the test against
    // S_OK. Without an output the sample is dropped and S_OK returned, so the source keeps
    // running; otherwise Deliver's answer goes back upstream.
    if (hr != S_OK)
        return hr;
    // The picture passes as it lies: both types have the same layout.
    return m_connector->Output().IsConnected() ? m_connector->Output().Deliver(sample) : S_OK;
}

STDMETHODIMP CConnectorInputPin::EndOfStream() {
    // An end of stream that arrives while the pin is stopped or flushing isn't passed on.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_connector->Output().IsConnected() ? m_connector->Output().DeliverEndOfStream() : S_OK;
}

STDMETHODIMP CConnectorInputPin::BeginFlush() {
    // The base marks the pin as flushing first, so Receive turns new samples away before the flush
    // goes downstream.
    CBaseInputPin::BeginFlush();
    return m_connector->Output().IsConnected() ? m_connector->Output().DeliverBeginFlush() : S_OK;
}

STDMETHODIMP CConnectorInputPin::EndFlush() {
    CBaseInputPin::EndFlush();
    return m_connector->Output().IsConnected() ? m_connector->Output().DeliverEndFlush() : S_OK;
}

STDMETHODIMP CConnectorInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBasePin::NewSegment(start, stop, rate);
    return m_connector->Output().IsConnected() ? m_connector->Output().DeliverNewSegment(start, stop, rate)
                                               : S_OK;
}

CConnectorOutputPin::CConnectorOutputPin(CVmr9ConnectorFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("VMR9ConnectorOutput", filter, lock, result, u"Output"), m_connector(filter) {}

HRESULT CConnectorOutputPin::CheckMediaType(const CMediaType* mt) {
    return m_connector->CheckOutput(mt);
}

HRESULT CConnectorOutputPin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    // At most one type is offered. OutputType can also answer VFW_S_NO_MORE_ITEMS at position 0,
    // which makes the list empty.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    return m_connector->OutputType(mt);
}

HRESULT CConnectorOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // Samples pass through: one small buffer satisfies the connection.
    ALLOCATOR_PROPERTIES want = *request, actual{};
    // Zeros in the request are raised to 1, as an allocator can't work with a zero count, size or
    // alignment; larger values stay. The buffers go unfilled, because Receive delivers the
    // upstream's own samples.
    want.cBuffers = std::max<LONG>(1, want.cBuffers);
    want.cbBuffer = std::max<LONG>(1, want.cbBuffer);
    want.cbAlign = std::max<LONG>(1, want.cbAlign);
    return allocator->SetProperties(&want, &actual);
}

CUnknown* MakeConnector(IUnknown* outer, const void*, HRESULT* result) {
    return new CVmr9ConnectorFilter(outer, result);
}

std::string ModulePath() {
    Dl_info info{};
    // dladdr names the file that holds a given address, so this function's own address yields the
    // path the module was loaded from. The result is empty when the lookup fails.
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

} // namespace

VMR9CONNECTOR_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The out pointer is already null here, so a refused class leaves no stale value with the
    // caller.
    if (clsid != CLSID_VMR9Connector)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QueryNewObject(new CClassFactory(&MakeConnector, nullptr, true), riid, object);
}

VMR9CONNECTOR_EXPORT HRESULT DllCanUnloadNow() {
    // S_FALSE tells COM that the module is still in use, so the code of its factory and filters
    // stays loaded.
    return S_FALSE;
}

// Volatile, as the mapper's registrations of the component folder are: what is installed now.
VMR9CONNECTOR_EXPORT HRESULT DllRegisterServer() {
    // The class container is a lasting key: a volatile one would refuse the lasting classes of
    // the program for the rest of the process.
    HKEY container = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &container, nullptr) == ERROR_SUCCESS)
        RegCloseKey(container);
    const std::string key = "CLSID\\" + com::GuidToString(CLSID_VMR9Connector) + "\\InprocServer32";
    HKEY hkey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &hkey, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    const std::string module = ModulePath();
    // The + 1 counts the closing zero byte, which a REG_SZ value has to include.
    const LONG rc = RegSetValueExA(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                                   static_cast<DWORD>(module.size() + 1));
    RegCloseKey(hkey);
    if (rc != ERROR_SUCCESS)
        return E_FAIL;
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    // The null subtype stands for any subtype; the pins' own checks decide the real match on
    // connection.
    static const REGPINTYPES kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
    REGFILTERPINS2 pins[2] = {};
    pins[0].nMediaTypes = 1;
    pins[0].lpMediaType = kTypes;
    // pins[0] keeps zero flags, which makes it the input.
    pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
    pins[1].nMediaTypes = 1;
    pins[1].lpMediaType = kTypes;
    REGFILTER2 data{};
    // Version 2 makes the mapper read the cPins2 and rgPins2 members of the union, the ones filled
    // in below.
    data.dwVersion = 2;
    // Put in by the display modes on purpose, never picked by an intelligent connection.
    data.dwMerit = MERIT_DO_NOT_USE;
    data.cPins2 = 2;
    data.rgPins2 = pins;
    hr = mapper->RegisterFilter(CLSID_VMR9Connector, VMR9CONNECTOR_FILTER_NAME, nullptr,
                                &CLSID_LegacyAmFilterCategory, nullptr, &data);
    mapper->Release();
    return hr;
}

VMR9CONNECTOR_EXPORT HRESULT DllUnregisterServer() {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    // The category has to be the one used on registration, or the mapper won't find the entry. The
    // tree delete below takes the class key with its InprocServer32 and leaves the shared CLSID
    // container in place.
    mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, CLSID_VMR9Connector);
    mapper->Release();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + com::GuidToString(CLSID_VMR9Connector)).c_str());
    return S_OK;
}
