/*
 * Rebuilds a block of words from its own bits taken at a fixed stride; both entry points add 256
 * to a negative start and leave the work to Gather, which collects into a second buffer because
 * source bits are still needed while the result grows.
 */
#include "core/BitPermutation.h"

#include <cstring>
#include <vector>

namespace {

void Gather(uint16_t* words, int32_t count, int32_t stride, int64_t start) {
    if (!words || count <= 0)
        return;
    const int64_t bits = int64_t(count) * 16;
    std::vector<uint16_t> result(size_t(count), 0);
    int64_t p = start % bits;
    if (p < 0)
        p += bits;
    // Keep the position inside the row, so that large strides and counts never overflow.
    int64_t step = int64_t(stride) % bits;
    if (step < 0)
        step += bits;
    for (int64_t i = 0; i < bits; ++i) {
        if (words[p >> 4] & (1u << (p & 15)))
            result[size_t(i >> 4)] = uint16_t(result[size_t(i >> 4)] | (1u << (i & 15)));
        // Both values are below bits, so one subtraction wraps: with 16 bits, 14 + 5 becomes 3.
        p += step;
        if (p >= bits)
            p -= bits;
    }
    memcpy(words, result.data(), size_t(count) * sizeof(uint16_t));
}

} // namespace

void PermuteBitArray(uint16_t* words, int32_t count, int32_t stride, int8_t offset) {
    Gather(words, count, stride, offset < 0 ? int64_t(offset) + 256 : int64_t(offset));
}

void GatherBits(uint16_t* words, int32_t count, int32_t stride, int32_t start) {
    Gather(words, count, stride, start < 0 ? int64_t(start) + 256 : int64_t(start));
}
