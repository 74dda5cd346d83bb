// The AVIFile calls of Video for Windows over the media core: files, streams, their headers and
// the frame getter that decompresses (the installed codecs being FFmpeg's decoders: raw, 8-bit
// palette, YUY2, MJPEG, DV, MPEG-4 and the rest). The drawing half of Video for Windows is the
// window library's <vfw.h>, included here, so this header is the whole of it.
#pragma once

#include "objbase.h"
#include "windows.h"
#include <vfw.h>
#include "win32/gdi.h"
#include "win32/mmio.h"

struct AVIFileObject;
struct AVIStreamObject;
struct AVIGetFrameObject;
typedef AVIFileObject* PAVIFILE;
typedef AVIStreamObject* PAVISTREAM;
typedef AVIGetFrameObject* PGETFRAME;

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define streamtypeMIDI mmioFOURCC('m', 'i', 'd', 's')
#define streamtypeTEXT mmioFOURCC('t', 'x', 't', 's')

#ifndef OF_READ
#define OF_READ 0x00000000
#endif

typedef struct _AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    CHAR szName[64];
} AVISTREAMINFOA, *LPAVISTREAMINFOA;
static_assert(sizeof(AVISTREAMINFOA) == 140, "AVISTREAMINFOA keeps its stored size");

// AVIStreamFindSample's search flags.
#define FIND_DIR 0x0000000FL
#define FIND_NEXT 0x00000001L
#define FIND_PREV 0x00000004L
#define FIND_FROM_START 0x00000008L
#define FIND_TYPE 0x000000F0L
#define FIND_KEY 0x00000010L
#define FIND_ANY 0x00000020L
#define FIND_FORMAT 0x00000040L

#define AVIGETFRAMEF_BESTDISPLAYFMT 1

#define MAKE_AVIERR(error) static_cast<HRESULT>(0x80044000L + (error))
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

void AVIFileInit();
void AVIFileExit();
// Opens a file for reading (only OF_READ is offered); handler is ignored.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, const CLSID* handler);
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);
// The stream number index among those of type (0 for any type); AVIERR_NODATA past the last.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
// The stream number index of type of the file opened with mode (AVIFileOpenA, then
// AVIFileGetStream); the file's own reference is released, the stream keeps it alive.
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR name, DWORD type, LONG index, UINT mode,
                               const CLSID* handler);
#define AVIStreamOpenFromFile AVIStreamOpenFromFileA

ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// An editable stream over the same data (the edits themselves are not offered).
HRESULT CreateEditableStream(PAVISTREAM* result, PAVISTREAM source);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Sample at a time in milliseconds and back; -1 outside the stream or for a stream without rate.
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG time);
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
// The sample found from position by the FIND_* flags; -1 when none.
LONG AVIStreamFindSample(PAVISTREAM stream, LONG position, LONG flags);

// A frame getter delivering packed bitmaps: 24-bit BI_RGB bottom-up when wanted is null,
// AVIGETFRAMEF_BESTDISPLAYFMT or a 24-bit header; also 'YUY2' (16 bits) and 'YV12' (12 bits).
// A wanted size other than the stream's scales. Null for a format it cannot deliver.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The frame at the sample as a packed bitmap owned by the getter, valid until its next call;
// null when the frame cannot be decoded.
LPVOID AVIStreamGetFrame(PGETFRAME getter, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME getter);
