// Any words read back into an effect chain: records of any length and type, nested chains, short
// and oversized totals. The loader reads nothing beyond word 0 (the caller's buffer is exactly
// that long), and the chain it leaves is whole: it describes itself again and is freed.
#include "FuzzHexInput.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // a chain holding a null effect and a chain with a null effect
        "H1700000001000000000000000200000010000000000000000500000003000000020000000000000000000000010000000b0"
        "0"
        "000001000000000000000100000005000000000000000500000003000000020000000000000000000000",
        // a chain holding a converter with user data words
        "H0e0000000100000000000000010000000900000000000000090000000f0000000000000000000000000000000000000000"
        "0000000000000000",
    };
    *count = sizeof seeds / sizeof *seeds;
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        size_t count = n / 4;
        if (count == 0 || count > 1 << 16)
            return;
        // Heap words of exactly the input's length, so a read past them is caught by the sanitizer.
        std::unique_ptr<uint32_t[]> words(new uint32_t[count]);
        std::memcpy(words.get(), bytes, count * 4);
        if (words[0] > count)
            words[0] = static_cast<uint32_t>(count);
        static const bool registered = RegisterEffectChainClass();
        IAudioEffect* chain = registered ? CreateAudioEffect(1, nullptr, 0, nullptr) : nullptr;
        if (!chain)
            return;
        chain->LoadEffectSpecFromDWORDBuf(words.get());
        int32_t written = 0;
        if (uint32_t* again = chain->GetStateBlob(&written)) {
            std::vector<uint32_t> copy(again, again + written);
            IAudioEffect* second = CreateAudioEffect(1, nullptr, 0, nullptr);
            if (second) {
                second->LoadEffectSpecFromDWORDBuf(copy.data());
                second->Release();
            }
        }
        chain->Release();
    });
    return 0;
}
