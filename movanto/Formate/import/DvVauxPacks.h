// Where the video auxiliary packs of a DV frame lie: the VAUX section is DIF blocks 3 to 5 of the
// frame's first DIF sequence (IEC 61834), each block a 3-byte ID and 15 packs of 5 bytes, so 45
// packs numbered from 0. The one address of a pack for every reader of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvvaux {
inline constexpr size_t kBlockSize = 80;
inline constexpr size_t kFirstBlock = 3;
inline constexpr size_t kBlocks = 3;
inline constexpr size_t kPacksPerBlock = 15;
inline constexpr size_t kPackSize = 5;
inline constexpr uint32_t kPacks = kBlocks * kPacksPerBlock;

// The DIF block that holds pack n (below kPacks).
inline const uint8_t* BlockOf(const uint8_t* frame, uint32_t n) {
    return frame + (kFirstBlock + n / kPacksPerBlock) * kBlockSize;
}
// Pack n (below kPacks) of the frame.
inline const uint8_t* Pack(const uint8_t* frame, uint32_t n) {
    return BlockOf(frame, n) + 3 + (n % kPacksPerBlock) * kPackSize;
}
} // namespace dvvaux
