// Byte-level helpers: fills, copies, start codes, BCD, 64-bit swap and the PTS of a source packet.
#include "support/HdBytes.h"
#include "support/HdStamps.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A null address or a zero count is skipped and still reported as HD_OK, so the result does not
// tell whether anything was written. The copy and the fill below behave alike.
HdResult ZeroBytes(void* address, size_t count) {
    if (address && count)
        std::memset(address, 0, count);
    return HD_OK;
}

HdResult CopyBytes(void* destination, const void* source, size_t count) {
    if (destination && source && count)
        std::memmove(destination, source, count);
    return HD_OK;
}

HdResult FillBytes(void* address, size_t count, uint8_t value) {
    if (address && count)
        std::memset(address, value, count);
    return HD_OK;
}

// The first picture start code (00 00 01 00) decides, even if an intra picture follows later. The
// type sits after the 10-bit temporal reference, in bits 5..3 of byte 5: 0x08 there means intra,
// 0x10 predicted.
bool HdFirstPictureIsIntra(const uint8_t* data, size_t length) {
    for (size_t i = 0; i + 6 <= length; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0)
            return ((data[i + 5] >> 3) & 7) == 1; // picture_coding_type
    return false;
}

size_t HdFindStartCode(const uint8_t* data, size_t from, size_t length) {
    size_t i = from;
#if defined(__SSE2__)
    // 16 places at once: a place starts a code when its byte and the next are 0 and the one
    // after is 1, that is when b0 | b1 | (b2 ^ 1) is 0.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    auto starts = [&](size_t at) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 2));
        return _mm_or_si128(_mm_or_si128(b0, b1), _mm_xor_si128(b2, one));
    };
    // The 32 places tested reach two bytes further, hence 34; shorter rests go to the byte loop
    // below.
    for (; i + 34 <= length; i += 32) {
        // The smaller of both results is 0 where either has a hit, so one test dismisses all 32
        // places.
        const __m128i x = starts(i), y = starts(i + 16);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, y), zero)) == 0)
            continue;
        // Bit n stands for place i + n, so the lowest set bit is the earliest start code. It
        // cannot be 0 here, which the bit count relies on.
        const uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero))) |
                              (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(y, zero))) << 16);
        return i + static_cast<size_t>(__builtin_ctz(hits));
    }
    for (; i + 2 < length; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    return kHdNoStartCode;
#else
    // The 01 is looked for first, then the two zero bytes before it.
    for (i += 2; i < length; ++i) {
        const void* one = std::memchr(data + i, 1, length - i);
        if (!one)
            return kHdNoStartCode;
        i = static_cast<size_t>(static_cast<const uint8_t*>(one) - data);
        if (data[i - 1] == 0 && data[i - 2] == 0)
            return i - 2;
    }
    return kHdNoStartCode;
#endif
}

uint8_t ToBcdByte(uint32_t n) {
    return static_cast<uint8_t>(((n / 10) << 4) | (n % 10));
}

// The halves change places as well as their bytes: low 0x04030201 and high 0x08070605 become low
// 0x05060708 and high 0x01020304.
HdU64Pair ByteSwap64(uint32_t low, uint32_t high) {
    return HdU64Pair{__builtin_bswap32(high), __builtin_bswap32(low)};
}

HdResult ReadSourcePacketPts(const uint8_t* packet, HdU64Pair* pts) {
    if (!packet || !pts)
        return HD_ERR_INVALIDARG_403;
    // With the PES header at byte 8, its PTS flag is the top bit of byte 15 and the time stamp
    // starts at byte 17. On failure *pts stays as it was.
    if ((packet[15] & 0x80) == 0)
        return HdCode403(5035);
    const uint64_t t = HdReadTimeStamp(packet + 17);
    pts->low = static_cast<uint32_t>(t);
    pts->high = static_cast<uint32_t>(t >> 32);
    return HD_OK;
}
