// Transport streams in the graph: packets found in any chunking and after lost sync, sections
// put together across packets, the request filter, and the graph of file source, demultiplexer
// and sections filter over a mux made by ffmpeg (beside ffprobe and ffmpeg's own demuxer) and
// over hand-made sections (streams of sections, tables, time-outs on the graph clock).
#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/TransportStream.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "mpeg2data.h"
#include "win32/handles.h"
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
namespace ts = dshow::ts;

// Holds one COM reference and releases it when it goes out of scope. It must not be copied, as
// both copies would release the same reference, and it should be filled once, since out() does not
// release a pointer already held.
template <typename T> struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p)
            p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

// A long-syntax section with its CRC_32.
Bytes LongSection(BYTE tid, WORD extension, int version, BYTE number, BYTE last, bool current,
                  const Bytes& body) {
    // Bytes 1 and 2 stay zero until the body is in and the length is known.
    Bytes s = {tid,
               0,
               0,
               BYTE(extension >> 8),
               BYTE(extension),
               BYTE(0xC0 | (version << 1) | (current ? 1 : 0)),
               number,
               last};
    s.insert(s.end(), body.begin(), body.end());
    // section_length counts what follows the length field, including the four CRC bytes not yet
    // appended. A body of 4 bytes makes s 12 bytes long here, so the length is 13 and the finished
    // section has 16 bytes.
    const size_t length = s.size() - 3 + 4;
    // The low four bits take the top of the 12-bit length and 0xB0 sets the long-syntax bit and
    // the reserved ones. A body of 300 bytes has length 309, 0x135, stored as 0xB1 0x35.
    s[1] = BYTE(0xB0 | (length >> 8));
    s[2] = BYTE(length);
    // The CRC covers the length bytes, so it must be computed after they are written. It is
    // appended with the highest byte first.
    const uint32_t crc = ts::Crc32(s.data(), s.size());
    for (int k = 3; k >= 0; --k)
        s.push_back(BYTE(crc >> (8 * k)));
    return s;
}

