// CDC::DrawDragRect inverts frames: drawing a frame once shows it, drawing it again as the last
// frame while drawing the next one erases it; the pattern is the brush's.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Surface {
    Surface(int w, int h) : w(w), h(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        dc.CreateCompatibleDC(nullptr);
        bmp = ::CreateDIBSection(dc.GetSafeHdc(), &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = ::SelectObject(dc.GetSafeHdc(), bmp);
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0;
    }
    ~Surface() {
        ::SelectObject(dc.GetSafeHdc(), old);
        ::DeleteObject(bmp);
    }
    std::string Art() const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                s += (bits[y * w + x] & 0xFFFFFF) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    int w, h;
    CDC dc;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

TEST(WinDragRectTest, FramesInvertAndTheLastFrameIsErased) {
    Surface s(6, 5);
    CBrush white;
    ASSERT_TRUE(white.CreateSolidBrush(RGB(255, 255, 255)));
    const RECT first{0, 0, 4, 4}, second{2, 1, 6, 5};
    s.dc.DrawDragRect(&first, SIZE{1, 1}, nullptr, SIZE{1, 1}, &white, &white);
    EXPECT_EQ(s.Art(), "####..\n"
                       "#..#..\n"
                       "#..#..\n"
                       "####..\n"
                       "......\n");
    s.dc.DrawDragRect(&second, SIZE{1, 1}, &first, SIZE{1, 1}, &white, &white);
    EXPECT_EQ(s.Art(), "......\n"
                       "..####\n"
                       "..#..#\n"
                       "..#..#\n"
                       "..####\n");
    // Only erasing: no new frame.
    s.dc.DrawDragRect(nullptr, SIZE{1, 1}, &second, SIZE{1, 1}, &white, &white);
    EXPECT_EQ(s.Art(), "......\n......\n......\n......\n......\n");
    // A frame wider than the rectangle fills it once.
    s.dc.DrawDragRect(&first, SIZE{3, 3}, nullptr, SIZE{1, 1}, &white, nullptr);
    EXPECT_EQ(s.Art(), "####..\n####..\n####..\n####..\n......\n");
}

TEST(WinDragRectTest, WithoutABrushTheFrameIsAHalftonePattern) {
    Surface s(4, 4);
    const RECT r{0, 0, 4, 4};
    s.dc.DrawDragRect(&r, SIZE{4, 4}, nullptr, SIZE{1, 1});
    const std::string art = s.Art();
    // Every second pixel, alternating from row to row.
    EXPECT_EQ(art[0] == '#', art[6] == '#');
    EXPECT_NE(art[0] == '#', art[1] == '#');
    EXPECT_NE(art[0] == '#', art[5] == '#');
}

} // namespace
