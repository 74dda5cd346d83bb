// A source reader of the export tests that tells only its picture size and frame rate, and the
// rate and channels of a sound when it has one (its audio interface describes the sound only in
// the stream information, as a reader whose sound is not open yet).
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cstdint>

namespace exporttest {

// The audio interface of a reader whose sound is not open: it knows no audio information.
class UnopenedSound final : public IWOXBasicAudioReader {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = riid == IID_IUnknown || riid == IID_IWOXBasicAudioReader ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckAudioFile(const char*) override { return E_FAIL; }
    STDMETHODIMP OpenAudio(const char*, const WOXAudioReaderState*, int32_t, IUnknown*) override {
        return E_FAIL;
    }
    STDMETHODIMP CloseAudio() override { return S_OK; }
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo*, int32_t) override { return E_FAIL; }
    STDMETHODIMP BeginAudioRead(int32_t, int32_t) override { return E_FAIL; }
    STDMETHODIMP EndAudioRead() override { return S_OK; }
    STDMETHODIMP GetAudioBuffer(int64_t, void*, int32_t, int32_t) override { return E_FAIL; }
    STDMETHODIMP GetAudioFileDetails(void*) override { return E_FAIL; }
};

class SizedVideoReader final : public IWOXVideoStream {
public:
    SizedVideoReader(LONG width, LONG height, double rate = 25.0, uint32_t soundRate = 0,
                     uint16_t channels = 2)
        : m_width(width), m_height(height), m_rate(rate), m_soundRate(soundRate), m_channels(channels) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IWOXBasicAudioReader && m_soundRate) {
            *object = static_cast<IWOXBasicAudioReader*>(&m_sound);
            return S_OK;
        }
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
        if (m_soundRate) {
            info->vsi_ValidMask |= 0x40;
            info->vsi_nSamplesPerSec = m_soundRate;
            info->vsi_nChannels = m_channels;
        }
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
    uint32_t m_soundRate;
    uint16_t m_channels;
    UnopenedSound m_sound;
};

} // namespace exporttest
