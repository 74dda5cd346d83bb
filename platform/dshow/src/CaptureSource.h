// The common part of the capture device filters: output pins of a category with a list of
// offered types (answering IKsPropertySet's pin category), and a filter whose device thread runs
// while the graph runs.
#pragma once

#include "CaptureFilters.h"

#include <atomic>
#include <thread>
#include <vector>

namespace dshow {

class CCaptureSourceFilter;

class CCapturePin : public CBaseOutputPin, public IKsPropertySet {
public:
    CCapturePin(CCaptureSourceFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                const GUID& category, std::vector<CMediaType> types);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Unconnected pins take no part in the run.
    HRESULT Active() override { return IsConnected() ? CBaseOutputPin::Active() : S_OK; }
    HRESULT Inactive() override { return IsConnected() ? CBaseOutputPin::Inactive() : S_OK; }

    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_PROP_ID_UNSUPPORTED; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceLength, LPVOID data, DWORD length,
                     DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    const GUID& Category() const { return m_category; }
    // The sample of the current type filled by fill(buffer, capacity) -> bytes, stamped and sent
    // downstream; S_FALSE when the pin is not connected.
    template <typename Fill> HRESULT DeliverOne(REFERENCE_TIME start, REFERENCE_TIME stop, Fill&& fill) {
        if (!IsConnected() || !m_allocator)
            return S_FALSE;
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr) || !sample)
            return hr;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        const long bytes = fill(buffer, sample->GetSize());
        sample->SetActualDataLength(bytes);
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
        hr = Deliver(sample);
        sample->Release();
        return hr;
    }

private:
    GUID m_category;
    std::vector<CMediaType> m_types;
};

class CCaptureSourceFilter : public CBaseFilter {
public:
    CCaptureSourceFilter(const char* name, REFCLSID clsid);
    ~CCaptureSourceFilter() override;

    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

protected:
    // The device thread: runs until stopping() is true.
    virtual void Stream() = 0;
    bool Stopping() const { return m_stop.load(std::memory_order_acquire); }
    // Tells the graph that the device went (EC_DEVICE_LOST with this filter, 0).
    void ReportDeviceLost();
    void StopThread();

    // The graph clock's tick when the run began.
    ULONGLONG RunTick() const { return m_runTick.load(std::memory_order_acquire); }

    CCritSec m_filterLock;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<ULONGLONG> m_runTick{0};
};

// A video type of the subtype and size at the rate (frames per second as a fraction), with a
// VIDEOINFOHEADER.
CMediaType MakeVideoType(const GUID& subtype, int width, int height, int rateNum, int rateDen);
// The PCM type of the format.
CMediaType MakePcmType(int rate, int channels, int bits);

} // namespace dshow
