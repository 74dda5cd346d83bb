// CDC: attaching, objects, attributes and mapping; the paint, client and window DCs.
#include "win_internal.h"

#include <cstdlib>

// Ties CDC objects to GDI device context handles and passes state, selection and mapping calls on
// to Win32. Attach and Detach keep m_hDC, m_hAttribDC and the permanent handle map in step, and
// FromHandle searches that map before it falls back to a temporary wrapper. Setters and selections
// act on m_hDC, while many of the queries read m_hAttribDC, so both handles matter when either is
// changed. The paint, client and window DCs acquire a handle in the constructor and detach it in
// the destructor, which keeps the base destructor from calling DeleteDC on it.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// Multiplies before dividing and rounds to nearest, with halves going away from zero: 7 * 1 / 2
// becomes (7 + 1) / 2 = 4, and -7 gives -4. A zero denominator returns the value unscaled.
LONG Scale(LONG value, LONG numerator, LONG denominator) {
    if (denominator == 0)
        return value;
    // The product of two 32-bit numbers may need up to 64 bits, so one factor is widened before
    // the multiplication.
    long long num = static_cast<long long>(value) * numerator;
    long long den = denominator;
    // Moving the sign to the numerator leaves a positive divisor, which the rounding below depends
    // on.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Integer division truncates toward zero, so a negative numerator is rounded by magnitude and
    // then negated. Adding the half directly would turn -7 / 2 into -6 / 2 = -3 instead of -4.
    long long result = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    return static_cast<LONG>(result);
}

} // namespace

// Destroys a handle that is still attached. A derived class whose handle needs another kind of
// release must detach it in its own destructor, which runs before this one.
CDC::~CDC() {
    if (m_hDC)
        ::DeleteDC(Detach());
}

// Looks for a permanent object first, then a temporary one, and creates a temporary wrapper only
// when both lookups miss. The wrapper belongs to the map, so callers must neither delete it nor
// keep it past DeleteTempMap.
CDC* PASCAL CDC::FromHandle(HDC hDC) {
    if (!hDC)
        return nullptr;
    if (CDC* permanent = afx::DCMap().LookupPermanent(hDC))
        return permanent;
    afx::ThreadState& st = afx::State();
    auto it = st.tempDC.find(hDC);
    if (it != st.tempDC.end())
        return it->second;
    CDC* temp = new CDC;
    // The handles are set directly, not through Attach, which would register the wrapper as the
    // permanent owner.
    temp->m_hDC = hDC;
    temp->m_hAttribDC = hDC;
    st.tempDC.emplace(hDC, temp);
    return temp;
}

// Frees the wrappers made by FromHandle while leaving their device contexts alive, because the
// wrappers never owned them.
void PASCAL CDC::DeleteTempMap() {
    afx::ThreadState& st = afx::State();
    // The entries move to a local map first, so the live map is already empty while the wrappers
    // are being deleted.
    auto temps = std::move(st.tempDC);
    st.tempDC.clear();
    for (auto& [key, dc] : temps) {
        // With a null m_hDC the CDC destructor skips DeleteDC; otherwise it would destroy a handle
        // that someone else still uses.
        dc->m_hDC = nullptr;
        dc->m_hAttribDC = nullptr;
        delete dc;
    }
}

// Takes ownership and uses the one handle for both output and attributes. A null handle is refused
// with the object unchanged, which lets callers pass the result of a Win32 create call straight
// in. The object should be empty beforehand, since a handle already held is simply overwritten.
BOOL CDC::Attach(HDC hDC) {
    if (!hDC)
        return FALSE;
    m_hDC = hDC;
    m_hAttribDC = hDC;
    afx::DCMap().SetPermanent(hDC, this);
    return TRUE;
}

// Gives the handle up without destroying it, so the caller becomes responsible for its release.
// The map entry goes first, while the handle value needed to find it is still known. Returns null
// if nothing was attached.
HDC CDC::Detach() {
    HDC hDC = m_hDC;
    if (hDC)
        afx::DCMap().RemovePermanent(hDC, this);
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return hDC;
}

// A DC that belongs to no window, such as a memory DC, makes WindowFromDC return null.
CWnd* CDC::GetWindow() const {
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

BOOL CDC::CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput,
                   const void* lpInitData) {
    return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
}

BOOL CDC::CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput,
                   const void* lpInitData) {
    return CreateDC(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData);
}

// A null pDC asks for a memory DC compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr));
}

// Detaches before destroying, so the permanent map no longer lists the handle when the system is
// free to reuse its value.
BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}
// Takes a level returned by SaveDC, or a negative number counted back from the current state: -1
// is the latest save.
BOOL CDC::RestoreDC(int nSavedDC) {
    return ::RestoreDC(m_hDC, nSavedDC);
}
int CDC::GetDeviceCaps(int nIndex) const {
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}

// ---------------------------------------------------------------------------------------------

