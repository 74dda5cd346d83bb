/*
 * Checks how a skin number turns a file name into its variant, when that variant replaces the
 * plain name, and how main frame skins are counted. The active skin and the count are kept between
 * calls, so the tests reset them. The files are made in a temporary program folder, since the
 * choice depends on what exists on disk.
 */
#include "shell/SkinFileNames.h"

#include "ShellTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// Activates a skin for one scope and returns to 0, no skin, even when an assertion leaves the
// scope early.
struct ActiveSkin {
    explicit ActiveSkin(int n) { SetActiveSkinNumber(n); }
    ~ActiveSkin() { SetActiveSkinNumber(0); }
};
} // namespace

// The two-digit suffix goes before the extension. The dot in the folder v1.2 does not start one,
// so Description gets its suffix at the end.
TEST(SkinFileNames, VariantNames) {
    struct Case {
        const char* path;
        int n;
        const char* variant;
    } cases[] = {
        {"/p/Bitmaps/Play.bmp", 3, "/p/Bitmaps/Play_skin03.bmp"},
        {"/p/Bitmaps/Play.bmp", 0, "/p/Bitmaps/Play.bmp"},
        {"/p/v1.2/Description", 12, "/p/v1.2/Description_skin12"},
        {"Dlg.ini", 20, "Dlg_skin20.ini"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MakeSkinVariantName(c.path, c.n), c.variant) << c.path;
    EXPECT_FALSE(SetActiveSkinNumber(21));
    EXPECT_FALSE(SetActiveSkinNumber(-1));
}

TEST(SkinFileNames, VariantUsedOnlyWhenItExists) {
    shelltest::ProgramFolder program;
    std::filesystem::create_directories(program.file("Bitmaps"));
    testsupport::WriteFileText(program.file("Bitmaps/Play_skin02.bmp"), "x");
    CString path(program.file("Bitmaps/Play.bmp").c_str());
    ApplySkinToFileName(path); // no skin active
    EXPECT_EQ(std::string(path), program.file("Bitmaps/Play.bmp"));
    {
        ActiveSkin skin(2);
        ApplySkinToFileName(path);
        EXPECT_EQ(std::string(path), program.file("Bitmaps/Play_skin02.bmp"));
        CString out;
        EXPECT_EQ(GetSkinnedFileName(out, "Bitmaps/Play.bmp", true, true), 1);
        EXPECT_EQ(std::string(out), program.file("Bitmaps/Play_skin02.bmp"));
        // Stop.bmp exists neither plain nor as a variant; the last argument decides whether that
        // makes the call fail.
        EXPECT_EQ(GetSkinnedFileName(out, "Bitmaps/Stop.bmp", true, true), 0);
        EXPECT_EQ(GetSkinnedFileName(out, "Bitmaps/Stop.bmp", true, false), 1);
        char small[8];
        // The path does not fit into 8 bytes: the result is empty, not a cut path that might name
        // another file.
        EXPECT_STREQ(ApplySkinToFileName(program.file("Bitmaps/Play.bmp").c_str(), small, sizeof small), "");
    }
    {
        ActiveSkin skin(5);
        CString stop(program.file("Bitmaps/Stop.bmp").c_str());
        ApplySkinToFileName(stop);
        EXPECT_EQ(std::string(stop), program.file("Bitmaps/Stop.bmp"));
    }
}

TEST(SkinFileNames, MainFrameSkinsCountedFromZeroToNineteen) {
    shelltest::ProgramFolder program;
    std::filesystem::create_directories(program.file("Bitmaps"));
    for (const char* name : {"MainFrameBkg.bmp", "MainFrameBkg_skin01.bmp", "MainFrameBkg_skin19.bmp",
                             "MainFrameBkg_skin20.bmp"})
        testsupport::WriteFileText(program.file(std::string("Bitmaps/") + name), "x");
    ForgetMainFrameSkinCount();
    EXPECT_TRUE(MainFrameSkinExists(0));
    EXPECT_TRUE(MainFrameSkinExists(20));
    EXPECT_FALSE(MainFrameSkinExists(2));
    // Skins 0, 1 and 19 count; 20 exists but lies outside the counted range.
    EXPECT_EQ(CountMainFrameSkins(), 3);
    // Counted once and kept.
    testsupport::WriteFileText(program.file("Bitmaps/MainFrameBkg_skin02.bmp"), "x");
    EXPECT_EQ(CountMainFrameSkins(), 3);
    ForgetMainFrameSkinCount();
    EXPECT_EQ(CountMainFrameSkins(), 4);
}
