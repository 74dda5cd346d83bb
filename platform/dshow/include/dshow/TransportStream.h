// Transport streams without the graph: 188-byte packets found in a byte stream (sync kept over
// chunk borders and found again when lost), sections put together from a packet id's payloads,
// their CRC_32 and the sections filter's matching, and the demultiplexer's routing of packet ids
// to outputs. The demultiplexer and the sections filter are built on these.
#pragma once

#include "mpeg2data.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dshow::ts {

inline constexpr size_t kPacketSize = 188;
inline constexpr BYTE kSyncByte = 0x47;
inline constexpr ULONG kPidCount = 0x2000;
// A section's whole length at most (table_id, its two length bytes and 4093 more).
inline constexpr size_t kMaxSectionSize = 4096;

// The MPEG-2 CRC_32 (polynomial 0x04C11DB7, all ones at the start, not reflected); over a whole
// section with its CRC_32 it is 0.
uint32_t Crc32(const BYTE* data, size_t size);
// A section's whole length (3 + section_length) from its first three bytes; 0 below 3 bytes.
size_t SectionLength(const BYTE* data, size_t available);
// True when the section carries no CRC_32 (short syntax, other than the time offset table) or
// its CRC_32 is right.
bool SectionCrcOk(const BYTE* section, size_t length);
// Whether a whole section is one a request for tid with this filter (null: any) takes. Without
// fSpecifyCurrentNext only current long-syntax sections match.
bool SectionMatches(const BYTE* section, size_t length, TID tid, const MPEG2_FILTER* filter);
// S_OK for a usable request filter (null, or version 1 of at least 124 bytes), else E_INVALIDARG.
HRESULT CheckFilter(const MPEG2_FILTER* filter);

// Whole packets out of a byte stream given in chunks of any size. A packet is taken when the
// byte after it starts the next packet (or at Finish, the stream's end); bytes before a sync
// byte are skipped, and a sync byte whose next packet does not start 188 bytes on is skipped too.
class PacketSplitter {
public:
    template <typename OnPacket> void Feed(const BYTE* data, size_t size, OnPacket&& onPacket);
    // The stream ended: a last whole packet kept for its confirmation goes out.
    template <typename OnPacket> void Finish(OnPacket&& onPacket);
    void Reset() { m_carried = 0; }
    // How many times sync was lost and looked for again.
    uint64_t SyncLosses() const { return m_losses; }

private:
    // Hands out the confirmed packets of the bytes; answers where the unconfirmed rest starts
    // (at most one packet's bytes).
    template <typename OnPacket> size_t Process(const BYTE* data, size_t size, OnPacket& onPacket);
    std::array<BYTE, kPacketSize> m_carry{};
    size_t m_carried = 0;
    uint64_t m_losses = 0;
};

// One packet's header fields, or false when the bytes are not a usable packet (no sync byte,
// transport error set, an adaptation field past the packet).
struct PacketFields {
    ULONG pid = 0;
    bool unitStart = false;
    bool hasPayload = false;
    BYTE continuity = 0;
    bool discontinuityIndicator = false;
    const BYTE* payload = nullptr;
    size_t payloadSize = 0;
};
bool ReadPacket(const BYTE* packet, PacketFields* fields);

// Sections of one packet id put together from its packets' payloads. A lost packet (a gap in
// the continuity counter) drops the section it was in; so does a length past kMaxSectionSize.
class SectionAssembler {
public:
    using Sink = void (*)(void* context, const BYTE* section, size_t length);
    // Each whole section goes to sink, in the order they end.
    void Push(const PacketFields& packet, Sink sink, void* context);
    void Reset();

private:
    void Take(const BYTE* data, size_t size, Sink sink, void* context);
    std::vector<BYTE> m_section;
    size_t m_expected = 0; // the whole length once three bytes are in, else 0
    bool m_active = false;
    int m_continuity = -1;
};

