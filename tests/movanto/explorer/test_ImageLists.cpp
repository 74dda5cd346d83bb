/*
 * Checks the picture lists that map text keys to images, and the manager that holds several such
 * lists by number. A list starts with the fixed pictures cut from one wide strip, and bitmaps
 * added later take the numbers after them. Drawing is checked pixel by pixel on memory surfaces
 * filled with a known colour, where the key colour has to let that background through. The tests
 * need the strip file from the skin folder.
 */
#include "TestSupport.h"

#include "explorer/engine/CWOXDynamicImageList.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string kLargeStrip = std::string(EXPLORER_SKIN_DIR) + "/ImagesExplorerLarge.bmp";
const SIZE kLarge{48, 36};
const COLORREF kMagenta = RGB(255, 0, 255);

// A 24-bit memory surface filled with one colour.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // What the context held before; it has to be selected back before the bitmap can be deleted.
    HGDIOBJ old = nullptr;
    Surface(int width, int height, COLORREF fill) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made to match the screen because a new memory context holds a monochrome
        // one, and a bitmap matching that would lose its colours.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Hands the bitmap over (the surface no longer deletes it).
    HBITMAP Take() {
        SelectObject(dc, old);
        HBITMAP taken = bitmap;
        // A one-pixel bitmap takes the place of the one handed over, so the destructor still has a
        // valid bitmap to delete.
        bitmap = CreateCompatibleBitmap(dc, 1, 1);
        old = SelectObject(dc, bitmap);
        return taken;
    }
};

// A picture of the list's size: red with a magenta square in its corner.
HBITMAP MakePicture(COLORREF colour) {
    Surface s(kLarge.cx, kLarge.cy, colour);
    RECT corner{0, 0, 10, 10};
    HBRUSH brush = CreateSolidBrush(kMagenta);
    FillRect(s.dc, &corner, brush);
    DeleteObject(brush);
    return s.Take();
}

TEST(ImageLists, KeysShareFixedAndAddedPictures) {
    CWOXDynamicImageList list;
    ASSERT_TRUE(list.CreateFromFile(nullptr, kLargeStrip, kLarge, kMagenta));
    ASSERT_EQ(list.GetFixedCount(), 50);
    EXPECT_TRUE(list.SetKeyIndex(".avi", 3));
    EXPECT_EQ(list.GetImageIndex(".avi"), 3);
    // Without added images the valid numbers are 0 to 49. A refused number leaves the key unset.
    EXPECT_FALSE(list.SetKeyIndex("x", 52)); // no image added yet
    EXPECT_EQ(list.GetImageIndex("x"), -1);

    ASSERT_TRUE(list.AddImage("a", MakePicture(RGB(255, 0, 0)), FALSE));
    ASSERT_TRUE(list.AddImage("b", MakePicture(RGB(0, 255, 0)), FALSE));
    EXPECT_EQ(list.GetImageIndex("a"), 50);
    EXPECT_EQ(list.GetImageIndex("b"), 51);
    // Two keys now stand for picture 51. When "a" goes, the gap at 50 is closed and both keys have
    // to move down with their picture.
    EXPECT_TRUE(list.SetKeyIndex("shared", 51));
    EXPECT_TRUE(list.RemoveKey("a"));
    EXPECT_EQ(list.GetImageIndex("a"), -1);
    EXPECT_EQ(list.GetImageIndex("b"), 50);
    EXPECT_EQ(list.GetImageIndex("shared"), 50);
    EXPECT_FALSE(list.RemoveKey("never set"));

    // The same key twice: the second bitmap is deleted, two removals free the picture.
    HBITMAP second = MakePicture(RGB(0, 0, 255));
    ASSERT_TRUE(list.AddImage("c", MakePicture(RGB(0, 0, 255)), FALSE));
    ASSERT_TRUE(list.AddImage("c", second, FALSE));
    BITMAP info{};
    // GetObject gives 0 for a handle that no longer exists, which shows that the list deleted the
    // second bitmap.
    EXPECT_EQ(GetObject(second, sizeof info, &info), 0);
    EXPECT_EQ(list.GetImageIndex("c"), 51);
    EXPECT_TRUE(list.RemoveKey("c"));
    EXPECT_EQ(list.GetImageIndex("c"), 51);
    EXPECT_TRUE(list.RemoveKey("c"));
    EXPECT_EQ(list.GetImageIndex("c"), -1);
    list.Clear();
    EXPECT_EQ(list.GetImageIndex("b"), -1);
    EXPECT_EQ(list.GetFixedCount(), 50);
}

