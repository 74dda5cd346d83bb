// The small picture of project-family files: the thumbnail chunks ("tmbi", the 40-byte bitmap
// header, then "tmbd", its pixel rows), the picture description "tmpd", drawing a file's
// thumbnail, and the numbered names of take files.
//
// A thumbnail is kept as a packed bitmap (a 40-byte header followed by its rows, 24 or 32 bits,
// bottom-up) in CoreAlloc memory, the header's biSizeImage exactly the row bytes behind it.
#pragma once

#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cstdint>

#define FILE_PICTURE_DESCRIPTION_SIZE 280
#define THUMBNAIL_CHUNK_MEMORY_TYPE 12
// The side of a take's or object file's preview picture.
#define OBJECT_THUMBNAIL_WIDTH 48
#define OBJECT_THUMBNAIL_HEIGHT 36
// Largest side of a thumbnail read from a file; a header beyond it is refused.
#define THUMBNAIL_MAX_SIDE 4096

// ---- Packed bitmaps ----

// A cleared bitmap of width x height at 24 or 32 bits in memory of the type, or null.
BITMAPINFOHEADER* AllocPackedBitmap(int32_t width, int32_t height, int bitCount, int32_t memoryType);
// Frees a bitmap made by AllocPackedBitmap or read here (null does nothing).
void FreePackedBitmap(BITMAPINFOHEADER* bitmap, int32_t memoryType);
// Bytes of a bitmap made here (header and rows).
int32_t PackedBitmapLength(const BITMAPINFOHEADER* bitmap);

// ---- Writing ----

// "tmbi" (the header, field by field) and "tmbd" (the rows): 1, or 0 after a short write or a
// failed chunk operation, or for a bitmap that is not an uncompressed 24- or 32-bit one.
int WriteThumbnailChunks(HMMIO file, const char* path, const BITMAPINFOHEADER* bitmap);
// The bitmap stretched to width x height (when its size differs) and written: the result of
// WriteThumbnailChunks; 0 for a missing argument.
int WriteScaledThumbnail(HMMIO file, const char* path, const BITMAPINFOHEADER* bitmap, int32_t width,
                         int32_t height);
// "tmpd" from the description, then the thumbnail chunks of frame (null: the description's own
// thumbnail; without either, only "tmpd": there is no renderer to make one). 1 or 0.
int WritePictureDescriptionChunk(const char* path, HMMIO file, const ProjektInfo* arrangement,
                                 const PictureDescription* picture, const BITMAPINFOHEADER* frame);

// ---- Reading ----

// "tmpd" (file positioned in the chunk): kind, path and the low word of the position go to the
// description, whose thumbnail is then still to be made. 1, or 0 on a short read.
int ReadPictureDescription(const char* path, HMMIO file, const MMCKINFO& chunk, PictureDescription* picture);
// The "tmbi" payload (min(chunk size, 40) bytes) as a header: true when all of it came.
bool ReadThumbnailHeader(const char* path, HMMIO file, const MMCKINFO& chunk, BITMAPINFOHEADER* header);
// The rows of "tmbd" for the header as a bitmap of the wanted size (fitted to the stored aspect;
// null: the stored size), or null: a header without a positive size, beyond THUMBNAIL_MAX_SIDE,
// not 24 or 32 uncompressed bits, or whose rows the chunk or the image size does not hold.
BITMAPINFOHEADER* ReadThumbnailBitmap(const char* path, HMMIO file, const MMCKINFO& chunk,
                                      const BITMAPINFOHEADER* header, int32_t memoryType, const SIZE* wanted);
// The bitmap of "tmbd" becomes the description's thumbnail (the old one freed) and clears its
// still-to-be-made bit; a chunk that cannot be read leaves the description as it was. Always 0.
int ReadThumbnailData(const char* path, HMMIO file, const MMCKINFO& chunk, const BITMAPINFOHEADER* header,
                      PictureDescription* picture);
// Rewinds, descends into the "KVOR" form and reads the first "tmbi" with the "tmbd" after it.
BITMAPINFOHEADER* ReadFileThumbnail(const char* path, HMMIO file, int32_t memoryType, const SIZE* wanted);
// Draws the file's thumbnail fitted into width x height at the origin of dc: 1 when it had one.
int DrawFileThumbnail(const char* path, HMMIO file, HDC dc, int width, int height);

// Frees the description's thumbnail and clears it.
void ClearPictureDescription(PictureDescription* picture);
// A copy of the bitmap in memory of the type, or null.
BITMAPINFOHEADER* CopyPackedBitmap(const BITMAPINFOHEADER* bitmap, int32_t memoryType);

// A picture description that owns its thumbnail (copies copy it), for records that are copied
// as values (the disc project). present: a description was read or set.
struct CPictureDescription {
    PictureDescription pd = {};
    bool present = false;
    CPictureDescription() = default;
    CPictureDescription(const CPictureDescription& other);
    CPictureDescription& operator=(const CPictureDescription& other);
    ~CPictureDescription();
};

// ---- Take names ----

// The first of name + "%03ld" number + extension (the source's when null) for 0..999 that does
// not exist; number 0 is left out unless numberFirst. out holds MAX_PATH. 1, or 0 when all 1000
// names are taken (out empty).
int MakeNumberedFileName(char* out, const char* sourcePath, const char* extension, BOOL numberFirst);
int MakeNumberedTakeFileName(char* out, const char* sourcePath);
