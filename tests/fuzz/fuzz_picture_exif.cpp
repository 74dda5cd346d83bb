// Arbitrary bytes as the start of a camera JPEG: the Exif thumbnail search answers found or not,
// and a found thumbnail lies inside the bytes.
#include "frames/PictureFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t offset = 0, length = 0;
    if (FindExifThumbnailInMemory(data, size, &offset, &length) &&
        (length == 0 || uint64_t(offset) + length > size))
        std::abort();
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A JFIF segment, then an APP1 "Exif" block with a little-endian TIFF header.
    static const char* const seeds[] = {
        "\xff\xd8\xff\xe0\x01\x10JFIF\x01\x01\x01\x01\x48\x01\x48\x01\x01\xff\xe1\x01\x40"
        "Exif\x01\x01II*\x01\x08\x01\x01\x01\x02\x01\x01\x02\x04\x01\x01\x01\x01\x01\x01\x01\x02\x02\x04",
        "\xff\xd8\xff\xe1\x01\x30" "Exif\x01\x01MM\x01*\x01\x01\x01\x08\x01\x02\x02\x01\x01\x04",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