// 0x70 leaves the syntax bit clear: no extension, version or section numbers follow, and no CRC is
// added. The length is therefore the body's size alone. It must stay below 4096 to fit in 12 bits.
Bytes ShortSection(BYTE tid, const Bytes& body) {
    Bytes s = {tid, BYTE(0x70 | (body.size() >> 8)), BYTE(body.size())};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// Packets of one id carrying the sections one after another, each from a new packet.
struct Muxer {
    // One counter per packet id, starting at 0 when the id is first used. It carries on through
    // later Sections calls, so consecutive sections of an id show no gap.
    std::map<int, int> continuity;
    Bytes out;
    void Packet(int pid, bool start, const BYTE* data, size_t size, bool pointer) {
        // Sync byte, start flag with the upper bits of the id, its lower byte, then payload-only
        // with the 4-bit counter. Id 0x105 with a start gives 0x41 0x05.
        Bytes p = {0x47, BYTE((start ? 0x40 : 0) | (pid >> 8)), BYTE(pid),
                   BYTE(0x10 | (continuity[pid]++ & 15))};
        // A pointer_field of 0 says that a section begins in the very next byte.
        if (pointer)
            p.push_back(0);
        p.insert(p.end(), data, data + size);
        // Pads with stuffing bytes. It would also cut off data that did not fit, so the caller has
        // to keep within 183 bytes with a pointer and 184 without.
        p.resize(ts::kPacketSize, 0xFF);
        out.insert(out.end(), p.begin(), p.end());
    }
    void Sections(int pid, const std::vector<Bytes>& sections) {
        for (const Bytes& s : sections) {
            size_t at = 0;
            bool first = true;
            while (at < s.size()) {
                // 188 bytes less the 4-byte header leave 184, and the pointer takes one more in
                // the first packet. A section of 412 bytes is carried as 183, 184 and 45.
                const size_t room = first ? 183 : 184;
                const size_t n = std::min(room, s.size() - at);
                Packet(pid, first, s.data() + at, n, first);
                at += n;
                first = false;
            }
        }
    }
};

std::vector<Bytes> Assemble(const Bytes& stream, int pid) {
    std::vector<Bytes> got;
    ts::SectionAssembler assembler;
    ts::PacketSplitter splitter;
    // Other ids are dropped before the assembler, which follows the continuity of a single id.
    // Packets of a second one would look like gaps.
    auto take = [&](const BYTE* packet) {
        ts::PacketFields f;
        if (ts::ReadPacket(packet, &f) && int(f.pid) == pid)
            assembler.Push(
                f,
                [](void* c, const BYTE* s, size_t n) {
                    // The lambda captures nothing and reaches the result through the context
                    // pointer. The bytes are copied at once, so the result does not depend on the
                    // assembler's buffer.
                    static_cast<std::vector<Bytes>*>(c)->emplace_back(s, s + n);
                },
                &got);
    };
    splitter.Feed(stream.data(), stream.size(), take);
    // Must follow the last Feed: whatever complete packet the splitter still holds back is
    // delivered now, with the same callback.
    splitter.Finish(take);
    return got;
}

TEST(TsSections, CrcIsTheMpegOne) {
    const char* check = "123456789";
    // The nine digits are the customary check input for CRCs. 0x0376E6E7 belongs to the MPEG-2
    // variant, with neither reflection nor final inversion; the zlib kind of CRC-32 would give
    // 0xCBF43926.
    EXPECT_EQ(ts::Crc32(reinterpret_cast<const BYTE*>(check), 9), 0x0376E6E7u);
    Bytes pat = LongSection(0, 1, 0, 0, 0, true, {0, 1, 0xE1, 0});
    EXPECT_TRUE(ts::SectionCrcOk(pat.data(), pat.size()));
    // Byte 9 is the second byte of the body, after the 8-byte header. One flipped bit turns
    // programme number 1 into 0 and has to break the check.
    pat[9] ^= 0x01;
    EXPECT_FALSE(ts::SectionCrcOk(pat.data(), pat.size()));
}

// Sections over packets as multiplexers lay them out, and what a lost or repeated packet does.
TEST(TsSections, AssemblesSectionsAcrossPacketLayouts) {
    const Bytes big = LongSection(0x42, 7, 1, 0, 0, true, Bytes(400, 0x5A)); // three packets
    // With 8 header and 4 CRC bytes, a is 32 bytes long and b 212.
    const Bytes a = LongSection(0x02, 1, 0, 0, 0, true, Bytes(20, 0x11));
    const Bytes b = LongSection(0x02, 2, 0, 0, 0, true, Bytes(200, 0x22));
    // Unlike Muxer::Packet this adds no pointer_field, so a payload with the start flag has to
    // bring its own as the first byte. The counter is also given by the caller, which lets a case
    // choose its continuity.
    auto packet = [](int cc, bool start, Bytes payload) {
        Bytes p = {0x47, BYTE(start ? 0x40 : 0), 0x30, BYTE(0x10 | cc)};
        p.insert(p.end(), payload.begin(), payload.end());
        p.resize(ts::kPacketSize, 0xFF);
        return p;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& x : parts)
            all.insert(all.end(), x.begin(), x.end());
        return all;
    };
    Muxer spread;
    spread.Sections(0x30, {big});
    // The second of the three packets, used below for the repetition.
    Bytes bigSecond(spread.out.begin() + 188, spread.out.begin() + 376);
    // Two sections in one packet, then the second's tail ending before the next section's
    // pointed start.
    const size_t head = 183 - a.size(); // b's start fills the first packet
    // After the pointer and the 32 bytes of a, 151 bytes are left in the first packet. The
    // remaining 61 of b go into the next one.
    Bytes headOfB(b.begin(), b.begin() + long(head)), tailOfB(b.begin() + long(head), b.end());
    // The second packet's pointer is 61: the bytes before the pointed position finish b, and a new
    // section starts right after them.
    const Bytes split = cat({packet(0, true, cat({{0}, a, headOfB})),
                             packet(1, true, cat({{BYTE(tailOfB.size())}, tailOfB, a}))});
    Bytes lost = spread.out;
    // The counter then jumps from 0 to 2. Joining the outer packets would give a section with 184
    // bytes missing, so nothing may come out.
    lost.erase(lost.begin() + 188, lost.begin() + 376); // the middle packet is gone
    // The copy has the same counter as the packet before it. Appending it would put its 184 bytes
    // into the section twice.
    Bytes repeated = cat({Bytes(spread.out.begin(), spread.out.begin() + 376), bigSecond,
                          Bytes(spread.out.begin() + 376, spread.out.end())});
    // With the 3 bytes in front of the counted part this claims 4098 bytes.
    Bytes tooLong = packet(0, true, {0, 0x42, 0xBF, 0xFF, 1, 2, 3}); // section_length 4095
    // Only 183 bytes follow the pointer, so position 200 is outside the packet.
    Bytes pointerPast = packet(0, true, {200});
    // 0xFF where a table id is due means that the rest of the packet is stuffing, so the second a
    // must not be found.
    Bytes afterStuffing = packet(0, true, cat({{0}, a, {0xFF, 0xFF}, a}));
    const struct {
        const char* name;
        Bytes stream;
        std::vector<Bytes> expected;
    } cases[] = {
        {"one section over three packets", spread.out, {big}},
        {"two sections in one packet", packet(0, true, cat({{0}, a, a})), {a, a}},
        {"a section ending before the pointed start", split, {a, b, a}},
        {"a lost packet drops its section", lost, {}},
        {"a repeated packet changes nothing", repeated, {big}},
        {"a length past 4096 bytes", tooLong, {}},
        {"a pointer past the packet", pointerPast, {}},
        {"stuffing ends the packet", afterStuffing, {a}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Assemble(c.stream, 0x30), c.expected) << c.name;
}

TEST(TsPackets, SplitterFindsPacketsInAnyChunkingAndAfterLostSync) {
    Muxer mux;
    // Each section is 22 bytes long and fills one packet, so the order of the ids shows which
    // packets got through.
    for (int i = 0; i < 6; ++i)
        mux.Sections(0x100 + i, {LongSection(0x02, WORD(i), 0, 0, 0, true, Bytes(10, BYTE(i)))});
    auto pidsOf = [](const Bytes& stream, size_t chunk, uint64_t* losses) {
        std::vector<int> pids;
        ts::PacketSplitter splitter;
        // The mask removes the flags above the 13-bit id: 0x41 0x02 gives 0x102.
        auto take = [&](const BYTE* p) { pids.push_back(((p[1] & 0x1F) << 8) | p[2]); };
        for (size_t at = 0; at < stream.size(); at += chunk)
            splitter.Feed(stream.data() + at, std::min(chunk, stream.size() - at), take);
        splitter.Finish(take);
        *losses = splitter.SyncLosses();
        return pids;
    };
    const std::vector<int> all = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105};
    // Pieces below, at and just above the packet size shift the cuts through the packets. The six
    // packets take 1128 bytes, so 5000 passes them in one call.
    for (size_t chunk : {size_t(1), size_t(7), size_t(187), size_t(188), size_t(189), size_t(5000)}) {
        uint64_t losses = 0;
        EXPECT_EQ(pidsOf(mux.out, chunk, &losses), all) << chunk;
        EXPECT_EQ(losses, 0u) << chunk;
    }
    // Bytes lost in the middle of the third packet, and junk before the first: the packets
    // around them come through.
    Bytes broken = {0x12, 0x47, 0x00};
    // The junk in front contains a 0x47 with no second one 188 bytes later, so a lone sync byte
    // must not be taken for a packet. Then come two whole packets and the first 50 bytes of the
    // third.
    broken.insert(broken.end(), mux.out.begin(), mux.out.begin() + 2 * 188 + 50);
    // The stream resumes with the fourth packet, which leaves 0x102 as the one id missing from the
    // expected list.
    broken.insert(broken.end(), mux.out.begin() + 3 * 188, mux.out.end());
    for (size_t chunk : {size_t(1), size_t(100), size_t(5000)}) {
        uint64_t losses = 0;
        EXPECT_EQ(pidsOf(broken, chunk, &losses), (std::vector<int>{0x100, 0x101, 0x103, 0x104, 0x105}))
            << chunk;
        // A lower bound, as the junk and the gap may each be counted.
        EXPECT_GE(losses, 1u) << chunk;
    }
}

