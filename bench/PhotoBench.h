// The 12-megapixel camera photo of the picture benchmarks: a smooth picture with detail, as a
// camera gives, compressed by turbojpeg, with a 160 x 120 Exif thumbnail in an APP1 segment
// behind the start of image (IFD0 linking to IFD1, which holds the thumbnail's offset and length).
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace photobench {

inline std::vector<unsigned char> Compress(int w, int h, int quality) {
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>((x * 255) / w);
            p[1] = static_cast<unsigned char>((y * 255) / h);
            p[2] = static_cast<unsigned char>(((x ^ y) & 0x3F) + 96);
        }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(compressor, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality, 0) != 0)
        std::abort();
    std::vector<unsigned char> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return out;
}

inline const std::string& Photo() {
    static std::string path = [] {
        std::string p = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_exif_photo.jpg";
        const std::vector<unsigned char> photo = Compress(4000, 3000, 90);
        const std::vector<unsigned char> thumb = Compress(160, 120, 80);
        // TIFF block: header, IFD0 (no entries, link to IFD1 at 14), IFD1 (513, 514), thumbnail.
        std::vector<unsigned char> tiff(44, 0);
        auto u16 = [&](size_t at, uint16_t v) { tiff[at] = uint8_t(v); tiff[at + 1] = uint8_t(v >> 8); };
        auto u32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) tiff[at + i] = uint8_t(v >> (8 * i)); };
        tiff[0] = tiff[1] = 'I';
        u16(2, 42);
        u32(4, 8);
        u16(8, 0);
        u32(10, 14);
        u16(14, 2);
        u16(16, 513); u16(18, 4); u32(20, 1); u32(24, 44);
        u16(28, 514); u16(30, 4); u32(32, 1); u32(36, uint32_t(thumb.size()));
        u32(40, 0);
        tiff.insert(tiff.end(), thumb.begin(), thumb.end());
        const size_t length = 2 + 6 + tiff.size();
        std::vector<unsigned char> file = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length),
                                           'E', 'x', 'i', 'f', 0, 0};
        file.insert(file.end(), tiff.begin(), tiff.end());
        file.insert(file.end(), photo.begin() + 2, photo.end());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return p;
    }();
    return path;
}

} // namespace photobench
