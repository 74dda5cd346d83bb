// Byte-level helpers of the support layer.
#pragma once

#include "api/HdErrors.h"

#include <cstddef>
#include <cstdint>

struct HdU64Pair {
    uint32_t low;
    uint32_t high;
};

HdResult ZeroBytes(void* address, size_t count);
HdResult CopyBytes(void* destination, const void* source, size_t count); // areas may overlap
HdResult FillBytes(void* address, size_t count, uint8_t value);

// 32-bit big-endian values in byte buffers (the disc formats' byte order).
inline uint32_t HdReadBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void HdWriteBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void HdWriteBe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Little-endian values (scan records, wave and bitmap headers).
inline uint32_t HdReadLe16(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}
inline uint32_t HdReadLe32(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void HdWriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Offset of the first 00 00 01 that begins at or after `from` and ends before `length`;
// kHdNoStartCode when there is none.
inline constexpr size_t kHdNoStartCode = static_cast<size_t>(-1);
size_t HdFindStartCode(const uint8_t* data, size_t from, size_t length);

// Whether the first picture of an MPEG video stream is intra-coded: a menu shows that picture,
// and a stream without one (a sequence header alone, another coding) shows nothing.
bool HdFirstPictureIsIntra(const uint8_t* data, size_t length);

// One BCD byte for 0..99.
uint8_t ToBcdByte(uint32_t n);
HdU64Pair ByteSwap64(uint32_t low, uint32_t high);

inline constexpr size_t HD_SOURCE_PACKET_SIZE = 192;
// PTS of a 192-byte source packet whose PES header starts at byte 8; 0x040313AB when the
// packet carries none.
HdResult ReadSourcePacketPts(const uint8_t* packet, HdU64Pair* pts);
