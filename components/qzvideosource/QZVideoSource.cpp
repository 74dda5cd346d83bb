// "RegModule/qzvideosource.ax": the video source filter the display modes push their frames into.
// One output pin offers the type the program sets; SendFrame copies a frame's picture into a
// sample and delivers it from the caller's thread while the graph runs or is paused. Once the
// graph runs, a request thread asks the registered callback for a frame (SetMode with mode 0)
// until one comes: first after one frame period, then at twice the last wait, up to a second.
// The renderer keeps showing the last frame, so nothing is asked once one came: an idle
// monitor is not drawn again and again.
#include "qzvideosource/QZVideoSource.h"

#include "Formate/import/ImportInterfaces.h"
#include "core/UserInterfaceCallback.h"
#include "frames/VideoFrame.h"

#include <dshow/streams.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#define QZVIDEOSOURCE_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(WOXHostInfo) == QZVIDEOSOURCE_CALLBACK_RECORD_SIZE,
              "the callback record has the size the program sends");
static_assert(offsetof(WOXHostInfo, hi_UserInterface) == sizeof(WOXHostInfo) - sizeof(void*),
              "the callback is the record's last field");

namespace {

// {B0F14E3B-...}'s one output.
class CQZVideoSourceFilter;

class CQZVideoSourcePin final : public CBaseOutputPin {
public:
    CQZVideoSourcePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
        : CBaseOutputPin("QZVideoSourcePin", filter, lock, result, u"Output") {}

