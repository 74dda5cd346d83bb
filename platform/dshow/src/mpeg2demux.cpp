// The MPEG-2 demultiplexer over transport streams: one input pin that takes the stream pushed
// (a tuner's pin, IMemInputPin) or pulls it from the file source (IAsyncReader, on a thread of
// its own while the filter is not stopped), and output pins made by IMpeg2Demultiplexer, each
// delivering the packet ids its IMPEG2PIDMap carries as whole packets, sections, PES payloads or
// elementary streams (dshow/TransportStream.h does the routing).
#include "dshow/Mpeg2Filters.h"
#include "dshow/TransportStream.h"
#include "StreamPuller.h"
#include "mpeg2demux.h"
#include "uuids.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace dshow {

namespace {

// Splits a transport stream into samples on output pins. Bytes enter through the input pin's
// Receive or the pull thread, and both call Feed, which runs the routing core under m_streamLock.
// The core answers through OnData, which turns the time stamp into a stream time and passes the
// bytes to one output pin. That pin gathers them in a pending sample and delivers it when it is
// full, when the data changes or when Feed ends. Pin creation and deletion take the filter lock
// and then the stream lock, and need a stopped filter.
class CMpeg2Demux;

// Enough for a section, and for 348 packets or a PES packet's payload in pieces.
constexpr LONG kOutputBufferBytes = 348 * static_cast<LONG>(ts::kPacketSize);
// What the pull thread reads at a time.
constexpr LONG kPullBytes = 1024 * static_cast<LONG>(ts::kPacketSize);

// Walks a snapshot of the maps, so mapping or unmapping ids later does not disturb it. The count
// starts at zero, so whoever creates one must call AddRef before handing it out.
class CPidMapEnum final : public IEnumPIDMap {
public:
    explicit CPidMapEnum(std::vector<PID_MAP> maps, size_t at = 0) : m_maps(std::move(maps)), m_at(at) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumPIDMap) {
            *object = static_cast<IEnumPIDMap*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_ref; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const ULONG left = --m_ref;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP Next(ULONG count, PID_MAP* maps, ULONG* fetched) override {
        if (!maps)
            return E_POINTER;
        ULONG n = 0;
        // With three maps, Next(2) gives two and S_OK, and a second Next(2) gives one and S_FALSE.
        while (n < count && m_at < m_maps.size())
            maps[n++] = m_maps[m_at++];
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        m_at = std::min(m_maps.size(), m_at + count);
        return m_at < m_maps.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumPIDMap** clone) override {
        if (!clone)
            return E_POINTER;
        *clone = new CPidMapEnum(m_maps, m_at);
        (*clone)->AddRef();
        return S_OK;
    }

private:
    // Private, so that the object can end only through Release.
    ~CPidMapEnum() = default;
    std::atomic<ULONG> m_ref{0};
    std::vector<PID_MAP> m_maps;
    size_t m_at;
};

// An output pin that fills one sample at a time. The pending fields belong together: while
// m_pending is set, m_pendingData, m_pendingSize and m_pendingUsed describe its buffer.
class CDemuxOutputPin final : public CBaseOutputPin, public IMPEG2PIDMap {
public:
    CDemuxOutputPin(CMpeg2Demux* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int id,
                    const AM_MEDIA_TYPE* mt);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IMPEG2PIDMap)
            return GetInterface(static_cast<IMPEG2PIDMap*>(this), object);
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
    }

    STDMETHODIMP MapPID(ULONG count, ULONG* pids, MEDIA_SAMPLE_CONTENT content) override;
    STDMETHODIMP UnmapPID(ULONG count, ULONG* pids) override;
    STDMETHODIMP EnumPIDMap(IEnumPIDMap** maps) override;

    // A pin made without a type takes what the pin downstream offers.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        if (!m_type.IsValid())
            return S_OK;
        // The pin's own type is the pattern here, so fields left as GUID_NULL in it accept
        // whatever is offered.
        return mt->MatchesPartial(&m_type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0 || !m_type.IsValid())
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // These are lower limits: a downstream pin that asks for more or larger buffers keeps its
        // request.
        request->cBuffers = std::max<LONG>(request->cBuffers, 16);
        request->cbBuffer = std::max(request->cbBuffer, kOutputBufferBytes);
        if (request->cbAlign < 1)
            request->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual{};
        const HRESULT hr = allocator->SetProperties(request, &actual);
        if (FAILED(hr))
            return hr;
        // An allocator may grant less than was asked. Smaller buffers would do for packets, but a
        // section of the largest size must fit into one sample.
        return actual.cbBuffer < static_cast<LONG>(ts::kMaxSectionSize) ? E_FAIL : S_OK;
    }
    HRESULT Inactive() override {
        // The half-filled sample goes back to the allocator before the base class decommits it.
        DropPending();
        return CBaseOutputPin::Inactive();
    }

    void SetType(const AM_MEDIA_TYPE* mt) { m_type = mt ? CMediaType(*mt) : CMediaType(); }
    int Id() const { return m_id; }
    // On the streaming thread.
    void Take(ULONG pid, MEDIA_SAMPLE_CONTENT content, const BYTE* data, size_t size, bool unitStart,
              bool discontinuity, REFERENCE_TIME time, bool timed);
    void DeliverPending();
    void DropPending();

