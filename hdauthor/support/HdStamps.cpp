// Pack clocks and PES time stamps, shared by the program-stream, transport-stream and menu writers.
#include "support/HdStamps.h"

namespace {

// Spreads 33-bit clock values over header bytes between marker bits and joins them again. Both
// writers reduce their value modulo 2^33 first, so a count of 2^33 is written as 0.
constexpr uint64_t k33Bits = 0x1FFFFFFFFull;

} // namespace

void HdWritePackClock(uint8_t* p, uint64_t base, uint32_t extension) {
    base &= k33Bits;
    // Bits 32..30 and 29..28 of the base sit on either side of the marker in bit 2.
    p[0] = static_cast<uint8_t>(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 3));
    p[1] = static_cast<uint8_t>(base >> 20);
    p[2] = static_cast<uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 3));
    p[3] = static_cast<uint8_t>(base >> 5);
    p[4] = static_cast<uint8_t>(((base << 3) & 0xF8) | 0x04 | ((extension >> 7) & 3));
    p[5] = static_cast<uint8_t>(((extension << 1) & 0xFE) | 1);
}

// With prefix 2 and t = 90000 the bytes are 21 00 05 BF 21 in hex; HdReadTimeStamp joins them as
// 65536 + 24448 + 16 = 90000.
void HdWriteTimeStamp(uint8_t* p, uint32_t prefix, uint64_t t) {
    t &= k33Bits;
    p[0] = static_cast<uint8_t>((prefix << 4) | ((t >> 29) & 0x0E) | 1);
    p[1] = static_cast<uint8_t>(t >> 22);
    p[2] = static_cast<uint8_t>(((t >> 14) & 0xFE) | 1);
    p[3] = static_cast<uint8_t>(t >> 7);
    p[4] = static_cast<uint8_t>(((t << 1) & 0xFE) | 1);
}

uint64_t HdReadTimeStamp(const uint8_t* p) {
    return (static_cast<uint64_t>((p[0] >> 1) & 7) << 30) | (static_cast<uint64_t>(p[1]) << 22) |
           (static_cast<uint64_t>(p[2] >> 1) << 15) | (static_cast<uint64_t>(p[3]) << 7) | (p[4] >> 1);
}
