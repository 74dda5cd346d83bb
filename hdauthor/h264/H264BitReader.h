// Bit reader over a caller-owned byte buffer for the H.264 parameter-set parser. Reading past
// the end is no error: missing bits read as zero.
#pragma once

#include "api/HdErrors.h"

#include <cstddef>
#include <cstdint>

namespace hdauthor {

inline constexpr uint32_t kH264ErrInvalidArg = HD_ERR_H264_NO_DATA;
inline constexpr uint32_t kH264ErrForbiddenBit = 0x85000C1C;
inline constexpr uint32_t kH264ErrUnknownNalType = 0x85000C1D;
inline constexpr uint32_t kH264ErrPocType = 0x85000C1E;
inline constexpr uint32_t kH264ErrExpGolomb = 0x85000C1F;
// A count or length beyond the limit ITU-T H.264 sets for it.
inline constexpr uint32_t kH264ErrValueOutOfRange = 0x85000C20;

class H264BitReader {
public:
    H264BitReader(const uint8_t* data, uint32_t length);

    uint32_t Release();
    uint32_t ReadBits(uint32_t count, uint32_t* value);
    uint32_t PeekBits(uint32_t count, uint32_t* value) const;
    uint32_t SkipBits(uint32_t count);
    uint32_t AlignToByte();

    uint64_t BitPosition() const { return position_; }
    uint64_t BitsRemaining() const { return remaining_; }

private:
    const uint8_t* data_;
    uint64_t position_ = 0;
    uint64_t remaining_;
};

// 0, kH264ErrInvalidArg for null data or out pointer, E_OUTOFMEMORY when allocation fails.
// The reader is freed by its Release.
uint32_t CreateH264BitReader(const uint8_t* data, uint32_t length, H264BitReader** reader);

// One Exp-Golomb value; bitCount (optional) receives 2 * leading zeros + 1.
uint32_t ReadUe(H264BitReader* reader, uint32_t* value, uint32_t* bitCount);
uint32_t ReadSe(H264BitReader* reader, int32_t* value, uint32_t* bitCount);

} // namespace hdauthor
