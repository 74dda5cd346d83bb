// CGdiObject and its kinds: pens, brushes, fonts, bitmaps, palettes and regions.
#include "win_internal.h"

#include <cstdlib>
#include <cstring>

// Wraps GDI handles in C++ objects that own them. The creation methods end in Attach, which turns
// a null handle from GDI into FALSE and otherwise records the object in the permanent map that
// serves every thread. A caller with only a raw handle uses FromHandle, which answers the recorded
// object or makes a temporary one kept in the calling thread's state. A permanent object deletes
// its handle on destruction unless Detach gave the handle away first; a temporary one is emptied
// before it is deleted, so the handle outlives it.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

namespace {

// A temporary object of the handle's kind, so that CPen::FromHandle and the like answer an
// object of their own class.
CGdiObject* NewTempObject(HGDIOBJ hObject) {
    // Pens from CreatePen and from ExtCreatePen have different type codes but share CPen. A handle
    // GDI does not recognize gives 0 and lands in the default case, so the caller still gets an
    // object, of the base class.
    switch (::GetObjectType(hObject)) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return new CPen;
    case OBJ_BRUSH:
        return new CBrush;
    case OBJ_FONT:
        return new CFont;
    case OBJ_BITMAP:
        return new CBitmap;
    case OBJ_PAL:
        return new CPalette;
    case OBJ_REGION:
        return new CRgn;
    default:
        return new CGdiObject;
    }
}

} // namespace

CGdiObject::~CGdiObject() {
    DeleteObject();
}

// An answer that came from the temporary map lasts only until DeleteTempMap runs on this thread,
// so it must not be stored. Repeated calls before then answer the same object.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) {
    if (!hObject)
        return nullptr;
    // The permanent map is asked first, so a handle attached after a temporary was made for it
    // answers its owner from then on.
    if (CGdiObject* permanent = afx::GdiMap().LookupPermanent(hObject))
        return permanent;
    afx::ThreadState& st = afx::State();
    auto it = st.tempGdi.find(hObject);
    if (it != st.tempGdi.end())
        return it->second;
    CGdiObject* temp = NewTempObject(hObject);
    // The field is set directly instead of through Attach, which would enter the temporary in the
    // permanent map and let other threads find it.
    temp->m_hObject = hObject;
    st.tempGdi.emplace(hObject, temp);
    return temp;
}

void PASCAL CGdiObject::DeleteTempMap() {
    afx::ThreadState& st = afx::State();
    // The entries move to a local map before any object is deleted, so a FromHandle call during
    // the loop would meet an empty map and not a dying object. The clear() is needed because a
    // moved-from map has no guaranteed content.
    auto temps = std::move(st.tempGdi);
    st.tempGdi.clear();
    for (auto& [key, obj] : temps) {
        // With the handle nulled, the destructor's DeleteObject returns early and the GDI object
        // survives; the temporary never owned it.
        obj->m_hObject = nullptr;
        delete obj;
    }
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (!hObject)
        return FALSE;
    m_hObject = hObject;
    // One handle has one entry, and the last object attached wins. Stock handles show this: two
    // objects created from the same stock index hold the same handle, and the map names the later
    // one.
    afx::GdiMap().SetPermanent(hObject, this);
    return TRUE;
}

// Gives the handle to the caller, who must delete it from now on. RemovePermanent erases the entry
// only if it names this object, so detaching a temporary, or an object whose entry was taken over,
// leaves the map as it is.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ hObject = m_hObject;
    if (hObject)
        afx::GdiMap().RemovePermanent(hObject, this);
    m_hObject = nullptr;
    return hObject;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    // Detach runs before the GDI call, so the map entry is gone before GDI can hand out the same
    // handle value for a new object.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObjectA(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const {
    return ::GetObjectType(m_hObject);
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
    return Attach(::GetStockObject(nIndex));
}

// ---------------------------------------------------------------------------------------------

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
    // A constructor has no return value, so the FALSE that Attach gives for a null handle becomes
    // a resource exception here and in the other creating constructors.
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}

CPen::CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle) {
    if (!CreatePen(nPenStyle, nWidth, pLogBrush, nStyleCount, lpStyle))
        AfxThrowResourceException();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount,
                     const DWORD* lpStyle) {
    return Attach(::ExtCreatePen(static_cast<DWORD>(nPenStyle), static_cast<DWORD>(nWidth), pLogBrush,
                                 static_cast<DWORD>(nStyleCount), lpStyle));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) {
    return Attach(::CreatePenIndirect(lpLogPen));
}

