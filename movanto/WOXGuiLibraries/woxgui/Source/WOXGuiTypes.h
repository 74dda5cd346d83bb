// Small value types of the control painters: colours with signed components, rectangles, and the
// blit-option record that tells a skin-bitmap blit how to fit a bitmap into a rectangle.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

// Four signed components red, green, blue, alpha. A component made from an integer is clamped to
// -255..255; as a colour reference only the low bytes of red, green and blue count.
template <class T> struct RGBAColor {
    T red = 0;
    T green = 0;
    T blue = 0;
    T alpha = 255;

    RGBAColor() = default;
    RGBAColor(int r, int g, int b, int a = 255)
        : red(Clamp(r)), green(Clamp(g)), blue(Clamp(b)), alpha(Clamp(a)) {}

    COLORREF ToColorRef() const {
        return RGB(uint8_t(red & 0xFF), uint8_t(green & 0xFF), uint8_t(blue & 0xFF));
    }
    bool operator==(const RGBAColor&) const = default;

    static T Clamp(int value) { return T(std::clamp(value, -255, 255)); }
};

using WOXColor = RGBAColor<short>;

struct CWOXRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const CWOXRect&) const = default;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    RECT ToRECT() const { return RECT{left, top, right, bottom}; }
};

// How a skin bitmap is fitted into a rectangle.
struct tagsWOXGUIGenericOptions {
    uint16_t type =
        0; // 1: the bitmap keeps its own height; 2: resizing uses the side modes as inner rectangle
    uint32_t flags = 0; // bit 0: the blit's alternative (transparent) fitting
    CWOXRect source;    // empty: the whole bitmap
    CWOXRect centre;    // when not empty, the borders end before it
    CWOXRect borders;   // widths of the fixed border strips
    CWOXRect sideModes; // fill mode of each strip; 0 takes the default mode, 8 leaves the strip out
    uint16_t defaultMode = 0;
    uint16_t centreMode = 1;
    uint32_t rasterOperation = SRCCOPY; // 0 also means SRCCOPY
    uint32_t colourKey = RGB(255, 0, 255);
    int32_t reserved = -1;
    uint8_t alpha = 255;
    CWOXRect lastRect; // the rectangle drawn last by the surface blit
};
