// The picture formats beside BMP and JPEG: PNG (through the platform's PNG reader), GIF (giflib),
// TIFF (libtiff), TGA, PPM/PGM and PCX (our own). Each has a format code; code 59 means "not a
// picture", and the JPEG-like codes (10, 11, 21 to 24, 98, 101) are those a JPEG test accepts
// (a JPEG stream is code 10, JPEG inside TIFF code 11). Decoding gives top-down BGRA rows and whether the format
// carried an alpha plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum PictureFormatCode : int32_t {
    PICTURE_FORMAT_NONE = 59,
    PICTURE_FORMAT_JPEG = 10,
    PICTURE_FORMAT_JPEG_IN_TIFF = 11,
    PICTURE_FORMAT_PNG = 75,
    PICTURE_FORMAT_GIF = 76,
    PICTURE_FORMAT_TIFF = 77,
    PICTURE_FORMAT_TGA = 78,
    PICTURE_FORMAT_PPM = 79,
    PICTURE_FORMAT_PGM = 80,
    PICTURE_FORMAT_PCX = 81,
};

// True for the JPEG-like codes.
bool IsJpegLikePictureFormat(int32_t code);

struct PictureFormatInfo {
    int32_t format = PICTURE_FORMAT_NONE;
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;
};

struct PictureImage {
    int32_t format = PICTURE_FORMAT_NONE;
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;       // the format carried an alpha plane (or a transparent colour)
    std::vector<uint8_t> bgra;   // width * 4 bytes per row, top row first
};

// Pictures above this many pixels are refused (their 24-bit bitmap would not fit 2 GiB).
inline constexpr int64_t kMaxPicturePixels = 0x20000000;

// The format of the bytes and its size from the header alone; TGA has no signature and is only
// taken when the extension (with its dot, any case) is ".tga" or the TGA 2.0 footer is present.
// False (format 59) when the bytes are none of the formats.
bool ProbePictureFormat(const uint8_t* data, size_t size, const char* extension, PictureFormatInfo* info);
// Decodes the whole picture. False on a malformed or truncated file, or a picture too large.
bool DecodePictureFormat(const uint8_t* data, size_t size, const char* extension, PictureImage* image);
