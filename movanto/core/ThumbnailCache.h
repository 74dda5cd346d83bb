// What the media side-data cache stores for a thumbnail: the machine-wide settings, the picture
// (a packed DIB or JPEG data) in stream 1, the date and size of the media file and its ".jpx"
// companion in stream 2, the validity test and the JPEG coding.
#pragma once

#include "core/FileRelatedCache.h"
#include "core/LockedWriteThroughCacheFile.h"

#include <windows.h>
#include <afx.h>

#include <cstdint>

#define THUMBNAIL_MEMORY_TYPE 17
#define THUMBNAIL_FORMAT_BITMAP 1
#define THUMBNAIL_FORMAT_JPEG 2
#define THUMBNAIL_OBJECT_PICTURE 1
#define THUMBNAIL_OBJECT_STAMPS 2

constexpr int kThumbnailDefaultFormat = THUMBNAIL_FORMAT_JPEG;
constexpr int kThumbnailDefaultSize = 48;
constexpr int kThumbnailDefaultQuality = 75;
// The settings are shared by every user of the machine: out-of-range values are not taken.
constexpr int kThumbnailSmallestSize = 16;
constexpr int kThumbnailLargestSize = 1024;

// The settings of the registry key, read (missing values written with their defaults) by the
// constructor; pictures handed out are allocated through Allocate and given back through Free.
class CThumbnailCacheObjectBase {
public:
    CThumbnailCacheObjectBase();
    virtual ~CThumbnailCacheObjectBase() = default;

    virtual void* Allocate(int32_t bytes);
    virtual void Free(void* memory, int32_t bytes);

    // Decodes JPEG data into a 24-bit bottom-up packed DIB whose larger side is the configured
    // size; FALSE (picture null, bytes 0) for anything else.
    BOOL JpgBufferToCBitmap(const uint8_t* jpeg, int32_t length, BITMAPINFOHEADER** picture, int32_t* bytes);
    // Encodes a 24- or 32-bit packed DIB (YCbCr, 2 x 2 chroma sub-sampling, the configured
    // quality). The buffer comes from malloc; the caller frees it.
    BOOL CreateJpgBufferFromBitmap(const BITMAPINFOHEADER* picture, int32_t bytes, uint8_t** jpeg,
                                   int32_t* length);
    // The picture of stream 1 of the open record when it has the configured format and size.
    BOOL LoadFromCache(IFileRelatedCacheObjectData* data, BITMAPINFOHEADER** picture, int32_t* bytes);
    BOOL SaveToCache(IFileRelatedCacheObjectData* data, const BITMAPINFOHEADER* picture, int32_t bytes);

    // Width and height fit the configured size: one side equal to it, the other not above.
    bool FitsSize(int32_t width, int32_t height) const;

    int m_enabled = 1;
    int m_format = kThumbnailDefaultFormat;
    int m_size = kThumbnailDefaultSize;
    int m_jpgQuality = kThumbnailDefaultQuality;
};

// Read from the registry on each call.
int IsThumbnailCacheEnabled();
unsigned GetThumbnailCacheSize();

// The media file's date and size and those of its ".jpx" companion (zeros when it is missing).
struct CWoxFileDateSizeInfoObject {
    TFileDateSize m_media{};
    TFileDateSize m_companion{};

    bool IsZero() const;
    bool Equals(const CWoxFileDateSizeInfoObject& other) const;
    // The 32 bytes of stream 2: per file the FILETIME (low, high) and the 64-bit size, little-endian.
    void ToBytes(uint8_t out[32]) const;
    void FromBytes(const uint8_t in[32]);
};

class CWoxExtendedThumbnailInfoObject : public CThumbnailCacheObjectBase, public CWoxFileDateSizeInfoObject {
public:
    explicit CWoxExtendedThumbnailInfoObject(IFileRelatedCacheObject* cache);

    // Forgets the last file, binds the object to the path and opens its record in the cache.
    BOOL SetFile(const char* path, DWORD flags);
    void Reset();
    // The stored picture was made from the files as they are now.
    BOOL IsUpToDate();
    BOOL LoadThumbnail(BITMAPINFOHEADER** picture, int32_t* bytes);
    BOOL SaveThumbnail(const BITMAPINFOHEADER* picture);

    const CString& GetPath() const { return m_path; }
    // Enabled, a cache, a path, the cache and its data interface open.
    bool IsUsable() const;

protected:
    bool ReadCurrent();

    IFileRelatedCacheObject* m_pCache;
    CString m_path;
    CWoxFileDateSizeInfoObject m_current;
};

// "<path without extension>.jpx".
CString ThumbnailCompanionPath(const char* path);
