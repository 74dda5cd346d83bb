// "qzvrend2.ax": the frame-delivering video renderer. It takes RGB24 or YUY2 pictures (the
// subtype it is asked for) and holds each one until the reading thread takes it through
// IRendererFrameAccess, so the graph runs exactly as fast as the reader reads. Its seeking passes
// upstream, but for the current position: the start of the last picture taken.
#include "dshow/FrameAccess.h"
#include "dshow/SeekingPassThru.h"
#include "dshow/streams.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Passes pictures from a graph's streaming thread to a reading thread through a short queue. The
// pin's Receive calls Take, which waits while the queue is full; GetNextFrame waits while it is
// empty and moves the front picture into m_handed, where it stays until the next successful call.
// m_slotLock guards the queue, the times and the end, flush and stop flags, and m_changed wakes
// both sides. Whatever ends a wait must set its flag under that lock and then notify.
class CFrameRenderer;

class CFrameInputPin final : public CRenderedInputPin {
public:
    CFrameInputPin(CFrameRenderer* filter, CCritSec* lock, HRESULT* hr);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    // Room for the picture's header before each buffer: the pictures go out where they came in.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override {
        if (!props)
            return E_POINTER;
        *props = ALLOCATOR_PROPERTIES{kQueued + 2, 0, 1, LONG(sizeof(BITMAPINFOHEADER))};
        return S_OK;
    }
    IMemAllocator* NotifiedAllocator() const { return m_allocator; }
    // The pin asks for kQueued + 2 = 5 buffers: three can wait in the queue, one can be with the
    // reader and one can be filled upstream. With fewer, the upstream could run out of buffers
    // before the queue is full.
    static constexpr LONG kQueued = 3;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    CFrameRenderer* m_renderer;
};

