// The program-stream demultiplexer: PES packets of the mapped stream ids out of a pushed MPEG
// program stream, one sample each on the stream's output.
#include "dshow/ProgramStreamDemux.h"
#include "dshow/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dshow {

namespace {

bool StartCodeAt(const BYTE* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1;
}

// Joins the 33-bit time from five bytes, leaving out the marker bits in the first, third and
// fifth. The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, which is one second at 90 kHz.
long long ReadPts(const BYTE* p) {
    return (static_cast<long long>(p[0] & 0x0E) << 29) | (static_cast<long long>(p[1]) << 22) |
           (static_cast<long long>(p[2] & 0xFE) << 14) | (static_cast<long long>(p[3]) << 7) |
           (static_cast<long long>(p[4]) >> 1);
}

} // namespace

// Takes input cut at arbitrary places. It fills the buffer, lets Step use up all whole units, and
// keeps the unfinished tail for the next round or the next call.
void ProgramStreamParser::Push(const BYTE* data, size_t size) {
    while (size > 0) {
        const size_t take = std::min(size, kCapacity - m_size);
        std::memcpy(m_buffer + m_size, data, take);
        m_size += take;
        data += take;
        size -= take;
        size_t at = 0;
        while (Step(&at)) {
        }
        // What was not used moves to the front; a buffer full of nothing usable starts again.
        if (at == 0 && m_size == kCapacity)
            at = m_size - 3;
        // The tail is moved down so that a unit cut by the end of the data becomes contiguous. In
        // the full-buffer case the last three bytes stay, since they may begin a start code;
        // without that move no room would be left, take would be 0 and the outer loop would never
        // end.
        std::memmove(m_buffer, m_buffer + at, m_size - at);
        m_size -= at;
    }
}

// Handles one unit at *at and moves *at past it. False means that more data is needed, with *at
// left on the start of the unfinished unit, so Push keeps it and the next call reads it again from
// its beginning.
bool ProgramStreamParser::Step(size_t* at) {
    size_t i = *at;
    // The next start code.
    while (i + 3 < m_size && !StartCodeAt(m_buffer + i))
        ++i;
    *at = i;
    // Also reached when no start code was found: i then stands three bytes before the end, so a
    // code split between two pushes isn't lost.
    if (i + 4 > m_size)
        return false;
    const BYTE code = m_buffer[i + 3];
    if (code == 0xBA) { // pack header: MPEG-2's 14 bytes and its stuffing, or MPEG-1's 12
        if (i + 14 > m_size)
            return false;
        // The top two bits after the code tell the versions apart: 01 is MPEG-2, whose low three
        // bits of byte 13 count the stuffing. A value of 3 there makes 17 bytes.
        const size_t length = (m_buffer[i + 4] & 0xC0) == 0x40 ? 14 + (m_buffer[i + 13] & 0x07) : 12;
        if (i + length > m_size)
            return false;
        *at = i + length;
        return true;
    }
    if (code == 0xB9) { // end of the program stream
        *at = i + 4;
        return true;
    }
    // Moves on by a single byte, so the search resumes inside what follows.
    if (code < 0xBB) { // not a system start code here: look on
        *at = i + 1;
        return true;
    }
    if (i + 6 > m_size)
        return false;
    // The 16-bit length counts the bytes after the first six. 07 E4 is 2020, so the whole packet
    // is 2026 bytes.
    const size_t length = 6 + (size_t(m_buffer[i + 4]) << 8 | m_buffer[i + 5]);
    if (i + length > m_size)
        return false;
    *at = i + length;
    // Packets of other streams are stepped over whole, so bytes in them that look like a start
    // code aren't taken for one.
    if (!m_wanted[code])
        return true;
    const BYTE* p = m_buffer + i;
    // -1 stands for a packet without a time, since 0 is a valid PTS.
    long long pts = -1;
    size_t header = 6;
    if ((p[6] & 0xC0) == 0x80) { // MPEG-2 PES header
        // A header that claims to reach past its packet drops the packet, but parsing goes on
        // behind it.
        if (length < 9 || 9 + size_t(p[8]) > length)
            return true;
        // The flag alone isn't enough: the five bytes of the time must fit in the declared header
        // data.
        if ((p[7] & 0x80) && p[8] >= 5)
            pts = ReadPts(p + 9);
        // The header data length skips optional fields that aren't read here. With 5 bytes of it,
        // the payload starts at 14.
        header = 9 + p[8];
    } else { // MPEG-1: stuffing, the buffer field, then the times
        while (header < length && p[header] == 0xFF)
            ++header;
        if (header + 2 <= length && (p[header] & 0xC0) == 0x40)
            header += 2;
        if (header + 5 <= length && (p[header] & 0xE0) == 0x20) {
            pts = ReadPts(p + header);
            // Bit 0x10 says that a DTS follows the PTS, five bytes each. The DTS is skipped and
            // not used.
            header += (p[header] & 0x10) ? 10 : 5;
        } else if (header < length) {
            ++header; // 0x0F: no times
        }
    }
    // A packet with no payload gives no call. The payload points into m_buffer, which Push
    // overwrites later, so the sink must copy what it wants to keep.
    if (header < length)
        m_sink(m_context, code, p + header, length - header, pts);
    return true;
}

