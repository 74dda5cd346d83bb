/*
 * Implements DirectShow filters that feed, count and alter sample streams, and registers their
 * class objects. The sources push the caller's data through one output pin on the caller's thread,
 * while the tee, the patcher and the mixer pass samples on in place. In the tee, Receive calls
 * Transform, which applies the take limits, then the file-size limit, then counts, and so settles
 * which output gets the sample. Its counters and settings are shared between the streaming thread
 * and callers under m_countLock, and notices go out after that lock is released.
 */
#include "qzexport/QzExport.h"

#include "com/comutil.h"

#include "dshow/DvFilters.h"
#include "dshow/DvTape.h"
#include "dshow/streams.h"
#include "Formate/import/ImportInterfaces.h"
#include "win32/timeapi.h"

#include <amvideo.h>
#include <edevdefs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// ---------------------------------------------------------------------------------------------
// Sources: an output pin of the type they were given; Deliver* runs on the caller's thread.

class CQzSource;

// The pin has no type of its own to offer: it asks its source for the type and the buffer size
// whenever a connection is negotiated, so a newly set type counts from the next connection on.
class CQzSourcePin final : public CBaseOutputPin {
public:
    CQzSourcePin(CQzSource* filter, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    // The filter contains this pin as a member, so the plain pointer lives long enough and needs
    // no reference.
    CQzSource* m_source;
};

// Common part of the sources. A type has to be set before the pin can connect and cannot be
// replaced while it is connected. The derived classes hold m_deliverLock for a whole delivery,
// because the next sample's time is computed from m_delivered, which they advance after sending.
class CQzSource : public CBaseFilter {
public:
    CQzSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* result)
        : CBaseFilter(name, outer, &m_filterLock, clsid, result), m_pin(this, &m_filterLock, result) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    const CMediaType& Type() const { return m_type; }
    // The smallest buffer the pin accepts from an allocator. It is derived from m_type, so it
    // means something only after a type has been set.
    virtual LONG BufferBytes() const = 0;

protected:
    HRESULT TakeType(const AM_MEDIA_TYPE* mt) {
        if (!mt)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        // The receiver agreed to the present type when it connected, so the type stays fixed until
        // the pin is disconnected.
        if (m_pin.IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        m_type = *mt;
        // A new type starts a new count, which also takes the computed sample times back to zero.
        m_delivered = 0;
        return S_OK;
    }
    HRESULT CountInto(uint64_t* count) const {
        if (!count)
            return E_POINTER;
        *count = m_delivered;
        return S_OK;
    }
    HRESULT CopyType(AM_MEDIA_TYPE* mt) {
        if (!mt)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        // The copy has its own format block. The plain structure assignment hands that block's
        // pointer to the caller, so it must be cleared in the copy, whose destructor would
        // otherwise free memory the caller now holds.
        CMediaType copy(m_type);
        *mt = copy;
        // The caller owns the format block now.
        copy.pbFormat = nullptr;
        copy.cbFormat = 0;
        return S_OK;
    }
    // One sample of bytes with its times.
    HRESULT Send(const uint8_t* bytes, LONG length, REFERENCE_TIME start, REFERENCE_TIME end) {
        // IsActive is true while paused as well as running, so samples can be queued before the
        // graph runs.
        if (!m_pin.IsConnected() || !IsActive())
            return VFW_E_NOT_CONNECTED;
        IMediaSample* sample = nullptr;
        // This can wait until the receiver gives a buffer back, which holds the caller to the pace
        // of the stream.
        HRESULT hr = m_pin.GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* target = nullptr;
        sample->GetPointer(&target);
        // The copy is bounded by the buffer. DecideBufferSize has asked for at least
        // BufferBytes(), so data up to that length goes out whole.
        const LONG n = std::min<LONG>(length, sample->GetSize());
        std::memcpy(target, bytes, size_t(n));
        sample->SetActualDataLength(n);
        sample->SetTime(&start, &end);
        sample->SetSyncPoint(TRUE);
        hr = m_pin.Deliver(sample);
        // Deliver leaves our reference with us. Releasing it, whatever the result was, lets the
        // buffer return to the allocator once the receiver has finished with it.
        sample->Release();
        return hr;
    }
    // With nothing connected there is no stream to end, and that counts as success.
    HRESULT End() { return m_pin.IsConnected() ? m_pin.DeliverEndOfStream() : S_OK; }

    // Declared before m_pin, since members are constructed in this order and the pin is given this
    // lock's address.
    CCritSec m_filterLock;
    CCritSec m_deliverLock;
    CQzSourcePin m_pin;
    CMediaType m_type;
    // The unit is the derived class's: samples for the video and multi sources, sample frames for
    // the wave source, where 48000 is one second at 48 kHz.
    uint64_t m_delivered = 0;
};

CQzSourcePin::CQzSourcePin(CQzSource* filter, CCritSec* lock, HRESULT* result)
    : CBaseOutputPin("QZ source output", filter, lock, result, u"Output"), m_source(filter) {}

// Nothing but the type set on the filter is accepted, and before one is set no connection
// succeeds.
HRESULT CQzSourcePin::CheckMediaType(const CMediaType* mt) {
    return m_source->Type().IsValid() && *mt == m_source->Type() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CQzSourcePin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0)
        return E_INVALIDARG;
    // VFW_S_NO_MORE_ITEMS is a success code, so a caller has to compare with S_OK to know that it
    // was given a type.
    if (position > 0 || !m_source->Type().IsValid())
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_source->Type();
    return S_OK;
}

// The receiver's wishes are raised where they are too low and otherwise kept: a request for 1
// buffer becomes 2, a request for 4 stays 4. With two buffers one can be filled while the receiver
// still holds the other.
HRESULT CQzSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    request->cBuffers = std::max<LONG>(request->cBuffers, 2);
    request->cbBuffer = std::max<LONG>(request->cbBuffer, m_source->BufferBytes());
    if (request->cbAlign <= 0)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    // An allocator may succeed and still grant less than was asked, so the size it really gives is
    // checked as well as the result.
    HRESULT hr = allocator->SetProperties(request, &actual);
    return FAILED(hr) ? hr : actual.cbBuffer < m_source->BufferBytes() ? E_FAIL : S_OK;
}