private:
    bool Begin();
    void Append(const BYTE* data, size_t size);

    CMpeg2Demux* m_demux;
    int m_id;
    CMediaType m_type;
    // The sample being filled (streaming thread only).
    IMediaSample* m_pending = nullptr;
    BYTE* m_pendingData = nullptr;
    LONG m_pendingSize = 0;
    LONG m_pendingUsed = 0;
    // Starts outside the range of ids that MapPID accepts, so it equals no mapped id.
    ULONG m_pendingPid = ts::kPidCount;
    MEDIA_SAMPLE_CONTENT m_pendingContent = MEDIA_TRANSPORT_PACKET;
};

class CDemuxInputPin final : public CBaseInputPin {
public:
    CDemuxInputPin(CMpeg2Demux* filter, CCritSec* lock, HRESULT* result);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // The pointer handed out is the pin's IPin, so a caller can use the result only as that.
        if (object && riid == IID_IStreamPuller)
            return GetInterface(static_cast<IPin*>(this), object);
        return CBaseInputPin::NonDelegatingQueryInterface(riid, object);
    }

    HRESULT CheckMediaType(const CMediaType* mt) override {
        if (mt->majortype != MEDIATYPE_Stream)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // A stream whose subtype is left open is taken as well, and is then treated as a transport
        // stream.
        return mt->subtype == MEDIASUBTYPE_MPEG2_TRANSPORT || mt->subtype == MEDIASUBTYPE_NULL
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
        mt->SetSubtype(&MEDIASUBTYPE_MPEG2_TRANSPORT);
        return S_OK;
    }
    // A file source is pulled; other pins push.
    HRESULT CheckConnect(IPin* pin) override {
        IAsyncReader* reader = nullptr;
        // The reference from QueryInterface is kept in m_reader until BreakConnect releases it. A
        // reader found here also decides in Pause that the filter pulls.
        if (SUCCEEDED(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))) && reader)
            m_reader = reader;
        return CBasePin::CheckConnect(pin);
    }
    HRESULT BreakConnect() override {
        if (m_reader) {
            m_reader->Release();
            m_reader = nullptr;
        }
        return CBaseInputPin::BreakConnect();
    }
    IAsyncReader* Reader() const { return m_reader; }

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    CMpeg2Demux* m_demux;
    IAsyncReader* m_reader = nullptr; // with a reference while connected to a file source
};

// The filter keeps its output pins in three lists. m_outputs holds the visible ones, m_byId turns
// the core's output number into a pin, and m_made owns them all, deleted ones included.
class CMpeg2Demux final : public CBaseFilter, public IMpeg2Demultiplexer, public ts::DemuxOutputs {
public:
    CMpeg2Demux()
        : CBaseFilter("CMpeg2Demux", nullptr, &m_filterLock, CLSID_MPEG2Demultiplexer),
          m_input(this, &m_filterLock, &m_hr), m_core(this) {}
    ~CMpeg2Demux() override {
        // The thread must end before the pins go, since it feeds them. A std::thread that is still
        // joinable when destroyed would also terminate the program.
        StopPulling();
        for (CDemuxOutputPin* pin : m_made)
            delete pin;
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IMpeg2Demultiplexer)
            return GetInterface(static_cast<IMpeg2Demultiplexer*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }

