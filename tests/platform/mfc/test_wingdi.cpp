// Geometry value types and the GDI wrappers: objects, the handle map's kinds, drawing through
// CDC into memory bitmaps, and the paint/client DCs of a window.
#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

TEST(WinGeometryTest, RectArithmeticFollowsUser32) {
    CRect a(0, 0, 10, 10), b(5, 5, 20, 20);
    EXPECT_EQ(a & b, CRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, CRect(0, 0, 20, 20));
    EXPECT_TRUE((a & CRect(30, 30, 40, 40)).IsRectNull()); // no overlap: all zero
    CRect inverted(10, 20, 0, 5);
    EXPECT_TRUE(inverted.IsRectEmpty());
    inverted.NormalizeRect();
    EXPECT_EQ(inverted, CRect(0, 5, 10, 20));
    EXPECT_EQ(inverted.Size(), CSize(10, 15));
    EXPECT_EQ(inverted.CenterPoint(), CPoint(5, 12));
    inverted.TopLeft() += CSize(1, 1); // a reference into the rectangle
    EXPECT_EQ(inverted.left, 1);
    EXPECT_TRUE(a.PtInRect(CPoint(0, 0)));
    EXPECT_FALSE(a.PtInRect(CPoint(10, 5))); // right edge outside
    CRect moved = a + CPoint(3, -2);
    EXPECT_EQ(moved, CRect(3, -2, 13, 8));
    moved.MoveToXY(0, 0);
    EXPECT_EQ(moved, a);
    EXPECT_EQ(CRect(1, 2, 3, 4).MulDiv(3, 2), CRect(2, 3, 5, 6)); // rounded to nearest
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    EXPECT_EQ(CPoint(MAKELPARAM(-3, 7)), CPoint(-3, 7)); // signed words of mouse messages
    CRect d(a);
    d.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(d, CRect(1, 2, 7, 6));
}

TEST(WinGdiTest, ObjectsAttachAndFromHandleKnowsTheirKind) {
    CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(pen.GetLogPen(&lp), static_cast<int>(sizeof(lp)));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(CGdiObject::FromHandle(pen.m_hObject), &pen);

    HBRUSH raw = CreateSolidBrush(RGB(9, 9, 9));
    CGdiObject* temp = CGdiObject::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->IsKindOf(RUNTIME_CLASS(CBrush)));
    EXPECT_EQ(CBrush::FromHandle(raw), temp);
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    // The temporary went, the brush stays.
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));
    DeleteObject(raw);

    HPEN handle = static_cast<HPEN>(pen);
    {
        CPen scoped;
        ASSERT_TRUE(scoped.Attach(pen.Detach()));
    } // deleted with its object
    EXPECT_EQ(GetObjectType(handle), 0u);
    EXPECT_EQ(CGdiObject::FromHandle(nullptr), nullptr);

    CRgn a, b, c;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgn(5, 0, 15, 10));
    ASSERT_TRUE(c.CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(c.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    CRect box;
    c.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(5, 0, 10, 10));
    EXPECT_TRUE(c.PtInRegion(7, 5));
    EXPECT_FALSE(c.PtInRegion(2, 5));

    // Point sizes become pixel heights through the screen's resolution.
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
    LOGFONT lf{};
    ASSERT_EQ(font.GetLogFont(&lf), static_cast<int>(sizeof(lf)));
    CClientDC screen(nullptr);
    int expected = (screen.GetDeviceCaps(LOGPIXELSY) * 100 + 360) / 720;
    EXPECT_EQ(lf.lfHeight, -expected);
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    // A brush that cannot be made throws, as the framework does.
    EXPECT_THROW(
        {
            try {
                CBrush broken(static_cast<CBitmap*>(nullptr));
            } catch (CException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
}

// A memory DC with a 32-bit bitmap selected.
class MemoryDC {
public:
    MemoryDC(int width, int height) {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap.Attach(CreateDIBSection(dc.m_hDC, &info, 0, &bits, nullptr, 0));
        old = dc.SelectObject(&bitmap);
    }
    ~MemoryDC() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST(WinGdiTest, DrawingThroughCDC) {
    MemoryDC mem(20, 20);
    CDC& dc = mem.dc;
    dc.FillSolidRect(0, 0, 20, 20, RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255)); // FillSolidRect leaves the colour set
    EXPECT_EQ(dc.GetPixel(19, 19), RGB(255, 255, 255));

    CBrush red(RGB(255, 0, 0));
    dc.FillRect(CRect(2, 2, 5, 5), &red);
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 255, 255));

    // Draw3dRect: the top and left sides in the first colour, the others in the second.
    dc.Draw3dRect(10, 10, 5, 5, RGB(0, 255, 0), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(13, 10), RGB(0, 255, 0));
    EXPECT_EQ(dc.GetPixel(14, 10), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(10, 14), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(12, 12), RGB(255, 255, 255));

    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* oldPen = dc.SelectObject(&blue);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_EQ(dc.GetCurrentPen(), &blue);
    dc.MoveTo(0, 18);
    dc.LineTo(6, 18);
    EXPECT_EQ(dc.GetPixel(3, 18), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(6, 18));
    dc.SelectObject(oldPen);

    // The viewport origin moves what is drawn.
    CPoint previous = dc.SetViewportOrg(5, 0);
    EXPECT_EQ(previous, CPoint(0, 0));
    dc.SetPixel(0, 0, RGB(1, 2, 3));
    dc.SetViewportOrg(previous);
    EXPECT_EQ(dc.GetPixel(5, 0), RGB(1, 2, 3));

    CSize extent = dc.GetTextExtent(CString("Hello"));
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 0);

    // BitBlt from another CDC.
    MemoryDC src(4, 4);
    src.dc.FillSolidRect(0, 0, 4, 4, RGB(10, 20, 30));
    EXPECT_TRUE(dc.BitBlt(16, 0, 4, 4, &src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dc.GetPixel(17, 1), RGB(10, 20, 30));
}

class CPaintingWnd : public CWnd {
public:
    int paints = 0;
    COLORREF seen = CLR_INVALID;

protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        paints++;
        dc.FillSolidRect(CRect(0, 0, 5, 5), RGB(0, 128, 0));
        seen = dc.GetPixel(1, 1);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(WinGdiTest, PaintAndClientDCs) {
    CPaintingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "paint", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
    wnd.Invalidate();
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_EQ(wnd.seen, RGB(0, 128, 0));
    {
        CClientDC dc(&wnd);
        EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 128, 0));
        EXPECT_EQ(dc.GetWindow(), &wnd);
    }
    // A paint DC without a window is refused with the framework's exception.
    CWnd none;
    EXPECT_THROW(
        {
            try {
                CPaintDC dc(&none);
            } catch (CResourceException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
    wnd.DestroyWindow();
}

} // namespace
