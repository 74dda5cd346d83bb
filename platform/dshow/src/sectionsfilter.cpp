// The sections filter ("Mpeg2 Sections and Tables"): its input pin takes transport packets from
// a demultiplexer output pin, on which it maps the packet ids its requests ask for; sections are
// put together per packet id, those with a wrong CRC_32 dropped, and handed to the requests that
// match them: a single section (GetSection), a whole table (GetTable) or a stream of sections
// into the caller's buffers (GetStreamOfSections). Waits count on the graph's clock: the
// filter's reference clock when it has one, else the tick count (which tests drive by hand).
#include "dshow/Mpeg2Filters.h"
#include "dshow/TransportStream.h"
#include "mpeg2data.h"
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace dshow {

namespace {

using Section = std::vector<BYTE>;

// Sections a stream holds while no buffer waits for them, before the oldest go.
constexpr size_t kStreamBacklog = 1024;

// One caller's wish, shared between that caller and the core. While it is in the core's list its
// changing fields are touched under the core's mutex.
struct Request {
    enum class Kind { Section, Table, Stream };
    Kind kind = Kind::Section;
    PID pid = 0;
    TID tid = 0;
    // The filter is copied, so the caller's structure need not outlive the call; this flag tells
    // "no filter" from a copied one.
    bool filtered = false;
    MPEG2_FILTER filter{};
    bool done = false;
    // A table: the sections by number of the one extension and version being gathered.
    std::vector<Section> sections;
    // Marks which section numbers have arrived. Its size is also compared with last_section_number
    // + 1 to notice a table that changed length.
    std::vector<bool> have;
    // No parsed value is -1, so the first section of a table starts the gathering.
    int extension = -1;
    int version = -1;
    size_t missing = 0;
    // A stream.
    HANDLE event = nullptr;
    // These belong to the caller, who has to keep them valid until they are filled. Buffers and
    // backlog are never both filled: a buffer is queued just when the backlog is empty, and a
    // section is stored just when no buffer waits.
    std::deque<PMPEG_STREAM_BUFFER> buffers;
    std::deque<Section> backlog;
};

// What the filter and the objects it hands out share: they may outlive each other.
class SectionsCore {
public:
    using MapCall = void (*)(void* context, PID pid, bool map);

    // Since the mapper runs under the same lock, no call with the old context is still under way
    // once this returns.
    void SetMapper(MapCall call, void* context) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map = call;
        m_mapContext = context;
    }

    // The mapper is called under the core's lock (the lock order is core, then the filter's
    // map lock), so that it never runs once the filter has taken it away.
    void Add(const std::shared_ptr<Request>& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        // The first request for a packet id maps it; further ones just raise the count.
        if (++m_users[request->pid] == 1 && m_map)
            m_map(m_mapContext, request->pid, true);
    }

    void Remove(const std::shared_ptr<Request>& request) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find(m_requests.begin(), m_requests.end(), request);
        // A request that is not in the list is ignored, so the count cannot be lowered twice for
        // it.
        if (it == m_requests.end())
            return;
        m_requests.erase(it);
        // The last user takes the assembler along, so a half-built section is not continued for a
        // request made later, and the id is unmapped.
        if (--m_users[request->pid] == 0) {
            m_users.erase(request->pid);
            m_assemblers.erase(request->pid);
            if (m_map)
                m_map(m_mapContext, request->pid, false);
        }
    }

    // Waits until the request is done or the time-out passed on the clock. The clock is read
    // without the core's lock: it takes the filter's lock, which a disconnect holds while it
    // restarts the core.
    template <typename Clock>
    bool Wait(const std::shared_ptr<Request>& request, DWORD timeout, Clock&& nowMs) {
        const ULONGLONG start = nowMs();
        for (;;) {
            const ULONGLONG now = nowMs();
            std::unique_lock<std::mutex> lock(m_mutex);
            // Tested before the time-out, so a result that came in at the last moment, or with a
            // time-out of 0, still counts.
            if (request->done)
                return true;
            if (now - start >= timeout)
                return false;
            // The clock may be one that tests move by hand: look at it again now and then.
            const ULONGLONG left = timeout - (now - start);
            // Sleeps 20 ms at most. The lock is given up at the end of each pass, so the clock is
            // read again without it.
            m_arrived.wait_for(lock, std::chrono::milliseconds(std::min<ULONGLONG>(left, 20)));
        }
    }

    // A stored section is copied into the buffer before this returns, and its event is set from
    // the caller's own thread. Otherwise the buffer waits in line for OnPackets.
    HRESULT Supply(const std::shared_ptr<Request>& request, PMPEG_STREAM_BUFFER buffer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!request->backlog.empty()) {
            Fill(*request, buffer, request->backlog.front());
            request->backlog.pop_front();
            return S_OK;
        }
        request->buffers.push_back(buffer);
        return S_OK;
    }

    // Transport packets from the pin (the streaming thread).
    void OnPackets(const BYTE* data, size_t size) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Packets are taken at fixed steps from the start of the data; a tail shorter than one
        // packet is left out, not kept for the next call.
        for (size_t at = 0; at + ts::kPacketSize <= size; at += ts::kPacketSize) {
            ts::PacketFields fields;
            if (!ts::ReadPacket(data + at, &fields))
                continue;
            // Assemblers come into being with the first packet of an id that some request uses;
            // packets of other ids are passed over.
            auto it = m_assemblers.find(static_cast<PID>(fields.pid));
            if (it == m_assemblers.end()) {
                if (!m_users.count(static_cast<PID>(fields.pid)))
                    continue;
                it = m_assemblers.emplace(static_cast<PID>(fields.pid), ts::SectionAssembler()).first;
            }
            // Has to be set before Push: the callback gets just the bytes of a section, and Offer
            // reads the packet id from here.
            m_pid = static_cast<PID>(fields.pid);
            it->second.Push(fields, &SectionsCore::OnSection, this);
        }
    }

    // Forgets half-built sections after a break in the data. Requests, their counts and the tables
    // gathered so far stay, and assemblers are made again as packets arrive.
    void Restart() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_assemblers.clear();
    }

