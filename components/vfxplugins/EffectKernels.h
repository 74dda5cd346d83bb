// The pictures of the shipped transition modules, shared by their legacy and COM entries: each
// works on the area all three pixel maps share and may write the output over an input (a pixel is
// read before it is written, at the same place).
#pragma once

#include "VfxPluginAbi.h"

#include <algorithm>
#include <cstring>

namespace vfxkernels {

struct Area {
    const VfxPixelMap* a;
    const VfxPixelMap* b;
    VfxPixelMap* out;
    int32_t width, height;
};

inline Area Common(const VfxPixelMap* a, const VfxPixelMap* b, VfxPixelMap* out) {
    const auto w = [](const VfxPixelMap* m) { return m->right - m->left; };
    const auto h = [](const VfxPixelMap* m) { return m->bottom - m->top; };
    return {a, b, out, std::min({w(a), w(b), w(out)}), std::min({h(a), h(b), h(out)})};
}

inline const uint8_t* Row(const VfxPixelMap* m, int32_t y) {
    return m->pixels + size_t(m->rowBytes) * size_t(y);
}
inline uint8_t* Row(VfxPixelMap* m, int32_t y) {
    return m->pixels + size_t(m->rowBytes) * size_t(y);
}

// B from the left edge up to round(width x position / total), A from there on.
inline void Wipe(const Area& m, int64_t position, int64_t total) {
    const int64_t boundary =
        std::clamp<int64_t>((2 * int64_t(m.width) * position + total) / (2 * total), 0, m.width);
    for (int32_t y = 0; y < m.height; ++y) {
        uint8_t* out = Row(m.out, y);
        const uint8_t* a = Row(m.a, y);
        std::memmove(out, Row(m.b, y), size_t(boundary) * 3);
        if (out != a)
            std::memmove(out + boundary * 3, a + boundary * 3, size_t(m.width - boundary) * 3);
    }
}

// A x (1 - w) + B x w with the weight of B in 1/65536.
inline void Blend(const Area& m, int32_t weight) {
    const int64_t w = std::clamp(weight, 0, 65536);
    for (int32_t y = 0; y < m.height; ++y) {
        const uint8_t* a = Row(m.a, y);
        const uint8_t* b = Row(m.b, y);
        uint8_t* out = Row(m.out, y);
        for (int32_t i = 0; i < m.width * 3; ++i)
            out[i] = uint8_t((a[i] * (65536 - w) + b[i] * w + 32768) >> 16);
    }
}

// An 8 x 6 grid; tile k turns to B when the position passes its place in a fixed scattered order.
inline void TileFlip(const Area& m, int64_t position, int64_t total) {
    const int32_t columns = 8, rows = 6, count = columns * rows;
    const int64_t turned = std::clamp<int64_t>(position * count / total, 0, count);
    for (int32_t y = 0; y < m.height; ++y) {
        uint8_t* out = Row(m.out, y);
        const uint8_t* a = Row(m.a, y);
        const uint8_t* b = Row(m.b, y);
        const int32_t ty = int32_t(int64_t(y) * rows / m.height);
        for (int32_t x = 0; x < m.width; ++x) {
            const int32_t tx = int32_t(int64_t(x) * columns / m.width);
            const int32_t place = ((ty * columns + tx) * 29) % count; // 29 is prime to 48: a permutation
            const uint8_t* from = place < turned ? b : a;
            out[x * 3] = from[x * 3], out[x * 3 + 1] = from[x * 3 + 1], out[x * 3 + 2] = from[x * 3 + 2];
        }
    }
}

} // namespace vfxkernels