TEST(TsSections, RequestFilterTakesWhatItNames) {
    // Extension 0x1234, version 5, section 3 of a table whose last section is 7, current. The
    // filters below name these values one at a time.
    const Bytes eit = LongSection(0x4E, 0x1234, 5, 3, 7, true, {0xAB, 0xCD, 0x00, 0x01});
    const Bytes next = LongSection(0x4E, 0x1234, 6, 0, 0, false, {0xAB, 0xCD});
    const Bytes tdt = ShortSection(0x70, {0xC0, 0x79, 0x12, 0x45, 0x00});
    // A zeroed filter with a version and size that CheckFilter accepts. With no fSpecify flag set
    // it restricts nothing beyond the table id.
    auto filter = [] {
        MPEG2_FILTER f{};
        f.bVersionNumber = 1;
        f.wFilterSize = MPEG2_FILTER_VERSION_1_SIZE;
        return f;
    };
    MPEG2_FILTER ext = filter(), otherExt = filter(), version = filter(), number = filter(),
                 wantNext = filter(), raw = filter(), rawMiss = filter();
    ext.fSpecifyTableIdExtension = TRUE;
    ext.TableIdExtension = 0x1234;
    // Copied so that the two filters differ in the extension's value alone.
    otherExt = ext;
    otherExt.TableIdExtension = 0x1235;
    version.fSpecifyVersion = TRUE;
    version.Version = 5;
    number.fSpecifySectionNumber = TRUE;
    number.SectionNumber = 3;
    // Both flags are needed to ask for tables not yet in force. With no filter at all, the section
    // marked as next is refused.
    wantNext.fSpecifyCurrentNext = TRUE;
    wantNext.fNext = TRUE;
    raw.fUseRawFilteringBits = TRUE;
    // Index 5 of the mask tests byte 8 of the section, three further on. Bits set in the mask are
    // the ones compared.
    raw.Mask[5] = 0xFF; // byte 8: the body's first byte
    raw.Filter[5] = 0xAB;
    rawMiss = raw;
    // 0xAC differs from the section's 0xAB in the lowest three bits.
    rawMiss.Filter[5] = 0xAC;
    // The last case holds because a short section has no extension field: a filter that names one
    // cannot match it, whatever its bytes are.
    const struct {
        const char* name;
        const Bytes* section;
        TID tid;
        const MPEG2_FILTER* filter;
        bool match;
    } cases[] = {
        {"table id only", &eit, 0x4E, nullptr, true},
        {"another table id", &eit, 0x4F, nullptr, false},
        {"its service", &eit, 0x4E, &ext, true},
        {"another service", &eit, 0x4E, &otherExt, false},
        {"its version", &eit, 0x4E, &version, true},
        {"its section number", &eit, 0x4E, &number, true},
        {"a next table unasked", &next, 0x4E, nullptr, false},
        {"a next table asked", &next, 0x4E, &wantNext, true},
        {"a current table when next is asked", &eit, 0x4E, &wantNext, false},
        {"raw bits", &eit, 0x4E, &raw, true},
        {"raw bits that differ", &eit, 0x4E, &rawMiss, false},
        {"short syntax", &tdt, 0x70, nullptr, true},
        {"short syntax with a named field", &tdt, 0x70, &ext, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ts::SectionMatches(c.section->data(), c.section->size(), c.tid, c.filter), c.match)
            << c.name;
    // The checks that follow spoil one field at a time, first the version and then the size,
    // starting from an acceptable filter.
    MPEG2_FILTER old = filter();
    old.bVersionNumber = 2;
    EXPECT_EQ(ts::CheckFilter(&old), E_INVALIDARG);
    old = filter();
    old.wFilterSize = 100;
    EXPECT_EQ(ts::CheckFilter(&old), E_INVALIDARG);
}

// ---------------------------------------------------------------------------------------------
// The graph.

// A renderer that keeps every sample's bytes.
class CollectSink;
class CollectPin final : public CBaseInputPin {
public:
    CollectPin(CollectSink* sink, CCritSec* lock, HRESULT* hr);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    // Proposes a plain stream type at position 0 and then ends the list. CheckMediaType takes
    // whatever type the demultiplexer offers.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_Stream);
        return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    // Not counted as a reference: the pin is a member of the sink and cannot outlive it.
    CollectSink* m_sink;
};

// The graph's streaming thread fills the vectors under the mutex while the test thread waits in
// WaitEnd. After the end of the stream nothing more is appended, and the tests then read the
// vectors without the lock.
class CollectSink final : public CBaseFilter {
public:
    CollectSink()
        : CBaseFilter("CollectSink", nullptr, &m_lockOwn, GUID_NULL), m_pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    // Adds no reference, as is the rule for GetPin in the base classes, so Collect passes the
    // result on without releasing it.
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    bool WaitEnd() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a stream that ended before the wait began as well as spurious
        // wake-ups. The result is false if 30 seconds pass without an end.
        return changed.wait_for(lock, std::chrono::seconds(30), [this] { return ended; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> samples;
    // Runs parallel to samples, like starts: entry k of each belongs to the same sample.
    std::vector<bool> timed;
    std::vector<bool> starts; // sync points: a sample that starts a unit
    bool ended = false;

private:
    // The lock and the result must be declared before the pin, whose constructor receives pointers
    // to both.
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    CollectPin m_pin;
};

CollectPin::CollectPin(CollectSink* sink, CCritSec* lock, HRESULT* hr)
    : CBaseInputPin("CollectPin", sink, lock, hr, u"In"), m_sink(sink) {}

STDMETHODIMP CollectPin::Receive(IMediaSample* sample) {
    // The base class checks the state first. Anything but S_OK, such as S_FALSE while flushing,
    // goes back to the caller and the sample is not recorded.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME a = 0, b = 0;
    std::lock_guard<std::mutex> lock(m_sink->mutex);
    // The bytes are copied because the buffer can be refilled once the sample has gone back to its
    // allocator.
    m_sink->samples.emplace_back(data, data + sample->GetActualDataLength());
    // GetTime fails for a sample without a time stamp, which is recorded as false.
    m_sink->timed.push_back(SUCCEEDED(sample->GetTime(&a, &b)));
    // Compared with S_OK because the answer no is S_FALSE, which SUCCEEDED would take for yes.
    m_sink->starts.push_back(sample->IsSyncPoint() == S_OK);
    return S_OK;
}

STDMETHODIMP CollectPin::EndOfStream() {
    // The flag is set under the mutex, so a waiter cannot miss it between testing the predicate
    // and going to sleep.
    std::lock_guard<std::mutex> lock(m_sink->mutex);
    m_sink->ended = true;
    m_sink->changed.notify_all();
    return S_OK;
}

// Widens byte by byte, which is right for ASCII names alone.
std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// SetUp puts the source, the demultiplexer and the sections filter into a graph without connecting
// them. A test then calls Open or pushes data itself, adds sinks with Collect, starts its requests
// and calls Run last. Pins can be created only while the graph is stopped, so Collect has to come
// before Run.
class TsGraph : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.out()),
                  S_OK);
        ASSERT_EQ(
            CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.out()),
            S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   demux.out()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Mpeg2SectionsAndTables, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, sections.out()),
                  S_OK);
        ASSERT_EQ(graph.p->AddFilter(source.p, u"Source"), S_OK);
        ASSERT_EQ(graph.p->AddFilter(demux.p, u"Demux"), S_OK);
        ASSERT_EQ(graph.p->AddFilter(sections.p, u"Mpeg2 Sections and Tables"), S_OK);
        ASSERT_EQ(demux.p->QueryInterface(IID_IMpeg2Demultiplexer, demuxer.out()), S_OK);
        ASSERT_EQ(sections.p->QueryInterface(IID_IMpeg2Data, data.out()), S_OK);
        ASSERT_EQ(graph.p->QueryInterface(IID_IMediaControl, control.out()), S_OK);
    }
    void TearDown() override {
        // The graph must stop before the members are released, as its threads may still be
        // delivering into the sinks. The pointer is null if SetUp failed early.
        if (control.p)
            control.p->Stop();
        // The manual tick count applies to the process and would otherwise carry over into the
        // next test.
        win32::SetManualTickCount(false);
    }
    // The file source with the file, connected to the demultiplexer, and a pin without a type
    // to the sections filter.
    void Open(const std::string& path) {
        Ref<IFileSourceFilter> load;
        ASSERT_EQ(source.p->QueryInterface(IID_IFileSourceFilter, load.out()), S_OK);
        const std::u16string wide = Wide(path);
        ASSERT_EQ(load.p->Load(wide.c_str(), nullptr), S_OK);
        IPin* out = dshow::FindPinOf(source.p, PINDIR_OUTPUT, false);
        IPin* in = dshow::FindPinOf(demux.p, PINDIR_INPUT, false);
        ASSERT_TRUE(out && in);
        ASSERT_EQ(graph.p->ConnectDirect(out, in, nullptr), S_OK);
        // FindPinOf hands over a reference of its own; the connection keeps the pins alive
        // afterwards.
        out->Release();
        in->Release();
        // Created without a media type and without a map. The sections filter maps the ids on it
        // as requests come in, and the pin is kept for WaitMapped to look at.
        ASSERT_EQ(demuxer.p->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"Pin5"), &sectionsPin.p), S_OK);
        IPin* sin = dshow::FindPinOf(sections.p, PINDIR_INPUT, false);
        ASSERT_EQ(graph.p->ConnectDirect(sectionsPin.p, sin, nullptr), S_OK);
        sin->Release();
    }
    // A new output pin to a new collecting sink, with pids mapped as content.
    CollectSink* Collect(const char16_t* name, std::vector<ULONG> pids, MEDIA_SAMPLE_CONTENT content) {
        auto* sink = new CollectSink;
        // Keeps the sink readable independently of the graph; the fixture's destructor gives this
        // reference back.
        sink->AddRef();
        sinks.push_back(sink);
        EXPECT_EQ(graph.p->AddFilter(sink, name), S_OK);
        IPin* pin = nullptr;
        EXPECT_EQ(demuxer.p->CreateOutputPin(nullptr, const_cast<LPWSTR>(name), &pin), S_OK);
        Ref<IMPEG2PIDMap> map;
        EXPECT_EQ(pin->QueryInterface(IID_IMPEG2PIDMap, map.out()), S_OK);
        // Moves an id here if another pin had it, so the order of Collect calls and requests
        // decides who receives it.
        EXPECT_EQ(map.p->MapPID(ULONG(pids.size()), pids.data(), content), S_OK);
        EXPECT_EQ(graph.p->ConnectDirect(pin, sink->GetPin(0), nullptr), S_OK);
        pin->Release();
        return sink;
    }
    // Waits until the sections filter mapped the id on its pin (a request is in place).
    bool WaitMapped(ULONG pid) {
        // Requests block their thread, so they run in the background and the tests need to know
        // when one has registered. Polling the pin's map every 2 ms, for at most ten seconds,
        // shows it. Running the graph earlier could let the sections go by before anyone asked for
        // them.
        Ref<IMPEG2PIDMap> map;
        if (sectionsPin.p->QueryInterface(IID_IMPEG2PIDMap, map.out()) != S_OK)
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            // A new enumerator for each round, so that the search starts at the first entry of the
            // current map.
            Ref<IEnumPIDMap> maps;
            map.p->EnumPIDMap(&maps.p);
            PID_MAP m;
            ULONG got = 0;
            while (maps.p->Next(1, &m, &got) == S_OK)
                if (m.ulPID == pid && m.MediaSampleContent == MEDIA_TRANSPORT_PACKET)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // This body runs before the members are destroyed, so the graph still holds its own references
    // to the sinks while these are dropped.
    ~TsGraph() override {
        for (CollectSink* s : sinks)
            s->Release();
    }

    testsupport::ScopedTempDir dir;
    // Declared first among the interfaces and therefore released last, after the pin, the control
    // and the filters' references.
    Ref<IGraphBuilder> graph;
    Ref<IBaseFilter> source, demux, sections;
    Ref<IMpeg2Demultiplexer> demuxer;
    Ref<IMpeg2Data> data;
    Ref<IMediaControl> control;
    Ref<IPin> sectionsPin;
    std::vector<CollectSink*> sinks;
};

