// The thumbnail record in the side-data cache and the three loaders.
#include "model/MediaThumbnails.h"

#include "core/ImageImport.h"
#include "core/LockedWriteThroughCacheFile.h"
#include "RuViCore/CoreMemory.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The one lock of every loader, around the shared cache object too.
CRITICAL_SECTION& ThumbnailLock() {
    // The lambda behind the second static runs exactly once, on the first call, because C++ makes
    // initialisation of function-local statics thread-safe. Every caller therefore gets a lock
    // that is already initialised, however early it asks.
    static CRITICAL_SECTION lock;
    static const bool made = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    (void)made;
    return lock;
}

// Written and read only under ThumbnailLock(). LoadVideoThumbnail keeps that lock from before it
// reads the pointer until it returns, so a source cannot be swapped out while a frame is being
// taken from it.
IThumbnailVideoSource* g_videoSource = nullptr; // set at start-up

// Holds the thumbnail lock and the write-through file's transaction while the cache is used.
class CThumbnailCacheUse {
public:
    // Construction takes only the thread lock. The cache file's hold is separate and starts with
    // BeginHold, so slow decoding can run between two short holds.
    CThumbnailCacheUse() { EnterCriticalSection(&ThumbnailLock()); }
    // The file hold ends before the lock is left, so another thread cannot start its own hold in
    // between.
    ~CThumbnailCacheUse() {
        EndHold();
        LeaveCriticalSection(&ThumbnailLock());
    }
    // A hold that is still open is ended first, since m_file can remember only one file.
    void BeginHold() {
        EndHold();
        m_file = GetProcessFileRelatedCache()->GetCacheFileObject();
        CLockedWriteThroughCacheFileFactory::BeginHold(m_file);
    }
    void EndHold() {
        if (!m_file)
            return;
        // This also runs from the destructor, where an escaping exception would end the program,
        // so MFC exceptions are swallowed and deleted here. m_file is cleared even after a
        // failure, so the same hold is not ended twice.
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
                                  const char* path, int32_t* length) {
    // SetFile ties the record to the path, and that binding outlasts this call: after a miss,
    // StoreForLoader writes through the same record. It must therefore run before any store.
    if (!record.m_enabled || !record.SetFile(path, 0))
        return nullptr;
    use.BeginHold();
    BITMAPINFOHEADER* stored = nullptr;
    int32_t bytes = 0;
    // An outdated thumbnail counts as a miss, and so does a failed load. On a miss *length is left
    // untouched, so the caller has to set it from the picture it makes.
    if (!record.IsUpToDate() || !record.LoadThumbnail(&stored, &bytes))
        stored = nullptr;
    use.EndHold();
    if (stored && length)
        *length = bytes;
    return stored;
}

// Storing is best effort: the result is dropped, and the loader still hands its picture to the
// caller when nothing could be saved.
void StoreForLoader(CThumbnailCacheUse& use, CWoxExtendedThumbnailInfoObject& record,
                    const BITMAPINFOHEADER* b, double aspect) {
    if (!b || !record.IsUsable())
        return;
    use.BeginHold();
    StoreScaledThumbnail(&record, b, aspect);
    use.EndHold();
}

} // namespace

void* CWoxStretchedExtendedThumbnailInfoObject::Allocate(int32_t bytes) {
    return bytes > 0 ? CoreAlloc(bytes, THUMBNAIL_MEMORY_TYPE) : nullptr;
}

void CWoxStretchedExtendedThumbnailInfoObject::Free(void* memory, int32_t bytes) {
    if (memory)
        CoreFree(memory, bytes, THUMBNAIL_MEMORY_TYPE);
}

// ---------------------------------------------------------------------------------------------

void SetThumbnailVideoSource(IThumbnailVideoSource* source) {
    NoteServiceSeam("SetThumbnailVideoSource", source != nullptr);
    EnterCriticalSection(&ThumbnailLock());
    g_videoSource = source;
    LeaveCriticalSection(&ThumbnailLock());
}

BOOL StoreScaledThumbnail(CWoxExtendedThumbnailInfoObject* record, const BITMAPINFOHEADER* b, double aspect) {
    if (!record || !record->IsUsable() || !b || PackedDIBLength(b) == 0)
        return 0;
    const int limit = record->m_size;
    const int w = b->biWidth;
    const int h = std::abs(b->biHeight);
    // A bottom-up 24-bit bitmap that already fits is saved as it is, and the aspect is not
    // consulted. All others go through the stretch below.
    if (record->FitsSize(w, h) && b->biHeight > 0 && b->biBitCount == 24)
        return record->SaveThumbnail(b);
    int tw = 0;
    int th = 0;
    // With a limit of 160 and an aspect of 16/9 the target becomes 160 x 90, whatever the pixel
    // dimensions of the source are.
    if (aspect != kThumbnailNoAspect) {
        const RECT r = FitRectToAspect(aspect, limit, limit);
        tw = r.right - r.left;
        th = r.bottom - r.top;
    }
    // Without a usable aspect the longer side is scaled to the limit. For 4000 x 3000 and a limit
    // of 160, x is 0.04 and the target 160 x 120. The factor is not capped at 1, so a smaller
    // source that gets here is enlarged.
    if (tw <= 0 || th <= 0) {
        const double x = double(limit) / std::max(w, h);
        th = std::min(limit, int(std::floor(x * h + 0.5)));
        tw = std::min(limit, int(std::floor(x * w + 0.5)));
    }
    int32_t length = 0;
    // Very flat pictures can round to zero: 4000 x 10 at a limit of 160 gives a height of 0, which
    // is raised to 1.
    BITMAPINFOHEADER* scaled = AllocThumbnailDIB(std::max(tw, 1), std::max(th, 1), 24, &length);
    if (!scaled)
        return 0;
    BOOL result = StretchCopyBitmap(b, scaled) ? record->SaveThumbnail(scaled) : FALSE;
    FreeThumbnailDIB(scaled, length);
    return result;
}

