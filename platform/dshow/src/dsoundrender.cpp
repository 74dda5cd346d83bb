// The DirectSound Renderer: 16-bit PCM played through the audio library's wave output. Samples
// are copied into a ring of output buffers made when the filter starts; a sample that finds every
// buffer still playing waits a little for one and is dropped after that, so that a live graph
// never stalls on its sound. The filter stops before the source upstream does: a sample the
// streaming thread is still handing in when the output closes finishes first (the receive lock),
// its wait for a buffer cut short.
#include "CaptureSource.h"
#include "uuids.h"
#include "win32/handles.h"
#include "win32/mmsystem.h"
#include "win32/synch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace dshow {

namespace {

constexpr size_t kBuffers = 8;
constexpr DWORD kWaitForBuffer = 100; // ms

class CSoundRenderer;

class CSoundInputPin final : public CRenderedInputPin {
public:
    CSoundInputPin(CSoundRenderer* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    CSoundRenderer* m_renderer;
};

class CSoundRenderer final : public CBaseFilter {
public:
    CSoundRenderer()
        : CBaseFilter("CSoundRenderer", nullptr, &m_lockOwn, CLSID_DSoundRender),
          m_pin(this, &m_lockOwn, &m_hr) {}
    ~CSoundRenderer() override { Close(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    // Opens the output in the pin's format with its buffers of a tenth of a second each.
    HRESULT Open(const WAVEFORMATEX& wf) {
        CAutoLock receiving(&m_receiveLock);
        CloseLocked();
        m_closing.store(false);
        m_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (waveOutOpen(&m_out, WAVE_MAPPER, &wf, reinterpret_cast<DWORD_PTR>(m_done), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            m_out = nullptr;
            CloseHandle(m_done);
            m_done = nullptr;
            return E_FAIL;
        }
        const DWORD bytes =
            std::max<DWORD>(wf.nBlockAlign, wf.nAvgBytesPerSec / 10 / wf.nBlockAlign * wf.nBlockAlign);
        m_blocks.assign(kBuffers, std::vector<char>(bytes));
        m_headers.assign(kBuffers, WAVEHDR{});
        for (size_t i = 0; i < kBuffers; ++i) {
            m_headers[i].lpData = m_blocks[i].data();
            m_headers[i].dwBufferLength = bytes;
            waveOutPrepareHeader(m_out, &m_headers[i], sizeof(WAVEHDR));
            m_headers[i].dwFlags |= WHDR_DONE; // free
        }
        m_next = 0;
        return S_OK;
    }
    void Close() {
        m_closing.store(true);
        if (m_done)
            SetEvent(m_done); // a sample waiting for a buffer gives up now
        CAutoLock receiving(&m_receiveLock);
        CloseLocked();
    }
    // The sample's bytes into the free buffers, in order; what finds none is dropped.
    HRESULT Play(const BYTE* data, long length) {
        CAutoLock receiving(&m_receiveLock);
        if (!m_out || m_closing.load())
            return S_OK;
        while (length > 0) {
            WAVEHDR& h = m_headers[m_next];
            if (!win32::IsWaveHeaderDone(h)) {
                WaitForSingleObject(m_done, kWaitForBuffer);
                if (m_closing.load() || !win32::IsWaveHeaderDone(h))
                    return S_OK; // the output is behind or closing: this sound goes
            }
            const long n = std::min<long>(length, static_cast<long>(m_blocks[m_next].size()));
            std::memcpy(h.lpData, data, static_cast<size_t>(n));
            h.dwBufferLength = static_cast<DWORD>(n);
            h.dwFlags &= ~WHDR_DONE;
            if (waveOutWrite(m_out, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
                h.dwFlags |= WHDR_DONE;
                return E_FAIL;
            }
            m_next = (m_next + 1) % kBuffers;
            data += n;
            length -= n;
        }
        return S_OK;
    }

private:
    void CloseLocked() {
        if (m_out) {
            waveOutReset(m_out);
            for (WAVEHDR& h : m_headers)
                waveOutUnprepareHeader(m_out, &h, sizeof(WAVEHDR));
            waveOutClose(m_out);
            m_out = nullptr;
        }
        if (m_done) {
            CloseHandle(m_done);
            m_done = nullptr;
        }
    }
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    CSoundInputPin m_pin;
    HWAVEOUT m_out = nullptr;
    HANDLE m_done = nullptr;
    std::vector<std::vector<char>> m_blocks;
    std::vector<WAVEHDR> m_headers;
    size_t m_next = 0;      // under m_receiveLock
    CCritSec m_receiveLock; // held while a sample is played, and to open and close
    std::atomic<bool> m_closing{false};
};

CSoundInputPin::CSoundInputPin(CSoundRenderer* filter, CCritSec* lock, HRESULT* result)
    : CRenderedInputPin("CSoundInputPin", filter, lock, result, u"Audio Input pin (rendered)"),
      m_renderer(filter) {}

HRESULT CSoundInputPin::CheckMediaType(const CMediaType* mt) {
    if (!mt || mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx || !mt->pbFormat ||
        mt->cbFormat < 16)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    return wf->wFormatTag == WAVE_FORMAT_PCM && (wf->wBitsPerSample == 16 || wf->wBitsPerSample == 8) &&
                   wf->nChannels >= 1 && wf->nChannels <= 2 && wf->nSamplesPerSec >= 8000 &&
                   wf->nSamplesPerSec <= 192000 && wf->nBlockAlign == wf->nChannels * wf->wBitsPerSample / 8
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSoundInputPin::Active() {
    HRESULT hr = CRenderedInputPin::Active();
    if (FAILED(hr))
        return hr;
    // Without a sound output the graph still runs: the sound is not heard.
    m_renderer->Open(*reinterpret_cast<const WAVEFORMATEX*>(CurrentMediaType().pbFormat));
    return hr;
}

HRESULT CSoundInputPin::Inactive() {
    m_renderer->Close();
    return CRenderedInputPin::Inactive();
}

STDMETHODIMP CSoundInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CRenderedInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return S_OK;
    return m_renderer->Play(data, sample->GetActualDataLength());
}

} // namespace

CUnknown* MakeSoundRenderer(IUnknown*, const void*, HRESULT*) {
    return new CSoundRenderer;
}

} // namespace dshow
