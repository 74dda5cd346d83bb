// Small files and pictures for the mixer engine's tests: 24-bit BMP files written from pixel
// functions, a scratch folder, and PPM output for the outside checks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace mixertest {

namespace fs = std::filesystem;

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/nsmtest-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path dir;
};

// A bottom-up 24-bit BMP file of w x h whose pixel (x, y) (y from the top) is colour(x, y) as
// 0x00RRGGBB.
inline void WriteBmp24(const fs::path& path, int w, int h, const std::function<uint32_t(int, int)>& colour) {
    const int stride = ((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> f(54 + size_t(stride) * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    const uint32_t size = uint32_t(f.size()), offset = 54;
    std::memcpy(&f[2], &size, 4);
    std::memcpy(&f[10], &offset, 4);
    BITMAPINFOHEADER info{40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(&f[14], &info, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &f[54 + size_t(h - 1 - y) * stride + size_t(x) * 3];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

// Bottom-up 24-bit rows (stride rounded to four) as a top-down P6 file.
inline void WritePpmFromDib(const fs::path& path, const uint8_t* bits, int w, int h) {
    const int stride = ((w * 24 + 31) / 32) * 4;
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bits + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            out.push_back(char(row[3 * x + 2]));
            out.push_back(char(row[3 * x + 1]));
            out.push_back(char(row[3 * x]));
        }
    }
    std::ofstream(path, std::ios::binary) << out;
}

} // namespace mixertest
