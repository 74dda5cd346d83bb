// A windowless control for painter tests: size, text, style and state set directly, and
// helpers that read a surface's pixels.
#pragma once

#include "WOXControlBase.h"
#include "WOXMemoryRC.h"
#include "WOXStaticGUIBase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace statictest {

class FakeControl : public CWOX_ControlBase {
public:
    FakeControl(int width, int height, const char* text, DWORD style) {
        SetSize(width, height);
        SetText(text);
        SetStyle(style);
    }
};

inline CWOX_StaticGUIBase::FontPtr Arial(int height) {
    auto* font = new LOGFONT{};
    font->lfHeight = -height;
    font->lfWeight = FW_NORMAL;
    std::strcpy(font->lfFaceName, "Arial");
    return CWOX_StaticGUIBase::FontPtr(font);
}

inline uint32_t Pixel(CWOXControlRC& surface, int x, int y) {
    GdiFlush();
    return reinterpret_cast<const uint32_t*>(surface.GetBits())[y * surface.GetWidth() + x];
}

// The bounding box of pixels that differ from the background colour (BGR, alpha left out);
// empty when there are none.
inline RECT Ink(CWOXControlRC& surface, uint32_t background) {
    RECT box{surface.GetWidth(), surface.GetHeight(), 0, 0};
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x)
            if ((Pixel(surface, x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

} // namespace statictest