CBrush::CBrush(COLORREF crColor) {
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor) {
    if (!CreateHatchBrush(nIndex, crColor))
        AfxThrowResourceException();
}

CBrush::CBrush(CBitmap* pBitmap) {
    if (!CreatePatternBrush(pBitmap))
        AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return Attach(::CreateSolidBrush(crColor));
}
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
    return Attach(::CreateHatchBrush(nIndex, crColor));
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
    return Attach(::CreateBrushIndirect(lpLogBrush));
}
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    // Checked here because the conversion to HBITMAP below dereferences the pointer.
    if (!pBitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Attach(::CreatePatternBrush(static_cast<HBITMAP>(*pBitmap)));
}
BOOL CBrush::CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage) {
    return Attach(::CreateDIBPatternBrushPt(lpPackedDIB, nUsage));
}
BOOL CBrush::CreateSysColorBrush(int nIndex) {
    return Attach(::GetSysColorBrush(nIndex));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return Attach(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision,
                       BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    // Zeroed so that the copy below, at most LF_FACESIZE - 1 characters, always leaves a
    // terminator. A null face name leaves the field empty, and the font mapper then chooses by the
    // other attributes.
    LOGFONT logFont{};
    logFont.lfCharSet = DEFAULT_CHARSET;
    // At this point lfHeight holds tenths of a point, not logical units; CreatePointFontIndirect
    // converts it.
    logFont.lfHeight = nPointSize;
    if (lpszFaceName)
        std::strncpy(logFont.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
    if (!lpLogFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Without a DC the screen's is borrowed for its resolution. If that fails too, 96 dpi is
    // assumed and the conversion to logical units is skipped.
    HDC hDC = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
    // Works on a copy, so the caller's structure keeps its height in tenths of a point.
    LOGFONT logFont = *lpLogFont;
    // Tenths of a point to device pixels, then to logical units of the DC.
    int dpi = hDC ? ::GetDeviceCaps(hDC, LOGPIXELSY) : 96;
    // 720 is 72 points per inch times ten, and adding half of it rounds positive heights to the
    // nearest pixel. At 96 dpi a height of 110 (11 points) gives (10560 + 360) / 720 = 15, where
    // plain division would give 14. The product is 64-bit so that a large height cannot overflow
    // it.
    POINT pt{0, static_cast<LONG>((static_cast<long long>(dpi) * logFont.lfHeight + 360) / 720)};
    // DPtoLP applies the DC's origins as well as its scale. Converting the origin too and
    // subtracting it leaves the bare height.
    POINT ptOrg{0, 0};
    if (hDC) {
        ::DPtoLP(hDC, &pt, 1);
        ::DPtoLP(hDC, &ptOrg, 1);
    }
    // The absolute value removes the sign that a mapping mode with y pointing up would bring. The
    // minus makes GDI match the character height instead of the cell height. A height of 0 stays
    // 0, which asks for GDI's default.
    logFont.lfHeight = -std::abs(pt.y - ptOrg.y);
    // Only the borrowed screen DC is released; a DC passed in stays with its caller.
    if (!pDC && hDC)
        ::ReleaseDC(nullptr, hDC);
    return CreateFontIndirect(&logFont);
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) {
    return Attach(::CreateBitmapIndirect(lpBitmap));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(afx::Hdc(pDC), nWidth, nHeight));
}
BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight) {
    return CreateCompatibleBitmap(pDC, nWidth, nHeight);
}
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(*this), dwCount, lpBits));
}
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
    return static_cast<DWORD>(
        ::GetBitmapBits(static_cast<HBITMAP>(*this), static_cast<LONG>(dwCount), lpBits));
}
// The dimension lives in this object alone. GDI is not told, so another object for the same handle
// does not see it.
CSize CBitmap::SetBitmapDimension(int nWidth, int nHeight) {
    CSize previous = m_dimension;
    m_dimension = CSize(nWidth, nHeight);
    return previous;
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) {
    return Attach(::CreatePalette(lpLogPalette));
}
BOOL CPalette::CreateHalftonePalette(CDC* pDC) {
    return Attach(::CreateHalftonePalette(afx::Hdc(pDC)));
}
int CPalette::GetEntryCount() {
    WORD count = 0;
    // For a palette, GetObject writes just the number of entries, as a WORD. On failure it answers
    // 0, and so does this method.
    if (!::GetObjectA(m_hObject, sizeof(WORD), &count))
        return 0;
    return count;
}
UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
    return ::GetPaletteEntries(static_cast<HPALETTE>(*this), nStartIndex, nNumEntries, lpPaletteColors);
}
UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) {
    return ::SetPaletteEntries(static_cast<HPALETTE>(*this), nStartIndex, nNumEntries, lpPaletteColors);
}
UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const {
    return ::GetNearestPaletteIndex(static_cast<HPALETTE>(*this), crColor);
}

