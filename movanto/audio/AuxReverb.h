// The built-in reverb of the aux buses: per channel six damped feedback combs in parallel, their
// average through two all-passes, and a fixed cross-mix between the channels. Every operation holds
// the process-wide reverb lock, so the set-up may run on the GUI thread while blocks are processed.
#pragma once

#include "audio/Forward.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <cstdint>

// Memory type of the delay memory.
#define REVERB_MEMORY_TYPE 12

// Lengths and gains from room size, reverb time and the rate of project (else the current
// arrangement's, else 44100), then new delay memory from silence. Settings out of range are
// clamped; every line of an active reverb is at least one sample long. Null reverb: nothing.
void ReverbSetup(ProjektInfo* project, ReverbState* reverb);
// Frees the delay memory; the reverb is inactive afterwards.
void ReverbFree(ReverbState* reverb);

// sampleCount floats of an interleaved stereo buffer in place; wet is Q15 (32767 fully wet) and
// also sets the dry fraction. Nothing while the reverb is inactive.
void ReverbProcessFloat(ReverbState* reverb, int32_t wet, float* buffer, int32_t sampleCount,
                        int32_t channels, int32_t monoLayout);
void ReverbProcessFloatEntry(ReverbState* reverb, int32_t wet, float* buffer, int32_t sampleCount,
                             int32_t channels, int32_t monoLayout);
// sampleCount 16-bit samples in place with the stored dry fraction; outputs saturate and count.
void ReverbProcess16(ReverbState* reverb, int16_t* buffer, int32_t sampleCount, int32_t channels);
