// Blocks of interleaved float frames (two floats a frame, left and right, in the 16-bit scale)
// read from and written to the paged sample memory or a plain memory buffer; and the mean gain of
// a level table in dB. Sample memory is reached only through virtual sample pointers.
//
// GUI thread (offline tools) or the thread of the tool that owns the samples: the pointers page
// from disk. Every loop stops when the processing-allowed flag is cleared.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

namespace spectral {

// Float samples (four bytes a value) are taken as floats of full scale 1.0.
bool IsFloatSample(const SampleInfo* sample);
// Both processing-allowed flags of long offline loops: the engine's and the program's.
bool MayGoOn();

struct FrameSource {
    SampleInfo* first = nullptr;  // mono or interleaved stereo
    SampleInfo* second = nullptr; // the right channel of a mono pair (or null)
    int64_t length = 0;           // frames
    // Or a memory source (two values a frame): floats of full scale 1.0, or 16-bit values.
    const void* memory = nullptr;
    bool memoryFloat = false;
};

struct FrameDestination {
    SampleInfo* first = nullptr;
    SampleInfo* second = nullptr;
    int64_t length = 0;     // frames
    int64_t validStart = 0; // frames before it are not written
    void* memory = nullptr; // or a memory destination (two values a frame)
    bool memoryFloat = false;
};

// Bytes of the block of frames first..end-1: 8 a frame, 4 for a mono source with mono output.
int64_t FrameBlockBytes(const FrameSource& source, int32_t endFrame, bool monoOutput);
// Frames first..end-1 of the source starting at `offset` (negative: leading zero frames; past the
// length: zeros) into `frames`, which is cleared first. With `floatScaling` float samples are
// multiplied by 32768. Answers the block's byte size.
int64_t ReadFrameBlock(float* frames, const FrameSource& source, int32_t firstFrame, int32_t endFrame,
                       int64_t offset, bool monoOutput, bool floatScaling);
// Frames first..end-1 times 10^(gainDb/20) into the destination from `offset` on, within the
// destination's length and not before its valid start. Float destinations take value / 32768
// (value as it is with `floatSource`); integer ones are limited to the sample's range, memory
// ones of 16 bits to -32767..32767, truncated toward zero. False when a writer cannot be opened.
bool WriteFrameBlock(const float* frames, const FrameDestination& destination, int32_t firstFrame,
                     int32_t endFrame, int64_t offset, bool monoOutput, float gainDb, bool floatSource);
// The mean of 20 log10(|out| / |in|) over 256 (input, output) pairs; pairs with a zero level
// count as 0 dB.
float AverageTableGain(const float table[256][2]);

} // namespace spectral
