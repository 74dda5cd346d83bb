// The image blend operator of the GUI animations: a 24-bit picture laid over a rectangle of
// another with an opacity, the destination kept with the operator's strength.
#pragma once

#include "WOXEffectMapsMix.h"

#include <windows.h>

#include <cstdint>

class ImageBlend {
public:
    explicit ImageBlend(int strength = 255) { SetStrength(strength); }

    // 0..255; out-of-range values are clamped.
    void SetStrength(int strength);
    int GetStrength() const { return m_strength; }

    // Each byte of the rectangle becomes min(255, (source × opacity + destination × strength) / 256),
    // read from the source's corner; a straight copy when the opacity is above 250 and the
    // strength at most 9. Both pictures hold 24-bit rows rounded up to 4 bytes; the rectangle is
    // clipped to both.
    void Blend(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth, int srcHeight,
               const RECT& rect, int opacity, int strength);
    void Blend(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth, int srcHeight,
               const RECT& rect, int opacity) {
        Blend(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, rect, opacity, m_strength);
    }

private:
    int m_strength = 255;
    CGuiRectMix m_mix;
};
