// The disc's metrics from the component, the space its content takes beside its capacity, and
// fitting the video bitrate to the disc.
#pragma once

#include "discwright.h"

#include <windows.h>

#include <cstdint>

#define DISC_DVD_DEFAULT_CAPACITY 4700000000ull
#define DISC_CD_DEFAULT_CAPACITY 681574400ull

bool IsDvdSize(uint64_t size);
bool IsCdSize(uint64_t size);

// Asks the component: 0 or an error code.
HRESULT GetDiscMetrics(TDiscMetrics* metrics, bool querySize);
// The disc's used size, capacity (checked by type) and the fixed part beside movies and menus.
// Throws CInfoException.
void ComputeDiscSpace(uint64_t* used, uint64_t* capacity, uint64_t* fixed);
// The capacity the host counts with for a disc type and the component's answer; throws for
// Blu-ray and types without a disc size.
uint64_t CheckedDiscCapacity(int32_t type, uint64_t reported);

// Before a conversion into files: the layer split point (-1 none) and, for the MPEG module, the
// largest output file the target's file system takes (at most 0x3FFFF800 bytes). skip: nothing to
// prepare (Blu-ray content). False when the module refused.
bool PrepareEncoderForDisc(const char* target, int64_t splitPoint, bool skip);
#define DISC_HOST_SIZE_LIMIT_SET 0x8u // high half of the disc host state

// What the movie and menu encodings add while the disc space is computed.
void AddMovieEstimate(double seconds, uint64_t bytes);
void AddMenuEstimate(double seconds, uint64_t bytes);
bool IsCollectingDiscSpace();

// The bitrate fit: the video bitrate (bit/s) that fills the capacity beside the fixed part and
// the audio, at 1.08 overhead. 1 nothing to adapt (everything fits at the current rate), 0 fitted
// (the total in *total), E_FAIL when even the minimum does not fit.
struct TBitrateFit {
    uint32_t total; // the bitrate asked for: video and audio
    uint64_t capacity, fixed;
    int64_t seconds;
    uint32_t audioBitrate, videoBitrate, videoMinimum, videoMaximum;
};
HRESULT FitBitrateToDisc(const TBitrateFit& fit, uint32_t* total);
// The whole adaption for the current module (the encoder dialog's button).
HRESULT AdaptBitrateToDisc(uint32_t* bitrate);
// The seconds of movies and menus the last disc-space computation collected.
double CollectedDiscSeconds();
// The byte count of a stream at a byte rate for a time, with the overhead factor (1.08 unless the
// factor lies above 1.0 and at most 2.16).
uint64_t ScaledSizeEstimate(uint64_t bytesPerSecond, int64_t seconds, double factor);
