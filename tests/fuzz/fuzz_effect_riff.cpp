// Any bytes as an effect tree or a chain set over a memory mmio file: the first byte chooses
// LoadEffectFromRiff or ReadChainSet. What is read is whole: it is written again and released.
#include "FuzzHexInput.h"

#include "AudioEffects/ChainSetFiles.h"
#include "AudioEffects/EffectChunks.h"

#include <cstring>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // one chain: an effect with a parameter and a data parameter, and a "no effect"
        "H"
        "004c4953541c0100004146584546584844200000000000250d0000000002000000010000000000000003000000000000"
        "00000000004c495354e8000000414658444c4953549c0000004146584546584844200000000000250d00000000020000"
        "0011000000000000000300000000000080000000804c4953546800000041465844414658502c000000000000004f6666"
        "7365740000000000000000000000000000000020c1000020410000000000002040070000004c49535428000000465855"
        "4c465855480c00000014000000080000000200000046585544080000000000803f000000404c49535438000000414658"
        "4546584844200000000000250d000000000000000003000000000000000300000000000080000000804c495354040000"
        "0041465844",
        // a chain set holding it, and an effect state passed over
        "H"
        "014c49535474010000415546584c4953545c0100004146584546584844200000000000250d0000000001000000010000"
        "00000000000300000000000000000000004c49535428010000414658444c4953541c0100004146584546584844200000"
        "000000250d000000000200000001000000000000000300000000000000000000004c495354e8000000414658444c4953"
        "549c0000004146584546584844200000000000250d000000000200000011000000000000000300000000000080000000"
        "804c4953546800000041465844414658502c000000000000004f66667365740000000000000000000000000000000020"
        "c1000020410000000000002040070000004c495354280000004658554c465855480c0000001400000008000000020000"
        "0046585544080000000000803f000000404c495354380000004146584546584844200000000000250d00000000000000"
        "0003000000000000000300000000000080000000804c4953540400000041465844465853540400000031323334",
    };
    *count = sizeof seeds / sizeof *seeds;
    return seeds;
}

namespace {

void WriteAgain(IAudioEffect* const* chains, int32_t n) {
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.adwInfo[0] = 4096;
    HMMIO out = mmioOpenA(nullptr, &info, MMIO_READWRITE | MMIO_CREATE);
    if (!out)
        return;
    WriteChainSetChunk(out, chains, n, 0);
    mmioClose(out, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (n < 2 || n > (1u << 20))
            return;
        // Exactly the input's bytes, so that a read past them is caught by the sanitizer.
        std::vector<char> file(bytes + 1, bytes + n);
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = file.data();
        info.cchBuffer = static_cast<LONG>(file.size());
        HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
        if (!h)
            return;
        MMCKINFO list{};
        if (bytes[0] & 1) {
            list.fccType = FOURCC_AUFX;
            IAudioEffect* chains[3] = {};
            if (mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR &&
                ReadChainSet(h, &list, chains, 3, nullptr))
                WriteAgain(chains, 3);
            for (IAudioEffect* c : chains)
                if (c)
                    c->Release();
        } else {
            list.fccType = FOURCC_AFXE;
            if (mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR)
                if (IAudioEffect* e = LoadEffectFromRiff(h, &list, nullptr, nullptr)) {
                    WriteAgain(&e, 1);
                    e->Release();
                }
        }
        mmioClose(h, 0);
    });
    return 0;
}
