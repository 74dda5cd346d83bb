#include "WOXMemoryLayer.h"

#include "WOXDIB.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using drawtest::Surface;

namespace {

// Restores the platform's blits after a test that takes them away.
class MemoryLayerTest : public ::testing::Test {
protected:
    void TearDown() override { SetBlendEntryPoints(&AlphaBlend, &TransparentBlt); }
};

BITMAP BitmapOf(const CWOXDCLayer& layer) {
    BITMAP bm{};
    GetObject(layer.GetLayerBitmap(), sizeof(bm), &bm);
    return bm;
}

} // namespace

TEST_F(MemoryLayerTest, LayerFromRectCoversDCCoordinatesAndBlitsOnlyItsRect) {
    Surface screen(120, 70, RGB(10, 20, 30));
    CWOXDCLayer layer(screen.dc(), RECT{10, 10, 110, 60}, true);
    ASSERT_TRUE(layer.IsReady());
    EXPECT_EQ(BitmapOf(layer).bmWidth, 110);
    EXPECT_EQ(BitmapOf(layer).bmHeight, 60);
    EXPECT_EQ(GetPixel(layer.GetLayerDC(), 50, 30), RGB(10, 20, 30)); // contents copied

    const RECT all{0, 0, 110, 60};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(layer.GetLayerDC(), &all, red);
    DeleteObject(red);
    Surface target(120, 70, RGB(0, 0, 255));
    ASSERT_TRUE(layer.BlitTo(target.dc(), layer.GetRect()));
    EXPECT_EQ(target.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(target.At(109, 59), RGB(255, 0, 0));
    EXPECT_EQ(target.At(9, 30), RGB(0, 0, 255));
    EXPECT_EQ(target.At(50, 9), RGB(0, 0, 255));
    EXPECT_EQ(target.At(110, 30), RGB(0, 0, 255));
    EXPECT_FALSE(layer.BlitTo(target.dc(), nullptr));
}

TEST_F(MemoryLayerTest, LayersThatCouldNotBeMadeAreNotReady) {
    Surface screen(8, 8);
    CWOXDCLayer empty;
    CWOXDCLayer nullHeader(screen.dc(), static_cast<const BITMAPINFO*>(nullptr));
    CWOXDCLayer noDC(nullptr, RECT{0, 0, 10, 10}, true);
    CWOXDCLayer zeroSize(screen.dc(), RECT{0, 0, 0, 10}, uint8_t(128));
    const RECT some{0, 0, 4, 4};
    for (const CWOXDCLayer* layer : {&empty, &nullHeader, &noDC, &zeroSize}) {
        EXPECT_FALSE(layer->IsReady());
        EXPECT_EQ(layer->GetRect(), nullptr);
        EXPECT_FALSE(layer->BlitTo(screen.dc(), &some));
    }
    EXPECT_EQ(empty.GetAlpha(), 0);
    CWOXDCLayer copy(empty);
    EXPECT_FALSE(copy.IsReady());

    CWOXDCLayer layer(screen.dc(), RECT{0, 0, 4, 4}, true);
    ASSERT_TRUE(layer.IsReady());
    EXPECT_FALSE(layer.CreateSurface(nullptr, 4, 4));
    EXPECT_TRUE(layer.IsReady()); // a refused re-creation keeps the old surface
    EXPECT_TRUE(layer.Release());
    EXPECT_FALSE(layer.IsReady());
    EXPECT_EQ(layer.GetLayerDC(), nullptr);
}

TEST_F(MemoryLayerTest, CopyAndHeaderLayersKeepPixelsAlphaAndRect) {
    Surface screen(20, 10, RGB(1, 2, 3));
    CWOXDCLayer source(screen.dc(), RECT{2, 3, 20, 10}, uint8_t(77));
    CWOXDCLayer copy(source);
    ASSERT_TRUE(copy.IsReady());
    EXPECT_EQ(copy.GetAlpha(), 77);
    EXPECT_EQ(copy.GetRect()->left, 2);
    EXPECT_EQ(GetPixel(copy.GetLayerDC(), 19, 9), RGB(1, 2, 3));

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 6;
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    CWOXDCLayer section(screen.dc(), &info);
    ASSERT_TRUE(section.IsReady());
    EXPECT_EQ(section.GetAlpha(), 255);
    EXPECT_EQ(section.GetRect()->bottom, -4); // the header's height with its sign
}

TEST_F(MemoryLayerTest, BitmapLayerTakesPictureSizeAndLeavesMagentaOut) {
    Surface screen(8, 8);
    CWOX_DIB picture =
        drawtest::MakePicture(5, 3, [](int x, int) { return x == 2 ? RGB(255, 0, 255) : RGB(9, 8, 7); });
    CWOXDCLayer layer(screen.dc(), picture);
    ASSERT_TRUE(layer.IsReady());
    EXPECT_EQ(layer.GetRect()->right, 5);
    EXPECT_EQ(layer.GetRect()->bottom, 3);
    EXPECT_EQ(GetPixel(layer.GetLayerDC(), 0, 0), RGB(9, 8, 7));
    EXPECT_NE(GetPixel(layer.GetLayerDC(), 2, 1), RGB(255, 0, 255));

    SetBlendEntryPoints(&AlphaBlend, nullptr); // without colour keys the picture is copied whole
    layer.InitFromDIB(screen.dc(), picture);
    EXPECT_EQ(GetPixel(layer.GetLayerDC(), 2, 1), RGB(255, 0, 255));
}

struct BlendCase {
    const char* name;
    bool alphaBlend;
    uint8_t targetAlpha, sourceAlpha;
    uint8_t targetByte, sourceByte, expected;
    bool done;
};

TEST_F(MemoryLayerTest, BlendFromEqualRects) {
    const BlendCase cases[] = {
        {"opaque source copies", true, 255, 255, 0, 200, 200, true},
        {"transparent target is left alone", true, 0, 128, 0, 255, 0, false},
        {"AlphaBlend", true, 255, 128, 0, 255, 128, true},
        {"fallback 128", false, 255, 128, 0, 255, 128, true},
        {"fallback 200", false, 255, 200, 50, 100, 89, true},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetBlendEntryPoints(c.alphaBlend ? &AlphaBlend : nullptr, &TransparentBlt);
        const uint32_t t = c.targetByte * 0x01010101u, s = c.sourceByte * 0x01010101u;
        Surface back(4, 4, RGB(c.targetByte, c.targetByte, c.targetByte));
        Surface front(4, 4, RGB(c.sourceByte, c.sourceByte, c.sourceByte));
        for (int i = 0; i < 4; ++i) {
            back.Set(i, 0, t);
            front.Set(i, 0, s);
        }
        CWOXDCLayer target(back.dc(), RECT{0, 0, 4, 4}, c.targetAlpha);
        CWOXDCLayer source(front.dc(), RECT{0, 0, 4, 4}, c.sourceAlpha);
        EXPECT_EQ(target.BlendFrom(source), c.done);
        const COLORREF got = GetPixel(target.GetLayerDC(), 1, 2);
        EXPECT_NEAR(GetRValue(got), c.expected, c.alphaBlend ? 1 : 0);
        EXPECT_NEAR(GetBValue(got), c.expected, c.alphaBlend ? 1 : 0);
        if (!c.alphaBlend) { // the fallback blends the fourth byte like the others
            uint32_t raw[16] = {};
            ASSERT_EQ(GetBitmapBits(target.GetLayerBitmap(), sizeof(raw), raw), LONG(sizeof(raw)));
            EXPECT_EQ(raw[0] >> 24, c.expected);
        }
    }
}

// The fallback reads both bitmaps as 32-bit pixels: a target of another depth (here the
// monochrome bitmap a bare memory DC makes compatible ones with) is left unchanged.
TEST_F(MemoryLayerTest, BlendFallbackLeavesOtherDepthsUnchanged) {
    SetBlendEntryPoints(nullptr, &TransparentBlt);
    HDC bare = CreateCompatibleDC(nullptr);
    Surface front(8, 8, RGB(255, 255, 255));
    CWOXDCLayer target(bare, RECT{0, 0, 8, 8}, false);
    CWOXDCLayer source(front.dc(), RECT{0, 0, 8, 8}, uint8_t(128));
    ASSERT_TRUE(target.IsReady());
    EXPECT_EQ(BitmapOf(target).bmBitsPixel, 1);
    EXPECT_FALSE(target.BlendFrom(source));
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 3, 3), RGB(0, 0, 0));
    DeleteDC(bare);
}

