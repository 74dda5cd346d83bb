// Program stream bytes for the tests of what a GOP copy's sources store: MPEG-2 pack headers and
// packets with a five-byte header (a time stamp), private stream 1's sub-stream number first in
// its payload.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace pstest {

using Bytes = std::vector<uint8_t>;

inline Bytes Pack() { // without stuffing
    return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
}
inline Bytes Packet(uint8_t stream, Bytes payload) {
    Bytes header = {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    header.insert(header.end(), payload.begin(), payload.end());
    Bytes p = {0x00, 0x00, 0x01, stream, uint8_t(header.size() >> 8), uint8_t(header.size())};
    p.insert(p.end(), header.begin(), header.end());
    return p;
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& b : parts)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}
inline Bytes Video() {
    return Packet(0xE0, {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40});
}
inline Bytes Ac3() {
    return Packet(0xBD, {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77});
}
inline Bytes Mp2() {
    return Packet(0xC0, {0xFF, 0xFD});
}
// A stream of a video pack and a sound pack (AC-3 or MPEG audio) in the file.
inline void WriteStream(const std::string& path, bool ac3) {
    const Bytes b = Join({Pack(), Video(), Pack(), ac3 ? Ac3() : Mp2()});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

} // namespace pstest