    HRESULT CheckMediaType(const CMediaType* mt) override {
        std::lock_guard<std::mutex> guard(m_typeLock);
        if (!m_offered.IsValid())
            return VFW_E_TYPE_NOT_ACCEPTED;
        return mt->majortype == m_offered.majortype && mt->subtype == m_offered.subtype &&
                       mt->formattype == m_offered.formattype && mt->cbFormat == m_offered.cbFormat &&
                       (mt->cbFormat == 0 || std::memcmp(mt->pbFormat, m_offered.pbFormat, mt->cbFormat) == 0)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_typeLock);
        if (position > 0 || !m_offered.IsValid())
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_offered;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        const LONG bytes = static_cast<LONG>(std::max<ULONG>(1, CurrentMediaType().lSampleSize));
        ALLOCATOR_PROPERTIES want{std::max<LONG>(2, request ? request->cBuffers : 0), bytes,
                                  std::max<LONG>(1, request ? request->cbAlign : 1),
                                  request ? request->cbPrefix : 0},
            got{};
        const HRESULT hr = allocator->SetProperties(&want, &got);
        return FAILED(hr) ? hr : got.cbBuffer < bytes ? E_FAIL : S_OK;
    }
    HRESULT SetOffered(const AM_MEDIA_TYPE* mt) {
        CAutoLock lock(m_lock);
        if (IsConnected())
            return ChangeConnectedType(*mt);
        std::lock_guard<std::mutex> guard(m_typeLock);
        return m_offered.Set(*mt);
    }
    // The delivery's sample size; a type changed since the last sample goes with the next one.
    ULONG TakeDeliveryType(CMediaType* changed, bool* hasChanged) {
        std::lock_guard<std::mutex> guard(m_typeLock);
        *hasChanged = m_typeChanged;
        if (m_typeChanged) {
            *changed = m_mt;
            m_typeChanged = false;
        }
        return m_mt.lSampleSize;
    }
    // A delivery that did not get through hands its type change to the next one.
    void KeepTypeChange() {
        std::lock_guard<std::mutex> guard(m_typeLock);
        m_typeChanged = IsConnected();
    }
    HRESULT BreakConnect() override {
        {
            std::lock_guard<std::mutex> guard(m_typeLock);
            m_typeChanged = false;
        }
        return CBaseOutputPin::BreakConnect();
    }
    // The offered type's time per frame in 100 ns units, 40 ms when it says none.
    REFERENCE_TIME FramePeriod() {
        std::lock_guard<std::mutex> guard(m_typeLock);
        REFERENCE_TIME period = 0;
        if (m_offered.formattype == FORMAT_VideoInfo2 && m_offered.cbFormat >= sizeof(VIDEOINFOHEADER2))
            period = reinterpret_cast<const VIDEOINFOHEADER2*>(m_offered.pbFormat)->AvgTimePerFrame;
        else if (m_offered.formattype == FORMAT_VideoInfo && m_offered.cbFormat >= sizeof(VIDEOINFOHEADER))
            period = reinterpret_cast<const VIDEOINFOHEADER*>(m_offered.pbFormat)->AvgTimePerFrame;
        return period > 0 ? period : 400000;
    }

private:
    // Under the filter lock, connected: the same type changes nothing; another one the pin behind
    // takes now (QueryAccept) and that fits the connection's buffers becomes the connection's type
    // and goes out with the next sample. VFW_E_TYPE_NOT_ACCEPTED otherwise.
    HRESULT ChangeConnectedType(const AM_MEDIA_TYPE& mt) {
        CMediaType wanted;
        HRESULT hr = wanted.Set(mt);
        if (FAILED(hr))
            return hr;
        if (wanted == m_mt) {
            std::lock_guard<std::mutex> guard(m_typeLock);
            return m_offered.Set(mt);
        }
        if (GetConnected()->QueryAccept(&wanted) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        ALLOCATOR_PROPERTIES props{};
        if (!m_allocator || FAILED(m_allocator->GetProperties(&props)) ||
            std::max<ULONG>(1, wanted.lSampleSize) > static_cast<ULONG>(std::max<LONG>(0, props.cbBuffer)))
            return VFW_E_TYPE_NOT_ACCEPTED;
        std::lock_guard<std::mutex> guard(m_typeLock);
        hr = m_offered.Set(mt);
        if (SUCCEEDED(hr))
            hr = m_mt.Set(mt);
        if (SUCCEEDED(hr))
            m_typeChanged = true;
        return hr;
    }

    std::mutex m_typeLock; // the offered type, and the connection's while it changes
    CMediaType m_offered;
    bool m_typeChanged = false;
};

class CQZVideoSourceFilter final : public CBaseFilter, public IQZVideoSource2, public IWOXStatus {
public:
    CQZVideoSourceFilter(IUnknown* outer, HRESULT* result)
        : CBaseFilter("QZVideoSourceFilter", outer, &m_lock, CLSID_QZVideoSource, result),
          m_pin(this, &m_lock, result) {}
    ~CQZVideoSourceFilter() override {
        EndRequests();
        if (m_callback)
            m_callback->Release();
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IQZVideoSource2)
            return GetInterface(static_cast<IQZVideoSource2*>(this), object);
        if (riid == IID_IWOXStatus)
            return GetInterface(static_cast<IWOXStatus*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    STDMETHODIMP Stop() override {
        EndRequests();
        return CBaseFilter::Stop();
    }
    STDMETHODIMP Pause() override {
        EndRequests();
        return CBaseFilter::Pause();
    }
    STDMETHODIMP Run(REFERENCE_TIME start) override {
        const HRESULT hr = CBaseFilter::Run(start);
        if (SUCCEEDED(hr))
            StartRequests();
        return hr;
    }

    // IQZVideoSource2
    STDMETHODIMP SetPitch(const int32_t* pitch) override {
        if (!pitch)
            return E_POINTER;
        if (*pitch < 0)
            return E_INVALIDARG;
        m_pitch = *pitch;
        return S_OK;
    }
    STDMETHODIMP SendFrame(IWOXVideoFrame* frame, int) override {
        if (!frame)
            return E_POINTER;
        if (!m_pin.IsConnected())
            return VFW_E_NOT_CONNECTED;
        if (IsStopped())
            return VFW_E_WRONG_STATE;
        const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
        const BYTE* bits = frame->GetBits();
        if (!header || !bits)
            return E_INVALIDARG;
        const size_t frameBytes = header->biSizeImage
                                      ? header->biSizeImage
                                      : size_t(((header->biWidth * header->biBitCount + 31) / 8) & ~3) *
                                            size_t(std::abs(header->biHeight));
        CMediaType changed;
        bool typeChanged = false;
        const size_t wanted = m_pin.TakeDeliveryType(&changed, &typeChanged);
        // A frame smaller than the connection's picture would leave a part of the sample stale.
        if (frameBytes < wanted) {
            if (typeChanged)
                m_pin.KeepTypeChange();
            return E_INVALIDARG;
        }
        IMediaSample* sample = nullptr;
        HRESULT hr = m_pin.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            if (typeChanged)
                m_pin.KeepTypeChange();
            return hr;
        }
        if (typeChanged)
            sample->SetMediaType(&changed);
        BYTE* out = nullptr;
        sample->GetPointer(&out);
        const size_t bytes = std::min<size_t>(wanted, size_t(sample->GetSize()));
        std::memcpy(out, bits, bytes);
        sample->SetActualDataLength(static_cast<LONG>(bytes));
        sample->SetSyncPoint(TRUE);
        hr = m_pin.Deliver(sample);
        sample->Release();
        if (FAILED(hr) && typeChanged)
            m_pin.KeepTypeChange();
        if (SUCCEEDED(hr)) {
            {
                std::lock_guard<std::mutex> guard(m_requestLock);
                m_delivered = true;
            }
            m_wake.notify_all();
        }
        return hr;
    }
    STDMETHODIMP SetOutputMediaType(const AM_MEDIA_TYPE* mt) override {
        if (!mt)
            return E_POINTER;
        return m_pin.SetOffered(mt);
    }

