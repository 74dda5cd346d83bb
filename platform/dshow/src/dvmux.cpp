// The DV Multiplexer: DV video frames and 16-bit PCM in, the interleaved DV stream out, each
// frame's sound written into its audio blocks (the DV Splitter's shuffle run the other way).
#include "CaptureFilters.h"
#include "dshow/DvFilters.h"
#include "dshow/DvTape.h"

#include <amvideo.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace dshow {

// Sample pairs per frame at 48 kHz. 625/50 has 48000 / 25 = 1920. At 30000/1001 frames a second
// five frames last exactly 8008 samples, hence one frame of 1600 and four of 1602.
int DvSoundSamplesOfFrame(int64_t index, bool pal) {
    if (pal)
        return 1920;
    return index % 5 == 0 ? 1600 : 1602;
}

// Writes count interleaved stereo pairs into the audio blocks of a whole DV frame, in place. All
// arguments are checked first, so a false return leaves the frame untouched.
bool InsertDvSound(uint8_t* frame, int frameBytes, const int16_t* samples, int count, int rate) {
    if (!frame || (frameBytes != kDvPalFrameBytes && frameBytes != kDvNtscFrameBytes) || count < 0 ||
        (count > 0 && !samples))
        return false;
    const bool pal = frameBytes == kDvPalFrameBytes;
    // The index serves twice: it picks the least count below and goes into the source pack as the
    // rate code.
    const int smp = rate == 48000 ? 0 : rate == 44100 ? 1 : rate == 32000 ? 2 : -1;
    if (smp < 0)
        return false;
    static const int kMinPal[] = {1896, 1742, 1264}, kMinNtsc[] = {1580, 1452, 1053};
    // The source pack holds only the excess over this least count, in six bits, which is why the
    // count may exceed it by 63 at most. 1920 pairs at 48 kHz in 625/50 are stored as 1920 - 1896
    // = 24.
    const int least = pal ? kMinPal[smp] : kMinNtsc[smp];
    if (count < least || count > least + 63)
        return false;
    // Sequences per channel, and the samples of one channel that share a byte offset: nine audio
    // blocks in each of 6 or 5 sequences, so 54 or 45.
    const int sequences = pal ? 6 : 5, perRow = pal ? 54 : 45;
    // The packs: source and control in the fourth and fifth audio block of even sequences, the
    // first and second of odd ones, for both channels.
    const uint8_t source[5] = {0x50, uint8_t(0xC0 | (count - least)), 0x00, uint8_t(0xC0 | (pal ? 0x20 : 0x00)),
                               uint8_t(0x80 | (smp << 3))};
    const uint8_t control[5] = {0x51, 0x03, 0xCF, 0xA0, 0xFF};
    for (int ds = 0; ds < 2 * sequences; ++ds) {
        const int first = ds % 2 == 0 ? 3 : 0;
        // A sequence is 150 blocks of 80 bytes. Six blocks precede the first audio block, and
        // audio blocks are 16 apart; in each, 3 bytes of identification come before the 5-byte
        // pack, and the samples start at byte 8.
        std::memcpy(frame + ds * 12000 + (6 + 16 * first) * 80 + 3, source, 5);
        std::memcpy(frame + ds * 12000 + (6 + 16 * (first + 1)) * 80 + 3, control, 5);
    }
    // The samples where the splitter takes them out; the rest of the blocks silent.
    for (int ds = 0; ds < 2 * sequences; ++ds)
        for (int da = 0; da < 9; ++da)
            std::memset(frame + ds * 12000 + (6 + 16 * da) * 80 + 8, 0, 72);
    for (int n = 0; n < count; ++n) {
        // Neighbouring samples are spread over different sequences and blocks. In 625/50, n = 100
        // gives sequence (33 + 2) % 6 = 5, block 3 + 46 / 18 = 5 and byte 8 + 2 * 1 = 10.
        const int ds = (n / 3 + 2 * (n % 3)) % sequences;
        const int da = 3 * (n % 3) + (n % perRow) / (perRow / 3);
        const int b = 8 + 2 * (n / perRow);
        for (int channel = 0; channel < 2; ++channel) {
            // The first channel fills the first half of the sequences, the second channel the
            // other half.
            uint8_t* p = frame + (ds + channel * sequences) * 12000 + (6 + 16 * da) * 80 + b;
            // 0x8000 marks a lost sample on tape: the loudest negative value is one above it.
            const auto v = uint16_t(std::max<int16_t>(samples[2 * n + channel], -32767));
            // DV stores the high byte first, unlike the little-endian PCM that comes in.
            p[0] = uint8_t(v >> 8);
            p[1] = uint8_t(v & 0xFF);
        }
    }
    return true;
}

