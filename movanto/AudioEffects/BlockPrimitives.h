// The clip counters of the 16-bit mix and the block kernels that the equaliser and the real-time
// mix both run: they stand here, below the audio engine, so that the equaliser's sections can run
// them from the effects as well as from the mix (audio/MixRoutines.h and audio/BlockKernels.h
// bring them to the engine). Plain loops over the caller's buffers; none allocates or locks.
#pragma once

#include <bit>
#include <cstdint>

// Clipped samples per channel, program-wide; ScratchClipCount collects the clips of the gain and
// send kernels of the effect section until the master chain folds them into a channel.
extern uint32_t LeftClipCount;
extern uint32_t RightClipCount;
extern uint32_t ScratchClipCount;

// Whether a float flushes to 0: NaN, or tiny (exponent bits AND 0x78000000 at or below
// 0x28000000, that is a magnitude below 2^-31, zeros and denormals included).
inline bool FlushesToZero(float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x78000000u) <= 0x28000000u || (bits & 0x7FFFFFFFu) > 0x7F800000u;
}
// v, or 0 when it flushes.
inline float FlushedSample(float v) {
    return FlushesToZero(v) ? 0.0f : v;
}

// Replaces NaN and tiny values by 0 and answers how many samples are zero afterwards.
int32_t FlushAndCountZeros(float* samples, int32_t count);
// The same over an interleaved stereo block, counting each side.
void FlushAndCountZerosStereo(float* samples, int32_t frames, int32_t* leftZeros, int32_t* rightZeros);

// (s * gain) >> 16 clamped; a clamp counts by the sample's position (odd 16-bit address: right).
void ScaleStereo16Saturate(int16_t* samples, int32_t n, int32_t gainQ16);
// count samples at stride: (s * gain) >> 16 saturated, each clamp counted in ScratchClipCount.
void ScaleInt16Q16(int16_t* samples, int32_t count, int32_t gainQ16, int32_t stride);
// count floats at stride multiplied by gain.
void ScaleFloat(float* samples, int32_t count, float gain, int32_t stride);
