// Capture pins, the device-thread filter base, and the graph's Smart Tee and Null Renderer.
#include "CaptureSource.h"
#include "win32/mmio.h"
#include "win32/mmsystem.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace dshow {

HRESULT AnswerPinCategory(const GUID& category, REFGUID set, DWORD id, LPVOID data, DWORD length,
                          DWORD* returned) {
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (!data)
        return E_POINTER;
    if (length < sizeof(GUID))
        return E_UNEXPECTED;
    std::memcpy(data, &category, sizeof(GUID));
    if (returned)
        *returned = sizeof(GUID);
    return S_OK;
}

CMediaType MakeVideoType(const GUID& subtype, int width, int height, int rateNum, int rateDen) {
    CMediaType mt;
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = rateNum > 0 ? 10000000LL * rateDen / rateNum : 0;
    BITMAPINFOHEADER& h = vih.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    if (subtype == MEDIASUBTYPE_RGB24) {
        h.biBitCount = 24;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    } else if (subtype == MEDIASUBTYPE_YUY2) {
        h.biBitCount = 16;
        h.biCompression = mmioFOURCC('Y', 'U', 'Y', '2');
        h.biSizeImage = static_cast<DWORD>(width * height * 2);
    } else {
        h.biBitCount = 12;
        h.biCompression =
            subtype == MEDIASUBTYPE_YV12 ? mmioFOURCC('Y', 'V', '1', '2') : mmioFOURCC('I', '4', '2', '0');
        h.biSizeImage = static_cast<DWORD>(width * height * 3 / 2);
    }
    vih.rcSource = {0, 0, width, height};
    vih.rcTarget = vih.rcSource;
    vih.dwBitRate = static_cast<DWORD>(rateDen > 0 ? 8.0 * h.biSizeImage * rateNum / rateDen : 0);
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetSampleSize(h.biSizeImage);
    mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
    return mt;
}

CMediaType MakePcmType(int rate, int channels, int bits) {
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = static_cast<WORD>(channels);
    wf.nSamplesPerSec = static_cast<DWORD>(rate);
    wf.wBitsPerSample = static_cast<WORD>(bits);
    wf.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    CMediaType mt;
    CreateAudioMediaType(&wf, &mt, TRUE);
    return mt;
}

std::vector<CMediaType> CaptureSoundTypes() {
    std::vector<CMediaType> types;
    for (int channels : {2, 1})
        for (int rate : {48000, 44100, 32000})
            types.push_back(MakePcmType(rate, channels, 16));
    return types;
}

// ---------------------------------------------------------------------------------------------
CCapturePin::CCapturePin(CCaptureSourceFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                         const GUID& category, std::vector<CMediaType> types)
    : CBaseOutputPin("CCapturePin", filter, lock, result, name), m_category(category),
      m_types(std::move(types)) {
    for (const CMediaType& t : m_types)
        m_caps.push_back(MakeCapsFor(t));
}

CCapturePin::CCapturePin(CCaptureSourceFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                         const GUID& category, std::vector<CMediaType> types,
                         std::vector<CaptureTypeCaps> caps)
    : CBaseOutputPin("CCapturePin", filter, lock, result, name), m_category(category),
      m_types(std::move(types)), m_caps(std::move(caps)) {
    m_caps.resize(m_types.size());
}

STDMETHODIMP CCapturePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IKsPropertySet)
        return GetInterface(static_cast<IKsPropertySet*>(this), object);
    if (riid == IID_IAMStreamConfig)
        return GetInterface(static_cast<IAMStreamConfig*>(this), object);
    if (riid == IID_IAMDroppedFrames)
        return GetInterface(static_cast<IAMDroppedFrames*>(this), object);
    if (riid == IID_IAMVideoCompression && IsVideo())
        return GetInterface(static_cast<IAMVideoCompression*>(this), object);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
}

HRESULT CCapturePin::CheckMediaType(const CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    return MatchType(mt) >= 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CCapturePin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    // A type set through IAMStreamConfig is the one offered.
    if (m_chosen.IsValid()) {
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_chosen;
        return S_OK;
    }
    if (static_cast<size_t>(position) >= m_types.size())
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_types[static_cast<size_t>(position)];
    return S_OK;
}

HRESULT CCapturePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    const CMediaType& mt = CurrentMediaType();
    LONG size = static_cast<LONG>(mt.lSampleSize);
    if (mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat) {
        // A tenth of a second, more than any buffer the devices deliver.
        size =
            static_cast<LONG>(reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nAvgBytesPerSec / 10 + 64);
    }
    if (size <= 0)
        return E_FAIL;
    request->cBuffers = std::max<LONG>(request->cBuffers, 6);
    request->cbBuffer = std::max(request->cbBuffer, size);
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

STDMETHODIMP CCapturePin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD length,
                              DWORD* returned) {
    return AnswerPinCategory(m_category, set, id, data, length, returned);
}

STDMETHODIMP CCapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (support)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
CCaptureSourceFilter::CCaptureSourceFilter(const char* name, REFCLSID clsid)
    : CBaseFilter(name, nullptr, &m_filterLock, clsid) {}