    int GetPinCount() override {
        CAutoLock lock(&m_filterLock);
        return 1 + static_cast<int>(m_outputs.size());
    }
    CBasePin* GetPin(int index) override {
        CAutoLock lock(&m_filterLock);
        if (index == 0)
            return &m_input;
        if (index < 1 || index > static_cast<int>(m_outputs.size()))
            return nullptr;
        // Index 0 is the input, so index 1 is the first entry of m_outputs.
        return m_outputs[static_cast<size_t>(index - 1)];
    }

    STDMETHODIMP CreateOutputPin(AM_MEDIA_TYPE* mt, LPWSTR name, IPin** pin) override {
        if (!name || !pin)
            return E_POINTER;
        *pin = nullptr;
        CAutoLock lock(&m_filterLock);
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        // Pins are looked up by name alone, so an empty or repeated name is refused.
        if (!name[0] || Find(name))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> streaming(m_streamLock);
        HRESULT hr = S_OK;
        // The id is the next slot of m_byId, and deleted slots are not reused. After creating A
        // and B and deleting A, a new pin C gets id 2, although it is the second entry of
        // m_outputs.
        auto* made = new CDemuxOutputPin(this, &m_filterLock, &hr, name, static_cast<int>(m_byId.size()), mt);
        m_made.push_back(made);
        m_byId.push_back(made);
        m_outputs.push_back(made);
        IncrementPinVersion();
        *pin = made;
        made->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetOutputPinMediaType(LPWSTR name, AM_MEDIA_TYPE* mt) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        CDemuxOutputPin* pin = Find(name);
        if (!pin)
            return VFW_E_NOT_FOUND;
        // The type may change only while the pin is unconnected, because a connection was agreed
        // on the old one.
        if (pin->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        pin->SetType(mt);
        return S_OK;
    }
    STDMETHODIMP DeleteOutputPin(LPWSTR name) override {
        if (!name)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        CDemuxOutputPin* pin = Find(name);
        if (!pin)
            return VFW_E_NOT_FOUND;
        if (pin->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        std::lock_guard<std::mutex> streaming(m_streamLock);
        // The routes go first, then the slot is emptied. The slot stays in the vector so that the
        // ids of later pins still point to the right entries.
        m_core.UnmapOutput(pin->Id());
        m_byId[static_cast<size_t>(pin->Id())] = nullptr;
        m_outputs.erase(std::find(m_outputs.begin(), m_outputs.end(), pin));
        IncrementPinVersion();
        // The object stays until the filter goes: an enumerator may still hold it.
        return S_OK;
    }

    STDMETHODIMP Pause() override {
        CAutoLock lock(&m_filterLock);
        // Read before the base call, which changes the state. Pausing a running filter must not
        // reset the stream or start a second pull thread.
        const bool starting = IsStopped();
        const HRESULT hr = CBaseFilter::Pause();
        if (SUCCEEDED(hr) && starting) {
            // Taken after the base class has made the pins active, so their allocators are ready
            // when the first bytes arrive.
            std::lock_guard<std::mutex> streaming(m_streamLock);
            m_core.ResetStreamState();
            m_firstPts = -1;
            if (m_input.IsConnected() && m_input.Reader())
                StartPulling();
        }
        return hr;
    }
    STDMETHODIMP Stop() override {
        CAutoLock lock(&m_filterLock);
        // The pull thread is joined before the base class makes the pins inactive, so that
        // Inactive does not drop a sample the thread is still filling.
        StopPulling();
        return CBaseFilter::Stop();
    }

    // ts::DemuxOutputs, on the streaming thread under m_streamLock.
    void OnData(int output, ULONG pid, MEDIA_SAMPLE_CONTENT content, const BYTE* data, size_t size,
                bool unitStart, bool discontinuity, int64_t pts) override {
        if (output < 0 || output >= static_cast<int>(m_byId.size()) || !m_byId[static_cast<size_t>(output)])
            return;
        REFERENCE_TIME time = 0;
        const bool timed = pts >= 0;
        if (timed) {
            // The first time stamp seen on any output becomes zero for all of them, which keeps
            // sound and picture aligned across pins.
            if (m_firstPts < 0)
                m_firstPts = pts;
            // 33-bit times wrap; a time before the first counts from the wrap.
            int64_t ticks = pts - m_firstPts;
            // With a first time of 8589934000, a later 500 gives -8589933500, and adding 2^33
            // makes it 1092 ticks.
            if (ticks < 0)
                ticks += int64_t{1} << 33;
            // Converts 90 kHz ticks to units of 100 ns: 90000 ticks become 10000000, one second.
            // Multiplying first keeps the precision that dividing by 9 would lose.
            time = ticks * 1000 / 9;
        }
        m_byId[static_cast<size_t>(output)]->Take(pid, content, data, size, unitStart, discontinuity, time,
                                                  timed);
    }

    // Bytes of the stream from either side, then what is waiting in whole-packet samples.
    void Feed(const BYTE* data, size_t size, bool last = false) {
        // Held across delivery as well, so code called from downstream on this thread must not
        // take this non-recursive mutex again.
        std::lock_guard<std::mutex> streaming(m_streamLock);
        m_core.Feed(data, size);
        if (last)
            m_core.Finish();
        // Nothing waits for the next call: a sample that is only partly full is sent when the
        // input chunk ends.
        for (CDemuxOutputPin* pin : m_outputs)
            pin->DeliverPending();
    }
    // Not under the filter lock: Stop holds it while it waits for the pull thread.
    void EndStream() {
        std::lock_guard<std::mutex> streaming(m_streamLock);
        for (CDemuxOutputPin* pin : m_outputs) {
            pin->DeliverPending();
            if (pin->IsConnected())
                pin->DeliverEndOfStream();
        }
    }
    void Flush(bool begin) {
        // No stream lock here: a feeding thread may hold it while blocked in a downstream pin, and
        // the begin of the flush is what frees that thread. Waiting for the lock would hang both.
        for (CDemuxOutputPin* pin : m_outputs)
            if (pin->IsConnected())
                begin ? pin->DeliverBeginFlush() : pin->DeliverEndFlush();
        if (!begin) {
            // By now the lock can be had. Half-filled samples and partial units from before the
            // flush are thrown away so that they do not join the data after it.
            std::lock_guard<std::mutex> streaming(m_streamLock);
            for (CDemuxOutputPin* pin : m_outputs)
                pin->DropPending();
            m_core.ResetStreamState();
        }
    }
    ts::DemuxCore& Core() { return m_core; }
    std::mutex& StreamLock() { return m_streamLock; }

private:
    CDemuxOutputPin* Find(LPCWSTR name) {
        for (CDemuxOutputPin* pin : m_outputs) {
            const std::wstring& own = pin->PinName();
            size_t i = 0;
            // The given name is in 16-bit characters and the pin's own is a std::wstring, so they
            // are compared one by one. Both must end together: "Audio" does not match "Audio2".
            while (i < own.size() && name[i] && static_cast<wchar_t>(name[i]) == own[i])
                ++i;
            if (i == own.size() && !name[i])
                return pin;
        }
        return nullptr;
    }
    void StartPulling() {
        // Cleared before the thread exists, or the flag left by the last StopPulling would end its
        // loop at once.
        m_stopPull.store(false, std::memory_order_release);
        IAsyncReader* reader = m_input.Reader();
        // The thread has its own reference, so the reader outlives a disconnect that happens while
        // the thread still runs.
        reader->AddRef();
        // Assigning to a joinable std::thread terminates the program. Pause comes here only from
        // the stopped state, after StopPulling has joined or detached the previous one.
        m_pull = std::thread([this, reader] {
            std::vector<BYTE> buffer(static_cast<size_t>(kPullBytes));
            LONGLONG position = 0;
            while (!m_stopPull.load(std::memory_order_acquire)) {
                LONGLONG total = 0, available = 0;
                // The length is asked for again in each round. An empty source leaves here in the
                // first round, and the outputs still get their end of stream.
                if (FAILED(reader->Length(&total, &available)) || position >= total)
                    break;
                // The last read is cut to what remains: 1500 packets are read as 1024 and then
                // 476, and the second call to Feed has last set.
                const LONG n = static_cast<LONG>(std::min<LONGLONG>(kPullBytes, total - position));
                if (FAILED(reader->SyncRead(position, n, buffer.data())))
                    break;
                position += n;
                Feed(buffer.data(), static_cast<size_t>(n), position >= total);
            }
            reader->Release();
            // End of stream follows the end of the data or a failed read, but not a requested
            // stop.
            if (!m_stopPull.load(std::memory_order_acquire))
                EndStream();
        });
    }
    void StopPulling() {
        m_stopPull.store(true, std::memory_order_release);
        if (!m_pull.joinable())
            return;
        // A filter downstream that stops the graph from its end of stream does so on this thread.
        if (m_pull.get_id() == std::this_thread::get_id())
            m_pull.detach();
        else
            m_pull.join();
    }

    CCritSec m_filterLock;
    // Stands before m_input because members are initialised in this order. The pin's constructor
    // receives its address, and a later initialisation would overwrite a result stored there.
    HRESULT m_hr = S_OK;
    CDemuxInputPin m_input;
    std::vector<CDemuxOutputPin*> m_outputs; // the pins in their order (filter lock)
    std::vector<CDemuxOutputPin*> m_byId;    // by their map's output number; null once deleted
    std::vector<CDemuxOutputPin*> m_made;    // every pin made, deleted with the filter
    // Held by the streaming side while it feeds; pins change under it too.
    std::mutex m_streamLock;
    ts::DemuxCore m_core;
    int64_t m_firstPts = -1; // under m_streamLock
    std::thread m_pull;
    std::atomic<bool> m_stopPull{false};
};

CDemuxOutputPin::CDemuxOutputPin(CMpeg2Demux* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int id,
                                 const AM_MEDIA_TYPE* mt)
    : CBaseOutputPin("CDemuxOutputPin", filter, lock, result, name), m_demux(filter), m_id(id) {
    SetType(mt);
}

STDMETHODIMP CDemuxOutputPin::MapPID(ULONG count, ULONG* pids, MEDIA_SAMPLE_CONTENT content) {
    if (!pids)
        return E_POINTER;
    // The whole list is checked before the first id is mapped, so one bad id leaves the routes as
    // they were.
    for (ULONG i = 0; i < count; ++i)
        if (pids[i] >= ts::kPidCount || content < MEDIA_TRANSPORT_PACKET || content > MEDIA_TRANSPORT_PAYLOAD)
            return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i)
        m_demux->Core().Map(pids[i], m_id, content);
    return S_OK;
}

STDMETHODIMP CDemuxOutputPin::UnmapPID(ULONG count, ULONG* pids) {
    if (!pids)
        return E_POINTER;
    // Goes through all ids even after a failure and reports the first one. An id for which the
    // core returns S_FALSE becomes E_INVALIDARG.
    HRESULT result = S_OK;
    for (ULONG i = 0; i < count; ++i) {
        const HRESULT hr = m_demux->Core().Unmap(pids[i], m_id);
        if (hr != S_OK && result == S_OK)
            result = hr == S_FALSE ? E_INVALIDARG : hr;
    }
    return result;
}

STDMETHODIMP CDemuxOutputPin::EnumPIDMap(IEnumPIDMap** maps) {
    if (!maps)
        return E_POINTER;
    *maps = new CPidMapEnum(m_demux->Core().MapsOf(m_id));
    (*maps)->AddRef();
    return S_OK;
}

// Gets an empty sample and makes it the pending one; GetDeliveryBuffer may block until the
// allocator has one free. False can still leave a sample in m_pending, if that sample has no
// usable memory.
bool CDemuxOutputPin::Begin() {
    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample)
        return false;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    m_pending = sample;
    m_pendingData = data;
    m_pendingSize = sample->GetSize();
    m_pendingUsed = 0;
    return m_pendingData && m_pendingSize > 0;
}