TEST_F(MemoryLayerTest, BlendFromPlacesSmallerSourceAtItsOffset) {
    Surface back(10, 10, RGB(0, 0, 0));
    Surface front(4, 4, RGB(200, 200, 200));
    front.Set(0, 0, 0x00FF00FF); // magenta is left out of a translucent blend
    CWOXDCLayer target(back.dc(), RECT{0, 0, 10, 10}, uint8_t(255));
    CWOXDCLayer source(front.dc(), RECT{0, 0, 4, 4}, uint8_t(128));
    source.SetOffset(3, 5);
    ASSERT_TRUE(target.BlendFrom(source));
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 3, 5), RGB(0, 0, 0));
    EXPECT_NEAR(GetRValue(GetPixel(target.GetLayerDC(), 4, 6)), 100, 1);
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 2, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 7, 5), RGB(0, 0, 0));

    source.SetAlpha(255);
    ASSERT_TRUE(target.BlendFrom(source));
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 6, 8), RGB(200, 200, 200));
    source.SetOffset(10, 0); // outside the target
    EXPECT_FALSE(target.BlendFrom(source));

    SetBlendEntryPoints(&AlphaBlend, nullptr);
    source.SetOffset(0, 0);
    source.SetAlpha(128);
    EXPECT_FALSE(target.BlendFrom(source));
}

