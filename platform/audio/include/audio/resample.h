// Sample-rate conversion of interleaved float frames for the program's own copies of wave
// projects at another rate.
#pragma once

#include <cstdint>

namespace win32::audio {

// Resamples `inFrames` frames of `channels` interleaved floats from `fromRate` to `toRate` into
// at most `outFrames` frames, the converter's delay flushed at the end; answers the frames
// written, or -1 for bad arguments or when no converter can be made.
int64_t ResampleInterleavedFloat(const float* in, int64_t inFrames, int32_t channels, int32_t fromRate,
                                 int32_t toRate, float* out, int64_t outFrames);

} // namespace win32::audio
