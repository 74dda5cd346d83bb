// Packets, sections and the demultiplexer's routing (dshow/TransportStream.h).
#include "dshow/TransportStream.h"

#include <algorithm>
#include <cstring>

namespace dshow::ts {

namespace {

// entries[i] is the remainder for the single byte i, made by eight shifts from the top bit down
// with polynomial 0x04C11DB7. For i = 1, seven shifts reach 0x80000000 and the eighth gives
// 0x04C11DB7.
struct CrcTable {
    uint32_t entries[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            entries[i] = c;
        }
    }
};
const CrcTable kCrc;

bool LongSyntax(const BYTE* section) {
    return (section[1] & 0x80) != 0;
}

// Sections of this table end in a CRC although they do not set the long syntax bit, so
// SectionCrcOk tests for them by id.
constexpr BYTE kTimeOffsetTable = 0x73;

} // namespace

// Starts from all ones and has no final inversion, so running it over data followed by its own
// CRC, high byte first, gives 0. SectionCrcOk relies on that.
uint32_t Crc32(const BYTE* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ kCrc.entries[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// Gives the whole section's length: the 12-bit count plus the three bytes up to and including it.
// B0 0D in bytes 1 and 2 gives 3 + 13 = 16; fewer than three bytes give 0.
size_t SectionLength(const BYTE* data, size_t available) {
    if (available < 3)
        return 0;
    return 3 + ((static_cast<size_t>(data[1] & 0x0F) << 8) | data[2]);
}

// A short section without a CRC passes as true. Otherwise the section needs at least three header
// bytes and four CRC bytes.
bool SectionCrcOk(const BYTE* section, size_t length) {
    if (length < 3)
        return false;
    if (!LongSyntax(section) && section[0] != kTimeOffsetTable)
        return true;
    return length >= 7 && Crc32(section, length) == 0;
}

HRESULT CheckFilter(const MPEG2_FILTER* filter) {
    if (!filter)
        return S_OK;
    return filter->bVersionNumber == 1 && filter->wFilterSize >= MPEG2_FILTER_VERSION_1_SIZE ? S_OK
                                                                                             : E_INVALIDARG;
}

bool SectionMatches(const BYTE* section, size_t length, TID tid, const MPEG2_FILTER* filter) {
    if (length < 3 || section[0] != tid)
        return false;
    const bool longSyntax = LongSyntax(section) && length >= 8;
    // Long sections not yet in force are refused unless the filter sets both flags, and then the
    // current ones are refused instead. A null filter means current sections only.
    const bool wantNext = filter && filter->fSpecifyCurrentNext && filter->fNext;
    if (longSyntax && ((section[5] & 1) != 0) == wantNext)
        return false;
    if (!filter)
        return true;
    const bool named = filter->fSpecifyTableIdExtension || filter->fSpecifyVersion ||
                       filter->fSpecifySectionNumber || filter->fSpecifyCurrentNext;
    if (named && !longSyntax)
        return false;
    if (filter->fSpecifyTableIdExtension && ((section[3] << 8) | section[4]) != filter->TableIdExtension)
        return false;
    // The version sits in bits 1 to 5: byte 0xC7 gives version 3, with bit 0 marking the section
    // as current.
    if (filter->fSpecifyVersion && ((section[5] >> 1) & 0x1F) != (filter->Version & 0x1F))
        return false;
    if (filter->fSpecifySectionNumber && section[6] != filter->SectionNumber)
        return false;
    if (filter->fUseRawFilteringBits) {
        // The 16 filter bytes start at section byte 3, after the table id and length, so the last
        // falls on byte 18. A masked byte beyond the section's end is a mismatch.
        for (size_t i = 0; i < 16; ++i) {
            if (filter->Mask[i] == 0)
                continue;
            if (3 + i >= length || ((section[3 + i] ^ filter->Filter[i]) & filter->Mask[i]) != 0)
                return false;
        }
    }
    return true;
}

// p must point at a full packet of kPacketSize bytes. f may be partly filled when the result is
// false, so its fields count only on true.
bool ReadPacket(const BYTE* p, PacketFields* f) {
    if (p[0] != kSyncByte || (p[1] & 0x80) != 0)
        return false;
    f->pid = (static_cast<ULONG>(p[1] & 0x1F) << 8) | p[2];
    f->unitStart = (p[1] & 0x40) != 0;
    const BYTE control = (p[3] >> 4) & 3;
    f->continuity = p[3] & 0x0F;
    f->hasPayload = (control & 1) != 0;
    f->discontinuityIndicator = false;
    size_t offset = 4;
    // The adaptation field takes one length byte and its content: a length of 7 puts the payload
    // at byte 12. A length of 0 is valid and has no flags byte, hence the test before p[5] is
    // read.
    if (control & 2) {
        const size_t adaptation = p[4];
        if (5 + adaptation > kPacketSize)
            return false;
        if (adaptation > 0)
            f->discontinuityIndicator = (p[5] & 0x80) != 0;
        offset = 5 + adaptation;
    }
    f->payload = p + offset;
    f->payloadSize = f->hasPayload ? kPacketSize - offset : 0;
    return true;
}

void SectionAssembler::Reset() {
    m_section.clear();
    m_expected = 0;
    m_active = false;
    m_continuity = -1;
}

// Collects bytes until a section is whole, calls sink and goes on with the next section in the
// same data. Header and body may be split at any byte between calls; m_expected is 0 until three
// header bytes give the length. The sink's pointer is valid only during the call, as m_section is
// then cleared and reused.
void SectionAssembler::Take(const BYTE* data, size_t size, Sink sink, void* context) {
    size_t i = 0;
    while (i < size && m_active) {
        if (m_expected == 0) {
            // Stuffing after the last section of a packet.
            if (m_section.empty() && data[i] == 0xFF) {
                m_active = false;
                return;
            }
            const size_t need = 3 - m_section.size();
            const size_t take = std::min(need, size - i);
            m_section.insert(m_section.end(), data + i, data + i + take);
            i += take;
            if (m_section.size() < 3)
                return;
            m_expected = SectionLength(m_section.data(), 3);
            if (m_expected > kMaxSectionSize) {
                m_section.clear();
                m_expected = 0;
                m_active = false;
                return;
            }
        }
        const size_t take = std::min(m_expected - m_section.size(), size - i);
        m_section.insert(m_section.end(), data + i, data + i + take);
        i += take;
        if (m_section.size() == m_expected) {
            sink(context, m_section.data(), m_section.size());
            m_section.clear();
            m_expected = 0;
        }
    }
}

void SectionAssembler::Push(const PacketFields& packet, Sink sink, void* context) {
    // Packets without payload do not advance the counter, so they must leave before it is
    // compared.
    if (!packet.hasPayload || packet.payloadSize == 0)
        return;
    // The counter wraps from 15 to 0. A repeat can count as lost here too, so the repeated test
    // below must return first.
    const bool lost = m_continuity >= 0 && packet.continuity != ((m_continuity + 1) & 0x0F) &&
                      !packet.discontinuityIndicator;
    const bool repeated = m_continuity >= 0 && packet.continuity == m_continuity;
    m_continuity = packet.continuity;
    if (repeated && !packet.discontinuityIndicator)
        return; // a duplicate packet carries nothing new
    if (lost) {
        m_section.clear();
        m_expected = 0;
        m_active = false;
    }
    const BYTE* data = packet.payload;
    size_t size = packet.payloadSize;
    if (packet.unitStart) {
        // The first payload byte says how many bytes of the previous section come before the new
        // one: with 5, the new section starts at payload byte 6.
        const size_t pointer = data[0];
        if (1 + pointer > size) {
            m_section.clear();
            m_expected = 0;
            m_active = false;
            return;
        }
        // The bytes before the pointed start end the section in progress.
        if (m_active)
            Take(data + 1, pointer, sink, context);
        m_section.clear();
        m_expected = 0;
        m_active = true;
        Take(data + 1 + pointer, size - 1 - pointer, sink, context);
        return;
    }
    Take(data, size, sink, context);
}

// ---------------------------------------------------------------------------------------------
struct DemuxCore::PidState {
    uint32_t entry = 0;
    ULONG pid = 0;
    int continuity = -1;
    bool inUnit = false; // payload after a unit start came for this mapping
    SectionAssembler sections;
};

// m_map is atomic, so PIDs can be mapped and unmapped while packets are fed. m_state has no lock:
// Feed, Finish and ResetStreamState must not run at the same time.
DemuxCore::DemuxCore(DemuxOutputs* outputs)
    : m_outputs(outputs), m_map(new std::atomic<uint32_t>[kPidCount]), m_state(kPidCount) {
    for (ULONG i = 0; i < kPidCount; ++i)
        m_map[i].store(0, std::memory_order_relaxed);
}

DemuxCore::~DemuxCore() = default;

HRESULT DemuxCore::Map(ULONG pid, int output, MEDIA_SAMPLE_CONTENT content) {
    if (pid >= kPidCount || output < 0 || output > 0xFFFFFE || content < MEDIA_TRANSPORT_PACKET ||
        content > MEDIA_TRANSPORT_PAYLOAD)
        return E_INVALIDARG;
    // One word holds the mapping, so a reader cannot see half of it. The output is stored plus
    // one, which keeps 0 free for an unmapped PID: output 2 with content 1 gives 0x301. A second
    // Map for a PID replaces the first.
    m_map[pid].store((static_cast<uint32_t>(output + 1) << 8) | static_cast<uint32_t>(content),
                     std::memory_order_release);
    return S_OK;
}

HRESULT DemuxCore::Unmap(ULONG pid, int output) {
    if (pid >= kPidCount)
        return E_INVALIDARG;
    uint32_t entry = m_map[pid].load(std::memory_order_acquire);
    if (entry == 0 || static_cast<int>(entry >> 8) - 1 != output)
        return S_FALSE;
    // The exchange fails if the PID was mapped to something else since the load, so the newer
    // mapping survives.
    return m_map[pid].compare_exchange_strong(entry, 0, std::memory_order_acq_rel) ? S_OK : S_FALSE;
}

void DemuxCore::UnmapOutput(int output) {
    for (ULONG pid = 0; pid < kPidCount; ++pid)
        Unmap(pid, output);
}

std::vector<PID_MAP> DemuxCore::MapsOf(int output) const {
    std::vector<PID_MAP> maps;
    for (ULONG pid = 0; pid < kPidCount; ++pid) {
        const uint32_t entry = m_map[pid].load(std::memory_order_acquire);
        if (entry != 0 && static_cast<int>(entry >> 8) - 1 == output)
            maps.push_back({pid, static_cast<MEDIA_SAMPLE_CONTENT>(entry & 0xFF)});
    }
    return maps;
}

void DemuxCore::ResetStreamState() {
    m_splitter.Reset();
    for (auto& state : m_state) {
        if (state) {
            state->continuity = -1;
            state->inUnit = false;
            state->sections.Reset();
        }
    }
}

void DemuxCore::Feed(const BYTE* data, size_t size) {
    m_splitter.Feed(data, size, [this](const BYTE* packet) { OnPacket(packet); });
}

void DemuxCore::Finish() {
    m_splitter.Finish([this](const BYTE* packet) { OnPacket(packet); });
}

// Sink for the sections of the PID in m_current, which OnPacket must set before it calls Push.
void DemuxCore::OnSection(void* context, const BYTE* section, size_t length) {
    auto* self = static_cast<DemuxCore*>(context);
    const PidState* state = self->m_current;
    self->m_outputs->OnData(static_cast<int>(state->entry >> 8) - 1, state->pid, MEDIA_MPEG2_PSI, section,
                            length, true, false, -1);
}

namespace {

// The PES header's length and presentation time when the payload starts with a whole header.
bool ReadPesHeader(const BYTE* data, size_t size, size_t* headerSize, int64_t* pts) {
    *pts = -1;
    if (size < 6 || data[0] != 0 || data[1] != 0 || data[2] != 1)
        return false;
    const BYTE streamId = data[3];
    // Streams without the optional header: padding, private 2, ECM/EMM, directory and such.
    if (streamId == 0xBC || streamId == 0xBE || streamId == 0xBF || streamId == 0xF0 || streamId == 0xF1 ||
        streamId == 0xFF || streamId == 0xF2 || streamId == 0xF8) {
        *headerSize = 6;
        return true;
    }
    if (size < 9)
        return false;
    // Byte 8 counts the header bytes after it: 5 makes a header of 14. A header that runs past
    // this payload gives false.
    const size_t header = 9 + data[8];
    if (header > size)
        return false;
    // Five bytes carry the 33 bits with marker bits between them: 21 00 05 BF 21 gives 65536 +
    // 24448 + 16 = 90000, one second of the 90 kHz clock.
    if ((data[7] & 0x80) && data[8] >= 5) {
        const BYTE* p = data + 9;
        *pts = (static_cast<int64_t>((p[0] >> 1) & 7) << 30) | (static_cast<int64_t>(p[1]) << 22) |
               (static_cast<int64_t>(p[2] >> 1) << 15) | (static_cast<int64_t>(p[3]) << 7) | (p[4] >> 1);
    }
    *headerSize = header;
    return true;
}

} // namespace

void DemuxCore::OnPacket(const BYTE* packet) {
    const ULONG pid = (static_cast<ULONG>(packet[1] & 0x1F) << 8) | packet[2];
    const uint32_t entry = m_map[pid].load(std::memory_order_acquire);
    if (entry == 0)
        return;
    PacketFields fields;
    if (!ReadPacket(packet, &fields))
        return;
    std::unique_ptr<PidState>& slot = m_state[pid];
    if (!slot) {
        slot = std::make_unique<PidState>();
        slot->pid = pid;
    }
    PidState* state = slot.get();
    // The feeding side notices a changed mapping here by itself, so Map and Unmap never touch
    // m_state.
    if (state->entry != entry) {
        // A new mapping starts from the next unit.
        state->entry = entry;
        state->continuity = -1;
        state->inUnit = false;
        state->sections.Reset();
    }
    const int output = static_cast<int>(entry >> 8) - 1;
    const auto content = static_cast<MEDIA_SAMPLE_CONTENT>(entry & 0xFF);
    // Whole packets go out before the continuity check, so duplicates and packets without payload
    // are passed on too.
    if (content == MEDIA_TRANSPORT_PACKET) {
        m_outputs->OnData(output, pid, content, packet, kPacketSize, fields.unitStart, false, -1);
        return;
    }
    if (content == MEDIA_MPEG2_PSI) {
        m_current = state;
        state->sections.Push(fields, &DemuxCore::OnSection, this);
        return;
    }
    if (!fields.hasPayload || fields.payloadSize == 0)
        return;
    const bool repeated = state->continuity >= 0 && fields.continuity == state->continuity;
    const bool lost = state->continuity >= 0 && !repeated &&
                      fields.continuity != ((state->continuity + 1) & 0x0F) && !fields.discontinuityIndicator;
    state->continuity = fields.continuity;
    if (repeated && !fields.discontinuityIndicator)
        return;
    // After a loss the rest of the unit is dropped; a packet that starts a new unit sets the flag
    // again below.
    if (lost)
        state->inUnit = false;
    const BYTE* data = fields.payload;
    size_t size = fields.payloadSize;
    int64_t pts = -1;
    if (fields.unitStart) {
        size_t header = 0;
        if (!ReadPesHeader(data, size, &header, &pts)) {
            state->inUnit = false;
            return;
        }
        state->inUnit = true;
        // Elementary output loses the PES header; the remaining payload content keeps it at the
        // front of the unit.
        if (content == MEDIA_ELEMENTARY_STREAM) {
            data += header;
            size -= header;
        }
    } else if (!state->inUnit) {
        return; // the rest of a unit whose start was lost
    }
    m_outputs->OnData(output, pid, content, data, size, fields.unitStart, lost, pts);
}

} // namespace dshow::ts
