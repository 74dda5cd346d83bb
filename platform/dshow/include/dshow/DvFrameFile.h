// The stored DV frames of a file (a DV AVI of either type or a raw DV stream): each frame's bytes
// exactly as the file holds them, for copying into another DV file without decoding. Frames are
// read forward cheaply; a frame behind the last one read, or far ahead, seeks first.
#pragma once

#include "windows.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dshow {

class DvFrameFile {
public:
    // Null when the file cannot be opened or holds no DV video stream.
    static std::unique_ptr<DvFrameFile> Open(const char* path);
    ~DvFrameFile();
    DvFrameFile(const DvFrameFile&) = delete;
    DvFrameFile& operator=(const DvFrameFile&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    // Frames per second as a fraction (25/1, 30000/1001).
    int32_t RateNumerator() const;
    int32_t RateDenominator() const;

    // The stored bytes of frame (counted from 0). S_OK; E_INVALIDARG for a negative frame; E_FAIL
    // when the file has no such frame or cannot be read.
    HRESULT ReadFrame(int64_t frame, std::vector<uint8_t>* bytes);

    struct Impl;

private:
    explicit DvFrameFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace dshow