namespace {

class CDvMux;

// One class serves both inputs; m_video decides which types are accepted and where samples and the
// end of the stream go.
class CDvMuxInput final : public CBaseInputPin {
public:
    CDvMuxInput(CDvMux* mux, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CDvMux* m_mux;
    bool m_video;
};

class CDvMuxOutput final : public CBaseOutputPin {
public:
    CDvMuxOutput(CDvMux* mux, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = std::max<LONG>(request->cBuffers, 4);
        // Room for the larger 625/50 frame is asked for whatever the input's system, so a buffer
        // fits either size.
        request->cbBuffer = std::max<LONG>(request->cbBuffer, kDvPalFrameBytes);
        ALLOCATOR_PROPERTIES actual{};
        const HRESULT hr = allocator->SetProperties(request, &actual);
        return FAILED(hr) ? hr : actual.cbBuffer < kDvPalFrameBytes ? E_FAIL : S_OK;
    }

private:
    CDvMux* m_mux;
};

// {129D7E40-C10D-11D0-AFB9-00AA00B67A42}
class CDvMux final : public CBaseFilter {
public:
    CDvMux(IUnknown* outer, HRESULT* result)
        : CBaseFilter("DVMux", outer, &m_filterLock, CLSID_DVMux, result),
          m_videoIn(this, &m_filterLock, result, u"Video", true),
          m_audioIn(this, &m_filterLock, result, u"Audio", false), m_out(this, &m_filterLock, result) {}
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int index) override {
        switch (index) {
        case 0:
            return &m_videoIn;
        case 1:
            return &m_audioIn;
        case 2:
            return &m_out;
        default:
            return nullptr;
        }
    }
    // Drops the waiting sound and restarts the frame count, so the next run begins with a
    // 1600-sample frame in 525/60. The receive lock is let go before the base class takes the
    // filter lock.
    STDMETHODIMP Stop() override {
        {
            CAutoLock lock(&m_receiveLock);
            m_ringHead = m_ringSize = 0;
            m_frames = 0;
        }
        return CBaseFilter::Stop();
    }

    bool VideoConnected() const { return m_videoIn.IsConnected(); }
    // The system of the video input: 625/50 unless its frames are 120000 bytes or 480 lines.
    bool Pal() const {
        const CMediaType& mt = m_videoIn.CurrentMediaType();
        if (mt.lSampleSize == ULONG(kDvNtscFrameBytes))
            return false;
        // The format block is read only once its type and size are known to fit. The height may be
        // negative for top-down pictures, hence the absolute value.
        if (mt.formattype == FORMAT_VideoInfo && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
            return std::abs(reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biHeight) != 480;
        return true;
    }

    HRESULT ReceiveSound(IMediaSample* sample) {
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        const auto* pcm = reinterpret_cast<const int16_t*>(data);
        // Only whole stereo pairs are kept: 7 bytes give 3 values, cut to 2. An odd count would
        // swap the channels of all later sound.
        const size_t values = size_t(sample->GetActualDataLength()) / 2 & ~size_t(1);
        CAutoLock lock(&m_receiveLock);
        // At most ten seconds wait for their frames; the oldest go first.
        if (m_ring.empty())
            m_ring.assign(kRingValues, 0);
        for (size_t i = 0; i < values; ++i) {
            // With the ring full this slot is the oldest value, so the head has to step past it.
            m_ring[(m_ringHead + m_ringSize) % kRingValues] = pcm[i];
            if (m_ringSize < kRingValues)
                ++m_ringSize;
            else
                m_ringHead = (m_ringHead + 1) % kRingValues;
        }
        return S_OK;
    }

    // Copies a DV frame into an output buffer, replaces its sound when the audio input is
    // connected, and delivers it from the video input's thread. Without an audio connection the
    // frame keeps the sound blocks it came with.
    HRESULT ReceiveFrame(IMediaSample* sample) {
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        const LONG length = sample->GetActualDataLength();
        if (length != kDvPalFrameBytes && length != kDvNtscFrameBytes)
            return S_OK; // not a whole frame: dropped
        IMediaSample* out = nullptr;
        // This may block until a buffer is free, so it is done before taking the receive lock;
        // sound can still arrive meanwhile. Deliver stays outside the lock likewise.
        HRESULT hr = m_out.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr) || !out)
            return FAILED(hr) ? hr : E_FAIL;
        BYTE* target = nullptr;
        out->GetPointer(&target);
        if (!target || out->GetSize() < length) {
            out->Release();
            return E_FAIL;
        }
        std::memcpy(target, data, size_t(length));
        if (m_audioIn.IsConnected()) {
            CAutoLock lock(&m_receiveLock);
            const bool pal = length == kDvPalFrameBytes;
            const int count = DvSoundSamplesOfFrame(m_frames, pal);
            // A frame does not wait for late sound; what is lacking becomes silence. With 1000
            // values in the ring and 3840 wanted, 2840 zeros follow.
            const size_t want = size_t(count) * 2, take = std::min(m_ringSize, want);
            for (size_t i = 0; i < want; ++i)
                m_pcm[i] = i < take ? m_ring[(m_ringHead + i) % kRingValues] : int16_t(0);
            m_ringHead = (m_ringHead + take) % kRingValues;
            m_ringSize -= take;
            // The rate can be fixed because the audio input accepts 48 kHz only.
            InsertDvSound(target, int(length), m_pcm, count, 48000);
            ++m_frames;
        }
        out->SetActualDataLength(length);
        REFERENCE_TIME start = 0, stop = 0;
        if (SUCCEEDED(sample->GetTime(&start, &stop)))
            out->SetTime(&start, &stop);
        // Each DV frame is coded on its own, so decoding can start at any of them.
        out->SetSyncPoint(TRUE);
        hr = m_out.Deliver(out);
        out->Release();
        return hr;
    }
    HRESULT EndOfVideo() { return m_out.IsConnected() ? m_out.DeliverEndOfStream() : S_OK; }

private:
    CCritSec m_filterLock;
    // Guards the ring and the frame count, which the two inputs may reach from different threads.
    CCritSec m_receiveLock;
    CDvMuxInput m_videoIn, m_audioIn;
    CDvMuxOutput m_out;
    // The sound waiting for its frames: a ring of ten seconds, made with the first sound.
    static constexpr size_t kRingValues = 48000 * 2 * 10;
    std::vector<int16_t> m_ring;  // under m_receiveLock
    size_t m_ringHead = 0;        // under m_receiveLock
    size_t m_ringSize = 0;        // under m_receiveLock
    int16_t m_pcm[1944 * 2] = {}; // under m_receiveLock
    int64_t m_frames = 0;         // under m_receiveLock
};

