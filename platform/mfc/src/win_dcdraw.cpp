// CDC drawing: clipping, lines, shapes, blits, text and paths.
#include "win_internal.h"
#include <algorithm>

namespace {

// Forwards drawing, clipping, text and path calls to GDI on the handles a CDC holds. Output and
// clipping use m_hDC, while text measurement, font queries and the current position read
// m_hAttribDC. Overloads that take a rectangle, a point or a CString unpack it and end in the same
// GDI function as the plain form. R and B turn optional wrapper objects into handles, passing null
// through. The solid and 3D rectangles are built on FillSolidRect, and DrawDragRect erases and
// redraws its frames by inverting pixels through InvertFrame.
HRGN R(CRgn* pRgn) {
    return pRgn ? static_cast<HRGN>(*pRgn) : nullptr;
}
// Lets callers pass a null brush pointer without a dereference; GDI then receives a null handle
// and decides what that means.
HBRUSH B(CBrush* pBrush) {
    return pBrush ? static_cast<HBRUSH>(*pBrush) : nullptr;
}

} // namespace

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush) {
    return ::FillRgn(m_hDC, R(pRgn), B(pBrush));
}
BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight) {
    return ::FrameRgn(m_hDC, R(pRgn), B(pBrush), nWidth, nHeight);
}
BOOL CDC::InvertRgn(CRgn* pRgn) {
    return ::InvertRgn(m_hDC, R(pRgn));
}
BOOL CDC::PaintRgn(CRgn* pRgn) {
    return ::PaintRgn(m_hDC, R(pRgn));
}
// The clip queries read m_hDC, not m_hAttribDC, because clipping is set on the output handle.
int CDC::GetClipBox(LPRECT lpRect) const {
    return ::GetClipBox(m_hDC, lpRect);
}
BOOL CDC::PtVisible(int x, int y) const {
    return ::PtVisible(m_hDC, x, y);
}
BOOL CDC::RectVisible(LPCRECT lpRect) const {
    return ::RectVisible(m_hDC, lpRect);
}
// A null region removes the clip altogether. GDI works with a copy, so the caller may delete or
// change its region afterwards.
int CDC::SelectClipRgn(CRgn* pRgn) {
    return ::SelectClipRgn(m_hDC, R(pRgn));
}
// Combines the region with the present clip according to nMode. A null region is accepted only
// with RGN_COPY, where it resets the clip.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode) {
    return ::ExtSelectClipRgn(m_hDC, R(pRgn), nMode);
}
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) {
    return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2);
}
// The rectangle is dereferenced here, so it must not be null; the same holds for the other
// overloads that unpack an LPCRECT.
int CDC::ExcludeClipRect(LPCRECT lpRect) {
    return ::ExcludeClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
// Cuts the window's invalid area out of the clip, so drawing done now does not touch what the next
// paint will redraw.
int CDC::ExcludeUpdateRgn(CWnd* pWnd) {
    return ::ExcludeUpdateRgn(m_hDC, afx::Hwnd(pWnd));
}
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}
int CDC::IntersectClipRect(LPCRECT lpRect) {
    return ::IntersectClipRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
int CDC::OffsetClipRgn(int x, int y) {
    return ::OffsetClipRgn(m_hDC, x, y);
}
int CDC::OffsetClipRgn(SIZE size) {
    return ::OffsetClipRgn(m_hDC, size.cx, size.cy);
}

// ---------------------------------------------------------------------------------------------

CPoint CDC::GetCurrentPosition() const {
    CPoint point;
    ::GetCurrentPositionEx(m_hAttribDC, &point);
    return point;
}
// Returns the position before the move, so a caller can put it back.
CPoint CDC::MoveTo(int x, int y) {
    CPoint point;
    ::MoveToEx(m_hDC, x, y, &point);
    return point;
}
// Draws from the current position and moves it to (x, y), but leaves the end pixel itself undrawn.
// Joined segments therefore do not draw their shared point twice.
BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
// The two points need not lie on the curve: GDI uses the lines from the centre of the rectangle
// through them to find where the arc starts and ends.
BOOL CDC::Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd) {
    return ::Arc(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, ptStart.x, ptStart.y,
                 ptEnd.x, ptEnd.y);
}
BOOL CDC::Polyline(const POINT* lpPoints, int nCount) {
    return ::Polyline(m_hDC, lpPoints, nCount);
}
// Starts at the current position and leaves it at the last point, whereas Polyline neither uses
// nor moves it.
BOOL CDC::PolylineTo(const POINT* lpPoints, int nCount) {
    return ::PolylineTo(m_hDC, lpPoints, static_cast<DWORD>(nCount));
}
// lpPolyPoints holds the number of points in each line and nCount the number of lines. Counts of 3
// and 2 with nCount 2 consume five points from lpPoints.
BOOL CDC::PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount) {
    return ::PolyPolyline(m_hDC, lpPoints, lpPolyPoints, static_cast<DWORD>(nCount));
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FillRect(m_hDC, lpRect, B(pBrush));
}
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) {
    ::FrameRect(m_hDC, lpRect, B(pBrush));
}
void CDC::InvertRect(LPCRECT lpRect) {
    ::InvertRect(m_hDC, lpRect);
}
BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) {
    return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags);
}

