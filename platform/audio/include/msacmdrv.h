// The messages an ACM function driver answers, and the records they carry.
#pragma once

#include "msacm.h"

#define DRV_LOAD 0x0001
#define DRV_ENABLE 0x0002
#define DRV_OPEN 0x0003
#define DRV_CLOSE 0x0004
#define DRV_DISABLE 0x0005
#define DRV_FREE 0x0006
#define DRV_USER 0x4000

#define ACMDM_BASE (DRV_USER + 0x2000)
#define ACMDM_DRIVER_DETAILS (ACMDM_BASE + 10)
#define ACMDM_FORMATTAG_DETAILS (ACMDM_BASE + 25)
#define ACMDM_STREAM_OPEN (ACMDM_BASE + 76)
#define ACMDM_STREAM_CLOSE (ACMDM_BASE + 77)
#define ACMDM_STREAM_SIZE (ACMDM_BASE + 78)
#define ACMDM_STREAM_CONVERT (ACMDM_BASE + 79)
#define ACMDM_STREAM_RESET (ACMDM_BASE + 80)
#define ACMDM_STREAM_PREPARE (ACMDM_BASE + 81)
#define ACMDM_STREAM_UNPREPARE (ACMDM_BASE + 82)

// lParam1 of the stream messages. The driver keeps its state in dwDriver.
typedef struct tACMDRVSTREAMINSTANCE {
    DWORD cbStruct;
    LPWAVEFORMATEX pwfxSrc;
    LPWAVEFORMATEX pwfxDst;
    void* pwfltr;
    DWORD_PTR dwCallback;
    DWORD_PTR dwInstance;
    DWORD fdwOpen;
    DWORD fdwDriver;
    DWORD_PTR dwDriver;
    HACMSTREAM has;
} ACMDRVSTREAMINSTANCE, *LPACMDRVSTREAMINSTANCE;

// lParam2 of ACMDM_STREAM_SIZE.
typedef struct tACMDRVSTREAMSIZE {
    DWORD cbStruct;
    DWORD fdwSize; // ACM_STREAMSIZEF_*
    DWORD cbSrcLength;
    DWORD cbDstLength;
} ACMDRVSTREAMSIZE, *LPACMDRVSTREAMSIZE;

// lParam2 of ACMDM_STREAM_CONVERT.
typedef struct tACMDRVSTREAMHEADER {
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
    DWORD fdwConvert; // ACM_STREAMCONVERTF_*
} ACMDRVSTREAMHEADER, *LPACMDRVSTREAMHEADER;

// lParam1 of ACMDM_FORMATTAG_DETAILS is the ACMFORMATTAGDETAILSA record, lParam2 the flags: the
// driver answers MMSYSERR_NOERROR for a tag it decodes, ACMERR_NOTPOSSIBLE otherwise.

// ACMDM_DRIVER_DETAILS: lParam1 points at a DWORD that takes the largest format size the driver
// describes.

// The manager's own driver (decoders of the common formats), asked last.
LRESULT CALLBACK acmBuiltInDriverProc(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM lParam1,
                                      LPARAM lParam2);
