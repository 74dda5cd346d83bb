// JPEG pictures held in memory: the libjpeg destination and source managers of the program's
// JPEG codec routines, and the bitmap block a decoded picture is described in.
#pragma once

#include <windows.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
// The platform layer already defines INT32; this tells libjpeg's configuration not to.
#ifndef XMD_H
#define XMD_H
#endif
#include <jpeglib.h>

// Compression into a buffer the context owns. Bytes in front of the start offset belong to the
// caller (a header placed before the compressed data) and survive a reallocation.
struct JpegEncodeContext {
    uint8_t* buffer = nullptr;
    int32_t capacity = 0;
    int32_t writtenLength = 0;
    int32_t startOffset = 0;
    int32_t state = 0; // 2 while compressing, 3 after the compression ended

    void ClearBuffer();
    void FreeBuffer();
    // Fills the destination manager; the context must be the compressor's client data.
    int SetupDestination(jpeg_destination_mgr* manager);
    BOOL GetCompressed(int32_t* length, uint8_t** data) const;
};

// Decompression from a caller's buffer, with a bitmap block for the picture.
struct JpegDecodeContext {
    const uint8_t* buffer = nullptr; // borrowed
    int32_t size = 0;
    int32_t startOffset = 0;
    int32_t consumed = 0;
    uint8_t* bitmap = nullptr; // owned: BITMAPINFOHEADER, palette or masks, rows
    int32_t bitmapSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t attached = 0;
    uint8_t endMarker[2] = {0xFF, 0xD9};

    void InitContext();
    void FreeBitmap();
    // Fills the source manager's callbacks; the context must be the decompressor's client data.
    int SetupSource(jpeg_source_mgr* manager);
    BOOL AttachSource(const uint8_t* data, int32_t dataSize, int32_t offset);
    BOOL PrepareBitmap(int32_t w, int32_t h, uint32_t compression, int32_t bitCount, int32_t minImageSize);
    uint8_t* GetRow(int32_t row) const;
    BITMAPINFOHEADER* Header() const { return reinterpret_cast<BITMAPINFOHEADER*>(bitmap); }
};

// An error manager that returns to the caller (through setjmp) instead of ending the process,
// and keeps the last message for the trace log.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager);
