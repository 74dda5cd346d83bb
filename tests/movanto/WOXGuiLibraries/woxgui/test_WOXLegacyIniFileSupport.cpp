// The older skin value formats, read through the profile functions and through a reader.
#include "WOXLegacyIniFileSupport.h"

#include "WOXFontFaces.h"
#include "WOXGuiLibraryOptions.h"
#include "core/IniFileReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kSkin[] = "[Ctrl]\n"
                     "rect=1,2, 30 ,40\n"
                     "half=5 6\n"
                     "color=255,128,0\n"
                     "wide=300 1 2\n"
                     "number=-12px\n"
                     "huge=99999999999\n"
                     "bad=x1\n"
                     "empty=\n"
                     "quoted=\"\"\n"
                     "face=  \tLiberation Sans\n"
                     "size=-11.7, 700, 1\n"
                     "qface=QuiFace\n"
                     "qsize=12\n"
                     "qface.alternative=DejaVu Sans\n"
                     "qsize.alternative=9,400,0,1,0,2,5\n"
                     "lone=QuiFace\n"
                     "bitmap=button.bmp\n"
                     "[Base]\n"
                     "only=7\n";

// Runs the same reads once through the profile functions and once through a reader.
class LegacyIni : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        path = dir.file("skin.ini");
        testsupport::WriteFileText(path, kSkin);
        support.SetDefaults(path.c_str(), "Ctrl");
        if (GetParam()) {
            ASSERT_TRUE(reader.Load(path.c_str()));
            support.SetReader(&reader);
        }
    }
    bool Rect(const char* key, RECT* r, const char* def = "9 9 9 9") {
        return support.ReadRect(r, def, key, "", "", "Base");
    }

    testsupport::ScopedTempDir dir;
    std::string path;
    CWOXIniFileReader reader;
    CWOXLegacyIniFileSupport support;
};

} // namespace

TEST_P(LegacyIni, RectanglesColoursAndNumbers) {
    struct RectCase {
        const char* key;
        bool ok;
        LONG l, t, r, b;
    };
    const RectCase rects[] = {
        {"rect", true, 1, 2, 30, 40},
        {"half", false, 5, 6, 0, 0}, // two numbers: the missing ones 0, and false
        {"missing", false, 9, 9, 9, 9},
        {"empty", false, 9, 9, 9, 9}, // an empty value counts as missing
        {"bad", false, 0, 0, 0, 0},
    };
    for (const RectCase& c : rects) {
        RECT r{};
        EXPECT_EQ(Rect(c.key, &r), c.ok) << c.key;
        EXPECT_EQ(r.left, c.l) << c.key;
        EXPECT_EQ(r.top, c.t) << c.key;
        EXPECT_EQ(r.right, c.r) << c.key;
        EXPECT_EQ(r.bottom, c.b) << c.key;
    }

    COLORREF color = 0;
    EXPECT_TRUE(support.ReadColor(&color, "0 0 0", "color", "", "", ""));
    EXPECT_EQ(color, RGB(255, 128, 0));
    EXPECT_TRUE(support.ReadColor(&color, "0 0 0", "wide", "", "", ""));
    EXPECT_EQ(color, RGB(44, 1, 2)); // each part keeps its low 8 bits

    struct IntCase {
        const char* key;
        bool found;
        int value;
    };
    const IntCase ints[] = {
        {"number", true, -12}, {"huge", true, 2147483647}, // clamped, not undefined
        {"bad", true, 0},      {"missing", false, 7},
        {"only", true, 7}, // found only in the fallback section
    };
    for (const IntCase& c : ints) {
        int value = 0;
        EXPECT_EQ(support.ReadInt(&value, 7, c.key, "", "", "Base"), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
}

TEST_P(LegacyIni, DefaultsAndPrefixedNames) {
    char out[CWOXLegacyIniFileSupport::kTextSize];
    // No file argument and no default file: the default and false, also with a reader attached.
    CWOXLegacyIniFileSupport bare;
    bare.SetReader(&reader);
    int value = 0;
    EXPECT_FALSE(bare.ReadInt(&value, 3, "number", "Ctrl", "", ""));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(bare.ReadValue(nullptr, "", "number", "Ctrl", "", ""));
    std::strcpy(out, "kept");
    EXPECT_FALSE(bare.ReadValue(out, "d", "number", nullptr, "", ""));
    EXPECT_STREQ(out, "kept"); // a null argument leaves out untouched

    // Two double quotes: present and empty through a reader; the profile functions see no value.
    EXPECT_EQ(support.ReadValue(out, "d", "quoted", "", "", ""), GetParam());
    EXPECT_STREQ(out, GetParam() ? "" : "d");

    char path[64];
    EXPECT_TRUE(support.ReadPrefixedString(path, sizeof path, "skin/", "none.bmp", "bitmap", "", "", ""));
    EXPECT_STREQ(path, "skin/button.bmp");
    EXPECT_FALSE(support.ReadPrefixedString(path, sizeof path, "skin/", "none.bmp", "nokey", "", "", ""));
    EXPECT_STREQ(path, "skin/none.bmp");
    // The caller's buffer bounds the copy; a name cut to fit is reported as not read.
    char small[8];
    std::memset(small, 'X', sizeof small);
    EXPECT_FALSE(support.ReadPrefixedString(small, sizeof small, "skin/", "", "bitmap", "", "", ""));
    EXPECT_STREQ(small, "skin/bu");

    EXPECT_EQ(support.SetStoredText("hello"), 6);
    EXPECT_EQ(support.GetStoredText(out), 6);
    EXPECT_STREQ(out, "hello");
    std::string longText(400, 'a');
    EXPECT_EQ(support.SetStoredText(longText.c_str()), 260); // kept to 259 characters
}

TEST_P(LegacyIni, Fonts) {
    SetWoxGuiLibraryCharset(DEFAULT_CHARSET);
    LOGFONT font;
    std::memset(&font, 0x55, sizeof font);
    EXPECT_TRUE(support.ReadFont(&font, "Arial", "8", "face", "size", "", "", ""));
    EXPECT_STREQ(font.lfFaceName, "Liberation Sans"); // leading blanks and tabs removed
    EXPECT_EQ(font.lfHeight, -11);                    // cut towards zero
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfQuality, NONANTIALIASED_QUALITY);
    EXPECT_EQ(font.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfPitchAndFamily, 0);

    // A face of the UI font library that cannot be used: the ".alternative" keys are taken.
    const char* const faces[] = {"QuiFace"};
    SetUIFontLibraryFaces(faces, 1, false);
    EXPECT_TRUE(support.ReadFont(&font, "", "", "qface", "qsize", "", "", ""));
    EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(font.lfHeight, 9);
    EXPECT_EQ(font.lfUnderline, 1);
    EXPECT_EQ(font.lfCharSet, 2);
    EXPECT_EQ(font.lfQuality, 5);
    // Without alternative keys the first face comes back, with false.
    EXPECT_FALSE(support.ReadFont(&font, "", "10", "lone", "size", "", "", ""));
    EXPECT_STREQ(font.lfFaceName, "QuiFace");
    SetUIFontLibraryFaces(faces, 1, true);
    EXPECT_TRUE(support.ReadFont(&font, "", "", "qface", "qsize", "", "", ""));
    EXPECT_STREQ(font.lfFaceName, "QuiFace");
    SetUIFontLibraryFaces(nullptr, 0, false);
}

INSTANTIATE_TEST_SUITE_P(ProfileAndReader, LegacyIni, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Reader") : std::string("Profile");
                         });
