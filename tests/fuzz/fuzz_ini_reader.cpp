// Description and settings files are edited by hand: any text must load, and the loaded file must
// answer its section and key queries within the caller's buffers.
#include "core/IniFileReader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CWOXIniFileReader reader;
    if (!reader.LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size)))
        return 0;
    char names[256];
    int n = reader.GetSectionNames(names, sizeof(names));
    if (n > 0 && names[0]) {
        char section[512];
        reader.GetSection(names, section, sizeof(section));
        char value[64];
        reader.GetString(names, "key", "", value, sizeof(value));
        reader.GetInt(names, "Count", 0);
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[Dialog]\r\nControls=3\r\nIDC_OK=10,20,80,24\r\n; comment\r\n[IDC_OK]\r\nkey=\"value\"\r\n",
        "[a]\nkey=1\n[a]\nkey=2\n[b\n=x\nkey\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
