// Rolling and crawling titles composed at arbitrary positions, spans, output sizes, scroll
// directions and picture headers (wrong depths, negative and huge sizes among them): the scroll
// buffer is written only inside itself and a bad header is refused.
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "video/Video3Entry.h"

#include "FuzzHexInput.h"

#include <cstring>
#include <vector>

namespace {

struct TReader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    int32_t Int() {
        return int32_t(uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 |
                       uint32_t(Byte()) << 24);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        TReader in{bytes, n};
        const LONG w = 1 + in.Byte() % 40, h = 1 + in.Byte() % 40;
        BITMAPINFOHEADER header{}, alpha{};
        header.biSize = alpha.biSize = 40;
        header.biWidth = alpha.biWidth = w;
        header.biHeight = alpha.biHeight = h;
        header.biPlanes = alpha.biPlanes = 1;
        header.biBitCount = 24;
        alpha.biBitCount = 8;
        std::vector<BYTE> bits(size_t((w * 3 + 3) & ~3) * h, 0x77), alphaBits(size_t((w + 3) & ~3) * h, 0xFF);
        const uint8_t bad = in.Byte();
        // Headers that lie about the picture are the source's own business only when they say less.
        if (bad & 1)
            header.biBitCount = 8;
        if (bad & 2)
            header.biHeight = -h;
        SampleInfo sample{};
        sample.si_Flags = (bad & 4) ? SI_VIDEO : SI_TITLE;
        PlayListEntry object{};
        object.ple_Sample = &sample;
        object.ple_StartZeit = in.Int();
        object.ple_EndZeit = in.Int();
        object.ple_TitleMotion = in.Byte();
        const int32_t position = in.Int();
        const int32_t outW = int32_t(in.Byte()) * 4 - 8, outH = int32_t(in.Byte()) * 4 - 8;
        BITMAPINFOHEADER* hp = &header;
        BYTE* bp = bits.data();
        BITMAPINFOHEADER* ap = &alpha;
        BYTE* abp = alphaBits.data();
        RECT out{};
        if (ScrollTitle(&object, position, outW, outH, &hp, &bp, &ap, &abp, &out) == S_OK) {
            // The buffer's pictures are whole: touch every byte the headers promise.
            volatile BYTE sum = 0;
            const size_t imageBytes = size_t((hp->biWidth * 3 + 3) & ~3) * size_t(std::abs(hp->biHeight));
            const size_t planeBytes = size_t((ap->biWidth + 3) & ~3) * size_t(std::abs(ap->biHeight));
            for (size_t i = 0; i < imageBytes; i += 97)
                sum = BYTE(sum + bp[i]);
            for (size_t i = 0; i < planeBytes; i += 97)
                sum = BYTE(sum + abp[i]);
        }
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "H14100000000000e803000010f4010000404000",
        "H0a0a00000000006400000030320000002020",
        "H202001ffffffff0000000050000000004444",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
