// Unscaled copies of bitmap parts straight into the 32-bit DIB section selected into a device
// context (a control's off-screen surface), without the stretch machinery: the painters' 1:1
// draws of meters, faders and knobs. A target is prepared once per paint; it is not usable (and
// each copy answers false, having drawn nothing) when the fast way does not apply: no 32-bit DIB
// section, a clip region that is not a rectangle, logical coordinates that are not the device's
// (a viewport origin other than the window origin, a scaling mapping mode). The caller then draws
// through GDI.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Rows of a 24 or plain 32-bit picture held outside a bitmap object (a packed DIB's rows).
struct CWOXPixelRows {
    const uint8_t* top = nullptr; // the picture's top row
    ptrdiff_t step = 0;           // bytes from one row to the one below (negative for bottom-up rows)
    int width = 0, height = 0;
    int bitCount = 0; // 24 or 32
};

class CWOXDCPixels {
public:
    explicit CWOXDCPixels(HDC dc);
    bool IsUsable() const { return m_bits != nullptr; }
    // The w x h part of the bitmap from (sx, sy), rows counted from the bitmap's top, to (x, y);
    // clipped to the bitmap, the DC's bitmap and its clip rectangle. With keyed, pixels of the
    // key colour are left out. The destination's alpha bytes stay as they are. False (nothing
    // drawn) for a target that is not usable or a bitmap that is not 24 or plain 32 bits.
    bool Copy(const CWOX_DIBBase& bitmap, int x, int y, int w, int h, int sx, int sy, bool keyed = false,
              COLORREF key = RGB(255, 0, 255)) const;
    // The same from rows; with grey every pixel drawn takes the grey level (r + g + b) / 3.
    bool Copy(const CWOXPixelRows& rows, int x, int y, int w, int h, int sx, int sy, bool keyed, COLORREF key,
              bool grey = false) const;

private:
    uint8_t* m_bits = nullptr;
    int m_width = 0, m_height = 0, m_stride = 0;
    bool m_topDown = false;
    RECT m_clip{0, 0, 0, 0};
};

// One copy with a target prepared for it.
bool CopyBitmapPartToDC(HDC dc, const CWOX_DIBBase& bitmap, int x, int y, int w, int h, int sx, int sy,
                        bool keyed = false, COLORREF key = RGB(255, 0, 255));
