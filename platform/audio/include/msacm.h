// The Audio Compression Manager as far as the program asks it: conversion streams from any wave
// format the installed drivers decode into 16-bit PCM, their sizes and headers, format-tag
// names, and function drivers added by the program (a driver is a DRIVERPROC answering the
// messages of msacmdrv.h). The manager's own driver decodes PCM of 8, 16, 24 and 32 bits, IEEE
// float, IMA ADPCM, Microsoft ADPCM, A-law and mu-law; the depth changes of PCM and float run
// through the kernels the program registers with acmSetSampleNarrowers (none registered: those
// formats do not convert). A driver added later is asked first.
#pragma once

#include "win32/mmsystem.h"

#include <cstdint>

MOVANTO_DECLARE_HANDLE(HACMOBJ);
MOVANTO_DECLARE_HANDLE(HACMDRIVERID);
MOVANTO_DECLARE_HANDLE(HACMDRIVER);
MOVANTO_DECLARE_HANDLE(HACMSTREAM);
MOVANTO_DECLARE_HANDLE(HDRVR);

typedef LRESULT(CALLBACK* DRIVERPROC)(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM lParam1,
                                      LPARAM lParam2);

#define WAVE_FORMAT_ADPCM 0x0002
#define WAVE_FORMAT_ALAW 0x0006
#define WAVE_FORMAT_MULAW 0x0007
#define WAVE_FORMAT_IMA_ADPCM 0x0011
#define WAVE_FORMAT_MPEGLAYER3 0x0055
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#define ACM_METRIC_COUNT_DRIVERS 1u
#define ACM_METRIC_COUNT_CODECS 2u
#define ACM_METRIC_COUNT_CONVERTERS 3u
#define ACM_METRIC_COUNT_FILTERS 4u
#define ACM_METRIC_COUNT_DISABLED 5u
#define ACM_METRIC_COUNT_HARDWARE 6u
#define ACM_METRIC_MAX_SIZE_FORMAT 50u
#define ACM_METRIC_MAX_SIZE_FILTER 51u

#define ACMERR_BASE 512u
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// acmDriverAdd.
#define ACM_DRIVERADDF_FUNCTION 0x00000003u
#define ACM_DRIVERADDF_GLOBAL 0x00000008u
// acmStreamOpen.
#define ACM_STREAMOPENF_QUERY 0x00000001u
#define ACM_STREAMOPENF_NONREALTIME 0x00000004u
// acmStreamSize.
#define ACM_STREAMSIZEF_SOURCE 0x00000000u
#define ACM_STREAMSIZEF_DESTINATION 0x00000001u
// acmStreamConvert.
#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004u
#define ACM_STREAMCONVERTF_START 0x00000010u
#define ACM_STREAMCONVERTF_END 0x00000020u
// ACMSTREAMHEADER::fdwStatus.
#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000u
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000u
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000u
// acmFormatTagDetails.
#define ACM_FORMATTAGDETAILSF_INDEX 0x00000000u
#define ACM_FORMATTAGDETAILSF_FORMATTAG 0x00000001u
#define ACMFORMATTAGDETAILS_FORMATTAG_CHARS 48

typedef struct tACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[10];
} ACMSTREAMHEADER, *LPACMSTREAMHEADER;

typedef struct tACMFORMATTAGDETAILSA {
    DWORD cbStruct;
    DWORD dwFormatTagIndex;
    DWORD dwFormatTag;
    DWORD cbFormatSize;
    DWORD fdwSupport;
    DWORD cStandardFormats;
    char szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];
} ACMFORMATTAGDETAILSA, *LPACMFORMATTAGDETAILSA;

// Writes a DWORD for the metrics above (MAX_SIZE_FORMAT: bytes of the largest format record any
// driver describes, at least sizeof(WAVEFORMATEX)); only a null object is known (the manager
// itself). MMSYSERR_INVALPARAM for a null output, MMSYSERR_INVALHANDLE for another object,
// MMSYSERR_NOTSUPPORTED for other metrics.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID output);

// Adds a function driver (flags must hold ACM_DRIVERADDF_FUNCTION; lParam is the DRIVERPROC).
// The driver is loaded and opened at once (DRV_LOAD, DRV_OPEN); a driver refusing them is not
// added (MMSYSERR_NOTENABLED).
MMRESULT acmDriverAddA(HACMDRIVERID* id, HINSTANCE module, LPARAM lParam, DWORD priority, DWORD flags);
// Removes an added driver (DRV_CLOSE, DRV_FREE); streams it opened keep working until closed.
MMRESULT acmDriverRemove(HACMDRIVERID id, DWORD flags);

// The name of a format tag (FORMATTAG: by dwFormatTag; INDEX: the n-th tag over all drivers).
MMRESULT acmFormatTagDetailsA(HACMDRIVER driver, LPACMFORMATTAGDETAILSA details, DWORD flags);

// A conversion stream from source to destination (the driver argument, filter, callback and
// instance must be null or 0). QUERY only asks whether some driver converts.
MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, LPWAVEFORMATEX source,
                       LPWAVEFORMATEX destination, void* filter, DWORD_PTR callback, DWORD_PTR instance,
                       DWORD flags);
MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags);
// Bytes of output that input bytes give (SOURCE), or bytes of input needed for output bytes
// (DESTINATION); 0 when the count is below one block.
MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, LPDWORD output, DWORD flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);
// Converts cbSrcLength bytes of pbSrc into pbDst; cbSrcLengthUsed and cbDstLengthUsed tell how
// much was used and made. Decoding is synchronous.
MMRESULT acmStreamConvert(HACMSTREAM stream, LPACMSTREAMHEADER header, DWORD flags);

// The program's sample kernels for the depth changes: each narrows samples (values of one
// channel times channels) into 16-bit values. Null members convert nothing.
struct AcmSampleNarrowers {
    void (*from8)(int16_t* destination, const uint8_t* source, int32_t samples); // unsigned 8-bit
    void (*from24)(int16_t* destination, const uint8_t* source, int32_t samples);
    void (*from32)(int16_t* destination, const int32_t* source, int32_t samples);
    void (*fromFloat)(int16_t* destination, const float* source, int32_t samples);
};
// Registers (copies) the kernels; null clears them.
void acmSetSampleNarrowers(const AcmSampleNarrowers* narrowers);
