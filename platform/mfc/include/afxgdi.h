// The GDI objects of the framework (CGdiObject, CPen, CBrush, CFont, CBitmap, CRgn, CPalette)
// and the device contexts (CDC, CPaintDC, CClientDC, CWindowDC). FromHandle answers the object
// attached to a handle or a temporary one that lives until the thread's next idle time.
#pragma once

#include "win32/user.h"
#include "win32/gdi.h"

#include "afx.h"
#include "afxwindefs.h"
#include "afxgeom.h"

// Wraps GDI handles and device contexts in C++ objects that own them, with members that work on
// the held handle. A drawing object gets its handle from a Create call, from Attach or from a
// throwing constructor, and is then selected into a CDC. SelectObject answers what was selected
// before, and the caller keeps that to select it back before its own object goes. The typed
// FromHandle functions share one lookup in CGdiObject and cast its result down. The window DC
// classes at the end tie the DC to the life of a local object.
class CBitmap;
class CDC;
class CWnd;

class CGdiObject : public CObject {
    DECLARE_DYNCREATE(CGdiObject)
public:
    CGdiObject() = default;
    // Deletes the attached object.
    ~CGdiObject() override;

    // Null means that nothing is attached. Change it through Attach, Detach or a Create call: a
    // plain assignment cannot make FromHandle find this object.
    HGDIOBJ m_hObject = nullptr;
    // The NullSafe test covers a call through a null object pointer, so an optional object
    // argument turns into a null handle.
    operator HGDIOBJ() const { return afx::NullSafe(this) ? m_hObject : nullptr; }
    HGDIOBJ GetSafeHandle() const { return afx::NullSafe(this) ? m_hObject : nullptr; }

    // The permanent object of the handle, else a temporary one of the handle's kind (CPen for a
    // pen, CBrush for a brush...). Null for a null handle.
    static CGdiObject* PASCAL FromHandle(HGDIOBJ hObject);
    // Ends the temporary objects given out by FromHandle. Keep the handle, not the pointer, if it
    // is needed beyond the current message.
    static void PASCAL DeleteTempMap();
    // The object becomes the owner: its destructor deletes the handle. Call Detach first if the
    // handle belongs to someone else.
    BOOL Attach(HGDIOBJ hObject);
    // After this the caller has to delete the returned handle.
    HGDIOBJ Detach();

