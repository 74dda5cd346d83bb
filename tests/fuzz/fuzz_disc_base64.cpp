// Base64 texts of settings come from ini files and project chunks: the length function and the
// decoder agree on any text, the decoder never writes beyond its buffer, and what decodes encodes
// to a text of the same decoded length.
#include "core/Base64.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t length = Base64DecodedLength(text.c_str());
    if (length < -1)
        std::abort();
    const int32_t room = length > 0 ? length : 8;
    for (int32_t asked : {room, room / 2 + 1}) {
        std::vector<uint8_t> buffer(static_cast<size_t>(asked) + 8, 0xA5);
        const int32_t n = Base64Decode(text.c_str(), buffer.data(), asked);
        if (n < 0 || n > asked)
            std::abort();
        for (size_t i = static_cast<size_t>(n); i < buffer.size(); ++i)
            if (buffer[i] != 0xA5)
                std::abort();
        if (length >= 0 && asked == length && n != length)
            std::abort();
        if (length >= 0 && asked == length) {
            const std::string again = EncodeBase64(buffer.data(), static_cast<size_t>(n));
            if (Base64DecodedLength(again.c_str()) != n)
                std::abort();
        }
    }
    return 0;
}
