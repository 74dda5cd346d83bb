// Thumbnails of picture and video files: looked up in the process-wide side-data cache, made from
// the picture or a video frame when missing, stored scaled, and drawn fitted into a bitmap.
#pragma once

#include "core/FileRelatedCache.h"
#include "core/ThumbnailCache.h"

#include <windows.h>

#include <cstdint>
#include <string>

#define THUMBNAIL_VIDEO_IMPORT_TYPE 45
constexpr double kThumbnailNoAspect = -1.0;

// ---- Packed device-independent bitmaps (header, masks or colours, rows) in memory type 17 ----

// The byte length of a packed bitmap; 0 for a header that cannot be one.
int32_t PackedDIBLength(const BITMAPINFOHEADER* header);
// A bottom-up bitmap of the memory type: 40 header bytes (filled: size 40, width, height, 1 plane,
// bitCount, BI_RGB, image size) and height rows of (width x bitCount / 8 + 3) rounded down to
// a multiple of 4 bytes, whose pixels are not cleared; the total byte count goes to *bytes when
// given. Null for sizes that are not positive or would exceed 256 MB.
BITMAPINFOHEADER* CreateThumbnailDib(int32_t width, int32_t height, int bitCount, int32_t memoryType,
                                     int32_t* bytes);
// A cleared bottom-up bitmap of 24 or 32 bits; its length goes to *length.
BITMAPINFOHEADER* AllocThumbnailDIB(int32_t width, int32_t height, int bitCount, int32_t* length);
void FreeThumbnailDIB(BITMAPINFOHEADER* bitmap, int32_t length);
// Stretches a 24- or 32-bit bitmap into a 24-bit one (bilinear); false for other depths.
// Through the stretcher registered by the bitmap layer when there is one.
bool StretchCopyBitmap(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination);
using TThumbnailStretcher = bool (*)(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination);
// Registered from above (null gives the built-in bilinear stretch back).
void SetThumbnailStretcher(TThumbnailStretcher stretcher);
// The largest rectangle of the aspect (width / height) inside width x height, centred; empty
// for an aspect that is not positive.
RECT FitRectToAspect(double aspect, int width, int height);

// ---- The thumbnail record of one media file in the cache ----

// The record the loaders use: its pictures live in memory type 17.
class CWoxStretchedExtendedThumbnailInfoObject : public CWoxExtendedThumbnailInfoObject {
public:
    using CWoxExtendedThumbnailInfoObject::CWoxExtendedThumbnailInfoObject;
    void* Allocate(int32_t bytes) override;
    void Free(void* memory, int32_t bytes) override;
};

// ---- Video frames, from the import layer that registers itself ----

class IThumbnailVideoSource {
public:
    virtual ~IThumbnailVideoSource() = default;
    // The import type of the file (45 for the video files thumbnailed here).
    virtual int32_t GetImportType(const char* path) = 0;
    // Opens a reader for the file with the four module arguments; false when there is none.
    virtual bool Open(const char* path, const DWORD moduleArguments[4]) = 0;
    // The duration in the reader's time unit.
    virtual int64_t GetDuration() = 0;
    // The frame at the position: its header and the image bytes behind it; null when none.
    virtual const BITMAPINFOHEADER* GetFrame(int64_t position, const uint8_t** image) = 0;
    // The display aspect of the stream; false when the reader gives none.
    virtual bool GetAspect(double* aspect) = 0;
    virtual void Close() = 0;
};
// Registered by the import layer (null removes it); without one no frames are taken.
void SetThumbnailVideoSource(IThumbnailVideoSource* source);

// ---- The loaders and drawing ----

// The picture at full size (memory type 17, length in *length) or null; stores its thumbnail.
// With fast, an embedded thumbnail may stand for the picture.
BITMAPINFOHEADER* LoadImageThumbnail(const char* path, int32_t* length, BOOL fast);
// The picture-file reader of the bitmap layer: a 24-bit packed bitmap of memory type 17 and its
// length, or false. loadFlags 0, or 4 when an embedded thumbnail will do. Registered from above
// (null gives the core's importer back).
using TImageFileLoader = bool (*)(const char* path, DWORD loadFlags, BITMAPINFOHEADER** picture,
                                  int32_t* length);
void SetImageFileLoader(TImageFileLoader loader);
// A frame of a video file of import type 45, or its stored thumbnail; null otherwise.
BITMAPINFOHEADER* LoadVideoThumbnail(const char* path, int32_t* length, int ignored,
                                     const DWORD moduleArguments[4], double* aspect);
// The stored thumbnail, or null; nothing is loaded.
BITMAPINFOHEADER* LoadCachedThumbnail(const char* path, int32_t* length);
// Stores the bitmap scaled to the size limit; 0 when the record is not ready.
BOOL StoreScaledThumbnail(CWoxExtendedThumbnailInfoObject* record, const BITMAPINFOHEADER* bitmap,
                          double aspect);
// A new bitmap of width x height compatible with target (the screen when null), filled with the
// colour drawArgument, with the picture stretched into its fitted, centred rectangle.
HBITMAP DrawThumbnailFitted(const BITMAPINFOHEADER* bitmap, HDC target, int width, int height,
                            DWORD drawArgument, double aspect);
HBITMAP GetImageThumbnailBitmap(const char* path, BOOL fast, HDC target, int width, int height,
                                DWORD drawArgument);
HBITMAP GetVideoThumbnailBitmap(const char* path, int ignored, const DWORD moduleArguments[4], HDC target,
                                int width, int height, DWORD drawArgument);
HBITMAP GetCachedThumbnailBitmap(const char* path, HDC target, int width, int height, DWORD drawArgument);
