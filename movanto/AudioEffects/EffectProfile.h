// Helpers of the text form of effect settings (the operations are CAudioEffect's).
#pragma once

#include "AudioEffects/AudioParameterBuffer.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

// The storage state of a data parameter: 1 for text, 2 when compression helps (packed then holds
// the compressed bytes), else 0.
int32_t EffectProfileStorageState(const CAudioParameterBuffer* parameter, std::vector<unsigned char>* packed);
// Inflates zlib data, starting from a scratch area of firstGuess bytes; false when it does not
// inflate or gives nothing.
bool InflateEffectProfileData(const std::vector<unsigned char>& packed, uLongf firstGuess,
                              std::vector<unsigned char>* out);
// Appends the bytes of one line of two-digit hex numbers; false for an odd length or a non-hex digit.
bool ParseEffectProfileHexLine(const char* line, std::vector<unsigned char>* out);
