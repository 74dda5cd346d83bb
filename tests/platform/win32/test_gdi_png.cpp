// PNG files of surfaces, and moving pixels between surfaces and bitmaps.
#include "test_gdi_support.h"

#include "TestSupport.h"
#include "win32/filereplace.h"
#include "win32/png.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

// The alphas of 40 to 44 lie below many of the colour values, which reach 200, so premultiplying
// on load changes the pixels and the checks can tell the modes apart.
TEST(GdiPng, SurfacesRoundTripThroughPngFiles) {
    testsupport::ScopedTempDir dir;
    win32::Surface s(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            s.row(y)[x] = (static_cast<uint32_t>(x * 50) << 16) | (static_cast<uint32_t>(y * 100) << 8) | 7u |
                          (static_cast<uint32_t>(40 + x) << 24);
    std::string opaque = dir.file("opaque.png"), straight = dir.file("straight.png");
    ASSERT_TRUE(win32::SaveSurfacePng(s, opaque));
    ASSERT_TRUE(win32::SaveSurfacePng(s, straight, win32::PngAlpha::Straight));
    auto a = win32::LoadPng(opaque);
    auto b = win32::LoadPng(straight);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width(), 5);
    ASSERT_EQ(a->height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(a->pixel(x, y), (s.pixel(x, y) & 0xFFFFFF) | 0xFF000000u);
            EXPECT_EQ(b->pixel(x, y), s.pixel(x, y));
        }
    auto pre = win32::LoadPng(straight, true);
    uint32_t p = pre->pixel(4, 2), q = s.pixel(4, 2);
    EXPECT_EQ(p >> 24, q >> 24);
    // Premultiplying rounds to nearest: at (4, 2) red is 200 and alpha 44, so (200 * 44 + 127) /
    // 255 gives 35, where plain truncation would give 34.
    EXPECT_EQ((p >> 16) & 0xFF, (((q >> 16) & 0xFF) * (q >> 24) + 127) / 255);
    // A part of the surface.
    std::string part = dir.file("part.png");
    // The rectangle is cut to the surface: its bottom of 9 becomes 3, which leaves columns 1 and 2
    // of rows 1 and 2, a 2 x 2 picture.
    ASSERT_TRUE(win32::SaveSurfacePng(s, RECT{1, 1, 3, 9}, part));
    auto c = win32::LoadPng(part);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width(), 2);
    EXPECT_EQ(c->height(), 2);
    EXPECT_EQ(c->pixel(0, 0) & 0xFFFFFF, s.pixel(1, 1) & 0xFFFFFF);
}

TEST(GdiPng, BadFilesGiveClearErrors) {
    testsupport::ScopedTempDir dir;
    SetLastError(0);
    EXPECT_EQ(win32::LoadPng(dir.file("missing.png")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    testsupport::WriteFileText(dir.file("text.png"), "not a picture");
    EXPECT_EQ(win32::LoadPng(dir.file("text.png")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    // A real file cut short.
    win32::Surface s(64, 64);
    std::string good = dir.file("good.png");
    ASSERT_TRUE(win32::SaveSurfacePng(s, good));
    std::string bytes = testsupport::ReadFileText(good);
    EXPECT_EQ(win32::LoadPngFromMemory(bytes.data(), bytes.size() / 2), nullptr);
    // The whole buffer loads, so the refusal above comes from the cut alone.
    EXPECT_NE(win32::LoadPngFromMemory(bytes.data(), bytes.size()), nullptr);
    // Writing into a folder that does not exist fails and leaves nothing behind.
    EXPECT_FALSE(win32::SaveSurfacePng(s, dir.file("no/such/folder/x.png")));
    // No part of this rectangle lies on the 64 x 64 surface, so there are no pixels to save and
    // the call must fail.
    EXPECT_FALSE(win32::SaveSurfacePng(s, RECT{70, 70, 80, 80}, dir.file("empty.png")));
    // A save over a file keeps its rights; a full disk keeps the old picture and says so.
    ASSERT_EQ(chmod(good.c_str(), 0640), 0);
    ASSERT_TRUE(win32::SaveSurfacePng(s, good));
    struct stat st {};
    ASSERT_EQ(stat(good.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The fault makes the write step report a full disk; it is cleared with 0 below so that it
    // cannot reach a later save.
    win32::SetFileReplacementFault(win32::ReplaceStep::Write, ENOSPC);
    win32::Surface other(8, 8);
    EXPECT_FALSE(win32::SaveSurfacePng(other, good));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    win32::SetFileReplacementFault(win32::ReplaceStep::Write, 0);
    // The bytes were read before the second save of the same surface, so this also relies on equal
    // pixels encoding to equal files.
    EXPECT_EQ(testsupport::ReadFileText(good), bytes);
    // The two entries are text.png and good.png; a file left by any of the failed saves would
    // raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no temporary left";
}

TEST(GdiPng, BitmapsAndSurfacesExchangePixels) {
    win32::Surface s(3, 2);
    s.row(1)[2] = 0x80FF0000;
    HBITMAP bmp = win32::CreateBitmapFromSurface(s);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
    // Starting from -1 shows that the call really writes the origin.
    POINT origin{-1, -1};
    auto viaDC = win32::SurfaceFromDC(dc, &origin);
    ASSERT_TRUE(viaDC);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(viaDC->pixel(2, 1), 0x80FF0000u);
    SelectObject(dc, old);
    DeleteDC(dc);
    auto viaBitmap = win32::SurfaceFromBitmap(bmp);
    DeleteObject(bmp);
    // The pixels stay valid for whoever still holds the surface.
    ASSERT_TRUE(viaBitmap);
    EXPECT_EQ(viaBitmap->pixel(2, 1), 0x80FF0000u);
    // The handle is dead after DeleteObject, so a new request is refused, while the surface taken
    // before the deletion still has its pixels.
    EXPECT_EQ(win32::SurfaceFromBitmap(bmp), nullptr);
}

TEST(GdiPng, ScreenFollowsItsSize) {
    int w = win32::ScreenWidth(), h = win32::ScreenHeight();
    win32::SetScreenSize(800, 600);
    auto screen = win32::ScreenSurface();
    EXPECT_EQ(screen->width(), 800);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
    SetPixel(dc, 3, 3, RGB(9, 8, 7));
    // The surface fetched earlier sees what the DC draws, so both share one set of pixels. Red is
    // the high byte here, unlike in a COLORREF, where RGB(9, 8, 7) is 0x070809.
    EXPECT_EQ(screen->pixel(3, 3) & 0xFFFFFF, 0x090807u);
    DeleteDC(dc);
    win32::SetScreenSize(0, 0); // ignored
    EXPECT_EQ(win32::ScreenWidth(), 800);
    // The screen size outlives the test, so the size read at the start is put back for the tests
    // that follow.
    win32::SetScreenSize(w, h);
}
