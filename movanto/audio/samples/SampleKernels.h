// Copies inside paged sample memory and the sample kernels built on the sample pointers: forward
// and backward copies (which may overlap) on a sample and every overview level below it, the
// linear-interpolation resampler, the linear crossfade and the grain time-stretcher. Positions
// and counts are values (a stereo frame holds two). One thread at a time, like the page cache.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

// Progress texts of the copies.
#define IDS_PROGRESS_RESAMPLING 1545
#define IDS_PROGRESS_SAVING 1555
#define IDS_PROGRESS_PASTE_MOVE 1587
#define IDS_PROGRESS_PASTE_COPY 1588
#define IDS_PROGRESS_COPY_TO_CLIP 1589
#define IDS_PROGRESS_EXTRACT 1590
#define IDS_PROGRESS_CUT 1592
#define IDS_PROGRESS_DELETE 1593
#define IDS_PROGRESS_STRETCHING 1610

// Stretch factors above this leave the target as it is.
#define STRETCH_FACTOR_LIMIT 250.0

// Copies count values from `from` of the source to `to` of the target, on the sample and then on
// each overview level (positions and count divided by the level step). The count is cut so that
// neither range passes its sample's end. The last target written, or null when the target has
// fewer levels than the source or a cursor could not be opened.
SampleInfo* CopySampleMemory(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                             int32_t tag);
// The same from the last value downwards: for a target range that overlaps the source further on.
SampleInfo* CopySampleMemoryBackward(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to,
                                     int64_t count, int32_t tag);
// One level, forward or backward. False when a cursor could not be opened (nothing written).
bool CopySampleMemDownShort(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                            int32_t tag);
bool CopySampleMemory8(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to, int64_t count,
                       int32_t tag);
bool CopySampleMemoryBackward16(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to,
                                int64_t count, int32_t tag);
bool CopySampleMemoryBackward8(SampleInfo* source, SampleInfo* target, int64_t from, int64_t to,
                               int64_t count, int32_t tag);
// A forward copy of frames between samples of different widths (8 and 16 bits, 8-bit values
// signed; 16 to 8 keeps the high byte) or channel counts (a mono source fills both channels, a
// stereo source into mono gives its left channel). Only the sample's own level. Equal formats
// copy as CopySampleMemDownShort does. False when a cursor could not be opened.
bool CopyFramesConverted(SampleInfo* source, SampleInfo* target, int64_t fromFrame, int64_t toFrame,
                         int64_t frames, int32_t tag);

// Resamples the whole source into the whole target (its size gives the output length) by linear
// interpolation in 12.20 fixed point: step = trunc(2^20 / factor). Only the sample's own level is
// written. False when a cursor could not be opened or the factor is not positive.
bool ResampleLinear16(SampleInfo* source, SampleInfo* target, int32_t index, int32_t count, double factor);
bool ResampleLinear8(SampleInfo* source, SampleInfo* target, int32_t index, int32_t count, double factor);

// count values from A fading into B, written through the target cursor; all three step on.
void CrossfadeMix16(VPointer* a, VPointer* b, VPointer* target, int64_t count);
void CrossfadeMix8(VPointer* a, VPointer* b, VPointer* target, int64_t count);

// Time-stretches the whole source into the target by the factor (output trunc(factor x size)
// values, cut to the target's size) with grains of 1000 frames. Nothing for a factor above 250 or
// not positive. False when nothing was written.
bool TimeStretch16(SampleInfo* source, SampleInfo* target, int32_t index, int32_t count, double factor);
bool TimeStretch8(SampleInfo* source, SampleInfo* target, int32_t index, int32_t count, double factor);
