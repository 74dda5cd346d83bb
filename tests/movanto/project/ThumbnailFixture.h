// Pictures and small RIFF files for the thumbnail and description tests: a packed bitmap with a
// pattern that differs in every pixel, the pattern as top-down RGB bytes (what a BMP decoder
// gives), and RIFF bytes built by hand for files no writer of ours would make.
#pragma once

#include "project/Thumbnails.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace thumbnailtest {

// Blue, green and red of pixel (x, y), y counted from the top.
inline void Pattern(int x, int y, uint8_t bgr[3]) {
    bgr[0] = static_cast<uint8_t>(x * 5 + 1);
    bgr[1] = static_cast<uint8_t>(y * 7 + 2);
    bgr[2] = static_cast<uint8_t>((x + y) * 3 + 3);
}

// A bottom-up 24-bit bitmap of the pattern (memory type 12), or one colour when flat.
inline BITMAPINFOHEADER* PatternBitmap(int w, int h, bool flat = false) {
    BITMAPINFOHEADER* b = AllocPackedBitmap(w, h, 24, THUMBNAIL_CHUNK_MEMORY_TYPE);
    if (!b)
        return nullptr;
    const size_t stride = ((size_t(w) * 24 + 31) / 32) * 4;
    auto* rows = reinterpret_cast<uint8_t*>(b + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = rows + stride * size_t(h - 1 - y) + size_t(x) * 3;
            if (flat) {
                px[0] = 40, px[1] = 80, px[2] = 120;
            } else {
                Pattern(x, y, px);
            }
        }
    return b;
}

// The pattern as top-down RGB rows.
inline std::string PatternRgb(int w, int h) {
    std::string out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t bgr[3];
            Pattern(x, y, bgr);
            out += static_cast<char>(bgr[2]);
            out += static_cast<char>(bgr[1]);
            out += static_cast<char>(bgr[0]);
        }
    return out;
}

inline void Le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}
inline uint32_t Le32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(s[at + size_t(i)]);
    return v;
}
inline std::string Chunk(const char* id, const std::string& payload) {
    std::string s(id, 4);
    Le32(s, static_cast<uint32_t>(payload.size()));
    s += payload;
    if (payload.size() & 1)
        s += '\0';
    return s;
}
inline std::string List(const char* type, const std::string& body) {
    return Chunk("LIST", std::string(type, 4) + body);
}
inline std::string Form(const std::string& body) {
    std::string s = "RIFF";
    Le32(s, static_cast<uint32_t>(body.size() + 4));
    return s + "KVOR" + body;
}
// A 40-byte bitmap header.
inline std::string Header(int32_t w, int32_t h, int bits, uint32_t sizeImage) {
    std::string s;
    Le32(s, 40);
    Le32(s, static_cast<uint32_t>(w));
    Le32(s, static_cast<uint32_t>(h));
    Le32(s, 1u | uint32_t(bits) << 16);
    Le32(s, 0);
    Le32(s, sizeImage);
    for (int i = 0; i < 4; ++i)
        Le32(s, 0);
    return s;
}

} // namespace thumbnailtest
