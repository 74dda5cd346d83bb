// How the static painter draws: background fills and bitmap blits, the icon, and the text with
// its alignment, truncation, path ellipsis, word wrap, scrolling and 3D look.
#include "WOXStaticGUIBase.h"

#include "WOXDIB.h"
#include "WOXDrawDIB.h"
#include "WOXGenericOptionsBlit.h"
#include "WOXMemoryRC.h"
#include "WOXUtf8.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kTextBuffer = 2048;
constexpr COLORREF kMagenta = RGB(255, 0, 255);

HDC SurfaceDC(IWOXMemoryRC* surface) {
    CDC* dc = surface ? surface->GetDC() : nullptr;
    return dc ? dc->GetSafeHdc() : nullptr;
}

SIZE Extent(HDC dc, const char* text, size_t length) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, text, int(length), &size);
    return size;
}

// Byte offsets where the characters of text start, and the length as the last entry.
std::vector<size_t> CharOffsets(const char* text, size_t length) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < length; ++i)
        if (IsUtf8CharStart(text, i))
            offsets.push_back(i);
    offsets.push_back(length);
    return offsets;
}

// Writes the first `keep` characters followed by "..." over text; the text is then at most as
// long as before.
void PutDots(char* text, const std::vector<size_t>& offsets, size_t keep) {
    char* end = text + offsets[keep];
    std::memcpy(end, "...", 3);
    end[3] = '\0';
}

WOXColour16 ToColour16(const WOXColor& c) {
    WOXColour16 out;
    out.red = uint16_t(c.red & 0xFF);
    out.green = uint16_t(c.green & 0xFF);
    out.blue = uint16_t(c.blue & 0xFF);
    return out;
}

} // namespace

void CWOX_StaticGUIBase::PaintStatic(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!surface || !control || !m_settings)
        return;
    if ((m_settings->dirty & 1) || !surface->IsBuffered()) {
        if (surface->IsTransparent())
            surface->ClearSurface();
        PaintBackground(surface, control);
        PaintIcon(surface, control);
        PaintText(surface, control);
        m_settings->dirty &= ~1u;
    }
    if (surface->GetDC())
        FirePainted(MakeSender(control), surface);
}

