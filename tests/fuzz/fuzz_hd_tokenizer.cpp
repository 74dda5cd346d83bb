// Description values are written by hand: any text must tokenize and parse in every value form
// or fail with a clean error.
#include <cstddef>
#include <cstdint>
#include <string>

// Until this target links hdauthor_core (which brings the library's include folder) it
// compiles to an empty run.
#if __has_include("hddvd/DescTokenizer.h")
#include "hddvd/DescTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hdauthor;
    // Each byte is one code unit; 0xFF takes the next two bytes as a full UTF-16 unit, so any
    // unit can occur. The value ends at its terminating zero.
    std::u16string value;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            value.push_back(static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8)));
            i += 2;
        } else {
            value.push_back(static_cast<char16_t>(data[i]));
        }
    }
    const uint32_t separators[] = {0, kDescOpen, kDescClose, kDescComma, kDescDot, kDescColon, kDescBlank};
    for (uint32_t sep : separators) {
        LPCWSTR cursor = value.c_str();
        const LPCWSTR end = cursor + value.size();
        for (int n = 0; n < 10000 && cursor <= end; ++n) {
            DescToken token;
            if (NextDescToken(&cursor, sep, &token) != 0 || token.kind == kTokEnd)
                break;
            uint32_t v32 = 0, lo = 0, hi = 0;
            if (token.kind == kTokWord) {
                ParseDecimal32(token.text, &v32);
                ParseDecimal64(token.text, &lo, &hi);
            }
        }
    }
    uint32_t a = 0, b = 0, c = 0, d = 0, list[4] = {};
    uint32_t args[3] = {};
    std::u16string name;
    ParseDescVersion(value.c_str(), &a, &b);
    ParseDescCommand(value.c_str(), &name, args);
    ParseDescList(value.c_str(), 3, list);
    ParseDescListOptionalLast(value.c_str(), 4, list);
    ParseDescPlayTime(value.c_str(), &a, &b, &c, &d);
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    return 0;
}
#endif

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "2.0",
        "BTN_ACTION_JUMP_TT (1, 2,3)",
        "0:01:30.12",
        "16,128,128,0 # note",
        "\xff\xe9\x01t\xff\x20\x4e\t(1,2)",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
