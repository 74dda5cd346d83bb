// The "AudioEngine" log, through which the effect host and the DSP effect libraries write.
#pragma once

#include "core/Forward.h"

// The "AudioEngine" logger item (default level 1), made on first use and destroyed at exit.
CLoggerRegistryItem& AudioEngineLogItem();
// Writes the text with the item's level as severity; a text holding "\n" but no "\r" has every
// "\n" written as "\r\n". Nothing for a null text.
void LogAudioEngine(const char* text);
