// Any bytes as an older effect-state chunk "FXST": counts and positions come from the input; the
// reader stays within the chunk and the chain rebuilt from it is whole.
#include "FuzzHexInput.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/ChainSetFiles.h"

#include <cstring>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // one entry (legacy id 7), one pair setting parameter 0 to half its range
        "H465853541c00000001000000000000000700000000000000010000000000001000000080",
        // a position past the count and a count past the chunk
        "H46585354140000000100000005000000030000000000000000000000",
        "H4658535408000000ffffff7f00000000",
    };
    *count = sizeof seeds / sizeof *seeds;
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (n == 0 || n > (1u << 20))
            return;
        std::vector<char> file(bytes, bytes + n);
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = file.data();
        info.cchBuffer = static_cast<LONG>(file.size());
        HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
        if (!h)
            return;
        TEffectSet set{};
        if (ReadEffectStateChunk(h, nullptr, &set)) {
            static const bool registered = RegisterEffectChainClass();
            if (IAudioEffect* chain = registered ? CreateAudioEffect(1, nullptr, 0, nullptr) : nullptr) {
                static_cast<CAudioEffChain*>(chain)->FXSet(&set);
                chain->Release();
            }
            FreeEffectSet(&set);
        }
        mmioClose(h, 0);
    });
    return 0;
}
