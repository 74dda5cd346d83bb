// The audio engine's program-wide values that the effects read. The engine above sets them; until
// it does they hold their start-up values.
#pragma once

#include <cstdint>

extern int32_t EngineBlockLength;       // frames, 32768 at start-up
extern int32_t EngineSecondBlockLength; // frames, the alternative exchange length
extern uint32_t EngineOptionWord;       // bit 0x20: the second length for exchange buffers
extern int32_t MixSampleFormat;         // 1 16-bit stereo, 2 float stereo
extern bool RenderingInProgress;        // set while object effects are rendered into audio

inline bool IsRendering() {
    return RenderingInProgress;
}
