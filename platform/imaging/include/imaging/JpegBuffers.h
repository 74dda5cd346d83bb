// The data of the JPEG memory destination and source, without libjpeg's types, so that records
// which hold them need not include the library. The managers themselves are in JpegMemory.h.
#pragma once

#include <windows.h>

#include <cstdint>

// Compression into a buffer the record owns (malloc'd; the destination grows it). Bytes in front
// of the start offset belong to the caller (a header placed before the compressed data) and
// survive a reallocation.
struct JpegMemoryDestination {
    uint8_t* buffer = nullptr;
    int32_t capacity = 0;
    int32_t writtenLength = 0;
    int32_t startOffset = 0;
    int32_t state = 0; // 2 while compressing, 3 after the compression ended

    // Forgets the buffer without freeing it.
    void ClearBuffer();
    void FreeBuffer();
    // The buffer and the written length; TRUE when something was written.
    BOOL GetCompressed(int32_t* length, uint8_t** data) const;
};

// Decompression from a caller's buffer (borrowed). When the data run out the decoder is handed
// the end-of-image marker, so a truncated picture decodes as far as it goes.
struct JpegMemorySource {
    const uint8_t* buffer = nullptr;
    int32_t size = 0;
    int32_t startOffset = 0;
    int32_t consumed = 0; // bytes skipped on the decoder's request
    int32_t attached = 0;
    uint8_t endMarker[2] = {0xFF, 0xD9};

    // FALSE for a null buffer.
    BOOL AttachSource(const uint8_t* data, int32_t dataSize, int32_t offset);
};
