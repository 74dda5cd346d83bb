#include "h264/H264BitReader.h"

#include <windows.h>

#include <new>

namespace hdauthor {

H264BitReader::H264BitReader(const uint8_t* data, uint32_t length)
    : data_(data), remaining_(static_cast<uint64_t>(length) * 8) {}

uint32_t H264BitReader::Release() {
    delete this;
    return 0;
}

uint32_t H264BitReader::PeekBits(uint32_t count, uint32_t* value) const {
    if (!value)
        return 0;
    uint64_t n = count <= remaining_ ? count : remaining_;
    // Counts above 32 keep the last 32 of the bits asked for.
    uint32_t result = 0;
    uint64_t pos = position_;
    for (uint64_t i = 0; i < n; ++i, ++pos)
        result = (result << 1) | ((data_[pos >> 3] >> (7 - (pos & 7))) & 1u);
    *value = result;
    return 0;
}

uint32_t H264BitReader::SkipBits(uint32_t count) {
    if (count <= remaining_) {
        position_ += count;
        remaining_ -= count;
    } else {
        remaining_ = 0;
    }
    return 0;
}

uint32_t H264BitReader::ReadBits(uint32_t count, uint32_t* value) {
    PeekBits(count, value);
    return SkipBits(count);
}

uint32_t H264BitReader::AlignToByte() {
    return SkipBits(static_cast<uint32_t>(remaining_ % 8));
}

uint32_t CreateH264BitReader(const uint8_t* data, uint32_t length, H264BitReader** reader) {
    if (!data || !reader)
        return kH264ErrInvalidArg;
    *reader = new (std::nothrow) H264BitReader(data, length);
    if (!*reader)
        return static_cast<uint32_t>(E_OUTOFMEMORY);
    return 0;
}

uint32_t ReadUe(H264BitReader* reader, uint32_t* value, uint32_t* bitCount) {
    if (!reader || !value)
        return kH264ErrInvalidArg;
    uint32_t zeros = 0;
    for (;;) {
        uint32_t bit = 0;
        reader->ReadBits(1, &bit);
        if (bit)
            break;
        if (++zeros >= 32)
            return kH264ErrExpGolomb;
    }
    uint32_t suffix = 0;
    if (zeros)
        reader->ReadBits(zeros, &suffix);
    *value = ((1u << zeros) - 1u) + suffix;
    if (bitCount)
        *bitCount = 2 * zeros + 1;
    return 0;
}

uint32_t ReadSe(H264BitReader* reader, int32_t* value, uint32_t* bitCount) {
    if (!value)
        return kH264ErrInvalidArg;
    uint32_t v = 0;
    uint32_t err = ReadUe(reader, &v, bitCount);
    if (err)
        return err;
    if (v & 1)
        *value = static_cast<int32_t>((v + 1ull) / 2);
    else
        *value = -static_cast<int32_t>(v / 2);
    return 0;
}

} // namespace hdauthor
