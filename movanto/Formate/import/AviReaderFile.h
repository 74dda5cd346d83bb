// The file interface of the AVI reader module ("woxavireader.dll"): a DV AVI opened for its
// stored frames, the video stream's sample properties and media type, and the stored frame at a
// time, for copying DV frames into another DV file without decoding them. Opening an AVI also
// prepares its video stream for the reader's stream interface (IWOXVideoStream); the stored
// frames of a raw DV stream are offered as well.
#pragma once

#include <strmif.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

DEFINE_GUID(IID_IWOXAviReaderFile, 0x0ECE4FE1, 0x5D76, 0x4D23, 0xB7, 0xB0, 0xFD, 0x8D, 0x68, 0xB0, 0x83,
            0x6D);

#define AVIREADER_STREAM_VIDEO 0u
// ReadStoredFrame's kind: the frame as the file stores it.
#define AVIREADER_READ_STORED 2u
// GetStreamProperties' blocks: the allocator properties a sample of the stream needs, and the
// stream's media type (its format block stays the reader's until the next open).
#define AVIREADER_PROPERTIES_ALLOCATOR uint32_t(sizeof(ALLOCATOR_PROPERTIES))
#define AVIREADER_PROPERTIES_MEDIA_TYPE uint32_t(sizeof(AM_MEDIA_TYPE))

struct IWOXAviReaderFile : public IUnknown {
    // S_OK when the file is open; E_FAIL for a file without DV video (the file open before is
    // closed all the same). Both further arguments are reserved (null, 0).
    STDMETHOD(OpenFile)(const char* path, void* reserved, uint32_t reserved2) PURE;
    // One of the two blocks of the stream by its size; E_INVALIDARG for another stream or size,
    // E_FAIL without an open file.
    STDMETHOD(GetStreamProperties)(uint32_t stream, uint32_t size, void* buffer, uint32_t reserved) PURE;
    // The stored frame shown at the time (milliseconds from the file's start): its bytes stay
    // the reader's until its next call. E_FAIL past the last frame, for a frame not of the
    // stream's frame size, or without an open file.
    STDMETHOD(ReadStoredFrame)
    (uint32_t stream, uint32_t kind, int64_t milliseconds, const uint8_t** data, uint32_t reserved,
     uint32_t* size) PURE;
};
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16, "the allocator block keeps its size");
