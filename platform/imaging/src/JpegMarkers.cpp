/*
 * Walks a JPEG stream marker by marker, from the start-of-image at a given offset to the offset
 * just past its end-of-image, and returns 0 when the picture is malformed or incomplete.
 */
#include "imaging/JpegMarkers.h"

namespace {

bool IsRestartMarker(uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

} // namespace

size_t JpegPictureEnd(const uint8_t* d, size_t n, size_t begin) {
    if (!d || begin > n || n - begin < 2 || d[begin] != 0xFF || d[begin + 1] != 0xD8)
        return 0;
    size_t p = begin + 2;
    for (;;) {
        if (p >= n || d[p] != 0xFF)
            return 0;
        while (p + 1 < n && d[p + 1] == 0xFF)
            ++p; // fill bytes
        if (p + 1 >= n)
            return 0;
        const uint8_t marker = d[p + 1];
        p += 2;
        if (marker == 0xD9)
            return p;
        if (marker == 0x01 || IsRestartMarker(marker))
            continue; // no length
        if (p + 2 > n)
            return 0;
        const size_t length = (size_t(d[p]) << 8) | d[p + 1];
        // The length counts its own two bytes, so a value below 2 is malformed.
        if (length < 2 || length > n - p)
            return 0;
        p += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker that is no stuffed byte or restart.
        for (;;) {
            if (p + 1 >= n)
                return 0;
            if (d[p] == 0xFF && d[p + 1] != 0x00 && !IsRestartMarker(d[p + 1]) && d[p + 1] != 0xFF)
                break;
            // A stuffed FF 00 or a restart marker is stepped over whole; an FF before another FF
            // moves one byte, as the second may begin a marker.
            p += d[p] == 0xFF && d[p + 1] != 0xFF ? 2 : 1;
        }
    }
}
