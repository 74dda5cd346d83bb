// Curve preset files of any content: loading answers a curve or none, without a fault or a read
// outside the file, and the curve it answers can be freed.
#include "FuzzScratchFolder.h"
#include "model/RubberCurves.h"
#include "project/RubberCurveFiles.h"

#include <win32/messagebox.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-curve") + "preset.MOK";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    RubberCurve* curve = LoadObjectRubberBandFromFile(path.c_str(), size & 1);
    FreeRubberCurve(&curve);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Sizes without zero bytes (the seeds are C strings): one curve, its head short, two points.
    static const char* const seeds[] = {
        "RIFF\x58\x01\x01\x01SMOKorul\x0c\x01\x01\x01\x05\x01\x01\x01\xff\xff\xff\xff\x01\x01\x01\x01"
        "orup\x20\x01\x01\x01\x10\x01\x01\x01\x01\x01\x01\x01\x07\x01\x01\x01\x01\x01\x01\x01"
        "\x05\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\xf0\xbf",
        "RIFF\x10\x01\x01\x01SMOKorup\x04\x01\x01\x01"
        "abcd",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
