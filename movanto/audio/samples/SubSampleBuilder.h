// Building the waveform overview: a sample's sub-sample holds one peak magnitude per 128 values
// and channel, its sub-sample one per 16384. Built page by page while a pointer with VP_SUBSAMPLE
// writes, or for ranges and whole samples on request.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

#define SUBSAMPLE_STEP 128

// Builds the sub-sample values of the pointer's current page (only with VP_SUBSAMPLE). 1 or 0.
int BuildSubSampleForPage(VPointer* pointer, int keep);
// Builds the sub-sample values of count values from start. Always 1.
int BuildSubSampleRange(SampleInfo* sample, int64_t start, int64_t count, int progress);
// Every sample of the project and its second level; start and count in frames for stereo.
int BuildSubSamplesForProjekt(ProjektInfo* project, int64_t start, int64_t count);
void BuildSecondLevelSubSample(SampleInfo* sample, int progress);
int BuildAllSubSamples(ProjektInfo* project, int progress);
// From start to the end on every level that has more than 128 values left.
void BuildSubSampleChain(SampleInfo* sample, int64_t start);

// The peak magnitude of one run of values of one channel (every step-th value from data).
float PeakMagnitude8(const int8_t* data, int32_t count, int32_t step, float limit);
float PeakMagnitude16(const int16_t* data, int32_t count, int32_t step, float limit);
float PeakMagnitudeFloat(const float* data, int32_t count, int32_t step, float limit);

// Bit 2 of "DrawModeOptions"/"DrawModeArranger": no sub-sample is built while it is set.
void SetSubSamplesEnabled(bool enabled);
bool AreSubSamplesEnabled();
