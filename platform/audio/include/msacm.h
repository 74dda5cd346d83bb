// The Audio Compression Manager as far as the program asks it: the largest format record any
// installed codec uses, so that a format block allocated by that size holds every format.
#pragma once

#include "win32/mmsystem.h"

MOVANTO_DECLARE_HANDLE(HACMOBJ);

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

// Writes a DWORD for the metrics above (MAX_SIZE_FORMAT: bytes of the largest format record,
// which is at least sizeof(WAVEFORMATEX)); only a null object is known (the manager itself).
// MMSYSERR_INVALPARAM for a null output, MMSYSERR_INVALHANDLE for another object,
// MMSYSERR_NOTSUPPORTED for other metrics.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID output);
