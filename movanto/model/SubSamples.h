// Sub-samples: the two reduced copies of a sample's audio used to draw waveforms (one value per
// 128 and per 16384 samples), their files and their building.
#pragma once

#include "audio/samples/SubSampleBuilder.h"
#include "model/Forward.h"

#include <cstdint>

// Samples per value of a sub-sample.
#define SUBSAMPLE_FACTOR 128

// Flags of CreateSubSamples.
#define SUBSAMPLE_DONT_CREATE_FILE 0x8u // the first sub-sample's file is not created
#define SUBSAMPLE_ONLY_IF_USABLE 0x10u  // use a valid existing file, else go without sub-samples
#define SUBSAMPLE_FULL_BUILD 0x20u      // kept for callers: every build reads every value

// Makes (or opens) the two sub-samples and builds what is new. 1 also when the sample needs
// none; 0 on failure.
int CreateSubSamples(ProjektInfo* project, SampleInfo* track, const SampleDescription* description,
                     const char* subSampleFileName, uint32_t flags, int rebuild);
// The file holds as many frames as the track needs (or flags bit 0 accepts any length).
int IsSubSampleFileValid(SampleInfo* track, const char* fileName, uint32_t flags);
// Every audio sample used by an object of a visible arrangement gets its sub-samples.
int CreateMissingSubSamples(ProjektInfo* arrangement);
int CreateSubSamplesForTrack(ProjektInfo* project, SampleInfo* track);

// Rebuilds the sub-samples from the old length of the sample on, after its length changed (the
// engine's BuildSubSampleChain). The builders and the switch that turns them off are the audio
// engine's (audio/SubSampleBuilder.h).
void UpdateSubSamplesFrom(SampleInfo* sample, int64_t oldLength);
