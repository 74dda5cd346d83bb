// Walking a JPEG stream by its marker segments: the one place that knows which markers carry a
// length, where entropy-coded data ends and what fill bytes are, for every reader that has to
// find where a picture inside a larger buffer ends.
#pragma once

#include <cstddef>
#include <cstdint>

// The offset just behind the end-of-image marker of the picture whose start-of-image marker
// stands at begin, found by the segments' lengths (so bytes 0xFF 0xD9 inside a segment or an
// embedded picture do not end it); 0 when the picture is cut short or malformed.
size_t JpegPictureEnd(const uint8_t* data, size_t size, size_t begin);
