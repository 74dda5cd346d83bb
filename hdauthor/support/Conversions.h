// Small pure conversions shared by the disc-structure writers and the multiplexers: byte-order
// swaps for big-endian fields, the MPEG-2 section CRC, the BCD time code, menu colours and the
// picture size of a video mode. None keeps state or allocates.
#pragma once

#include "api/HdErrors.h"

#include <cstddef>
#include <cstdint>

namespace hdauthor {

// "Error 1100: illegal resolution"
inline constexpr uint32_t kErrIllegalResolution = HdCode401(1100);

// Video standards ("kind"): 0 525-line, 1 625-line, 2 HD at 525-line rates, 3 HD at 625-line rates.
inline constexpr uint32_t kKind525 = 0;
inline constexpr uint32_t kKind625 = 1;
inline constexpr uint32_t kKindHd525 = 2;
inline constexpr uint32_t kKindHd625 = 3;

// The low 16 bits with their two bytes exchanged.
uint32_t Swap16(uint32_t value);
// The four bytes reversed.
uint32_t Swap32(uint32_t value);
// (c << 24) | (b << 16) | (a << 8); the low byte is 0.
uint32_t PackThreeBytes(uint32_t a, uint32_t b, uint32_t c);

// CRC-32/MPEG-2 of ISO/IEC 13818-1 sections; callers store it big-endian.
uint32_t Crc32Mpeg2(const uint8_t* data, size_t length);

// Picture size and frame duration (90 kHz ticks) of a description video mode. Outputs are
// zeroed first; width/height are set only when both are given. 0 or kErrIllegalResolution.
uint32_t GetPictureSize(uint32_t videoMode, uint32_t kind, uint32_t* width, uint32_t* height,
                        uint32_t* frameDuration);

// The 4-byte BCD time code of a frame count.
void MakeTimeCode(uint32_t kind, uint32_t frameNumber, uint8_t out[4]);
// Frame duration (3003, 3600 or 0) from the flag bits of a time code held as a little-endian word.
uint32_t FrameDurationOfTimeCode(uint32_t timeCode);
// Overload for a time code as its 4 bytes.
uint32_t FrameDurationOfTimeCode(const uint8_t timeCode[4]);

// BT.601: out = {Y, Cr, Cb}.
void Bt601Colour(uint32_t r, uint32_t g, uint32_t b, uint8_t out[3]);
// BT.709: (extra << 24) | (Y << 16) | (Cb << 8) | Cr.
uint32_t Bt709Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t extra);

} // namespace hdauthor
