// Byte-level helpers: fills, copies, BCD, 64-bit swap and the PTS of a source packet.
#include "support/HdBytes.h"
#include "support/HdStamps.h"

#include <cstring>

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

uint8_t ToBcdByte(uint32_t n) {
    return static_cast<uint8_t>(((n / 10) << 4) | (n % 10));
}

HdU64Pair ByteSwap64(uint32_t low, uint32_t high) {
    return HdU64Pair{__builtin_bswap32(high), __builtin_bswap32(low)};
}

HdResult ReadSourcePacketPts(const uint8_t* packet, HdU64Pair* pts) {
    if (!packet || !pts)
        return HD_ERR_INVALIDARG_403;
    if ((packet[15] & 0x80) == 0)
        return HdCode403(5035);
    const uint64_t t = HdReadTimeStamp(packet + 17);
    pts->low = static_cast<uint32_t>(t);
    pts->high = static_cast<uint32_t>(t >> 32);
    return HD_OK;
}
