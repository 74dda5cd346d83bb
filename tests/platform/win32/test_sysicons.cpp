// The system icons of LoadIcon without an instance: 32 x 32 pictures with alpha, made once and
// shared; other ids and instances have none.
#include "win32/errors.h"
#include "win32/gdi.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SystemIcons, EachIdIsOneSharedPictureOfItsColour) {
    struct Case {
        LPCSTR id;
        int x, y;     // a pixel inside the shape, away from the sign
        BYTE r, g, b; // its colour
    } cases[] = {
        {IDI_HAND, 5, 16, 200, 32, 32},
        {IDI_QUESTION, 5, 16, 40, 96, 200},
        {IDI_EXCLAMATION, 16, 29, 240, 192, 0},
        {IDI_ASTERISK, 5, 16, 40, 120, 210},
    };
    for (const Case& c : cases) {
        HICON icon = LoadIconA(nullptr, c.id);
        ASSERT_TRUE(icon);
        EXPECT_EQ(LoadIconA(nullptr, c.id), icon);
        EXPECT_TRUE(DestroyIcon(icon)); // shared: it stays
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 32);
        EXPECT_EQ(bm.bmHeight, 32);
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 32;
        h.biHeight = -32;
        h.biPlanes = 1;
        h.biBitCount = 32;
        std::vector<uint32_t> px(32 * 32);
        HDC screen = GetDC(nullptr);
        ASSERT_EQ(GetDIBits(screen, info.hbmColor, 0, 32, px.data(), reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS),
                  32);
        ReleaseDC(nullptr, screen);
        // Inside the shape: the icon's colour, opaque; the corner transparent.
        const uint32_t p = px[static_cast<size_t>(c.y) * 32 + static_cast<size_t>(c.x)];
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_EQ((p >> 16) & 255, c.r);
        EXPECT_EQ((p >> 8) & 255, c.g);
        EXPECT_EQ(p & 255, c.b);
        EXPECT_EQ(px[0] >> 24, 0u);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

TEST(SystemIcons, OtherIdsAndInstancesHaveNone) {
    SetLastError(0);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(4711)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(1), IDI_HAND), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "nom"), nullptr);
}

} // namespace
