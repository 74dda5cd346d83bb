// The region of a shape bitmap: a row's runs of kept pixels become one rectangle each; the region
// answers for every pixel as the bitmap says; the BMP read from disk gives the same region, once
// made per file; a missing or unreadable file gives none.
#include "views/RegionFromBitmap.h"

#include "WOXDIB.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Shapes are drawn as strings of characters, written to a temporary directory as real BMP files
// and read back through CWOX_DIB or by path. The strings are the reference for the pixel checks,
// so the file writer and the region code are tested together. The first test goes from row runs to
// a region and then to the cached call, whose write, ask, overwrite, ask order matters. The second
// collects the inputs that must answer null.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A 24-bit bottom-up BMP written by hand from rows given top first ('#' kept, '.' magenta).
std::string WriteShape(const std::filesystem::path& path, const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and none may be
    // shorter than it.
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    // BMP rows are padded to four bytes: 11 pixels need 33 bytes and take 36, while 4 pixels fit
    // 12 exactly.
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top row is stored last: with four rows of 36 bytes, row 0 starts at byte 108.
            uint8_t* p = &pixels[size_t(h - 1 - y) * stride + x * 3];
            if (rows[y][x] == '.') {
                p[0] = 255, p[1] = 0, p[2] = 255;
            } else {
                p[0] = 52, p[1] = 46, p[2] = 44;
            }
        }
    // Writes the low n bytes of v, least significant first, as BMP fields need: 24 in two bytes
    // becomes 24, 0.
    auto le = [](std::vector<uint8_t>& out, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // The headers are appended field by field, so no struct padding can creep in: 14 bytes of file
    // header plus 40 of info header make the 54 used below.
    std::vector<uint8_t> file{'B', 'M'};
    le(file, 54 + uint32_t(pixels.size()), 4);
    le(file, 0, 4);
    le(file, 54, 4);
    le(file, 40, 4);
    le(file, uint32_t(w), 4);
    // A positive height declares the rows bottom-up, matching the flipped row index above.
    le(file, uint32_t(h), 4);
    le(file, 1, 2);
    le(file, 24, 2);
    le(file, 0, 4);
    le(file, uint32_t(pixels.size()), 4);
    le(file, 2835, 4);
    le(file, 2835, 4);
    le(file, 0, 4);
    le(file, 0, 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    // The stream is a temporary, closed at the end of this statement, so the data is on disk
    // before a caller opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return path.string();
}

const std::vector<std::string> kShape = {
    "...####..##",
    "#.#########",
    "###########",
    "#########..",
};

TEST(RegionFromBitmap, RowRunsAreOneRectangleEachAndTheRegionFollowsThePixels) {
    const auto dir = std::filesystem::temp_directory_path() / "region_from_bitmap";
    std::filesystem::create_directories(dir);
    const std::string path = WriteShape(dir / "shape.bmp", kShape);
    CWOX_DIB bitmap;
    ASSERT_TRUE(bitmap.LoadFile(path.c_str()));
    std::vector<RECT> runs;
    for (int y = 0; y < bitmap.GetAbsHeight(); ++y)
        for (RECT r : BitmapRowRuns(bitmap.GetRowPointer(y), bitmap.GetWidth(), 1, bitmap.GetStride(),
                                    bitmap.GetBitCount() / 8, kMagenta)) {
            r.top = y, r.bottom = y + 1;
            runs.push_back(r);
        }
    // Row, left and exclusive right: "...####..##" keeps columns 3 to 6 and 9 to 10, giving 3, 7
    // and 9, 11.
    const std::vector<std::tuple<int, int, int>> expected = {{0, 3, 7},  {0, 9, 11}, {1, 0, 1},
                                                             {1, 2, 11}, {2, 0, 11}, {3, 0, 9}};
    ASSERT_EQ(runs.size(), expected.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].top, std::get<0>(expected[i])) << i;
        EXPECT_EQ(runs[i].left, std::get<1>(expected[i])) << i;
        EXPECT_EQ(runs[i].right, std::get<2>(expected[i])) << i;
    }
    HRGN region = CreateRegionFromBitmap(bitmap, kMagenta);
    ASSERT_NE(region, nullptr);
    HRGN cached = CachedRegionFromBitmapFile(path.c_str(), kMagenta);
    ASSERT_NE(cached, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(::PtInRegion(region, x, y) != FALSE, kShape[y][x] == '#') << x << "," << y;
            EXPECT_EQ(::PtInRegion(cached, x, y) != FALSE, kShape[y][x] == '#') << x << "," << y;
        }
    // Column 11 lies in the row padding, whose three zero bytes would read as one black, kept
    // pixel if the scan ran past the width.
    EXPECT_FALSE(::PtInRegion(region, 11, 2));
    EXPECT_FALSE(::PtInRegion(region, 0, 4));
    // The file is read once: replaced on disk, the kept region still answers.
    WriteShape(dir / "shape.bmp", {"..........."});
    // The replacement is all magenta and would give null if it were read again.
    HRGN again = CachedRegionFromBitmapFile(path.c_str(), kMagenta);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(::PtInRegion(again, 5, 2));
    for (HRGN r : {region, cached, again})
        ::DeleteObject(r);
    std::filesystem::remove_all(dir);
}

TEST(RegionFromBitmap, NoFileOrAnAllMagentaPictureGivesNoRegion) {
    const auto dir = std::filesystem::temp_directory_path() / "region_from_bitmap_none";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(CachedRegionFromBitmapFile((dir / "missing.bmp").string().c_str(), kMagenta), nullptr);
    std::ofstream(dir / "broken.bmp", std::ios::binary) << "BM not a bitmap";
    EXPECT_EQ(CachedRegionFromBitmapFile((dir / "broken.bmp").string().c_str(), kMagenta), nullptr);
    // A well-formed file without a kept pixel must also answer null, not an empty region.
    const std::string empty = WriteShape(dir / "empty.bmp", {"....", "...."});
    EXPECT_EQ(CachedRegionFromBitmapFile(empty.c_str(), kMagenta), nullptr);
    EXPECT_EQ(CachedRegionFromBitmapFile(nullptr, kMagenta), nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
