// Picture files made by outside tools, with the pixels an outside reader gives for each: BMP of
// every header size and depth by ImageMagick (the 52, 56 and 108-byte headers and the 40-byte
// header with masks cut from its 124-byte files, top-down files turned over, RLE4 written by hand
// and read back by ImageMagick), JPEG by cjpeg (restart markers, progressive scans, grey, 4:4:4)
// read by djpeg, and PNG, GIF and TIFF by ImageMagick. Pixels are top-down RGBA bytes.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picturecorpus {

enum class Kind { Bmp, Jpeg, Png, Gif, Tiff };

struct File {
    std::string name;
    std::string path;
    Kind kind;
    int width = 0, height = 0;
    std::string rgba;       // the outside reader's pixels
    bool alphaMeant = false; // the file's alpha is its own (not filled in)
    // BMP only: as stored.
    uint32_t headerSize = 0, compression = 0;
    int bitCount = 0;
    bool topDown = false;
};

inline constexpr int kWidth = 13, kHeight = 7;

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline std::string Run(const std::string& command) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

// The header of a 124-byte BMP file cut to newSize bytes (the colour table and pixels move up).
inline Bytes ShortenedHeader(const Bytes& v5, uint32_t newSize) {
    Bytes b = v5;
    const uint32_t old = Get32(b, 14);
    b.erase(b.begin() + 14 + newSize, b.begin() + 14 + old);
    Put32(b, 14, newSize);
    Put32(b, 10, Get32(b, 10) - (old - newSize));
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

// An uncompressed bottom-up file stored top-down: negative height, rows turned over.
inline Bytes TurnedOver(const Bytes& file) {
    Bytes b = file;
    const int32_t width = int32_t(Get32(b, 18)), height = int32_t(Get32(b, 22));
    const int bits = b[28] | b[29] << 8;
    const size_t stride = size_t((int64_t(width) * bits + 31) / 32 * 4), at = Get32(b, 10);
    for (int32_t y = 0; y < height; ++y)
        std::copy(file.begin() + long(at + stride * size_t(height - 1 - y)),
                  file.begin() + long(at + stride * size_t(height - y)), b.begin() + long(at + stride * size_t(y)));
    Put32(b, 22, uint32_t(-height));
    return b;
}

// A 13x7 RLE4 file: each row a run of two alternating colours, a literal run, a delta on row 3.
inline Bytes HandMadeRle4() {
    Bytes data;
    for (int y = 0; y < kHeight; ++y) {
        if (y == 3) {
            data.insert(data.end(), {0, 2, 4, 0}); // delta: four pixels on, index 0 stays
            data.insert(data.end(), {9, uint8_t(0x30 + y)});
        } else {
            data.insert(data.end(), {5, uint8_t(0x12 + y)});
            data.insert(data.end(), {0, 8, 0xAB, 0xCD, 0xEF, uint8_t(0x10 * y + 1)}); // literal of 8
        }
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    Bytes b(14 + 40 + 64, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, uint32_t(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, kWidth);
    Put32(b, 22, kHeight);
    b[26] = 1;
    b[28] = 4;
    Put32(b, 30, 2);
    Put32(b, 34, uint32_t(data.size()));
    for (int i = 0; i < 16; ++i) {
        b[54 + size_t(i) * 4] = uint8_t(i * 16);
        b[54 + size_t(i) * 4 + 1] = uint8_t(255 - i * 8);
        b[54 + size_t(i) * 4 + 2] = uint8_t(i * 5);
    }
    b.insert(b.end(), data.begin(), data.end());
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

// Builds the corpus in dir; empty when an outside tool is missing.
inline std::vector<File> Make(const testsupport::ScopedTempDir& dir) {
    for (const char* tool : {"convert", "cjpeg", "djpeg"})
        if (!testsupport::HaveTool(tool))
            return {};
    const std::string base = dir.file("base.ppm");
    Run("convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
        " gradient:orange-navy -swirl 120 -depth 8 'ppm:" + base + "'");
    std::vector<File> files;
    auto bmpFile = [&](const std::string& name) {
        File f;
        f.name = name;
        f.path = dir.file(name);
        f.kind = Kind::Bmp;
        const Bytes b = ReadBytes(f.path);
        f.headerSize = Get32(b, 14);
        f.topDown = f.headerSize != 12 && int32_t(Get32(b, 22)) < 0;
        f.bitCount = f.headerSize == 12 ? b[24] : b[28];
        f.compression = f.headerSize == 12 ? 0 : Get32(b, 30);
        return f;
    };
    // ImageMagick's files.
    const struct {
        const char* name;
        const char* options;
        bool alpha;
    } made[] = {
        {"core1.bmp", "-monochrome BMP2:", false},
        {"core4.bmp", "-colors 16 -type Palette BMP2:", false},
        {"core8.bmp", "-colors 200 -type Palette BMP2:", false},
        {"core24.bmp", "BMP2:", false},
        {"info1.bmp", "-monochrome BMP3:", false},
        {"info4.bmp", "-colors 16 -type Palette -compress None BMP3:", false},
        {"info8.bmp", "-colors 200 -type Palette -compress None BMP3:", false},
        {"info24.bmp", "BMP3:", false},
        {"info32.bmp", "-alpha set -channel A -fx 0.5 +channel -define bmp3:alpha=true BMP3:", false},
        {"rle8.bmp", "-colors 200 -type Palette -compress RLE BMP3:", false},
        {"v5-24.bmp", "BMP:", false},
        {"v5-8.bmp", "-colors 100 -type Palette -compress None BMP:", false},
        {"v5-565.bmp", "-define bmp:subtype=RGB565 BMP:", false},
        {"v5-555.bmp", "-define bmp:subtype=RGB555 BMP:", false},
        {"v5-argb.bmp", "-alpha set -channel A -fx 'i/w' +channel -define bmp:subtype=ARGB8888 BMP:", true},
    };
    for (const auto& m : made) {
        Run("convert '" + base + "' " + m.options + "'" + dir.file(m.name) + "'");
        files.push_back(bmpFile(m.name));
        files.back().alphaMeant = m.alpha;
    }
    // Cut, turned over and hand-made from them.
    const Bytes v5 = ReadBytes(dir.file("v5-565.bmp"));
    const Bytes argb = ReadBytes(dir.file("v5-argb.bmp"));
    WriteBytes(dir.file("v2-565.bmp"), ShortenedHeader(v5, 52));
    WriteBytes(dir.file("v3-argb.bmp"), ShortenedHeader(argb, 56));
    WriteBytes(dir.file("v4-argb.bmp"), ShortenedHeader(argb, 108));
    Bytes fields = ShortenedHeader(v5, 52);
    Put32(fields, 14, 40); // the masks now follow a 40-byte header
    WriteBytes(dir.file("info-fields565.bmp"), fields);
    WriteBytes(dir.file("topdown24.bmp"), TurnedOver(ReadBytes(dir.file("info24.bmp"))));
    WriteBytes(dir.file("topdown8.bmp"), TurnedOver(ReadBytes(dir.file("info8.bmp"))));
    WriteBytes(dir.file("rle4.bmp"), HandMadeRle4());
    for (const char* name : {"v2-565.bmp", "v3-argb.bmp", "v4-argb.bmp", "info-fields565.bmp", "topdown24.bmp",
                             "topdown8.bmp", "rle4.bmp"}) {
        files.push_back(bmpFile(name));
        files.back().alphaMeant = std::string(name).find("argb") != std::string::npos;
    }
    // libjpeg-turbo's files.
    const struct {
        const char* name;
        const char* options;
    } jpegs[] = {
        {"base.jpg", "-quality 90"},
        {"restart.jpg", "-quality 85 -restart 1"},
        {"progressive.jpg", "-quality 80 -progressive"},
        {"grey.jpg", "-grayscale"},
        {"full-chroma.jpg", "-sample 1x1 -restart 2B"},
    };
    for (const auto& j : jpegs) {
        File f;
        f.name = j.name;
        f.path = dir.file(j.name);
        f.kind = Kind::Jpeg;
        Run("cjpeg " + std::string(j.options) + " -outfile '" + f.path + "' '" + base + "'");
        files.push_back(f);
    }
    const struct {
        const char* name;
        const char* options;
        Kind kind;
        bool alpha;
    } others[] = {
        {"p.png", "", Kind::Png, false},
        {"a.png", "-alpha set -channel A -fx 'j/h' +channel PNG32:", Kind::Png, true},
        {"p.gif", "", Kind::Gif, false},
        {"p.tif", "-depth 8 ", Kind::Tiff, false},
        {"lzw.tif", "-depth 8 -compress LZW ", Kind::Tiff, false},
    };
    for (const auto& o : others) {
        File f;
        f.name = o.name;
        f.path = dir.file(o.name);
        f.kind = o.kind;
        f.alphaMeant = o.alpha;
        Run("convert '" + base + "' " + o.options + "'" + f.path + "'");
        files.push_back(f);
    }
    // The outside readers' pixels.
    for (File& f : files) {
        f.width = kWidth;
        f.height = kHeight;
        if (f.kind == Kind::Jpeg) {
            const std::string rgb = Run("djpeg -rgb -ppm '" + f.path + "' | convert ppm:- -depth 8 rgb:-");
            for (size_t i = 0; i + 2 < rgb.size(); i += 3)
                f.rgba += rgb.substr(i, 3) + char(255);
        } else {
            f.rgba = Run("convert '" + f.path + "' -depth 8 rgba:-");
        }
        EXPECT_EQ(f.rgba.size(), size_t(kWidth * kHeight * 4)) << f.name;
    }
    return files;
}

} // namespace picturecorpus