namespace {

class CPsDemux;

// Offers exactly one media type, the one given for its stream id, and copies each payload into a
// sample of its own.
class CPsOutputPin final : public CBaseOutputPin {
public:
    CPsOutputPin(CBaseFilter* demux, CCritSec* lock, HRESULT* result, LPCWSTR name, BYTE id,
                 const CMediaType& mt)
        : CBaseOutputPin("CPsOutputPin", demux, lock, result, name), m_id(id), m_type(mt) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        // Only the major type and subtype are compared; the format block may differ.
        return mt->majortype == m_type.majortype && mt->subtype == m_type.subtype ? S_OK
                                                                                  : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = std::max<LONG>(request->cBuffers, 32);
        // A payload can't exceed 65535 bytes, the most the 16-bit length can say, so this size
        // holds one whole. Send would cut off whatever didn't fit.
        request->cbBuffer = std::max<LONG>(request->cbBuffer, 65536 + 16);
        if (request->cbAlign < 1)
            request->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(request, &actual);
    }
    // An output left unconnected doesn't stop the filter from starting.
    HRESULT Active() override { return IsConnected() ? CBaseOutputPin::Active() : S_OK; }
    HRESULT Inactive() override { return IsConnected() ? CBaseOutputPin::Inactive() : S_OK; }
    BYTE Id() const { return m_id; }
    // One PES payload; its time from the stream's first PTS.
    void Send(const BYTE* payload, size_t size, long long pts, long long firstPts) {
        if (!IsConnected() || !m_allocator)
            return;
        IMediaSample* out = nullptr;
        if (FAILED(GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out)
            return;
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        const LONG n = std::min<LONG>(LONG(size), out->GetSize());
        std::memcpy(dst, payload, size_t(n));
        out->SetActualDataLength(n);
        if (pts >= 0 && firstPts >= 0) {
            // From 90 kHz to units of 100 ns is a factor of 10000000 / 90000 = 1000 / 9.
            // Multiplying first keeps the precision: 3600 ticks become 400000, or 40 ms.
            REFERENCE_TIME start = (pts - firstPts) * 1000 / 9;
            // The real duration isn't known here, so the stop time is only the smallest one after
            // the start.
            REFERENCE_TIME stop = start + 1;
            out->SetTime(&start, &stop);
            out->SetSyncPoint(TRUE);
        }
        Deliver(out);
        out->Release();
    }

private:
    BYTE m_id;
    CMediaType m_type;
};

class CPsInputPin final : public CBaseInputPin {
public:
    CPsInputPin(CPsDemux* demux, CCritSec* lock, HRESULT* result);
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CPsDemux* m_demux;
};

// The input pin pushes bytes into m_parser, which calls OnPacket for each wanted packet, which in
// turn sends it to the outputs with that id. All this runs inside Push, on the thread that
// delivered the input sample.
class CPsDemux final : public CBaseFilter {
public:
    CPsDemux()
        : CBaseFilter("CPsDemux", nullptr, &m_lockOwn, GUID_NULL), m_in(this, &m_lockOwn, &m_hr),
          m_parser(&CPsDemux::OnPacket, this) {}
    void AddOutput(const ProgramStreamOutput& o) {
        // Each name has its own heap object, so the pointer given to the pin stays good when
        // m_names grows.
        m_names.emplace_back(std::make_unique<std::u16string>(o.name));
        m_outputs.emplace_back(std::make_unique<CPsOutputPin>(
            this, &m_lockOwn, &m_hr, m_names.back()->c_str(), o.streamId, CMediaType(*o.type)));
        // Without this the parser would skip the stream's packets and the pin would stay silent.
        m_parser.Want(o.streamId);
    }
    int GetPinCount() override { return 1 + int(m_outputs.size()); }
    // Pin 0 is the input and output n is pin n + 1. An index out of range gives null.
    CBasePin* GetPin(int index) override {
        if (index == 0)
            return &m_in;
        return index > 0 && size_t(index) <= m_outputs.size() ? m_outputs[size_t(index - 1)].get() : nullptr;
    }
    STDMETHODIMP Stop() override {
        {
            std::lock_guard<std::mutex> hold(m_parseLock);
            // Half a packet and the old time origin must not carry over into the next run, which
            // may start elsewhere in the stream.
            m_parser.Reset();
            m_firstPts = -1;
        }
        return CBaseFilter::Stop();
    }
    void Push(const BYTE* data, size_t size) {
        std::lock_guard<std::mutex> hold(m_parseLock);
        m_parser.Push(data, size);
    }
    void EndAll() {
        for (auto& o : m_outputs)
            if (o->IsConnected())
                o->DeliverEndOfStream();
    }

private:
    static void OnPacket(void* context, BYTE id, const BYTE* payload, size_t size, long long pts) {
        auto* self = static_cast<CPsDemux*>(context);
        // The first PTS seen on any mapped stream becomes the origin for all of them, so sound and
        // picture keep their distance. If video starts at 90000 and audio at 93600, they begin at
        // 0 and 40 ms.
        if (pts >= 0 && self->m_firstPts < 0)
            self->m_firstPts = pts;
        // No break after a match: outputs mapped to the same id each get the packet.
        for (auto& o : self->m_outputs)
            if (o->Id() == id)
                o->Send(payload, size, pts, self->m_firstPts);
    }

