// Building the 192-byte source packets: headers, adaptation fields, PES headers and tables.
#include "mux/TsMuxer.h"

#include "mux/EsInputs.h"
#include "support/Conversions.h"
#include "support/HdBytes.h"
#include "support/HdStamps.h"

#include <cstring>

namespace hdauthor {
namespace {

// Arrival time header, sync byte and transport header; returns 8.
uint32_t PutHeader(uint8_t* packet, uint64_t clock, bool unitStart, bool priority, uint32_t pid,
                   uint32_t adaptation, uint32_t continuity) {
    // Filling with 0xFF first lets the callers leave bytes unwritten: adaptation stuffing, the
    // space after a section's CRC and a null packet's payload all rely on it. It has to run before
    // any other write to the packet.
    std::memset(packet, 0xFF, kSourcePacketBytes);
    // 27 MHz ticks cut to 30 bits, so the stamp wraps after about 39.8 s and the top two bits stay
    // zero. Packets sent back to back are 8460000 / 10000 = 846 ticks apart.
    HdWriteBe32(packet, static_cast<uint32_t>((clock / kClockPer27M) & 0x3FFFFFFF));
    packet[4] = 0x47;
    packet[5] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | (priority ? 0x20 : 0) | ((pid >> 8) & 0x1F));
    packet[6] = static_cast<uint8_t>(pid);
    // adaptation is 1 for payload only, 2 for an adaptation field only and 3 for both.
    packet[7] = static_cast<uint8_t>((adaptation << 4) | (continuity & 15));
    return 8;
}

// A table section in its own packet: pointer field, section, CRC.
void PutSection(uint8_t* packet, uint64_t clock, uint32_t pid, uint32_t continuity, const uint8_t* section,
                uint32_t length) {
    // Nothing here checks the length: 9 bytes in front and 4 of CRC leave at most 179 for the
    // section.
    PutHeader(packet, clock, true, false, pid, 1, continuity);
    packet[8] = 0;
    std::memcpy(packet + 9, section, length);
    HdWriteBe32(packet + 9 + length, Crc32Mpeg2(section, length));
}

} // namespace

uint32_t TsBuildPacket(const HdMuxStream* s, uint8_t* packet, uint64_t clock, uint32_t continuity,
                       uint32_t pid, uint32_t streamId, const MuxPayload& p) {
    const bool start = (p.pesFlags & kPesStart) != 0;
    uint32_t pos = PutHeader(packet, clock, start, streamId == 0xFD, pid, p.stuffing ? 3 : 1, continuity);
    // p.stuffing counts the whole adaptation field, its length byte included. With 1 there is only
    // a length byte of 0; with 10 the length is 9, followed by the flags byte and eight 0xFF
    // bytes.
    if (p.stuffing) {
        packet[pos] = static_cast<uint8_t>(p.stuffing - 1);
        if (p.stuffing >= 2)
            packet[pos + 1] = 0x00; // no flags; the rest stays 0xFF
        pos += p.stuffing;
    }
    // A continuation packet carries no PES header, so its payload begins right after the stuffing.
    if (!start)
        return pos;
    const bool dts = (p.pesFlags & kPesDts) != 0;
    const bool lpcm = (p.pesFlags & kPesLpcm) != 0;
    uint32_t flags = 0x80, headerLength = 5;
    // headerLength counts the optional bytes after h[8]: 5 for a PTS, 10 for PTS and DTS, 8 for a
    // PTS with a 3-byte extension. The DTS case is tested first, so a unit that has one gets no
    // extension even under id 0xFD.
    if (dts) {
        flags = 0xC0;
        headerLength = 10;
    } else if (streamId == 0xFD) {
        flags = 0x81;
        headerLength = 8;
    }
    uint8_t* h = packet + pos;
    h[0] = 0;
    h[1] = 0;
    h[2] = 1;
    h[3] = static_cast<uint8_t>(streamId);
    uint32_t pesLength = 0;
    // Id 0xE0 keeps length 0, which a transport stream allows for video. Otherwise the length
    // covers what follows the field: a unit of 1792 bytes under 0xFD without DTS gives 1792 + 3 +
    // 8 = 1803.
    if (streamId != 0xE0) {
        pesLength = p.unitSize + 3 + headerLength + (lpcm ? 4 : 0);
        if (pesLength > 0xFFFF)
            pesLength = 0; // unbounded; only a segment that long can reach here
    }
    HdWriteBe16(h + 4, pesLength);
    // Marker bits 10 plus the data alignment and original flags.
    h[6] = 0x85;
    h[7] = static_cast<uint8_t>(flags);
    h[8] = static_cast<uint8_t>(headerLength);
    // The prefix must agree with the flags byte: 2 for a PTS alone, 3 for a PTS followed by a DTS,
    // whose own prefix is 1.
    HdWriteTimeStamp(h + 9, dts ? 3 : 2, p.pts);
    uint32_t n = 14;
    if (dts) {
        HdWriteTimeStamp(h + 14, 1, p.dts);
        n = 19;
    } else if (streamId == 0xFD) {
        // PES extension holding just the stream id extension, 0x71; flag bit 0x01 in h[7]
        // announces it.
        h[14] = 0x01;
        h[15] = 0x81;
        h[16] = 0x71;
        n = 17;
    }
    // These four bytes belong to the PES payload, not to headerLength, which is why pesLength adds
    // them separately. Six channels are coded 9 here but 6 in the program map descriptor.
    if (lpcm && s) {
        HdWriteBe16(h + n, s->frameBytes);
        h[n + 2] = static_cast<uint8_t>(((s->channels == 6 ? 9 : 3) << 4) | (s->samplingCode & 15));
        h[n + 3] = static_cast<uint8_t>(s->lpcmBitsCode << 6);
        n += 4;
    }
    // Offset at which the caller writes the payload. An unstuffed packet with PTS and DTS returns
    // 8 + 19 = 27, leaving 165 bytes.
    return pos + n;
}