// Sends packed bitmaps, with header, colour table and pixels in one piece of memory, as video
// samples. Times come from the count and the type's frame period, so the frames follow each other
// without gaps.
class CQzVideoSource final : public CQzSource, public IQZVideoSource {
public:
    CQzVideoSource(IUnknown* outer, HRESULT* result)
        : CQzSource("QZVideoSourceFilter", outer, CLSID_QZVideoSourceFilter, result) {}
    // The macro supplies the IUnknown methods that go to the outer object when the filter is
    // aggregated. The override below answers for the filter's own interface and leaves the others
    // to the base.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IQZVideoSource)
            return GetInterface(static_cast<IQZVideoSource*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    // A type may state a sample size of zero; the floor of 1 keeps the buffer request valid.
    LONG BufferBytes() const override { return LONG(std::max<ULONG>(m_type.lSampleSize, 1)); }

    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE* mt) override { return CopyType(mt); }
    STDMETHODIMP GetDeliveredCount(uint64_t* count) override { return CountInto(count); }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* mt) override {
        // DeliverFrame reads the format block as a VIDEOINFOHEADER without testing it again, so
        // block size and format type are settled here. A null type passes this test and gets
        // E_POINTER from TakeType.
        if (mt && (mt->majortype != MEDIATYPE_Video || mt->formattype != FORMAT_VideoInfo ||
                   mt->cbFormat < sizeof(VIDEOINFOHEADER) || !mt->pbFormat))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return TakeType(mt);
    }
    STDMETHODIMP DeliverFrame(const BITMAPINFOHEADER* frame) override {
        CAutoLock lock(&m_deliverLock);
        // A null frame is the caller's signal for the end of the stream.
        if (!frame)
            return End();
        if (!m_type.IsValid())
            return VFW_E_NOT_CONNECTED;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
        const LONG bytes = LONG(vih->bmiHeader.biSizeImage);
        // Width and height must match the type exactly, and so must the sign of the height, which
        // tells the row order. The frame may state more bytes than the type does; the surplus is
        // not sent.
        if (frame->biWidth != vih->bmiHeader.biWidth || frame->biHeight != vih->bmiHeader.biHeight ||
            frame->biSizeImage < DWORD(bytes))
            return E_INVALIDARG;
        // The pixels follow the header and a table of 4-byte colours. With a 40-byte header they
        // start at byte 40 when biClrUsed is 0 and at byte 1064 when it is 256, so a table must be
        // declared in biClrUsed.
        const auto* pixels = reinterpret_cast<const uint8_t*>(frame) + frame->biSize + 4 * frame->biClrUsed;
        const REFERENCE_TIME d = vih->AvgTimePerFrame;
        // With a period of 400000 (40 ms in 100 ns units) and 3 frames delivered, this frame runs
        // from 1200000 to 1600000.
        const HRESULT hr =
            Send(pixels, bytes, REFERENCE_TIME(m_delivered) * d, REFERENCE_TIME(m_delivered + 1) * d);
        // A frame that failed is not counted, so the next one takes over its place in time.
        if (SUCCEEDED(hr))
            ++m_delivered;
        return hr;
    }
};

// Cuts sound of whatever length into samples of up to a tenth of a second. Times are worked out
// from the total number of sample frames sent, so rounding does not add up over a long stream.
class CQzWavSource final : public CQzSource, public IQZWavSource {
public:
    CQzWavSource(IUnknown* outer, HRESULT* result)
        : CQzSource("QZWavSourceFilter", outer, CLSID_QZWavSourceFilter, result) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IQZWavSource)
            return GetInterface(static_cast<IQZWavSource*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    // A tenth of a second per sample.
    LONG BufferBytes() const override {
        // For 48 kHz 16-bit stereo, 192000 bytes a second / 10 / 4 gives 4800 blocks, or 19200
        // bytes. Dividing by the block size first keeps the result a whole number of blocks, and
        // the floor of one block covers very low rates.
        const WAVEFORMATEX* wf = Format();
        return wf ? LONG(std::max<DWORD>(wf->nAvgBytesPerSec / 10 / wf->nBlockAlign, 1) * wf->nBlockAlign)
                  : 1;
    }
    // Null until a usable wave type is set. The pointer leads into m_type, so it must not be kept
    // across a change of type.
    const WAVEFORMATEX* Format() const {
        return m_type.IsValid() && m_type.FormatLength() >= sizeof(WAVEFORMATEX) && m_type.Format()
                   ? reinterpret_cast<const WAVEFORMATEX*>(m_type.Format())
                   : nullptr;
    }

    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE* mt) override { return CopyType(mt); }
    STDMETHODIMP GetDeliveredCount(uint64_t* count) override { return CountInto(count); }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* mt) override {
        // nBlockAlign and nSamplesPerSec are divisors in BufferBytes and DeliverSamples, so a type
        // with a zero in either is turned away here.
        if (mt && (mt->majortype != MEDIATYPE_Audio || mt->formattype != FORMAT_WaveFormatEx ||
                   mt->cbFormat < sizeof(WAVEFORMATEX) || !mt->pbFormat ||
                   reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nBlockAlign == 0 ||
                   reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nSamplesPerSec == 0))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return TakeType(mt);
    }
    STDMETHODIMP DeliverSamples(const short* samples, uint32_t frames) override {
        CAutoLock lock(&m_deliverLock);
        if (!samples)
            return End();
        const WAVEFORMATEX* wf = Format();
        if (!wf)
            return VFW_E_NOT_CONNECTED;
        // BufferBytes gives at least one block, so perSample is at least 1 and the loop below
        // moves forward. At 4800 a piece, 10000 frames go out as 4800, 4800 and 400.
        const uint32_t block = wf->nBlockAlign, perSample = uint32_t(BufferBytes()) / block;
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
        while (frames > 0) {
            const uint32_t n = std::min(frames, perSample);
            // Multiplying first keeps the precision: at 44100 Hz, 4410 frames give 1000000, which
            // is 0.1 s. The end of one piece is the same expression as the start of the next, so
            // they meet exactly.
            const REFERENCE_TIME start = REFERENCE_TIME(m_delivered) * 10000000 / wf->nSamplesPerSec;
            const REFERENCE_TIME end = REFERENCE_TIME(m_delivered + n) * 10000000 / wf->nSamplesPerSec;
            const HRESULT hr = Send(bytes, LONG(n * block), start, end);
            // Pieces sent before the failure stay delivered and counted; GetDeliveredCount tells
            // how far the call came.
            if (FAILED(hr))
                return hr;
            m_delivered += n;
            bytes += size_t(n) * block;
            frames -= n;
        }
        return S_OK;
    }
};

