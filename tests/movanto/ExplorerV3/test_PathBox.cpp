// The texts of the path box and the recent locations it is filled from.
#include "ExplorerV3/ExplorerPathBox.h"
#include "TestSupport.h"
#include "project/RecentMediaFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExplorerPathBox, RecentLocationsAreKeptAsTheBoxOffersThemAndShownWithoutPrefix) {
    // Adding a location normalises it: a plain path gets its scheme and a closing slash is
    // dropped, except for the root, where nothing else would be left. The computer root is kept
    // under its display name, and an empty location adds nothing.
    struct Case {
        const char* location;
        std::vector<std::string> kept;
        const char* shown;
    } cases[] = {
        {"fs::/media/films/", {"fs::/media/films"}, "/media/films"},
        {"/media/films", {"fs::/media/films"}, "/media/films"},
        {"fs::/", {"fs::/"}, "/"},
        {"fs::\\", {"Poste de travail"}, "Poste de travail"},
        {"db::\nPhotos\n", {"db::\nPhotos\n"}, ">> Photos"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // The list is shared by the whole program, so each case starts from an empty one to
        // compare exactly.
        ClearRecentFolders();
        explorerv3::AddRecentLocation(c.location);
        EXPECT_EQ(GetRecentFolders(), c.kept);
        EXPECT_EQ(explorerv3::PathBoxTextOf(c.location), c.shown);
    }
    ClearRecentFolders();
    explorerv3::AddRecentLocation("vb::/media/cd\nTitre 1\n"); // a disc's parts would be cut as folders
    EXPECT_TRUE(GetRecentFolders().empty());
    // What the box offers goes back to the place it names.
    EXPECT_EQ(explorerv3::TranslateComputerRoot("Poste de travail", true), "fs::\\");
    EXPECT_EQ(explorerv3::TranslateComputerRoot("/media/films", true), "fs::/media/films");
    EXPECT_EQ(explorerv3::TranslateComputerRoot("db::\nPhotos\n", true), "db::\nPhotos\n");
    ClearRecentFolders();
}

TEST(ExplorerPathBox, ATypedPlaceMustBeAFolderThatIsThere) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "Clips" / "Day");
    testsupport::WriteFileText(dir.path() / "Clips" / "beach.jpg", "x");
    const std::string clips = dir.str() + "/Clips";
    // Relative entries start from this folder: "../Clips/Day/.." goes up, into Clips and Day and
    // back out, and ends as Clips with one closing slash.
    const std::string current = "fs::" + clips + "/";
    struct Case {
        std::string typed;
        std::string location; // empty: refused
    } cases[] = {
        {clips + "/Day", "fs::" + clips + "/Day/"},
        {"  fs::" + clips + "/./Day/  ", "fs::" + clips + "/Day/"},
        {"Day", "fs::" + clips + "/Day/"},
        {"../Clips/Day/..", "fs::" + clips + "/"},
        {clips + "/Nowhere", ""},
        {clips + "/beach.jpg", ""},
        {"db::\nPhotos\n", ""},
        {"cl::IDC_DIALOG_FADES", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A refusal must leave the caller's string as it was, which only a value set beforehand
        // can show.
        std::string location = "untouched";
        EXPECT_EQ(explorerv3::TypedFolderLocation(c.typed, current, &location), !c.location.empty());
        EXPECT_EQ(location, c.location.empty() ? "untouched" : c.location);
    }
    // A relative place needs a folder to start from.
    std::string location;
    // Neither a database location nor the computer root is a folder on disk, so "Day" has nothing
    // to be joined to.
    EXPECT_FALSE(explorerv3::TypedFolderLocation("Day", "db::\nPhotos\n", &location));
    EXPECT_FALSE(explorerv3::TypedFolderLocation("Day", "fs::\\", &location));
}

} // namespace
