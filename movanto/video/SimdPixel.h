// The heaviest per-frame pixel loops in SSE2: fade, add, blend through an alpha plane (at full
// and at reduced volume) and cross-fade. Each treats a whole gap-free frame as one run, walks the
// bytes before the first aligned address one at a time, the middle in vector blocks (with
// streaming stores, but for the blend, whose blocks share cache lines with the next one), and the
// rest one at a time again; the single steps never pass the end.
// Inside the blocks every product is truncated before the sum, so a block byte may come out one
// or two steps below the plain loops of MixPrimitives; the single steps have formulas of their
// own too. Both are kept as they are: the callers choose these routines only when
// IsSse2Enabled(GetProcessorFeatures()) holds, and tests check each path against its own formula.
#pragma once

#include <cstdint>

// Every byte d of height × (3 × width + width mod 4) bytes becomes (d × factor + 128) >> 8.
void ScaleBytesSSE2(uint8_t* pixels, uint8_t factor, int32_t width, int32_t height);
// d = min(255, d + s) over 3 × width × rows bytes.
void AddBytesSSE2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t rows);
// Blend of width × rows 24-bit pixels through one alpha byte per pixel.
void AlphaBlendSSE2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t width, int32_t rows);
// The same with the alpha scaled by volume (1..255).
void AlphaBlendVolumeSSE2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t width, int32_t rows,
                          uint32_t volume);
// d = weighted sum of both pictures (dstVolume + srcVolume at most 256) over 3 × width × rows
// bytes; nothing when width is not a multiple of 4.
void CrossFadeSSE2(uint8_t* dst, uint32_t dstVolume, const uint8_t* src, uint32_t srcVolume, int32_t width,
                   int32_t rows);
