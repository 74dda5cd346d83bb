// The signal-processing library's forward real FFT ("nelksig"), in place.
#pragma once

#include <cstdint>
#include <mutex>

// Forward real FFT of n floats in place, n a power of two from 2 to 65536 (the order is log2 n,
// rounded). The buffer holds n + 2 floats: afterwards bins 0 to n / 2 as (real, imaginary) pairs,
// unscaled (bin 0 is the plain sum). Runs under the process-wide FFT lock. Answers 0, or -1 for a
// null buffer or an n that is no power of two in range (the buffer is left alone).
int32_t RealFftInPlace(float* buffer, int32_t n);

// The process-wide FFT lock; callers holding several transforms together may take it around them
// (it is recursive, so RealFftInPlace inside still runs).
std::recursive_mutex& FftLock();
