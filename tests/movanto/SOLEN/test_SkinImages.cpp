// The legacy skin: finding images (JPG over BMP, the second folder, letter case, the requester),
// cutting rectangles out of sheets, and the rules of "surface.ini" rectangles and colours.
#include "QVTestSupport.h"
#include "SOLEN/SkinImages.h"

#include "ConfigurationFixture.h"
#include "ShownMessages.h"
#include "WOXDIB.h"
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A 24-bit BMP of one colour, written byte by byte from the file format's table.
void WriteBmp(const std::string& path, int width, int height, uint32_t rgb) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes 12, a
    // width of 4 needs 12 and takes 12.
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t image = uint32_t(stride * height);
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the low byte first, as BMP requires, whatever the byte order of the
    // machine.
    auto u16 = [&](uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(char((v >> (8 * i)) & 0xFF));
    };
    out.put('B').put('M');
    // The headers take 14 + 40 = 54 bytes. That is added to the image size for the file size, and
    // it is also the offset at which the pixels start.
    u32(54 + image);
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(width));
    // A positive height means the rows are stored from the bottom up. With a single colour the
    // order makes no difference here.
    u32(uint32_t(height));
    u16(1);
    u16(24);
    u32(0);
    u32(image);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // Pixels are stored as blue, green, red, so 0x112233 is written as 33 22 11. The padding then
    // fills the row up to the stride; without it a reader would find the next row shifted.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out.put(char(rgb & 0xFF)).put(char((rgb >> 8) & 0xFF)).put(char((rgb >> 16) & 0xFF));
        for (int p = width * 3; p < stride; ++p)
            out.put(0);
    }
}

// A JPEG of one colour made by the outside encoder.
bool WriteJpeg(const std::string& path, int width, int height, const char* colour) {
    // The format and the codec are given explicitly, so the result is a JPEG whatever the
    // extension's spelling, such as ".JPG" or ".jpeg". The quotes keep a path with spaces
    // together, and -y overwrites without asking.
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i color=c=" + std::string(colour) +
                                ":s=" + std::to_string(width) + "x" + std::to_string(height) +
                                " -frames:v 1 -f image2 -c:v mjpeg \"" + path + "\"";
    // A missing or failing encoder gives a result other than 0, which the callers turn into a test
    // failure.
    return std::system(command.c_str()) == 0;
}

class SkinImagesTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        // Only the most derived SetUp is called by the framework, so the base fixture's has to be
        // called from here, before its paths are used.
        testsupport::ConfigurationTest::SetUp();
        skin = P("prog/bitmaps/default");
        std::filesystem::create_directories(skin);
        second = P("second");
        std::filesystem::create_directories(second);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it. Each call replaces the previous contents.
    void Ini(const std::string& text) { std::ofstream(skin + "/surface.ini", std::ios::trunc) << text; }
    std::string skin, second;
};

TEST_F(SkinImagesTest, TheSkinFolderIsFoundWhateverItsLetterCase) {
    char folder[MAX_PATH] = {};
    GetLegacySkinFolder(folder, sizeof folder);
    EXPECT_EQ(std::string(folder), skin) << "\"Bitmaps/Default\" names \"bitmaps/default\"";
    // The extension is in capitals too, so the lookup has to ignore letter case for the file as
    // well as for the folder.
    WriteBmp(skin + "/Marker.BMP", 4, 3, 0x112233);
    CDIB* dib = nullptr;
    ASSERT_EQ(LoadSkinBitmap("Marker", &dib, 0), 1);
    // The loaded bitmap belongs to the caller, who has to delete it.
    std::unique_ptr<CDIB> owned(dib);
    EXPECT_EQ(dib->GetWidth(), 4);
    EXPECT_EQ(dib->GetHeight(), 3);
}

