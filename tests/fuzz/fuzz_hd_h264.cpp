// Random NAL units through the H.264 parameter-set parser, with the record running on from one
// unit to the next as the stream inputs keep it: any bytes must parse or fail cleanly.
#include "FuzzHexInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Until this target links hdauthor_core (which brings the library's include folder) it
// compiles to an empty run.
#if __has_include("h264/H264Parser.h")
#include "h264/H264Parser.h"

namespace {

void ParseUnits(const uint8_t* data, size_t size) {
    using namespace hdauthor;
    static H264NalInfo info;
    // A leading byte chosen by the input decides whether the record starts afresh.
    if (size > 0 && (data[0] & 0x80))
        std::memset(&info, 0, sizeof info);
    size_t pos = size > 0 ? 1 : 0;
    // The rest is cut into units at 00 00 01, as the stream inputs do.
    while (pos < size) {
        size_t end = pos;
        while (end + 2 < size && !(data[end] == 0 && data[end + 1] == 0 && data[end + 2] == 1))
            ++end;
        if (end + 2 >= size)
            end = size;
        H264BitReader* reader = nullptr;
        if (end > pos && CreateH264BitReader(data + pos, static_cast<uint32_t>(end - pos), &reader) == 0) {
            uint32_t bits = 0;
            ParseH264Nal(&info, reader, &bits);
            reader->Release();
        }
        pos = end + 3;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, ParseUnits);
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    return 0;
}
#endif

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // SPS (High, VUI timing) / PPS / AUD / SEI buffering period / IDR slice, joined by start codes.
    static const char* const seeds[] = {
        "H80"
        "6764000dacd94141fb0110000003001000000303"
        "20f1429960000001"
        "68ebe3cb22c0000001"
        "0910000001"
        "060007812a80002a8080000001"
        "65888400"
        "33ff",
        "H00"
        "674d4028965280a00b76020000030002000003006520"
        "000001"
        "0601040000030002800000010605ff",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