private:
    // Runs inside OnPackets, which already holds the mutex, so neither this nor Offer may lock it
    // again.
    static void OnSection(void* context, const BYTE* section, size_t length) {
        static_cast<SectionsCore*>(context)->Offer(section, length);
    }

    // A section that does not fit is not cut short: the buffer comes back with an error and 0
    // bytes, and the section is used up. The event is set either way, so the caller has to look at
    // the buffer's hr.
    static void Fill(Request& request, PMPEG_STREAM_BUFFER buffer, const Section& section) {
        if (section.size() > buffer->dwDataBufferSize) {
            buffer->hr = MPEG2_E_OUT_OF_BOUNDS;
            buffer->dwSizeOfDataRead = 0;
        } else {
            std::memcpy(buffer->pDataBuffer, section.data(), section.size());
            buffer->dwSizeOfDataRead = static_cast<DWORD>(section.size());
            buffer->hr = S_OK;
        }
        if (request.event)
            SetEvent(request.event);
    }

    // Under m_mutex.
    void Offer(const BYTE* section, size_t length) {
        if (!ts::SectionCrcOk(section, length))
            return;
        bool finished = false;
        for (const std::shared_ptr<Request>& request : m_requests) {
            Request& r = *request;
            // A finished request stays in the list until its waiter removes it; skipping it here
            // keeps later sections from replacing the result.
            if (r.done || r.pid != m_pid ||
                !ts::SectionMatches(section, length, r.tid, r.filtered ? &r.filter : nullptr))
                continue;
            // The loop goes on after a match, so several requests for the same section each get a
            // copy of their own.
            if (r.kind == Request::Kind::Section) {
                r.sections.assign(1, Section(section, section + length));
                r.done = finished = true;
            } else if (r.kind == Request::Kind::Table) {
                finished |= Gather(r, section, length);
            } else if (!r.buffers.empty()) {
                PMPEG_STREAM_BUFFER buffer = r.buffers.front();
                r.buffers.pop_front();
                Fill(r, buffer, Section(section, section + length));
            } else {
                // At the limit the oldest section makes room, so a slow reader finds the newest
                // 1024.
                if (r.backlog.size() == kStreamBacklog)
                    r.backlog.pop_front();
                r.backlog.emplace_back(section, section + length);
            }
        }
        // All waiters share one condition, so all are woken and each checks its own request.
        if (finished)
            m_arrived.notify_all();
    }

    // A table is whole with sections 0 to last_section_number of one extension and version;
    // a new version starts it again. A short-syntax table is its one section.
    static bool Gather(Request& r, const BYTE* section, size_t length) {
        // The top bit of the second byte is section_syntax_indicator. Without it there is no
        // extension, version or numbering to gather by, so the section is the whole result.
        if ((section[1] & 0x80) == 0 || length < 8) {
            r.sections.assign(1, Section(section, section + length));
            return r.done = true;
        }
        // High byte first: 0x12 and 0x34 give 0x1234.
        const int extension = (section[3] << 8) | section[4];
        // The version sits in bits 1 to 5, above current_next_indicator: 0xC7 gives 3.
        const int version = (section[5] >> 1) & 0x1F;
        const size_t number = section[6];
        const size_t last = section[7];
        // Such a number would index past the vectors, which hold last + 1 entries.
        if (number > last)
            return false;
        // Sections of a different extension, version or length cannot be mixed, so what was
        // gathered is thrown away. A last number of 2 starts again with 3 missing.
        if (r.extension != extension || r.version != version || r.have.size() != last + 1) {
            r.extension = extension;
            r.version = version;
            r.sections.assign(last + 1, Section());
            r.have.assign(last + 1, false);
            r.missing = last + 1;
        }
        // Tables are sent over and over, so repeats are skipped and missing counts distinct
        // numbers: with a last number of 2, the arrivals 0, 1, 0, 2 complete the table at the
        // fourth.
        if (!r.have[number]) {
            r.have[number] = true;
            r.sections[number].assign(section, section + length);
            --r.missing;
        }
        if (r.missing == 0)
            r.done = true;
        return r.done;
    }

    // Guards all the members below and the changing fields of the requests in the list.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::list<std::shared_ptr<Request>> m_requests;
    // Requests per packet id. An entry exists just while its count is above zero, and OnPackets
    // relies on that when it tests for presence.
    std::map<PID, int> m_users;
    std::map<PID, ts::SectionAssembler> m_assemblers;
    PID m_pid = 0; // the packet id of the sections being offered
    MapCall m_map = nullptr;
    void* m_mapContext = nullptr;
};

