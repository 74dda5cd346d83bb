// State words of any content loaded into a default object chain: the chain keeps working, what it
// holds afterwards can write its state again, and nothing is read past the words given (word 0,
// the total, is held to the input's length as every caller's buffer holds it).
#include "FuzzHexInput.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A pass-through effect answering its table type, with two parameters whose ids are not 0 and 1.
class CFuzzEffect : public CAudioEffect {
public:
    explicit CFuzzEffect(int32_t type, const TAudioEffectSettings* s)
        : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH, s), type(type) {
        AddParameter(7, "a", -1.0f, 1.0f, 0.0f, 0);
        AddParameter(3, "b", 0.0f, 100.0f, 50.0f, 0);
    }
    int32_t GetTypeId() override { return type; }
    int32_t type;
};

IAudioEffect* Build(int32_t type, const TAudioEffectSettings* s) {
    return new CFuzzEffect(type, s);
}

IAudioEffect* DefaultObjectChain() {
    static const bool registered = [] {
        // The program's own classes are registered on the factory's first use: before ours.
        HasAudioEffectClass(156);
        for (int32_t t : {156, 150, 193, 203, 353, 120, 60, 84, 101})
            RegisterAudioEffectClass(t, Build);
        return true;
    }();
    (void)registered;
    const int32_t* table = GetDefaultChainTable(CHAIN_CONFIG_OBJECT, 0);
    return CreateEffectChainOfTypes(table, DefaultChainTableCount(table), nullptr, nullptr);
}

} // namespace

namespace {

void LoadInto(const uint8_t* data, size_t size) {
    const size_t n = size / 4;
    if (n == 0 || n > 1 << 16)
        return;
    // Heap words of exactly the input's length, so that a read past them is caught.
    std::unique_ptr<uint32_t[]> words(new uint32_t[n]);
    std::memcpy(words.get(), data, n * 4);
    words[0] = std::min<uint32_t>(words[0], static_cast<uint32_t>(n));
    IAudioEffect* chain = DefaultObjectChain();
    if (!chain)
        return;
    chain->LoadEffectSpecFromDWORDBuf(words.get());
    int32_t count = 0;
    if (uint32_t* blob = chain->GetStateBlob(&count)) {
        // What the chain writes it reads back.
        if (count >= 5 && blob[0] == static_cast<uint32_t>(count))
            chain->LoadEffectSpecFromDWORDBuf(blob);
        chain->FreeStateBlob();
    }
    chain->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, LoadInto);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A chain of one record: the effect 84 with its parameters 7 and 3; then the same with a user
    // data size past the words and with a record of another type.
    static const char* const seeds[] = {
        "H0f0000000100000000000000010000000a00000005000000090000005400000000000000020000000400000007000000000"
        "000800300000000000040",
        "H100000000100000000000000010000000b000000050000000a0000005400000000000000020000000400000007000000000"
        "000800300000000000040ffff0000",
        "H0f0000000100000000000000010000000a00000005000000090000006500000000000000020000000400000007000000000"
        "000800300000000000040",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
