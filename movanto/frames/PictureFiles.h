// Picture files into packed DIBs and packed DIBs into BMP and JPEG files. Every DIB handed out is
// a 24-bit packed DIB (header, no colour table, bottom-up rows padded to 4 bytes) allocated with
// CoreAlloc under memory type 17; free it with FreePictureDIB. The loaders keep no state and may
// run on any thread: they report by result and trace log, never by a box.
#pragma once

#include "imaging/PictureFormats.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

#define PICTURE_MEMORY_TYPE 17

// Kinds of GetPictureFileKind.
#define PICTURE_KIND_UNKNOWN 0
#define PICTURE_KIND_BMP 1
#define PICTURE_KIND_JPEG 2
#define PICTURE_KIND_OTHER 3 // PNG, GIF, TIFF, TGA, PPM/PGM, PCX
#define PICTURE_KIND_WOXB 4

// Load flags of LoadImageFileToDIB.
#define PICTURE_LOAD_HEADER_ONLY 0x2u
#define PICTURE_LOAD_THUMBNAIL 0x4u
#define PICTURE_LOAD_QUIET 0x20000u

// The other formats' codes are those of imaging/PictureFormats.h (59: not a picture).

// Frees a DIB of this unit (size from its header).
void FreePictureDIB(BITMAPINFOHEADER* dib);
// Header + colour table + image size.
int32_t PictureDIBTotalSize(const BITMAPINFOHEADER* dib);

bool LoadImageFileToDIB(BITMAPINFOHEADER** dib, BITMAPINFOHEADER** alpha, const char* path, DWORD* loadFlags);
// file: a file opened through CoreFileOpen (null: kind 0).
int GetPictureFileKind(HMMIO file, const char* path);
bool IsPictureFileKindKnown(HMMIO file, const char* path);
bool IsJpegPictureFile(const char* path, int64_t sizeLimit, bool jpegOnly);
BITMAPINFOHEADER* LoadBMPToDIB24(const char* path);
// 0, or E_FAIL for a null pointer or a file that cannot be written. Paletted DIBs get their
// colour table (counted in the offset to the bits and the file size).
HRESULT SaveDIBAsBMP(const char* path, const BITMAPINFOHEADER* header, const BYTE* bits);
bool SaveDIBAsJPEG(const char* path, const BITMAPINFOHEADER* header, const BYTE* bits, int quality);
bool LoadJPEGToDIB(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize, bool headerOnly);
bool LoadWOXBToDIB(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize, DWORD* loadFlags);
bool LoadKitPictureToDIB(BITMAPINFOHEADER** dib, BITMAPINFOHEADER** alpha, const char* path);

// Embedded thumbnails.
bool LoadExifThumbnail(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize);
bool LoadWOXBThumbnail(const char* path, BITMAPINFOHEADER** dib, int32_t* totalSize);
bool FindExifThumbnail(FILE* file, uint32_t* offset, uint32_t* length);
// The same over bytes in memory (the file's first bytes; the offset counts from data).
bool FindExifThumbnailInMemory(const uint8_t* data, size_t size, uint32_t* offset, uint32_t* length);
// The embedded preview of descrambled WOXB bytes: offset and length of the stream behind the
// second start-of-image marker.
bool FindWOXBPreview(const uint8_t* data, size_t size, size_t* offset, size_t* length);
bool DecodeJpegBufferToDIB(const uint8_t* buffer, size_t count, BITMAPINFOHEADER** dib, int32_t* totalSize);
