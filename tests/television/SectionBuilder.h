// Sections, descriptors and events built byte by byte for the television tests.
#pragma once

#include "television/SectionTables.h"

#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

namespace sectionbuilder {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// High byte first, as section fields are sent; bits above the low 16 are dropped, so 0x1234 gives
// 0x12, 0x34.
inline Bytes Be16(int v) {
    return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The checksum covers every byte already in the vector, so this has to be the last step; any later
// change to the section makes it stale.
inline void AppendCrc(Bytes* s) {
    const uint32_t crc = SectionCrc32(s->data(), s->size());
    for (int shift = 24; shift >= 0; shift -= 8)
        s->push_back(static_cast<uint8_t>(crc >> shift));
}

// A long-syntax section: header, extension, version byte, numbers, body, CRC_32.
inline Bytes Long(int tableId, int extension, const Bytes& body, int number = 0, int last = 0) {
    // section_length counts what follows its own field: five header bytes, the body and the four
    // CRC bytes. An empty body gives 9, and the whole section is three bytes longer, 12.
    const int length = 5 + static_cast<int>(body.size()) + 4;
    // The top four length bits share a byte with the syntax flags in 0xB0, so the length must stay
    // within 12 bits: a body of at most 4086 bytes. 0xC1 is version 0 with the "current" bit set.
    Bytes s = {static_cast<uint8_t>(tableId),   static_cast<uint8_t>(0xB0 | (length >> 8)),
               static_cast<uint8_t>(length),    static_cast<uint8_t>(extension >> 8),
               static_cast<uint8_t>(extension), 0xC1,
               static_cast<uint8_t>(number),    static_cast<uint8_t>(last)};
    s.insert(s.end(), body.begin(), body.end());
    AppendCrc(&s);
    return s;
}

// The length field is a single byte, so the payload may hold at most 255 bytes.
inline Bytes Descriptor(int tag, const Bytes& payload) {
    return Cat({{static_cast<uint8_t>(tag), static_cast<uint8_t>(payload.size())}, payload});
}

inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes Pat(std::initializer_list<std::pair<int, int>> programs) {
    Bytes body;
    // 0xE000 sets the three reserved bits above the 13-bit PID: PID 0x100 is written as 0xE1,
    // 0x00.
    for (auto [number, pid] : programs)
        body = Cat({body, Be16(number), Be16(0xE000 | pid)});
    return Long(0x00, 7, body);
}

inline Bytes PmtStream(int type, int pid, const Bytes& descriptors = {}) {
    return Cat({{static_cast<uint8_t>(type)},
                Be16(0xE000 | pid),
                Be16(0xF000 | static_cast<int>(descriptors.size())),
                descriptors});
}

inline Bytes Pmt(int program, int pcr, const Bytes& streams, int number = 0, int last = 0) {
    // 0xF000 is a programme info length of zero under its reserved bits, so the streams follow
    // directly.
    return Long(0x02, program, Cat({Be16(0xE000 | pcr), Be16(0xF000), streams}), number, last);
}

// Running status 4, the scrambling bit and a 12-bit descriptor length share one word: freeCa 1
// with 10 descriptor bytes gives 0x900A.
inline Bytes SdtService(int id, int freeCa, const Bytes& descriptors) {
    return Cat({Be16(id),
                {0xFF},
                Be16((4 << 13) | (freeCa << 12) | static_cast<int>(descriptors.size())),
                descriptors});
}

inline Bytes Sdt(const Bytes& services) {
    return Long(0x42, 1, Cat({Be16(0xFF01), {0xFF}, services}));
}

inline Bytes ServiceDescriptor(const std::string& provider, const std::string& name) {
    return Descriptor(0x48, Cat({{1, static_cast<uint8_t>(provider.size())},
                                 Text(provider),
                                 {static_cast<uint8_t>(name.size())},
                                 Text(name)}));
}

// Holds two decimal digits, so v must be 0 to 99: 59 becomes 0x59.
inline uint8_t Bcd(int v) {
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// Date and time fields of an instant.
inline Bytes DvbTime(time_t t) {
    // 40587 is the Modified Julian Date of 1 January 1970, so an instant of 0 gives the date bytes
    // 0x9E, 0x8B.
    const int mjd = static_cast<int>(t / 86400 + 40587);
    const int s = static_cast<int>(t % 86400);
    return {static_cast<uint8_t>(mjd >> 8), static_cast<uint8_t>(mjd), Bcd(s / 3600), Bcd(s / 60 % 60),
            Bcd(s % 60)};
}

// The duration is three BCD bytes: 5400 seconds become 0x01, 0x30, 0x00.
inline Bytes Event(int id, time_t start, int seconds, const Bytes& descriptors) {
    return Cat({Be16(id),
                DvbTime(start),
                {Bcd(seconds / 3600), Bcd(seconds / 60 % 60), Bcd(seconds % 60)},
                Be16((4 << 13) | static_cast<int>(descriptors.size())),
                descriptors});
}

inline Bytes Eit(int tableId, int service, const Bytes& events, int number = 0, int last = 0) {
    // The section's last number is repeated as that of its segment, while the last table id stays
    // 0x4E whatever tableId is.
    return Long(tableId, service, Cat({Be16(1), Be16(0xFF01), {static_cast<uint8_t>(last), 0x4E}, events}),
                number, last);
}

inline Bytes ShortEvent(const std::string& name, const std::string& text) {
    return Descriptor(0x4D, Cat({Text("fra"),
                                 {static_cast<uint8_t>(name.size())},
                                 Text(name),
                                 {static_cast<uint8_t>(text.size())},
                                 Text(text)}));
}

inline int Parse(CProgramAssociationTable& t, const Bytes& b) {
    return t.ParseSections(b.data(), static_cast<int>(b.size()));
}

// A long section whose section_length is set by hand (the CRC recomputed over what is there).
inline Bytes WithLength(Bytes s, int length) {
    // Leaves room for the new CRC: three bytes up to the length field plus length, minus four. A
    // shorter length cuts the body, a longer one keeps the old CRC as body bytes and pads with
    // zeros. The length must be at least 4, so that bytes 1 and 2 exist.
    s.resize(static_cast<size_t>(length) - 1);
    s[1] = static_cast<uint8_t>((s[1] & 0xF0) | (length >> 8));
    s[2] = static_cast<uint8_t>(length);
    AppendCrc(&s);
    return s;
}

} // namespace sectionbuilder
