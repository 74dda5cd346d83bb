// The working records of the program's JPEG codec routines: the memory destination's and
// source's data (the managers themselves are libjpeg's side, in imaging/JpegMemory.h) and the
// bitmap block a decoded picture is described in.
#pragma once

#include "imaging/JpegBuffers.h"

#include <windows.h>

#include <cstdint>

// Compression into a buffer the context owns; handed to SetupJpegDestination.
struct JpegEncodeContext : JpegMemoryDestination {};

// Decompression from a caller's buffer, with a bitmap block for the picture; handed to
// SetupJpegSource.
struct JpegDecodeContext : JpegMemorySource {
    uint8_t* bitmap = nullptr; // owned: BITMAPINFOHEADER, palette or masks, rows
    int32_t bitmapSize = 0;
    int32_t width = 0;
    int32_t height = 0;

    void InitContext();
    void FreeBitmap();
    BOOL PrepareBitmap(int32_t w, int32_t h, uint32_t compression, int32_t bitCount, int32_t minImageSize);
    uint8_t* GetRow(int32_t row) const;
    BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(bitmap); }
};
