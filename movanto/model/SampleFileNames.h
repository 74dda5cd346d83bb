// The names of the disk files of a hard-disk wave project: per track its data file (raw "S%x",
// WAVE "WAV" or "WA%x") and its sub-sample file ("H%x"). Buffers hold MAX_PATH characters.
#pragma once

#include <cstdint>

// Data file of track index (0..15) of the project file name in the folder.
void MakeSampleFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index,
                        bool wave, int32_t trackCount);
void MakeWaveFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index,
                      int32_t trackCount);
// Sub-sample file of track index: folder/base.H<index>.
void MakeSubSampleFileName(char* buffer, const char* folder, const char* projectFileName, int32_t index);
// Sub-sample file beside a full path: its folder and base name with extension "H<index>".
void MakeSampleHeaderFileName(char* buffer, const char* path, int32_t index);
