/*
 * Connects the model's hooks for reading picture files and dropping cached bitmaps to the picture
 * loader and the photo cache, and lets callers read or set a cache's level per object. The cache
 * is looked up through the object's source project on each call, so no cache pointer is kept here.
 */
#include "video/PhotoObjectServices.h"

#include "frames/PhotoCache.h"
#include "frames/PictureFiles.h"

#include "model/EffectPointsServices.h"
#include "model/MediaThumbnails.h"
#include "model/PlayListEntry.h"

namespace {

bool LoadPicture(const char* path, DWORD loadFlags, BITMAPINFOHEADER** picture, int32_t* length) {
    // The loader gets a local flag word, so whatever it writes back stays here, and no request bit
    // but the thumbnail one reaches it.
    DWORD flags = loadFlags & PICTURE_LOAD_THUMBNAIL;
    BITMAPINFOHEADER* dib = nullptr;
    if (!LoadImageFileToDIB(&dib, nullptr, path, &flags) || !dib)
        return false;
    *picture = dib;
    // The length is the total size of the DIB block, not the size of the file on disk.
    if (length)
        *length = PictureDIBTotalSize(dib);
    return true;
}

void Invalidate(PlayListEntry* object, int32_t kind) {
    InvalidatePhotoObjectCache(object, kind);
}

} // namespace

bool InvalidatePhotoObjectCache(PlayListEntry* object, int32_t kind) {
    BMPObject* cache = object ? FindBMPObject(object->ple_PI) : nullptr;
    if (!cache)
        return false;
    cache->Invalidate(kind);
    if (kind != 1)
        object->ple_Flags |= PLE_CHANGED;
    return true;
}

int SetPLEBitmapCacheLevel(PlayListEntry* object, int level) {
    BMPObject* cache = object ? FindBMPObject(object->ple_PI) : nullptr;
    return cache ? cache->SetCacheLevel(level) : 0;
}

int GetPLEBitmapCacheLevel(const PlayListEntry* object) {
    const BMPObject* cache = object ? FindBMPObject(object->ple_PI) : nullptr;
    return cache ? cache->Level() : 0;
}

void RegisterPhotoObjectServices() {
    SetImageFileLoader(&LoadPicture);
    SetPLEBitmapCacheInvalidator(&Invalidate);
}
