// The registry store file is read back from disk: any text must parse or be refused cleanly.
#include "registry_store.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    win32::registry::Key root;
    win32::registry::ParseStore(std::string_view(reinterpret_cast<const char*>(data), size), root);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "MOVANTO REGISTRY 1\r\n[Software\\Orvel\\movanto\\Logging]\r\n\"GlobalLogger\"=dword:00000005\r\n",
        "[A]\r\n@=\"text\"\r\n\"bin\"=hex:01,02,ff\r\n[A\\B]\r\n\"q\"=hex(b):01,00,00,00,00,00,00,00\r\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