CDvMuxInput::CDvMuxInput(CDvMux* mux, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video)
    : CBaseInputPin("DVMux input", mux, lock, result, name), m_mux(mux), m_video(video) {}

HRESULT CDvMuxInput::CheckMediaType(const CMediaType* mt) {
    if (m_video)
        return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_dvsd ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    // The size is checked before the block is read as a WAVEFORMATEX.
    if (mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx || !mt->pbFormat ||
        mt->cbFormat < sizeof(WAVEFORMATEX))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    return wf->wFormatTag == WAVE_FORMAT_PCM && wf->nChannels == 2 && wf->wBitsPerSample == 16 &&
                   wf->nSamplesPerSec == 48000
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CDvMuxInput::Receive(IMediaSample* sample) {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // The base class may refuse a sample with a success code such as S_FALSE while flushing, so
    // anything but S_OK ends the call here.
    if (hr != S_OK)
        return hr;
    return m_video ? m_mux->ReceiveFrame(sample) : m_mux->ReceiveSound(sample);
}

STDMETHODIMP CDvMuxInput::EndOfStream() {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // The video alone ends the output. When the sound ends first, the remaining frames go out with
    // silence once the ring is empty.
    return m_video ? m_mux->EndOfVideo() : S_OK;
}

CDvMuxOutput::CDvMuxOutput(CDvMux* mux, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("DVMux output", mux, lock, result, u"Output"), m_mux(mux) {}

// Offers a single type, and only once the video input is connected, since the sample size depends
// on that input's system.
HRESULT CDvMuxOutput::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0 || !m_mux->VideoConnected())
        return VFW_S_NO_MORE_ITEMS;
    const bool pal = m_mux->Pal();
    DVINFO info{};
    *mt = CMediaType();
    mt->SetType(&MEDIATYPE_Interleaved);
    mt->SetSubtype(&MEDIASUBTYPE_dvsd);
    mt->SetFormatType(&FORMAT_DvInfo);
    mt->SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
    mt->SetSampleSize(pal ? kDvPalFrameBytes : kDvNtscFrameBytes);
    return S_OK;
}

HRESULT CDvMuxOutput::CheckMediaType(const CMediaType* mt) {
    return m_mux->VideoConnected() && mt->majortype == MEDIATYPE_Interleaved && mt->subtype == MEDIASUBTYPE_dvsd
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace

CUnknown* MakeDvMux(IUnknown* outer, const void*, HRESULT* result) {
    return new CDvMux(outer, result);
}

} // namespace dshow