void TsBuildPat(uint8_t* packet, uint64_t clock, uint32_t continuity) {
    // The array ends before the CRC, which PutSection appends.
    static constexpr uint8_t kPat[] = {0x00, 0xB0, 0x11, 0x00, 0x00, 0xC1, 0x00, 0x00,
                                       0x00, 0x00, 0xE0, 0x1F, 0x00, 0x01, 0xE1, 0x00};
    PutSection(packet, clock, 0x0000, continuity, kPat, sizeof kPat);
}

void TsBuildSit(uint8_t* packet, uint64_t clock, uint32_t continuity) {
    static constexpr uint8_t kSit[] = {0x7F, 0xF0, 0x19, 0xFF, 0xFF, 0xC1, 0x00, 0x00,
                                       0xF0, 0x0A, 0x63, 0x08, 0xC1, 0xD4, 0xC0, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00};
    PutSection(packet, clock, 0x001F, continuity, kSit, sizeof kSit);
}

uint32_t TsPmtEntryBytes(uint32_t kind) {
    // Five fixed bytes plus the descriptors TsBuildPmt writes: 10 for video and LPCM, 14 for AC-3,
    // none otherwise. Both places must change together.
    switch (kind) {
    case kKindMpeg2Hd:
    case kKindH264:
    case kKindLpcm:
        return 15;
    case kKindAc3:
        return 19;
    default:
        return 5;
    }
}

uint32_t TsPmtSectionBytes(const HdMuxerContext* c, uint32_t extra) {
    // Fixed section header, program descriptors and CRC; the first two are the 24 bytes of head in
    // TsBuildPmt.
    uint32_t n = 12 + 12 + 4 + extra;
    // Holds room for the video entry, so streams added before it cannot use up the packet.
    if (!c->slots[0])
        n += 15;
    for (const HdMuxStream* s : c->slots)
        if (s)
            n += TsPmtEntryBytes(s->kind);
    return n;
}

