// Logical palettes. The surfaces are true colour: a palette only gives colours to
// PALETTEINDEX values and DIB_PAL_COLORS tables.
#include "gdi_internal.h"

#include <algorithm>

using namespace win32;
using namespace win32::gdi;

// Creates palettes as shared Palette objects behind handles, selects them into a DC, and reads,
// changes or searches their entries. A DC holds the Palette object itself, so SetPaletteEntries on
// a selected palette also changes what that DC sees. Realizing a palette maps no colours: it
// reports the entry count of the one selected. Palette handles go through LookupAs, and a failed
// lookup sets ERROR_INVALID_HANDLE.
HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return reinterpret_cast<HPALETTE>(Register(p));
}

// Builds a 6x6x6 colour cube of 216 entries, with channel steps of 51 so that level 5 reaches 255.
// Blue varies fastest, so an entry's index is 36r + 6g + b: levels 1, 2, 3 give index 51 and the
// colour 51, 102, 153.
HPALETTE CreateHalftonePalette(HDC) {
    auto p = std::make_shared<Palette>();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p->entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                                  static_cast<BYTE>(b * 51), 0});
    return reinterpret_cast<HPALETTE>(Register(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
    auto dc = DCFromHandle(hdc);
    auto p = LookupAs<Palette>(hpal, OBJ_PAL);
    if (!dc || !p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // Read the old handle before the pointer is replaced, since it is the return value. The
    // pointer is used unchecked, so a DC must hold a palette at all times.
    HPALETTE old = reinterpret_cast<HPALETTE>(dc->st.palette->handle);
    dc->st.palette = p;
    return old;
}

UINT RealizePalette(HDC hdc) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GDI_ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    return static_cast<UINT>(dc->st.palette->entries.size());
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, LPPALETTEENTRY out) {
    auto p = LookupAs<Palette>(hpal, OBJ_PAL);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    UINT size = static_cast<UINT>(p->entries.size());
    // A null buffer asks for the total size, whatever start and count are.
    if (!out)
        return size;
    if (start >= size)
        return 0;
    // start is below size here, so the subtraction cannot wrap. With 20 entries, start 16 and
    // count 10, four are copied.
    UINT n = std::min(count, size - start);
    std::copy_n(p->entries.begin() + start, n, out);
    return n;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* in) {
    auto p = LookupAs<Palette>(hpal, OBJ_PAL);
    if (!p || !in) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    // Stock palettes stay unchanged: the call returns 0 and sets no error.
    if (p->stock)
        return 0;
    UINT size = static_cast<UINT>(p->entries.size());
    if (start >= size)
        return 0;
    UINT n = std::min(count, size - start);
    std::copy_n(in, n, p->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF c) {
    auto p = LookupAs<Palette>(hpal, OBJ_PAL);
    if (!p || p->entries.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    UINT best = 0;
    // Larger than the greatest squared distance, 3 * 255 * 255 = 195075, so entry 0 is taken
    // first. The strict comparison below keeps the lowest index on a tie.
    int bestD = 1 << 30;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        int dr = GetRValue(c) - p->entries[i].peRed, dg = GetGValue(c) - p->entries[i].peGreen,
            db = GetBValue(c) - p->entries[i].peBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT, UINT, LPPALETTEENTRY) {
    if (!DCFromHandle(hdc))
        SetLastError(ERROR_INVALID_HANDLE);
    return 0; // not a palette device
}
