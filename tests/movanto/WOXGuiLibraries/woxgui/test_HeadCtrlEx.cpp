// The column header's own painting: a skin bitmap of three frames drawn with unscaled edge
// bands (checked against ImageMagick's crop of the same file), the line look, the text shadow
// one pixel down and right (numpy) and the sort arrows of the system look.
#include "WOXDIB.h"
#include "WOXHeadCtrlEx.h"
#include "WOXMemoryRC.h"

#include "TestSupport.h"
#include "resources/image_ids.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

uint32_t Pixel(CWOXControlRC& surface, int x, int y) {
    GdiFlush();
    return reinterpret_cast<const uint32_t*>(surface.GetBits())[y * surface.GetWidth() + x] & 0xFFFFFF;
}

// Raw 32-bit rows, read by the python steps.
void Dump(CWOXControlRC& surface, const std::string& path) {
    GdiFlush();
    std::ofstream out(path, std::ios::binary);
    const int32_t head[2] = {surface.GetWidth(), surface.GetHeight()};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(surface.GetBits()),
              std::streamsize(surface.GetWidth()) * surface.GetHeight() * 4);
}

const char* kToPng = "import sys,numpy as np\n"
                     "from PIL import Image\n"
                     "d=open(sys.argv[1],'rb').read()\n"
                     "w,h=np.frombuffer(d[:8],'<i4')\n"
                     "a=np.frombuffer(d[8:],np.uint8).reshape(h,w,4)[:,:,2::-1]\n"
                     "Image.fromarray(np.ascontiguousarray(a)).save(sys.argv[2])\n";

class HeadCtrlExTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "head", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
        ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 10}, &parent, 1005));
        for (int width : {60, 80, 0}) {
            HDITEM item{};
            item.mask = HDI_WIDTH | HDI_TEXT;
            item.cxy = width;
            item.pszText = const_cast<char*>("");
            header.InsertItem(header.GetItemCount(), &item);
        }
    }
    void TearDown() override {
        header.DestroyWindow();
        parent.DestroyWindow();
    }
    CWnd parent;
    CHeadCtrlEx header;
    testsupport::ScopedTempDir dir;
};

TEST_F(HeadCtrlExTest, BitmapLookCopiesTheEdgeBandsOfTheStatesFrame) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("convert") || !testsupport::HaveTool("compare"))
        GTEST_SKIP() << "python3 with PIL and ImageMagick are needed";
    // 40 x 30: three frames of 10 rows, columns of three gradients.
    const std::string bmp = dir.file("header.bmp");
    ASSERT_EQ(testsupport::RunCommand("convert -size 8x30 gradient:red-blue -size 24x30 gradient:lime-yellow "
                                      "-size 8x30 gradient:white-navy +append -type TrueColor BMP3:" +
                                      bmp),
              0);
    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadBMP(bmp.c_str()));
    ASSERT_TRUE(header.SetItemBitmap(&dib.GetHeader()->bmiHeader, dib.GetBits(), 8, 8, 3));
    // Edges that leave no middle, and no frames: ignored.
    EXPECT_FALSE(header.SetItemBitmap(&dib.GetHeader()->bmiHeader, dib.GetBits(), 20, 20, 3));
    EXPECT_FALSE(header.SetItemBitmap(&dib.GetHeader()->bmiHeader, dib.GetBits(), 8, 8, 0));
    header.SetColumnState(1, 2, -1);
    CWOXControlRC surface(200, 10);
    CDC* dc = surface.GetDC();
    ::FillRect(dc->GetSafeHdc(), std::data({RECT{0, 0, 200, 10}}),
               static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    header.PaintItems(dc, 0, 0);
    Dump(surface, dir.file("painted.raw"));
    std::ofstream(dir.file("topng.py")) << kToPng;
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("topng.py") + " " + dir.file("painted.raw") +
                                      " " + dir.file("painted.png")),
              0);
    struct Band {
        const char* name;
        int srcX, srcY, destX; // 8 x 10 each
    };
    // Item 0 (state 0) at 0..60, item 1 (state 2) at 60..140.
    const Band bands[] = {{"item 0 left", 0, 0, 0},
                          {"item 0 right", 32, 0, 52},
                          {"item 1 left", 0, 20, 60},
                          {"item 1 right", 32, 20, 132}};
    for (const Band& b : bands) {
        SCOPED_TRACE(b.name);
        std::string out;
        const std::string cmd = "convert " + bmp + " -crop 8x10+" + std::to_string(b.srcX) + "+" +
                                std::to_string(b.srcY) + " +repage " + dir.file("a.png") + " && convert " +
                                dir.file("painted.png") + " -crop 8x10+" + std::to_string(b.destX) +
                                "+0 +repage " + dir.file("b.png") + " && compare -metric AE " +
                                dir.file("a.png") + " " + dir.file("b.png") + " null: 2>&1";
        testsupport::RunCommand(cmd, &out);
        EXPECT_EQ(out, "0") << cmd;
    }
    // The zero-width item draws nothing; the middle of item 1 comes from frame 2's middle.
    EXPECT_NE(Pixel(surface, 100, 5), 0u);
    EXPECT_EQ(Pixel(surface, 150, 5), 0u);
    // A hot state outside the frames reads nothing: the item keeps what was under it.
    header.SetHotState(9);
    header.SetColumnState(0, 7, -1); // 7 is limited to the last frame
    ::FillRect(dc->GetSafeHdc(), std::data({RECT{0, 0, 200, 10}}),
               static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    header.PaintItems(dc, 0, 0);
    EXPECT_NE(Pixel(surface, 3, 5), 0u);
}