// Fills by drawing an empty string with an opaque background, which needs no brush to be created
// or selected. The DC's background colour stays at clr afterwards, so a caller that still needs
// the old one must save and restore it.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // A negative size extends to the left or upwards of (x, y).
    CRect rect(x, y, x + cx, y + cy);
    // With x = 10 and cx = -4 the edges are 10 and 6; normalizing swaps them to 6 and 10, so the
    // filled rectangle has a positive width.
    rect.NormalizeRect();
    FillSolidRect(&rect, clr);
}

// Converts edges to a width and height: left 10 and right 30 give cx = 20.
void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               clrTopLeft, clrBottomRight);
}

// Draws a one-unit border from four filled strips and leaves the inside alone. At (0, 0) with size
// 10 by 5, the top strip covers x 0 to 8 and the left strip y 0 to 3, while the right strip at x =
// 9 and the bottom strip at y = 4 run full length. The top right and bottom left corners thus take
// clrBottomRight, which also remains as the background colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

// Drawn by XOR, so a second call with the same rectangle removes the focus frame again.
void CDC::DrawFocusRect(LPCRECT lpRect) {
    ::DrawFocusRect(m_hDC, lpRect);
}

BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd) {
    return ::Chord(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, ptStart.x, ptStart.y,
                   ptEnd.x, ptEnd.y);
}
// The curve is outlined with the selected pen and filled with the selected brush, so both must be
// chosen before the call. The other closed shapes here work the same way.
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) {
    return ::Ellipse(m_hDC, x1, y1, x2, y2);
}
BOOL CDC::Ellipse(LPCRECT lpRect) {
    return ::Ellipse(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd) {
    return ::Pie(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, ptStart.x, ptStart.y,
                 ptEnd.x, ptEnd.y);
}
BOOL CDC::Polygon(const POINT* lpPoints, int nCount) {
    return ::Polygon(m_hDC, lpPoints, nCount);
}
// lpPolyCounts gives the number of vertices per polygon and nCount the number of polygons. They
// are filled as one figure, so overlapping parts depend on the polygon fill mode.
BOOL CDC::PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount) {
    return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
}
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) {
    return ::Rectangle(m_hDC, x1, y1, x2, y2);
}
BOOL CDC::Rectangle(LPCRECT lpRect) {
    return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}
// The point is not a position: x and y are the width and height of the ellipse that rounds the
// corners.
BOOL CDC::RoundRect(LPCRECT lpRect, POINT point) {
    return ::RoundRect(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom, point.x, point.y);
}

// ---------------------------------------------------------------------------------------------

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) {
    return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}
BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, afx::Hdc(pSrcDC), xSrc, ySrc, dwRop);
}
// Source and destination sizes are separate, and the stretch mode of the destination DC decides
// how pixels are dropped or merged when shrinking.
BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, afx::Hdc(pSrcDC), xSrc, ySrc, nSrcWidth, nSrcHeight,
                        dwRop);
}
BOOL CDC::MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap,
                  int xMask, int yMask, DWORD dwRop) {
    return ::MaskBlt(m_hDC, x, y, nWidth, nHeight, afx::Hdc(pSrcDC), xSrc, ySrc,
                     static_cast<HBITMAP>(maskBitmap), xMask, yMask, dwRop);
}
BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, afx::Hdc(pSrcDC), xSrc, ySrc, nSrcWidth,
                        nSrcHeight, blend);
}
BOOL CDC::TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc,
                         int ySrc, int nSrcWidth, int nSrcHeight, UINT clrTransparent) {
    return ::TransparentBlt(m_hDC, xDest, yDest, nDestWidth, nDestHeight, afx::Hdc(pSrcDC), xSrc, ySrc,
                            nSrcWidth, nSrcHeight, clrTransparent);
}
BOOL CDC::GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements,
                       DWORD dwMode) {
    return ::GradientFill(m_hDC, pVertices, nVertices, pMesh, nMeshElements, dwMode);
}
COLORREF CDC::GetPixel(int x, int y) const {
    return ::GetPixel(m_hDC, x, y);
}
// Returns the colour actually set, which can differ from crColor when the device cannot show it
// exactly. SetPixelV reports only success and saves that work.
COLORREF CDC::SetPixel(int x, int y, COLORREF crColor) {
    return ::SetPixel(m_hDC, x, y, crColor);
}
BOOL CDC::SetPixelV(int x, int y, COLORREF crColor) {
    return ::SetPixelV(m_hDC, x, y, crColor);
}

