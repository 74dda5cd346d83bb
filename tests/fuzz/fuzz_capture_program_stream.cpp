// The program-stream parser of an encoder card's stream on any bytes, fed whole and in small
// pieces: every payload handed out lies inside the input, and both feeds give the same payloads.
#include "dshow/ProgramStreamDemux.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A pack header, then a video PES packet with a PTS and four payload bytes, then an audio one.
    static const char* const seeds[] = {"H000001ba440004000401018a3ff8"
                                        "000001e0000d8180052100010001000001b3aa"
                                        "000001c0000a8180052100010001ffff",
                                        "H000001e0ffff8180052100010001"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}

namespace {

struct Seen {
    const uint8_t* begin;
    const uint8_t* end;
    std::vector<uint8_t> bytes;
};

void Take(void* context, BYTE, const BYTE* payload, size_t size, long long) {
    auto* seen = static_cast<Seen*>(context);
    if (size > size_t(seen->end - seen->begin))
        std::abort(); // longer than the whole input
    seen->bytes.insert(seen->bytes.end(), payload, payload + size);
}

std::vector<uint8_t> Parse(const uint8_t* data, size_t size, size_t piece) {
    Seen seen{data, data + size, {}};
    auto parser = std::make_unique<dshow::ProgramStreamParser>(&Take, &seen);
    parser->Want(0xE0);
    parser->Want(0xC0);
    for (size_t at = 0; at < size; at += piece)
        parser->Push(data + at, std::min(piece, size - at));
    return seen.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (Parse(bytes, n, n ? n : 1) != Parse(bytes, n, 3))
            std::abort(); // the pieces must not change what is found
    });
    return 0;
}
