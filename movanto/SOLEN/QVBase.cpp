/*
 * Holds the shared parts of the skinned controls: the owner of a font and text colour, the cutting
 * and drawing of picture elements, and small pointer, Shift and wheel queries. CutElement fills a
 * CDIB that belongs to the caller and empties it when the copy fails; DrawKeyed and DrawScaled
 * skip null and empty elements, so a control may draw without having kept the result. In
 * ControlText a new font reaches Take only after it was made, so a failed creation leaves the old
 * font in place.
 */
#include "SOLEN/QVBase.h"

#include "SOLEN/SkinImages.h"
#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <cstdio>
#include <cstring>

void CNotifyCtrl::ShowStatusText() {
    if (m_statusWindow)
        ::SetWindowTextA(m_statusWindow, m_statusText);
}

CQV_Base* CQV_Base::CloneInto(CWnd*) {
    return nullptr;
}

int CQV_Base::GetControlId() const {
    return 0;
}

namespace qv {

ControlText::~ControlText() {
    if (m_font)
        ::DeleteObject(m_font);
}

COLORREF ControlText::SetColour(HWND window, COLORREF colour) {
    const COLORREF old = m_colour;
    m_colour = colour;
    if (window)
        ::InvalidateRect(window, nullptr, FALSE);
    return old;
}

void ControlText::Take(HFONT made, HWND window) {
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
    if (window)
        ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
}

void ControlText::SetFont(HWND window, const LOGFONT& font) {
    if (HFONT made = ::CreateFontIndirectA(&font)) {
        Take(made, window);
        m_height = font.lfHeight;
    }
}

bool ControlText::MakeProgramFont(HWND window, int height, int weight) {
    HFONT made =
        ::CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DWORD(LegacyFontQuality()), FF_SWISS, LegacyProgramFontName());
    if (!made)
        return false;
    Take(made, window);
    m_height = height;
    return true;
}

void ControlText::SetHeight(int height) {
    // The current font's description is read back so that face, weight and quality survive the
    // change of height. Both branches pass a null window, so a control using this has to hand the
    // font on itself.
    LOGFONTA look{};
    if (m_font && ::GetObjectA(m_font, sizeof look, &look)) {
        look.lfHeight = height;
        if (HFONT made = ::CreateFontIndirectA(&look))
            Take(made, nullptr);
    } else {
        MakeProgramFont(nullptr, height, FW_NORMAL);
    }
    m_height = height;
}

void ControlText::Draw(HDC dc, int x, int y, const char* text, bool embossed, COLORREF colour) {
    const int length = int(std::strlen(text));
    if (embossed) {
        ::SetTextColor(dc, RGB(255, 255, 255));
        ::TextOutA(dc, x, y, text, length);
    }
    ::SetTextColor(dc, colour);
    ::TextOutA(dc, x - 1, y - 1, text, length);
}

bool CutElement(CDIB*& element, const CDIB* sheet, const RECT& rect, const char* missingTrace) {
    if (!element)
        element = new CDIB;
    // Without a sheet, an element from an earlier cut keeps its picture; a failed copy below
    // empties it.
    if (!sheet) {
        if (missingTrace)
            TraceLog("%s", missingTrace);
        return false;
    }
    if (!CopyDIBRect(element, sheet, rect.left, rect.top, rect.right, rect.bottom)) {
        element->Free();
        return false;
    }
    return true;
}

void DrawKeyed(CDIB* element, HDC dc, int x, int y) {
    if (element && !element->IsEmpty())
        element->DrawColorKeyed(dc, x, y, 0, 0, -1, -1, kQVKeyColour);
}

void DrawScaled(CDIB* element, HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, bool smooth) {
    if (!element || element->IsEmpty() || width <= 0 || height <= 0)
        return;
    HalftoneScope halftone(dc);
    if (smooth)
        element->DrawDibScaled(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    else
        element->StretchDraw(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
}

void CopyText(char (&to)[256], const char* from) {
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

bool PointerOverSelfOrParent(HWND self) {
    POINT p{};
    ::GetCursorPos(&p);
    HWND under = ::WindowFromPoint(p);
    return !under || under == self || under == ::GetParent(self);
}

bool ShiftHeld() {
    // The top bit of the result means the key is down, which makes the signed value negative.
    return ::GetAsyncKeyState(VK_SHIFT) < 0;
}

int WheelDirection(WPARAM wParam) {
    // The cast brings back the sign of the low 16 bits: 0xFF88 is -120 and gives -1. The size of
    // the turn is dropped, so 120 and 240 both give 1.
    const short delta = static_cast<short>(wParam & 0xFFFF);
    return delta > 0 ? 1 : delta < 0 ? -1 : 0;
}

} // namespace qv
