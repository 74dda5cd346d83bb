// The transforms of the spectral code: the forward FFT of a real block and the inverse of its CCS
// spectrum (N + 2 floats: bins 0 to N/2 as (real, imaginary) pairs, both end imaginary parts
// zero), in place, unscaled forward and divided by N backward, over the signal library
// (imaging/RealFft.h). The plain forms run under the process-wide FFT lock; the frame forms are
// for the processing thread: they neither plan nor lock and need a size PrepareFrameTransforms
// made ready and a buffer from AllocFrameBuffer. Besides them, the program's own radix-4/2 real
// FFT of the tempo tools.
#pragma once

#include <cstddef>
#include <cstdint>

namespace spectral {

// log2 N as the library is addressed: trunc(log10 N / log10 2 + 0.5), taken as 16 bits.
int16_t FftOrder(int32_t n);

void RealFftForward(float* buffer, int32_t n);
// The form with three further arguments, which it ignores.
void RealFftForward(float* buffer, int32_t n, int32_t, int32_t, int32_t);
int32_t CcsFftInverse(float* buffer, int32_t n);
void CcsFftInverse(float* buffer, int32_t n, int32_t, int32_t, int32_t);
// In-place square root of n floats (negative values give 0).
void SqrtInPlace(float* vector, int32_t n);

// Set-up: plans size n for the frame forms; false when n is no power of two in 2..65536.
bool PrepareFrameTransforms(int32_t n);
// The processing thread's transforms, with a scratch array of n + 2 floats (from
// AllocFrameBuffer, contents lost); false (buffer untouched) when not prepared or misaligned.
bool FrameForward(float* buffer, float* scratch, int32_t n);
// The forward transform of `frame` into `spectrum` (n + 2 floats; both from AllocFrameBuffer), the
// frame kept: no copy back.
bool FrameForwardTo(const float* frame, float* spectrum, int32_t n);
bool FrameInverse(float* buffer, float* scratch, int32_t n);
// Zero-filled float arrays aligned for the frame forms; null when memory runs out.
float* AllocFrameBuffer(size_t floats);
void FreeFrameBuffer(float* buffer);

// The radix-4/2 real FFT of the tempo tools, in place on N + 2 floats, the layout and sign of
// RealFftForward; N a power of two from 2 to 2^19. No lock, no allocation: its twiddles come
// from tables in static storage, filled at a size's first transform (N up to 65536; a caller
// meeting a table being filled, and larger sizes, make the same values on the stack). False for
// other N (buffer untouched).
bool RealFftRadix42(float* buffer, int32_t n);

} // namespace spectral