TEST_F(MemoryLayerTest, TransparentFromAndCopyToDIB) {
    Surface back(6, 4, RGB(1, 1, 1));
    Surface front(6, 4, RGB(255, 0, 255));
    front.Set(5, 3, 0x00102030);
    CWOXDCLayer target(back.dc(), RECT{0, 0, 6, 4}, true);
    CWOXDCLayer source(front.dc(), RECT{0, 0, 6, 4}, true);
    ASSERT_TRUE(target.TransparentFrom(source));
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 0, 0), RGB(1, 1, 1));
    EXPECT_EQ(GetPixel(target.GetLayerDC(), 5, 3), RGB(0x10, 0x20, 0x30));

    CWOX_DIB dib;
    ASSERT_TRUE(target.CopyToDIB(dib, 24));
    EXPECT_EQ(dib.GetWidth(), 6);
    EXPECT_EQ(dib.GetAbsHeight(), 4);
    EXPECT_EQ(drawtest::GetPixel24(dib, 5, 3), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(drawtest::GetPixel24(dib, 0, 0), RGB(1, 1, 1));
    CWOXDCLayer empty;
    EXPECT_FALSE(empty.CopyToDIB(dib, 24));
}

TEST_F(MemoryLayerTest, EntryPointsStayUnavailableAfterRelease) {
    EXPECT_NE(GetAlphaBlendProc(), nullptr);
    EXPECT_NE(GetTransparentBltProc(), nullptr);
    ReleaseMsimg32();
    BindMsimg32();
    EXPECT_EQ(GetAlphaBlendProc(), nullptr);
    EXPECT_EQ(GetTransparentBltProc(), nullptr);
}

