// The media file of the project benchmarks: a mono 16-bit 48 kHz WAVE file of silence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Builds the whole file in memory, a 44-byte header over zeroed samples, and returns false when it
// cannot be opened, fully written or closed.
inline bool WriteSilentWave(const std::string& path, uint32_t frames) {
    const uint32_t data = frames * 2;
    std::vector<uint8_t> b(44 + data, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::copy_n("RIFF", 4, b.begin());
    // The RIFF size leaves out its own first 8 bytes: 44 + data - 8.
    put32(4, 36 + data);
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    put32(16, 16);
    // Two little-endian 16-bit fields in one store: PCM format 1 low, one channel high.
    put32(20, 1 | (1u << 16));
    put32(24, 48000);
    put32(28, 96000);
    put32(32, 2 | (16u << 16));
    std::copy_n("data", 4, b.begin() + 36);
    put32(40, data);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Closing comes first, so a short write still closes the file and a failed final flush counts.
    return std::fclose(f) == 0 && ok;
}