class CFrameRenderer final : public CBaseFilter, public IRendererFrameAccess, public dshow::CSeekingPassThru {
public:
    CFrameRenderer();
    ~CFrameRenderer() override {
        // Samples are released here because the members' own destructors would run only after the
        // pin is deleted.
        DropQueue();
        m_handed.Free();
        delete m_pin;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IRendererFrameAccess)
            return GetInterface(static_cast<IRendererFrameAccess*>(this), object);
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? m_pin : nullptr; }

    STDMETHODIMP Stop() override {
        {
            std::lock_guard<std::mutex> guard(m_slotLock);
            // Raised before the base class stops, so that a Take waiting for room returns and the
            // streaming thread can leave Receive. It stays set until the next Pause.
            m_stopping = true;
            m_changed.notify_all();
        }
        const HRESULT hr = CBaseFilter::Stop();
        // Only waiting pictures are dropped; m_handed stays, as the reader may still be using it.
        // With m_ended cleared, GetNextFrame on the stopped filter answers VFW_E_WRONG_STATE, not
        // end of stream.
        std::lock_guard<std::mutex> guard(m_slotLock);
        DropQueue();
        m_ended = false;
        return hr;
    }
    STDMETHODIMP Pause() override {
        {
            // Cleared before the base class pauses, since samples may arrive from then on and Take
            // would refuse them with the flag still set.
            std::lock_guard<std::mutex> guard(m_slotLock);
            m_stopping = false;
        }
        return CBaseFilter::Pause();
    }

    STDMETHODIMP SetRequestedSubtype(const GUID* subtype) override {
        if (!subtype)
            return E_POINTER;
        if (*subtype != MEDIASUBTYPE_RGB24 && *subtype != MEDIASUBTYPE_YUY2)
            return E_INVALIDARG;
        // CheckMediaType compares with m_subtype, so a change after connecting would contradict
        // the type already agreed.
        if (m_pin->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        m_subtype = *subtype;
        return S_OK;
    }
    const GUID& Subtype() const { return m_subtype; }

    // S_OK brings a picture, S_FALSE the end of the stream, VFW_E_TIMEOUT no picture in time and
    // VFW_E_WRONG_STATE a stopped filter. *frame is null in all cases but the first.
    STDMETHODIMP GetNextFrame(DWORD timeout, BITMAPINFOHEADER** frame, REFERENCE_TIME* start,
                              REFERENCE_TIME* end) override {
        if (!frame)
            return E_POINTER;
        *frame = nullptr;
        std::unique_lock<std::mutex> guard(m_slotLock);
        const auto ready = [&] {
            // The stop conditions let a reader return from a filter that is not running, where no
            // picture would come to wake it.
            return !m_queue.empty() || m_ended || m_stopping || m_state == State_Stopped;
        };
        // INFINITE is the largest DWORD and would count as about 49.7 days of milliseconds, so it
        // gets a wait without limit. A timeout of 0 just polls.
        if (timeout == INFINITE)
            m_changed.wait(guard, ready);
        else if (!m_changed.wait_for(guard, std::chrono::milliseconds(timeout), ready))
            return VFW_E_TIMEOUT;
        // The queue is looked at before the flags, so pictures that came ahead of the end are
        // still delivered and S_FALSE follows the last one.
        if (m_queue.empty())
            return m_ended ? S_FALSE : VFW_E_WRONG_STATE;
        // The picture handed out last goes back to its allocator only now: it was valid until this call.
        m_handed.Free();
        // The move empties the queue entry, so pop_front releases no sample; m_handed now owns it.
        m_handed = std::move(m_queue.front());
        m_queue.pop_front();
        m_lastStart = m_handed.start;
        // Wakes a Take that was waiting for room.
        m_changed.notify_all();
        *frame = m_handed.Bitmap();
        if (start)
            *start = m_handed.start;
        if (end)
            *end = m_handed.end;
        return S_OK;
    }

    // The position is the picture the reader has; the upstream's conversion gives its unit.
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override {
        if (!current)
            return E_POINTER;
        // The time is copied under the lock, and the lock is let go before the format calls below,
        // which may go upstream.
        REFERENCE_TIME t;
        {
            std::lock_guard<std::mutex> guard(m_slotLock);
            t = m_lastStart;
        }
        GUID format = TIME_FORMAT_MEDIA_TIME;
        if (SUCCEEDED(GetTimeFormat(&format)) && format != TIME_FORMAT_MEDIA_TIME)
            return ConvertTimeFormat(current, &format, t, &TIME_FORMAT_MEDIA_TIME);
        *current = t;
        return S_OK;
    }
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                              DWORD stopFlags) override {
        HRESULT hr = dshow::CSeekingPassThru::SetPositions(current, currentFlags, stop, stopFlags);
        // After an absolute seek the target counts as the position until a picture is taken. A
        // relative seek leaves m_lastStart alone, as its target is not known here.
        if (SUCCEEDED(hr) && current &&
            (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning) {
            GUID format = TIME_FORMAT_MEDIA_TIME;
            LONGLONG t = *current;
            if (SUCCEEDED(GetTimeFormat(&format)) && format != TIME_FORMAT_MEDIA_TIME)
                ConvertTimeFormat(&t, &TIME_FORMAT_MEDIA_TIME, *current, &format);
            std::lock_guard<std::mutex> guard(m_slotLock);
            m_lastStart = t;
            m_ended = false;
        }
        return hr;
    }

    // From the streaming thread: waits until the queue has room, then queues the picture with its
    // header in front of it: in the sample's own prefix when the allocator left one, else in a copy.
    HRESULT Take(IMediaSample* sample) {
        const CMediaType& mt = m_pin->CurrentMediaType();
        const BITMAPINFOHEADER* header =
            mt.formattype == FORMAT_VideoInfo2
                ? &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader
                : &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const LONG bytes = std::max<LONG>(sample->GetActualDataLength(), 0);
        REFERENCE_TIME start = 0, end = 0;
        const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
        // The header is made to fit this sample: biSize covers just the 40 bytes sent along, and
        // biSizeImage is the length actually received, not what the format block says.
        BITMAPINFOHEADER h = *header;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biSizeImage = DWORD(bytes);
        // The prefix asked for in GetAllocatorRequirements is only a request, so the allocator's
        // real properties decide whether there is room ahead of the data.
        bool prefixed = false;
        if (IMemAllocator* allocator = m_pin->NotifiedAllocator()) {
            ALLOCATOR_PROPERTIES props{};
            prefixed = SUCCEEDED(allocator->GetProperties(&props)) && props.cbPrefix >= LONG(sizeof h);
        }
        std::unique_lock<std::mutex> guard(m_slotLock);
        // Holding the streaming thread here is what slows the graph to the reader's pace. A flush
        // or stop must end the wait too, or the thread would hang on a full queue.
        m_changed.wait(guard, [&] {
            return LONG(m_queue.size()) < CFrameInputPin::kQueued || m_flushing || m_stopping;
        });
        if (m_flushing)
            return S_FALSE;
        if (m_stopping)
            return VFW_E_WRONG_STATE;
        Picture p;
        if (prefixed) {
            // The header goes directly before the pixels, so header and picture form one block
            // without copying the picture. With a prefix of 64 bytes it fills the last 40. The
            // added reference keeps the allocator from reusing the buffer until Free.
            std::memcpy(data - sizeof h, &h, sizeof h);
            sample->AddRef();
            p.sample = sample;
            p.bitmap = reinterpret_cast<BITMAPINFOHEADER*>(data - sizeof h);
        } else {
            p.copy.resize(sizeof h + size_t(bytes));
            std::memcpy(p.copy.data(), &h, sizeof h);
            if (bytes > 0)
                std::memcpy(p.copy.data() + sizeof h, data, size_t(bytes));
        }
        // A sample without times starts where the one before it ended and has no length: after an
        // end of 400000, both its times are 400000.
        p.start = timed ? start : m_lastQueuedEnd;
        p.end = timed ? end : p.start;
        m_lastQueuedEnd = p.end;
        m_queue.push_back(std::move(p));
        m_changed.notify_all();
        return S_OK;
    }
    void Ended() {
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_ended = true;
        m_changed.notify_all();
    }
    void Flushing(bool on) {
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_flushing = on;
        if (on) {
            // Releasing the queued samples gives their buffers back to the allocator. The picture
            // in m_handed is left to the reader.
            DropQueue();
            m_ended = false;
        }
        m_changed.notify_all();
    }

private:
    HRESULT m_hr = S_OK;
    CCritSec m_filterLock;
    CFrameInputPin* m_pin = nullptr;
    GUID m_subtype = MEDIASUBTYPE_RGB24;
    std::mutex m_slotLock;
    std::condition_variable m_changed;
    // Owns either one reference on a sample or a byte copy. It can be moved but not copied, so
    // each reference is released once.
    struct Picture {
        IMediaSample* sample = nullptr; // holds the picture in its buffer, header in the prefix
        BITMAPINFOHEADER* bitmap = nullptr;
        std::vector<BYTE> copy; // or a copy of both
        REFERENCE_TIME start = 0;
        REFERENCE_TIME end = 0;
        Picture() = default;
        // The member initialisers run before the body, so Free inside the assignment finds a null
        // sample and releases nothing.
        Picture(Picture&& o) noexcept { *this = std::move(o); }
        Picture& operator=(Picture&& o) noexcept {
            if (this != &o) {
                Free();
                sample = o.sample;
                bitmap = o.bitmap;
                copy = std::move(o.copy);
                start = o.start;
                end = o.end;
                // The reference has changed hands; left in the source, it would be released a
                // second time by its destructor.
                o.sample = nullptr;
                o.bitmap = nullptr;
            }
            return *this;
        }
        ~Picture() { Free(); }
        void Free() {
            if (sample)
                sample->Release();
            sample = nullptr;
            bitmap = nullptr;
            copy.clear();
        }
        BITMAPINFOHEADER* Bitmap() {
            return sample         ? bitmap
                   : copy.empty() ? nullptr
                                  : reinterpret_cast<BITMAPINFOHEADER*>(copy.data());
        }
    };
    // Callers other than the destructor hold m_slotLock. Clearing runs ~Picture on each entry,
    // which releases its sample.
    void DropQueue() { m_queue.clear(); }

    std::deque<Picture> m_queue;
    Picture m_handed;
    // Belongs to the queueing side and dates samples without times; m_lastStart follows the
    // reader, which may be several pictures behind.
    REFERENCE_TIME m_lastQueuedEnd = 0;
    REFERENCE_TIME m_lastStart = 0;
    bool m_ended = false;
    bool m_flushing = false;
    bool m_stopping = false;
};

