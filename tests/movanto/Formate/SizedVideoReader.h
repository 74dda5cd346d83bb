// A source reader of the export tests that tells only its picture size and frame rate.
#pragma once

#include "Formate/import/ImportInterfaces.h"

namespace exporttest {

class SizedVideoReader final : public IWOXVideoStream {
public:
    SizedVideoReader(LONG width, LONG height, double rate = 25.0) : m_width(width), m_height(height), m_rate(rate) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid != IID_IUnknown && riid != IID_IWOXVideoStream) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IWOXVideoStream*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        info->vsi_Source = RECT{0, 0, m_width, m_height};
        info->vsi_FrameRate = m_rate;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t*, int64_t*, BITMAPINFOHEADER**, uint32_t, uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }

private:
    LONG m_width, m_height;
    double m_rate;
};

} // namespace exporttest