// Spreads data over as many samples as it needs: with 400 bytes of room, 1000 bytes fill the
// current sample, which is delivered, and 600 start the next. If no further sample can be had, the
// rest is dropped.
void CDemuxOutputPin::Append(const BYTE* data, size_t size) {
    while (size > 0) {
        if (!m_pending && !Begin()) {
            DropPending();
            return;
        }
        const size_t room = static_cast<size_t>(m_pendingSize - m_pendingUsed);
        const size_t n = std::min(room, size);
        std::memcpy(m_pendingData + m_pendingUsed, data, n);
        m_pendingUsed += static_cast<LONG>(n);
        data += n;
        size -= n;
        if (m_pendingUsed == m_pendingSize)
            DeliverPending();
    }
}

void CDemuxOutputPin::Take(ULONG pid, MEDIA_SAMPLE_CONTENT content, const BYTE* data, size_t size,
                           bool unitStart, bool discontinuity, REFERENCE_TIME time, bool timed) {
    if (!IsConnected() || !m_allocator)
        return;
    // One sample holds one packet id and one kind of content. A new unit also starts a new sample,
    // except for whole packets, which are packed together whatever units they begin.
    if (m_pending && (pid != m_pendingPid || content != m_pendingContent ||
                      (unitStart && content != MEDIA_TRANSPORT_PACKET)))
        DeliverPending();
    if (!m_pending) {
        if (!Begin())
            return;
        m_pendingPid = pid;
        m_pendingContent = content;
        // The flags and the time go on the first sample of the data only. Samples that Append
        // begins for the rest carry neither.
        m_pending->SetSyncPoint(unitStart);
        m_pending->SetDiscontinuity(discontinuity);
        if (timed)
            m_pending->SetTime(&time, &time);
    }
    Append(data, size);
    // Section data is sent at once, so two sections do not share a sample.
    if (content == MEDIA_MPEG2_PSI)
        DeliverPending();
}