// A small object of its own reference count (the list and the stream are not pins or filters).
template <typename Interface> class CRefObject : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_ref; }
    STDMETHODIMP_(ULONG) Release() override {
        // Kept in a local, because m_ref is gone after the delete.
        const ULONG left = --m_ref;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == Iid()) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    virtual ~CRefObject() = default;

protected:
    virtual REFIID Iid() const = 0;

private:
    // Starts at 0, so whoever creates an object has to call AddRef before handing it out, as Fetch
    // and GetStreamOfSections do.
    std::atomic<ULONG> m_ref{0};
};

// A finished result that owns its bytes; it has no tie to the core or the filter and can outlive
// both.
class CSectionList final : public CRefObject<ISectionList> {
public:
    CSectionList(PID pid, TID tid, std::vector<Section> sections)
        : m_pid(pid), m_tid(tid), m_sections(std::move(sections)) {}
    // Nothing can be pending: the list is made after the wait has ended.
    STDMETHODIMP CancelPendingRequest() override { return S_OK; }
    STDMETHODIMP GetNumberOfSections(WORD* count) override {
        if (!count)
            return E_POINTER;
        *count = static_cast<WORD>(m_sections.size());
        return S_OK;
    }
    // Hands out a pointer into the list's own storage, valid while the caller holds the list. For
    // a table with numbered sections the index equals the section number.
    STDMETHODIMP GetSectionData(WORD index, DWORD* rawLength, PSECTION* section) override {
        if (!rawLength || !section)
            return E_POINTER;
        if (index >= m_sections.size())
            return MPEG2_E_OUT_OF_BOUNDS;
        *rawLength = static_cast<DWORD>(m_sections[index].size());
        *section = reinterpret_cast<PSECTION>(m_sections[index].data());
        return S_OK;
    }
    STDMETHODIMP GetProgramIdentifier(PID* pid) override {
        if (!pid)
            return E_POINTER;
        *pid = m_pid;
        return S_OK;
    }
    STDMETHODIMP GetTableIdentifier(TID* tid) override {
        if (!tid)
            return E_POINTER;
        *tid = m_tid;
        return S_OK;
    }

protected:
    REFIID Iid() const override { return IID_ISectionList; }

private:
    PID m_pid;
    TID m_tid;
    std::vector<Section> m_sections;
};

