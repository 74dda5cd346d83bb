// The reader of the JPEG 2000 side file of a picture ("<picture>.jpx"): a JP2 box file whose
// image header box ("ihdr" inside "jp2h") gives the picture size and whose one "xml " box of
// ours (root element "movanto-jpx") gives the orientation angle, the region and the captions.
// The form is written down in docs/JpxSideFile.md. Any fault (truncated, oversized or looping
// boxes, a missing header, broken XML, values out of range) gives no data at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class JpxSideError {
    None,
    Unreadable, // the file cannot be opened or read
    NotJp2,     // no JP2 signature box first, or no file type box after it
    Truncated,  // a box reaches past its container
    Oversized,  // a box we read is larger than its limit
    Looping,    // a box length shorter than its header (it would never advance)
    NoHeader,   // no image header box, or more than one
    BadHeader,  // an image header of another length or a zero size
    BadXml,     // our XML box is not well formed or holds values out of range
};

struct JpxSideData {
    uint32_t width = 0; // the image header's size
    uint32_t height = 0;
    bool hasAngle = false;
    double angle = 0.0; // degrees clockwise, 0 <= angle < 360
    bool hasRegion = false;
    int32_t region[4] = {0, 0, 0, 0}; // left, top, right, bottom in picture pixels, inside the picture
    std::string heading;              // UTF-8
    std::string body;
    std::string extra;
};

// Limits of the reader: the XML box and each caption text.
constexpr size_t kJpxMaxXmlBytes = 1u << 20;
constexpr size_t kJpxMaxTextBytes = 64u * 1024u;

// The bytes of a whole side file.
bool ParseJpxSideFile(const uint8_t* data, size_t size, JpxSideData* out, JpxSideError* error);
// The side file on disk; only the boxes' headers, the image header and the XML box are read.
bool ReadJpxSideFile(const char* path, JpxSideData* out, JpxSideError* error);
const char* JpxSideErrorText(JpxSideError error);