CFrameInputPin::CFrameInputPin(CFrameRenderer* filter, CCritSec* lock, HRESULT* hr)
    : CRenderedInputPin("Frame renderer input", filter, lock, hr, u"Input"), m_renderer(filter) {}

CFrameRenderer::CFrameRenderer()
    : CBaseFilter("Frame Delivering Renderer", nullptr, &m_filterLock, CLSID_FrameDeliveringRenderer),
      dshow::CSeekingPassThru(nullptr) {
    // The seeking base is built before the pin exists and so starts with null; SetInput then gives
    // it the pin to seek through.
    m_pin = new CFrameInputPin(this, &m_filterLock, &m_hr);
    SetInput(m_pin);
}

HRESULT CFrameInputPin::CheckMediaType(const CMediaType* mt) {
    // S_FALSE refuses the type. The format block's size is checked before its header is read, and
    // Take relies on this when it casts the block unchecked.
    if (mt->majortype != MEDIATYPE_Video || mt->subtype != m_renderer->Subtype() || !mt->pbFormat)
        return S_FALSE;
    const BITMAPINFOHEADER* h = nullptr;
    if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        h = &reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader;
    else if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
        h = &reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
    // Bottom-up RGB rows as the readers keep them; YUY2 top-down as always.
    return h && h->biWidth > 0 && h->biHeight > 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CFrameInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Only S_OK goes on: the base class answers S_FALSE during a flush, and such a sample must not
    // be queued.
    if (hr != S_OK)
        return hr;
    return m_renderer->Take(sample);
}

