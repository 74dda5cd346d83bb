// The checks every picture decoder's fuzz target makes of what it decoded: the rows have the size
// the picture states, and every byte of them is read (so that a sanitizer sees any byte the
// decoder left unwritten or wrote outside).
#pragma once

#include "imaging/PictureFormats.h"

#include <cstdlib>

inline void CheckDecodedPicture(const PictureImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.bgra.size() != size_t(image.width) * size_t(image.height) * 4)
        std::abort();
    volatile uint8_t sum = 0;
    for (uint8_t byte : image.bgra)
        sum = sum + byte;
}

// The decoder refuses the bytes or gives a whole picture; a refusal leaves an empty picture.
inline void DecodeAndCheck(const uint8_t* data, size_t size, const char* extension, int32_t format) {
    PictureImage image;
    if (DecodePictureFormat(data, size, extension, &image)) {
        if (image.format != format && !(format == PICTURE_FORMAT_TIFF && image.format == PICTURE_FORMAT_JPEG_IN_TIFF))
            return; // the bytes became another format's
        CheckDecodedPicture(image);
    } else if (!image.bgra.empty()) {
        std::abort();
    }
}
