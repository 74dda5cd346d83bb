// Settings blocks stored as Base64 text in ini files and RIFF chunks come back from outside: any
// text either decodes to a block of exactly the asked size, whose encoding is the text itself, or
// is refused, and nothing is written behind the block.
#include "Formate/ExportSettingsStore.h"
#include "core/Base64.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint32_t asked = data[0] % 64 + 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint8_t> block(asked + 8, 0xA5);
    uint32_t n = asked;
    const HRESULT hr = ConvertBase64ToWoxStatus(text.c_str(), block.data(), &n);
    for (size_t i = asked; i < block.size(); ++i)
        if (block[i] != 0xA5)
            std::abort();
    if (hr == S_OK) {
        const std::string canonical = EncodeBase64(block.data(), asked);
        if (text.compare(0, canonical.size(), canonical) != 0 ||
            std::strlen(text.c_str()) != canonical.size())
            std::abort();
    } else if (hr != E_FAIL) {
        std::abort();
    }
    uint32_t query = asked;
    if (ConvertBase64ToWoxStatus(text.c_str(), nullptr, &query) == S_OK && hr == S_OK && query != asked)
        std::abort();
    return 0;
}
