// "mp3util.DLL": MPEG audio frame tables and decoding of consecutive frames into 16-bit PCM.
// Not reentrant: callers serialise every call.
#pragma once

#include <cstdint>

#ifndef MP3UTIL_API
#define MP3UTIL_API extern "C" __attribute__((visibility("default")))
#endif

// Delivers up to bytes bytes of the stream from its current position; fewer only at its end.
typedef int32_t (*MP3ReadCallback)(void* buffer, int32_t bytes);

// Scans the stream from its start through the callback and allocates (GlobalAlloc) a table of one
// 32-bit file offset per complete MPEG audio frame; the number of frames, 0 when none (the table
// is then null). An ID3v2 tag, garbage between frames and a cut last frame are passed over; so
// is a first frame holding an encoder's Xing or Info header.
MP3UTIL_API int32_t CreateFrameTable(MP3ReadCallback read, uint32_t** table, int32_t reserved);
typedef int32_t (*PFN_CreateFrameTable)(MP3ReadCallback read, uint32_t** table, int32_t reserved);

// The PCM format the decoder makes of the frames (16-bit, the stream's channels and rate):
// true when data begins with a frame header.
MP3UTIL_API int32_t GetAudioFormat(const void* data, int32_t bytes, void* waveFormatEx);
typedef int32_t (*PFN_GetAudioFormat)(const void* data, int32_t bytes, void* waveFormatEx);

// Decoded bytes of one frame, 0 when data does not begin with a frame header.
MP3UTIL_API int32_t GetFrameSize(const void* data, int32_t bytes);
typedef int32_t (*PFN_GetFrameSize)(const void* data, int32_t bytes);

// Decodes the frames consecutive frames of input (inputBytes long, the first at its start) into
// output (outputBytes long); frame k's PCM lands at k x frame size, frames the decoder could not
// make stay as they were. The number of frames placed (the last one decoded + 1). Whole frames: the
// encoder's delay and padding are the caller's to leave out.
MP3UTIL_API int32_t DecompressData(void* output, int32_t outputBytes, const void* input, int32_t inputBytes,
                                   int32_t frames);
typedef int32_t (*PFN_DecompressData)(void* output, int32_t outputBytes, const void* input,
                                      int32_t inputBytes, int32_t frames);