void TsBuildPmt(const HdMuxerContext* c, uint8_t* packet, uint64_t clock, uint32_t continuity) {
    uint8_t sec[kPmtSectionLimit + 16];
    const bool h264 = c->slots[0] && c->slots[0]->kind == kKindH264;
    const uint8_t head[] = {0x02,
                            0xB0,
                            0x00,
                            0x00,
                            0x01,
                            0xC1,
                            0x00,
                            0x00,
                            0xF0,
                            0x01,
                            0xF0,
                            0x0C,
                            0x05,
                            0x04,
                            'H',
                            'D',
                            'M',
                            'V',
                            0x88,
                            0x04,
                            0x0F,
                            0xFF,
                            static_cast<uint8_t>(h264 ? 0xFC : 0xFF),
                            0xFC};
    std::memcpy(sec, head, sizeof head);
    uint32_t n = sizeof head;
    // Entries follow slot order. The first one that would pass the limit ends the loop, dropping
    // it and all later ones; 183 bytes with the CRC exactly fill the packet after its 9 leading
    // bytes.
    for (const HdMuxStream* s : c->slots) {
        if (!s)
            continue;
        // AddStream keeps the section within its packet.
        if (n + TsPmtEntryBytes(s->kind) + 4 > kPmtSectionLimit)
            break;
        uint8_t* e = sec + n;
        e[0] = static_cast<uint8_t>(s->streamType);
        HdWriteBe16(e + 1, 0xE000 | s->pid);
        uint32_t info = 0;
        uint8_t* d = e + 5;
        if (s->kind == kKindMpeg2Hd || s->kind == kKindH264) {
            const uint8_t v[] = {0x05,
                                 0x08,
                                 'H',
                                 'D',
                                 'M',
                                 'V',
                                 0xFF,
                                 static_cast<uint8_t>(s->codingType),
                                 static_cast<uint8_t>((s->videoFormat << 4) | (s->frameRateCode & 15)),
                                 static_cast<uint8_t>((s->aspectCode << 4) | 0x0F)};
            std::memcpy(d, v, sizeof v);
            info = sizeof v;
        } else if (s->kind == kKindAc3) {
            const uint8_t v[] = {0x05,
                                 0x04,
                                 'A',
                                 'C',
                                 '-',
                                 '3',
                                 0x81,
                                 0x06,
                                 static_cast<uint8_t>(s->ac3Bsid & 0x1F),
                                 static_cast<uint8_t>(s->ac3BitRateCode << 2),
                                 static_cast<uint8_t>((s->ac3Bsmod << 5) | ((s->ac3Acmod & 15) << 1) | 1),
                                 0x00,
                                 0x0F,
                                 0x01};
            std::memcpy(d, v, sizeof v);
            info = sizeof v;
        } else if (s->kind == kKindLpcm) {
            const uint8_t v[] = {
                0x05,
                0x08,
                'H',
                'D',
                'M',
                'V',
                0xFF,
                0x80,
                static_cast<uint8_t>(((s->channels == 6 ? 6 : 3) << 4) | (s->samplingCode & 15)),
                static_cast<uint8_t>((s->lpcmBitsCode << 6) | 0x3F)};
            std::memcpy(d, v, sizeof v);
            info = sizeof v;
        }
        // Written after the descriptors because their size is known only now; the upper four bits
        // are reserved ones.
        HdWriteBe16(e + 3, 0xF000 | info);
        n += 5 + info;
    }
    // Counts from after the length field through the CRC: one video stream gives n = 24 + 15 = 39
    // and a length of 40. It must be set before PutSection computes the CRC.
    const uint32_t sectionLength = n + 4 - 3;
    sec[1] = static_cast<uint8_t>(0xB0 | (sectionLength >> 8));
    sec[2] = static_cast<uint8_t>(sectionLength);
    PutSection(packet, clock, 0x0100, continuity, sec, n);
}

void TsBuildPcr(uint8_t* packet, uint64_t clock, uint32_t continuity) {
    PutHeader(packet, clock, false, false, 0x1001, 2, continuity);
    const uint64_t t27 = clock / kClockPer27M;
    // The reference is a 33-bit 90 kHz base and a remainder of 0 to 299. Clock 25380000 is 2538
    // ticks of 27 MHz, giving base 8 and extension 138.
    const uint64_t base = (t27 / 300) & 0x1FFFFFFFFull;
    const uint32_t ext = static_cast<uint32_t>(t27 % 300);
    // Adaptation field length 183, which fills the packet without payload; the next byte flags the
    // clock reference.
    packet[8] = 0xB7;
    packet[9] = 0x10;
    packet[10] = static_cast<uint8_t>(base >> 25);
    packet[11] = static_cast<uint8_t>(base >> 17);
    packet[12] = static_cast<uint8_t>(base >> 9);
    packet[13] = static_cast<uint8_t>(base >> 1);
    // Lowest base bit, six reserved ones, then the top bit of the 9-bit extension.
    packet[14] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | (ext >> 8));
    packet[15] = static_cast<uint8_t>(ext);
}

void TsBuildNull(uint8_t* packet, uint64_t clock) {
    PutHeader(packet, clock, false, false, 0x1FFF, 1, 0);
}

} // namespace hdauthor
