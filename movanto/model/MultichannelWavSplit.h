// Multichannel WAVE and RF64 files cut into one stereo hard-disk wave project per channel pair
// (the last channel of an odd count a mono project), the RIFF chunk search and the format read
// the cut relies on.
#pragma once

#include <windows.h>

#include <cstdint>

#include "imaging/WaveDecoder.h"
#include "model/Forward.h"

#define IDS_CONVERTING 1548      // "Conversion en cours..."
#define IDS_SPLIT_CUT_SHORT 9901 // the source ended before its declared data

// The longest chunk chain searched.
#define RIFF_MAX_CHUNKS 10000
// Bytes of a "ds64" chunk that make it valid: RIFF size, data size, sample count (64 bits each)
// and the table length.
#define DS64_MIN_SIZE 28
// Bytes each project's output buffer holds.
#define SPLIT_BUFFER_BYTES 0x20000

#define WAVE_FORMAT_EXTENSIBLE_TAG 0xFFFEu

// The four-character code of a chunk id, as it stands in the file.
constexpr uint32_t RiffId(const char (&id)[5]) {
    return RiffFourCC(id);
}

// Looks for the chunk from the start of the RIFF or RF64 form: 1 with the file at the chunk's
// data and *size (when given) its 64-bit size ("data" takes the size of a valid "ds64" chunk in
// place of 0xFFFFFFFF), 0 otherwise. stopAtData: a "data" chunk met first ends the search with 0.
// Odd-sized chunks are followed by their pad byte (unless only the unpadded offset holds a chunk
// id); a chunk that does not lie inside the form, or a chain longer than RIFF_MAX_CHUNKS, ends
// the search with 0.
int FindRiffChunk(HANDLE file, uint32_t id, int64_t* size, int stopAtData);

// What the split takes from a WAVE file's "fmt " and "data" chunks.
struct TSplitFormat {
    uint16_t sf_Tag;      // 1 integer PCM or 3 float, also under the extensible tag
    uint16_t sf_Channels; // 1 .. 99
    uint32_t sf_SampleRate;
    uint16_t sf_BlockAlign; // bytes from one frame to the next (at least channels x bytes)
    uint16_t sf_Bits;       // 8, 16, 24 or 32 in the file
    int32_t sf_IntToFloat;  // 32-bit integer samples, converted to float on the way
    int64_t sf_DataOffset;  // where the sample data begin
    int64_t sf_DataSize;    // bytes of sample data
    int64_t sf_Frames;      // whole frames in the data
};

// 1 with the format filled, 0 for a file the split cannot take (the reason in the trace log): no
// RIFF/RF64 "WAVE" form, "fmt " missing or under 16 bytes, a format other than integer PCM of 8,
// 16, 24 or 32 bits or float of 32 bits (also under the extensible tag), 0 or more than 99
// channels, a block alignment too small for a frame, no "data", or data beyond the file.
int ReadSplitFormat(HANDLE file, TSplitFormat* format);

// n wave projects of the kind (1 mono, 2 stereo) named folder/baseName[_%02d].WAV with ".HDP"
// project names, each of length frames, and an output buffer of SPLIT_BUFFER_BYTES each: 1 when
// all were made, 0 otherwise (projects already made stay open). An existing first file is only
// overwritten when the user agrees (question 1642); the disk space for all n is checked first.
int CreateChannelProjects(int32_t n, const char* folder, const char* sourcePath, ProjektInfo** projects,
                          const char* baseName, int64_t length, void** buffers, int32_t bits,
                          int32_t sampleRate, int32_t formatBits, int32_t kind);
// Frees the buffers CreateChannelProjects made (null entries are skipped).
void FreeChannelBuffers(int32_t n, void** buffers);

// The result record of the split.
struct TSplitResult {
    int32_t sr_Count;         // projects made
    int64_t sr_FramesWritten; // frames each project holds
    int32_t sr_CutShort;      // 1 when the source ended (or failed) before its declared data
};

// Cuts the source into channel-pair projects in the folder of targetPath, named after it. Always
// 0; *firstProject and result->sr_Count deliver the projects (null and 0 when nothing could be
// made, and the projects made are closed again). Cancelling (Escape, which clears the program's
// continue flag) keeps the projects with the frames written so far; a source that ends early is
// cut to the frames it held, and the user is told.
int SplitMultichannelWav(ProjektInfo** firstProject, TSplitResult* result, ProjektInfo* arrangement,
                         const char* sourcePath, const char* targetPath);
