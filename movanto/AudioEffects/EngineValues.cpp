/*
 * Defines the engine's shared values with their start-up settings.
 */
#include "AudioEffects/EngineValues.h"

int32_t EngineBlockLength = 32768;
int32_t EngineSecondBlockLength = 32768;
uint32_t EngineOptionWord = 0;
int32_t MixSampleFormat = 2;
bool RenderingInProgress = false;
