// A renderer for the platform's filter tests that keeps every sample it is given.
#pragma once

#include "dshow/streams.h"

#include <mutex>
#include <vector>

// Keeps every sample it is given: the bytes and the times.
class KeepPin final : public CRenderedInputPin {
public:
    KeepPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
        : CRenderedInputPin("KeepPin", filter, lock, hr, u"In") {}
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class decides first whether the sample may be taken. Anything but S_OK,
        // including the success code S_FALSE, goes back to the sender and nothing is kept.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        REFERENCE_TIME a = 0, b = 0;
        sample->GetTime(&a, &b);
        // Samples may arrive on another thread, so a reader of the two vectors should hold this
        // lock too.
        std::lock_guard<std::mutex> l(lock);
        // The bytes are copied because the sample's buffer can be reused once it is released.
        // samples and starts grow together, so one index serves both.
        samples.emplace_back(p, p + sample->GetActualDataLength());
        starts.push_back(a);
        return S_OK;
    }
    std::mutex lock;
    std::vector<std::vector<BYTE>> samples;
    std::vector<REFERENCE_TIME> starts;
};

DEFINE_GUID(CLSID_KeepSink, 0x11112222, 0x3333, 0x4444, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88);

class KeepSink final : public CBaseFilter {
public:
    KeepSink() : CBaseFilter("KeepSink", nullptr, &m_lockOwn, CLSID_KeepSink), pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &pin : nullptr; }
    CCritSec m_lockOwn;
    // Declared before pin, whose constructor gets its address; in the other order this initialiser
    // would overwrite a result stored there.
    HRESULT m_hr = S_OK;
    KeepPin pin;
};