CGdiObject* CDC::SelectStockObject(int nIndex) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}
// Returns the pen that was selected before, which callers keep so they can select it back before
// their own pen is destroyed. The brush, font and bitmap overloads follow the same pattern.
CPen* CDC::SelectObject(CPen* pPen) {
    return static_cast<CPen*>(CGdiObject::FromHandle(::SelectObject(m_hDC, afx::Handle(pPen))));
}
CBrush* CDC::SelectObject(CBrush* pBrush) {
    return static_cast<CBrush*>(CGdiObject::FromHandle(::SelectObject(m_hDC, afx::Handle(pBrush))));
}
CFont* CDC::SelectObject(CFont* pFont) {
    return static_cast<CFont*>(CGdiObject::FromHandle(::SelectObject(m_hDC, afx::Handle(pFont))));
}
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return static_cast<CBitmap*>(CGdiObject::FromHandle(::SelectObject(m_hDC, afx::Handle(pBitmap))));
}
// Regions differ from the other objects: GDI copies the region into the clip, so there is no
// previous object to return, and the result is a region type code.
int CDC::SelectObject(CRgn* pRgn) {
    return ::SelectClipRgn(m_hDC, reinterpret_cast<HRGN>(afx::Handle(pRgn)));
}
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, afx::Handle(pObject)));
}
HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) {
    return ::SelectObject(m_hDC, hObject);
}

CPen* CDC::GetCurrentPen() const {
    return static_cast<CPen*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)));
}
CBrush* CDC::GetCurrentBrush() const {
    return static_cast<CBrush*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CPalette* CDC::GetCurrentPalette() const {
    return static_cast<CPalette*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PAL)));
}
CFont* CDC::GetCurrentFont() const {
    return static_cast<CFont*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
    return static_cast<CBitmap*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    return static_cast<CPalette*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(
        ::SelectPalette(m_hDC, pPalette ? static_cast<HPALETTE>(*pPalette) : nullptr, bForceBackground))));
}
UINT CDC::RealizePalette() {
    return ::RealizePalette(m_hDC);
}

// ---------------------------------------------------------------------------------------------

COLORREF CDC::GetNearestColor(COLORREF crColor) const {
    return ::GetNearestColor(m_hAttribDC, crColor);
}
COLORREF CDC::GetBkColor() const {
    return ::GetBkColor(m_hAttribDC);
}
int CDC::GetBkMode() const {
    return ::GetBkMode(m_hAttribDC);
}
int CDC::GetPolyFillMode() const {
    return ::GetPolyFillMode(m_hAttribDC);
}
int CDC::GetROP2() const {
    return ::GetROP2(m_hAttribDC);
}
int CDC::GetStretchBltMode() const {
    return ::GetStretchBltMode(m_hAttribDC);
}
COLORREF CDC::GetTextColor() const {
    return ::GetTextColor(m_hAttribDC);
}
COLORREF CDC::SetBkColor(COLORREF crColor) {
    return ::SetBkColor(m_hDC, crColor);
}
int CDC::SetBkMode(int nBkMode) {
    return ::SetBkMode(m_hDC, nBkMode);
}
int CDC::SetPolyFillMode(int nPolyFillMode) {
    return ::SetPolyFillMode(m_hDC, nPolyFillMode);
}
int CDC::SetROP2(int nDrawMode) {
    return ::SetROP2(m_hDC, nDrawMode);
}
int CDC::SetStretchBltMode(int nStretchMode) {
    return ::SetStretchBltMode(m_hDC, nStretchMode);
}
COLORREF CDC::SetTextColor(COLORREF crColor) {
    return ::SetTextColor(m_hDC, crColor);
}
COLORREF CDC::GetDCBrushColor() const {
    return ::GetDCBrushColor(m_hDC);
}
COLORREF CDC::SetDCBrushColor(COLORREF crColor) {
    return ::SetDCBrushColor(m_hDC, crColor);
}
COLORREF CDC::GetDCPenColor() const {
    return ::GetDCPenColor(m_hDC);
}
COLORREF CDC::SetDCPenColor(COLORREF crColor) {
    return ::SetDCPenColor(m_hDC, crColor);
}
int CDC::SetGraphicsMode(int iMode) {
    return ::SetGraphicsMode(m_hDC, iMode);
}
int CDC::GetGraphicsMode() const {
    return ::GetGraphicsMode(m_hAttribDC);
}
CPoint CDC::GetBrushOrg() const {
    CPoint point;
    ::GetBrushOrgEx(m_hDC, &point);
    return point;
}
// Returns the previous origin, which the caller can pass back later to restore it.
CPoint CDC::SetBrushOrg(int x, int y) {
    CPoint point;
    ::SetBrushOrgEx(m_hDC, x, y, &point);
    return point;
}
CPoint CDC::SetBrushOrg(POINT point) {
    return SetBrushOrg(point.x, point.y);
}

