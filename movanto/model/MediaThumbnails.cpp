// The thumbnail record in the side-data cache and the three loaders.
#include "model/MediaThumbnails.h"

#include "model/MediaThumbnailsJpeg.h"

#include "core/ImageImport.h"
#include "core/LockedWriteThroughCacheFile.h"
#include "RuViCore/CoreMemory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Time (the creation time when the last write time is zero) and size of a file; zeros when missing.
void FileStamp(const std::string& path, uint8_t out[16]) {
    std::memset(out, 0, 16);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return;
    FILETIME t = data.ftLastWriteTime;
    if (t.dwLowDateTime == 0 && t.dwHighDateTime == 0)
        t = data.ftCreationTime;
    Put64(out, (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    Put64(out + 8, (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string JpxPathOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                                 ? path
                                 : path.substr(0, dot);
    return stem + ".jpx";
}

DWORD ReadDword(HKEY key, const char* name, DWORD fallback) {
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (!key ||
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return fallback;
    return value;
}

// The one lock of every loader, around the shared cache object too.
CRITICAL_SECTION& ThumbnailLock() {
    static CRITICAL_SECTION lock;
    static const bool made = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    (void)made;
    return lock;
}

IThumbnailVideoSource* g_videoSource = nullptr;

// Holds the thumbnail lock and the write-through file's transaction while the cache is used.
class CThumbnailCacheUse {
public:
    CThumbnailCacheUse() { EnterCriticalSection(&ThumbnailLock()); }
    ~CThumbnailCacheUse() {
        EndTransaction();
        LeaveCriticalSection(&ThumbnailLock());
    }
    void BeginTransaction() {
        EndTransaction();
        m_file = GetProcessFileRelatedCache()->GetCacheFileObject();
        CLockedWriteThroughCacheFileFactory::BeginHold(m_file);
    }
    void EndTransaction() {
        if (!m_file)
            return;
        try {
            CLockedWriteThroughCacheFileFactory::EndHold(m_file);
        } catch (CException* e) {
            e->Delete();
        }
        m_file = nullptr;
    }

private:
    CFile* m_file = nullptr;
};

// The stored thumbnail of the path when there is a current one.
BITMAPINFOHEADER* CachedThumbnail(CThumbnailCacheUse& use, CWoxExtendedThumbnailInfoObject& record,
                                  int32_t* length) {
    if (!record.IsEnabled() || !record.FindFileRecord())
        return nullptr;
    use.BeginTransaction();
    BITMAPINFOHEADER* stored = record.HasThumbnail() ? record.ReadThumbnail(length) : nullptr;
    use.EndTransaction();
    return stored;
}

void StoreForLoader(CThumbnailCacheUse& use, CWoxExtendedThumbnailInfoObject& record,
                    const BITMAPINFOHEADER* b, double aspect) {
    if (!b || !record.IsReady())
        return;
    use.BeginTransaction();
    StoreScaledThumbnail(&record, b, aspect);
    use.EndTransaction();
}

} // namespace

TThumbnailSettings ReadThumbnailSettings() {
    TThumbnailSettings s;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, FRC_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        key = nullptr;
    s.enabled = ReadDword(key, "Enabled", s.enabled);
    s.format = ReadDword(key, "Format", s.format);
    s.size = ReadDword(key, "Size", s.size);
    s.jpgQuality = ReadDword(key, "JpgQuality", s.jpgQuality);
    if (key)
        RegCloseKey(key);
    return s;
}

// ---------------------------------------------------------------------------------------------

CWoxExtendedThumbnailInfoObject::CWoxExtendedThumbnailInfoObject(IFileRelatedCacheObject* cache,
                                                                 const char* mediaPath)
    : m_pCache(cache), m_mediaPath(mediaPath ? mediaPath : ""), m_settings(ReadThumbnailSettings()) {}

bool CWoxExtendedThumbnailInfoObject::IsReady() const {
    return IsEnabled() && m_settings.size > 0 && m_pCache && !m_mediaPath.empty() && m_selected &&
           m_pCache->IsOpen();
}

bool CWoxExtendedThumbnailInfoObject::FindFileRecord() {
    m_selected = m_pCache && !m_mediaPath.empty() && m_pCache->SelectFile(m_mediaPath.c_str(), nullptr);
    return m_selected;
}

void CWoxExtendedThumbnailInfoObject::CurrentStamps(uint8_t stamps[32]) const {
    FileStamp(m_mediaPath, stamps);
    FileStamp(JpxPathOf(m_mediaPath), stamps + 16);
}

bool CWoxExtendedThumbnailInfoObject::HasThumbnail() {
    if (!m_selected || !m_pCache)
        return false;
    uint8_t stored[32];
    uint8_t now[32];
    if (m_pCache->GetObjectSize(THUMBNAIL_OBJECT_STAMPS) != 32 ||
        !m_pCache->ReadObject(THUMBNAIL_OBJECT_STAMPS, stored, sizeof stored, 0))
        return false;
    CurrentStamps(now);
    if (std::memcmp(stored, now, sizeof now) != 0)
        return false;
    uint8_t format[4];
    if (m_pCache->GetObjectSize(THUMBNAIL_OBJECT_PICTURE) <= 4 ||
        !m_pCache->ReadObject(THUMBNAIL_OBJECT_PICTURE, format, 4, 0))
        return false;
    return GetU32(format) == THUMBNAIL_FORMAT_BITMAP || GetU32(format) == THUMBNAIL_FORMAT_JPEG;
}

BITMAPINFOHEADER* CWoxExtendedThumbnailInfoObject::ReadThumbnail(int32_t* length) {
    if (!m_selected || !m_pCache)
        return nullptr;
    const int size = m_pCache->GetObjectSize(THUMBNAIL_OBJECT_PICTURE);
    if (size <= 4 + 40)
        return nullptr;
    uint8_t head[4 + 40];
    if (!m_pCache->ReadObject(THUMBNAIL_OBJECT_PICTURE, head, sizeof head, 0))
        return nullptr;
    if (GetU32(head) == THUMBNAIL_FORMAT_JPEG) {
        // The object lies inside the cache file, so its size is bounded by the file's.
        std::vector<uint8_t> jpeg(static_cast<size_t>(size - 4));
        if (!m_pCache->ReadObject(THUMBNAIL_OBJECT_PICTURE, jpeg.data(), unsigned(jpeg.size()), 4))
            return nullptr;
        return DecodeThumbnailJpeg(jpeg.data(), int32_t(jpeg.size()), length);
    }
    if (GetU32(head) != THUMBNAIL_FORMAT_BITMAP)
        return nullptr;
    BITMAPINFOHEADER probe{};
    probe.biSize = GetU32(head + 4);
    probe.biWidth = int32_t(GetU32(head + 8));
    probe.biHeight = int32_t(GetU32(head + 12));
    probe.biPlanes = WORD(head[16] | (head[17] << 8));
    probe.biBitCount = WORD(head[18] | (head[19] << 8));
    probe.biCompression = GetU32(head + 20);
    probe.biSizeImage = GetU32(head + 24);
    probe.biClrUsed = GetU32(head + 36);
    // The stored bytes must hold the whole bitmap its header describes.
    const int32_t needed = PackedDIBLength(&probe);
    if (needed == 0 || needed > size - 4 || (probe.biBitCount != 24 && probe.biBitCount != 32))
        return nullptr;
    auto* b = static_cast<BITMAPINFOHEADER*>(CoreAlloc(needed, THUMBNAIL_MEMORY_TYPE));
    if (!b)
        return nullptr;
    if (!m_pCache->ReadObject(THUMBNAIL_OBJECT_PICTURE, b, unsigned(needed), 4)) {
        CoreFree(b, needed, THUMBNAIL_MEMORY_TYPE);
        return nullptr;
    }
    if (length)
        *length = needed;
    return b;
}

BOOL CWoxExtendedThumbnailInfoObject::StoreThumbnail(const BITMAPINFOHEADER* bitmap) {
    int32_t size = PackedDIBLength(bitmap);
    if (!IsReady() || size == 0)
        return FALSE;
    uint8_t format[4];
    PutU32(format, THUMBNAIL_FORMAT_BITMAP);
    const void* picture = bitmap;
    std::vector<uint8_t> jpeg;
    if (m_settings.format == THUMBNAIL_FORMAT_JPEG &&
        EncodeThumbnailJpeg(bitmap, int(m_settings.jpgQuality), &jpeg)) {
        PutU32(format, THUMBNAIL_FORMAT_JPEG);
        picture = jpeg.data();
        size = int32_t(jpeg.size());
    }
    uint8_t stamps[32];
    CurrentStamps(stamps);
    const unsigned total = unsigned(size) + 4;
    return m_pCache->WriteObject(THUMBNAIL_OBJECT_PICTURE, format, 4, 0, total) &&
                   m_pCache->WriteObject(THUMBNAIL_OBJECT_PICTURE, picture, unsigned(size), 4, total) &&
                   m_pCache->WriteObject(THUMBNAIL_OBJECT_STAMPS, stamps, 32, 0, 32)
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------------------------------------

void SetThumbnailVideoSource(IThumbnailVideoSource* source) {
    EnterCriticalSection(&ThumbnailLock());
    g_videoSource = source;
    LeaveCriticalSection(&ThumbnailLock());
}

BOOL StoreScaledThumbnail(CWoxExtendedThumbnailInfoObject* record, const BITMAPINFOHEADER* b, double aspect) {
    if (!record || !record->IsReady() || !b || PackedDIBLength(b) == 0)
        return 0;
    const int limit = int(record->Settings().size);
    const int w = b->biWidth;
    const int h = std::abs(b->biHeight);
    if (w <= limit && h <= limit && (w == limit || h == limit))
        return record->StoreThumbnail(b);
    int tw = 0;
    int th = 0;
    if (aspect != kThumbnailNoAspect) {
        const RECT r = FitRectToAspect(aspect, limit, limit);
        tw = r.right - r.left;
        th = r.bottom - r.top;
    }
    if (tw <= 0 || th <= 0) {
        const double x = double(limit) / std::max(w, h);
        th = std::min(limit, int(std::floor(x * h + 0.5)));
        tw = std::min(limit, int(std::floor(x * w + 0.5)));
    }
    int32_t length = 0;
    BITMAPINFOHEADER* scaled = AllocThumbnailDIB(std::max(tw, 1), std::max(th, 1), 24, &length);
    if (!scaled)
        return 0;
    BOOL result = StretchCopyBitmap(b, scaled) ? record->StoreThumbnail(scaled) : FALSE;
    FreeThumbnailDIB(scaled, length);
    return result;
}

BITMAPINFOHEADER* LoadCachedThumbnail(const char* path, int32_t* length) {
    CThumbnailCacheUse use;
    CWoxStretchedExtendedThumbnailInfoObject record(GetProcessFileRelatedCache(), path);
    return CachedThumbnail(use, record, length);
}

namespace {
std::atomic<TImageFileLoader> g_imageFileLoader{nullptr};
} // namespace

void SetImageFileLoader(TImageFileLoader loader) {
    g_imageFileLoader.store(loader, std::memory_order_release);
}

BITMAPINFOHEADER* LoadImageThumbnail(const char* path, int32_t* length, BOOL fast) {
    CThumbnailCacheUse use;
    CWoxStretchedExtendedThumbnailInfoObject record(GetProcessFileRelatedCache(), path);
    if (BITMAPINFOHEADER* stored = CachedThumbnail(use, record, length))
        return stored;
    if (TImageFileLoader loader = g_imageFileLoader.load(std::memory_order_acquire)) {
        BITMAPINFOHEADER* picture = nullptr;
        int32_t size = 0;
        if (!path || !loader(path, fast ? 0x4u : 0u, &picture, &size) || !picture)
            return nullptr;
        if (length)
            *length = size;
        StoreForLoader(use, record, picture, kThumbnailNoAspect);
        return picture;
    }
    // The picture is decoded without the cache's file lock: other processes need not wait for it.
    CImageImport importer;
    if (!path || importer.Open(path) != IMPORT_OK)
        return nullptr;
    BITMAPINFOHEADER* loaded = nullptr;
    int32_t loadedSize = 0;
    ImageImportOptions options;
    importer.DefaultOptions(&options);
    if (importer.LoadImage(&loaded, &loadedSize, &options) != IMPORT_OK || !loaded || loadedSize <= 0)
        return nullptr;
    const int32_t size = std::min(loadedSize, PackedDIBLength(loaded));
    auto* picture =
        size > 0 ? static_cast<BITMAPINFOHEADER*>(CoreAlloc(size, THUMBNAIL_MEMORY_TYPE)) : nullptr;
    if (picture)
        std::memcpy(picture, loaded, size_t(size));
    importer.ReleaseImage();
    if (!picture)
        return nullptr;
    if (length)
        *length = size;
    StoreForLoader(use, record, picture, kThumbnailNoAspect);
    return picture;
}

BITMAPINFOHEADER* LoadVideoThumbnail(const char* path, int32_t* length, int, const DWORD moduleArguments[4],
                                     double* aspect) {
    CThumbnailCacheUse use;
    IThumbnailVideoSource* source = g_videoSource;
    if (!path || !source || source->GetImportType(path) != THUMBNAIL_VIDEO_IMPORT_TYPE)
        return nullptr;
    CWoxStretchedExtendedThumbnailInfoObject record(GetProcessFileRelatedCache(), path);
    if (BITMAPINFOHEADER* stored = CachedThumbnail(use, record, length))
        return stored;
    static const DWORD kNoArguments[4] = {0, 0, 0, 0};
    if (!source->Open(path, moduleArguments ? moduleArguments : kNoArguments))
        return nullptr;
    const int64_t duration = source->GetDuration();
    const int64_t position = (duration >= (int64_t(1) << 32) || duration >= 2002) ? 1000 : duration / 2;
    BITMAPINFOHEADER* frame = nullptr;
    int32_t frameLength = 0;
    const uint8_t* image = nullptr;
    const BITMAPINFOHEADER* header = source->GetFrame(position, &image);
    if (header && image && header->biWidth > 0 && header->biHeight > 0) {
        frame = AllocThumbnailDIB(header->biWidth, header->biHeight, header->biBitCount, &frameLength);
        if (frame) {
            const uint32_t copy = std::min<uint32_t>(frame->biSizeImage, header->biSizeImage);
            std::memcpy(reinterpret_cast<uint8_t*>(frame) + 40, image, copy);
        }
    }
    double delivered = kThumbnailNoAspect;
    if (frame && aspect && source->GetAspect(&delivered))
        *aspect = delivered;
    source->Close();
    if (!frame)
        return nullptr;
    if (length)
        *length = frameLength;
    StoreForLoader(use, record, frame, aspect ? *aspect : kThumbnailNoAspect);
    return frame;
}

HBITMAP GetImageThumbnailBitmap(const char* path, BOOL fast, HDC target, int width, int height,
                                DWORD drawArgument) {
    int32_t length = 0;
    BITMAPINFOHEADER* picture = LoadImageThumbnail(path, &length, fast);
    HBITMAP result = GetCachedThumbnailBitmap(path, target, width, height, drawArgument);
    if (!result && picture)
        result = DrawThumbnailFitted(picture, target, width, height, drawArgument, kThumbnailNoAspect);
    FreeThumbnailDIB(picture, length);
    return result;
}

HBITMAP GetVideoThumbnailBitmap(const char* path, int ignored, const DWORD moduleArguments[4], HDC target,
                                int width, int height, DWORD drawArgument) {
    double aspect = kThumbnailNoAspect;
    int32_t length = 0;
    BITMAPINFOHEADER* frame = LoadVideoThumbnail(path, &length, ignored, moduleArguments, &aspect);
    HBITMAP result = DrawThumbnailFitted(frame, target, width, height, drawArgument, aspect);
    FreeThumbnailDIB(frame, length);
    return result;
}

HBITMAP GetCachedThumbnailBitmap(const char* path, HDC target, int width, int height, DWORD drawArgument) {
    int32_t length = 0;
    BITMAPINFOHEADER* stored = LoadCachedThumbnail(path, &length);
    if (!stored)
        return nullptr;
    HBITMAP result = DrawThumbnailFitted(stored, target, width, height, drawArgument, kThumbnailNoAspect);
    FreeThumbnailDIB(stored, length);
    return result;
}