// Copies the sections out in index order, so that they remain after the caller's lambda has
// released the list. A list without sections gives an empty vector, the same as a failed request
// does.
std::vector<Bytes> ListSections(ISectionList* list) {
    std::vector<Bytes> out;
    WORD count = 0;
    list->GetNumberOfSections(&count);
    for (WORD i = 0; i < count; ++i) {
        DWORD length = 0;
        PSECTION section = nullptr;
        if (list->GetSectionData(i, &length, &section) == S_OK)
            out.emplace_back(reinterpret_cast<BYTE*>(section), reinterpret_cast<BYTE*>(section) + length);
    }
    return out;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's mux: the PAT and PMT through the sections filter equal what ffprobe reads, its
// sections' CRC_32 (ffmpeg's) pass, and the audio's elementary stream out of the
// demultiplexer equals ffmpeg's own copy of it.
TEST_F(TsGraph, ReadsTheMuxesTablesAndStreamsAsFfprobeSeesThem) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    // The string hides the namespace alias in plain use, but a name in front of :: is looked up
    // among namespaces and types alone, so ts::SectionCrcOk still works below.
    const std::string ts = dir.file("mux.ts"), mp2 = dir.file("audio.mp2"), m2v = dir.file("video.m2v");
    ASSERT_EQ(testsupport::RunCommand(
                  "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                  "-f lavfi -i sine=frequency=440:duration=2 -c:v mpeg2video -c:a mp2 -b:a 128k "
                  "-mpegts_service_id 0x2A -mpegts_pmt_start_pid 0x1234 -mpegts_start_pid 0x321 "
                  "-metadata service_name=Essai -f mpegts '" +
                  ts + "'"),
              0);
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + ts +
                                      "' -map 0:a -c copy -f mp2 '" + mp2 +
                                      "' -map 0:v -c copy -f mpeg2video '" + m2v + "'"),
              0);
    std::string probe;
    ASSERT_EQ(testsupport::RunCommand(
                  "ffprobe -v error -show_entries program=program_id,pmt_pid:stream=id,codec_name "
                  "-of compact '" +
                      ts + "'",
                  &probe),
              0);
    std::smatch m;
    // ffprobe prints these two in decimal: the ids 0x2A and 0x1234 given to the muxer appear as 42
    // and 4660.
    ASSERT_TRUE(std::regex_search(probe, m, std::regex("program_id=(\\d+)\\|pmt_pid=(\\d+)"))) << probe;
    const int programId = std::stoi(m[1]), pmtPid = std::stoi(m[2]);
    std::map<int, std::string> streams; // pid -> codec
    const std::regex streamLine("codec_name=(\\w+)\\|id=0x([0-9a-f]+)");
    // Stream ids are printed in hexadecimal, hence base 16. A stream listed more than once ends up
    // as one entry, since the map is keyed by id.
    for (std::sregex_iterator it(probe.begin(), probe.end(), streamLine), end; it != end; ++it)
        streams[std::stoi((*it)[2], nullptr, 16)] = (*it)[1];
    ASSERT_EQ(streams.size(), 2u) << probe;

    Open(ts);
    int audioPid = 0, videoPid = 0;
    // The conditional picks the variable to assign. It relies on there being two streams, one of
    // them mp2.
    for (const auto& [pid, codec] : streams)
        (codec == "mp2" ? audioPid : videoPid) = pid;
    CollectSink* audio = Collect(u"Audio", {ULONG(audioPid)}, MEDIA_ELEMENTARY_STREAM);
    CollectSink* video = Collect(u"Video", {ULONG(videoPid)}, MEDIA_TRANSPORT_PAYLOAD);
    CollectSink* psi = Collect(u"PSI", {0}, MEDIA_MPEG2_PSI);

    // GetTable blocks until the table is complete or 5000 ms have passed, and the data does not
    // flow until Run further down. Called on this thread it would time out.
    auto pat = std::async(std::launch::async, [&] {
        Ref<ISectionList> list;
        const HRESULT hr = data.p->GetTable(0, 0, nullptr, 5000, &list.p);
        return hr == S_OK ? ListSections(list.p) : std::vector<Bytes>{};
    });
    // Ids on one pin at a time: PID 0 went to the PSI pin, so the table comes from the PSI pin
    // only when the request takes it back. Wait for the request, then run.
    ASSERT_TRUE(WaitMapped(0));
    auto pmt = std::async(std::launch::async, [&] {
        Ref<ISectionList> list;
        const HRESULT hr = data.p->GetTable(PID(pmtPid), 2, nullptr, 5000, &list.p);
        return hr == S_OK ? ListSections(list.p) : std::vector<Bytes>{};
    });
    ASSERT_TRUE(WaitMapped(ULONG(pmtPid)));
    auto sdt = std::async(std::launch::async, [&] {
        Ref<ISectionList> list;
        const HRESULT hr = data.p->GetTable(0x11, 0x42, nullptr, 5000, &list.p);
        return hr == S_OK ? ListSections(list.p) : std::vector<Bytes>{};
    });
    ASSERT_TRUE(WaitMapped(0x11));
    // Comes after all three requests are mapped, so that they see the stream from its first
    // packet.
    ASSERT_TRUE(SUCCEEDED(control.p->Run()));

    const std::vector<Bytes> patSections = pat.get();
    ASSERT_EQ(patSections.size(), 1u);
    const Bytes& p = patSections[0];
    EXPECT_TRUE(ts::SectionCrcOk(p.data(), p.size()));
    // Three bytes up to the length, five more of header, one programme entry of 4 and the CRC: 16
    // bytes, so the table names one programme and nothing else.
    ASSERT_EQ(p.size(), 3u + 5 + 4 + 4);
    EXPECT_EQ((p[8] << 8) | p[9], programId);
    // The id fills 13 bits under three reserved ones: 0xF2 0x34 reads as 0x1234.
    EXPECT_EQ(((p[10] & 0x1F) << 8) | p[11], pmtPid);

    const std::vector<Bytes> pmtSections = pmt.get();
    ASSERT_EQ(pmtSections.size(), 1u);
    const Bytes& q = pmtSections[0];
    EXPECT_TRUE(ts::SectionCrcOk(q.data(), q.size()));
    // In a PMT the extension field holds the programme number.
    EXPECT_EQ((q[3] << 8) | q[4], programId);
    std::map<int, std::string> found;
    // Bytes 10 and 11 give the length of the programme's descriptors in their low 12 bits. The
    // stream entries start after those.
    size_t at = 12 + (((q[10] & 0x0F) << 8) | q[11]);
    // An entry takes at least five bytes, and the last four bytes of the section are the CRC and
    // not an entry.
    while (at + 5 <= q.size() - 4) {
        const int type = q[at], pid = ((q[at + 1] & 0x1F) << 8) | q[at + 2];
        // Type 0x02 is MPEG-2 video, 0x03 and 0x04 are MPEG audio. Another type becomes a word
        // that makes the comparison with ffprobe's list fail.
        found[pid] = type == 0x02 ? "mpeg2video" : type == 0x03 || type == 0x04 ? "mp2" : "other";
        // Steps over the fixed five bytes and the entry's own descriptors, whose length is in its
        // last 12 bits.
        at += 5 + (((q[at + 3] & 0x0F) << 8) | q[at + 4]);
    }
    EXPECT_EQ(found, streams);
    // The service description on its own packet id: the programme's service and its name.
    const std::vector<Bytes> sdtSections = sdt.get();
    ASSERT_EQ(sdtSections.size(), 1u);
    const Bytes& d = sdtSections[0];
    EXPECT_TRUE(ts::SectionCrcOk(d.data(), d.size()));
    ASSERT_GT(d.size(), 16u);
    // The first service entry starts at byte 11, after the 8-byte header, the 2-byte network id
    // and a reserved byte.
    EXPECT_EQ((d[11] << 8) | d[12], programId);
    EXPECT_NE(std::search(d.begin(), d.end(), std::begin("Essai"), std::end("Essai") - 1), d.end());

    ASSERT_TRUE(audio->WaitEnd());
    // Joined without regard to where samples begin and end, since only the sequence of bytes has
    // to equal ffmpeg's copy.
    Bytes es;
    for (const Bytes& s : audio->samples)
        es.insert(es.end(), s.begin(), s.end());
    EXPECT_EQ(es, ReadAll(mp2));
    EXPECT_TRUE(audio->timed.at(0));
    // The video as PES packets: each from a sample marked as a start, in as many samples as
    // its length takes; their payloads after the PES headers are ffmpeg's copy of the video.
    ASSERT_TRUE(video->WaitEnd());
    Bytes pes, payloads;
    // Closes the packet gathered so far. The first start finds nothing gathered and returns at
    // once.
    auto endPes = [&] {
        if (pes.empty())
            return;
        ASSERT_GE(pes.size(), 9u);
        ASSERT_EQ(Bytes(pes.begin(), pes.begin() + 4), (Bytes{0, 0, 1, 0xE0}));
        // Byte 8 holds the length of the optional header fields after the nine fixed bytes. A
        // value of 10 puts the payload at byte 19.
        payloads.insert(payloads.end(), pes.begin() + 9 + pes[8], pes.end());
        pes.clear();
    };
    // If the first sample did not begin a packet, its bytes would be joined to the wrong header.
    ASSERT_TRUE(video->starts.at(0));
    for (size_t k = 0; k < video->samples.size(); ++k) {
        if (video->starts[k])
            endPes();
        pes.insert(pes.end(), video->samples[k].begin(), video->samples[k].end());
    }
    // The last packet has no later start to close it.
    endPes();
    EXPECT_EQ(payloads, ReadAll(m2v));
    // The PSI pin lost PID 0 to the request for as long as it ran; what it got are whole PATs.
    ASSERT_TRUE(psi->WaitEnd());
    for (const Bytes& s : psi->samples)
        EXPECT_EQ(s, p);
}