// The default skin's header.bmp, loaded by its resource id: three frames of 48 x 20 with 4-pixel
// edges. Edge bands equal ImageMagick's crop of the file, and every middle column the frame's
// middle column (the middle is stretched from a picture whose columns agree).
TEST_F(HeadCtrlExTest, DefaultSkinHeaderFramesByResourceId) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("convert") || !testsupport::HaveTool("compare"))
        GTEST_SKIP() << "python3 with PIL and ImageMagick are needed";
    const std::string bmp = std::string(MOVANTO_SKIN_SOURCE_DIR) + "/header.bmp";
    header.SetWindowPos(nullptr, 0, 0, 200, 20, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(header.LoadItemBitmap(IDB_WOXTLC_HEADER, 4, 4, 3));
    EXPECT_FALSE(header.LoadItemBitmap(7999, 4, 4, 3)); // no such resource: nothing changes
    header.SetColumnState(0, 1, -1);
    header.SetColumnState(1, 2, -1);
    header.SetTextShadow(FALSE);
    CWOXControlRC surface(200, 20);
    CDC* dc = surface.GetDC();
    ::FillRect(dc->GetSafeHdc(), std::data({RECT{0, 0, 200, 20}}),
               static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    header.PaintItems(dc, 0, 0);
    Dump(surface, dir.file("painted.raw"));
    std::ofstream(dir.file("topng.py")) << kToPng;
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("topng.py") + " " + dir.file("painted.raw") +
                                      " " + dir.file("painted.png")),
              0);
    struct Band {
        const char* name;
        int srcX, srcY, width, destX;
    };
    // Item 0 (state 1, the hot frame) at 0..60, item 1 (state 2, the pressed frame) at 60..140.
    std::vector<Band> bands = {{"item 0 left", 0, 20, 4, 0},
                               {"item 0 right", 44, 20, 4, 56},
                               {"item 1 left", 0, 40, 4, 60},
                               {"item 1 right", 44, 40, 4, 136}};
    for (int x : {4, 30, 55})
        bands.push_back({"item 0 middle", 10, 20, 1, x});
    for (int x : {64, 100, 135})
        bands.push_back({"item 1 middle", 10, 40, 1, x});
    for (const Band& b : bands) {
        SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(b.destX));
        const std::string size = std::to_string(b.width) + "x20+";
        std::string out;
        const std::string cmd = "convert " + bmp + " -crop " + size + std::to_string(b.srcX) + "+" +
                                std::to_string(b.srcY) + " +repage " + dir.file("a.png") + " && convert " +
                                dir.file("painted.png") + " -crop " + size + std::to_string(b.destX) +
                                "+0 +repage " + dir.file("b.png") + " && compare -metric AE " +
                                dir.file("a.png") + " " + dir.file("b.png") + " null: 2>&1";
        testsupport::RunCommand(cmd, &out);
        EXPECT_EQ(out, "0") << cmd;
    }
}

TEST_F(HeadCtrlExTest, LineLookAndTheShadowOnePixelDownAndRight) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is needed";
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = const_cast<char*>("Titre");
    header.SetItem(0, &item);
    header.SetWindowPos(nullptr, 0, 0, 200, 24, SWP_NOMOVE | SWP_NOZORDER);
    CWOXControlRC surface(200, 24);
    CDC* dc = surface.GetDC();
    auto paint = [&](bool shadow, COLORREF text, const char* name) {
        ::FillRect(dc->GetSafeHdc(), std::data({RECT{0, 0, 200, 24}}),
                   static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        header.SetTextShadow(shadow);
        header.SetShadowColor(RGB(255, 0, 0));
        header.SetItemTextColor(text);
        header.PaintItems(dc, 0, 0);
        Dump(surface, dir.file(name));
    };
    paint(false, RGB(255, 255, 0), "yellow.raw");
    // White separator at each item's right edge, white bottom line (end points not drawn).
    EXPECT_EQ(Pixel(surface, 60, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(surface, 60, 22), 0xFFFFFFu);
    EXPECT_EQ(Pixel(surface, 59, 23), 0xFFFFFFu);
    EXPECT_EQ(Pixel(surface, 0, 23), 0xFFFFFFu);
    EXPECT_EQ(Pixel(surface, 30, 22), 0u);
    paint(false, RGB(255, 0, 0), "red.raw");
    paint(true, RGB(255, 255, 0), "both.raw");
    // Where the yellow text covers nothing, the picture with the shadow is the red text moved by
    // (1, 1).
    std::string out;
    const std::string script = "import numpy as np\n"
                               "def load(n):\n"
                               "  d=open(n,'rb').read(); w,h=np.frombuffer(d[:8],'<i4')\n"
                               "  return np.frombuffer(d[8:],np.uint8).reshape(h,w,4)[:,:,:3].astype(int)\n"
                               "y=load('" +
                               dir.file("yellow.raw") + "'); r=load('" + dir.file("red.raw") +
                               "'); b=load('" + dir.file("both.raw") +
                               "')\n"
                               "s=np.zeros_like(r); s[1:,1:]=r[:-1,:-1]\n"
                               "free=(y[:20,:58]==0).all(axis=2)\n"
                               "ink=(s[:20,:58]!=0).any(axis=2)\n"
                               "bad=(b[:20,:58]!=s[:20,:58]).any(axis=2)&free\n"
                               "print(int(ink.sum()), int(bad.sum()))\n";
    std::ofstream(dir.file("shadow.py")) << script;
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("shadow.py"), &out), 0) << out;
    int ink = 0, bad = -1;
    std::istringstream(out) >> ink >> bad;
    EXPECT_GT(ink, 20) << out;
    EXPECT_EQ(bad, 0) << out;
}