CCaptureSourceFilter::~CCaptureSourceFilter() {
    StopThread();
}

void CCaptureSourceFilter::StopThread() {
    m_stop.store(true, std::memory_order_release);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

STDMETHODIMP CCaptureSourceFilter::Run(REFERENCE_TIME start) {
    HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr))
        return hr;
    CAutoLock lock(m_lock);
    if (!m_thread.joinable()) {
        m_stop.store(false, std::memory_order_release);
        m_runTick.store(GetTickCount64(), std::memory_order_release);
        m_thread = std::thread([this] { Stream(); });
    }
    return hr;
}

STDMETHODIMP CCaptureSourceFilter::Pause() {
    // A live source delivers only while running.
    if (State() == State_Running)
        StopThread();
    return CBaseFilter::Pause();
}

STDMETHODIMP CCaptureSourceFilter::Stop() {
    StopThread();
    return CBaseFilter::Stop();
}

void CCaptureSourceFilter::ReportDeviceLost() {
    NotifyEvent(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)), 0);
}

HRESULT DeliverCopy(CBaseOutputPin& pin, IMediaSample* in, bool withTimes) {
    if (!pin.IsConnected() || !pin.Allocator())
        return S_OK;
    IMediaSample* out = nullptr;
    HRESULT hr = pin.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    in->GetPointer(&src);
    out->GetPointer(&dst);
    const LONG n = std::min(in->GetActualDataLength(), out->GetSize());
    std::memcpy(dst, src, static_cast<size_t>(std::max<LONG>(n, 0)));
    out->SetActualDataLength(n);
    out->SetSyncPoint(in->IsSyncPoint() == S_OK);
    out->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
    REFERENCE_TIME start = 0, stop = 0;
    if (withTimes && SUCCEEDED(in->GetTime(&start, &stop)))
        out->SetTime(&start, &stop);
    else
        out->SetTime(nullptr, nullptr);
    hr = pin.Deliver(out);
    out->Release();
    return hr;
}

// ---------------------------------------------------------------------------------------------
// The Null Renderer: takes any type and drops every sample.
namespace {

DEFINE_GUID(CLSID_NullRendererOwn, 0xC1F400A4, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E,
            0x37);

class CNullRenderer;

class CNullInputPin final : public CRenderedInputPin {
public:
    CNullInputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
        : CRenderedInputPin("CNullInputPin", filter, lock, result, u"In") {}
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
};

class CNullRenderer final : public CBaseFilter {
public:
    CNullRenderer()
        : CBaseFilter("CNullRenderer", nullptr, &m_lockOwn, CLSID_NullRendererOwn),
          m_pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

private:
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    CNullInputPin m_pin;
};

// The Smart Tee: one input, a "Capture" output that gets every sample and a "Preview" output
// that gets the same samples without their times, so that a renderer shows them at once.
class CSmartTee;

// What the preview output hands on: the input's sample itself, seen without its times and
// without a type, its flags and length the preview's own. The tee's pin owns one and lends it
// for each delivery; it holds the input's sample until the last borrower lets it go, so the
// picture stays whole however long a renderer keeps it. The capture output has taken its copy
// before, so nothing the preview's side does reaches the take.
class CPreviewSample final : public IMediaSample {
public:
    ~CPreviewSample() { Drop(); }
    // Lends this sample for `in` when no borrower holds it from the last delivery.
    bool Lend(IMediaSample* in) {
        if (m_ref.load(std::memory_order_acquire) != 1 || m_inner.load(std::memory_order_acquire))
            return false;
        in->AddRef();
        m_actual = in->GetActualDataLength();
        m_sync = in->IsSyncPoint() == S_OK;
        m_discontinuity = in->IsDiscontinuity() == S_OK;
        m_preroll = false;
        m_inner.store(in, std::memory_order_release);
        return true;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMediaSample) {
            *object = static_cast<IMediaSample*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_ref); }
    // The pin's own reference is the last: when only it is left, the input's sample goes back.
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = --m_ref;
        if (left == 1)
            Drop();
        return static_cast<ULONG>(std::max<LONG>(left, 0));
    }

    STDMETHODIMP GetPointer(BYTE** buffer) override {
        IMediaSample* in = m_inner.load(std::memory_order_acquire);
        if (!buffer)
            return E_POINTER;
        if (!in) {
            *buffer = nullptr;
            return E_UNEXPECTED;
        }
        return in->GetPointer(buffer);
    }
    STDMETHODIMP_(LONG) GetSize() override {
        IMediaSample* in = m_inner.load(std::memory_order_acquire);
        return in ? in->GetSize() : 0;
    }
    STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
    STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }
    STDMETHODIMP IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL sync) override {
        m_sync = sync != FALSE;
        return S_OK;
    }
    STDMETHODIMP IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL preroll) override {
        m_preroll = preroll != FALSE;
        return S_OK;
    }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return m_actual; }
    STDMETHODIMP SetActualDataLength(LONG length) override {
        if (length < 0 || length > GetSize())
            return VFW_E_BUFFER_OVERFLOW;
        m_actual = length;
        return S_OK;
    }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** mt) override {
        if (!mt)
            return E_POINTER;
        *mt = nullptr;
        return S_FALSE;
    }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL discontinuity) override {
        m_discontinuity = discontinuity != FALSE;
        return S_OK;
    }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

