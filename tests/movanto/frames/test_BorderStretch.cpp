// Skin bitmaps stretched with fixed borders: the border columns and rows come through unchanged,
// the middle is the scaler's picture of the source middle, and refusals keep the caller's bitmap.
#include "frames/BorderStretch.h"
#include "frames/bm_cdib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

CDIB* Pattern(LONG w, LONG h) {
    auto* dib = new CDIB;
    EXPECT_TRUE(dib->Create(w, h, 24, 0));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib->GetPixelAddress(x, y);
            p[0] = BYTE(x * 7 + y), p[1] = BYTE(x ^ (y * 3)), p[2] = BYTE(200 - x - 2 * y);
        }
    return dib;
}

bool SamePixels(CDIB& a, LONG ax, LONG ay, CDIB& b, LONG bx, LONG by) {
    return std::memcmp(a.GetPixelAddress(ax, ay), b.GetPixelAddress(bx, by), 3) == 0;
}

// A band of a source, scaled on its own to the given size.
std::unique_ptr<CDIB> Middle(CDIB& source, const RECT& band, LONG w, LONG h) {
    auto m = std::make_unique<CDIB>();
    EXPECT_TRUE(m->Create(band.right - band.left, band.bottom - band.top, 24, 0));
    EXPECT_TRUE(m->CopyRectFrom(source.GetHeader(), band, POINT{0, 0}));
    EXPECT_TRUE(m->Resize(w, h));
    return m;
}

} // namespace

TEST(BorderStretch, WidthKeepsBothBordersAndScalesTheMiddle) {
    CDIB* slot = Pattern(100, 6);
    CDIB original(slot);
    CDIB* result = StretchDIBWidth(1, &slot, 10, 20, 150);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(slot, result);
    ASSERT_EQ(result->GetWidth(), 150);
    ASSERT_EQ(result->GetHeight(), 6);
    auto middle = Middle(original, RECT{10, 0, 80, 6}, 120, 6);
    for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 10; ++x)
            EXPECT_TRUE(SamePixels(*result, x, y, original, x, y)) << x << "," << y;
        for (LONG x = 0; x < 20; ++x)
            EXPECT_TRUE(SamePixels(*result, 130 + x, y, original, 80 + x, y)) << x << "," << y;
        for (LONG x = 0; x < 120; ++x)
            EXPECT_TRUE(SamePixels(*result, 10 + x, y, *middle, x, y)) << x << "," << y;
    }
    delete slot;
}

TEST(BorderStretch, HeightCountsRowsFromTheTopAndBordersComeFirst) {
    CDIB* slot = Pattern(5, 30);
    CDIB original(slot);
    ASSERT_NE(StretchDIBWithBorders(1, &slot, 1, 4, 2, 3, 9, 12), nullptr);
    ASSERT_EQ(slot->GetWidth(), 9);
    ASSERT_EQ(slot->GetHeight(), 12);
    // Corners are untouched by both steps: top-left 1x4, bottom-right 2x3.
    for (LONG y = 0; y < 4; ++y)
        EXPECT_TRUE(SamePixels(*slot, 0, y, original, 0, y)) << y;
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 2; ++x)
            EXPECT_TRUE(SamePixels(*slot, 7 + x, 9 + y, original, 3 + x, 27 + y)) << x << "," << y;
    delete slot;
}

TEST(BorderStretch, RefusalsKeepTheSlotsBitmap) {
    CDIB* slot = Pattern(20, 4);
    CDIB* held = slot;
    struct Case { int enabled; LONG left, right, width; } cases[] = {
        {0, 2, 2, 30},   // switched off
        {1, 12, 12, 30}, // borders wider than the bitmap
        {1, 5, 5, 8},    // new width narrower than the borders
        {1, 10, 10, 30}, // nothing in the middle to scale from
        {1, -1, 2, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StretchDIBWidth(c.enabled, &slot, c.left, c.right, c.width), nullptr) << c.left;
        EXPECT_EQ(slot, held);
        EXPECT_EQ(slot->GetWidth(), 20);
    }
    EXPECT_EQ(StretchDIBWidth(1, nullptr, 1, 1, 30), nullptr);
    CDIB* none = nullptr;
    EXPECT_EQ(StretchDIBHeight(1, &none, 1, 1, 30), nullptr);
    // Borders that fill the new size exactly leave no middle: the borders side by side.
    ASSERT_NE(StretchDIBWidth(1, &slot, 3, 4, 7), nullptr);
    EXPECT_EQ(slot->GetWidth(), 7);
    delete slot;
}

TEST(BorderStretch, OtherDepthsGetTheNewSizeWithoutContent) {
    auto* slot = new CDIB;
    ASSERT_TRUE(slot->Create(16, 3, 8, 256));
    std::memset(slot->GetBits(), 0x55, slot->GetImageSize());
    ASSERT_NE(StretchDIBWidth(1, &slot, 2, 2, 40), nullptr);
    EXPECT_EQ(slot->GetWidth(), 40);
    EXPECT_EQ(slot->GetBitCount(), 8);
    for (DWORD i = 0; i < slot->GetImageSize(); ++i)
        ASSERT_EQ(slot->GetBits()[i], 0) << i;
    delete slot;
}
