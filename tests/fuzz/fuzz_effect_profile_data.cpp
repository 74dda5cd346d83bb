// Any text as the ini section of a data parameter: the "B" header and its data lines, plain,
// compressed or as text. Loading fails or succeeds; the parameter stays usable either way.
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "AudioEffects/AudioEffect.h"

#include <cstdio>
#include <string>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[S]\nB0030=4, 0, Block\nB0030_1=01020304\n",
        "[S]\nB0030=4, 2, Block\nB0030_2_1=789c636462660100001800 0b\n",
        "[S]\nB0030=6, 1, Block\nB0030_1_1=hello\n",
        "[S]\nB0030=3, 0, Block\nB0030_1=0a0\nB0030_2=zz\n",
    };
    *count = sizeof seeds / sizeof *seeds;
    return seeds;
}

namespace {

class CBlockEffect : public CAudioEffect {
public:
    CBlockEffect() : CAudioEffect(0, 3, nullptr) {
        const unsigned char init[4] = {9, 9, 9, 9};
        AddByteDataParameter(30, "Block", 4, init, 4, 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (n > (1u << 16))
            return;
        const std::string path = fuzzscratch::Folder("effect_profile") + "fx.ini";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes, 1, n, f);
            std::fclose(f);
        }
        auto* e = new CBlockEffect();
        if (CAudioParameterBuffer* p = e->GetDataParameterById(30)) {
            e->LoadProfileDataParameter(path.c_str(), "S", p);
            // Whatever was read, the buffer is consistent with its size.
            volatile unsigned char sum = 0;
            for (int32_t i = 0; i < p->dataBytes; ++i)
                sum = sum + static_cast<const unsigned char*>(p->data)[i];
        }
        e->Release();
    });
    return 0;
}
