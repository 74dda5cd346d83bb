// The unscaled copies straight into a surface's 32-bit DIB section: every run length the row
// copies can meet (the wide steps, their ends and the pixels left one by one), for 24- and 32-bit
// bitmaps, keyed and not, against the rule written out pixel by pixel here.
#include "WOXDIB.h"
#include "WOXSurfaceCopy.h"

#include "DibSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 48, kH = 3;
constexpr COLORREF kKey = RGB(255, 0, 255);

uint32_t Noise(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

} // namespace

TEST(SurfaceCopy, EveryRunLengthKeepsAlphaAndLeavesTheKeyOut) {
    testsupport::DibSurface surface(kW, kH);
    ASSERT_NE(surface.bits, nullptr);
    for (const int bpp : {24, 32})
        for (const bool keyed : {false, true}) {
            CWOX_DIB picture;
            ASSERT_TRUE(picture.CreateBlank(kW, kH, bpp, 0));
            uint32_t state = 7u + bpp + keyed;
            std::vector<uint32_t> colours(size_t(kW) * kH);
            for (int y = 0; y < kH; ++y) {
                uint8_t* row = picture.GetRowPointer(y);
                for (int x = 0; x < kW; ++x) {
                    // A quarter of the pixels carry the key colour; 32-bit pixels a stray alpha.
                    uint32_t c = Noise(state) & 0xFFFFFF;
                    if (Noise(state) % 4 == 0)
                        c = 0xFF00FF;
                    colours[size_t(y) * kW + x] = c;
                    const uint8_t px[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16),
                                           uint8_t(Noise(state))};
                    std::memcpy(row + x * (bpp / 8), px, size_t(bpp / 8));
                }
            }
            for (int sx = 0; sx < 4; ++sx)
                for (int w = 0; w + sx <= kW; ++w) {
                    std::vector<uint32_t> before(size_t(kW) * kH);
                    for (uint32_t& p : before)
                        p = Noise(state) | (Noise(state) << 24);
                    std::memcpy(surface.bits, before.data(), before.size() * 4);
                    const int x = (w + sx) % 3;
                    ASSERT_TRUE(CopyBitmapPartToDC(surface.dc, picture, x, 0, w, kH, sx, 0, keyed, kKey));
                    for (int y = 0; y < kH; ++y)
                        for (int i = 0; i < kW; ++i) {
                            const size_t at = size_t(y) * kW + i;
                            uint32_t want = before[at];
                            if (i >= x && i < std::min(kW, x + w)) {
                                const uint32_t c = colours[size_t(y) * kW + sx + (i - x)];
                                if (!keyed || c != 0xFF00FF)
                                    want = (want & 0xFF000000u) | c;
                            }
                            ASSERT_EQ(surface.bits[at], want)
                                << bpp << " bits, keyed " << keyed << ", width " << w << " from " << sx
                                << ", pixel " << i << " row " << y;
                        }
                }
        }
}

// The copy goes straight into the pixels only where logical and device coordinates agree; any
// other mapping leaves the target unusable, and the caller's GDI drawing places the picture.
TEST(SurfaceCopy, OnlyAnIdentityMappingIsCopiedInto) {
    testsupport::DibSurface surface(kW, kH);
    const struct {
        const char* name;
        POINT viewport, window;
        int mapMode;
        SIZE windowExtent, viewportExtent;
        bool usable;
    } cases[] = {
        {"plain", {0, 0}, {0, 0}, MM_TEXT, {1, 1}, {1, 1}, true},
        {"equal origins", {5, 2}, {5, 2}, MM_TEXT, {1, 1}, {1, 1}, true},
        {"viewport moved", {3, 0}, {0, 0}, MM_TEXT, {1, 1}, {1, 1}, false},
        {"window moved", {0, 0}, {0, 1}, MM_TEXT, {1, 1}, {1, 1}, false},
        {"scaled", {0, 0}, {0, 0}, MM_ANISOTROPIC, {1, 1}, {2, 2}, false},
        {"identity extents", {0, 0}, {0, 0}, MM_ANISOTROPIC, {7, 7}, {7, 7}, true},
        {"flipped", {0, 0}, {0, 0}, MM_ANISOTROPIC, {1, 1}, {1, -1}, false},
    };
    for (const auto& c : cases) {
        SetMapMode(surface.dc, c.mapMode);
        if (c.mapMode == MM_ANISOTROPIC) {
            SetWindowExtEx(surface.dc, c.windowExtent.cx, c.windowExtent.cy, nullptr);
            SetViewportExtEx(surface.dc, c.viewportExtent.cx, c.viewportExtent.cy, nullptr);
        }
        SetViewportOrgEx(surface.dc, c.viewport.x, c.viewport.y, nullptr);
        SetWindowOrgEx(surface.dc, c.window.x, c.window.y, nullptr);
        EXPECT_EQ(CWOXDCPixels(surface.dc).IsUsable(), c.usable) << c.name;
        SetViewportOrgEx(surface.dc, 0, 0, nullptr);
        SetWindowOrgEx(surface.dc, 0, 0, nullptr);
        SetMapMode(surface.dc, MM_TEXT);
    }
}
