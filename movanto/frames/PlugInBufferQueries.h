// What the audio engine's DirectX plug-in host asks of the display units: the studio buffer
// length (in sample frames and in bytes) and whether one of the two switchable plug-in slots of an
// arrangement's master block is present and not bypassed. Nothing is kept here; the values belong
// to the settings and the audio engine.
#pragma once

#include "model/records/Forward.h"

#include <cstdint>

// The audio engine's program-wide sample mode: 2 while it processes stereo frames of two 32-bit
// floating-point samples, anything else stereo frames of two 16-bit samples. The engine sets it
// when it starts; it is 0 until then.
int32_t GetAudioSampleMode();
void SetAudioSampleMode(int32_t mode);

// The program-wide copy of "Factors"/"StudioBuffer" that the settings loader keeps.
int32_t GetStudioBufferFrames();
// The same length in bytes: 8 bytes a frame in sample mode 2, else 4.
int32_t GetStudioBufferBytes();
// Slot 0: the master block's second plug-in graph, switched off by flag 0x4000; any other slot:
// the third graph, switched off by 0x8000. False without arrangement or block.
bool IsMasterPlugInSlotActive(ProjektInfo* arrangement, int32_t slot);
