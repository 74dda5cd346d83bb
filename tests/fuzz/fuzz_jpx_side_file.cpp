// JPEG 2000 side files come with users' pictures: the reader, given any bytes, either refuses them
// or gives a picture size of 31 bits, an angle in [0, 360), a region inside the picture and
// captions within their limits, and never reads outside the bytes.
#include "JpxSideFile.h"

#include "FuzzHexInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        JpxSideData d;
        JpxSideError error = JpxSideError::None;
        if (!ParseJpxSideFile(bytes, n, &d, &error)) {
            if (error == JpxSideError::None)
                std::abort();
            return;
        }
        if (d.width == 0 || d.height == 0 || d.width > INT32_MAX || d.height > INT32_MAX)
            std::abort();
        if (d.hasAngle && !(d.angle >= 0.0 && d.angle < 360.0))
            std::abort();
        if (d.hasRegion &&
            (d.region[0] < 0 || d.region[1] < 0 || d.region[0] >= d.region[2] || d.region[1] >= d.region[3] ||
             uint32_t(d.region[2]) > d.width || uint32_t(d.region[3]) > d.height))
            std::abort();
        if (d.heading.size() > kJpxMaxTextBytes || d.body.size() > kJpxMaxTextBytes ||
            d.extra.size() > kJpxMaxTextBytes)
            std::abort();
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x4 side file with angle, region and a heading; a header-only file; a file with a box
    // of length 0 at the end.
    static const char* const seeds[] = {
        "H0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000001e6a703268000000166968647"
        "20000000400000005000307070000000000a3786d6c203c6d6f76616e746f2d6a70782076657273696f6e3d2731273e3"
        "c7069637475726520616e676c653d273930273e3c726567696f6e206c6566743d27312720746f703d273127207269676"
        "8743d27342720626f74746f6d3d2733272f3e3c2f706963747572653e3c63617074696f6e3e3c68656164696e673e613"
        "c2f68656164696e673e3c2f63617074696f6e3e3c2f6d6f76616e746f2d6a70783e0000000c6a703263ff4fff51",
        "H0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000001e6a703268000000166968647"
        "20000000400000005000307070000",
        "H0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000001e6a703268000000166968647"
        "2000000040000000500030707000000000000786d6c203c6d6f76616e746f2d6a70782076657273696f6e3d2731272f3e",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
