// Any bytes through the GIF decoder of the imaging library: refused, or a whole picture.
#include "FuzzHexInput.h"
#include "FuzzPictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) { DecodeAndCheck(bytes, n, ".gif", PICTURE_FORMAT_GIF); });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x3 four-colour picture as ImageMagick writes it.
    static const char* const seeds[] = {
        "H47494638396105000300f10000ff00000000ff80008000000021f90400000000002c0000000005000300000205842d9"
        "9c15c003b",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