private:
    void Drop() {
        if (IMediaSample* in = m_inner.exchange(nullptr, std::memory_order_acq_rel))
            in->Release();
    }

    std::atomic<LONG> m_ref{1}; // the pin's
    std::atomic<IMediaSample*> m_inner{nullptr};
    // Written by the streaming thread before a delivery, read by the borrowers it hands them to.
    LONG m_actual = 0;
    bool m_sync = false, m_preroll = false, m_discontinuity = false;
};

class CTeeOutputPin final : public CBaseOutputPin {
public:
    CTeeOutputPin(CSmartTee* tee, CCritSec* lock, HRESULT* result, LPCWSTR name, bool preview);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override { return IsConnected() ? CBaseOutputPin::Active() : S_OK; }
    HRESULT Inactive() override { return IsConnected() ? CBaseOutputPin::Inactive() : S_OK; }
    HRESULT Pass(IMediaSample* in);

private:
    CSmartTee* m_tee;
    bool m_preview;
    CPreviewSample m_lent; // the preview's
};

class CTeeInputPin final : public CBaseInputPin {
public:
    CTeeInputPin(CSmartTee* tee, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CSmartTee* m_tee;
};

class CSmartTee final : public CBaseFilter {
public:
    CSmartTee()
        : CBaseFilter("CSmartTee", nullptr, &m_lockOwn, CLSID_SmartTee), m_in(this, &m_lockOwn, &m_hr),
          m_capture(this, &m_lockOwn, &m_hr, u"Capture", false),
          m_preview(this, &m_lockOwn, &m_hr, u"Preview", true) {}
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int index) override {
        return index == 0   ? static_cast<CBasePin*>(&m_in)
               : index == 1 ? static_cast<CBasePin*>(&m_capture)
               : index == 2 ? static_cast<CBasePin*>(&m_preview)
                            : nullptr;
    }
    CTeeInputPin& In() { return m_in; }
    CTeeOutputPin& CapturePin() { return m_capture; }
    CTeeOutputPin& PreviewPin() { return m_preview; }

private:
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    CTeeInputPin m_in;
    CTeeOutputPin m_capture;
    CTeeOutputPin m_preview;
};

CTeeInputPin::CTeeInputPin(CSmartTee* tee, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("CTeeInputPin", tee, lock, result, u"Input"), m_tee(tee) {}

CTeeOutputPin::CTeeOutputPin(CSmartTee* tee, CCritSec* lock, HRESULT* result, LPCWSTR name, bool preview)
    : CBaseOutputPin("CTeeOutputPin", tee, lock, result, name), m_tee(tee), m_preview(preview) {}

HRESULT CTeeOutputPin::CheckMediaType(const CMediaType* mt) {
    if (!m_tee->In().IsConnected())
        return VFW_E_NOT_CONNECTED;
    return *mt == m_tee->In().CurrentMediaType() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTeeOutputPin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0 || !m_tee->In().IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_tee->In().CurrentMediaType();
    return S_OK;
}

HRESULT CTeeOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    LONG size = static_cast<LONG>(m_tee->In().CurrentMediaType().lSampleSize);
    if (size <= 0)
        size = 1 << 20;
    request->cBuffers = std::max<LONG>(request->cBuffers, 4);
    request->cbBuffer = std::max(request->cbBuffer, size);
    if (request->cbAlign < 1)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
}

HRESULT CTeeOutputPin::Pass(IMediaSample* in) {
    if (!m_preview)
        return DeliverCopy(*this, in, true);
    // The preview shows the input's own picture; a copy only while a renderer still keeps the
    // last one. A preview that cannot keep up never holds the capture back.
    if (IsConnected() && m_lent.Lend(in)) {
        m_lent.AddRef();
        Deliver(&m_lent);
        m_lent.Release();
    } else {
        DeliverCopy(*this, in, false);
    }
    return S_OK;
}

STDMETHODIMP CTeeInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    hr = m_tee->CapturePin().Pass(sample);
    m_tee->PreviewPin().Pass(sample);
    return hr;
}

STDMETHODIMP CTeeInputPin::EndOfStream() {
    if (m_tee->CapturePin().IsConnected())
        m_tee->CapturePin().DeliverEndOfStream();
    if (m_tee->PreviewPin().IsConnected())
        m_tee->PreviewPin().DeliverEndOfStream();
    return S_OK;
}

} // namespace

CUnknown* MakeSmartTee(IUnknown*, const void*, HRESULT*) {
    return new CSmartTee;
}

CUnknown* MakeNullRenderer(IUnknown*, const void*, HRESULT*) {
    return new CNullRenderer;
}

} // namespace dshow
