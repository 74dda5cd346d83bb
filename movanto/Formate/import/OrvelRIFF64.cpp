/*
 * Writes and walks the 64-bit RIFF container through the file pointer of a Win32 handle, the state
 * all these calls share. A 64-bit chunk or list is created with size 0, its data follows, and the
 * matching ascend call works out the size from the file pointer and rewrites the header; inner
 * chunks are therefore closed before the list around them. Reading goes from sibling to sibling:
 * R64Descend takes the next offset from the record it filled last, and the find functions repeat
 * that until id and form match.
 */
#include "Formate/import/OrvelRIFF64.h"

#include "core/Logger.h"
#include "imaging/WaveRecordLayouts.h"

#include <cstdlib>
#include <cstring>

namespace {

// Ids fill their arrays without a terminating zero, so exactly n bytes are compared and no string
// function may be used on them.
bool SameId(const char* a, const char* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

int64_t FileSize(HANDLE file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return -1;
    return size.QuadPart;
}

// ReadFile also succeeds with fewer bytes at the end of the file; a short read counts as a failure
// here.
bool ReadExact(HANDLE file, void* data, DWORD count) {
    DWORD got = 0;
    return ReadFile(file, data, count, &got, nullptr) && got == count;
}

bool WriteExact(HANDLE file, const void* data, DWORD count) {
    DWORD put = 0;
    return WriteFile(file, data, count, &put, nullptr) && put == count;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Seeks to target unless it lies beyond the end of the file: then to the end, with
// ERROR_HANDLE_EOF, and false.
bool SeekWithinFile(HANDLE file, uint64_t target) {
    const int64_t size = FileSize(file);
    if (size < 0)
        return false;
    // Windows lets a file pointer go past the end, so the limit is tested here. In a file of 1000
    // bytes, 1000 is accepted and 1001 is refused. The test also keeps a saturated end
    // (UINT64_MAX) from being cast to a negative offset.
    if (target > uint64_t(size)) {
        R64Seek(file, size, FILE_BEGIN);
        // Set after the seek, because R64Seek clears the last error.
        SetLastError(ERROR_HANDLE_EOF);
        return false;
    }
    return R64Seek(file, int64_t(target), FILE_BEGIN) == int64_t(target);
}

template <typename T> T* NewZeroed() {
    // Allocated with calloc, so records must go back through free, as R64FreeDescriptor does. The
    // zeroed position is what marks a record as a fresh walk.
    return static_cast<T*>(calloc(1, sizeof(T)));
}

} // namespace

void R64ReadHeader(const uint8_t* raw, bool list, R64ListHeader* header) {
    std::memcpy(header->rl_id, raw + r64chunk::Id.offset, r64chunk::Id.width);
    header->rl_ui64Size = r64chunk::DataSize.Read(raw);
    if (list)
        std::memcpy(header->rl_form, raw + r64list::Form.offset, r64list::Form.width);
    else
        std::memset(header->rl_form, 0, sizeof header->rl_form);
}

// Without list the bytes behind the first 16 stay untouched, so a 16-byte buffer is enough.
void R64WriteHeader(const R64ListHeader& header, bool list, uint8_t* raw) {
    std::memcpy(raw + r64chunk::Id.offset, header.rl_id, r64chunk::Id.width);
    r64chunk::DataSize.Write(raw, header.rl_ui64Size);
    if (list)
        std::memcpy(raw + r64list::Form.offset, header.rl_form, r64list::Form.width);
}

void R64ReadChunkHeader(const uint8_t* raw, R64Chunk* header) {
    std::memcpy(header->rc_id, raw + r64chunk::Id.offset, r64chunk::Id.width);
    header->rc_ui64Size = r64chunk::DataSize.Read(raw);
}

void R64WriteChunkHeader(const char id[8], uint64_t dataSize, uint8_t* raw) {
    std::memcpy(raw + r64chunk::Id.offset, id, r64chunk::Id.width);
    r64chunk::DataSize.Write(raw, dataSize);
}

void R32ReadHeader(const uint8_t* raw, R32Chunk* header) {
    std::memcpy(header->rc_id, raw + riffchunk::Id.offset, riffchunk::Id.kWidth);
    header->rc_ui32Size = riffchunk::Size.Read(raw);
}

void R32WriteHeader(const R32Chunk& header, uint8_t* raw) {
    std::memcpy(raw + riffchunk::Id.offset, header.rc_id, riffchunk::Id.kWidth);
    riffchunk::Size.Write(raw, header.rc_ui32Size);
}

bool R64IsListId(const char* id) {
    // The list of 32-bit chunks has the 24-byte header too; only its children are small and need
    // R64Descend32.
    return SameId(id, R64_ID_RIFF, 8) || SameId(id, R64_ID_LIST64, 8) || SameId(id, R64_ID_LIST32, 8);
}

uint64_t R64HeaderLength(const char* id) {
    return R64IsListId(id) ? 24 : 16;
}

uint64_t R64ChunkEnd(const R64ListInfo* chunk) {
    // Only the size can be unlimited, so only its addition saturates. At position 100 with size
    // 50, a chunk ends at 166 and a list at 174. No pad byte is counted, and the writing side adds
    // none.
    return SaturatingAdd(chunk->position + R64HeaderLength(chunk->id), chunk->size);
}

int64_t R64Seek(HANDLE file, int64_t distance, DWORD method) {
    LONG high = LONG(distance >> 32);
    // 0xFFFFFFFF is both the failure value and a valid low half, for instance of offset
    // 0x1FFFFFFFF. Clearing the last error first lets the test below tell the two apart.
    SetLastError(0);
    const DWORD low = SetFilePointer(file, LONG(uint32_t(distance)), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0)
        return -1;
    return int64_t((uint64_t(uint32_t(high)) << 32) | low);
}

bool R64CreateChunk(HANDLE file, R64ChunkInfo** chunk, const char* id) {
    if (!chunk || !id)
        return false;
    // A record passed in is reused, a null one is allocated. On failure only an allocation made
    // here is freed, and the caller's pointer stays as it was.
    const bool allocated = *chunk == nullptr;
    R64ChunkInfo* info = allocated ? NewZeroed<R64ChunkInfo>() : *chunk;
    if (!info)
        return false;
    const int64_t position = R64Seek(file, 0, FILE_CURRENT);
    R64ListHeader header = {};
    std::memcpy(header.rl_id, id, 8);
    uint8_t raw[r64chunk::kSize];
    R64WriteHeader(header, false, raw);
    if (position < 0 || !WriteExact(file, raw, sizeof(raw))) {
        if (allocated)
            free(info);
        return false;
    }
    std::memcpy(info->id, id, 8);
    // The size is 0 here and on disk until R64AscendChunk; the file pointer now stands where the
    // data begins.
    info->size = 0;
    info->position = uint64_t(position);
    *chunk = info;
    return true;
}

namespace {

// Closes a chunk or list. The file pointer must stand at the end of its data, since that offset
// gives the size: a chunk at 100 with the pointer at 216 gets 216 - 100 - 16 = 100.
bool Ascend(HANDLE file, const char* id, uint64_t position, uint64_t* size, const char* form, uint64_t header) {
    const int64_t end = R64Seek(file, 0, FILE_CURRENT);
    // Without data there is nothing to rewrite: the call returns false and the header keeps the
    // size 0 it was created with.
    if (end < 0 || uint64_t(end) <= position + header)
        return false;
    const uint64_t newSize = uint64_t(end) - position - header;
    R64ListHeader record = {};
    std::memcpy(record.rl_id, id, 8);
    record.rl_ui64Size = newSize;
    if (form)
        std::memcpy(record.rl_form, form, 8);
    uint8_t raw[r64list::kSize];
    // The header length also tells the kind: 24 writes the form type, 16 leaves it out.
    R64WriteHeader(record, header == r64list::kSize, raw);
    if (R64Seek(file, int64_t(position), FILE_BEGIN) != int64_t(position))
        return false;
    const bool written = WriteExact(file, raw, DWORD(header));
    // Goes back to the end even when the write failed, so that later output does not land inside
    // this chunk's data.
    if (R64Seek(file, end, FILE_BEGIN) != end || !written)
        return false;
    *size = newSize;
    return true;
}

} // namespace

bool R64AscendChunk(HANDLE file, R64ChunkInfo* chunk) {
    return chunk && Ascend(file, chunk->id, chunk->position, &chunk->size, nullptr, 16);
}

bool R64CreateList(HANDLE file, R64ListInfo** list, const char* id, const char* form) {
    if (!list || !id)
        return false;
    const bool allocated = *list == nullptr;
    R64ListInfo* info = allocated ? NewZeroed<R64ListInfo>() : *list;
    if (!info)
        return false;
    const int64_t position = R64Seek(file, 0, FILE_CURRENT);
    R64ListHeader header = {};
    std::memcpy(header.rl_id, id, 8);
    if (form)
        std::memcpy(header.rl_form, form, 8);
    uint8_t raw[r64list::kSize];
    R64WriteHeader(header, true, raw);
    if (position < 0 || !WriteExact(file, raw, sizeof(raw))) {
        if (allocated)
            free(info);
        return false;
    }
    std::memcpy(info->id, id, 8);
    // Kept because R64AscendList writes the whole 24-byte header again, form included.
    std::memcpy(info->form, header.rl_form, 8);
    info->size = 0;
    info->position = uint64_t(position);
    *list = info;
    return true;
}

bool R64AscendList(HANDLE file, R64ListInfo* list) {
    return list && Ascend(file, list->id, list->position, &list->size, list->form, 24);
}

// Small chunks have no ascend step: the caller must know the data size now and write exactly that
// many bytes. Only the first 4 characters of id are used.
bool R64CreateChunk32(HANDLE file, R32ChunkInfo** chunk, const char* id, uint32_t size) {
    if (!chunk || !id)
        return false;
    const bool allocated = *chunk == nullptr;
    R32ChunkInfo* info = allocated ? NewZeroed<R32ChunkInfo>() : *chunk;
    if (!info)
        return false;
    const int64_t position = R64Seek(file, 0, FILE_CURRENT);
    R32Chunk header;
    std::memcpy(header.rc_id, id, 4);
    header.rc_ui32Size = size;
    uint8_t raw[riffchunk::kSize];
    R32WriteHeader(header, raw);
    if (position < 0 || !WriteExact(file, raw, sizeof(raw))) {
        if (allocated)
            free(info);
        return false;
    }
    std::memcpy(info->id, id, 4);
    info->size = size;
    info->position = uint64_t(position);
    *chunk = info;
    return true;
}

void R64FreeDescriptor(void** descriptor) {
    if (!descriptor || !*descriptor)
        return;
    free(*descriptor);
    *descriptor = nullptr;
}

bool R64Descend(HANDLE file, R64ListInfo* buffer, const R64ListInfo* parent) {
    if (file == INVALID_HANDLE_VALUE || !buffer)
        return false;
    uint64_t target = 0;
    if (!parent) {
        // Without a parent, whatever position buffer holds is ignored and the header at the start
        // of the file is read.
        if (R64Seek(file, 0, FILE_BEGIN) != 0)
            return false;
    } else {
        const uint64_t parentEnd = R64ChunkEnd(parent);
        // Position 0 can mean "no child yet" because the root's header occupies offset 0. In a
        // parent at 0 the first child is at 24; if that is a plain chunk of 20 bytes, the next one
        // is at 24 + 16 + 20 = 60.
        target = buffer->position == 0 ? parent->position + 24 : R64ChunkEnd(buffer);
        // A child needs at least its 16-byte header inside the parent: an empty list has none.
        if (target >= parentEnd || parentEnd - target < 16)
            return false;
        if (!SeekWithinFile(file, target))
            return false;
    }
    uint8_t raw[r64list::kSize];
    DWORD got = 0;
    if (!ReadFile(file, raw, r64chunk::kSize, &got, nullptr) || got < r64chunk::kSize) {
        TraceLog("%s(%ld) R64Descend:  ERROR failed to read riff chunk (GetLastError() = %u)\n", __FILE__,
                 __LINE__, unsigned(GetLastError()));
        return false;
    }
    // The id in the first 16 bytes decides whether 8 more belong to the header. Either way a
    // successful call leaves the file pointer at the first data byte.
    const bool isList = R64IsListId(reinterpret_cast<const char*>(raw + r64chunk::Id.offset));
    if (isList) {
        if (!ReadExact(file, raw + r64list::Form.offset, r64list::Form.width)) {
            TraceLog("%s(%ld) R64Descend:  ERROR failed to read riff chunk (GetLastError() = %u)\n", __FILE__,
                     __LINE__, unsigned(GetLastError()));
            return false;
        }
    }
    R64ListHeader header;
    R64ReadHeader(raw, isList, &header);
    // Filled aside and copied at the very end: a failed call leaves buffer at the last good child.
    R64ListInfo read;
    std::memcpy(read.id, header.rl_id, 8);
    read.size = header.rl_ui64Size;
    std::memcpy(read.form, header.rl_form, 8);
    read.position = target;
    // The child must end inside its parent (an unlimited parent takes any child).
    if (parent && R64ChunkEnd(&read) > R64ChunkEnd(parent))
        return false;
    *buffer = read;
    return true;
}

bool R64SkipChunk(HANDLE file, const R64ListInfo* buffer) {
    if (file == INVALID_HANDLE_VALUE || !buffer)
        return false;
    // R64Descend seeks by itself, so in the find loops it is the result that counts: a chunk that
    // claims to reach past the end of the file stops the walk.
    return SeekWithinFile(file, R64ChunkEnd(buffer));
}

R64ListInfo* R64OpenRoot(HANDLE file, const char* form) {
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    R64ListInfo* root = NewZeroed<R64ListInfo>();
    if (!root)
        return nullptr;
    // A null form never matches, so the caller gets no root then.
    if (!R64Descend(file, root, nullptr) || !SameId(root->id, R64_ID_RIFF, 8) || !form ||
        !SameId(root->form, form, 8)) {
        free(root);
        return nullptr;
    }
    return root;
}

// Searches the direct children of parent only, not lists nested deeper. With start the search
// begins behind that record, so passing the last match finds the next one; a null form accepts any
// form. The caller owns the result, and the file pointer stands at the match's data.
R64ListInfo* R64FindList(HANDLE file, const R64ListInfo* parent, const R64ListInfo* start, const char* id,
                         const char* form) {
    if (file == INVALID_HANDLE_VALUE || !parent || !id)
        return nullptr;
    R64ListInfo* walk = NewZeroed<R64ListInfo>();
    if (!walk)
        return nullptr;
    // The walk moves a copy; the caller's start record stays unchanged.
    if (start)
        *walk = *start;
    while (R64Descend(file, walk, parent)) {
        if (SameId(walk->id, id, 8) && (!form || SameId(walk->form, form, 8)))
            return walk;
        if (!R64SkipChunk(file, walk))
            break;
    }
    free(walk);
    return nullptr;
}

R64ListInfo* R64FindList64(HANDLE file, const R64ListInfo* parent, const char* form) {
    return R64FindList(file, parent, nullptr, R64_ID_LIST64, form);
}

R64ListInfo* R64FindList32(HANDLE file, const R64ListInfo* parent, const char* form) {
    return R64FindList(file, parent, nullptr, R64_ID_LIST32, form);
}

R64ChunkInfo* R64FindChunk(HANDLE file, const R64ListInfo* parent, const R64ListInfo* start, const char* id) {
    if (file == INVALID_HANDLE_VALUE || !parent || !id)
        return nullptr;
    // R64Descend needs a list record to walk with; a match is copied into the smaller chunk
    // record, which the caller frees.
    R64ListInfo walk = {};
    if (start)
        walk = *start;
    while (R64Descend(file, &walk, parent)) {
        if (SameId(walk.id, id, 8)) {
            R64ChunkInfo* found = NewZeroed<R64ChunkInfo>();
            if (!found)
                return nullptr;
            std::memcpy(found->id, walk.id, 8);
            found->size = walk.size;
            found->position = walk.position;
            return found;
        }
        if (!R64SkipChunk(file, &walk))
            break;
    }
    return nullptr;
}

R64ChunkInfo* R64FindChunkFirst(HANDLE file, const R64ListInfo* parent, const char* id) {
    return R64FindChunk(file, parent, nullptr, id);
}

// The counterpart of R64Descend for the 8-byte headers inside a 32-bit list. The buffer is written
// only after all checks, so a failed call leaves it unchanged.
bool R64Descend32(HANDLE file, R32ListInfo* buffer, const R64ListInfo* parent) {
    if (file == INVALID_HANDLE_VALUE || !buffer || !parent)
        return false;
    const uint64_t parentEnd = R64ChunkEnd(parent);
    const uint64_t target =
        buffer->position == 0 ? parent->position + 24 : SaturatingAdd(buffer->position + 8, buffer->size);
    // Room for one 8-byte header is enough here. A child at 24 with size 12 puts the next one at
    // 24 + 8 + 12 = 44; an odd size gets no pad byte.
    if (target >= parentEnd || parentEnd - target < 8)
        return false;
    if (!SeekWithinFile(file, target))
        return false;
    uint8_t raw[riffchunk::kSize];
    if (!ReadExact(file, raw, sizeof(raw)))
        return false;
    R32Chunk header;
    R32ReadHeader(raw, &header);
    if (SaturatingAdd(target + 8, header.rc_ui32Size) > parentEnd)
        return false;
    std::memcpy(buffer->id, header.rc_id, 4);
    buffer->size = header.rc_ui32Size;
    std::memset(buffer->form, 0, 4);
    buffer->position = target;
    return true;
}

bool R64SkipChunk32(HANDLE file, const R32ListInfo* buffer) {
    if (file == INVALID_HANDLE_VALUE || !buffer)
        return false;
    return SeekWithinFile(file, SaturatingAdd(buffer->position + 8, buffer->size));
}

int64_t R64GetFileSize(const char* path) {
    if (!path)
        return -1;
    // Opened with read sharing only: a file that another handle holds open for writing gives -1.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    const int64_t size = FileSize(file);
    CloseHandle(file);
    return size;
}
