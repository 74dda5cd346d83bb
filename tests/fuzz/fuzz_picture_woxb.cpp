// Arbitrary bytes as descrambled WOXB data: the preview scan answers found or not, and a found
// stream starts with a start-of-image marker, ends with an end-of-image marker and lies inside.
#include "frames/PictureFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t offset = 0, length = 0;
    if (FindWOXBPreview(data, size, &offset, &length)) {
        if (length < 4 || offset + length > size || data[offset] != 0xFF || data[offset + 1] != 0xD8 ||
            data[offset + length - 2] != 0xFF || data[offset + length - 1] != 0xD9)
            std::abort();
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "\xff\xd8\xff\xe1\x01\x20" "Exif\xff\xd8\xff\xdb\x01\x02\xff\xd9\x01\xff\xd9",
        "\xff\xd8\xff\xe0\x01\x10JFIF\xff\xd9",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