// The play-out's source of whole samples: a DV frame each, its times kept or, without any, the
// frame period's.
class CQzMultiSource final : public CQzSource, public IQZMultiSource {
public:
    CQzMultiSource(IUnknown* outer, HRESULT* result)
        : CQzSource("QZMultiSource", outer, CLSID_QZMultiSource, result) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IQZMultiSource)
            return GetInterface(static_cast<IQZMultiSource*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    // 144000 bytes is the larger of the two DV frame sizes PatchDvDisplayCode knows, so a type
    // without a sample size still gets buffers that hold either.
    LONG BufferBytes() const override { return LONG(std::max<ULONG>(m_type.lSampleSize, 144000)); }

    STDMETHODIMP SetFormat(const QzStreamInfo* info, const AM_MEDIA_TYPE* mt) override {
        if (!mt)
            return E_POINTER;
        if (mt->majortype != MEDIATYPE_Video && mt->majortype != MEDIATYPE_Interleaved)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Without a stated period the samples are taken as 40 ms long, which is 25 a second.
        m_period = info && info->qsi_FramePeriod > 0 ? info->qsi_FramePeriod : 400000;
        return TakeType(mt);
    }
    STDMETHODIMP DeliverSample(IMediaSample* sample) override {
        CAutoLock lock(&m_deliverLock);
        if (!sample)
            return End();
        if (!m_type.IsValid())
            return VFW_E_NOT_CONNECTED;
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        // These are the times for a sample without its own; GetTime replaces them when it has
        // some. At the default period the third sample would run from 800000 to 1200000.
        REFERENCE_TIME start = REFERENCE_TIME(m_delivered) * m_period, end = start + m_period;
        sample->GetTime(&start, &end);
        // Send copies the data into a buffer of this pin's allocator, so the given sample is not
        // held after the call.
        const HRESULT hr = Send(data, sample->GetActualDataLength(), start, end);
        if (SUCCEEDED(hr))
            ++m_delivered;
        return hr;
    }

private:
    REFERENCE_TIME m_period = 400000;
};

// ---------------------------------------------------------------------------------------------
// The counting tee and the patcher: in place.

// The statistics tee: counts what passes (samples, bytes, the stream's times), hands every sample
// to the registered buffer callback, and stops passing samples at the file-size limit. With a
// limit set it offers one output per file: the samples fill the file behind the first output up
// to the limit, then that stream ends and the next connected output takes the next sample, so
// a recording goes on across several files without a sample lost or doubled.
class CQzConTee;

// The tee's first output: connecting it offers the next one when the tee splits files.
class CQzTeeFirstOutput final : public CTransInPlaceOutputPin {
public:
    CQzTeeFirstOutput(CQzConTee* tee, HRESULT* result);
    HRESULT CompleteConnect(IPin* receivePin) override;

private:
    CQzConTee* m_tee;
};

