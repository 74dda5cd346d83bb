// A sound-pool tree on disk for the catalogue tests, and small WAVE files of a known length.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>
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
    // Writes the bytes lowest first, as WAVE wants, whatever the machine's own order: 48000
    // becomes 80 BB 00 00 in hex.
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto u16 = [&](size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(&b[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + data - 8.
    u32(4, 36 + data);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, uint16_t(channels));
    u32(24, uint32_t(rate));
    // Bytes per second: 48000 frames of 2 bytes give 96000 for the default mono file.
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

// A 16-bit WAVE of decaying 1 kHz bursts (50 ms) at the given times over quiet noise.
inline void WriteClickWave(const std::filesystem::path& path, const std::vector<double>& at, double seconds,
                           int32_t rate = 48000, int channels = 2) {
    const int32_t frames = static_cast<int32_t>(seconds * rate);
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * size_t(channels), 0);
    for (double t : at)
        for (int32_t i = 0; i < rate / 20; ++i) {
            const size_t f = static_cast<size_t>(t * rate) + static_cast<size_t>(i);
            if (f >= size_t(frames))
                break;
            // The decay counts frames, not seconds: after 600 frames the burst is at 37 percent,
            // and at its end, 2400 frames at 48000, below 2 percent. A later burst overwrites an
            // overlapping earlier one.
            const double v = 20000.0 * std::exp(-i / 600.0) * std::sin(2 * M_PI * 1000.0 * i / rate);
            for (int c = 0; c < channels; ++c)
                pcm[f * size_t(channels) + size_t(c)] = static_cast<int16_t>(v);
        }
    // The remainder runs from 0 to 60, so the noise lies between -30 and 30 and is the same in
    // each run. Added to a peak of at most 20000 it cannot overflow 16 bits.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(pcm[i] + static_cast<int16_t>((i * 7919u) % 61u) - 30);
    WriteWave(path, frames, rate, channels, 16);
    // Opening for both reading and writing keeps the file's content; writing alone would truncate
    // it and lose the header. Only the samples from byte 44 on are replaced, and their size equals
    // the data size WriteWave stored.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(44);
    f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
}

inline void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteFileText(path, "");
}

} // namespace wizardstest
