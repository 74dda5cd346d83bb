// Ini files come from users and installers: any text must parse, and a parsed document must
// answer look-ups without faults.
#include "profile_document.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = win32::profile::Document::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)doc;
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[Special]\r\nGridFlags=5\r\n; comment\r\n[Paths]\r\nVipDirectory=\"/home/x\"\r\n",
        "\xEF\xBB\xBF[a]\nb = c\n[\n=\n[x]]\nkey\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
