// A sound-pool tree on disk for the catalogue tests, and small WAVE files of a known length.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace wizardstest {

// A PCM WAVE file of frames frames, channels and bits as given.
inline void WriteWave(const std::filesystem::path& path, int32_t frames, int32_t rate = 48000,
                      int channels = 1, int bits = 16) {
    std::filesystem::create_directories(path.parent_path());
    const uint32_t block = uint32_t(channels * bits / 8);
    const uint32_t data = uint32_t(frames) * block;
    std::vector<uint8_t> b(44 + data, 0);
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(&b[0], "RIFF", 4);
    u32(4, 36 + data);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, uint16_t(channels));
    u32(24, uint32_t(rate));
    u32(28, uint32_t(rate) * block);
    u16(32, uint16_t(block));
    u16(34, uint16_t(bits));
    std::memcpy(&b[36], "data", 4);
    u32(40, data);
    for (uint32_t i = 0; i < data; ++i)
        b[44 + i] = uint8_t(i * 7);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

inline void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFileText(path, "");
}

} // namespace wizardstest