    // Answers the number of bytes stored, 0 on failure. With a null buffer GDI answers the size
    // needed, which serves objects of variable size.
    int GetObject(int nCount, LPVOID lpObject) const;
    UINT GetObjectType() const;
    BOOL CreateStockObject(int nIndex);
    // GDI does not delete a pen or brush that is still selected into a DC, so select the former
    // object back first.
    BOOL DeleteObject();
    // Compares handles, not looks: two red pens made separately differ, while two empty objects
    // are equal.
    BOOL operator==(const CGdiObject& obj) const { return obj.m_hObject == m_hObject; }
    BOOL operator!=(const CGdiObject& obj) const { return obj.m_hObject != m_hObject; }
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    // The cast is unchecked, so the handle must really be a pen; a brush handle forced into HPEN
    // would yield a CPen pointer to a CBrush. Null stays null. The same holds for FromHandle in
    // the other derived classes.
    static CPen* PASCAL FromHandle(HPEN hPen) {
        return static_cast<CPen*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(hPen)));
    }
    CPen() = default;
    // The constructing forms throw CResourceException when the pen cannot be made.
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    // nStyleCount and lpStyle give the dash and gap lengths of a PS_USERSTYLE pen; for other
    // styles leave them at 0 and null.
    CPen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0,
         const DWORD* lpStyle = nullptr);
    // Answers FALSE where the constructor would throw. Width 0 gives a pen one pixel wide in any
    // mapping mode; dashed and dotted styles need a width of at most one pixel.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    BOOL CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount = 0,
                   const DWORD* lpStyle = nullptr);
    BOOL CreatePenIndirect(LPLOGPEN lpLogPen);
    operator HPEN() const { return reinterpret_cast<HPEN>(afx::NullSafe(this) ? m_hObject : nullptr); }
    // Suits pens made from a style, width and colour. A pen made from a LOGBRUSH is described by
    // an EXTLOGPEN, so ask GetExtLogPen for that.
    int GetLogPen(LOGPEN* pLogPen) { return GetObject(sizeof(LOGPEN), pLogPen); }
    int GetExtLogPen(EXTLOGPEN* pLogPen) { return GetObject(sizeof(EXTLOGPEN), pLogPen); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    static CBrush* PASCAL FromHandle(HBRUSH hBrush) {
        return static_cast<CBrush*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(hBrush)));
    }
    CBrush() = default;
    // The constructing forms throw CResourceException when the brush cannot be made.
    explicit CBrush(COLORREF crColor);
    // nIndex is a hatch style such as HS_CROSS. The order of arguments matters, as both are
    // integers and a swap would compile.
    CBrush(int nIndex, COLORREF crColor);
    explicit CBrush(CBitmap* pBitmap);
    BOOL CreateSolidBrush(COLORREF crColor);
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush);
    // Deleting the brush leaves the bitmap alone, so one bitmap can serve several brushes. With a
    // monochrome bitmap, 0 bits take the DC's text colour and 1 bits its background colour.
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    // The packed DIB is one block: the header, the colour table, then the pixels directly after.
    // nUsage tells whether the table holds RGB values or palette indexes.
    BOOL CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage);
    BOOL CreateSysColorBrush(int nIndex);
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(afx::NullSafe(this) ? m_hObject : nullptr); }
    int GetLogBrush(LOGBRUSH* pLogBrush) { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* PASCAL FromHandle(HFONT hFont) {
        return static_cast<CFont*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(hFont)));
    }
    CFont() = default;
    // Success does not prove that the typeface exists: GDI picks the nearest font when this one is
    // selected. A negative lfHeight asks for character height, a positive one for cell height.
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename);
    // nPointSize in tenths of a point; the height is converted through the DC (the screen when
    // null), as for MM_TEXT 96 pixels per inch.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    // lfHeight is read in tenths of a point here: 120 is 12 points, or 120 * 96 / 720 = 16 pixels
    // at 96 per inch. The caller's structure is const and keeps its point size.
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    operator HFONT() const { return reinterpret_cast<HFONT>(afx::NullSafe(this) ? m_hObject : nullptr); }
    int GetLogFont(LOGFONT* pLogFont) { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* PASCAL FromHandle(HBITMAP hBitmap) {
        return static_cast<CBitmap*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(hBitmap)));
    }
    CBitmap() = default;
    // Rows in lpBits are padded to 16 bits: a monochrome row 17 pixels wide takes 4 bytes. With
    // null bits the contents are undefined.
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
    // Pass the DC of a window or screen. A new memory DC holds a 1 x 1 monochrome bitmap, so a
    // bitmap compatible with it is monochrome too.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight);
    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(afx::NullSafe(this) ? m_hObject : nullptr); }
    int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits);
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const;
    CSize SetBitmapDimension(int nWidth, int nHeight);
    CSize GetBitmapDimension() const { return m_dimension; }

