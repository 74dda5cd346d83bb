// The 64-bit RIFF container of the program's own video files: 8-byte chunk ids with 64-bit sizes,
// lists with an 8-byte form type, and lists of small 32-bit chunks. Free functions on a Win32 file
// handle; the descriptors are heap records the callers own (R64FreeDescriptor).
#pragma once

#include "imaging/RecordFields.h"

#include <windows.h>

#include <cstdint>

#define R64_ID_RIFF "WXRIFF64"
#define R64_ID_LIST64 "WXLIST64"
#define R64_ID_LIST32 "WXLIST32"

// The headers as records in memory; on disk they are the layouts below, read and written
// little-endian field by field (R64ReadHeader and the others).
// id, number of data bytes behind the 16-byte header.
struct R64Chunk {
    char rc_id[8];
    uint64_t rc_ui64Size;
};
// id, number of bytes behind the 24-byte header, form type.
struct R64ListHeader {
    char rl_id[8];
    uint64_t rl_ui64Size;
    char rl_form[8];
};
// 4-byte id, 32-bit size.
struct R32Chunk {
    char rc_id[4];
    uint32_t rc_ui32Size;
};

// The stored headers: a chunk's 16 bytes and a list's 24 (the chunk's with the form type behind).
// A small chunk's 8 bytes are a RIFF chunk head (riffchunk of imaging/WaveRecordLayouts.h).
namespace r64chunk {
inline constexpr uint32_t kSize = 16;
inline constexpr recordfields::BytesField Id{"rc_id", 0, 8};
inline constexpr recordfields::Field<uint64_t> DataSize{"rc_ui64Size", 8};
inline constexpr recordfields::Span kFields[] = {Id.Info(), DataSize.Info()};
} // namespace r64chunk
RECORD_FIELDS_CHECK(r64chunk);
namespace r64list {
inline constexpr uint32_t kSize = 24;
inline constexpr recordfields::BytesField Id = r64chunk::Id;
inline constexpr recordfields::Field<uint64_t> DataSize = r64chunk::DataSize;
inline constexpr recordfields::BytesField Form{"rl_form", r64chunk::kSize, 8};
inline constexpr recordfields::Span kFields[] = {Id.Info(), DataSize.Info(), Form.Info()};
} // namespace r64list
RECORD_FIELDS_CHECK(r64list);

// A list header from its 24 stored bytes, or a chunk's from its first 16 (with form set to
// zero); and back (a chunk's 16 bytes, a list's 24).
void R64ReadHeader(const uint8_t* raw, bool list, R64ListHeader* header);
void R64WriteHeader(const R64ListHeader& header, bool list, uint8_t* raw);
// A chunk's 16 bytes (id and data size) and back.
void R64ReadChunkHeader(const uint8_t* raw, R64Chunk* header);
void R64WriteChunkHeader(const char id[8], uint64_t dataSize, uint8_t* raw);
void R32ReadHeader(const uint8_t* raw, R32Chunk* header);
void R32WriteHeader(const R32Chunk& header, uint8_t* raw);

// In memory. position is the file offset of the first header byte; 0 in a walking buffer means
// "nothing read yet" (the walk starts at the first child).
struct R64ChunkInfo {
    char id[8];
    uint64_t size;
    uint64_t position;
};
struct R64ListInfo {
    char id[8];
    uint64_t size;
    char form[8]; // zero for a plain chunk
    uint64_t position;
};
struct R32ChunkInfo {
    char id[4];
    uint32_t size;
    uint64_t position;
};
struct R32ListInfo {
    char id[4];
    uint32_t size;
    char form[4];
    uint64_t position;
};

// A list size that makes a list reach to the end of any file: walks that must look past the
// stored size (files whose sizes were never closed) use it.
#define R64_UNLIMITED_SIZE UINT64_MAX

// True for the three list ids.
bool R64IsListId(const char* id);
// 24 for the list ids, else 16.
uint64_t R64HeaderLength(const char* id);
// position + header + size, saturating (an unlimited size never wraps).
uint64_t R64ChunkEnd(const R64ListInfo* chunk);

// The new 64-bit position, or -1.
int64_t R64Seek(HANDLE file, int64_t distance, DWORD method);

// Writing.
bool R64CreateChunk(HANDLE file, R64ChunkInfo** chunk, const char* id);
bool R64AscendChunk(HANDLE file, R64ChunkInfo* chunk);
bool R64CreateList(HANDLE file, R64ListInfo** list, const char* id, const char* form);
bool R64AscendList(HANDLE file, R64ListInfo* list);
bool R64CreateChunk32(HANDLE file, R32ChunkInfo** chunk, const char* id, uint32_t size);
// Frees *descriptor (any of the records above) and nulls it.
void R64FreeDescriptor(void** descriptor);
template <typename T> void R64Free(T** descriptor) {
    R64FreeDescriptor(reinterpret_cast<void**>(descriptor));
}

// Reading. R64Descend reads the next child of parent (the first one when buffer's position is 0)
// or, without a parent, the header at offset 0. A child must lie inside its parent.
bool R64Descend(HANDLE file, R64ListInfo* buffer, const R64ListInfo* parent);
bool R64SkipChunk(HANDLE file, const R64ListInfo* buffer);
R64ListInfo* R64OpenRoot(HANDLE file, const char* form);
R64ListInfo* R64FindList(HANDLE file, const R64ListInfo* parent, const R64ListInfo* start, const char* id,
                         const char* form);
R64ListInfo* R64FindList64(HANDLE file, const R64ListInfo* parent, const char* form);
R64ListInfo* R64FindList32(HANDLE file, const R64ListInfo* parent, const char* form);
R64ChunkInfo* R64FindChunk(HANDLE file, const R64ListInfo* parent, const R64ListInfo* start, const char* id);
R64ChunkInfo* R64FindChunkFirst(HANDLE file, const R64ListInfo* parent, const char* id);
bool R64Descend32(HANDLE file, R32ListInfo* buffer, const R64ListInfo* parent);
bool R64SkipChunk32(HANDLE file, const R32ListInfo* buffer);
// The size of the named file, or -1.
int64_t R64GetFileSize(const char* path);