// What the demultiplexer hands its outputs.
class DemuxOutputs {
public:
    virtual ~DemuxOutputs() = default;
    // Bytes of one packet id for one output: a whole packet (MEDIA_TRANSPORT_PACKET), a whole
    // section (MEDIA_MPEG2_PSI), or a packet's payload (MEDIA_TRANSPORT_PAYLOAD; without the PES
    // header for MEDIA_ELEMENTARY_STREAM) with unitStart at the start of a PES packet, pts its
    // presentation time (90 kHz) there or -1.
    virtual void OnData(int output, ULONG pid, MEDIA_SAMPLE_CONTENT content, const BYTE* data, size_t size,
                        bool unitStart, bool discontinuity, int64_t pts) = 0;
};

// Routes packets by packet id to numbered outputs. Mapping is safe from any thread while Feed
// runs on the streaming thread; a packet id is on one output at a time.
class DemuxCore {
public:
    explicit DemuxCore(DemuxOutputs* outputs);
    ~DemuxCore();
    // E_INVALIDARG for an id past 0x1FFF, an output below 0 or an unknown content.
    HRESULT Map(ULONG pid, int output, MEDIA_SAMPLE_CONTENT content);
    // Only when the id is on that output; S_FALSE otherwise.
    HRESULT Unmap(ULONG pid, int output);
    void UnmapOutput(int output);
    // The ids mapped on an output, in ascending order.
    std::vector<PID_MAP> MapsOf(int output) const;
    // Bytes of the transport stream in any chunking (the streaming thread); Finish at its end.
    void Feed(const BYTE* data, size_t size);
    void Finish();
    // Forgets partial sections and payloads and the sync (after a flush or a seek).
    void ResetStreamState();
    uint64_t SyncLosses() const { return m_splitter.SyncLosses(); }

private:
    struct PidState;
    void OnPacket(const BYTE* packet);
    static void OnSection(void* context, const BYTE* section, size_t length);
    DemuxOutputs* m_outputs;
    // (output + 1) << 8 | content; 0 unmapped.
    std::unique_ptr<std::atomic<uint32_t>[]> m_map;
    std::vector<std::unique_ptr<PidState>> m_state;
    PacketSplitter m_splitter;
    PidState* m_current = nullptr;
};

// ---------------------------------------------------------------------------------------------
template <typename OnPacket>
size_t PacketSplitter::Process(const BYTE* data, size_t size, OnPacket& onPacket) {
    size_t i = 0;
    while (i < size) {
        if (data[i] == kSyncByte) {
            if (size - i <= kPacketSize)
                return i;
            if (data[i + kPacketSize] == kSyncByte) {
                onPacket(data + i);
                i += kPacketSize;
                continue;
            }
        }
        ++m_losses;
        ++i;
        while (i < size && data[i] != kSyncByte)
            ++i;
    }
    return size;
}

template <typename OnPacket> void PacketSplitter::Feed(const BYTE* data, size_t size, OnPacket&& onPacket) {
    size_t i = 0;
    if (m_carried > 0) {
        // The carried bytes with enough of the new ones to confirm them or find sync again.
        std::array<BYTE, 3 * kPacketSize> joined;
        const size_t take = size < 2 * kPacketSize ? size : 2 * kPacketSize;
        for (size_t k = 0; k < m_carried; ++k)
            joined[k] = m_carry[k];
        for (size_t k = 0; k < take; ++k)
            joined[m_carried + k] = data[k];
        const size_t n = m_carried + take;
        const size_t rest = Process(joined.data(), n, onPacket);
        if (take == size) {
            m_carried = n - rest;
            for (size_t k = 0; k < m_carried; ++k)
                m_carry[k] = joined[rest + k];
            return;
        }
        // With two packets' bytes taken, the rest starts within the new bytes.
        i = rest - m_carried;
        m_carried = 0;
    }
    const size_t rest = i + Process(data + i, size - i, onPacket);
    m_carried = size - rest;
    for (size_t k = 0; k < m_carried; ++k)
        m_carry[k] = data[rest + k];
}

template <typename OnPacket> void PacketSplitter::Finish(OnPacket&& onPacket) {
    if (m_carried == kPacketSize && m_carry[0] == kSyncByte)
        onPacket(m_carry.data());
    m_carried = 0;
}

} // namespace dshow::ts