private:
    // Held in this object and not asked from GDI, so another CBitmap for the same handle does not
    // see it.
    CSize m_dimension;
};

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    static CPalette* PASCAL FromHandle(HPALETTE hPalette) {
        return static_cast<CPalette*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(hPalette)));
    }
    CPalette() = default;
    BOOL CreatePalette(LPLOGPALETTE lpLogPalette);
    BOOL CreateHalftonePalette(CDC* pDC);
    operator HPALETTE() const {
        return reinterpret_cast<HPALETTE>(afx::NullSafe(this) ? m_hObject : nullptr);
    }
    int GetEntryCount();
    // With a null lpPaletteColors GDI answers the number of entries in the palette and copies
    // nothing.
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const;
    // The new colours reach the display only when the palette is realized again.
    UINT SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors);
    UINT GetNearestPaletteIndex(COLORREF crColor) const;
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* PASCAL FromHandle(HRGN hRgn) {
        return static_cast<CRgn*>(CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(hRgn)));
    }
    CRgn() = default;
    operator HRGN() const { return reinterpret_cast<HRGN>(afx::NullSafe(this) ? m_hObject : nullptr); }

    // The right and bottom edges are left out: (0, 0, 10, 10) covers pixels 0 to 9, so
    // PtInRegion(10, 5) is FALSE.
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(LPCRECT lpRect);
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2);
    BOOL CreateEllipticRgnIndirect(LPCRECT lpRect);
    BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode);
    BOOL CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount, int nPolyFillMode);
    // x3 and y3 are the width and height of the ellipse that rounds the corners, not a point.
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3);
    // The DC must hold a finished path, that is, after EndPath. The path is used up, and the
    // region is in device units.
    BOOL CreateFromPath(CDC* pDC);
    BOOL CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData);

    // Reshapes the region already held, so one must have been created before.
    void SetRectRgn(int x1, int y1, int x2, int y2);
    void SetRectRgn(LPCRECT lpRect);
    // The region becomes the combination of the two (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF,
    // RGN_COPY); the answer is the region type, ERROR on failure.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
    // As with CombineRgn, the target must already hold a region, even an empty one; GDI replaces
    // its contents and creates no new handle.
    int CopyRgn(const CRgn* pRgnSrc);
    BOOL EqualRgn(const CRgn* pRgn) const;
    int OffsetRgn(int x, int y);
    int OffsetRgn(POINT point);
    int GetRgnBox(LPRECT lpRect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT point) const;
    BOOL RectInRegion(LPCRECT lpRect) const;
    // Call first with a null buffer to learn the size in bytes, then again with a buffer of that
    // size.
    int GetRegionData(LPRGNDATA lpRgnData, int nCount) const;
};

