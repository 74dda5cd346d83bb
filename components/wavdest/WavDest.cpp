// "RegModule/wavdest.ax": the wave writer. Its input takes PCM (or float) sound; its output hands
// the file writer a RIFF WAVE byte stream, each sample placed by its start time. The sound goes
// after the header in order; after every delivery the header, with the sizes so far, goes to
// position 0 again, so a graph stopped without an end of stream still leaves a whole file.
#include "wavdest/WavDest.h"

#include "dshow/ModuleServer.h"

#include <dshow/streams.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Turns sound samples into positioned byte writes for a file writer. The input pin checks each
// call and hands it to the filter, which owns the state: the stored format fixes the header's
// length, and the count of sound bytes fixes where the next piece goes. DeliverAt makes every
// write, header and sound alike, in one output buffer each. The format has to be set before the
// first sample, and a pause from stopped starts the count again. After a failed delivery no more
// bytes are written until such a pause.
#define WAVDEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The most sound one delivery carries. DecideBufferSize insists on buffers of at least this size
// and Receive cuts samples to it, so both have to use the same value.
constexpr LONG kOutputBufferBytes = 64 * 1024;

class CWavDest;

class CWavDestInput final : public CBaseInputPin {
public:
    CWavDestInput(CWavDest* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    CWavDest* m_dest;
};

class CWavDestOutput final : public CBaseOutputPin {
public:
    CWavDestOutput(CBaseFilter* filter, CCritSec* lock, HRESULT* result)
        : CBaseOutputPin("WavDest output", filter, lock, result, u"Out") {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        // A GUID_NULL subtype passes too, so a writer that proposes a byte stream without naming
        // its subtype can connect.
        return mt->majortype == MEDIATYPE_Stream &&
                       (mt->subtype == MEDIASUBTYPE_WAVE || mt->subtype == GUID_NULL)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_Stream);
        mt->SetSubtype(&MEDIASUBTYPE_WAVE);
        // Pieces differ in length, so no fixed sample size is declared.
        mt->bFixedSizeSamples = FALSE;
        mt->lSampleSize = 0;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // The request's own buffer size is ignored: 2 buffers of 4096 bytes become 4 of 65536. A
        // null request gets alignment 1 and no prefix.
        ALLOCATOR_PROPERTIES want{std::max<LONG>(4, request ? request->cBuffers : 0), kOutputBufferBytes,
                                  std::max<LONG>(1, request ? request->cbAlign : 1),
                                  request ? request->cbPrefix : 0},
            got{};
        const HRESULT hr = allocator->SetProperties(&want, &got);
        // SetProperties may succeed with less than was asked, so the granted size is checked;
        // smaller buffers would make DeliverAt fail later on a full piece.
        return FAILED(hr) ? hr : got.cbBuffer < kOutputBufferBytes ? E_FAIL : S_OK;
    }
};

class CWavDest final : public CBaseFilter {
public:
    explicit CWavDest(IUnknown* outer, HRESULT* result)
        : CBaseFilter("WavDest", outer, &m_filterLock, CLSID_WavDest, result),
          m_input(this, &m_filterLock, result), m_output(this, &m_filterLock, result) {}

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override {
        return index == 0 ? static_cast<CBasePin*>(&m_input) : index == 1 ? &m_output : nullptr;
    }

    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_filterLock);
        // A pause from running keeps the count, or the sound after it would overwrite the start of
        // the data.
        if (IsStopped()) {
            CAutoLock receive(&m_receiveLock);
            m_dataBytes = 0;
            m_failed = false;
        }
        return CBaseFilter::Pause();
    }

    // The bytes are copied, extras included, so the caller's block may go afterwards. `bytes` has
    // to be at least sizeof(WAVEFORMATEX), since Format() reads the copy as a whole structure.
    void SetFormat(const WAVEFORMATEX* format, ULONG bytes) {
        CAutoLock receive(&m_receiveLock);
        m_format.assign(reinterpret_cast<const BYTE*>(format), reinterpret_cast<const BYTE*>(format) + bytes);
        // Room for the header is taken now, so rebuilding it after every sample needs no further
        // allocation.
        m_header.reserve(WavDestHeaderBytes(*format));
    }

    HRESULT Receive(IMediaSample* sample) {
        CAutoLock receive(&m_receiveLock);
        if (m_failed)
            return S_FALSE;
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        const LONG length = sample->GetActualDataLength();
        // A sample of 150000 bytes goes out as 65536, 65536 and 18928. One of length 0 skips the
        // loop and only has the header written again.
        for (LONG done = 0; done < length;) {
            const LONG piece = std::min(length - done, kOutputBufferBytes);
            // Sound follows the header without a gap: with a 44-byte header and 4000 bytes done,
            // the next piece starts at 4044.
            const HRESULT hr = DeliverAt(HeaderBytes() + m_dataBytes, data + done, piece);
            if (hr != S_OK)
                return Fail(hr);
            // Counted only after a successful delivery, so the header doesn't claim bytes the
            // writer refused.
            m_dataBytes += uint64_t(piece);
            done += piece;
        }
        const HRESULT hr = DeliverHeader();
        return hr == S_OK ? S_OK : Fail(hr);
    }

    HRESULT EndOfStream() {
        {
            // Even a stream without samples gets a header this way, with data size 0. The inner
            // block ends the lock before the end of stream goes downstream.
            CAutoLock receive(&m_receiveLock);
            if (!m_failed)
                DeliverHeader();
        }
        return m_output.DeliverEndOfStream();
    }
    // Takes no m_receiveLock: a Receive blocked downstream holds it, and the flush has to get past
    // that. The byte count is left alone, so sound after a flush continues behind what was
    // written.
    HRESULT BeginFlush() { return m_output.DeliverBeginFlush(); }
    HRESULT EndFlush() { return m_output.DeliverEndFlush(); }

