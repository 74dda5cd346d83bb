// Reads and writes of a hard-disk sample's data at a byte position counted from the start of the
// sample data: a RIFF WAVE or raw data file, or a compressed file behind a sample reader.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

// fsi_OpenFlags: the file holds its 16-bit values big-endian (raw data of other systems); the
// engine's transfer swaps them on the way in and out.
#ifndef FSI_OPEN_BIG_ENDIAN
#define FSI_OPEN_BIG_ENDIAN 0x4u
#endif
// fsi_OpenFlags: the file holds 32-bit integers (a PCM WAVE file); the engine's 32-bit samples are
// floats of full scale 1.0, so the transfer converts them on the way in and out.
#define FSI_OPEN_INT32 0x8u

// Bytes read (the buffer is zero-filled behind the end of the sample data), 0 on failure.
// report: the file layer reports short transfers.
int32_t ReadSampleFile(SampleInfo* sample, void* buffer, int64_t position, int32_t count, int report);
// The same for consecutive data read into several buffers (at most 64), in one system call where
// the file allows; a sample behind a compressed-file reader is read buffer by buffer.
struct SampleFileSpan {
    void* buffer;
    int32_t count;
};
int32_t ReadSampleFileSpans(SampleInfo* sample, const SampleFileSpan* spans, int32_t spanCount,
                            int64_t position, int report);
// Bytes written, 0 on failure. A sample behind a compressed-file reader cannot be written: 0
// (last error ERROR_NOT_SUPPORTED), the file stays untouched.
int32_t WriteSampleFile(SampleInfo* sample, const void* buffer, int64_t position, int32_t count, int report);
// The same for consecutive data taken from several buffers (at most 64), in one system call where
// the file allows. On a short write the count written comes back: the data of the buffers it
// covers in full reached the file.
int32_t WriteSampleFileSpans(SampleInfo* sample, const SampleFileSpan* spans, int32_t spanCount,
                             int64_t position, int report);

// The reader of compressed samples (MP3, Ogg Vorbis, WAVE through the ACM reader) that start-up
// registers (the audio reader selection of movanto/DspNew).
// open: a reader for the sample's file, or null; read: decodes byteCount bytes of sample data
// from the frame index into the buffer, true on success; close releases the reader.
struct CompressedSampleReaderOps {
    void* (*open)(SampleInfo* sample);
    bool (*read)(void* reader, int64_t frame, void* buffer, int32_t byteCount);
    void (*close)(void* reader);
};
// null removes the reader; until one is registered compressed samples cannot be read.
void SetCompressedSampleReader(const CompressedSampleReaderOps* ops);
// Closes the reader the sample holds (done when the sample's file record is freed).
void ReleaseCompressedSampleReader(SampleInfo* sample);