// Keeps the core and its request alive, so a stream can still be used or released after the filter
// is gone.
class CSectionStream final : public CRefObject<IMpeg2Stream> {
public:
    CSectionStream(std::shared_ptr<SectionsCore> core, std::shared_ptr<Request> request)
        : m_core(std::move(core)), m_request(std::move(request)) {}
    // Ends the collecting, and unmaps the packet id if this was its last user. Buffers still
    // waiting are dropped unfilled, and their event is not set for them.
    ~CSectionStream() override { m_core->Remove(m_request); }
    // Just the pointer is queued, so the structure and its data area must stay valid after this
    // returns.
    STDMETHODIMP SupplyDataBuffer(PMPEG_STREAM_BUFFER buffer) override {
        if (!buffer)
            return E_POINTER;
        if (!buffer->pDataBuffer || buffer->dwDataBufferSize == 0)
            return E_INVALIDARG;
        return m_core->Supply(m_request, buffer);
    }

protected:
    REFIID Iid() const override { return IID_IMpeg2Stream; }

private:
    std::shared_ptr<SectionsCore> m_core;
    std::shared_ptr<Request> m_request;
};

class CSectionsFilter;

class CSectionsInputPin final : public CBaseInputPin {
public:
    CSectionsInputPin(CSectionsFilter* filter, CCritSec* lock, HRESULT* result);
    // Looks at the major type alone; the subtype offered by GetMediaType is not demanded.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_MPEG2_SECTIONS ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_MPEG2_SECTIONS);
        mt->SetSubtype(&MEDIASUBTYPE_MPEG2DATA);
        return S_OK;
    }
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndFlush() override;

private:
    // The owning filter, of which this pin is a member, so no reference is held.
    CSectionsFilter* m_sections;
};

class CSectionsFilter final : public CBaseFilter, public IMpeg2Data {
public:
    CSectionsFilter()
        : CBaseFilter("CSectionsFilter", nullptr, &m_filterLock, CLSID_Mpeg2SectionsAndTables),
          m_core(std::make_shared<SectionsCore>()), m_input(this, &m_filterLock, &m_hr) {
        // The core keeps a bare pointer to this filter, which is why the destructor has to take it
        // back.
        m_core->SetMapper(&CSectionsFilter::MapCall, this);
    }
    ~CSectionsFilter() override {
        // Streams handed out may outlive the filter: they stop mapping through it.
        m_core->SetMapper(nullptr, nullptr);
        // Streams that live on leave their ids in m_wanted; this unmaps them upstream and releases
        // the map.
        Disconnected();
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IMpeg2Data)
            return GetInterface(static_cast<IMpeg2Data*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_input : nullptr; }

