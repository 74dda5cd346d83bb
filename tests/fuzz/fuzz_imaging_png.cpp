// Any bytes through the PNG decoder of the imaging library: refused, or a whole picture.
#include "FuzzHexInput.h"
#include "FuzzPictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) { DecodeAndCheck(bytes, n, ".png", PICTURE_FORMAT_PNG); });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x3 paletted picture as ImageMagick writes it.
    static const char* const seeds[] = {
        "H89504e470d0a1a0a0000000d494844520000000500000003100200000084c48eec0000001c4944415408d763fcff9f0"
        "10f606c60606068c02dcdc0c0c080db0400253c0500719252790000000049454e44ae426082",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
