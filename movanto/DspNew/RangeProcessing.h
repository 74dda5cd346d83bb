// Spectral processing of a range of sample memory, offline: the block modes 0, 1 and 2 cut the
// range into rectangular frames of N samples, hand each to a frame callback and cross-fade them
// into each other with linear fades of N/8, N/4 or N/2; the precision modes 3 and above run the
// engine's stream over the range and write its output back at the stream's delay. Only the range
// is written; reading goes on past it (zeros past the sample's end) so that its edges are
// processed with their context.
//
// GUI thread: the status bar shows the progress ("Filtrage en cours..."), and the
// processing-allowed flag ends the run at its next block; what was written stays.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

namespace spectral {

class SpectralEngine;

enum RangeResult : int32_t {
    RANGE_DONE = 1,
    RANGE_NO_POINTER = 0, // a sample pointer could not be opened
    RANGE_NO_MEMORY = -1, // nothing was processed
    RANGE_CANCELLED = 2,  // stopped by the user: what was written stays
    RANGE_BAD_ARGUMENTS = -2,
};

struct RangeJob {
    SampleInfo* sample = nullptr;
    int64_t start = 0, length = 0; // S, L (positions of the channel)
    int64_t sampleLength = 0;      // E
    int32_t interleave = 1;        // value positions channelOffset + interleave * p
    int32_t channelOffset = 0;
    int32_t fftSize = 2048;
    int32_t mode = 2; // block modes 0..2
};

// The geometry of a block mode for an offline run: fade, hop, block count and the extended range.
struct BlockGeometry {
    int32_t fade = 0, hop = 0;
    int64_t blocks = 0;
    int64_t firstStart = 0, extendedLength = 0;
};
bool MakeBlockGeometry(int32_t mode, int32_t n, int64_t start, int64_t length, BlockGeometry* out);

// Called with each frame of N samples (16-bit scale) to change in place; null leaves it.
using RangeFrameCallback = void (*)(float* frame, int32_t n, void* context);
int32_t ProcessRangeBlocks(const RangeJob& job, RangeFrameCallback callback, void* context);

// A frame callback: multiplies the frame's spectrum by `gains` (N/2 + 1 values).
struct StaticFilter {
    const float* gains = nullptr;
};
void StaticFilterFrame(float* frame, int32_t n, void* staticFilter);

// The stream over the range for an engine whose settings are made (Start is called here with
// one channel); `block` samples a call.
int32_t ProcessRangeStream(const RangeJob& job, SpectralEngine& engine, int32_t block = 2048);

// The stretch a dialog's analysis takes of a selected range of `rangeLength` positions from
// `rangeStart` for a curve source (1 the analysis buffer, 2 and 3 the morph's start and end
// curves), at `rate` Hz for `seconds` (0: the whole range; for source 3, whose stretch is taken at
// the range's end, half of it).
struct AnalysisStretch {
    int64_t start = 0, length = 0;
};
AnalysisStretch DialogAnalysisStretch(int32_t curveSource, int64_t rangeStart, int64_t rangeLength, double rate,
                                      double seconds);

// The analysis of a range into a curve (AnalyseSpectrumToCurve), after the length check: without
// overlap or with half overlap and N of 2048 or more, a range shorter than 3N/4 is refused with
// the message ("Sample or Range not long enough! ...") and nothing analysed (RANGE_DONE, *shown
// set). ANALYSIS_... results otherwise.
int32_t AnalyseRangeToCurve(const RangeJob& job, int32_t overlap, float* curve, bool* shown);

} // namespace spectral
