// Any bytes through the wave decoder: the form walk (as a wave file and as another form type),
// the format and frame reads at a few places either refuse the bytes or stay inside them.
#include "imaging/WaveDecoder.h"

#include "FuzzHexInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Fault(const char* what) {
    std::fprintf(stderr, "wave decoder: %s\n", what);
    std::abort();
}

void Exercise(const uint8_t* data, size_t size) {
    TRiffForm form;
    if (WalkRiffForm(*RiffMemory(data, size), RiffFourCC("CDDA"), false, &form))
        for (const TRiffChunk& c : form.chunks)
            if (c.offset + c.held > int64_t(size) || c.held > c.size || c.held < 0)
                Fault("a chunk beyond the bytes");
    CWaveDecoder wave;
    if (!wave.OpenMemory(data, size))
        return;
    const int64_t frames = wave.Frames();
    const int64_t align = wave.Format().blockAlign;
    if (wave.DataOffset() + wave.DataHeld() > int64_t(size) || frames * align > wave.DataHeld())
        Fault("data beyond the bytes");
    std::vector<uint8_t> out(size_t(align) * 64 + 1);
    for (const int64_t at : {int64_t(0), frames / 2, frames - 1, frames, frames + 5, int64_t(-1)}) {
        const int64_t got = wave.ReadFrames(at, 64, out.data());
        if (got < 0 || got > 64 || got > std::max<int64_t>(0, frames - std::max<int64_t>(at, 0)))
            Fault("more frames read than held");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, Exercise);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // sox: 24-bit stereo under the extensible format with a fact chunk; ffmpeg: 16-bit mono RF64.
    static const char* const seeds[] = {
        "H524946469000000057415645666d742028000000feff0200401f000080bb00000600180016001800030000000100000000"
        "001000800000aa00389b7166616374040000000c0000006461746148000000191d03191d039c211e9c211e50cd3950cd39"
        "3f594d3f594dfe1359fe1359db8758db875812e54f12e54fae8f3aae8f3aa9c322a9c322d39c00d39c002b98e72b98e7"
        "daf8c1daf8c1",
        "H52463634ffffffff57415645647336341c0000005800000000000000100000000000000008000000000000000000000066"
        "6d74201000000001000100401f0000803e00000200100064617461ffffffff00006b05320ac50db60fcd0f050e940a",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
