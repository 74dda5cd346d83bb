// The flat icon button's face, icon and edge.
#include "legacy/OwnerDrawnButton.h"

namespace {

// LineTo leaves out the end point, so a line from x 0 to x 10 colours pixels 0 to 9; the edge
// coordinates in DrawItem rely on this.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
}

} // namespace

COwnerDrawnButton::COwnerDrawnButton()
    : m_face(::GetSysColor(COLOR_BTNFACE)), m_shadow(::GetSysColor(COLOR_BTNSHADOW)),
      m_highlight(::GetSysColor(COLOR_BTNHIGHLIGHT)) {}

COwnerDrawnButton::~COwnerDrawnButton() {
    if (m_icon)
        ::DestroyIcon(m_icon);
}

// The icon flag has to be set first: without it the call does nothing and the caller still owns
// the icon. Passing the held icon again keeps it, and null destroys it and leaves the face bare.
void COwnerDrawnButton::SetIcon(HICON icon) {
    if (!(m_flags & ODB_ICON))
        return;
    if (m_icon && m_icon != icon)
        ::DestroyIcon(m_icon);
    m_icon = icon;
}

void COwnerDrawnButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !item->hDC)
        return;
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HBRUSH face = ::CreateSolidBrush(m_face);
    ::FillRect(dc, &r, face);
    ::DeleteObject(face);
    if ((m_flags & ODB_ICON) && m_icon)
        ::DrawIconEx(dc, (w - 15) / 2, (h - 15) / 2, m_icon, 16, 16, 0, nullptr, DI_NORMAL);
    if (!(m_flags & ODB_EDGE))
        return;
    // Edge mode 0 follows the button's selected state; modes 1 and 2 ignore it.
    const bool pressed = m_edgeMode == 1 || (m_edgeMode == 0 && (item->itemState & ODS_SELECTED));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, m_shadow);
    HPEN light = ::CreatePen(PS_SOLID, 1, m_highlight);
    if (shadow && light) {
        HGDIOBJ old = ::SelectObject(dc, shadow);
        if (pressed) {
            Line(dc, r.left, r.top, r.right - 1, r.top);
            Line(dc, r.left, r.top, r.left, r.bottom - 1);
        } else {
            // The shadow lines run through the bottom right corner and the light ones stop a pixel
            // short of them. On a 20 pixel wide button the light top line covers x 0 to 18 and the
            // shadow owns x 19.
            Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
            Line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
            ::SelectObject(dc, light);
            Line(dc, r.left, r.top, r.right - 1, r.top);
            Line(dc, r.left, r.top, r.left, r.bottom - 1);
        }
        ::SelectObject(dc, old);
    }
    if (shadow)
        ::DeleteObject(shadow);
    if (light)
        ::DeleteObject(light);
}
