// The program-stream multiplexer of "RegModule/mpeg2.dll": elementary-stream blocks of MPEG video
// and MPEG or AC-3 audio go in, in any sizes; DVD-compatible program-stream packs (2048 bytes)
// come back through the caller's output routine, on the caller's thread, with the pack's system
// clock reference and the presentation time of the last group of pictures (both 90 kHz, low 32
// bits).
#pragma once

#include <windows.h>

#include <cstdint>

namespace xmux {
// SetXMuxData's stream types.
inline constexpr uint32_t kVideo = 3;
inline constexpr uint32_t kAudio = 4;
} // namespace xmux

// The output routine: one block of multiplexed bytes, the caller's context and the two values.
using XMuxOutputFn = HRESULT (*)(const uint8_t* block, uint32_t length, void* context, uint32_t scr,
                                 uint32_t gopPts);
// 0 and a handle, or a failure (E_POINTER for a null routine or handle place).
using InitXMuxerFn = HRESULT (*)(XMuxOutputFn output, void* context, void** muxer);
// One block of a stream; E_FAIL for another stream type, a failed output or a block that is not
// MPEG video or audio; E_POINTER for a null muxer or data.
using SetXMuxDataFn = HRESULT (*)(void* muxer, const uint8_t* data, uint32_t length, uint32_t streamType);
// Writes what is still buffered and ends the stream; the handle is gone afterwards.
using ExitXMuxerFn = HRESULT (*)(void* muxer);