// The outputs after the first ("Output2", "Output3"...): the input's type, samples passed as
// they are.
class CQzTeeSplitOutput final : public CBaseOutputPin {
public:
    CQzTeeSplitOutput(CQzConTee* tee, HRESULT* result, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    // An output still on offer has no allocator, and the base's Active and Inactive work on one.
    // While unconnected it therefore just answers S_OK.
    HRESULT Active() override { return IsConnected() ? CBaseOutputPin::Active() : S_OK; }
    HRESULT Inactive() override { return IsConnected() ? CBaseOutputPin::Inactive() : S_OK; }

private:
    CQzConTee* m_tee;
};

// The tee's input: the end of the stream, flushes and segments reach every output.
class CQzTeeInput final : public CTransInPlaceInputPin {
public:
    CQzTeeInput(CQzConTee* tee, HRESULT* result);
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CQzConTee* m_tee;
};

// Samples arrive on the streaming thread through Receive, which holds m_receiveLock, while the
// interface methods come from other threads and take m_countLock. Where Transform calls a foreign
// object, it takes a reference under m_countLock and makes the call after releasing it, so the
// object may call back into the tee without a deadlock.
class CQzConTee final : public CTransInPlaceFilter,
                        public IQZConTee,
                        public IWOXStatisticsReading,
                        public IWOXBufferCallbackSink,
                        public IWOXStatus,
                        public IWOXFileSizeLimit,
                        public IWOXATNLimiter,
                        public IWOXCaptureControl {
public:
    // The first output is included, so there are at most 31 split outputs.
    static constexpr int kMaxOutputs = 32;

    CQzConTee(IUnknown* outer, HRESULT* result)
        : CTransInPlaceFilter("QZConTee", outer, CLSID_QZConTee, result) {
        // The base's pins, replaced before anything sees them by ours that know the further
        // outputs.
        delete m_input;
        delete m_output;
        m_input = new CQzTeeInput(this, result);
        m_output = new CQzTeeFirstOutput(this, result);
    }
    ~CQzConTee() override {
        if (m_callback)
            m_callback->Release();
        if (m_notify)
            m_notify->Release();
        if (m_scenes)
            m_scenes->Release();
        if (m_host.hi_UserInterface)
            m_host.hi_UserInterface->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IQZConTee)
            return GetInterface(static_cast<IQZConTee*>(this), object);
        if (riid == IID_IWOXStatisticsReading)
            return GetInterface(static_cast<IWOXStatisticsReading*>(this), object);
        if (riid == IID_IWOXBufferCallbackSink)
            return GetInterface(static_cast<IWOXBufferCallbackSink*>(this), object);
        if (riid == IID_IWOXStatus)
            return GetInterface(static_cast<IWOXStatus*>(this), object);
        if (riid == IID_IWOXFileSizeLimit)
            return GetInterface(static_cast<IWOXFileSizeLimit*>(this), object);
        if (riid == IID_IWOXATNLimiter)
            return GetInterface(static_cast<IWOXATNLimiter*>(this), object);
        if (riid == IID_IWOXCaptureControl)
            return GetInterface(static_cast<IWOXCaptureControl*>(this), object);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        return mt->IsValid() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The base's two pins keep indices 0 and 1, and the split outputs follow from index 2.
    int GetPinCount() override { return 2 + m_moreCount.load(); }
    CBasePin* GetPin(int index) override {
        if (index < 2)
            return CTransInPlaceFilter::GetPin(index);
        return index - 2 < m_moreCount.load() ? m_more[size_t(index - 2)].get() : nullptr;
    }
    // Output k: 0 the first, then the split outputs in their order; null past the last.
    CBaseOutputPin* Output(int k) const {
        if (k == 0)
            return OutputPin();
        return k > 0 && k - 1 < m_moreCount.load() ? m_more[size_t(k - 1)].get() : nullptr;
    }
    // While a file-size limit is set, one output more is offered once every output is connected
    // (the graph is stopped then: pins change only on connections and on setting the limit).
    void KeepOneOutputFree() {
        {
            // Held just for this look at the limit; the pins are examined and added without it.
            std::lock_guard<std::mutex> guard(m_countLock);
            if (!m_limit)
                return;
        }
        // n split outputs and the first one make outputs 0 to n. As long as one of them is
        // unconnected, nothing needs adding.
        const int n = m_moreCount.load();
        if (n + 1 >= kMaxOutputs)
            return;
        for (int k = 0; k <= n; ++k)
            if (!Output(k)->IsConnected())
                return;
        HRESULT hr = S_OK;
        // Names count from the first output: with no split output yet, n is 0 and the new pin is
        // "Output2".
        const std::wstring name = L"Output" + std::to_wstring(n + 2);
        // Pin names are made of char16_t here. Copying character by character is enough because
        // the name is plain ASCII.
        std::u16string pinName(name.begin(), name.end());
        m_more[size_t(n)] = std::make_unique<CQzTeeSplitOutput>(this, &hr, pinName.c_str());
        // The slot is filled before the count is raised, so a thread that reads the count finds a
        // pin behind each index below it.
        m_moreCount.store(n + 1);
        // Pin enumerators opened earlier see that they are out of date, which is how others learn
        // of the new pin.
        IncrementPinVersion();
    }
    // Output gives null past the last pin, which ends the loop; unconnected outputs in between are
    // passed over.
    template <typename F> void ForEachConnectedOutput(F f) {
        for (int k = 0; CBaseOutputPin* out = Output(k); ++k)
            if (out->IsConnected())
                f(*out);
    }
    // The samples go to the output of the file being written.
    HRESULT Receive(IMediaSample* sample) override {
        CAutoLock lock(&m_receiveLock);
        // S_FALSE means the sample was held back. The sender is told S_OK all the same, as another
        // answer could make it stop the stream.
        const HRESULT hr = Transform(sample);
        if (hr == S_FALSE)
            return S_OK;
        if (FAILED(hr))
            return hr;
        // Read after Transform, which may just have moved on to the next file's output. With
        // nothing connected there the sample has still been counted and the call succeeds.
        CBaseOutputPin* out = Output(m_outputInUse.load());
        return out && out->IsConnected() ? out->Deliver(sample) : S_OK;
    }
    HRESULT StartStreaming() {
        // Each run writes from the first output on.
        std::lock_guard<std::mutex> guard(m_countLock);
        m_outputInUse.store(0);
        m_fileBytes = 0;
        m_limitReached = false;
        return S_OK;
    }
    STDMETHODIMP Pause() override {
        // Pause is also called on the way from running back to paused. Just the step out of the
        // stopped state begins a new run; resetting in the other case would send samples to the
        // first file again.
        if (IsStopped())
            StartStreaming();
        return CTransInPlaceFilter::Pause();
    }
    HRESULT Transform(IMediaSample* sample) override {
        const uint64_t length = uint64_t(std::max<LONG>(sample->GetActualDataLength(), 0));
        REFERENCE_TIME start = 0, stop = 0;
        const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
        // Called before m_countLock is taken, because it takes that lock itself and a std::mutex
        // cannot be locked twice by one thread.
        if (const HRESULT cut = CutAtTakeLimits(sample, length); cut != S_OK)
            return cut;
        IQZBufferCallback* callback = nullptr;
        CBaseOutputPin* full = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_countLock);
            if (m_limitReached)
                return S_FALSE;
            // With a limit of 1000 and 900 bytes in the file, a sample of 200 moves on to the next
            // connected output, whose count then becomes 200. The test for m_fileBytes > 0 keeps a
            // sample larger than the limit from leaving an empty file, as it would fit no better
            // in the next.
            if (m_limit && m_fileBytes + length > m_limit && m_fileBytes > 0 && NextFileOutput() > 0) {
                // This file is full: its stream ends, the next output's file begins with this
                // sample.
                full = Output(m_outputInUse.load());
                m_outputInUse.store(NextFileOutput());
                m_fileBytes = 0;
            }
            // Still true when no further output is connected or the sample alone exceeds the
            // limit. A sample that fills the file exactly still passes: 900 and 100 with a limit
            // of 1000.
            if (m_limit && m_fileBytes + length > m_limit) {
                m_limitReached = true;
                m_endLimit = true;
            } else {
                m_fileBytes += length;
                // The first sample after construction or Reset sets the origin of both clocks used
                // by GetStreamStatistics.
                if (m_samples == 0) {
                    m_startMs = timeGetTime();
                    m_firstTime = timed ? start : 0;
                }
                ++m_samples;
                m_bytes += length;
                m_frames += FramesOf(length);
                // The maximum keeps the last time from running backwards on samples out of order,
                // and a stop not after its start is replaced by the start.
                if (timed)
                    m_lastTime = std::max(m_lastTime, stop > start ? stop : start);
                m_lastMs = timeGetTime();
                // The reference is taken under the lock, so another thread replacing the callback
                // meanwhile cannot destroy the object before it is called.
                callback = m_callback;
                if (callback)
                    callback->AddRef();
            }
        }
        // Sent without the lock, since finishing a file can take a while and the receiver may ask
        // the tee for its statistics.
        if (full && full->IsConnected())
            full->DeliverEndOfStream();
        if (m_endLimit) {
            // The last file behind is full: the stream ends here, once.
            m_endLimit = false;
            if (CBaseOutputPin* out = Output(m_outputInUse.load()); out && out->IsConnected())
                out->DeliverEndOfStream();
            if (callback)
                callback->Release();
            return S_FALSE;
        }
        if (callback) {
            // Runs on the streaming thread before the sample goes downstream, so a slow callback
            // holds up the stream.
            callback->BufferCB(sample);
            callback->Release();
        }
        return S_OK;
    }
    // IQZConTee
    STDMETHODIMP GetStatistics(QzTeeStatistics* s) override {
        if (!s)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_countLock);
        std::memset(s, 0, sizeof *s);
        s->qts_Size = sizeof *s;
        // Cut to 32 bits, so it starts again at 0 after 4294967296 samples; GetSampleCount gives
        // the full number.
        s->qts_Samples = uint32_t(m_samples);
        s->qts_Bytes = m_bytes;
        s->qts_Frames = m_frames;
        s->qts_Reserved[kQzTeeLimitReached] = m_limitReached ? 1u : 0u;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        std::lock_guard<std::mutex> guard(m_countLock);
        // With m_samples at 0 the next sample sets new start times. The limit itself and the
        // output in use are left as they are.
        m_samples = m_bytes = m_frames = 0;
        m_firstTime = m_lastTime = 0;
        m_startMs = m_lastMs = 0;
        m_limitReached = false;
        m_fileBytes = 0;
        return S_OK;
    }
    STDMETHODIMP GetSampleCount(uint64_t* count) override {
        if (!count)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_countLock);
        *count = m_samples;
        return S_OK;
    }
    // IWOXStatisticsReading
    STDMETHODIMP GetStreamStatistics(WOXStreamStatistics* s) override {
        if (!s)
            return E_POINTER;
        // Stream times are in units of 100 ns, so from 0 to 20000000 is 2000 ms. Without them the
        // two clock readings are subtracted as unsigned numbers, which stays right when the clock
        // wraps between them.
        std::lock_guard<std::mutex> guard(m_countLock);
        *s = WOXStreamStatistics{};
        // Sound is counted in sample frames and other streams in samples: ten sound buffers of
        // 4800 frames report 48000, ten video frames report 10.
        const bool sound = IsSound();
        s->ss_Counted = uint32_t(sound ? m_frames : m_samples);
        s->ss_SampleFrames = uint32_t(m_frames);
        // The running time from the samples' stream times, else from the program clock.
        if (m_lastTime > m_firstTime)
            s->ss_RunningMs = uint32_t((m_lastTime - m_firstTime) / 10000);
        else if (m_samples)
            s->ss_RunningMs = m_lastMs - m_startMs;
        s->ss_StartMs = s->ss_StartMsAgain = m_startMs;
        return S_OK;
    }
    // IWOXBufferCallbackSink
    STDMETHODIMP SetBufferCallback(IQZBufferCallback* callback) override {
        SwapHeldInterface(m_countLock, m_callback, callback);
        return S_OK;
    }
    // IWOXStatus: the statistics record (40 bytes) out; the host information kept.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        if (!size)
            return E_POINTER;
        // Without a buffer the call reports just the size needed. A second call with at least that
        // much room gets the record.
        if (!buffer) {
            *size = sizeof(QzTeeStatistics);
            return S_OK;
        }
        if (*size < int64_t(sizeof(QzTeeStatistics)))
            return E_INVALIDARG;
        *size = sizeof(QzTeeStatistics);
        return GetStatistics(static_cast<QzTeeStatistics*>(buffer));
    }
    STDMETHODIMP SetStatus(const void*, int64_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override {
        if (!host)
            return E_POINTER;
        // The new reference is taken before the old one is released, so setting the same interface
        // again cannot destroy it in between.
        if (host->hi_UserInterface)
            host->hi_UserInterface->AddRef();
        std::lock_guard<std::mutex> guard(m_countLock);
        if (m_host.hi_UserInterface)
            m_host.hi_UserInterface->Release();
        m_host = *host;
        m_host.hi_VideoSize = nullptr; // the caller's, not kept
        return S_OK;
    }
    // IWOXFileSizeLimit
    STDMETHODIMP SetFileSizeLimit(uint64_t bytes) override {
        {
            std::lock_guard<std::mutex> guard(m_countLock);
            // 0 switches the limit off. Clearing m_limitReached lets Transform judge the next
            // sample by the new value.
            m_limit = bytes;
            m_limitReached = false;
        }
        // m_countLock has been released by now and has to be, because KeepOneOutputFree takes it
        // again.
        CAutoLock lock(FilterLock());
        // Pins are added just while stopped. A limit set during a run works with the outputs
        // already connected.
        if (IsStopped())
            KeepOneOutputFree();
        return S_OK;
    }
    STDMETHODIMP GetFileSizeLimit(uint64_t* bytes) override {
        if (!bytes)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_countLock);
        *bytes = m_limit;
        return S_OK;
    }

    // IWOXATNLimiter
    STDMETHODIMP SetLimitValue(int32_t atn) override {
        std::lock_guard<std::mutex> guard(m_countLock);
        // 0 stands for no device limit, and negative values are taken as that.
        m_limitValue = std::max<int32_t>(atn, 0);
        return S_OK;
    }
    STDMETHODIMP Enable(int32_t on) override {
        std::lock_guard<std::mutex> guard(m_countLock);
        m_armed = on != 0;
        // Forgetting the last recording time keeps the first frame after switching from being
        // compared with an old one and reported as a new scene.
        m_haveScene = false;
        return S_OK;
    }
    STDMETHODIMP SetSceneReceiver(IDANotifyEvent* receiver) override {
        SwapHeldInterface(m_countLock, m_scenes, receiver);
        return S_OK;
    }
    // IWOXCaptureControl
    STDMETHODIMP SetControlBlock(const DvCaptureControlBlock* block, int32_t) override {
        if (!block)
            return E_POINTER;
        // Without parameters both stay 0, which means no start to wait for and no end of the take.
        uint32_t from = 0, to = 0;
        if (block->parameters) {
            // Copied byte by byte, so the values need not be aligned within the block.
            std::memcpy(&from, block->parameters + kDvCaptureStartAtnAt, 4);
            std::memcpy(&to, block->parameters + kDvCaptureEndAtnAt, 4);
        }
        if (block->notify)
            block->notify->AddRef();
        IQZNotify* old = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_countLock);
            old = m_notify;
            m_notify = block->notify;
            m_startAtn = from;
            m_endAtn = to;
            // A new control block begins a new take: its end can be announced again and an earlier
            // ReleaseCapture no longer holds.
            m_noticeGiven = m_released = false;
            m_haveScene = false;
        }
        // Released after the lock is gone, because the last release runs the object's own
        // clean-up.
        if (old)
            old->Release();
        return S_OK;
    }
    STDMETHODIMP ReleaseCapture() override {
        std::lock_guard<std::mutex> guard(m_countLock);
        // While the limiter is armed, frames with a media time are held back from here on, until
        // the next SetControlBlock.
        m_released = true;
        return S_OK;
    }

