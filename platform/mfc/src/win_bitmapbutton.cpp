// CBitmapButton.
#include "win_internal.h"

#include <afxext.h>

// Implements a button that paints itself from up to four bitmaps. AutoLoad attaches the object to
// an existing dialog control, uses the caption as the base of the bitmap names and sizes the
// button to its picture. DrawItem then picks one of the pictures by item state. The up picture,
// m_bitmap, gates both sizing and painting: without it SizeToContent and DrawItem do nothing.
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

CBitmapButton::~CBitmapButton() = default;

BOOL CBitmapButton::LoadBitmaps(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR) {
    m_bitmap.DeleteObject();
    m_bitmapSel.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel,
                                UINT nIDBitmapResourceFocus, UINT nIDBitmapResourceDisabled) {
    return LoadBitmaps(MAKEINTRESOURCEA(nIDBitmapResource), MAKEINTRESOURCEA(nIDBitmapResourceSel),
                       MAKEINTRESOURCEA(nIDBitmapResourceFocus), MAKEINTRESOURCEA(nIDBitmapResourceDisabled));
}

// Subclassing comes first because GetWindowText needs the window handle. A caption of "OK" gives
// the names "OKU", "OKD", "OKF" and "OKX". When FALSE comes from the bitmap check, the control is
// already subclassed.
BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
    if (!SubclassDlgItem(nID, pParent))
        return FALSE;
    CString name;
    GetWindowText(name);
    LoadBitmaps(name + "U", name + "D", name + "F", name + "X");
    if (!m_bitmap.m_hObject)
        return FALSE;
    SizeToContent();
    return TRUE;
}

void CBitmapButton::SizeToContent() {
    BITMAP info{};
    if (!m_bitmap.m_hObject || m_bitmap.GetObject(sizeof(info), &info) == 0)
        return;
    // SWP_NOMOVE makes the -1, -1 position irrelevant; only the size changes.
    SetWindowPos(nullptr, -1, -1, info.bmWidth, info.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    if (!lpDIS || !m_bitmap.m_hObject)
        return;
    // Pressed, focused and disabled pictures when there are any, else the up picture.
    CBitmap* pBitmap = &m_bitmap;
    UINT state = lpDIS->itemState;
    // Pressed wins over focused, and focused over disabled. A state whose picture is absent falls
    // through: ODS_SELECTED | ODS_FOCUS without m_bitmapSel shows m_bitmapFocus.
    if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject)
        pBitmap = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject)
        pBitmap = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject)
        pBitmap = &m_bitmapDisabled;
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CDC memDC;
    if (!memDC.CreateCompatibleDC(pDC))
        return;
    CBitmap* pOld = memDC.SelectObject(pBitmap);
    if (!pOld)
        return;
    CRect rect(lpDIS->rcItem);
    // Copied unscaled from the bitmap's top left corner.
    pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memDC, 0, 0, SRCCOPY);
    // The bitmap must leave memDC before the DC goes, since GDI lets a bitmap be selected into
    // only one DC at a time.
    memDC.SelectObject(pOld);
}