// ---------------------------------------------------------------------------------------------

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}
// The length comes from the CString, so the text is not cut at an embedded null character.
BOOL CDC::TextOut(int x, int y, const CString& str) {
    return TextOut(x, y, str, str.GetLength());
}
// nCount is a byte count, since the ANSI function is called. With a rectangle, nOptions decides
// whether it clips the text, is filled with the background colour, or both.
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                     LPINT lpDxWidths) {
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}
BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths) {
    return ExtTextOut(x, y, nOptions, lpRect, str, static_cast<UINT>(str.GetLength()), lpDxWidths);
}
CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                         LPINT lpnTabStopPositions, int nTabOrigin) {
    LONG extent =
        ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions, lpnTabStopPositions, nTabOrigin);
    // GDI packs the size into one value, width in the low word and height in the high word:
    // 0x00100050 means 80 wide and 16 high. Neither can therefore exceed 65535.
    return CSize(LOWORD(extent), HIWORD(extent));
}
CSize CDC::TabbedTextOut(int x, int y, const CString& str, int nTabPositions, LPINT lpnTabStopPositions,
                         int nTabOrigin) {
    return TabbedTextOut(x, y, str, str.GetLength(), nTabPositions, lpnTabStopPositions, nTabOrigin);
}
// An nCount of -1 makes GDI measure a null-terminated string itself. With DT_CALCRECT nothing is
// drawn and lpRect is resized to fit the text.
int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
    return DrawText(str, str.GetLength(), lpRect, nFormat);
}
int CDC::DrawTextEx(LPTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat, LPDRAWTEXTPARAMS lpDTParams) {
    return ::DrawTextExA(m_hDC, lpszString, nCount, lpRect, nFormat, lpDTParams);
}
int CDC::DrawTextEx(const CString& str, LPRECT lpRect, UINT nFormat, LPDRAWTEXTPARAMS lpDTParams) {
    // DT_MODIFYSTRING may write into the text: work on a copy.
    CString copy(str);
    int length = copy.GetLength();
    // The four extra characters are the most that DrawTextEx may add when it modifies the string.
    // The altered text stays in the copy, so a caller who wants it must use the pointer overload.
    int result = DrawTextEx(copy.GetBuffer(length + 4), length, lpRect, nFormat, lpDTParams);
    // Without a length argument, ReleaseBuffer finds the end by the terminating null, which is
    // needed because the text may have become shorter or longer.
    copy.ReleaseBuffer();
    return result;
}
CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
    // Starting from zero makes a failed measurement return an empty size, not leftover stack
    // contents.
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hAttribDC, lpszString, nCount, &size);
    return CSize(size);
}
CSize CDC::GetTextExtent(const CString& str) const {
    return GetTextExtent(str, str.GetLength());
}
CSize CDC::GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions,
                               LPINT lpnTabStopPositions) const {
    DWORD extent =
        ::GetTabbedTextExtentA(m_hAttribDC, lpszString, nCount, nTabPositions, lpnTabStopPositions);
    return CSize(LOWORD(extent), HIWORD(extent));
}
CSize CDC::GetTabbedTextExtent(const CString& str, int nTabPositions, LPINT lpnTabStopPositions) const {
    return GetTabbedTextExtent(str, str.GetLength(), nTabPositions, lpnTabStopPositions);
}
// lpnFit receives how many characters fit into nMaxExtent, and alpDx the running width after each
// one, so alpDx needs room for nCount entries if it is given.
BOOL CDC::GetTextExtentExPoint(LPCTSTR lpszString, int nCount, int nMaxExtent, LPINT lpnFit, LPINT alpDx,
                               LPSIZE lpSize) const {
    return ::GetTextExtentExPointA(m_hAttribDC, lpszString, nCount, nMaxExtent, lpnFit, alpDx, lpSize);
}
UINT CDC::GetTextAlign() const {
    return ::GetTextAlign(m_hAttribDC);
}
UINT CDC::SetTextAlign(UINT nFlags) {
    return ::SetTextAlign(m_hDC, nFlags);
}
int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const {
    return ::GetTextFaceA(m_hAttribDC, nCount, lpszFacename);
}
int CDC::GetTextFace(CString& rString) const {
    // The zeroed buffer keeps the string conversion below valid even if the call writes nothing;
    // rString is then empty.
    char face[LF_FACESIZE + 1] = {};
    int result = ::GetTextFaceA(m_hAttribDC, sizeof(face), face);
    rString = face;
    return result;
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const {
    return ::GetTextMetricsA(m_hAttribDC, lpMetrics);
}
int CDC::GetTextCharacterExtra() const {
    return ::GetTextCharacterExtra(m_hAttribDC);
}
int CDC::SetTextCharacterExtra(int nCharExtra) {
    return ::SetTextCharacterExtra(m_hDC, nCharExtra);
}
// The buffer must hold nLastChar - nFirstChar + 1 entries, as both ends are included: 'A' to 'Z'
// needs 26.
BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const {
    return ::GetCharWidth32A(m_hAttribDC, nFirstChar, nLastChar, lpBuffer);
}
BOOL CDC::GetCharABCWidths(UINT nFirstChar, UINT nLastChar, LPABC lpabc) const {
    return ::GetCharABCWidthsA(m_hAttribDC, nFirstChar, nLastChar, lpabc);
}

// ---------------------------------------------------------------------------------------------

BOOL CDC::AbortPath() {
    return ::AbortPath(m_hDC);
}
// Opens a path bracket: drawing calls up to EndPath are recorded, not shown. Only after EndPath
// can the path be filled, stroked, widened or made into a clip.
BOOL CDC::BeginPath() {
    return ::BeginPath(m_hDC);
}
BOOL CDC::CloseFigure() {
    return ::CloseFigure(m_hDC);
}
BOOL CDC::EndPath() {
    return ::EndPath(m_hDC);
}
// Closes open figures, fills the inside with the selected brush and then discards the path, so a
// second fill or stroke needs a new one.
BOOL CDC::FillPath() {
    return ::FillPath(m_hDC);
}
// One call does both because FillPath followed by StrokePath would find the path already gone.
BOOL CDC::StrokeAndFillPath() {
    return ::StrokeAndFillPath(m_hDC);
}
BOOL CDC::StrokePath() {
    return ::StrokePath(m_hDC);
}
BOOL CDC::WidenPath() {
    return ::WidenPath(m_hDC);
}
// Merges the finished path into the clip by nMode, using up the path.
BOOL CDC::SelectClipPath(int nMode) {
    return ::SelectClipPath(m_hDC, nMode);
}

namespace {

// Inverts a frame of the rectangle with the DC's brush in four strips that do not overlap.
void InvertFrame(HDC dc, const RECT& r, SIZE size) {
    // For a 100 by 50 rectangle and a size of 2 by 2, the top and bottom strips are 100 by 2 and
    // the side strips 2 by 46. Overlapping corners would be inverted twice and so come out
    // unchanged.
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // Thickness is clamped to between zero and the rectangle's own extent, so a negative size
    // draws nothing on that axis and an oversized one fills the rectangle.
    const int cx = std::max<int>(0, std::min<int>(size.cx, w)), cy = std::max<int>(0, std::min<int>(size.cy, h));
    if (cy > 0) {
        ::PatBlt(dc, r.left, r.top, w, cy, PATINVERT);
        // The bottom strip takes only what the top one left: with h = 3 and cy = 2 it is min(2, 1)
        // = 1 high. When cy equals h the top strip has covered everything.
        if (h > cy)
            ::PatBlt(dc, r.left, r.bottom - std::min(cy, h - cy), w, std::min(cy, h - cy), PATINVERT);
    }
    // The sides fill the height between the top and bottom strips. With h = 3 and cy = 2 this is
    // -1, meaning no room is left and the sides are skipped.
    const int inner = h - 2 * cy;
    if (cx > 0 && inner > 0) {
        ::PatBlt(dc, r.left, r.top + cy, cx, inner, PATINVERT);
        if (w > cx)
            ::PatBlt(dc, r.right - std::min(cx, w - cx), r.top + cy, std::min(cx, w - cx), inner, PATINVERT);
    }
}

} // namespace

// Moves a drag frame by inverting the old one away and inverting the new one in. The old frame
// disappears only if its rectangle, size and brush match the call that drew it. Pass a null
// lpRectLast on the first call and a null lpRect on the last.
void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush,
                       CBrush* pBrushLast) {
    if (!m_hDC)
        return;
    HBRUSH halftone = nullptr;
    // The brush made here serves only when the caller supplies none, and it is the only one this
    // method has to delete.
    if (!pBrush) {
        static const WORD pattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
        HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, pattern);
        halftone = bits ? ::CreatePatternBrush(bits) : nullptr;
        // The pattern brush keeps its own copy of the bits, so the bitmap can go at once.
        if (bits)
            ::DeleteObject(bits);
    }
    HBRUSH brush = pBrush ? static_cast<HBRUSH>(pBrush->GetSafeHandle()) : halftone;
    // Without pBrushLast the old frame is erased with the current brush, so a caller that switches
    // brushes between calls must pass the earlier one.
    HBRUSH lastBrush = pBrushLast ? static_cast<HBRUSH>(pBrushLast->GetSafeHandle()) : brush;
    if (brush) {
        // The previous brush is remembered so that it can be selected back. If pBrushLast wraps no
        // handle, the current brush stands in for it.
        HGDIOBJ old = ::SelectObject(m_hDC, lastBrush ? lastBrush : brush);
        if (lpRectLast)
            InvertFrame(m_hDC, *lpRectLast, sizeLast);
        ::SelectObject(m_hDC, brush);
        // The new frame comes after the old one is erased; pixels in both are inverted twice and
        // so stay as they were when the brush is unchanged.
        if (lpRect)
            InvertFrame(m_hDC, *lpRect, size);
        ::SelectObject(m_hDC, old);
    }
    // Deletion waits until the old brush is back in the DC, because a GDI brush must not be
    // deleted while it is selected.
    if (halftone)
        ::DeleteObject(halftone);
}
