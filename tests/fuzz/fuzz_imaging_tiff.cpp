// Any bytes through the TIFF decoder of the imaging library: refused, or a whole picture.
#include "FuzzHexInput.h"
#include "FuzzPictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) { DecodeAndCheck(bytes, n, ".tif", PICTURE_FORMAT_TIFF); });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x3 uncompressed RGB picture as ImageMagick writes it.
    static const char* const seeds[] = {
        "H49492a0036000000ff0000ff0000ff0000ff0000ff00007f007f7f007f7f007f7f007f7f007f0000ff0000ff0000ff0"
        "000ff0000ff000f000001030001000000050000000101030001000000030000000201030003000000f00000000301030"
        "001000000010000000601030001000000020000000a01030001000000010000001101040001000000080000001201030"
        "0010000000100000015010300010000000300000016010300010000000300000017010400010000002d0000001c01030"
        "001000000010000002901030002000000000001003e01050002000000260100003f01050006000000f60000000000000"
        "008000800080085eb510000008000c3f5a80000000002cdcc4c0000000001cdcc4c0000008000cdcc4c00000000028fc"
        "2f50000000010371aa000000000022b870a0000002000",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
