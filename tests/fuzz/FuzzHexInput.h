// Fuzz inputs that start with 'H' are hex text: how seeds with zero bytes are written (the
// seed table holds C strings). Every other input is used as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline int FuzzHexDigit(uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Runs run(bytes, size) on the decoded hex text or on the raw input.
template <typename Run> void WithFuzzBytes(const uint8_t* data, size_t size, Run run) {
    if (size == 0 || data[0] != 'H') {
        run(data, size);
        return;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const int hi = FuzzHexDigit(data[i]), lo = FuzzHexDigit(data[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    // An empty decoding still hands over a valid pointer: targets pass it to fwrite and memcpy.
    run(bytes.empty() ? data : bytes.data(), bytes.size());
}
