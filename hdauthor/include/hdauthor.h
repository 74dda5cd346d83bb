/* hdauthor: HD DVD, Blu-ray (BDMV), AVCHD and BDAV disc authoring library.
 * C interface. Every function returns a 32-bit error code (0 = success); ErrorToString and
 * ErrorToStringW turn any code into text. Functions ending in W take wchar_t text, their narrow
 * twins UTF-8 text. Handles are opaque; the library creates and frees them. */
#ifndef HDAUTHOR_H
#define HDAUTHOR_H

#include <stdint.h>
#include <wchar.h>

#if defined(HDAUTHOR_BUILDING)
#define HDAUTHOR_API __attribute__((visibility("default")))
#else
#define HDAUTHOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HdErrorCode;

typedef struct HdSpuEncoder* SpuEncoderHandle;
typedef struct HdStreamScanState* StreamScanState;
typedef struct HdMuxerContext* MuxerContext;
typedef struct HdMuxStream* MuxStream;

/* Text of a code into buffer (at most size bytes, zero-terminated). 0, or E_OUTOFMEMORY
 * (0x8007000E). A null buffer writes nothing. */
HDAUTHOR_API HdErrorCode ErrorToString(HdErrorCode code, char* buffer, uint32_t size);
/* Text of a code into buffer (at most size characters, zero-terminated). Always 0: codes of
 * facility 0x401/0x403 take the library's text of their low 16 bits, other codes the system's. */
HDAUTHOR_API HdErrorCode ErrorToStringW(HdErrorCode code, wchar_t* buffer, uint32_t size);

/* ---- Multiplexers ----
 * A context collects elementary streams (one video stream first, then up to 8 audio and 32
 * graphics streams), takes their bytes piece by piece through MuxData and hands the finished
 * stream to the output callback in whole units (32 source packets of 192 bytes on the Blu-ray
 * transport stream). The callback's non-zero status stops the context and is returned by the
 * call that triggered it and by every later call. */
typedef uint32_t (*MuxOutputCallback)(uintptr_t user, const uint8_t* data, uint32_t length);

/* AddStream flags (the stream kind; tested in this order, a later bit wins). */
#define MUX_STREAM_LPCM 0x10u /* LPCM from WAVE data (0x20 alike) */
#define MUX_STREAM_LPCM_ALT 0x20u
#define MUX_STREAM_MPEG_AUDIO 0x40u /* MPEG-1 Layer II (program stream only) */
#define MUX_STREAM_AC3 0x80u
#define MUX_STREAM_SUBPICTURE 0x2u /* program stream only */
#define MUX_STREAM_MPEG2 0x8u
#define MUX_STREAM_MPEG2_HD 0x400u
#define MUX_STREAM_H264 0x1000u
#define MUX_STREAM_BD_GRAPHICS 0x800u /* interactive-graphics segments */

/* MuxData flags. */
#define MUX_DATA_WAVEFORMAT 0x10u     /* data is an 18-byte WAVEFORMATEX record */
#define MUX_DATA_STILL_PICTURE 0x200u /* data is one whole still picture (program stream) */

/* HD DVD program-stream context. The program-stream multiplexer is not part of this build:
 * the context exists, and AddStream refuses every kind on it with 0x04010BC1. */
HDAUTHOR_API HdErrorCode InitMuxer(MuxerContext* outContext, uint32_t videoStandard,
                                   MuxOutputCallback outputCallback, uintptr_t callbackUser);
/* Blu-ray transport-stream context (192-byte source packets). */
HDAUTHOR_API HdErrorCode InitBlurayMuxer(MuxerContext* outContext, uint32_t videoStandard,
                                         MuxOutputCallback outputCallback, uintptr_t callbackUser);
/* Adds a stream of the kind the flags select; the two reserved arguments are not read. */
HDAUTHOR_API HdErrorCode AddStream(MuxerContext context, uint32_t reserved1, uint32_t reserved2,
                                   uint32_t flags, MuxStream* outStream);
/* A compressed-audio stream (MPEG audio, AC-3) read from a file by MuxData; 0x04010BCB when the
 * file cannot be opened (no stream is added then). */
HDAUTHOR_API HdErrorCode AddFileStream(MuxerContext context, const char* fileName, uint32_t flags,
                                       MuxStream* outStream);
/* Hands length bytes to one stream and multiplexes what can be. outConsumed (optional) receives
 * the bytes taken. For a file-fed stream data is not read (length only has to be non-zero). */
HDAUTHOR_API HdErrorCode MuxData(MuxerContext context, MuxStream stream, const void* data, uint32_t length,
                                 uint32_t* outConsumed, uint32_t flags);
/* Ends every stream, writes the rest of the output and frees the context in every case. */
HDAUTHOR_API HdErrorCode ExitMuxer(MuxerContext context);

#ifdef __cplusplus
}
#endif

#endif /* HDAUTHOR_H */