// ---------------------------------------------------------------------------------------------

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
    return Attach(::CreateRectRgnIndirect(lpRect));
}
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect) {
    return Attach(::CreateEllipticRgnIndirect(lpRect));
}
BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}
BOOL CRgn::CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount, int nPolyFillMode) {
    if (!lpPoints || !lpPolyCounts || nCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The union of the polygons, each made on its own.
    HRGN result = ::CreateRectRgn(0, 0, 0, 0);
    if (!result)
        return FALSE;
    // The points of all polygons lie in one array without gaps, so this pointer walks from one
    // polygon's first point to the next.
    LPPOINT next = lpPoints;
    // Starting from an empty region, WINDING adds each polygon with OR, and other modes toggle it
    // with XOR. A square from 2 to 8 inside one from 0 to 10 thus leaves a hole under ALTERNATE
    // and vanishes into the larger one under WINDING.
    for (int i = 0; i < nCount; ++i) {
        HRGN part = ::CreatePolygonRgn(next, lpPolyCounts[i], nPolyFillMode);
        // One polygon that GDI refuses fails the whole call; the region gathered so far is deleted
        // and this object stays unchanged.
        if (!part) {
            ::DeleteObject(result);
            return FALSE;
        }
        ::CombineRgn(result, result, part, nPolyFillMode == WINDING ? RGN_OR : RGN_XOR);
        ::DeleteObject(part);
        // With counts {4, 3} the second polygon starts at lpPoints[4].
        next += lpPolyCounts[i];
    }
    return Attach(result);
}
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
// PathToRegion needs a closed path in the DC and uses it up: after success the DC no longer holds
// it.
BOOL CRgn::CreateFromPath(CDC* pDC) {
    return Attach(::PathToRegion(afx::Hdc(pDC)));
}
BOOL CRgn::CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData) {
    return Attach(::ExtCreateRegion(lpXForm, static_cast<DWORD>(nCount), pRgnData));
}
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) {
    ::SetRectRgn(static_cast<HRGN>(*this), x1, y1, x2, y2);
}
// Reshapes the existing region, so the handle and its map entry stay the same. lpRect is read here
// without a check and must not be null.
void CRgn::SetRectRgn(LPCRECT lpRect) {
    ::SetRectRgn(static_cast<HRGN>(*this), lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
// GDI writes the result into a region that must already exist, so create this one first, even if
// only as an empty rectangle. It may also be one of the sources, as in CreatePolyPolygonRgn. The
// answer is the kind of region that resulted, or ERROR.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
    return ::CombineRgn(static_cast<HRGN>(*this), pRgn1 ? static_cast<HRGN>(*pRgn1) : nullptr,
                        pRgn2 ? static_cast<HRGN>(*pRgn2) : nullptr, nCombineMode);
}
int CRgn::CopyRgn(const CRgn* pRgnSrc) {
    return ::CombineRgn(static_cast<HRGN>(*this), pRgnSrc ? static_cast<HRGN>(*pRgnSrc) : nullptr, nullptr,
                        RGN_COPY);
}
BOOL CRgn::EqualRgn(const CRgn* pRgn) const {
    return ::EqualRgn(static_cast<HRGN>(*this), pRgn ? static_cast<HRGN>(*pRgn) : nullptr);
}
int CRgn::OffsetRgn(int x, int y) {
    return ::OffsetRgn(static_cast<HRGN>(*this), x, y);
}
int CRgn::OffsetRgn(POINT point) {
    return ::OffsetRgn(static_cast<HRGN>(*this), point.x, point.y);
}
int CRgn::GetRgnBox(LPRECT lpRect) const {
    return ::GetRgnBox(static_cast<HRGN>(*this), lpRect);
}
BOOL CRgn::PtInRegion(int x, int y) const {
    return ::PtInRegion(static_cast<HRGN>(*this), x, y);
}
BOOL CRgn::PtInRegion(POINT point) const {
    return ::PtInRegion(static_cast<HRGN>(*this), point.x, point.y);
}
BOOL CRgn::RectInRegion(LPCRECT lpRect) const {
    return ::RectInRegion(static_cast<HRGN>(*this), lpRect);
}
// With a null buffer GDI answers the number of bytes needed, so callers ask once for the size and
// again for the data.
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
    return static_cast<int>(::GetRegionData(static_cast<HRGN>(*this), static_cast<DWORD>(nCount), lpRgnData));
}
