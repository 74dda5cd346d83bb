// The loops that move a wave project's sample data between a file and the sample memory in the
// file's own layout: one or two tracks, interleaved or one after the other, signed or unsigned
// 8-bit, 16-bit in either byte order, packed 24-bit and 20-bit.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

#define IDS_WRITE_DATA_ERROR 291
#define IDS_PROGRESS_LOADING 1554
#define IDS_PROGRESS_SAVING 1555
#define IDS_PROGRESS_IMPORTING 1556

// ReadSampleBlocks / WriteSampleBlocks conversions.
#define SAMPLE_CONV_NONE 0
#define SAMPLE_CONV_UNSIGNED8 1 // unsigned bytes in the file, signed in memory
#define SAMPLE_CONV_SWAP16 2    // 16-bit values with their bytes swapped

// The file at its sample data -> the project's first (and second) sample; 1, or 0 on a short
// read, an unknown kind or a stop (the samples stay partly filled).
int ReadSampleInFormat(ProjektInfo* project, HMMIO file, int32_t kind, const char* fileName);
int WriteSampleInFormat(ProjektInfo* project, HMMIO file, int32_t kind, const char* fileName);
int ReadSampleBlocks(SampleInfo* sample, HMMIO file, const char* fileName, int conversion);
int WriteSampleBlocks(SampleInfo* sample, HMMIO file, const char* fileName, int conversion);
// bits 24 or 20; the sample holds floats.
int ReadPacked24ToFloat(SampleInfo* sample, HMMIO file, const char* fileName, int bits, BOOL littleEndian);
// Each 3-byte group sign-extended and scaled by one unit above 2^-23; byteCount / 3 floats.
void Convert24ToFloat(float* out, const BYTE* in, int32_t byteCount, BOOL littleEndian);