private:
    const WAVEFORMATEX& Format() const { return *reinterpret_cast<const WAVEFORMATEX*>(m_format.data()); }
    uint64_t HeaderBytes() const { return WavDestHeaderBytes(Format()); }

    // Called with m_receiveLock held. Deliver can stop with a success code such as S_FALSE; the
    // abort event needs an error, so E_FAIL is sent in its place. The S_FALSE returned tells the
    // source to send no more.
    HRESULT Fail(HRESULT hr) {
        m_failed = true;
        NotifyEvent(EC_ERRORABORT, FAILED(hr) ? hr : E_FAIL, 0);
        return S_FALSE;
    }

    HRESULT DeliverAt(uint64_t position, const BYTE* bytes, LONG length) {
        IMediaSample* out = nullptr;
        HRESULT hr = m_output.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* target = nullptr;
        out->GetPointer(&target);
        // The buffer has to be released on this path too, or it would never return to the
        // allocator and later requests could wait forever.
        if (!target || out->GetSize() < length) {
            out->Release();
            return E_FAIL;
        }
        std::memcpy(target, bytes, size_t(length));
        out->SetActualDataLength(length);
        // The times are byte offsets in the file, not clock times, with the end exclusive: 4000
        // bytes at 44 are stamped 44 to 4044.
        REFERENCE_TIME start = REFERENCE_TIME(position), end = REFERENCE_TIME(position + uint64_t(length));
        out->SetTime(&start, &end);
        out->SetSyncPoint(TRUE);
        hr = m_output.Deliver(out);
        out->Release();
        return hr;
    }

    HRESULT DeliverHeader() {
        const WAVEFORMATEX& format = Format();
        const uint32_t fmtBytes = WavDestFormatChunkBytes(format);
        const uint64_t headerBytes = HeaderBytes();
        // Sizes are held at the 32-bit limit instead of wrapping: 5000000000 bytes are written as
        // 4294967295, not 705032704.
        const uint32_t dataBytes = uint32_t(std::min<uint64_t>(m_dataBytes, 0xFFFFFFFFu));
        // The RIFF size leaves out its own tag and size field, hence the 8: a 44-byte header with
        // 1000 bytes of sound gives 1036.
        const uint32_t riffBytes = uint32_t(std::min<uint64_t>(headerBytes - 8 + m_dataBytes, 0xFFFFFFFFu));
        // The writes below take 28 bytes plus fmtBytes, and headerBytes has to cover that because
        // `p` isn't checked against the end.
        m_header.assign(size_t(headerBytes), 0);
        BYTE* p = m_header.data();
        auto put4 = [&p](const char* tag) {
            std::memcpy(p, tag, 4);
            p += 4;
        };
        auto put32 = [&p](uint32_t v) {
            // Lowest byte first, as RIFF wants it, whatever the machine's own order: 1036 (0x40C)
            // becomes 0C 04 00 00.
            for (int i = 0; i < 4; ++i)
                *p++ = BYTE(v >> (8 * i));
        };
        put4("RIFF");
        put32(riffBytes);
        put4("WAVE");
        put4("fmt ");
        put32(fmtBytes);
        // Bounded by the stored format as well, so the copy can't read past m_format; bytes beyond
        // it stay zero from the assign.
        std::memcpy(p, &format, std::min<size_t>(fmtBytes, m_format.size()));
        p += fmtBytes;
        put4("data");
        put32(dataBytes);
        return DeliverAt(0, m_header.data(), LONG(m_header.size()));
    }

    // Pause takes this lock first and m_receiveLock second, so code that holds m_receiveLock must
    // not go on to take this one, or the two threads could deadlock.
    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CWavDestInput m_input;
    CWavDestOutput m_output;
    std::vector<BYTE> m_format; // the input's WAVEFORMATEX with its extra bytes
    std::vector<BYTE> m_header; // the header's bytes, made again in place after every sample
    uint64_t m_dataBytes = 0;   // under m_receiveLock
    bool m_failed = false;      // under m_receiveLock
};