void CWOX_StaticGUIBase::PaintBackground(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    HDC dc = SurfaceDC(surface);
    if (!dc || !control || !m_settings)
        return;
    StaticGUISettings& s = *m_settings;
    const CWOXSize size = control->GetSize();
    const RECT all{0, 0, size.cx, size.cy};
    const DWORD style = control->GetStyle();
    const bool bitmap = s.hasBitmap && s.bitmap && !s.bitmap->IsEmpty();
    if (style & WOXS_BLACK_BACKGRND) {
        ::SetBkColor(dc, RGB(0, 0, 0));
        ::ExtTextOut(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    } else if (style & WOXS_USER_BACKGRND) {
        ::SetBkColor(dc, s.backgroundColor.ToColorRef());
        ::ExtTextOut(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    } else if (!bitmap && !(style & WOXS_NO_BACKGRND)) {
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    }
    if (!bitmap)
        return;
    const CWOX_DIB& picture = *s.bitmap;
    const bool generic = (style & WOXS_GENERIC_GRAPHICS) != 0;
    const bool transparent = (style & WOXS_TRANSPARENT_BACKGRND) != 0;
    if (generic && transparent) {
        if (s.blitOptions)
            DrawWithOptions(picture, dc, all, *s.blitOptions);
    } else if (generic) {
        if (s.blitOptions)
            DrawByRecipe(picture, surface, all, *s.blitOptions);
    } else if (transparent) {
        picture.DrawPartColorKey(dc, 0, 0, 0, 0, size.cx, size.cy, kMagenta);
    } else {
        picture.DrawStretchedOnTarget(surface, 0, 0, size.cx, size.cy, 0, 0, picture.GetWidth(),
                                      picture.GetAbsHeight(), SRCCOPY);
    }
}

void CWOX_StaticGUIBase::PaintIcon(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    HDC dc = SurfaceDC(surface);
    if (!dc || !control || !m_settings)
        return;
    StaticGUISettings& s = *m_settings;
    if (FireDrawIcon(MakeSender(control), surface, s.icon, s.iconRect))
        return;
    if (!s.icon)
        return;
    const CWOXSize size = control->GetSize();
    if (control->GetWindowStyle() & SS_CENTERIMAGE) {
        const int x = size.cx / 2 - ::GetSystemMetrics(SM_CXICON) / 2 - 1;
        const int y = size.cy / 2 - ::GetSystemMetrics(SM_CYICON) / 2 - 1;
        ::DrawIcon(dc, x, y, s.icon);
    } else {
        ::DrawIconEx(dc, 0, 0, s.icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
    }
}

void CWOX_StaticGUIBase::PaintText(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    HDC dc = SurfaceDC(surface);
    if (!dc || !control || !m_settings)
        return;
    StaticGUISettings& s = *m_settings;
    // The working copy: at most 2047 bytes, cut between characters.
    char buffer[kTextBuffer];
    const CString source = control->GetText();
    const size_t length = Utf8Prefix(source.GetString(), size_t(source.GetLength()), kTextBuffer - 1);
    std::memcpy(buffer, source.GetString(), length);
    buffer[length] = '\0';

    const CWOXSize size = control->GetSize();
    const CRect insets = control->GetInsets();
    RECT rect{insets.left + s.margins.left, insets.top + s.margins.top,
              size.cx - insets.right - s.margins.right, size.cy - insets.bottom - s.margins.bottom};

    const int previousMode = ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previousFont = nullptr;
    if (s.fontObject && s.fontObject->GetSafeHandle())
        previousFont = ::SelectObject(dc, s.fontObject->GetSafeHandle());
    const DWORD style = control->GetStyle();
    if (style & WOXS_TRUNCATE_STRING)
        TruncateWithEllipsis(surface, control, buffer, true);
    const WOXColor& colour = s.currentColor ? *s.currentColor : s.textColor;
    const COLORREF previousColour = ::SetTextColor(dc, colour.ToColorRef());

    const SIZE extent = Extent(dc, buffer, std::strlen(buffer));
    const int y = rect.top + (rect.bottom - rect.top) / 2 - extent.cy / 2 + 1;
    enum { kCentre, kLeft, kRight } mode = kCentre;
    if (style & WOXS_TEXTALIGN_CENTER)
        mode = kCentre;
    else if (style & WOXS_TEXTALIGN_LEFT)
        mode = kLeft;
    else if (style & WOXS_TEXTALIGN_RIGHT)
        mode = kRight;
    int x = rect.left;
    UINT align = TA_LEFT;
    if (mode == kCentre) {
        x = rect.left + int((rect.right - rect.left) * 0.5);
        align = TA_CENTER;
    } else if (mode == kRight) {
        x = rect.right;
        align = TA_RIGHT;
    }
    const UINT previousAlign = ::SetTextAlign(dc, align);

    if (s.drawTextFlags != unsigned(-1)) {
        ::SetTextAlign(dc, TA_LEFT);
        OutputText(surface, control, buffer, &rect, s.drawTextFlags, nullptr, 0);
    } else if (style & WOXS_DRAW_PATH_TEXT) {
        ::SetTextAlign(dc, TA_LEFT);
        UINT flags = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
        if (mode == kCentre)
            flags |= DT_CENTER;
        else if (mode == kRight)
            flags |= DT_RIGHT;
        OutputText(surface, control, buffer, &rect, flags, nullptr, 0);
    } else if (style & WOXS_MULTILINE) {
        ::SetTextAlign(dc, TA_LEFT);
        UINT flags = DT_WORDBREAK | DT_EXPANDTABS;
        if (style & WOXS_NO_PREFIX)
            flags |= DT_NOPREFIX;
        if (mode == kRight) {
            flags |= DT_RIGHT;
        } else if (mode == kCentre) {
            if (style & WOXS_GETTEXT) {
                const DWORD windowStyle = control->GetWindowStyle() & SS_TYPEMASK;
                if (windowStyle == SS_RIGHT)
                    flags |= DT_RIGHT;
                else if (windowStyle == SS_CENTER)
                    flags |= DT_CENTER;
            } else {
                flags |= DT_CENTER;
            }
        }
        OutputText(surface, control, buffer, &rect, flags, nullptr, 0);
    } else {
        if (style & WOXS_SCROLL_STRING) {
            x = rect.left - s.textOffset;
            ::SetTextAlign(dc, TA_LEFT);
        }
        if (style & WOXS_3DTEXT) {
            // The white copy first; the text itself in its own colour on top.
            ::SetTextColor(dc, RGB(255, 255, 255));
            const WOXColor* own = s.currentColor;
            WOXColor white(255, 255, 255, 255);
            s.currentColor = &white;
            const POINT shadow{x + 1, y + 1};
            OutputText(surface, control, buffer, &rect, 0, &shadow, 1);
            s.currentColor = const_cast<WOXColor*>(own);
            ::SetTextColor(dc, colour.ToColorRef());
        }
        const POINT at{x, y};
        OutputText(surface, control, buffer, &rect, 0, &at, 1);
    }

    ::SetTextAlign(dc, previousAlign);
    ::SetTextColor(dc, previousColour);
    if (previousFont)
        ::SelectObject(dc, previousFont);
    ::SetBkMode(dc, previousMode);
}

int CWOX_StaticGUIBase::TruncateWithEllipsisStepwise(IWOXMemoryRC* surface, CWOX_ControlBase* control,
                                                     char* text, bool withDots) {
    HDC dc = SurfaceDC(surface);
    if (!dc || !control || !text)
        return 0;
    const int W = control->GetSize().cx;
    int width = Extent(dc, text, std::strlen(text)).cx;
    if (width <= W)
        return width;
    const std::vector<size_t> offsets = CharOffsets(text, std::strlen(text));
    size_t n = offsets.size() - 1; // characters
    while (width != 0 && n > 3) {
        if (withDots)
            PutDots(text, offsets, n - 3);
        else
            text[offsets[n]] = '\0';
        width = Extent(dc, text, std::strlen(text)).cx;
        --n;
        if (width < W)
            break;
    }
    return width;
}

int CWOX_StaticGUIBase::TruncateWithEllipsis(IWOXMemoryRC* surface, CWOX_ControlBase* control, char* text,
                                             bool withDots) {
    HDC dc = SurfaceDC(surface);
    if (!dc || !control || !text)
        return 0;
    if (!withDots)
        return TruncateWithEllipsisStepwise(surface, control, text, withDots);
    const int W = control->GetSize().cx;
    const size_t length = std::strlen(text);
    // Every prefix measured once; the whole text's width comes with it.
    std::vector<int> ends(length + 1, 0);
    SIZE whole{0, 0};
    if (!::GetTextExtentExPoint(dc, text, int(length), 0, nullptr, ends.data(), &whole))
        return TruncateWithEllipsisStepwise(surface, control, text, withDots);
    if (whole.cx <= W)
        return whole.cx;
    const std::vector<size_t> offsets = CharOffsets(text, length);
    const size_t count = offsets.size() - 1;
    if (whole.cx == 0 || count <= 3)
        return whole.cx;
    // Candidate n keeps n - 3 characters and adds three dots, as the step-by-step loop tries
    // them from n = count down to 4. The prefix widths point at the first that fits; measuring
    // it and its larger neighbour settles the loop's own answer.
    const int dots = Extent(dc, "...", 3).cx;
    const auto predicted = [&](size_t n) {
        const size_t keep = n - 3;
        return (keep ? ends[offsets[keep] - 1] : 0) + dots;
    };
    std::vector<char> scratch(offsets[count - 3] + 4);
    const auto measure = [&](size_t n) {
        std::memcpy(scratch.data(), text, offsets[n - 3]);
        std::memcpy(scratch.data() + offsets[n - 3], "...", 4);
        return Extent(dc, scratch.data(), offsets[n - 3] + 3).cx;
    };
    size_t n = count;
    while (n > 4 && predicted(n) >= W)
        --n;
    int width = measure(n);
    if (width < W && width != 0) {
        while (n < count) { // a larger candidate the prefix sums misjudged
            const int larger = measure(n + 1);
            if (larger >= W || larger == 0)
                break;
            ++n;
            width = larger;
        }
    } else {
        while (n > 4 && width != 0 && width >= W)
            width = measure(--n);
    }
    PutDots(text, offsets, n - 3);
    return width;
}

void CWOX_StaticGUIBase::OutputText(IWOXMemoryRC* surface, CWOX_ControlBase* control, char* text, RECT* rect,
                                    unsigned flags, const POINT* point, int mode) {
    HDC dc = SurfaceDC(surface);
    if (!dc || !control || !text || !rect || !m_settings)
        return;
    StaticGUISettings& s = *m_settings;
    const bool alpha = (s.hasBitmap && s.bitmap && s.bitmap->IsPremultiplied()) || surface->IsTransparent();
    static const WOXColor kNone(0, 0, 0, 0);
    RECT copy = *rect;
    StaticTextRecord record;
    record.surface = surface;
    record.text = text;
    record.rectangle = rect;
    record.rectangleCopy = &copy;
    record.options = GetOptions();
    record.colour = s.currentColor ? s.currentColor : &kNone;
    record.font = s.fontObject.Get();
    record.mode = mode;
    record.alpha = alpha;
    if (FireDrawText(MakeSender(control), &record))
        return;
    if (alpha) {
        HFONT font = s.fontObject ? static_cast<HFONT>(s.fontObject->GetSafeHandle()) : nullptr;
        if (!font)
            font = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
        DrawTextWithAlpha(dc, text, *rect, font, ToColour16(*record.colour), mode == 0 ? flags : 0);
    } else if (mode == 0) {
        ::DrawText(dc, text, -1, rect, flags);
    } else if (point) {
        ::TextOut(dc, point->x, point->y, text, int(std::strlen(text)));
    }
}
