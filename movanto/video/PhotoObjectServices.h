// The photo objects of an arrangement meet the bitmap layer here: the model's picture-file reader
// and its bitmap-cache invalidation are the frames' picture files and photo cache.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Registers the picture-file reader of the model's thumbnails (LoadImageFileToDIB) and the
// invalidation of an object's photo cache. The shell calls it at start-up.
void RegisterPhotoObjectServices();

// Drops the photo cache entries of the kind for a bitmap object (its source project holds a photo
// object); kinds other than 1 mark the object changed. True for a bitmap object.
bool InvalidatePhotoObjectCache(PlayListEntry* object, int32_t kind);
// Sets the cache level of a bitmap object's photo cache; the old level, 0 for an object without
// one.
int SetPLEBitmapCacheLevel(PlayListEntry* object, int level);
// The level now, 0 without a photo cache.
int GetPLEBitmapCacheLevel(const PlayListEntry* object);