// Hand-made guide sections: a stream of one service's present/following sections fills the
// buffers as they are supplied, in order, without the other service's, the next table's or a
// section with a broken CRC_32; GetTable gathers the sections of one version.
TEST_F(TsGraph, SectionStreamAndTableTakeOnlyWhatTheyAskFor) {
    // 52 bytes with header and CRC, while mine1 has 312. Both have table id and extension the
    // filter asks for, and a valid CRC.
    const Bytes mine0 = LongSection(0x4E, 0x0101, 1, 0, 1, true, Bytes(40, 0x01));
    const Bytes mine1 = LongSection(0x4E, 0x0101, 1, 1, 1, true, Bytes(300, 0x02)); // two packets
    const Bytes other = LongSection(0x4E, 0x0202, 1, 0, 0, true, Bytes(40, 0x03));
    const Bytes next = LongSection(0x4E, 0x0101, 2, 0, 0, false, Bytes(40, 0x04));
    Bytes broken = LongSection(0x4E, 0x0101, 1, 0, 1, true, Bytes(40, 0x05));
    // Byte 20 lies in the body: the header still names the right service, so the CRC alone tells
    // that the section is bad.
    broken[20] ^= 0x40;
    // The service description: version 3 whole, after a part of version 2.
    const Bytes sdt2 = LongSection(0x42, 9, 2, 0, 1, true, Bytes(10, 0x20));
    // Section 1 comes in the first round and section 0 in the second. The table is complete only
    // then, and the version 2 part must not count as its section 0.
    const Bytes sdt3a = LongSection(0x42, 9, 3, 1, 1, true, Bytes(10, 0x31));
    const Bytes sdt3b = LongSection(0x42, 9, 3, 0, 1, true, Bytes(10, 0x30));
    Muxer mux;
    for (int round = 0; round < 2; ++round) {
        mux.Sections(0x12, {other, broken, mine0, next, mine1});
        mux.Sections(0x11, round == 0 ? std::vector<Bytes>{sdt2, sdt3a} : std::vector<Bytes>{sdt3b});
    }
    const std::string path = dir.file("guide.ts");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mux.out.data()), std::streamsize(mux.out.size()));
    Open(path);

    MPEG2_FILTER filter{};
    filter.bVersionNumber = 1;
    filter.wFilterSize = MPEG2_FILTER_VERSION_1_SIZE;
    filter.fSpecifyTableIdExtension = TRUE;
    filter.TableIdExtension = 0x0101;
    // Auto-reset and unsignalled at first: a successful wait clears it again, so each wait below
    // answers to one buffer.
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Ref<IMpeg2Stream> stream;
    ASSERT_EQ(data.p->GetStreamOfSections(0x12, 0x4E, &filter, ready, &stream.p), S_OK);
    MPEG2_FILTER bad = filter;
    bad.wFilterSize = 60;
    IMpeg2Stream* none = nullptr;
    EXPECT_EQ(data.p->GetStreamOfSections(0x12, 0x4E, &bad, ready, &none), E_INVALIDARG);
    // Ids have 13 bits, so 0x1FFF is the largest and 0x2000 is refused.
    EXPECT_EQ(data.p->GetStreamOfSections(0x2000, 0x4E, nullptr, ready, &none), E_INVALIDARG);

    auto sdt = std::async(std::launch::async, [&] {
        Ref<ISectionList> list;
        const HRESULT hr = data.p->GetTable(0x11, 0x42, nullptr, 5000, &list.p);
        return hr == S_OK ? ListSections(list.p) : std::vector<Bytes>{};
    });
    ASSERT_TRUE(WaitMapped(0x11));
    // Both requests must be in place before Run, or the first round could pass unseen.
    ASSERT_TRUE(WaitMapped(0x12));

    BYTE first[4096], small[64];
    // hr starts as E_FAIL, so the S_OK found later must have been written by the stream.
    MPEG_STREAM_BUFFER buffer{E_FAIL, sizeof first, 0, first};
    ASSERT_EQ(stream.p->SupplyDataBuffer(&buffer), S_OK);
    ASSERT_TRUE(SUCCEEDED(control.p->Run()));
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(buffer.hr, S_OK);
    EXPECT_EQ(Bytes(first, first + buffer.dwSizeOfDataRead), mine0);
    // The rest waited for buffers: a buffer too small for the next one says so.
    MPEG_STREAM_BUFFER tiny{E_FAIL, sizeof small, 0, small};
    ASSERT_EQ(stream.p->SupplyDataBuffer(&tiny), S_OK);
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(tiny.hr, MPEG2_E_OUT_OF_BOUNDS);
    // The next section waiting is mine1 with 312 bytes, and the buffer has room for 64. Nothing is
    // copied, not even a part.
    EXPECT_EQ(tiny.dwSizeOfDataRead, 0u);
    std::vector<Bytes> rest;
    for (int k = 0; k < 2; ++k) {
        // The buffer and its memory are used again, which is allowed because the wait has shown
        // that the earlier request is finished.
        buffer = {E_FAIL, sizeof first, 0, first};
        ASSERT_EQ(stream.p->SupplyDataBuffer(&buffer), S_OK);
        ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
        rest.emplace_back(first, first + buffer.dwSizeOfDataRead);
    }
    // The section that did not fit has been used up: what follows is mine0 and mine1 of the second
    // round, not the first round's mine1.
    EXPECT_EQ(rest, (std::vector<Bytes>{mine0, mine1}));
    // In order of section number, although section 1 arrived first.
    EXPECT_EQ(sdt.get(), (std::vector<Bytes>{sdt3b, sdt3a}));
    CloseHandle(ready);
}

