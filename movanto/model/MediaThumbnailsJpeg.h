// JPEG data of stored thumbnails (format 2 of the thumbnail record).
#pragma once

#include "model/MediaThumbnails.h"

#include <cstdint>
#include <vector>

// Compresses a 24- or 32-bit bitmap at the quality (1..100); false when it cannot.
bool EncodeThumbnailJpeg(const BITMAPINFOHEADER* bitmap, int quality, std::vector<uint8_t>* out);
// A 24-bit bottom-up bitmap (memory type 17) of JPEG data, or null for data that do not decode.
BITMAPINFOHEADER* DecodeThumbnailJpeg(const uint8_t* data, int32_t size, int32_t* length);
