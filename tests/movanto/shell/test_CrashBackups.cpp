// The crash folder's index as the next start reads it: only backups that exist inside the folder
// and hold more than their movie's own file are offered; discarding removes what the index lists
// there and nothing outside it.
#include "shell/CrashBackups.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

void Age(const std::string& path, time_t when) {
    struct utimbuf times {
        when, when
    };
    utime(path.c_str(), &times);
}

} // namespace

TEST(CrashBackups, OnlyBackupsInsideTheFolderThatHoldMoreThanTheirMovieAreOffered) {
    testsupport::ScopedTempDir dir;
    const std::string crash = dir.file("Crash") + "/", movies = dir.file("movies") + "/";
    fs::create_directories(crash);
    fs::create_directories(movies);
    const time_t now = std::time(nullptr);
    for (const char* name : {"Neuf.OVQ", "Vacances.OVQ", "Ancien.OVQ"}) {
        testsupport::WriteFileText(crash + name, "RIFF");
        Age(crash + name, now - 600);
    }
    testsupport::WriteFileText(dir.file("Dehors.OVQ"), "RIFF");
    // Vacances was saved after its backup; Ancien before it.
    testsupport::WriteFileText(movies + "Vacances.OVQ", "RIFF");
    testsupport::WriteFileText(movies + "Ancien.OVQ", "RIFF");
    Age(movies + "Ancien.OVQ", now - 3600);
    testsupport::WriteFileText(
        crash + "Backups.ini",
        "[Backup1]\nFile=Neuf.OVQ\nFolder=" + movies + "\nName=Neuf.OVQ\nHadFile=0\nWritten=" +
            std::to_string(now - 600) + "\n\n[Backup2]\nFile=Vacances.OVQ\nFolder=" + movies +
            "\nName=Vacances.OVQ\nHadFile=1\n\n[Backup3]\nFile=../Dehors.OVQ\nFolder=" + movies +
            "\nName=Dehors.OVQ\nHadFile=0\n\n[Backup4]\nFile=Manque.OVQ\nFolder=" + movies +
            "\nName=Manque.OVQ\n\n[Backup5]\nFile=Ancien.OVQ\nFolder=" + movies +
            "\nName=Ancien.OVQ\nHadFile=1\n\n[Backup6]\nName=Rien.OVQ\n");

    const std::vector<TCrashBackup> offered = ListCrashBackups(crash.c_str());
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].file, crash + "Neuf.OVQ");
    EXPECT_EQ(offered[0].name, "Neuf.OVQ");
    EXPECT_EQ(offered[0].folder, movies);
    EXPECT_FALSE(offered[0].hadFile);
    EXPECT_EQ(offered[0].written, static_cast<int64_t>(now - 600));
    EXPECT_EQ(offered[1].file, crash + "Ancien.OVQ");
    EXPECT_TRUE(offered[1].hadFile);
    EXPECT_EQ(offered[1].written, static_cast<int64_t>(now - 600)); // the file's time where none was written

    DiscardCrashBackups(crash.c_str());
    for (const char* name : {"Neuf.OVQ", "Vacances.OVQ", "Ancien.OVQ", "Backups.ini"})
        EXPECT_FALSE(fs::exists(crash + name)) << name;
    EXPECT_TRUE(fs::exists(dir.file("Dehors.OVQ")));
    EXPECT_TRUE(fs::exists(movies + "Vacances.OVQ"));
    EXPECT_TRUE(ListCrashBackups(crash.c_str()).empty());
}