// A list that couldn't be loaded has no pictures, so even number 0 is refused as a key's index.
TEST(ImageLists, AMissingOrCorruptStripGivesAnEmptyList) {
    testsupport::ScopedTempDir dir;
    std::ofstream(dir.file("broken.bmp")) << "BM not really a bitmap";
    for (const std::string& name : {dir.file("missing.bmp"), dir.file("broken.bmp"), std::string()}) {
        CWOXDynamicImageList list;
        EXPECT_FALSE(list.CreateFromFile(nullptr, name, kLarge, kMagenta)) << name;
        EXPECT_EQ(list.GetFixedCount(), 0);
        EXPECT_FALSE(list.SetKeyIndex("k", 0));
    }
    CWOXExplorerImageListManager manager;
    EXPECT_FALSE(manager.AddListFromFile(nullptr, dir.file("missing.bmp"), 48, 36, kMagenta));
    // The list that failed to load still takes its place in the manager.
    EXPECT_EQ(manager.GetListCount(), 1);
    EXPECT_EQ(manager.GetImageIndex(5, "k"), -1);
    EXPECT_FALSE(manager.Draw(-1, nullptr, "k", 0, 0));
    // A key without a picture isn't an error: nothing is drawn and the call succeeds. A list
    // number out of range does fail.
    EXPECT_TRUE(manager.Draw(0, nullptr, "unknown", 0, 0));
}

TEST(ImageLists, FixedPicturesDrawAsTheStripShowsThem) {
    CWOXDynamicImageList list;
    ASSERT_TRUE(list.CreateFromFile(nullptr, kLargeStrip, kLarge, kMagenta));
    // The strip's pixels as its file holds them (24-bit, bottom-up rows padded to 4 bytes).
    std::ifstream file(kLargeStrip, std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bmp.size(), 54u);
    // Puts four bytes together with the lowest first. Each goes through unsigned char, since a
    // plain char above 127 would spread its sign over the upper bits.
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    const uint32_t offset = word(10), width = word(18), height = word(22);
    ASSERT_EQ(width, 48u * 50u);
    ASSERT_EQ(height, 36u);
    ASSERT_EQ(word(28) & 0xFFFF, 24u);
    // A row is rounded up to a multiple of 4 bytes. Here 2400 pixels take 7200 bytes, which needs
    // no padding.
    const size_t stride = (width * 3 + 3) / 4 * 4;
    auto pixel = [&](uint32_t x, uint32_t y) {
        // The top row comes last in the file: with 36 rows, y = 0 is read from row 35. The three
        // bytes of a pixel are blue, green, red.
        const size_t at = offset + (height - 1 - y) * stride + x * 3;
        return RGB(static_cast<unsigned char>(bmp[at + 2]), static_cast<unsigned char>(bmp[at + 1]),
                   static_cast<unsigned char>(bmp[at]));
    };
    for (int index : {1, 17, 49}) {
        list.SetKeyIndex("k", index);
        const COLORREF background = RGB(10, 20, 30);
        Surface target(48, 36, background);
        list.Draw(target.dc, 0, 0, "k");
        // Counting the mismatches gives one message for a picture and not up to 1728, one for each
        // pixel.
        int differing = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 48; ++x) {
                const COLORREF want = pixel(static_cast<uint32_t>(index * 48 + x), static_cast<uint32_t>(y));
                const COLORREF got = GetPixel(target.dc, x, y);
                differing += (want == kMagenta ? background : want) != got;
            }
        EXPECT_EQ(differing, 0) << "index " << index;
    }
}

TEST(ImageLists, AddedPicturesLeaveTheirKeyColourOut) {
    CWOXExplorerImageListManager manager;
    ASSERT_TRUE(manager.AddListFromFile(nullptr, kLargeStrip, 48, 36, kMagenta));
    EXPECT_EQ(manager.AddImage(0, "thumb", MakePicture(RGB(200, 0, 0)), FALSE), 50);
    // Drawn at 5,5 the magenta square covers 5 to 14 both ways, so 6,6 must still show the
    // background, while 30,30 lies in the red part.
    Surface target(60, 50, RGB(0, 0, 200));
    ASSERT_TRUE(manager.Draw(0, target.dc, "thumb", 5, 5));
    EXPECT_EQ(GetPixel(target.dc, 6, 6), RGB(0, 0, 200));   // the magenta corner
    EXPECT_EQ(GetPixel(target.dc, 30, 30), RGB(200, 0, 0)); // the picture
    EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(0, 0, 200));   // outside

    // Stretched into a rectangle twice the size, the whole picture when no part is given.
    Surface big(96, 72, RGB(0, 0, 200));
    ASSERT_TRUE(manager.DrawInRect(0, big.dc, "thumb", RECT{0, 0, 96, 72}, RECT{0, 0, 0, 0}));
    // At twice the size the corner square reaches from 0 to 19, so 10,10 shows the background and
    // 30,5 lies just right of it in the red.
    EXPECT_EQ(GetPixel(big.dc, 10, 10), RGB(0, 0, 200));
    EXPECT_EQ(GetPixel(big.dc, 90, 70), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(big.dc, 30, 5), RGB(200, 0, 0));
}

} // namespace
