// The signal-processing library's forward real FFT ("nelksig"), in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// Forward real FFT of n floats in place, n a power of two from 2 to 65536 (the order is log2 n,
// rounded). The buffer holds n + 2 floats: afterwards bins 0 to n / 2 as (real, imaginary) pairs,
// unscaled (bin 0 is the plain sum). Runs under the process-wide FFT lock. Answers 0, or -1 for a
// null buffer or an n that is no power of two in range (the buffer is left alone).
int32_t RealFftInPlace(float* buffer, int32_t n);

// The inverse of RealFftInPlace: n + 2 floats holding bins 0 to n / 2 as (real, imaginary) pairs
// become n real samples, divided by n (a forward transform followed by this one gives the samples
// back). The imaginary parts of bins 0 and n / 2 are ignored. Runs under the FFT lock and plans
// on first use; 0, or -1 as RealFftInPlace.
int32_t CcsFftInverse(float* buffer, int32_t n);

// Set-up for the transforms that must not wait (an effect's processing): plans the in-place
// forward and inverse transforms of size n under the FFT lock, once. 0 when both are ready, -1
// for an n out of range or when planning fails.
int32_t PrepareFftOrder(int32_t n);

// Forward and inverse in place on a plan PrepareFftOrder made, with the same layout and scaling
// as RealFftInPlace and CcsFftInverse. They neither plan nor lock nor allocate, so they may run
// on the audio thread beside any other transform: the transform runs out of place into the
// caller's scratch array (n + 2 floats, its contents lost) and comes back into the buffer. Both
// arrays must be aligned as FftBufferAlignment says. -1, and the buffer untouched, when the size
// was not prepared or an array is misaligned.
int32_t RealFftExecute(float* buffer, float* scratch, int32_t n);
// The same forward transform left where it is made: the spectrum (n + 2 floats) into `spectrum`,
// the samples kept. Same conditions and answers.
int32_t RealFftExecuteTo(const float* samples, float* spectrum, int32_t n);
int32_t CcsFftInverseExecute(float* buffer, float* scratch, int32_t n);
constexpr size_t FftBufferAlignment = 64;

// The process-wide FFT lock; callers holding several transforms together may take it around them
// (it is recursive, so RealFftInPlace inside still runs).
std::recursive_mutex& FftLock();
