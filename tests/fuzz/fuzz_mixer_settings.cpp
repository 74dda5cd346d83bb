// The stored mixer settings come back from the registry: any bytes must be read or refused
// without harm, both as a whole blob and fitted to this mixer's size behind its product name.
#include "audio/WindowsMixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("MOVANTO_AUDIO", "null", 1);
    static CMixer mixer(0u);
    mixer.ReadSettingsBlob(data, size);
    std::vector<BYTE> fitted(mixer.BlobSize(), 0xAB);
    if (const char* name = mixer.GetDeviceName())
        memcpy(fitted.data(), name, std::min<size_t>(strlen(name), 32));
    if (fitted.size() > 32)
        memcpy(fitted.data() + 32, data, std::min(size, fitted.size() - 32));
    mixer.ReadSettingsBlob(fitted.data(), fitted.size());
    mixer.RestoreAll();
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Seeds are texts: line names that the fitted blob puts behind the product name.
    static const char* const seeds[] = {"Wave", "Speakers", "Recording"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