TEST_F(SkinImagesTest, AJpegBeatsABmpAndTheFirstFolderBeatsTheSecond) {
    // The candidates for a name all have different widths, so the width alone tells which file was
    // taken: for "Both" 16 is the first folder's JPG, 8 its BMP and 2 the second folder's BMP.
    WriteBmp(skin + "/Both.bmp", 8, 8, 0x0000FF);
    ASSERT_TRUE(WriteJpeg(skin + "/Both.JPG", 16, 8, "red"));
    WriteBmp(second + "/Both.bmp", 2, 2, 0x00FF00);
    WriteBmp(second + "/OnlySecond.bmp", 6, 2, 0x00FF00);
    ASSERT_TRUE(WriteJpeg(skin + "/Long.jpeg", 8, 8, "red"));
    WriteBmp(skin + "/Long.bmp", 3, 3, 0x0000FF);
    const struct {
        const char* name;
        int width; // 0: nothing is found
    } cases[] = {
        {"Both", 16},      // the JPG of the first folder
        {"OnlySecond", 6}, // nothing in the first folder
        {"Long", 3},       // ".jpeg" is no image for this lookup
        {"Missing", 0},
    };
    for (const auto& c : cases) {
        // The pointer starts with a value that is not null, so a failed lookup has to set it to
        // null to pass.
        CDIB* dib = reinterpret_cast<CDIB*>(1);
        const int found = FindSkinImage(c.name, skin.c_str(), &dib, 0, second.c_str());
        // Ownership is taken only when something was found, since the starting value must not be
        // deleted.
        std::unique_ptr<CDIB> owned(found ? dib : nullptr);
        EXPECT_EQ(found, c.width ? 1 : 0) << c.name;
        if (c.width)
            EXPECT_EQ(dib->GetWidth(), c.width) << c.name;
        else
            EXPECT_EQ(dib, nullptr);
    }
}

TEST_F(SkinImagesTest, AMissingImageIsReportedWithTheBmpPathOfTheFirstFolder) {
    testsupport::ShownMessages shown;
    CDIB* dib = nullptr;
    EXPECT_EQ(FindSkinImage("Absent", skin.c_str(), &dib, 0, second.c_str()), 0);
    EXPECT_TRUE(shown.texts.empty()) << "only when asked";
    // The fourth argument asks for the message box. Its text names the first folder and the ".bmp"
    // file, although the JPG and the second folder were searched as well.
    EXPECT_EQ(FindSkinImage("Absent", skin.c_str(), &dib, 1, second.c_str()), 0);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_TRUE(shown.Contains("Impossible de charger fichier \"" + skin + "/Absent.bmp\""))
        << shown.texts[0];
}

TEST_F(SkinImagesTest, UnreadableImagesGiveNothing) {
    std::ofstream(skin + "/Broken.bmp") << "BM not really";
    std::ofstream(skin + "/BrokenToo.jpg") << "no jpeg";
    // Both files exist, so the lookup gets as far as reading them; contents that cannot be decoded
    // must count as not found.
    for (const char* name : {"Broken", "BrokenToo"}) {
        CDIB* dib = nullptr;
        EXPECT_EQ(FindSkinImage(name, skin.c_str(), &dib, 0), 0) << name;
        EXPECT_EQ(dib, nullptr);
    }
}

