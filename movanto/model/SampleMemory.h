// The sample memory of a track: data blocks of a memory sample, the file of a hard-disk sample
// (RIFF WAVE or raw data), and its release.
//
// The function FileSampleInfo shares its name with the file record: code that includes this
// header names the record type as `struct FileSampleInfo`.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// Samples in memory: blocks of at most one page of zeroed data for length samples. 0 on failure
// (nothing is kept).
int AllocSampleMemBlocks(ProjektInfo* project, SampleInfo* track, int64_t length, int32_t bits,
                         const char* name, uint32_t kindFlags);
// Hard-disk sample with its own new file (a WAVE file gets its header) of length samples.
int FileSampleInfo(ProjektInfo* project, SampleInfo* track, int64_t length, int32_t bits, const char* name,
                   uint32_t kindFlags, const SampleDescription* description);
// A sample over an existing file (created only with create); a WAVE file is read through its
// chunks. A file the program did not create is opened for reading only.
int OpenWaveSample(SampleInfo* track, int64_t length, int32_t bits, const char* name, uint32_t kindFlags,
                   int create, const SampleDescription* description);
// The RIFF header of a new WAVE file: 0 or the multimedia-I/O error code.
MMRESULT WriteWaveHeader(SampleInfo* track, HMMIO file, const char* name);
// Closes the chunks of a WAVE file the program created and rewrites its format; end is the byte
// where the data ends, or -1 for the sample's length. 1 (also when nothing is to be done) or 0.
int FinishWaveFile(ProjektInfo* project, SampleInfo* track, int64_t end);
// Frees blocks, data and file; si_Size becomes 0.
void FreeSampleMemory(ProjektInfo* project, SampleInfo* track);