// ---------------------------------------------------------------------------------------------

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    CDC() = default;
    // Deletes a DC made by Create...; an attached DC is deleted too (as the framework does).
    ~CDC() override;

    HDC m_hDC = nullptr;       // output DC
    HDC m_hAttribDC = nullptr; // attribute DC (the same DC here)
    BOOL m_bPrinting = FALSE;

    HDC GetSafeHdc() const { return afx::NullSafe(this) ? m_hDC : nullptr; }
    operator HDC() const { return afx::NullSafe(this) ? m_hDC : nullptr; }
    CWnd* GetWindow() const;

    static CDC* PASCAL FromHandle(HDC hDC);
    static void PASCAL DeleteTempMap();
    // ~CDC deletes an attached DC. One that came from GetDC must therefore be detached and
    // released instead.
    BOOL Attach(HDC hDC);
    HDC Detach();
    // This and the next three setters only overwrite one of the two handles. Nothing is deleted,
    // so the caller must still have a hold on the former handle.
    virtual void SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
    virtual void SetOutputDC(HDC hDC) { m_hDC = hDC; }
    virtual void ReleaseAttribDC() { m_hAttribDC = nullptr; }
    virtual void ReleaseOutputDC() { m_hDC = nullptr; }
    BOOL IsPrinting() const { return m_bPrinting; }

    BOOL CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
    // An information context answers questions about the device but cannot be drawn on.
    BOOL CreateIC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData);
    // pDC null: compatible with the screen.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // Answers a level number for RestoreDC, 0 on failure.
    virtual int SaveDC();
    // A positive number names a saved level, a negative one counts back from the latest (-1).
    // Later levels are dropped too: after saves 1 and 2, RestoreDC(1) removes both.
    virtual BOOL RestoreDC(int nSavedDC);
    int GetDeviceCaps(int nIndex) const;

    // Objects. The answer is the object that was selected before (a temporary object when it
    // is not attached to one), null on failure.
    CGdiObject* SelectStockObject(int nIndex);
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    virtual CFont* SelectObject(CFont* pFont);
    // Works only on a memory DC, and a bitmap can be in one DC at a time. Select the old bitmap
    // back before using this one elsewhere.
    CBitmap* SelectObject(CBitmap* pBitmap);
    // Answers a region type and not a former object, because GDI copies the region as the clipping
    // area. The CRgn may be deleted afterwards.
    int SelectObject(CRgn* pRgn);
    CGdiObject* SelectObject(CGdiObject* pObject);
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CPalette* GetCurrentPalette() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    // Palettes need this call, as GDI's SelectObject does not take them. RealizePalette then maps
    // the colours to the device.
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette();

    // Attributes
    COLORREF GetNearestColor(COLORREF crColor) const;
    COLORREF GetBkColor() const;
    int GetBkMode() const;
    int GetPolyFillMode() const;
    int GetROP2() const;
    int GetStretchBltMode() const;
    COLORREF GetTextColor() const;
    // Like the other attribute setters, answers the former value, so that the caller can put it
    // back.
    virtual COLORREF SetBkColor(COLORREF crColor);
    int SetBkMode(int nBkMode);
    int SetPolyFillMode(int nPolyFillMode);
    int SetROP2(int nDrawMode);
    // After choosing HALFTONE, GDI requires the brush origin to be set again, or brushes may be
    // misaligned.
    int SetStretchBltMode(int nStretchMode);
    virtual COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetDCBrushColor() const;
    // Shows only while the stock DC_BRUSH is selected; the DC pen colour likewise needs DC_PEN.
    COLORREF SetDCBrushColor(COLORREF crColor);
    COLORREF GetDCPenColor() const;
    COLORREF SetDCPenColor(COLORREF crColor);
    int SetGraphicsMode(int iMode);
    int GetGraphicsMode() const;
    CPoint GetBrushOrg() const;
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT point);

    // Mapping
    int GetMapMode() const;
    CPoint GetViewportOrg() const;
    virtual int SetMapMode(int nMapMode);
    virtual CPoint SetViewportOrg(int x, int y);
    // Forwards to the virtual form, so an override of that one also serves callers that pass a
    // POINT.
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    virtual CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CSize GetViewportExt() const;
    // Extents count only in MM_ISOTROPIC and MM_ANISOTROPIC. In MM_ISOTROPIC set the window extent
    // first, since GDI adjusts the viewport to keep the units square.
    virtual CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE size) { return SetViewportExt(size.cx, size.cy); }
    CPoint GetWindowOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint OffsetWindowOrg(int nWidth, int nHeight);
    CSize GetWindowExt() const;
    // The scale is viewport extent over window extent: with 1000 here and a viewport of 200,
    // logical 500 lies 100 pixels from the origin.
    virtual CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE size) { return SetWindowExt(size.cx, size.cy); }
    // Converts in place. nCount must not exceed the points in the array; the default suits a
    // single point.
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    void DPtoLP(LPRECT lpRect) const;
    void DPtoLP(LPSIZE lpSize) const;
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
    void LPtoDP(LPRECT lpRect) const;
    void LPtoDP(LPSIZE lpSize) const;

    // Regions and clipping
    BOOL FillRgn(CRgn* pRgn, CBrush* pBrush);
    // nWidth is the thickness of the vertical strokes, nHeight that of the horizontal ones.
    BOOL FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight);
    BOOL InvertRgn(CRgn* pRgn);
    BOOL PaintRgn(CRgn* pRgn);
    virtual int GetClipBox(LPRECT lpRect) const;
    virtual BOOL PtVisible(int x, int y) const;
    BOOL PtVisible(POINT point) const { return PtVisible(point.x, point.y); }
    virtual BOOL RectVisible(LPCRECT lpRect) const;
    // Null removes the clipping. The region is copied and taken in device units, so a mapping mode
    // does not scale it.
    int SelectClipRgn(CRgn* pRgn);
    int SelectClipRgn(CRgn* pRgn, int nMode);
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(LPCRECT lpRect);
    int ExcludeUpdateRgn(CWnd* pWnd);
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(LPCRECT lpRect);
    int OffsetClipRgn(int x, int y);
    int OffsetClipRgn(SIZE size);

    // Lines
    CPoint GetCurrentPosition() const;
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    // The end point is not drawn: from (0, 0) to (10, 0) pixels 0 to 9 are set, and the current
    // position becomes (10, 0).
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    // The last two points need not lie on the ellipse; they only give the directions in which the
    // arc starts and ends.
    BOOL Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Polyline(const POINT* lpPoints, int nCount);
    // Starts at the current position and moves it to the last point, whereas Polyline neither uses
    // nor changes it.
    BOOL PolylineTo(const POINT* lpPoints, int nCount);
    BOOL PolyPolyline(const POINT* lpPoints, const DWORD* lpPolyPoints, int nCount);

    // Simple drawing
    void FillRect(LPCRECT lpRect, CBrush* pBrush);
    void FrameRect(LPCRECT lpRect, CBrush* pBrush);
    void InvertRect(LPCRECT lpRect);
    // The rectangle is not const because BF_ADJUST shrinks it to the area inside the edge.
    BOOL DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags);
    // Sets the background colour to clr and fills with it (the colour stays set).
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    // Takes a width and a height, not the right and bottom edges.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // Drawn by XOR, so a second call with the same rectangle removes it.
    void DrawFocusRect(LPCRECT lpRect);
    // Inverts (PATINVERT) the frame of lpRectLast (size sizeLast, brush pBrushLast or else pBrush)
    // and then the frame of lpRect (size, pBrush): either rectangle may be null. Drawing a frame
    // again at the same place erases it. Without a brush, a 50 % grey halftone pattern.
    void DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush = nullptr,
                      CBrush* pBrushLast = nullptr);

    // Shapes
    BOOL Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Chord(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Ellipse(int x1, int y1, int x2, int y2);
    BOOL Ellipse(LPCRECT lpRect);
    BOOL Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    BOOL Pie(LPCRECT lpRect, POINT ptStart, POINT ptEnd);
    BOOL Polygon(const POINT* lpPoints, int nCount);
    BOOL PolyPolygon(const POINT* lpPoints, const INT* lpPolyCounts, int nCount);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect);
    BOOL RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    BOOL RoundRect(LPCRECT lpRect, POINT point);

    // Bitmaps
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    // If source and destination sizes have different signs, the picture comes out mirrored.
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    // The mask must be monochrome: where it is 1 the foreground raster operation applies, where it
    // is 0 the background one.
    BOOL MaskBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, CBitmap& maskBitmap,
                 int xMask, int yMask, DWORD dwRop);
    // With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: full red at
    // alpha 128 is stored as red 128.
    BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc,
                        int ySrc, int nSrcWidth, int nSrcHeight, UINT clrTransparent);
    // dwMode decides how pMesh is read, as GRADIENT_RECT or GRADIENT_TRIANGLE entries. Vertex
    // colours have 16 bits a channel, so full red is 0xff00.
    BOOL GradientFill(TRIVERTEX* pVertices, ULONG nVertices, void* pMesh, ULONG nMeshElements, DWORD dwMode);
    // Answers CLR_INVALID for a point outside the clipping region.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT point) const { return GetPixel(point.x, point.y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    COLORREF SetPixel(POINT point, COLORREF crColor) { return SetPixel(point.x, point.y, crColor); }
    BOOL SetPixelV(int x, int y, COLORREF crColor);
    BOOL SetPixelV(POINT point, COLORREF crColor) { return SetPixelV(point.x, point.y, crColor); }

    // Text
    virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount);
    BOOL TextOut(int x, int y, const CString& str);
    virtual BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount,
                            LPINT lpDxWidths);
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, const CString& str, LPINT lpDxWidths);
    virtual CSize TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                                LPINT lpnTabStopPositions, int nTabOrigin);
    CSize TabbedTextOut(int x, int y, const CString& str, int nTabPositions, LPINT lpnTabStopPositions,
                        int nTabOrigin);
    // With DT_CALCRECT nothing is drawn and lpRect is resized to fit the text. The answer is the
    // text height.
    virtual int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    // The text is writable because DT_MODIFYSTRING lets the call put the shortened text back into
    // it.
    virtual int DrawTextEx(LPTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat,
                           LPDRAWTEXTPARAMS lpDTParams);
    int DrawTextEx(const CString& str, LPRECT lpRect, UINT nFormat, LPDRAWTEXTPARAMS lpDTParams);
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    // The output forms forward to the attribute forms, which is enough while both handles name the
    // same DC.
    CSize GetOutputTextExtent(LPCTSTR lpszString, int nCount) const {
        return GetTextExtent(lpszString, nCount);
    }
    CSize GetOutputTextExtent(const CString& str) const { return GetTextExtent(str); }
    CSize GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions,
                              LPINT lpnTabStopPositions) const;
    CSize GetTabbedTextExtent(const CString& str, int nTabPositions, LPINT lpnTabStopPositions) const;
    BOOL GetTextExtentExPoint(LPCTSTR lpszString, int nCount, int nMaxExtent, LPINT lpnFit, LPINT alpDx,
                              LPSIZE lpSize) const;
    UINT GetTextAlign() const;
    UINT SetTextAlign(UINT nFlags);
    int GetTextFace(int nCount, LPTSTR lpszFacename) const;
    int GetTextFace(CString& rString) const;
    BOOL GetTextMetrics(LPTEXTMETRIC lpMetrics) const;
    BOOL GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const { return GetTextMetrics(lpMetrics); }
    int GetTextCharacterExtra() const;
    int SetTextCharacterExtra(int nCharExtra);
    // Both ends are included: 'A' to 'Z' needs room for 26 integers in lpBuffer.
    BOOL GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const;
    BOOL GetCharABCWidths(UINT nFirstChar, UINT nLastChar, LPABC lpabc) const;

    // Paths
    BOOL AbortPath();
    // Drops any earlier path of the DC. The calls that use a path work only after EndPath.
    BOOL BeginPath();
    BOOL CloseFigure();
    BOOL EndPath();
    BOOL FillPath();
    // Needed to have both outline and interior: FillPath and StrokePath each use up the path, so a
    // second call would find none.
    BOOL StrokeAndFillPath();
    BOOL StrokePath();
    BOOL WidenPath();
    BOOL SelectClipPath(int nMode);
};

// BeginPaint/EndPaint around the object's life.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    // Throws CResourceException when painting cannot begin (no window).
    explicit CPaintDC(CWnd* pWnd);
    // Runs before ~CDC, which deletes an attached DC, so the paint DC has to leave m_hDC before
    // the base destructor runs.
    ~CPaintDC() override;

    // rcPaint inside it is the area that needs repainting; drawing outside it is clipped.
    PAINTSTRUCT m_ps{};

protected:
    // Kept because EndPaint needs the window as well as m_ps.
    HWND m_hWnd = nullptr;
};

// GetDC/ReleaseDC on the client area (of the screen for a null window).
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // Kept for ReleaseDC, which needs the window the DC was taken from; null stands for the
    // screen.
    HWND m_hWnd = nullptr;
};

// GetWindowDC/ReleaseDC on the whole window, non-client area included.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    // The origin is the window's top left corner, not that of the client area, so coordinates
    // differ from those of CClientDC.
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};