// The demultiplexer's pins and PID maps: names once, changes only while stopped, an id on one
// pin at a time.
TEST_F(TsGraph, PinsAndTheirMapsAnswerAsTheySay) {
    Muxer mux;
    mux.Sections(0x12, {LongSection(0x4E, 1, 0, 0, 0, true, Bytes(10, 0))});
    const std::string path = dir.file("one.ts");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mux.out.data()), std::streamsize(mux.out.size()));
    Open(path);
    Ref<IPin> a, b, again;
    ASSERT_EQ(demuxer.p->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"A"), &a.p), S_OK);
    ASSERT_EQ(demuxer.p->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"B"), &b.p), S_OK);
    EXPECT_EQ(demuxer.p->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"A"), &again.p), E_INVALIDARG);
    Ref<IMPEG2PIDMap> mapA, mapB;
    ASSERT_EQ(a.p->QueryInterface(IID_IMPEG2PIDMap, mapA.out()), S_OK);
    ASSERT_EQ(b.p->QueryInterface(IID_IMPEG2PIDMap, mapB.out()), S_OK);
    // Lists a pin's ids with their content kinds. The fetched count may be null because one
    // element is asked for at a time.
    auto mapsOf = [](IMPEG2PIDMap* map) {
        std::vector<std::pair<ULONG, int>> out;
        Ref<IEnumPIDMap> e;
        map->EnumPIDMap(&e.p);
        PID_MAP m;
        while (e.p->Next(1, &m, nullptr) == S_OK)
            out.emplace_back(m.ulPID, int(m.MediaSampleContent));
        return out;
    };
    ULONG ids[] = {0x30, 0x31}, tooBig[] = {0x2000}, one[] = {0x31}, never[] = {0x40};
    EXPECT_EQ(mapA.p->MapPID(2, ids, MEDIA_TRANSPORT_PAYLOAD), S_OK);
    EXPECT_EQ(mapA.p->MapPID(1, tooBig, MEDIA_TRANSPORT_PACKET), E_INVALIDARG);
    // 0x31 is already on A, and the refused call must leave it there unchanged.
    EXPECT_EQ(mapA.p->MapPID(1, one, static_cast<MEDIA_SAMPLE_CONTENT>(7)), E_INVALIDARG);
    EXPECT_EQ(mapB.p->MapPID(1, one, MEDIA_MPEG2_PSI), S_OK); // taken from A
    EXPECT_EQ(mapsOf(mapA.p), (std::vector<std::pair<ULONG, int>>{{0x30, MEDIA_TRANSPORT_PAYLOAD}}));
    EXPECT_EQ(mapsOf(mapB.p), (std::vector<std::pair<ULONG, int>>{{0x31, MEDIA_MPEG2_PSI}}));
    EXPECT_EQ(mapA.p->UnmapPID(1, one), E_INVALIDARG); // not on A any more
    EXPECT_EQ(mapA.p->UnmapPID(1, never), E_INVALIDARG);
    EXPECT_EQ(mapB.p->UnmapPID(1, one), S_OK);
    EXPECT_TRUE(mapsOf(mapB.p).empty());

    // Open connected this pin to the sections filter, and a connected pin cannot be deleted.
    EXPECT_EQ(demuxer.p->DeleteOutputPin(const_cast<LPWSTR>(u"Pin5")), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(demuxer.p->DeleteOutputPin(const_cast<LPWSTR>(u"Nobody")), VFW_E_NOT_FOUND);
    EXPECT_EQ(demuxer.p->DeleteOutputPin(const_cast<LPWSTR>(u"B")), S_OK);
    Ref<IPin> gone;
    // The references in b and mapB still keep the object alive, but the filter no longer lists it.
    EXPECT_EQ(demux.p->FindPin(u"B", &gone.p), VFW_E_NOT_FOUND);
    ASSERT_TRUE(SUCCEEDED(control.p->Run()));
    // The graph is running now, so pins can neither be added nor removed.
    EXPECT_EQ(demuxer.p->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"C"), &again.p), VFW_E_NOT_STOPPED);
    EXPECT_EQ(demuxer.p->DeleteOutputPin(const_cast<LPWSTR>(u"A")), VFW_E_NOT_STOPPED);
}