// ---------------------------------------------------------------------------------------------

int CDC::GetMapMode() const {
    return ::GetMapMode(m_hAttribDC);
}
// Select the mapping mode before setting extents, because GDI ignores extent changes in the
// fixed-scale modes.
int CDC::SetMapMode(int nMapMode) {
    return ::SetMapMode(m_hDC, nMapMode);
}
CPoint CDC::GetViewportOrg() const {
    CPoint point;
    ::GetViewportOrgEx(m_hAttribDC, &point);
    return point;
}
CPoint CDC::SetViewportOrg(int x, int y) {
    CPoint point;
    ::SetViewportOrgEx(m_hDC, x, y, &point);
    return point;
}
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight) {
    CPoint point;
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &point);
    return point;
}
CSize CDC::GetViewportExt() const {
    CSize size;
    ::GetViewportExtEx(m_hAttribDC, &size);
    return size;
}
CSize CDC::SetViewportExt(int cx, int cy) {
    CSize size;
    ::SetViewportExtEx(m_hDC, cx, cy, &size);
    return size;
}
CPoint CDC::GetWindowOrg() const {
    CPoint point;
    ::GetWindowOrgEx(m_hAttribDC, &point);
    return point;
}
CPoint CDC::SetWindowOrg(int x, int y) {
    CPoint point;
    ::SetWindowOrgEx(m_hDC, x, y, &point);
    return point;
}
CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight) {
    CPoint point;
    ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &point);
    return point;
}
CSize CDC::GetWindowExt() const {
    CSize size;
    ::GetWindowExtEx(m_hAttribDC, &size);
    return size;
}
CSize CDC::SetWindowExt(int cx, int cy) {
    CSize size;
    ::SetWindowExtEx(m_hDC, cx, cy, &size);
    return size;
}
void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const {
    ::DPtoLP(m_hAttribDC, lpPoints, nCount);
}
// A RECT is laid out as two consecutive POINTs, left-top and right-bottom, so it converts as an
// array of two. The corners are not reordered if an axis is flipped.
void CDC::DPtoLP(LPRECT lpRect) const {
    ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2);
}
// Sizes have no origin, so only the ratio of window to viewport extent applies. Absolute extents
// keep a flipped axis from changing the sign: with window 1000 and viewport 250, 50 device units
// give 50 * 1000 / 250 = 200.
void CDC::DPtoLP(LPSIZE lpSize) const {
    CSize windowExt = GetWindowExt();
    CSize viewportExt = GetViewportExt();
    lpSize->cx = Scale(lpSize->cx, std::abs(windowExt.cx), std::abs(viewportExt.cx));
    lpSize->cy = Scale(lpSize->cy, std::abs(windowExt.cy), std::abs(viewportExt.cy));
}
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const {
    ::LPtoDP(m_hAttribDC, lpPoints, nCount);
}
void CDC::LPtoDP(LPRECT lpRect) const {
    ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(lpRect), 2);
}
// The inverse ratio of DPtoLP for sizes: with window 1000 and viewport 250, 200 logical units give
// 200 * 250 / 1000 = 50. Rounding means a round trip need not restore every value exactly.
void CDC::LPtoDP(LPSIZE lpSize) const {
    CSize windowExt = GetWindowExt();
    CSize viewportExt = GetViewportExt();
    lpSize->cx = Scale(lpSize->cx, std::abs(viewportExt.cx), std::abs(windowExt.cx));
    lpSize->cy = Scale(lpSize->cy, std::abs(viewportExt.cy), std::abs(windowExt.cy));
}

// ---------------------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* pWnd) {
    m_hWnd = afx::Hwnd(pWnd);
    // Attach returns FALSE for a null handle, so a failed BeginPaint ends in an exception and not
    // in an unusable object.
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}

// Detach comes first so that ~CDC finds no handle to delete. EndPaint needs the same window and
// the m_ps that BeginPaint filled in, which is why both are kept as members.
CPaintDC::~CPaintDC() {
    HDC hDC = Detach();
    if (hDC)
        ::EndPaint(m_hWnd, &m_ps);
}

// GetDC covers the client area only, with the origin at its top left corner. A null window handle
// yields the DC of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) {
    m_hWnd = afx::Hwnd(pWnd);
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}

// A DC from GetDC must go back through ReleaseDC with the same window, not through DeleteDC, so it
// is detached before the base destructor runs.
CClientDC::~CClientDC() {
    HDC hDC = Detach();
    if (hDC)
        ::ReleaseDC(m_hWnd, hDC);
}

// Unlike CClientDC, this covers the whole window including caption and borders, with the origin at
// the window's top left corner.
CWindowDC::CWindowDC(CWnd* pWnd) {
    m_hWnd = afx::Hwnd(pWnd);
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}

CWindowDC::~CWindowDC() {
    HDC hDC = Detach();
    if (hDC)
        ::ReleaseDC(m_hWnd, hDC);
}