CWavDestInput::CWavDestInput(CWavDest* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("WavDest input", filter, lock, result, u"In"), m_dest(filter) {}

HRESULT CWavDestInput::CheckMediaType(const CMediaType* mt) {
    // 16 bytes is the PCM form without cbSize, the shortest block accepted.
    if (mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx || !mt->pbFormat ||
        mt->cbFormat < 16)
        return VFW_E_TYPE_NOT_ACCEPTED;
    WAVEFORMATEX format{};
    std::memcpy(&format, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof format));
    // A 17-byte block would have copied half of cbSize, so it counts as zero unless the whole
    // field was there.
    if (mt->cbFormat < sizeof(WAVEFORMATEX))
        format.cbSize = 0;
    const bool known = format.wFormatTag == WAVE_FORMAT_PCM || format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                       format.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    if (!known || format.nChannels == 0 || format.nSamplesPerSec == 0 || format.nBlockAlign == 0 ||
        format.wBitsPerSample == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Extra bytes have to be present in full, since SetMediaType copies them: cbSize 22 needs 18 +
    // 22 = 40 bytes. PCM is exempt because its extras are dropped there.
    if (format.wFormatTag != WAVE_FORMAT_PCM && mt->cbFormat < sizeof(WAVEFORMATEX) + format.cbSize)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CWavDestInput::SetMediaType(const CMediaType* mt) {
    const HRESULT hr = CBaseInputPin::SetMediaType(mt);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX format{};
    std::memcpy(&format, mt->pbFormat, std::min<size_t>(mt->cbFormat, sizeof format));
    // PCM and short blocks are stored as a full WAVEFORMATEX with cbSize 0, so Format() has a
    // whole structure to read even from 16 bytes. Other formats keep their extras, whose presence
    // CheckMediaType has established.
    if (mt->cbFormat < sizeof(WAVEFORMATEX) || format.wFormatTag == WAVE_FORMAT_PCM) {
        format.cbSize = 0;
        m_dest->SetFormat(&format, sizeof format);
    } else {
        m_dest->SetFormat(reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat),
                          sizeof(WAVEFORMATEX) + format.cbSize);
    }
    return S_OK;
}

STDMETHODIMP CWavDestInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_dest->Receive(sample);
}

STDMETHODIMP CWavDestInput::EndOfStream() {
    // An end of stream during a flush or while stopped writes no header and isn't passed on.
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_dest->EndOfStream();
}

STDMETHODIMP CWavDestInput::BeginFlush() {
    // This pin starts refusing samples before the writer is flushed, so no new sound slips in
    // between.
    const HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return m_dest->BeginFlush();
}

STDMETHODIMP CWavDestInput::EndFlush() {
    // The reverse order of BeginFlush: downstream leaves the flush first, and only then does this
    // pin take samples again.
    const HRESULT hr = m_dest->EndFlush();
    CBaseInputPin::EndFlush();
    return hr;
}

CUnknown* MakeWavDest(IUnknown* outer, const void*, HRESULT* result) {
    return new CWavDest(outer, result);
}

} // namespace

WAVDEST_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return dshow::GetFilterClassObject(clsid, CLSID_WavDest, &MakeWavDest, riid, object);
}

WAVDEST_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE; // the filter's code stays for the process
}

WAVDEST_EXPORT HRESULT DllRegisterServer() {
    // Static, so the address passed to ModuleFileOf lies inside this module and not on the stack.
    // The entries follow GetPin's order, and the count passed below has to match them.
    static const dshow::FilterServerPin kPins[] = {{false, &MEDIATYPE_Audio}, {true, &MEDIATYPE_Stream}};
    // Put in by the recording graphs on purpose, never picked by an intelligent connection.
    return dshow::RegisterFilterServer(CLSID_WavDest, u"WavDest", dshow::ModuleFileOf(&kPins),
                                       MERIT_DO_NOT_USE, kPins, 2);
}

WAVDEST_EXPORT HRESULT DllUnregisterServer() {
    return dshow::UnregisterFilterServer(CLSID_WavDest);
}