    STDMETHODIMP GetSection(PID pid, TID tid, PMPEG2_FILTER filter, DWORD timeout,
                            ISectionList** list) override {
        return Fetch(Request::Kind::Section, pid, tid, filter, timeout, list);
    }
    STDMETHODIMP GetTable(PID pid, TID tid, PMPEG2_FILTER filter, DWORD timeout,
                          ISectionList** list) override {
        return Fetch(Request::Kind::Table, pid, tid, filter, timeout, list);
    }
    // Returns without waiting. From Add on, matching sections are collected, and those that come
    // before the first buffer go to the backlog.
    STDMETHODIMP GetStreamOfSections(PID pid, TID tid, PMPEG2_FILTER filter, HANDLE dataReady,
                                     IMpeg2Stream** stream) override {
        if (!stream)
            return E_POINTER;
        *stream = nullptr;
        std::shared_ptr<Request> request;
        const HRESULT hr = MakeRequest(Request::Kind::Stream, pid, tid, filter, &request);
        if (FAILED(hr))
            return hr;
        if (!dataReady)
            return E_INVALIDARG;
        // Set before Add, because after it the streaming thread may read the request.
        request->event = dataReady;
        m_core->Add(request);
        *stream = new CSectionStream(m_core, request);
        (*stream)->AddRef();
        return S_OK;
    }

    // The upstream pin's PID map while connected (with a reference).
    void Connected(IPin* pin) {
        // An upstream pin without this interface is accepted too; then nothing is mapped and the
        // filter works with whatever packets arrive.
        IMPEG2PIDMap* map = nullptr;
        if (FAILED(pin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&map))))
            map = nullptr;
        std::lock_guard<std::mutex> lock(m_mapLock);
        if (m_upstream)
            m_upstream->Release();
        m_upstream = map;
        // Requests made before the connection get their ids now.
        for (const auto& [pid, users] : m_wanted)
            if (users > 0 && m_upstream)
                MapOn(m_upstream, pid);
    }
    // The ids are unmapped upstream but stay in m_wanted, so a later connection maps them again.
    // Without a connection this does nothing, so a second call does no harm.
    void Disconnected() {
        std::lock_guard<std::mutex> lock(m_mapLock);
        if (m_upstream) {
            for (const auto& [pid, users] : m_wanted) {
                ULONG id = pid;
                if (users > 0)
                    m_upstream->UnmapPID(1, &id);
            }
            m_upstream->Release();
            m_upstream = nullptr;
        }
    }
    SectionsCore& Core() { return *m_core; }

