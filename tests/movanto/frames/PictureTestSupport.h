// Shared pieces of the picture tests: pictures made by outside tools and read back by them.
#pragma once

#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace picturetest {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool Shell(const std::string& command, std::string* out = nullptr) {
    return testsupport::RunCommand(command, out) == 0;
}

// Top-down RGB bytes of a 24-bit packed DIB (the order of ImageMagick's rgb: and of PPM).
inline std::string DibToRgb(BITMAPINFOHEADER* dib) {
    std::string rgb;
    const LONG w = dib->biWidth, h = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    const DWORD stride = GetDIBStride(dib);
    const BYTE* bits = GetDIBBits(dib);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* row = bits + int64_t(stride) * (h - 1 - y);
        for (LONG x = 0; x < w; ++x) {
            rgb.push_back(char(row[x * 3 + 2]));
            rgb.push_back(char(row[x * 3 + 1]));
            rgb.push_back(char(row[x * 3]));
        }
    }
    return rgb;
}

// Top-down bytes of an 8-bit plane.
inline std::string PlaneToGray(BITMAPINFOHEADER* dib) {
    std::string grey;
    const LONG w = dib->biWidth, h = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
    const DWORD stride = GetDIBStride(dib);
    const BYTE* bits = GetDIBBits(dib);
    for (LONG y = 0; y < h; ++y)
        grey.append(reinterpret_cast<const char*>(bits + int64_t(stride) * (h - 1 - y)), size_t(w));
    return grey;
}

// The pixels of a binary PPM (djpeg's output), header stripped.
inline std::string PpmPixels(const std::string& ppm) {
    size_t at = 0;
    int fields = 0;
    while (fields < 4 && at < ppm.size()) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        ++fields;
    }
    return ppm.substr(at + 1);
}

inline std::string Djpeg(const std::string& path) {
    std::string out;
    EXPECT_TRUE(Shell("djpeg -ppm '" + path + "'", &out)) << path;
    return PpmPixels(out);
}

inline std::string MagickRgb(const std::string& path) {
    std::string out;
    EXPECT_TRUE(Shell("convert '" + path + "' -depth 8 rgb:-", &out)) << path;
    return out;
}

// A photo-like picture: a gradient with a swirl, so that every row differs.
inline std::string MakeJpeg(const testsupport::ScopedTempDir& dir, const std::string& name, int w, int h,
                            const std::string& extra = "") {
    const std::string path = dir.file(name);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    EXPECT_TRUE(Shell("convert -size " + size + " gradient:orange-navy -swirl 120 " + extra + " -quality 90 'jpg:" +
                    path + "'"));
    return path;
}

// Equal byte strings; a mismatch names its first differing offset instead of printing both.
inline ::testing::AssertionResult SameBytes(const std::string& ours, const std::string& theirs) {
    if (ours == theirs)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at])
        ++at;
    return ::testing::AssertionFailure() << "sizes " << ours.size() << " and " << theirs.size()
                                         << ", first difference at byte " << at;
}

struct DibHolder {
    BITMAPINFOHEADER* dib = nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    ~DibHolder() {
        FreePictureDIB(dib);
        FreePictureDIB(alpha);
    }
};

} // namespace picturetest