TEST_F(SkinImagesTest, RectanglesAndColoursFollowTheIniRules) {
    Ini("[MAIN]\n"
        "SectionOffset=5,7\n"
        "Box=20,30,60,80\n"
        "Flat=0,0,10,0\n"
        "One=12\n"
        "Commas=,,\n"
        "Empty=\n"
        "Extra=1,2,3,4,5,6\n"
        "[COLOURS]\n"
        "Orange=255,128,0\n"
        "Fourth=255,128,0,1\n"
        "Over=256,0,0\n"
        "Negative=-1,0,0\n");
    const struct {
        const char* key;
        int applyOffset;
        int found;
        RECT want;
    } rects[] = {
        {"Box", 1, 1, {25, 37, 65, 87}}, {"Box", 0, 1, {20, 30, 60, 80}}, {"Flat", 1, 1, {0, 0, 10, 0}},
        {"One", 0, 1, {12, 0, 0, 0}},    {"Commas", 0, 1, {0, 0, 0, 0}},  {"Empty", 0, 0, {0, 0, 1, 1}},
        {"Nope", 1, 0, {0, 0, 1, 1}},    {"Extra", 0, 1, {1, 2, 3, 4}},
    };
    // With the offset 5,7 "Box" becomes 20 + 5, 30 + 7, 60 + 5, 80 + 7. "Flat" has no height and
    // comes back without the offset. Missing numbers are read as 0 and those after the fourth are
    // dropped. An empty value counts as a missing key, and both give 0,0,1,1.
    for (const auto& c : rects) {
        // None of the expected rectangles contains -9, so a field that was not written shows up.
        RECT r{-9, -9, -9, -9};
        EXPECT_EQ(GetSkinRect("MAIN", c.key, &r, 0, c.applyOffset), c.found) << c.key;
        EXPECT_TRUE(EqualRect(&r, &c.want))
            << c.key << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    const struct {
        const char* key;
        int found;
        COLORREF want;
    } colours[] = {
        {"Orange", 1, 0x000080FF},   {"Fourth", 1, 0x00ABCDEF},  {"Over", 1, 0x00ABCDEF},
        {"Negative", 1, 0x00ABCDEF}, {"Missing", 0, 0x00ABCDEF},
    };
    // A COLORREF holds red in its lowest byte, so 255,128,0 becomes 0x000080FF. A value with a
    // fourth number or one outside 0 to 255 is reported as found, yet the caller's colour is left
    // as it was; the result alone does not tell whether a colour was set.
    for (const auto& c : colours) {
        COLORREF colour = 0x00ABCDEF;
        EXPECT_EQ(GetSkinColor("COLOURS", c.key, &colour), c.found) << c.key;
        EXPECT_EQ(colour, c.want) << c.key;
    }
    // Without an output the answer is 0, even for a key that exists.
    EXPECT_EQ(GetSkinColor("COLOURS", "Orange", nullptr), 0);
}

TEST_F(SkinImagesTest, ReadIniRectLeavesTheOutputOfAMissingKey) {
    Ini("[S]\nK=1,2\n");
    int a = 7, b = 7, c = 7, d = 7;
    EXPECT_EQ(ReadIniRect((skin + "/surface.ini").c_str(), "S", "None", &a, &b, &c, &d), 0);
    // Four untouched sevens add up to 28. This differs from GetSkinRect, which writes 0,0,1,1 for
    // a missing key.
    EXPECT_EQ(a + b + c + d, 28);
    EXPECT_EQ(ReadIniRect((skin + "/surface.ini").c_str(), "S", "K", &a, &b, &c, &d), 1);
    // Each number gets its own decimal digit, so 1200 means 1, 2, 0, 0: the two missing numbers
    // overwrite the sevens with 0.
    EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 1200);
}

// ---- Rectangle cuts ----

TEST(CopyDIBRect, CutsTopDownRectanglesOutOfBottomUpSheets) {
    CDIB sheet;
    // The pixel value encodes its position. The x part is at most 36 x 7 = 252, below the 1000
    // added per row, so no two pixels are alike and any shift in a cut is noticed.
    qvtest::MakeSheet(sheet, 37, 20, [](int x, int y) { return uint32_t(x * 7 + y * 1000); });
    const struct {
        RECT r;
        int result;
    } cases[] = {
        {{0, 0, 37, 20}, 1}, {{3, 5, 20, 11}, 1}, {{36, 19, 37, 20}, 1}, {{0, 0, 38, 20}, 0},
        {{-1, 0, 5, 5}, 0},  {{5, 5, 4, 6}, 0},   {{0, 4, 10, 4}, 1},    {{0, 0, 37, 21}, 0},
    };
    // Right and bottom are exclusive, so 37 x 20 is the whole sheet and 38 or 21 is refused. A
    // rectangle of no height is accepted and gives a part with height 0, while one whose right
    // edge lies before its left is refused.
    for (const auto& c : cases) {
        CDIB part;
        // The destination starts as 2 x 2, so a refused cut can be recognised by the width still
        // being 2.
        qvtest::MakeSheet(part, 2, 2, [](int, int) { return 0xABCDEFu; });
        EXPECT_EQ(CopyDIBRect(&part, &sheet, c.r.left, c.r.top, c.r.right, c.r.bottom), c.result);
        if (!c.result) {
            EXPECT_EQ(part.GetWidth(), 2) << "a refused cut leaves the destination";
            continue;
        }
        ASSERT_EQ(part.GetWidth(), c.r.right - c.r.left);
        ASSERT_EQ(part.GetHeight(), c.r.bottom - c.r.top);
        for (int y = 0; y < part.GetHeight(); ++y)
            for (int x = 0; x < part.GetWidth(); ++x) {
                // The bytes are blue, green, red; putting the first one lowest gives back the
                // number the sheet was made from.
                const BYTE* p = part.GetPixelAddress(x, y);
                const uint32_t got = p[0] | (p[1] << 8) | (p[2] << 16);
                ASSERT_EQ(got, uint32_t((x + c.r.left) * 7 + (y + c.r.top) * 1000)) << x << "," << y;
            }
    }
    EXPECT_EQ(CopyDIBRect(nullptr, &sheet, 0, 0, 1, 1), 0);
    // An element cut again at its size (its block is kept) holds the new rectangle's pixels.
    CDIB again;
    ASSERT_EQ(CopyDIBRect(&again, &sheet, 1, 1, 9, 5), 1);
    // Both rectangles are 8 x 4, so the second cut reuses the size of the first but must replace
    // all of its pixels.
    ASSERT_EQ(CopyDIBRect(&again, &sheet, 20, 12, 28, 16), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const BYTE* p = again.GetPixelAddress(x, y);
            ASSERT_EQ(uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)), uint32_t((x + 20) * 7 + (y + 12) * 1000));
        }
}