TEST_F(HeadCtrlExTest, SystemLookDrawsSortArrowsAndStatesStayWithinTheItems) {
    header.SetItemBitmap(nullptr, nullptr, 0, 0, 1); // the system look
    header.SetTextShadow(FALSE);
    header.SetColumnState(0, 1, -1);
    header.SetColumnState(1, 2, -1);
    EXPECT_FALSE(header.SetColumnState(5, 1, -1));
    EXPECT_EQ(header.GetColumnState(1), 2);
    header.SetWindowPos(nullptr, 0, 0, 200, 20, SWP_NOMOVE | SWP_NOZORDER);
    CWOXControlRC surface(200, 20);
    CDC* dc = surface.GetDC();
    header.PaintItems(dc, 0, 0);
    const uint32_t shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const uint32_t bgr = ((shadow & 0xFF) << 16) | (shadow & 0xFF00) | ((shadow >> 16) & 0xFF);
    // Row widths of the arrow's pixels inside each item (the edges left out).
    auto rows = [&](int left, int right) {
        std::vector<int> widths;
        for (int y = 2; y < 18; ++y) {
            int n = 0;
            for (int x = left + 2; x < right - 2; ++x)
                n += Pixel(surface, x, y) == bgr;
            if (n)
                widths.push_back(n);
        }
        return widths;
    };
    EXPECT_EQ(rows(0, 60), (std::vector<int>{9, 7, 5, 3, 1}));   // pointing down
    EXPECT_EQ(rows(60, 140), (std::vector<int>{1, 3, 5, 7, 9})); // pointing up
}

// The header paints nothing itself: a hot-tracking move over a new item reaches the parent as
// an invalid header area; without hot tracking the parent stays valid.
TEST_F(HeadCtrlExTest, HotTrackingRedrawsReachTheParent) {
    for (bool hot : {false, true}) {
        SCOPED_TRACE(hot);
        const LONG style = ::GetWindowLongA(header.m_hWnd, GWL_STYLE);
        ::SetWindowLongA(header.m_hWnd, GWL_STYLE, hot ? style | HDS_HOTTRACK : style & ~HDS_HOTTRACK);
        ::SendMessageA(header.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(100, 5));
        ::ValidateRect(header.m_hWnd, nullptr);
        ::ValidateRect(parent.m_hWnd, nullptr);
        ::SendMessageA(header.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5)); // item 0
        ::UpdateWindow(header.m_hWnd); // its paint request goes to the parent
        RECT update{};
        ::GetUpdateRect(parent.m_hWnd, &update, FALSE);
        if (hot) {
            const RECT area{0, 0, 200, 10};
            EXPECT_TRUE(::EqualRect(&update, &area)) << update.left << "," << update.top << "," << update.right << "," << update.bottom;
        } else {
            EXPECT_TRUE(::IsRectEmpty(&update));
        }
    }
}

TEST_F(HeadCtrlExTest, RightClicksAndTotalsGoToTheParent) {
    EXPECT_EQ(header.GetTotalWidth(), 140);
    struct Catcher : CWnd {
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_RBUTTONUP)
                point = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            return CWnd::WindowProc(m, w, l);
        }
        POINT point{-1, -1};
    } catcher;
    ASSERT_TRUE(
        catcher.CreateEx(0, nullptr, "catch", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CHeadCtrlEx placed;
    ASSERT_TRUE(placed.Create(WS_CHILD | WS_VISIBLE, RECT{20, 40, 120, 60}, &catcher, 9));
    ::SendMessageA(placed.m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 3));
    EXPECT_EQ(catcher.point.x, 25);
    EXPECT_EQ(catcher.point.y, 43);
    placed.DestroyWindow();
    catcher.DestroyWindow();
}

} // namespace
