#include "shell/RecentFiles.h"

#include "ShellTestFixture.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/ApplicationLifeCycle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(RecentFiles, MostRecentFirstWithoutDuplicatesAndLimited) {
    shelltest::SettingsFile f;
    CRecentFileList list(3);
    for (const char* p : {"/a.ovq", "/b.ovq", "/c.ovq", "/a.ovq", "/d.ovq", ""})
        list.Add(p);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list[0], "/d.ovq");
    EXPECT_STREQ(list[1], "/a.ovq");
    EXPECT_STREQ(list[2], "/c.ovq");
    ASSERT_TRUE(list.WriteList());

    CRecentFileList again(3);
    again.ReadList();
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_STREQ(again[1], "/a.ovq");
    // Fewer entries after a removal: the freed key is removed from the file.
    again.Remove(0);
    ASSERT_TRUE(again.WriteList());
    EXPECT_EQ(f.Text().find("File3"), std::string::npos) << f.Text();
}

TEST(RecentFiles, ProgramListIsWrittenOnEveryAdd) {
    shelltest::SettingsFile f;
    CStringArray files;
    AddToRecentFileList("/before.ovq"); // no list yet: ignored
    CreateRecentFileList();
    AddToRecentFileList("/x.ovq");
    AddToRecentFileList("/y.dip");
    GetRecentFileList(files);
    ASSERT_EQ(files.GetSize(), 2);
    EXPECT_STREQ(files[0], "/y.dip");
    EXPECT_STREQ(CNelk4App::ReadSettingString("Recent File List", "File2", ""), "/x.ovq");
    DestroyRecentFileList();
    GetRecentFileList(files);
    EXPECT_EQ(files.GetSize(), 0);
}

namespace {

ProjektInfo* MovieIn(const std::string& folder, const char* name, int32_t type = PI_TYPE_ARRANGEMENT) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = type;
    d.pd_TrackCount = type == PI_TYPE_ARRANGEMENT ? 2 : 0;
    d.pd_Sample.sd_Flags = type == PI_TYPE_ARRANGEMENT ? d.pd_Sample.sd_Flags : SI_MEMORY;
    d.pd_Sample.sd_Length = 48000;
    d.pd_FileName = name;
    d.pd_Folder = folder.c_str();
    return NewProjekt(&d, 0);
}

} // namespace

// The movies saved in a run are the recent files of the next: a movie closed by the shut-down
// enters the list with its file, written before the list goes; one never saved, one marked to
// stay out and a wave project do not.
TEST(RecentFiles, MoviesClosedAtTheEndAreTheNextStartsRecentFiles) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str() + "/";
    for (const char* name : {"Route.OVQ", "Disque.OVQ", "Prise.RAP"})
        testsupport::WriteFileText(folder + name, "x");
    std::string settings;
    {
        CApplicationLifeCycle app;
        const char* args[] = {"movanto", "-nocheck"};
        ASSERT_TRUE(app.InitInstance(2, args));
        settings = static_cast<const char*>(CNelk4App::GetSettingsFile());
        ASSERT_FALSE(settings.empty());
        ASSERT_NE(MovieIn(folder, "Nouveau.OVQ"), nullptr); // never saved: no file
        ProjektInfo* out = MovieIn(folder, "Disque.OVQ");
        ASSERT_NE(out, nullptr);
        out->pi_StateFlags |= PI_STATE_NO_RECENT_FILE;
        ASSERT_NE(MovieIn(folder, "Prise.RAP", PI_TYPE_WAVE), nullptr);
        ASSERT_NE(MovieIn(folder, "Route.OVQ"), nullptr);
        app.ExitInstance();
    }
    // The next start reads the list from the same settings.
    shelltest::SettingsFile next;
    std::filesystem::copy_file(settings, next.path, std::filesystem::copy_options::overwrite_existing);
    CreateRecentFileList();
    CStringArray files;
    GetRecentFileList(files);
    DestroyRecentFileList();
    // Other runs in the same settings may have left their files behind the movie.
    ASSERT_GE(files.GetSize(), 1) << next.Text();
    EXPECT_EQ(std::string(files[0]), folder + "Route.OVQ");
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        for (const char* name : {"Nouveau.OVQ", "Disque.OVQ", "Prise.RAP"})
            EXPECT_NE(std::string(files[i]), folder + name);
}
