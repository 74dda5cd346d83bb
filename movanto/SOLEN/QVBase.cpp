#include "SOLEN/QVBase.h"

#include "SOLEN/SkinImages.h"
#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <cstdio>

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

bool CutElement(CDIB*& element, const CDIB* sheet, const RECT& rect, const char* missingTrace) {
    if (!element)
        element = new CDIB;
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
    return ::GetAsyncKeyState(VK_SHIFT) < 0;
}

int WheelDirection(WPARAM wParam) {
    const short delta = static_cast<short>(wParam & 0xFFFF);
    return delta > 0 ? 1 : delta < 0 ? -1 : 0;
}

} // namespace qv