STDMETHODIMP CFrameInputPin::EndOfStream() {
    HRESULT hr = CRenderedInputPin::EndOfStream();
    if (SUCCEEDED(hr))
        m_renderer->Ended();
    return hr;
}

STDMETHODIMP CFrameInputPin::BeginFlush() {
    // The pin is marked as flushing first, so no new sample gets in while Flushing empties the
    // queue and wakes a waiting Take.
    CBaseInputPin::BeginFlush();
    m_renderer->Flushing(true);
    return S_OK;
}

STDMETHODIMP CFrameInputPin::EndFlush() {
    // The reverse of BeginFlush: the renderer's flag is cleared before the pin accepts samples
    // again, or Take could turn away the first new one.
    m_renderer->Flushing(false);
    return CRenderedInputPin::EndFlush();
}

CUnknown* MakeRenderer(IUnknown*, const void*, HRESULT*) {
    return new CFrameRenderer;
}

} // namespace

#define QZVREND_EXPORT extern "C" __attribute__((visibility("default")))

QZVREND_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_FrameDeliveringRenderer)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QueryNewObject(new CClassFactory(&MakeRenderer, nullptr), iid, object);
}

QZVREND_EXPORT HRESULT DllCanUnloadNow() {
    // S_FALSE keeps the module loaded; no count of live objects is kept that could tell when
    // unloading is possible.
    return S_FALSE;
}