BITMAPINFOHEADER* LoadCachedThumbnail(const char* path, int32_t* length) {
    CThumbnailCacheUse use;
    CWoxStretchedExtendedThumbnailInfoObject record(GetProcessFileRelatedCache());
    return CachedThumbnail(use, record, path, length);
}

namespace {
// Set without the thumbnail lock, hence atomic; the release store pairs with the acquire load in
// LoadImageThumbnail.
std::atomic<TImageFileLoader> g_imageFileLoader{nullptr};
} // namespace

void SetImageFileLoader(TImageFileLoader loader) {
    g_imageFileLoader.store(loader, std::memory_order_release);
}

BITMAPINFOHEADER* LoadImageThumbnail(const char* path, int32_t* length, BOOL fast) {
    CThumbnailCacheUse use;
    CWoxStretchedExtendedThumbnailInfoObject record(GetProcessFileRelatedCache());
    // A hit returns the stored, scaled thumbnail, so the size of the result depends on whether the
    // cache had an entry.
    if (BITMAPINFOHEADER* stored = CachedThumbnail(use, record, path, length))
        return stored;
    // A registered loader replaces the importer entirely: when it fails, the result is null and
    // the importer below is not tried.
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
    // The picture is decoded without the cache's file lock: other processes need not wait for it,
    // straight into the block the caller gets.
    CImageImport importer;
    ImagePictureInfo info;
    // The rows must cover the whole height, computed in 64 bits so that large dimensions cannot
    // overflow. The upper limit leaves room for the 40 header bytes in a 32-bit size.
    if (!path || importer.Open(path) != IMPORT_OK || importer.GetInfo(&info, 1) != IMPORT_OK ||
        info.reserved[0] != 0 || info.width <= 0 || info.height <= 0 || info.rowsSize <= 0 ||
        int64_t(info.rowsSize) < int64_t(Rows24Stride(info.width)) * info.height || info.rowsSize > 0x7FFFFFFF - 40)
        return nullptr;
    const int32_t size = 40 + info.rowsSize;
    auto* picture = static_cast<BITMAPINFOHEADER*>(CoreAlloc(size, THUMBNAIL_MEMORY_TYPE));
    if (!picture)
        return nullptr;
    *picture = BITMAPINFOHEADER{40, info.width, info.height, 1, 24, BI_RGB, DWORD(info.rowsSize), 0, 0, 0, 0};
    ImageImportOptions options;
    importer.DefaultOptions(&options);
    // The importer writes into the block, header included, so the header is checked again: the
    // padding loop below trusts its width and height to stay within size.
    if (importer.ImportInto(picture, size, &options) != IMPORT_OK || picture->biWidth != info.width ||
        picture->biBitCount != 24 || PackedDIBLength(picture) > size) {
        CoreFree(picture, size, THUMBNAIL_MEMORY_TYPE);
        return nullptr;
    }
    // The rows' padding as a zero-filled block would hold it.
    const int32_t stride = Rows24Stride(picture->biWidth), used = picture->biWidth * 3;
    // A width of 101 uses 303 bytes of a 304-byte row, so one byte per row is cleared.
    if (stride > used)
        for (int32_t y = 0, rows = std::abs(picture->biHeight); y < rows; ++y)
            std::memset(reinterpret_cast<uint8_t*>(picture) + 40 + int64_t(y) * stride + used, 0,
                        size_t(stride - used));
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
    CWoxStretchedExtendedThumbnailInfoObject record(GetProcessFileRelatedCache());
    if (BITMAPINFOHEADER* stored = CachedThumbnail(use, record, path, length))
        return stored;
    static const DWORD kNoArguments[4] = {0, 0, 0, 0};
    if (!source->Open(path, moduleArguments ? moduleArguments : kNoArguments))
        return nullptr;
    const int64_t duration = source->GetDuration();
    // From a duration of 2002 upwards the frame is taken at 1000, otherwise from the middle: 600
    // gives 300.
    const int64_t position = (duration >= (int64_t(1) << 32) || duration >= 2002) ? 1000 : duration / 2;
    BITMAPINFOHEADER* frame = nullptr;
    int32_t frameLength = 0;
    const uint8_t* image = nullptr;
    const BITMAPINFOHEADER* header = source->GetFrame(position, &image);
    // Only bottom-up frames are accepted. The pixels are copied into an own block before Close,
    // limited to the smaller of the two image sizes; whatever is not filled stays cleared.
    if (header && image && header->biWidth > 0 && header->biHeight > 0) {
        frame = AllocThumbnailDIB(header->biWidth, header->biHeight, header->biBitCount, &frameLength);
        if (frame) {
            const uint32_t copy = std::min<uint32_t>(frame->biSizeImage, header->biSizeImage);
            std::memcpy(reinterpret_cast<uint8_t*>(frame) + 40, image, copy);
        }
    }
    double delivered = kThumbnailNoAspect;
    // *aspect is written only when the reader delivers one, and not at all on a cache hit. It is
    // read again for the store below, so callers must initialise it, as GetVideoThumbnailBitmap
    // does.
    if (frame && aspect && source->GetAspect(&delivered))
        *aspect = delivered;
    // Reached on every path after a successful Open, with or without a frame.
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
    // The load above has normally just stored a thumbnail, so the bitmap is drawn from that scaled
    // copy. The loaded picture is kept until afterwards as a fallback for when nothing could be
    // stored.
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
    // For a frame from the cache, aspect is still kThumbnailNoAspect; a stretched thumbnail
    // already had the aspect applied when it was stored.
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
