// Clock fields of MPEG program and transport streams: the system clock reference of a pack
// header and the PES time stamps, 33-bit values framed by their marker bits.
#pragma once

#include <cstdint>

// The six clock bytes of a pack header (bytes 4-9): '01', the 33-bit base (90 kHz, taken
// modulo 2^33) and the 9-bit extension (27 MHz, 0..299), with their markers.
void HdWritePackClock(uint8_t* p, uint64_t base, uint32_t extension);

// A five-byte PES time stamp: the 4-bit prefix (2 PTS alone, 3 PTS before a DTS, 1 DTS), the
// 33 bits of t (modulo 2^33) and the markers.
void HdWriteTimeStamp(uint8_t* p, uint32_t prefix, uint64_t t);
// The 33-bit value of a five-byte PES time stamp (prefix and markers not checked).
uint64_t HdReadTimeStamp(const uint8_t* p);