private:
    // The connected output after the one in use, 0 when none is left (under m_countLock).
    int NextFileOutput() const {
        // The search starts at 1 or later, which leaves 0 free to mean that none was found.
        for (int k = m_outputInUse.load() + 1; CBaseOutputPin* out = Output(k); ++k)
            if (out->IsConnected())
                return k;
        return 0;
    }
    // The ATN limiter's part, before anything is counted: S_FALSE for a frame held back. The end
    // notice and the scene notice go out without the lock.
    HRESULT CutAtTakeLimits(IMediaSample* sample, uint64_t length) {
        LONGLONG frame = 0, next = 0;
        // The position is derived from the media time, so empty samples and those without one pass
        // the limiter untouched.
        if (length == 0 || FAILED(sample->GetMediaTime(&frame, &next)))
            return S_OK;
        IQZNotify* notify = nullptr;
        IDANotifyEvent* scenes = nullptr;
        DvSceneRecord scene{};
        {
            std::lock_guard<std::mutex> guard(m_countLock);
            if (!m_armed)
                return S_OK;
            if (m_released)
                return S_FALSE;
            const bool ntsc = length == uint64_t(dshow::kDvNtscFrameBytes);
            // The frame number is turned into tracks, the unit of the take's limits: at 12 tracks
            // to a frame, frame 100 stands at 1200.
            const int64_t atn = int64_t(frame) * dshow::DvTracksPerFrame(!ntsc);
            if (atn < int64_t(m_startAtn))
                return S_FALSE;
            // The take's end, or the device's own limit where it comes first.
            int64_t end = m_endAtn;
            // The smaller of the two limits that are set wins. An end of 5000 with a device limit
            // of 3000 gives 3000, an end of 0 also gives 3000, and a device limit of 0 leaves the
            // take's end alone.
            if (m_limitValue > 0 && (end == 0 || m_limitValue < end))
                end = m_limitValue;
            // The end is exclusive: the frame standing exactly on it is already held back.
            if (end > 0 && atn >= end) {
                // The notice goes out once for each control block. Later frames, and those of a
                // take without a receiver, are held back silently.
                if (m_noticeGiven || !m_notify)
                    return S_FALSE;
                m_noticeGiven = true;
                (notify = m_notify)->AddRef();
            } else if (length >= uint64_t(dshow::kDvNtscFrameBytes)) {
                BYTE* data = nullptr;
                // If the data cannot be reached, empty packs are used, so the comparison below
                // still has defined values.
                const dshow::DvInfoPacks packs = SUCCEEDED(sample->GetPointer(&data)) && data
                                                     ? dshow::ReadDvInfoPacks(data, int(length))
                                                     : dshow::DvInfoPacks{};
                // A new recording: a new scene, where this frame stands in the take.
                if (m_haveScene && m_scenes &&
                    dshow::DvRecordingBreak(m_sceneDate, m_sceneTime, packs.vauxRecDate, packs.vauxRecTime)) {
                    // In 100 ns units, with 1/29.97 s or 1/25 s a frame: after 250 counted frames
                    // of 400000 the position is 100000000, or 10 s. This frame is not counted yet,
                    // so that is where it begins.
                    scene.position = int64_t(m_samples) * (ntsc ? 333667 : 400000);
                    scene.kind = 0;
                    (scenes = m_scenes)->AddRef();
                }
                // Remembered even without a scene receiver, so one that is set later compares with
                // the frame just before.
                m_haveScene = true;
                m_sceneDate = packs.vauxRecDate;
                m_sceneTime = packs.vauxRecTime;
            }
        }
        if (notify) {
            notify->Notify();
            notify->Release();
            // The frame that triggers the end notice belongs to what lies past the take, so it is
            // neither counted nor passed on.
            return S_FALSE;
        }
        if (scenes) {
            // The first frame of a new scene is still part of the take; it goes on to be counted
            // after this call.
            scenes->OnSceneEvent(&scene);
            scenes->Release();
        }
        return S_OK;
    }
    bool IsSound() const {
        const CMediaType& mt = InputPin()->CurrentMediaType();
        // The first 16 bytes of the format include nBlockAlign, and testing it here is what lets
        // FramesOf divide by it.
        return mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
               mt.cbFormat >= 16 && reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->nBlockAlign > 0;
    }
    // Sample frames of sound in so many bytes; a sample of video is one frame.
    uint64_t FramesOf(uint64_t bytes) const {
        if (!IsSound())
            return 1;
        // With 4 bytes to a block, 19200 bytes are 4800 sample frames; an incomplete block at the
        // end is not counted.
        return bytes /
               reinterpret_cast<const WAVEFORMATEX*>(InputPin()->CurrentMediaType().pbFormat)->nBlockAlign;
    }

    std::mutex m_countLock; // guards every member below but m_endLimit
    uint64_t m_samples = 0, m_bytes = 0, m_frames = 0;
    REFERENCE_TIME m_firstTime = 0, m_lastTime = 0;
    DWORD m_startMs = 0, m_lastMs = 0;
    uint64_t m_limit = 0;
    uint64_t m_fileBytes = 0;          // passed to the output in use
    std::atomic<int> m_outputInUse{0}; // changed by the streaming thread, and before a run
    bool m_limitReached = false;
    bool m_endLimit = false; // streaming thread only
    IQZBufferCallback* m_callback = nullptr;
    WOXHostInfo m_host{};
    // The ATN limiter: the take's positions, the device's own limit, the end notice.
    bool m_armed = false, m_released = false, m_noticeGiven = false;
    // The start is inclusive and the end exclusive; an end of 0 leaves the take open.
    uint32_t m_startAtn = 0, m_endAtn = 0;
    int32_t m_limitValue = 0;
    IQZNotify* m_notify = nullptr;
    IDANotifyEvent* m_scenes = nullptr;
    bool m_haveScene = false;
    uint32_t m_sceneDate = 0, m_sceneTime = 0;
    // The split outputs: only added, never removed, while the tee lives.
    std::array<std::unique_ptr<CQzTeeSplitOutput>, kMaxOutputs> m_more;
    std::atomic<int> m_moreCount{0};
};