// A working surface released on this thread serves the next layer of its size; that layer must
// start as a new one: zeroed pixels, the prepared scaling mode, the default text colour, font
// and clip, and nothing the last user selected.
TEST_F(MemoryLayerTest, AReusedWorkingSurfaceStartsAsANewOne) {
    Surface screen(8, 8);
    const BITMAPINFO header = MakeWorkingHeader32(23, 17);
    HDC firstDC = nullptr;
    HBITMAP firstBitmap = nullptr;
    HFONT font = CreateFontA(30, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    HBITMAP other = CreateCompatibleBitmap(screen.dc(), 4, 4);
    HGDIOBJ defaultFont = nullptr;
    {
        CWOXDCLayer layer(screen.dc(), &header);
        ASSERT_TRUE(layer.IsReady());
        firstDC = layer.GetLayerDC();
        firstBitmap = layer.GetLayerBitmap();
        defaultFont = GetCurrentObject(firstDC, OBJ_FONT);
        EXPECT_EQ(GetPixel(firstDC, 5, 5), RGB(0, 0, 0));
        const RECT all{0, 0, 23, 17};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(firstDC, &all, white);
        DeleteObject(white);
        SetTextColor(firstDC, RGB(1, 2, 3));
        SetStretchBltMode(firstDC, COLORONCOLOR);
        SelectObject(firstDC, font);
        IntersectClipRect(firstDC, 0, 0, 2, 2);
        SetViewportOrgEx(firstDC, 5, 5, nullptr);
    }
    {
        CWOXDCLayer again(screen.dc(), &header);
        ASSERT_TRUE(again.IsReady());
        EXPECT_EQ(again.GetLayerDC(), firstDC); // the kept surface, not a new one
        EXPECT_EQ(again.GetLayerBitmap(), firstBitmap);
        EXPECT_EQ(GetCurrentObject(again.GetLayerDC(), OBJ_BITMAP), firstBitmap);
        EXPECT_EQ(GetCurrentObject(again.GetLayerDC(), OBJ_FONT), defaultFont);
        EXPECT_EQ(GetTextColor(again.GetLayerDC()), RGB(0, 0, 0));
        EXPECT_EQ(GetStretchBltMode(again.GetLayerDC()), HALFTONE);
        POINT origin{-1, -1};
        GetViewportOrgEx(again.GetLayerDC(), &origin);
        EXPECT_EQ(origin.x, 0);
        RECT clip{};
        EXPECT_NE(GetClipBox(again.GetLayerDC(), &clip), ERROR);
        EXPECT_EQ(clip.right, 23);
        for (int y : {0, 8, 16})
            for (int x : {0, 11, 22})
                EXPECT_EQ(GetPixel(again.GetLayerDC(), x, y), RGB(0, 0, 0)) << x << "," << y;
        // Another size while this one is in use is a surface of its own.
        const BITMAPINFO otherSize = MakeWorkingHeader32(24, 17);
        CWOXDCLayer second(screen.dc(), &otherSize);
        ASSERT_TRUE(second.IsReady());
        EXPECT_NE(second.GetLayerDC(), again.GetLayerDC());
        EXPECT_EQ(BitmapOf(second).bmWidth, 24);
    }
    // The font and bitmap the user selected are free to go: nothing still holds them.
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(other));
}

// A full shelf frees its oldest surfaces for the one released last: after more sizes than the
// shelf holds, the last size drawn is still taken from the shelf.
TEST_F(MemoryLayerTest, AFullShelfKeepsTheSurfaceReleasedLast) {
    Surface screen(8, 8);
    HDC last = nullptr;
    for (int i = 0; i < 20; ++i) {
        const BITMAPINFO header = MakeWorkingHeader32(40 + i, 3);
        CWOXDCLayer layer(screen.dc(), &header);
        ASSERT_TRUE(layer.IsReady());
        last = layer.GetLayerDC();
    }
    const BITMAPINFO header = MakeWorkingHeader32(59, 3);
    CWOXDCLayer again(screen.dc(), &header);
    EXPECT_EQ(again.GetLayerDC(), last);
    EXPECT_EQ(GetPixel(again.GetLayerDC(), 58, 2), RGB(0, 0, 0));
}

namespace {

// Made on a thread before its first layer, so it outlives that thread's shelf of surfaces.
struct LateLayerHolder {
    std::unique_ptr<CWOXDCLayer> layer;
};

} // namespace

// A layer released at thread exit after the thread's shelf is gone frees its DC and bitmap as a
// layer without a shelf does: nothing is kept where nobody can take it again.
TEST_F(MemoryLayerTest, ALayerOutlivingItsThreadsShelfIsFreed) {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    std::thread([&] {
        thread_local LateLayerHolder holder;
        Surface screen(4, 4);
        const BITMAPINFO header = MakeWorkingHeader32(9, 7);
        holder.layer = std::make_unique<CWOXDCLayer>(screen.dc(), &header);
        ASSERT_TRUE(holder.layer->IsReady());
        dc = holder.layer->GetLayerDC();
        bitmap = holder.layer->GetLayerBitmap();
    }).join();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
}