void CDemuxOutputPin::DeliverPending() {
    if (!m_pending)
        return;
    IMediaSample* sample = m_pending;
    // Cleared before Deliver, because a downstream filter may stop the graph from inside that
    // call. DropPending would then release the same sample a second time.
    m_pending = nullptr;
    sample->SetActualDataLength(m_pendingUsed);
    if (m_pendingUsed > 0)
        Deliver(sample); // a pin downstream that refuses a sample costs that sample only
    // Gives up this pin's reference. A downstream pin that keeps the sample holds one of its own.
    sample->Release();
}

void CDemuxOutputPin::DropPending() {
    if (m_pending) {
        m_pending->Release();
        m_pending = nullptr;
    }
}

CDemuxInputPin::CDemuxInputPin(CMpeg2Demux* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("CDemuxInputPin", filter, lock, result, u"MPEG-2 Stream"), m_demux(filter) {}

STDMETHODIMP CDemuxInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // The base class refuses samples while the pin is flushing, and that result goes back to the
    // sender before any byte reaches the core.
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    const LONG n = sample->GetActualDataLength();
    if (n > 0)
        m_demux->Feed(data, static_cast<size_t>(n));
    return S_OK;
}

STDMETHODIMP CDemuxInputPin::EndOfStream() {
    // An empty feed with last set makes the core finish what it still holds. It has to come before
    // EndStream, so that those bytes leave ahead of the end of stream.
    m_demux->Feed(nullptr, 0, true);
    m_demux->EndStream();
    return S_OK;
}

STDMETHODIMP CDemuxInputPin::BeginFlush() {
    // The input refuses new samples first, then the outputs are flushed. The other way round,
    // fresh data could enter behind the flush.
    CBaseInputPin::BeginFlush();
    m_demux->Flush(true);
    return S_OK;
}

STDMETHODIMP CDemuxInputPin::EndFlush() {
    // The reverse order of BeginFlush: old samples and core state are cleared before the base
    // class lets the input accept data again.
    m_demux->Flush(false);
    return CBaseInputPin::EndFlush();
}

} // namespace

// The arguments are ignored: the filter is made without an outer object, so it cannot be
// aggregated.
CUnknown* MakeMpeg2Demultiplexer(IUnknown*, const void*, HRESULT*) {
    return new CMpeg2Demux;
}

} // namespace dshow