// A stream pushed to the demultiplexer's input (a tuner's pin) in pieces that cut packets gives
// the sections a pulled file gives.
TEST_F(TsGraph, APushedStreamIsReadAsAPulledOne) {
    Muxer mux;
    std::vector<Bytes> sent;
    // Sections of 62 to 765 bytes, which take one to five packets each.
    for (int i = 0; i < 20; ++i)
        sent.push_back(LongSection(0x4E, WORD(i), 0, 0, 0, true, Bytes(size_t(50 + 37 * i), BYTE(i))));
    mux.Sections(0x12, sent);
    // Open is not called, so the input stays unconnected and the test can deliver samples to it
    // directly.
    CollectSink* psi = Collect(u"PSI", {0x12}, MEDIA_MPEG2_PSI);
    IPin* in = dshow::FindPinOf(demux.p, PINDIR_INPUT, false);
    Ref<IMemInputPin> input;
    ASSERT_EQ(in->QueryInterface(IID_IMemInputPin, input.out()), S_OK);
    in->Release();
    HRESULT hr = S_OK;
    auto* own = new CMemAllocator("pushed", nullptr, &hr);
    Ref<IMemAllocator> allocator;
    // A new CMemAllocator has a reference count of zero. This query takes the first reference, and
    // releasing it through the Ref deletes the object.
    ASSERT_EQ(own->NonDelegatingQueryInterface(IID_IMemAllocator, allocator.out()), S_OK);
    // One buffer of 1000 bytes: GetBuffer waits until the previous sample is released, so each
    // turn of the loop has to release its own.
    ALLOCATOR_PROPERTIES want{1, 1000, 1, 0}, got{};
    ASSERT_EQ(allocator.p->SetProperties(&want, &got), S_OK);
    ASSERT_EQ(allocator.p->Commit(), S_OK);
    ASSERT_TRUE(SUCCEEDED(control.p->Run()));
    // 1000 is not a multiple of 188: the first piece ends 60 bytes into the sixth packet.
    for (size_t at = 0; at < mux.out.size(); at += 1000) {
        IMediaSample* sample = nullptr;
        ASSERT_EQ(allocator.p->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        const size_t n = std::min<size_t>(1000, mux.out.size() - at);
        std::memcpy(bytes, mux.out.data() + at, n);
        // The last piece is usually shorter than the buffer, whose remaining bytes would be left
        // over from the piece before.
        sample->SetActualDataLength(LONG(n));
        EXPECT_EQ(input.p->Receive(sample), S_OK);
        sample->Release();
    }
    IPin* pin = dshow::FindPinOf(demux.p, PINDIR_INPUT, false);
    // Has to come after the last Receive, as it is what lets the sink's WaitEnd return.
    pin->EndOfStream();
    pin->Release();
    ASSERT_TRUE(psi->WaitEnd());
    // On a PSI pin each sample is one whole section, so the samples can be compared with the list
    // directly.
    EXPECT_EQ(psi->samples, sent);
    allocator.p->Decommit();
}

// Without the sections asked for, single sections and tables end at their time-out counted on
// the graph clock (here the tick count, moved by hand), not before.
TEST_F(TsGraph, RequestsEndAtTheirTimeOutOnTheGraphClock) {
    Muxer mux;
    // The file has packets of id 0x10 alone, while the requests ask for 0x12, so nothing can
    // answer them before the time-out.
    mux.Sections(0x10, {LongSection(0x40, 1, 0, 0, 0, true, Bytes(10, 0))});
    const std::string path = dir.file("nit.ts");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mux.out.data()), std::streamsize(mux.out.size()));
    Open(path);
    ASSERT_TRUE(SUCCEEDED(control.p->Run()));
    // From now on time stands still for the graph clock until the test moves it.
    win32::SetManualTickCount(true, 1000);
    for (bool table : {false, true}) {
        auto answer = std::async(std::launch::async, [&] {
            Ref<ISectionList> list;
            return table ? data.p->GetTable(0x12, 0x4E, nullptr, 5000, &list.p)
                         : data.p->GetSection(0x12, 0x4E, nullptr, 5000, &list.p);
        });
        // Time must not advance before the request is registered, otherwise its 5000 ms would
        // start from a later tick.
        ASSERT_TRUE(WaitMapped(0x12));
        win32::AdvanceTickCount(4999);
        // One tick short of the limit. The 100 ms of real time give an answer that comes too early
        // a chance to show.
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << table;
        // The 5000th tick since the request, at which it has to end.
        win32::AdvanceTickCount(1);
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << table;
        EXPECT_EQ(answer.get(), MPEG2_E_SECTION_NOT_FOUND) << table;
    }
}

} // namespace
