// The analysis windows of the tempo tools and the spectral engine: rectangular, triangular, Hann,
// Hamming and Bohman in their periodic or symmetric form, and the symmetric Hamming window laid
// around a centre element that the phase vocoder builds its windows from.
#pragma once

#include <cstdint>

namespace stretch {

// Writes n floats of window `type` (0 rectangular, 1 triangular, 2 Hann, 3 Hamming, 4 Bohman);
// nothing for n below 1 or another type. Periodic: divisor n, else n - 1 (n 1 gives 1.0).
void MakeWindow(float* window, int32_t n, int32_t type, bool periodic);
// centre[0] = 1 and centre[+-i] = 0.54 + 0.46 cos(i pi / n) for i = 1 .. n.
void MakeHammingWindow(float* centre, int32_t n);

} // namespace stretch
