// The DV Splitter: the interleaved DV stream ('iavs' / 'dvsd') into its video (the frames
// untouched, MEDIATYPE_Video 'dvsd') and its sound (16-bit PCM, the two channels taken out of
// the frames' audio blocks in the order IEC 61834 shuffles them).
#include "CaptureFilters.h"
#include "dshow/DvFilters.h"
#include "dshow/DvTape.h"

#include <amvideo.h>

#include <algorithm>
#include <cstring>

namespace dshow {

// Looks for the sound source pack and turns its fields into a rate and a count of samples per
// channel. A null frame, a length that is neither system's, a missing pack or an unsupported
// sample format gives back the default DvSoundFormat, and ExtractDvSound takes a zero rate as "no
// sound".
DvSoundFormat ReadDvSoundFormat(const uint8_t* frame, int frameBytes) {
    DvSoundFormat f;
    if (!frame || (frameBytes != kDvPalFrameBytes && frameBytes != kDvNtscFrameBytes))
        return f;
    const bool pal = frameBytes == kDvPalFrameBytes;
    const int sequences = pal ? 6 : 5; // of the first channel
    // The AAUX source pack (0x50) in one of the first channel's audio blocks.
    const uint8_t* pack = nullptr;
    // Nine audio blocks per sequence are tried until one carries the pack, so a frame that lacks
    // it in some blocks is still read.
    for (int ds = 0; ds < sequences && !pack; ++ds)
        for (int da = 0; da < 9 && !pack; ++da) {
            // A sequence is 150 blocks of 80 bytes, which makes 12000. Its audio blocks are number
            // 6 and every sixteenth after that, and 3 skips the block's identification bytes. For
            // ds 0 and da 0 the pack starts at byte 483.
            const uint8_t* p = frame + ds * 12000 + (6 + 16 * da) * 80 + 3;
            if (p[0] == 0x50)
                pack = p;
        }
    if (!pack)
        return f;
    // Bits 3 to 5 of the pack's last byte choose the rate and bits 0 to 2 the quantisation; 0x08
    // gives smp 1, hence 44100, with 16-bit samples.
    const int smp = (pack[4] >> 3) & 7, qu = pack[4] & 7;
    static const int kRates[] = {48000, 44100, 32000};
    if (smp > 2 || qu != 0) // 12-bit (four channels at 32 kHz) is not taken out
        return f;
    f.rate = kRates[smp];
    // The fewest samples a frame holds at that rate; AF_SIZE adds to it.
    static const int kMinPal[] = {1896, 1742, 1264}, kMinNtsc[] = {1580, 1452, 1053};
    // The low six bits of pack byte 1 count the samples above the minimum. PAL at 48 kHz with 24
    // there gives 1896 + 24 = 1920, exactly 48000 / 25.
    f.samples = (pack[1] & 0x3F) + (pal ? kMinPal[smp] : kMinNtsc[smp]);
    return f;
}

// Undoes the shuffle by computing, for sample n, the sequence, audio block and byte it was stored
// at. Writes interleaved left-right pairs, so out needs room for 2 * capacity values, and returns
// the number of pairs, not of bytes or single values.
int ExtractDvSound(const uint8_t* frame, int frameBytes, int16_t* out, int capacity) {
    const DvSoundFormat f = ReadDvSoundFormat(frame, frameBytes);
    if (!f.rate)
        return 0;
    const bool pal = frameBytes == kDvPalFrameBytes;
    const int sequences = pal ? 6 : 5, perRow = pal ? 54 : 45;
    // The six-bit count can exceed the caller's buffer: PAL at 48 kHz can announce up to 1896 + 63
    // = 1959 samples, which a capacity of 1944 cuts short.
    const int count = std::min(f.samples, capacity);
    for (int n = 0; n < count; ++n) {
        // Neighbouring samples land in different sequences and blocks. For n = 4 in PAL: ds = (1 +
        // 2) % 6 = 3, da = 3 + 4 / 18 = 3 and b = 8.
        const int ds = (n / 3 + 2 * (n % 3)) % sequences;
        const int da = 3 * (n % 3) + (n % perRow) / (perRow / 3);
        // Sample data starts at byte 8, after three identification bytes and the five-byte pack.
        // The offset moves on by one 16-bit sample after each perRow samples, so n = 60 in PAL
        // reads at byte 10.
        const int b = 8 + 2 * (n / perRow);
        for (int channel = 0; channel < 2; ++channel) {
            // The second channel lies in the second half of the frame's sequences, at the same
            // block and byte as the first.
            const uint8_t* p = frame + (ds + channel * sequences) * 12000 + (6 + 16 * da) * 80 + b;
            // Samples are stored high byte first, so they are put together by hand instead of
            // being copied.
            out[2 * n + channel] = int16_t(uint16_t(p[0] << 8 | p[1]));
        }
    }
    return count;
}

namespace {

// Declared ahead because the pins keep a pointer to the filter, while the filter holds the pins by
// value.
class CDvSplitter;

class CDvSplitterInput final : public CBaseInputPin {
public:
    CDvSplitterInput(CDvSplitter* filter, CCritSec* lock, HRESULT* result);
    // Only the major type and subtype count here; a type without a DVINFO block passes too, and
    // SoundRate then falls back to 48000.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Interleaved && mt->subtype == MEDIASUBTYPE_dvsd
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CDvSplitter* m_splitter;
};

// One class serves both outputs, and m_video decides which type it offers and how large its
// buffers are. The type is derived from the connected input through m_splitter.
class CDvSplitterOutput final : public CBaseOutputPin {
public:
    CDvSplitterOutput(CDvSplitter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, bool video);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // Video buffers are sized for PAL, the larger system, whichever one is connected. Sound
        // buffers hold 1944 pairs of 16-bit samples, 7776 bytes, which matches the capacity of
        // m_pcm.
        const LONG bytes = m_video ? kDvPalFrameBytes : 1944 * 4;
        request->cBuffers = std::max<LONG>(request->cBuffers, 4);
        request->cbBuffer = std::max<LONG>(request->cbBuffer, bytes);
        ALLOCATOR_PROPERTIES actual{};
        const HRESULT hr = allocator->SetProperties(request, &actual);
        // An allocator may grant less than was asked; a buffer too small for a full frame or sound
        // block fails the connection here.
        return FAILED(hr) ? hr : actual.cbBuffer < bytes ? E_FAIL : S_OK;
    }
    bool Video() const { return m_video; }

private:
    CDvSplitter* m_splitter;
    bool m_video;
};

// {4EB31670-9FC6-11CF-AF6E-00AA00B67A42}
class CDvSplitter final : public CBaseFilter {
public:
    explicit CDvSplitter(IUnknown* outer, HRESULT* result)
        : CBaseFilter("DVSplitter", outer, &m_filterLock, CLSID_DVSplitter, result),
          m_input(this, &m_filterLock, result), m_video(this, &m_filterLock, result, u"DVVidOut0", true),
          m_audio(this, &m_filterLock, result, u"AudOut00", false) {}
    int GetPinCount() override { return 3; }
    // The order is relied upon: the output pins find the input as GetPin(0).
    CBasePin* GetPin(int index) override {
        switch (index) {
        case 0:
            return &m_input;
        case 1:
            return &m_video;
        case 2:
            return &m_audio;
        default:
            return nullptr;
        }
    }