TEST(CopyDIBRect, GuiBitmapsGoBothWays) {
    CDIB sheet;
    qvtest::MakeSheet(sheet, 30, 10, [](int x, int y) { return uint32_t(x + 100 * y); });
    CWOX_DIB gui;
    // The cut is 20 - 10 = 10 wide and 7 - 2 = 5 high.
    ASSERT_EQ(CopyDIBRectToGuiDIB(&gui, &sheet, 10, 2, 20, 7), 1);
    EXPECT_EQ(gui.GetWidth(), 10);
    EXPECT_EQ(gui.GetAbsHeight(), 5);
    CDIB back;
    ASSERT_EQ(CopyGuiDIBRectToDIB(&back, &gui, 1, 1, 3, 2), 1);
    const BYTE* p = back.GetPixelAddress(0, 0);
    // The two cuts add up: pixel 0,0 of the last one is 1,1 of the GUI bitmap, which is 11,3 of
    // the sheet, so 11 + 300 = 311.
    EXPECT_EQ(uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)), uint32_t(11 + 100 * 3));
    EXPECT_EQ(CopyDIBRectToGuiDIB(&gui, &sheet, 10, 2, 40, 7), 0);
}

} // namespace

namespace {

// The answers check_surface_ini.py computed with configparser for the "surface.ini" it wrote in
// $MOVANTO_PROGRAM_DIR; skipped when run on its own.
TEST(SurfaceIniOutside, EveryAnswerEqualsConfigparsers) {
    const char* answers = std::getenv("SURFACE_INI_EXPECTED");
    if (!answers)
        GTEST_SKIP() << "run by check_surface_ini.py";
    std::ifstream in(answers);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        char kind[16], section[64], key[64];
        long n[6] = {};
        // A rectangle line holds the offset flag, the expected result and then the four edges. The
        // field widths are one less than the buffers, which leaves room for the closing zero, and
        // a name ends at the first blank.
        if (std::sscanf(line.c_str(), "rect\t%63s\t%63s\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld", section, key, &n[0],
                        &n[1], &n[2], &n[3], &n[4], &n[5]) == 8) {
            RECT r{-9, -9, -9, -9};
            EXPECT_EQ(GetSkinRect(section, key, &r, 0, int(n[0])), n[1]) << line;
            EXPECT_EQ(r.left, n[2]) << line;
            EXPECT_EQ(r.top, n[3]) << line;
            EXPECT_EQ(r.right, n[4]) << line;
            EXPECT_EQ(r.bottom, n[5]) << line;
            // Colour lines carry the expected result and colour, and for a colour that is not set
            // the expected value has to be the preset 0x00ABCDEF.
            ++checked;
        } else if (std::sscanf(line.c_str(), "%15s\t%63s\t%63s\t%ld\t%ld", kind, section, key, &n[0],
                               &n[1]) == 5) {
            COLORREF colour = 0x00ABCDEF;
            EXPECT_EQ(GetSkinColor(section, key, &colour), n[0]) << line;
            EXPECT_EQ(long(colour), n[1]) << line;
            ++checked;
        }
    }
    // Lines that match neither form are not counted, so an empty or unreadable answer file fails
    // here instead of passing with nothing compared.
    EXPECT_GT(checked, 100);
}

} // namespace