    CCritSec m_lockOwn;
    // Declared before m_in, whose constructor is handed its address; the other way round, this
    // initializer would overwrite a result stored there.
    HRESULT m_hr = S_OK;
    CPsInputPin m_in;
    std::mutex m_parseLock; // the streaming thread parses; a stop resets
    std::vector<std::unique_ptr<std::u16string>> m_names;
    std::vector<std::unique_ptr<CPsOutputPin>> m_outputs;
    long long m_firstPts = -1;
    ProgramStreamParser m_parser; // last: its buffer is large
};

CPsInputPin::CPsInputPin(CPsDemux* demux, CCritSec* lock, HRESULT* result)
    : CBaseInputPin("CPsInputPin", demux, lock, result, u"MPEG-2 Stream"), m_demux(demux) {}

STDMETHODIMP CPsInputPin::Receive(IMediaSample* sample) {
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // Anything but S_OK, S_FALSE included, means that the sample isn't to be used, and the answer
    // goes back upstream as it is.
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG n = sample->GetActualDataLength();
    if (data && n > 0)
        m_demux->Push(data, size_t(n));
    return S_OK;
}

// Passes the end on to the connected outputs. A packet still incomplete in the parser isn't sent.
STDMETHODIMP CPsInputPin::EndOfStream() {
    m_demux->EndAll();
    return S_OK;
}

} // namespace

HRESULT MakeProgramStreamDemux(const ProgramStreamOutput* outputs, int count, IBaseFilter** filter) {
    if (!filter || (count > 0 && !outputs))
        return E_POINTER;
    *filter = nullptr;
    // A count of 0 is accepted and gives a filter with only its input.
    if (count < 0 || count > 8)
        return E_INVALIDARG;
    auto* demux = new CPsDemux;
    for (int i = 0; i < count; ++i) {
        if (!outputs[i].name || !outputs[i].type) {
            // Earlier entries may already have made their pins; these go with the filter, and
            // *filter stays null.
            delete demux;
            return E_POINTER;
        }
        demux->AddOutput(outputs[i]);
    }
    return QueryNewObject(demux, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

} // namespace dshow
