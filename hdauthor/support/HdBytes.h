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

// One BCD byte for 0..99.
uint8_t ToBcdByte(uint32_t n);
HdU64Pair ByteSwap64(uint32_t low, uint32_t high);

inline constexpr size_t HD_SOURCE_PACKET_SIZE = 192;
// PTS of a 192-byte source packet whose PES header starts at byte 8; 0x040313AB when the
// packet carries none.
HdResult ReadSourcePacketPts(const uint8_t* packet, HdU64Pair* pts);
