/*
 * Checks how companion paths are derived from a media path, first with nothing on disk and then
 * with one file present, and how listing, overlong names and file times behave; the steps share
 * one temporary folder, so their order matters.
 */
#include "project/CompanionFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(CompanionFiles, NamesAndLists) {
    testsupport::ScopedTempDir dir;
    const std::string clip = dir.file("Clip.AVI");
    char out[MAX_PATH];
    EXPECT_EQ(std::string(MakeH0FileName(out, clip.c_str(), 1)), dir.file("Clip_avi.H0"));
    // From here the plain name exists, so flag 1 picks Clip.H0, while flag 0 below still gives
    // Clip_avi.H0.
    testsupport::WriteFileText(dir.file("Clip.H0"), "x");
    EXPECT_EQ(std::string(MakeH0FileName(out, clip.c_str(), 1)), dir.file("Clip.H0"));
    EXPECT_EQ(std::string(MakeH0FileName(out, clip.c_str(), 0)), dir.file("Clip_avi.H0"));
    EXPECT_EQ(std::string(MakeAvdFileName(out, clip.c_str(), 0)), dir.file("Clip_avi.AVD"));
    EXPECT_EQ(std::string(MakeWaveProjectFileName(out, dir.file("Song.wav").c_str(), 0)),
              dir.file("Song.HDP"));
    EXPECT_EQ(std::string(MakeWaveProjectFileName(out, clip.c_str(), 0)), dir.file("Clip_avi.HDP"));
    EXPECT_STREQ(MakeCompanionFileName(out, nullptr, ".H0", 0), "");
    EXPECT_STREQ(MakeCompanionFileName(out, "/m/noext", ".H0", 0), "/m/noext.H0");
    // A name that would not fit gives the empty text, never a cut path.
    const std::string longPath = "/" + std::string(252, 'n') + ".avi";
    // With MAX_PATH at 260, the 257-character source fits, but "_avi.H0" makes 260 characters plus
    // the terminator, one too many.
    EXPECT_STREQ(MakeH0FileName(out, longPath.c_str(), 0), "");

    CStringArray list;
    ListCompanionFiles(dir.file("Song.HDP").c_str(), list);
    ListCompanionFiles(dir.file("Song.wav").c_str(), list);
    ListCompanionFiles(dir.file("notes.xyz").c_str(), list); // no import controller: nothing
    // Calls append to the list: two names each for the project and the wave, none for notes.xyz,
    // though no Song file exists on disk.
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(std::string(list[0]), dir.file("Song.WAV"));
    EXPECT_EQ(std::string(list[1]), dir.file("Song.H0"));
    EXPECT_EQ(std::string(list[2]), dir.file("Song.HDP"));
    EXPECT_EQ(std::string(list[3]), dir.file("Song.H0"));

    FILETIME created{}, accessed{}, written{};
    EXPECT_NE(GetFileTimes(dir.file("Clip.H0").c_str(), &created, &accessed, &written), 0);
    EXPECT_TRUE(written.dwLowDateTime != 0 || written.dwHighDateTime != 0);
    EXPECT_EQ(GetFileTimes(dir.file("none").c_str(), &created, &accessed, &written), 0);
}
