/*
 * Mixes pixel buffers byte by byte with integer weights in 256ths. CGuiFadeMix fades one whole
 * buffer into another of the same layout, row padding included. CGuiRectMix works on a rectangle:
 * ClipMixArea cuts it to both pictures, ForEachMixRow walks the remaining rows, and Blend or Copy
 * supplies the work done on each row. Sizes and offsets are computed in 64 bits so that large
 * pictures don't overflow.
 */
#include "WOXEffectMapsMix.h"

#include <algorithm>

namespace {

int64_t RowSize24(int width) {
    // The width % 4 padding bytes bring a row to a multiple of 4: width 5 gives 15 + 1 = 16, width
    // 7 gives 21 + 3 = 24.
    return 3 * int64_t(width) + width % 4;
}

// The part of `rect` (destination coordinates) that the mix touches, with the matching source
// corner; false when nothing is left.
struct MixArea {
    int left, top, width, height;
};

bool ClipMixArea(const RECT& rect, int dstWidth, int dstHeight, int srcWidth, int srcHeight, int srcX,
                 int srcY, MixArea& area) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || srcX < 0 || srcY < 0 ||
        srcX >= srcWidth || srcY >= srcHeight)
        return false;
    int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    right = std::min<int64_t>(right, left + srcWidth);
    bottom = std::min<int64_t>(bottom, top + srcHeight);
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, dstWidth);
    bottom = std::min<int64_t>(bottom, dstHeight);
    // Reading starts at the source corner: never past the source's own rows and columns.
    right = std::min<int64_t>(right, left + (srcWidth - srcX));
    // Columns work the same way: a source 40 wide read from srcX 10, with a rectangle from 20 to
    // 70, is cut first to 60 and then to 50, leaving 30 columns.
    bottom = std::min<int64_t>(bottom, top + (srcHeight - srcY));
    if (right <= left || bottom <= top)
        return false;
    area = {int(left), int(top), int(right - left), int(bottom - top)};
    return true;
}

template <class F>
void ForEachMixRow(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth, int srcHeight,
                   const RECT& rect, int srcX, int srcY, F row) {
    MixArea area;
    if (!dst || !src || !ClipMixArea(rect, dstWidth, dstHeight, srcWidth, srcHeight, srcX, srcY, area))
        return;
    const int64_t dstRow = RowSize24(dstWidth);
    const int64_t srcRow = RowSize24(srcWidth);
    for (int y = 0; y < area.height; ++y) {
        uint8_t* d = dst + (area.top + y) * dstRow + 3 * int64_t(area.left);
        const uint8_t* s = src + (srcY + y) * srcRow + 3 * int64_t(srcX);
        // The count covers pixel bytes only, so the padding of the destination rows stays
        // untouched.
        row(d, s, 3 * size_t(area.width));
    }
}

} // namespace

// The constructor keeps the low byte, so 256 becomes 0, whereas SetWeights limits it to 255.
CGuiFadeMix::CGuiFadeMix(int weight) : m_weight(weight & 0xFF), m_otherWeight(255 - (weight & 0xFF)) {}

void CGuiFadeMix::SetWeights(int weight, int otherWeight) {
    m_weight = std::clamp(weight, 0, 255);
    m_otherWeight = std::clamp(otherWeight, 0, 255);
    m_bExplicit = true;
}

void CGuiFadeMix::Mix(uint8_t* buffer, const uint8_t* other, int width, int height, int bitsPerPixel) {
    // Until SetWeights has been called the two weights always add up to 255.
    if (!m_bExplicit)
        m_otherWeight = 255 - m_weight;
    if (!buffer || !other || width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return;
    const int64_t rowSize = (int64_t(width) * bitsPerPixel / 8 + 3) / 4 * 4;
    const int64_t count = rowSize * height;
    const int w = m_weight, ow = m_otherWeight;
    // Only weights adding up to 256 or more can exceed a byte: 255 * 255 + 255 * 255 = 130050 is
    // stored as 255.
    if (w + ow >= 256) {
        for (int64_t i = 0; i < count; ++i) {
            const int c = buffer[i] * w + other[i] * ow;
            buffer[i] = static_cast<uint8_t>(c < 65536 ? c / 256 : 255);
        }
    } else {
        // Each product is truncated by itself: two bytes of 100 with weights 128 and 127 give 50 +
        // 49 = 99.
        for (int64_t i = 0; i < count; ++i)
            buffer[i] = static_cast<uint8_t>(buffer[i] * w / 256 + other[i] * ow / 256);
    }
}

void CGuiRectMix::SetWeights(uint32_t value) {
    m_srcWeight = static_cast<uint8_t>(value & 0xFF);
    m_dstWeight = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void CGuiRectMix::Mix(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                      int srcHeight, const RECT& rect, int srcWeight, int dstWeight, int srcX, int srcY) {
    // Storing the weights here makes the getters report the last Mix; calling Blend or Copy
    // directly leaves them alone.
    SetWeights(uint32_t(srcWeight & 0xFF) | (uint32_t(dstWeight & 0xFF) << 8));
    // Blending can't reproduce the source exactly, since 255 at weight 255 comes out as 254.
    // Copying keeps the bytes.
    if (m_srcWeight > 250 && m_dstWeight < 10)
        Copy(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, rect, srcWeight, dstWeight, srcX, srcY);
    else
        Blend(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, rect, srcWeight, dstWeight, srcX, srcY);
}

void CGuiRectMix::Blend(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                        int srcHeight, const RECT& rect, int srcWeight, int dstWeight, int srcX, int srcY) {
    const int sw = srcWeight & 0xFF, dw = dstWeight & 0xFF;
    ForEachMixRow(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, rect, srcX, srcY,
                  [sw, dw](uint8_t* d, const uint8_t* s, size_t bytes) {
                      // Two bytes of 200 with both weights at 200 give 80000 / 256 = 312, hence
                      // the limit.
                      for (size_t i = 0; i < bytes; ++i)
                          d[i] = static_cast<uint8_t>(std::min(255, (s[i] * sw + d[i] * dw) / 256));
                  });
}

void CGuiRectMix::Copy(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                       int srcHeight, const RECT& rect, int /*srcWeight*/, int /*dstWeight*/, int srcX,
                       int srcY) {
    ForEachMixRow(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, rect, srcX, srcY,
                  [](uint8_t* d, const uint8_t* s, size_t bytes) { std::copy(s, s + bytes, d); });
}
