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

#ifdef __cplusplus
}
#endif

#endif /* HDAUTHOR_H */