    // IWOXStatus: slot 5 registers the callback.
    STDMETHODIMP GetStatus(void*, int64_t*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override {
        if (!host)
            return E_POINTER;
        // Everything before the callback is zero in the record the program sends.
        static const uint8_t kZero[offsetof(WOXHostInfo, hi_UserInterface)] = {};
        if (std::memcmp(host, kZero, sizeof kZero) != 0)
            return E_INVALIDARG;
        IWOXUserInterfaceCallback* callback = nullptr;
        if (host->hi_UserInterface &&
            FAILED(host->hi_UserInterface->QueryInterface(IID_IWOXUserInterfaceCallback,
                                                          reinterpret_cast<void**>(&callback))))
            return E_NOINTERFACE;
        std::lock_guard<std::mutex> guard(m_requestLock);
        if (m_callback)
            m_callback->Release();
        m_callback = callback;
        return S_OK;
    }

private:
    void StartRequests() {
        std::lock_guard<std::mutex> guard(m_requestLock);
        if (m_requester.joinable())
            return;
        m_stopRequests = false;
        m_requestEnded = false;
        m_delivered = false;
        m_requester = std::thread([this] { RequestLoop(); });
    }
    void EndRequests() {
        std::thread ending;
        {
            std::lock_guard<std::mutex> guard(m_requestLock);
            m_stopRequests = true;
            ending = std::move(m_requester);
        }
        m_wake.notify_all();
        if (!ending.joinable())
            return;
        // A request may be sending a message to this thread: such messages are handled while
        // the request thread ends.
        while (!m_requestEnded.load()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        ending.join();
    }
    void RequestLoop() {
        constexpr auto kLongestWait = std::chrono::seconds(1);
        std::chrono::steady_clock::duration wait = std::chrono::microseconds(m_pin.FramePeriod() / 10);
        std::unique_lock<std::mutex> lock(m_requestLock);
        while (!m_stopRequests && !m_delivered) {
            const auto due = std::chrono::steady_clock::now() + wait;
            if (m_wake.wait_until(lock, due, [this] { return m_stopRequests || m_delivered; }))
                break;
            wait = std::min<std::chrono::steady_clock::duration>(wait * 2, kLongestWait);
            IWOXUserInterfaceCallback* callback = m_callback;
            if (!callback)
                continue;
            callback->AddRef();
            lock.unlock();
            callback->SetMode(0, nullptr, 0);
            callback->Release();
            lock.lock();
        }
        m_requestEnded = true;
    }

    CCritSec m_lock;
    CQZVideoSourcePin m_pin;
    int32_t m_pitch = 0;
    std::mutex m_requestLock;
    std::condition_variable m_wake;
    std::thread m_requester;
    bool m_stopRequests = false;
    std::atomic<bool> m_requestEnded{true};
    bool m_delivered = false;                        // a frame went out since the graph last started running
    IWOXUserInterfaceCallback* m_callback = nullptr; // with a reference
};

CUnknown* MakeSource(IUnknown* outer, const void*, HRESULT* result) {
    return new CQZVideoSourceFilter(outer, result);
}

} // namespace

QZVIDEOSOURCE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_QZVideoSource)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QueryNewObject(new CClassFactory(&MakeSource, nullptr), riid, object);
}

QZVIDEOSOURCE_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;
}
