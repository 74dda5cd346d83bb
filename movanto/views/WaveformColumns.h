// The waveform of a sound object as one column per pixel: the lowest and highest value of the
// frames the pixel covers, read from the sample itself when a pixel covers fewer than 128 frames,
// else from the sample's overview (one peak magnitude per 128 frames and channel, and its own
// overview per 16384), whichever level the pixel's width reaches and the sample has.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <vector>

namespace views {

struct WaveColumn {
    float low = 0.0f; // -1 .. 1 of the sample's full scale
    float high = 0.0f;
};

// The level a column of that many frames reads: 0 the sample, 1 or 2 its overviews (a missing
// overview falls back to the level below it).
int32_t WaveformLevel(double framesPerPixel, bool hasFirst, bool hasSecond);

// Columns for [firstFrame + c * framesPerPixel, firstFrame + (c + 1) * framesPerPixel) of the
// sample, c = 0 .. count - 1; frames outside the sample give flat columns. False (and nothing)
// when the sample cannot be read.
bool ReadWaveColumns(SampleInfo* sample, double firstFrame, double framesPerPixel, int32_t count,
                     std::vector<WaveColumn>& columns);

} // namespace views
