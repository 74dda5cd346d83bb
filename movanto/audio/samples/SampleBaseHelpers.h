// Small program-wide helpers of the engine's base unit: the arranger's mouse-mode commands and
// the size classes of the usage counters.
#pragma once

#include <cstddef>
#include <cstdint>

// Mouse-mode commands of the arranger and their bit patterns of "DrawModeOptions"/"MouseMode".
#define MOUSEMODE_CMD_SMART 482
#define MOUSEMODE_CMD_GROUP 488
#define MOUSEMODE_BITS_SMART 1026u

uint32_t MouseModeBitsOfCommand(int32_t command);
int32_t MouseModeCommandOfBits(uint32_t bits);

// The size-class label ("01 0K-3K" ... "19 >9G") of a size in kilobytes.
void FileSizeClassName(char* out, size_t size, int64_t kilobytes);
