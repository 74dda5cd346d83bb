// Reordering the bits of a block of 16-bit words by stepping through it with a fixed stride.
#pragma once

#include <cstdint>

// The N = 16 × count bits of the block (bit b is bit b mod 16 of word b / 16) are replaced by
// result bit i = source bit (p + i × stride) mod N, with p the offset as a signed byte (a
// negative offset counts from 256). A permutation when stride and N share no divisor.
void PermuteBitArray(uint16_t* words, int32_t count, int32_t stride, int8_t offset);

// The gathering by a stride: bit b of the result is bit (s + b × stride) mod N of the input, s
// being the start, plus 256 when the start is negative. Undoes a scatter with the same stride and
// start that put input bit b at that position.
void GatherBits(uint16_t* words, int32_t count, int32_t stride, int32_t start);
