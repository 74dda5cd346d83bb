// The JPEG decoder of the program: one libjpeg decompressor over bytes in memory, whose every
// library error comes back as a failed call. It reads the header, then decodes once: into BGR or
// BGRA rows (at 1/1, 1/2, 1/4 or 1/8 of the size), or into the raw YCbCr planes of the stream.
// A stream whose data end early decodes as far as it goes, grey below; a strict decoder fails it.
#pragma once

#include "imaging/PixelRows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct JpegStreamInfo {
    int32_t width = 0;
    int32_t height = 0;
    int components = 0;
    bool ycbcr = false;       // the stream is coded as YCbCr
    bool progressive = false;
    int hSampling[4] = {0, 0, 0, 0};
    int vSampling[4] = {0, 0, 0, 0};
};

class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the header of the stream (the bytes stay the caller's and must outlive the decoder).
    // strict: data ending early are a failure, here and in the decoding.
    bool Open(const uint8_t* data, size_t size, bool strict = false);
    const JpegStreamInfo& Info() const;
    // The size the picture decodes to at 1/denominator.
    void ScaledSize(int denominator, int32_t* width, int32_t* height) const;
    // Decodes the whole picture at 1/denominator into the target (at least the scaled size).
    bool DecodeRows(const PixelRows& target, int denominator = 1);
    // Decodes into the stream's YCbCr planes without colour conversion: each plane's rows are
    // strides[k] (its blocks x 8) bytes wide, the planes one after another in buffer.
    bool DecodeRawPlanes(std::vector<uint8_t>* buffer, uint8_t* planes[3], int32_t strides[3]);
    // The data ended before the picture did.
    bool Truncated() const;
    // How many warnings the library gave (corrupt data it went past included).
    int Warnings() const;
    // The library's last message, for the trace log.
    const char* Message() const;

private:
    struct State;
    std::unique_ptr<State> m;
};
