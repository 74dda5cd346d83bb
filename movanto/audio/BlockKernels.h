// The whole-block loops of the real-time mix, with SSE2 paths: they run for every track and
// block, so they must not be the scalar loops the compiler leaves at -O2. Each gives exactly the
// result of its plain loop (kept for the tails and for other processors).
#pragma once

// The flush-and-count kernels the equaliser shares with the mix stand below the engine.
#include "AudioEffects/BlockPrimitives.h"

#include <cstdint>

// dst[i] += src[i].
void AddFloatBlock(float* dst, const float* src, int32_t count);
void AddInt16ToInt32Block(int32_t* dst, const int16_t* src, int32_t count);

// The largest magnitude of each side of an interleaved stereo block (NaN never wins).
void StereoPeaksFloat(const float* block, int32_t frames, float* left, float* right);
void StereoPeaks16(const int16_t* block, int32_t frames, int32_t* left, int32_t* right);

// track += the 16-bit stereo samples scaled to floats (x / 32768), or added with saturation.
void AddStereo16ToFloat(float* track, const int16_t* samples, int32_t frames);
void AddStereo16Saturating(int16_t* track, const int16_t* samples, int32_t frames);

// The float mix to 16 bits: round(x × 32768) half away from zero, clamped (NaN gives 0), then
// shifted right by shift; each value outside the 16-bit range or NaN counts as a clip of its
// side (even samples left, odd right). count is the number of samples (2 × frames).
void ConvertFloatMixTo16(const float* mix, int16_t* out, int32_t count, int32_t shift, uint32_t* leftClips,
                         uint32_t* rightClips);