CQzTeeFirstOutput::CQzTeeFirstOutput(CQzConTee* tee, HRESULT* result)
    : CTransInPlaceOutputPin(tee, result), m_tee(tee) {}

HRESULT CQzTeeFirstOutput::CompleteConnect(IPin* receivePin) {
    const HRESULT hr = CTransInPlaceOutputPin::CompleteConnect(receivePin);
    // This connection may have used up the last free output. A failed one leaves the pin free, so
    // nothing has to be added.
    if (SUCCEEDED(hr))
        m_tee->KeepOneOutputFree();
    return hr;
}

CQzTeeSplitOutput::CQzTeeSplitOutput(CQzConTee* tee, HRESULT* result, LPCWSTR name)
    : CBaseOutputPin("CQzTeeSplitOutput", tee, tee->FilterLock(), result, name), m_tee(tee) {}

HRESULT CQzTeeSplitOutput::CheckMediaType(const CMediaType* mt) {
    // Every file takes the stream as the first output does.
    return m_tee->OutputPin()->CheckMediaType(mt);
}

HRESULT CQzTeeSplitOutput::GetMediaType(int position, CMediaType* mt) {
    // The first output answers for the split ones, so the files are offered the same types in the
    // same order.
    return m_tee->OutputPin()->GetMediaType(position, mt);
}

