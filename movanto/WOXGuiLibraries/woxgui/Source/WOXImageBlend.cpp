#include "WOXImageBlend.h"

#include <algorithm>

void ImageBlend::SetStrength(int strength) {
    m_strength = std::clamp(strength, 0, 255);
}

void ImageBlend::Blend(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                       int srcHeight, const RECT& rect, int opacity, int strength) {
    // The rectangle mix copies for source weights above 250 with destination weights below 10.
    m_mix.Mix(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, rect, std::clamp(opacity, 0, 255),
              std::clamp(strength, 0, 255), 0, 0);
}