    // What the input's format says: the system and the sound of its first frame's packs.
    bool Pal() const {
        // The sample size alone tells the system, and any value other than the NTSC frame size
        // counts as PAL.
        const CMediaType& mt = m_input.CurrentMediaType();
        return mt.lSampleSize != kDvNtscFrameBytes;
    }
    int SoundRate() const {
        const CMediaType& mt = m_input.CurrentMediaType();
        if (!mt.pbFormat || mt.cbFormat < sizeof(DVINFO))
            return 48000;
        // The DWORD holds pack bytes 1 to 4 with byte 4 on top, so the rate field at bits 3 to 5
        // of that byte sits at bits 27 to 29. 0x08000000 yields smp 1, hence 44100; codes other
        // than 1 and 2 give 48000.
        const DWORD src = reinterpret_cast<const DVINFO*>(mt.pbFormat)->dwDVAAuxSrc;
        const int smp = int(src >> 27) & 7;
        return smp == 1 ? 44100 : smp == 2 ? 32000 : 48000;
    }

    HRESULT Receive(IMediaSample* sample) {
        // Held for the whole frame, because m_pcm is reused from one frame to the next and must
        // stay unchanged until Send has copied it.
        CAutoLock lock(&m_receiveLock);
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        const LONG length = sample->GetActualDataLength();
        REFERENCE_TIME start = 0, stop = 0;
        // An input sample without time stamps is passed on without them: both outputs then get
        // null times.
        const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
        if (length != kDvPalFrameBytes && length != kDvNtscFrameBytes)
            return S_OK; // not a whole frame: dropped
        if (m_video.IsConnected())
            Send(m_video, data, length, timed ? &start : nullptr, timed ? &stop : nullptr);
        if (m_audio.IsConnected()) {
            // n counts pairs, each four bytes long, and m_pcm has room for exactly 1944 of them. A
            // frame with no readable sound gives 0, and then no audio sample is sent.
            const int n = ExtractDvSound(data, int(length), m_pcm, 1944);
            if (n > 0)
                Send(m_audio, reinterpret_cast<const BYTE*>(m_pcm), LONG(n * 4), timed ? &start : nullptr,
                     timed ? &stop : nullptr);
        }
        return S_OK;
    }
    HRESULT EndOfStream() {
        // An unconnected output is skipped, as it has no one to tell.
        for (CDvSplitterOutput* out : {&m_video, &m_audio})
            if (out->IsConnected())
                out->DeliverEndOfStream();
        return S_OK;
    }

private:
    // Copies the bytes into a buffer from the pin's own allocator and delivers it. The caller's
    // memory is free for reuse on return.
    static void Send(CDvSplitterOutput& pin, const BYTE* bytes, LONG length, REFERENCE_TIME* start,
                     REFERENCE_TIME* stop) {
        IMediaSample* out = nullptr;
        if (FAILED(pin.GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out)
            return;
        BYTE* target = nullptr;
        out->GetPointer(&target);
        // The allocator's buffer may be smaller than the data; then nothing is copied or
        // delivered, but the buffer is still released below.
        if (target && out->GetSize() >= length) {
            std::memcpy(target, bytes, size_t(length));
            out->SetActualDataLength(length);
            // Null pointers clear the time stamps, which a reused buffer might otherwise keep from
            // its last use.
            out->SetTime(start, stop);
            // DV frames are coded without reference to one another and PCM needs no earlier data,
            // so decoding can start at any sample.
            out->SetSyncPoint(TRUE);
            pin.Deliver(out);
        }
        out->Release();
    }

    // Declared before the pins, which are given its address, so it is constructed before them and
    // destroyed after them.
    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CDvSplitterInput m_input;
    CDvSplitterOutput m_video, m_audio;
    int16_t m_pcm[1944 * 2] = {}; // under m_receiveLock
};

CDvSplitterInput::CDvSplitterInput(CDvSplitter* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("DVSplitter input", filter, lock, result, u"Input"), m_splitter(filter) {}

STDMETHODIMP CDvSplitterInput::Receive(IMediaSample* sample) {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // Compared with S_OK rather than tested with FAILED, since the base class answers S_FALSE
    // while flushing and the frame must not go on then either.
    if (hr != S_OK)
        return hr;
    return m_splitter->Receive(sample);
}

STDMETHODIMP CDvSplitterInput::EndOfStream() {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_splitter->EndOfStream();
}

CDvSplitterOutput::CDvSplitterOutput(CDvSplitter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name,
                                     bool video)
    : CBaseOutputPin("DVSplitter output", filter, lock, result, name), m_splitter(filter), m_video(video) {}

// Offers exactly one type per output, at position 0, built from the type the input is connected
// with.
HRESULT CDvSplitterOutput::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    // Frame size and sound rate are unknown until the input is connected. CheckMediaType relies on
    // this call as well, so an output cannot agree on a type before then.
    if (!m_splitter->GetPin(0)->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    const bool pal = m_splitter->Pal();
    *mt = CMediaType();
    if (m_video) {
        VIDEOINFOHEADER vih{};
        // In units of 100 ns: 400000 is 40 ms, or 25 frames a second; 333667 is about 33.37 ms, or
        // 30000/1001 a second.
        vih.AvgTimePerFrame = pal ? 400000 : 333667;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 720;
        vih.bmiHeader.biHeight = pal ? 576 : 480;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = 0x64737664; // 'dvsd'
        vih.bmiHeader.biSizeImage = pal ? kDvPalFrameBytes : kDvNtscFrameBytes;
        mt->SetType(&MEDIATYPE_Video);
        mt->SetSubtype(&MEDIASUBTYPE_dvsd);
        mt->SetFormatType(&FORMAT_VideoInfo);
        mt->SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
        mt->SetSampleSize(vih.bmiHeader.biSizeImage);
        return S_OK;
    }
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = 2;
    wf.nSamplesPerSec = DWORD(m_splitter->SoundRate());
    wf.wBitsPerSample = 16;
    // Two channels of two bytes each; at 48000 Hz that makes 192000 bytes a second.
    wf.nBlockAlign = 4;
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * 4;
    mt->SetType(&MEDIATYPE_Audio);
    mt->SetSubtype(&MEDIASUBTYPE_PCM);
    mt->SetFormatType(&FORMAT_WaveFormatEx);
    mt->SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
    mt->SetSampleSize(4);
    return S_OK;
}

// Builds the type this pin would offer now and compares the three identifiers with it. The
// contents of the format block are not compared.
HRESULT CDvSplitterOutput::CheckMediaType(const CMediaType* mt) {
    CMediaType mine;
    if (GetMediaType(0, &mine) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return mt->majortype == mine.majortype && mt->subtype == mine.subtype && mt->formattype == mine.formattype
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace

// Errors from constructing the filter or its pins come back through result, and the new object
// belongs to the caller.
CUnknown* MakeDvSplitter(IUnknown* outer, const void*, HRESULT* result) {
    return new CDvSplitter(outer, result);
}

} // namespace dshow