HRESULT CQzTeeSplitOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // The allocator settled here is not drawn on by the tee: Receive passes on the incoming sample
    // itself, in the buffer it came in.
    return m_tee->OutputPin()->DecideBufferSize(allocator, request);
}

HRESULT CQzTeeSplitOutput::CompleteConnect(IPin* receivePin) {
    const HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    if (SUCCEEDED(hr))
        m_tee->KeepOneOutputFree();
    return hr;
}

CQzTeeInput::CQzTeeInput(CQzConTee* tee, HRESULT* result) : CTransInPlaceInputPin(tee, result), m_tee(tee) {}

STDMETHODIMP CQzTeeInput::EndOfStream() {
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    // Reaches connected outputs whether or not a sample went to them, so a file whose turn did not
    // come is ended too.
    m_tee->ForEachConnectedOutput([](CBaseOutputPin& out) { out.DeliverEndOfStream(); });
    return S_OK;
}

STDMETHODIMP CQzTeeInput::BeginFlush() {
    // The call names CBaseInputPin to mark just the input as flushing. The transform pin's own
    // version would also forward the flush, and the first output would get it twice. Marking the
    // input first turns new samples away before the outputs start to flush.
    CBaseInputPin::BeginFlush();
    m_tee->ForEachConnectedOutput([](CBaseOutputPin& out) { out.DeliverBeginFlush(); });
    return S_OK;
}

STDMETHODIMP CQzTeeInput::EndFlush() {
    CBaseInputPin::EndFlush();
    m_tee->ForEachConnectedOutput([](CBaseOutputPin& out) { out.DeliverEndFlush(); });
    return S_OK;
}

STDMETHODIMP CQzTeeInput::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // Records the segment on this pin alone; the loop below does the forwarding, so a connected
    // output hears of it once.
    CBasePin::NewSegment(start, stop, rate);
    m_tee->ForEachConnectedOutput([&](CBaseOutputPin& out) { out.DeliverNewSegment(start, stop, rate); });
    return S_OK;
}

// Rewrites the display code of passing DV frames in their own buffers. The settings are read anew
// for each frame, so a change made during a run shows from the next frame on.
class CDvPatcher final : public CTransInPlaceFilter, public IDVPatcher {
public:
    CDvPatcher(IUnknown* outer, HRESULT* result)
        : CTransInPlaceFilter("DV Patcher", outer, CLSID_DVPatcher, result) {
        m_settings.dps_AspectRatio = 4.0 / 3.0;
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IDVPatcher)
            return GetInterface(static_cast<IDVPatcher*>(this), object);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        return *mt->Type() == MEDIATYPE_Video && *mt->Subtype() == MEDIASUBTYPE_dvsd
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Transform(IMediaSample* sample) override {
        BYTE* data = nullptr;
        // data stays null if no buffer can be had, and PatchDvDisplayCode refuses a null frame.
        sample->GetPointer(&data);
        bool wide;
        {
            std::lock_guard<std::mutex> guard(m_settingsLock);
            // The threshold lies between 4:3 (1.33) and 16:9 (1.78), so a ratio slightly off
            // either still falls on its side.
            wide = m_settings.dps_AspectRatio > 1.55;
        }
        // A sample that is not one whole frame of a known size fails here and is not passed on
        // unpatched.
        if (!PatchDvDisplayCode(data, uint32_t(std::max<LONG>(sample->GetActualDataLength(), 0)), wide))
            return E_INVALIDARG;
        ++m_patched;
        return S_OK;
    }
    STDMETHODIMP GetSettings(DvPatcherSettings* settings) override {
        if (!settings)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_settingsLock);
        *settings = m_settings;
        return S_OK;
    }
    STDMETHODIMP GetPatchedCount(uint64_t* count) override {
        if (!count)
            return E_POINTER;
        *count = m_patched;
        return S_OK;
    }
    STDMETHODIMP SetSettings(const DvPatcherSettings* settings) override {
        if (!settings)
            return E_POINTER;
        // Written as a negated range so that a NaN is refused too: both comparisons are false for
        // it.
        if (!(settings->dps_AspectRatio > 0.1 && settings->dps_AspectRatio < 10.0))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_settingsLock);
        m_settings = *settings;
        return S_OK;
    }