private:
    static void MapOn(IMPEG2PIDMap* map, PID pid) {
        // MapPID takes an array of ULONG, so the narrower id is widened into a local first.
        ULONG id = pid;
        map->MapPID(1, &id, MEDIA_TRANSPORT_PACKET);
    }
    // The core calls this for the first and the last user of an id, so 1 is enough as a count
    // here. The id is noted even while unconnected, for Connected to map later.
    static void MapCall(void* context, PID pid, bool map) {
        auto* self = static_cast<CSectionsFilter*>(context);
        std::lock_guard<std::mutex> lock(self->m_mapLock);
        if (map)
            self->m_wanted[pid] = 1;
        else
            self->m_wanted.erase(pid);
        if (!self->m_upstream)
            return;
        ULONG id = pid;
        if (map)
            MapOn(self->m_upstream, pid);
        else
            self->m_upstream->UnmapPID(1, &id);
    }

    HRESULT MakeRequest(Request::Kind kind, PID pid, TID tid, PMPEG2_FILTER filter,
                        std::shared_ptr<Request>* out) {
        // Checked before the core sees the request, so a bad id is neither counted nor mapped.
        if (pid >= ts::kPidCount)
            return E_INVALIDARG;
        if (FAILED(ts::CheckFilter(filter)))
            return E_INVALIDARG;
        auto request = std::make_shared<Request>();
        request->kind = kind;
        request->pid = pid;
        request->tid = tid;
        if (filter) {
            request->filtered = true;
            request->filter = *filter;
        }
        *out = std::move(request);
        return S_OK;
    }

    // Blocks the calling thread: the request is listed, the streaming thread fills it in, and Wait
    // returns when it is done or the time is up.
    HRESULT Fetch(Request::Kind kind, PID pid, TID tid, PMPEG2_FILTER filter, DWORD timeout,
                  ISectionList** list) {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        std::shared_ptr<Request> request;
        HRESULT hr = MakeRequest(kind, pid, tid, filter, &request);
        if (FAILED(hr))
            return hr;
        m_core->Add(request);
        const bool found = m_core->Wait(request, timeout, [this] { return NowMs(); });
        // Taken out on success and on time-out alike. After this the streaming thread can no
        // longer reach the request, so its sections can be moved out without the lock.
        m_core->Remove(request);
        if (!found)
            return MPEG2_E_SECTION_NOT_FOUND;
        *list = new CSectionList(pid, tid, std::move(request->sections));
        (*list)->AddRef();
        return S_OK;
    }

    // The graph's clock in milliseconds.
    ULONGLONG NowMs() {
        IReferenceClock* clock = nullptr;
        {
            // Held just long enough to take a reference; GetTime then runs without the filter's
            // lock, and the clock cannot vanish if it is replaced meanwhile.
            CAutoLock lock(&m_filterLock);
            clock = m_clock;
            if (clock)
                clock->AddRef();
        }
        if (clock) {
            REFERENCE_TIME now = 0;
            // Reference time counts units of 100 ns, so 10000 of them make a millisecond. A clock
            // that fails leads to the tick count below.
            const HRESULT hr = clock->GetTime(&now);
            clock->Release();
            if (SUCCEEDED(hr))
                return static_cast<ULONGLONG>(now / 10000);
        }
        return GetTickCount64();
    }

    CCritSec m_filterLock;
    HRESULT m_hr = S_OK;
    // Shared with the streams handed out, so it may outlast the filter.
    std::shared_ptr<SectionsCore> m_core;
    CSectionsInputPin m_input;
    std::mutex m_mapLock;
    IMPEG2PIDMap* m_upstream = nullptr; // under m_mapLock
    std::map<PID, int> m_wanted;        // the ids requests ask for, under m_mapLock
};

CSectionsInputPin::CSectionsInputPin(CSectionsFilter* filter, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("CSectionsInputPin", filter, lock, result, u"In"), m_sections(filter) {}

HRESULT CSectionsInputPin::CompleteConnect(IPin* pin) {
    const HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    // Ids are mapped once the base class has accepted the connection, so a refused one leaves no
    // mapping behind.
    if (SUCCEEDED(hr))
        m_sections->Connected(pin);
    return hr;
}

HRESULT CSectionsInputPin::BreakConnect() {
    // The ids are unmapped while the connection still stands. The restart then keeps the start of
    // a section from the old source from being joined to data from the next.
    m_sections->Disconnected();
    m_sections->Core().Restart();
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP CSectionsInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Any other code ends the call, S_FALSE included, although that is a success code.
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    // The length in use, not the buffer's size; an empty sample is accepted and does nothing.
    const LONG n = sample->GetActualDataLength();
    if (n > 0)
        m_sections->Core().OnPackets(data, static_cast<size_t>(n));
    return S_OK;
}

STDMETHODIMP CSectionsInputPin::EndFlush() {
    // What follows a flush does not continue what came before, so half-built sections are dropped.
    m_sections->Core().Restart();
    return CBaseInputPin::EndFlush();
}

} // namespace

// None of the arguments is used, and the new filter is returned without a reference being added
// here.
CUnknown* MakeSectionsFilter(IUnknown*, const void*, HRESULT*) {
    return new CSectionsFilter;
}

} // namespace dshow
