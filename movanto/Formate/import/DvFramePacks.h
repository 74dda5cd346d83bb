// The video auxiliary packs of a DV frame: the 45 five-byte packs of the VAUX section (DIF blocks
// 3 to 5 of the first DIF sequence, IEC 61834), addressed by number.
#pragma once

#include <cstdint>

// Pack n (0 to 44) of the frame: false when the out pointer is missing or n is above 44.
bool FindDvVauxPack(const uint8_t* frame, uint32_t n, const uint8_t** pack);