private:
    std::mutex m_settingsLock;
    DvPatcherSettings m_settings{};
    // Atomic because the streaming thread raises it while GetPatchedCount reads it without a lock.
    std::atomic<uint64_t> m_patched{0};
};

// Gives the filter classes one creation signature for the class table. The object is returned even
// when its constructor has left a failure in result, so the caller has to look at both.
template <typename T> CUnknown* Make(IUnknown* outer, const void*, HRESULT* result) {
    return new T(outer, result);
}

// The mixer: an in-place pass for the encoder's frames, and the copied frames sent out on the
// same pin from the caller's thread.
class CMixMux final : public CTransInPlaceFilter, public IMixMux {
public:
    CMixMux(IUnknown* outer, HRESULT* result) : CTransInPlaceFilter("MixMux", outer, CLSID_MixMux, result) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IMixMux)
            return GetInterface(static_cast<IMixMux*>(this), object);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        return mt->IsValid() && mt->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Nothing to change; the base sends the encoder's frame on.
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    STDMETHODIMP DeliverCopiedFrame(IMediaSample* frame, REFERENCE_TIME start, REFERENCE_TIME end) override {
        if (!frame)
            return E_POINTER;
        // The encoder's samples are received under the same lock, so a copied frame goes out
        // between two of them and not during one.
        CAutoLock lock(&m_receiveLock);
        if (!m_output->IsConnected() || !IsActive())
            return VFW_E_NOT_CONNECTED;
        BYTE* from = nullptr;
        frame->GetPointer(&from);
        if (!from || frame->GetActualDataLength() <= 0)
            return E_INVALIDARG;
        // Samples pass through this pin as they come: the copied one goes on like the encoder's.
        frame->SetTime(&start, &end);
        // The caller's own sample gets the new times and goes downstream, so its contents must be
        // left alone while a receiver may still hold it.
        frame->SetSyncPoint(TRUE);
        const HRESULT hr = m_output->Deliver(frame);
        if (SUCCEEDED(hr))
            ++m_copied;
        return hr;
    }
    STDMETHODIMP GetCopiedCount(uint64_t* count) override {
        if (!count)
            return E_POINTER;
        *count = m_copied;
        return S_OK;
    }

private:
    uint64_t m_copied = 0;
};

} // namespace

// Sets or clears the wide display code in a DV frame, in place. The frame is walked by sequences
// of 150 blocks of 80 bytes, 12000 bytes in all, so 12 sequences make 144000 bytes and 10 make
// 120000. Other lengths and a null frame give false with nothing written.
bool PatchDvDisplayCode(uint8_t* frame, uint32_t length, bool wide) {
    constexpr uint32_t kBlock = 80, kBlocksPerSequence = 150;
    uint32_t sequences = 0;
    if (length == 144000)
        sequences = 12;
    else if (length == 120000)
        sequences = 10;
    if (!frame || sequences == 0)
        return false;
    for (uint32_t s = 0; s < sequences; ++s) {
        uint8_t* sequence = frame + s * kBlocksPerSequence * kBlock;
        // Blocks 3 to 5 of a DIF sequence are its VAUX section (section type 2).
        for (uint32_t b = 3; b <= 5; ++b) {
            // Block 3 of the second sequence, for example, starts at 12000 + 240 = 12240.
            uint8_t* block = sequence + b * kBlock;
            // The section type is in the top three bits of the block's first byte: 0x5F >> 5 is 2.
            // A block that does not say so is left as it is.
            if ((block[0] >> 5) != 2)
                continue;
            // After the 3-byte block ID come 15 packs of 5 bytes, at 3, 8 and so on up to 73. The
            // next would start at 78 and run past the block, which ends the loop.
            for (uint32_t p = 3; p + 5 <= kBlock; p += 5) {
                if (block[p] != 0x61)
                    continue;
                // Just the low three bits change: 0xCF becomes 0xCA for wide and 0xC8 otherwise.
                block[p + 2] = uint8_t((block[p + 2] & ~0x07) | (wide ? 0x02 : 0x00));
            }
        }
    }
    return true;
}

// Lets code outside this unnamed namespace create a tee directly, without going through the
// registered class objects.
CUnknown* MakeQzConTee(IUnknown* outer, const void* context, HRESULT* result) {
    return Make<CQzConTee>(outer, context, result);
}

HRESULT RegisterQzExportFilters() {
    static std::mutex lock;
    static bool done = false;
    std::lock_guard<std::mutex> guard(lock);
    // S_FALSE still passes SUCCEEDED, so a repeated call looks like success to a caller who tests
    // for failure.
    if (done)
        return S_FALSE;
    const ClassObjectEntry entries[] = {{&CLSID_QZVideoSourceFilter, &Make<CQzVideoSource>},
                                        {&CLSID_QZWavSourceFilter, &Make<CQzWavSource>},
                                        {&CLSID_QZMultiSource, &Make<CQzMultiSource>},
                                        {&CLSID_QZConTee, &Make<CQzConTee>},
                                        {&CLSID_DVPatcher, &Make<CDvPatcher>},
                                        {&CLSID_MixMux, &Make<CMixMux>}};
    const HRESULT hr = RegisterClassObjects(entries, sizeof entries / sizeof entries[0]);
    // done stays false after a failure, so a later call tries the registration again.
    if (FAILED(hr))
        return hr;
    done = true;
    return S_OK;
}
