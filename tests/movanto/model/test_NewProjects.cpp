/*
 * Checks how movies and disc projects get their names, defaults and finishing steps. To make a
 * movie, a description is put in GlobalNewProjekt and a command is sent; the handler the fixture
 * installs builds the project and leaves it in GlobalNewProjektResult. Both are null again
 * afterwards. Windows, time formats and the disc project are reached through a table of callbacks
 * that a test fills and hands over. Arrangements count as visible once pi_View is set, and many
 * naming rules depend on that.
 */
#include "model/NewProjects.h"

#include "ArrangementFixture.h"
#include "TestSupport.h"
#include "core/AppServices.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/Storyboard.h"
#include "model/ViewServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

// What the document machinery does on the new-window command, for the model's own tests.
void DocumentStandIn(UINT command) {
    if (command != ID_NELK_WINDOW_NEW)
        return;
    // Comes before the check below, so the command sets the mode to 1 even with no project
    // waiting.
    SetRememberedDrawMode(1);
    // A result already present is kept, so a second command for the same description does not
    // build a second project.
    if (!GlobalNewProjekt || GlobalNewProjektResult)
        return;
    GlobalNewProjektResult = NewProjekt(GlobalNewProjekt, NP_NO_MASTER);
}

class NewProjectsTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        settings = folder.file("settings.ini");
        CAppServices::SetSettingsFile(settings.c_str());
        CAppServices::WriteSettingString("Paths", "VipDirectory", folder.str().c_str());
        SetAppCommandHandler(&DocumentStandIn);
    }
    void TearDown() override {
        SetAppCommandHandler(nullptr);
        // A test's table is a local of its body and is gone by now, so the pointer must not stay
        // set.
        SetNewProjectServices(nullptr);
        SetNewProjectOptionWord(0);
        CAppServices::SetSettingsFile("");
        ArrangementTest::TearDown();
    }
    std::string settings;
};

// A counter is a space, a dash, a space and exactly two digits at the end. Since " - 00" parses to
// 0, a missing counter has to be reported as -1.
TEST(NameCounters, ParsedOnlyAsTwoDigitsBehindTheDash) {
    struct Case {
        const char* name;
        int32_t counter;
    } cases[] = {{"Film - 07", 7},   {"Film - 99", 99}, {"Film-07", -1},   {"Film - 7", -1},
                 {"Film - 070", -1}, {" - 00", 0},      {"Film - 0a", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseNameCounter(c.name), c.counter) << c.name;
    EXPECT_EQ(ParseNameCounter(nullptr), -1);

    // An existing counter is replaced by a higher one only: 03 stays for 2 and becomes 05 for 5.
    // The numbers 0 and 100 leave the name alone. With always set, the counter is appended even
    // behind another one.
    struct Counted {
        const char* name;
        int32_t n;
        bool always;
        const char* result;
    } counted[] = {{"Film - 03", 2, false, "Film - 03"},
                   {"Film - 03", 5, false, "Film - 05"},
                   {"Film", 5, false, "Film - 05"},
                   {"Film", 100, false, "Film"},
                   {"Film", 0, false, "Film"},
                   {"Film - 03", 2, true, "Film - 03 - 02"},
                   {"Film - 070", 5, false, "Film - 070 - 05"},
                   {"Film - 98", 99, false, "Film - 99"}};
    for (const Counted& c : counted)
        EXPECT_STREQ(MakeCountedName(c.name, c.n, c.always), c.result) << c.name << " " << c.n;
}

TEST_F(NewProjectsTest, UniqueNamesOnDiscStopAtNinetyNine) {
    for (const char* n : {"Film.OVQ", "Film - 02.OVQ", "Full - 99.OVQ", "Full - 98.OVQ"})
        testsupport::WriteFileText(folder.file(n), "x");
    CString dir = folder.str().c_str();
    EXPECT_STREQ(MakeUniqueFileName("Film", false, &dir, ".OVQ"), "Film - 03");
    EXPECT_STREQ(MakeUniqueFileName("Neu", false, &dir, ".OVQ"), "Neu");
    // Without a folder there is nothing to look through, so the name comes back although Film.OVQ
    // exists.
    EXPECT_STREQ(MakeUniqueFileName("Film", false, nullptr, ".OVQ"), "Film");
    // At 99 the counter ends: the last name tried comes back (a name may then be in use).
    EXPECT_STREQ(MakeUniqueFileName("Full - 98", false, &dir, ".OVQ"), "Full - 99");
    EXPECT_STREQ(MakeUniqueFileName("Full - 99", false, &dir, ".OVQ"), "Full - 99");
    // A folder named like the movie follows the name.
    std::filesystem::create_directory(folder.file("Film"));
    testsupport::WriteFileText(folder.file("Film/Film.OVQ"), "x");
    // The folder is an output too: Film.OVQ inside Film/ takes the name, so name and folder both
    // move to Film - 02. The Film - 02.OVQ one level up does not count.
    CString movieDir = (folder.str() + "/Film/").c_str();
    EXPECT_STREQ(MakeUniqueMovieName("Film", false, false, &movieDir), "Film - 02");
    EXPECT_STREQ(movieDir, (folder.str() + "/Film - 02/").c_str());
}

TEST_F(NewProjectsTest, MoviesAreNamedAfterTheDiscProjectWithTheNextCounter) {
    // The callbacks capture nothing, so what they read needs static storage. It is assigned
    // separately because a static is initialised only once per process.
    static std::string disc;
    disc = "Vacances.MFI";
    TNewProjectServices s{};
    s.discProjectFileName = [](char* buffer, int32_t size) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", disc.c_str());
        return true;
    };
    SetNewProjectServices(&s);
    EXPECT_STREQ(MakeMovieNameFromDisc(nullptr), "Vacances");
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* b = NewArrangement(1);
    ASSERT_TRUE(a && b);
    // The address only has to be non-null to count as a view; it is cleared at the end, before the
    // fixture tears down.
    a->pi_View = b->pi_View = &disc; // shown in a view
    SetProjektFileName(a, "Vacances.OVQ");
    SetProjektFileName(b, "Vacances - 03.OVQ");
    // The next counter follows the highest one in use, so 02 is passed over although it is free.
    // Asked for a itself, the name stays plain, since a already has it.
    EXPECT_STREQ(MakeMovieNameFromDisc(nullptr), "Vacances - 04");
    EXPECT_STREQ(MakeMovieNameFromDisc(a), "Vacances");
    EXPECT_TRUE(IsProjectNameInUse("vacances - 03", true));
    EXPECT_FALSE(IsProjectNameInUse("Vacances - 02", true));
    char name[MAX_PATH] = "Vacances.OVQ";
    // This call takes the first free counter instead: 02, not 04, with the extension kept.
    MakeUniqueArrangementFileName(a->pi_DirName, name, MAX_PATH, nullptr);
    EXPECT_STREQ(name, "Vacances - 02.OVQ");

    // Hidden arrangements and a lone empty, unchanged one do not hold a name.
    b->pi_View = nullptr;
    EXPECT_FALSE(IsProjectNameInUse("Vacances - 03", false));
    EXPECT_FALSE(IsProjectNameInUse("Vacances", false));
    a->pi_ChangeCount = 1;
    EXPECT_TRUE(IsProjectNameInUse("Vacances", false));
    a->pi_ChangeCount = 0;
    b->pi_View = &disc;
    EXPECT_TRUE(IsProjectNameInUse("Vacances", false)); // two visible
    a->pi_View = b->pi_View = nullptr;
}

TEST_F(NewProjectsTest, DiscProjectsTakeTheNextCounterAndNameTheirMovies) {
    static std::string disc, renamed, discFolder;
    disc = "Vacances.MFI";
    renamed.clear();
    discFolder = folder.str() + "/disc";
    TNewProjectServices s{};
    s.discProjectFileName = [](char* buffer, int32_t size) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", disc.c_str());
        return true;
    };
    s.discProjectFolder = [](char* buffer, int32_t size) {
        std::snprintf(buffer, static_cast<size_t>(size), "%s", discFolder.c_str());
        return true;
    };
    s.setDiscProjectFileName = [](const char* name) { renamed = name; };
    SetNewProjectServices(&s);
    // No arrangement open: the disc's name is taken, so a new one counts on.
    EXPECT_STREQ(MakeUniqueDiscProjectName("Vacances", nullptr), "Vacances - 02");
    EXPECT_STREQ(MakeUniqueDiscProjectName("Hiver", nullptr), "Hiver");
    // Counting goes on from the disc's own counter: 04 leads to 05, not to the free 02.
    disc = "Vacances - 04.MFI";
    EXPECT_STREQ(MakeUniqueDiscProjectName("Vacances", nullptr), "Vacances - 05");

    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    SetProjektFileName(a, "Film.OVQ");
    SetDiscProjectNameFromArrangement(nullptr, a);
    EXPECT_EQ(renamed, ""); // not shown: not the only visible arrangement
    // Now a is the only visible arrangement, so the disc takes its name, with .OVQ exchanged for
    // .MFI.
    a->pi_View = &disc;
    SetDiscProjectNameFromArrangement(nullptr, a);
    EXPECT_EQ(renamed, "Film.MFI");

    char name[MAX_PATH] = "Menu.OVQ";
    char dir[MAX_PATH] = "/elsewhere/";
    MakeMovieFileNameForDisc(a, name, MAX_PATH, dir, MAX_PATH);
    EXPECT_STREQ(name, "Menu.OVQ"); // only for a disc menu not yet stored with the disc
    // The flag makes the call overwrite both buffers: the name starts with the disc's, without
    // .MFI, and the folder becomes the disc's with a closing slash.
    a->pi_Flags2 |= PI2_MENU_PENDING;
    MakeMovieFileNameForDisc(a, name, MAX_PATH, dir, MAX_PATH);
    EXPECT_STREQ(name, "Vacances - 04 Menu.OVQ");
    EXPECT_EQ(std::string(dir), discFolder + "/");
    a->pi_View = nullptr;
}

TEST_F(NewProjectsTest, DefaultDiscNameIsDisqueAndTheDate) {
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    EXPECT_STREQ(MakeDefaultDiscName("", nullptr), (std::string("Disque ") + date).c_str());
    EXPECT_STREQ(MakeDefaultDiscName("Été", nullptr), "Disque Été");
}

TEST_F(NewProjectsTest, ANewMovieTakesTheDefaults) {
    CAppServices::WriteSettingInt("Project", "AutoSaveActive", 0);
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    // The hand-over must be undone once the call returns: a result left behind would keep the
    // handler from building the next project.
    EXPECT_EQ(GlobalNewProjekt, nullptr);
    EXPECT_EQ(GlobalNewProjektResult, nullptr);
    // The size is 8 times the 48000 periods and the grid step half of them; the range below ends
    // at the size.
    EXPECT_EQ(a->pi_Periods, 48000);
    EXPECT_EQ(a->pi_Size, 384000);
    EXPECT_DOUBLE_EQ(a->pi_GridStep, 24000.0);
    EXPECT_EQ(a->pi_DrawMode, 1);
    EXPECT_EQ(a->pi_Flags & 0x1C000000u, 0u);
    EXPECT_EQ(a->pi_RasterKind, 2);
    EXPECT_EQ(a->pi_SampleInfoList.count, 16); // "TrackNumber" 2: preset 8
    EXPECT_EQ(a->RangeInfo.ri_Right, 384000);
    EXPECT_EQ(a->pi_CursorList.count, 2);

    // Auto-save on, overwrite off; the draw mode of the current arrangement carries over.
    CAppServices::WriteSettingInt("Project", "AutoSaveActive", 1);
    a->pi_DrawMode = 2;
    SetCurrentArrangement(a);
    ProjektInfo* b = CreateNewArrangement(nullptr, NEWARR_NO_MARKERS, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pi_Flags & 0x1C000000u, 0x14000000u);
    EXPECT_EQ(b->pi_DrawMode, 2);
    EXPECT_EQ(b->pi_CursorList.count, 0);
    // The handler set 1 while b was made, so 2 shows that the current arrangement's mode is
    // written after that.
    EXPECT_EQ(GetRememberedDrawMode(), 2);

    // A storyboard-type draw mode sets the program's storyboard indicator, another clears it.
    const uint64_t properties = GetDrawModeProperties(3);
    SetDrawModeProperties(3, properties | DRAWMODE_STORYBOARD);
    b->pi_DrawMode = 3;
    SetCurrentArrangement(b);
    ProjektInfo* c = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pi_DrawMode, 3);
    EXPECT_TRUE(IsStoryboardModeActive());
    SetCurrentArrangement(a);
    ASSERT_NE(CreateNewArrangement(nullptr, 0, nullptr), nullptr);
    EXPECT_FALSE(IsStoryboardModeActive());
    SetDrawModeProperties(3, properties);
}

TEST_F(NewProjectsTest, TrackNumberSettingsGivePresetsAndTrackCounts) {
    // A setting outside 0 to 6, such as 9, gives the same as 1: preset 3 with 8 tracks.
    struct Case {
        int setting;
        int32_t preset;
        int32_t tracks;
    } cases[] = {{0, 2, 8},
                 {1, 3, 8},
                 {2, 8, ARRANGEMENT_TRACK_LIMIT},
                 {3, 12, ARRANGEMENT_TRACK_LIMIT},
                 {4, 14, 0},
                 {5, 13, 0},
                 {6, 15, 0},
                 {9, 3, 8}};
    // The default movie has the program's own track count, and no preset more: the 32 tracks of
    // preset 12 would make a movie that does not open again.
    EXPECT_EQ(ARRANGEMENT_TRACK_LIMIT, 16);
    for (const Case& c : cases) {
        CAppServices::WriteSettingInt("Project", "TrackNumber", c.setting);
        EXPECT_EQ(GetDefaultPresetIndex(), c.preset) << c.setting;
        EXPECT_EQ(GetDefaultTrackCount(GetDefaultPresetIndex()), c.tracks) << c.setting;
    }
    // The presets of 0 tracks leave the count to project construction: such a movie gets none.
    CAppServices::WriteSettingInt("Project", "TrackNumber", 5);
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pi_PresetIndex, 13);
    EXPECT_EQ(a->pi_SampleInfoList.count, 0);
    EXPECT_EQ(a->pi_Size, 384000);
    // In this program mode the setting, still 5, is passed over: the preset is 3, and even preset
    // 13 has 8 tracks. Mode 0 comes back before the indexes 16 and -1 are tried, which give no
    // tracks.
    SampleBase->sb_ProgramMode = 2;
    EXPECT_EQ(GetDefaultPresetIndex(), 3);
    EXPECT_EQ(GetDefaultTrackCount(13), 8);
    SampleBase->sb_ProgramMode = 0;
    EXPECT_EQ(GetDefaultTrackCount(16), 0);
    EXPECT_EQ(GetDefaultTrackCount(-1), 0);
}

TEST_F(NewProjectsTest, WithoutTheDocumentMachineryNothingIsMade) {
    SetAppCommandHandler(nullptr);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    EXPECT_EQ(HandOverNewProjekt(&d), nullptr);
    EXPECT_EQ(CreateNewArrangement(nullptr, 0, nullptr), nullptr);
    // d is a local, so its address must not stay here after a failed hand-over; a later command
    // would build from it.
    EXPECT_EQ(GlobalNewProjekt, nullptr);
    EXPECT_EQ(GlobalNewProjektResult, nullptr);
}

TEST_F(NewProjectsTest, OptionsPresetMarksAndFinishing) {
    static int tiles = 0, cleaned = 0, formats = 0;
    tiles = cleaned = formats = 0;
    TNewProjectServices s{};
    s.tileWindows = [] { ++tiles; };
    s.setTimeFormat = [](ProjektInfo*, int32_t f) { formats = f; };
    SetNewProjectServices(&s);
    ProjektInfo* a = NewArrangement(3);
    ASSERT_NE(a, nullptr);
    // The four bits together switch on the raster, a flag, a setting word and time format 13. With
    // the word at 0 the raster goes off and the format returns to 1.
    SetNewProjectOptionWord(0x100 | 0x200 | 0x8 | 0x80);
    ApplyNewProjectOptions(a);
    EXPECT_EQ(a->pi_RasterOn, 1);
    EXPECT_EQ(a->pi_RasterKind, 1);
    EXPECT_TRUE(a->pi_Flags & 0x40);
    EXPECT_EQ(a->pi_SettingWordA, 1);
    EXPECT_EQ(formats, 13);
    SetNewProjectOptionWord(0);
    ApplyNewProjectOptions(a);
    EXPECT_EQ(a->pi_RasterOn, 0);
    EXPECT_EQ(formats, 1);

    for (int32_t preset : {0, 12}) {
        // Marks are taken off first, or those of one preset would count for the next. Preset 0
        // marks the first track but not the third, preset 12 marks both.
        for (SampleInfo* t = Track(a, 0); t; t = CountedListNext(t))
            t->si_Flags &= ~SI_PRESET_MARKED_TRACK;
        a->pi_PresetIndex = preset;
        MarkTracksForPresetType(a);
        EXPECT_TRUE(Track(a, 0)->si_Flags & SI_PRESET_MARKED_TRACK);
        EXPECT_EQ((Track(a, 2)->si_Flags & SI_PRESET_MARKED_TRACK) != 0, preset == 12);
    }

    // None visible: finishing stops after its notification.
    ProjektInfo* b = NewArrangement(1);
    ASSERT_NE(b, nullptr);
    // The undo count tells how far finishing went: unchanged for a hidden arrangement, one more
    // once two are visible.
    const int32_t undo = b->pi_UndoPIList.count;
    EXPECT_EQ(FinishNewArrangement(b, 0), S_OK);
    EXPECT_EQ(b->pi_UndoPIList.count, undo);
    EXPECT_EQ(b->pi_CursorList.count, 2);
    // Two visible arrangements: the windows are tiled; the cleaning picture has no owner yet.
    a->pi_View = b->pi_View = &tiles;
    // Tiling and the undo step happen although no cleaning callback is set. S_FALSE also passes
    // SUCCEEDED, so the exact code has to be compared.
    EXPECT_EQ(FinishNewArrangement(b, NEWARR_NO_MARKERS), S_FALSE);
    EXPECT_EQ(tiles, 1);
    EXPECT_EQ(b->pi_UndoPIList.count, undo + 1);
    s.ensureMasterCleaningObject = [](ProjektInfo*) -> HRESULT {
        ++cleaned;
        return S_OK;
    };
    SetNewProjectServices(&s);
    EXPECT_EQ(FinishNewArrangement(b, NEWARR_NO_MARKERS), S_OK);
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(FinishNewArrangement(nullptr, 0), E_POINTER);
    a->pi_View = b->pi_View = nullptr;
}

TEST_F(NewProjectsTest, DescribingAProjectMakesOneLikeIt) {
    ProjektInfo* a = NewArrangement(4, 96000);
    ASSERT_NE(a, nullptr);
    a->pi_BPM = 98.0;
    ProjektDescription d;
    // The description is initialised before it is filled from a; a null on either side makes
    // filling return false.
    InitNewProjektDescription(&d);
    ASSERT_TRUE(DescribeProjekt(&d, a));
    EXPECT_EQ(d.pd_TrackCount, 4);
    EXPECT_EQ(d.pd_Sample.sd_Length, 96000);
    EXPECT_EQ(d.pd_FileName, a->pi_FileName);
    EXPECT_DOUBLE_EQ(d.pd_Tempo, 98.0);
    EXPECT_FALSE(DescribeProjekt(nullptr, a));
    EXPECT_FALSE(DescribeProjekt(&d, nullptr));
    ProjektInfo* b = NewArrangement(1);
    a->pi_Res[0] = 1920;
    a->pi_Res[1] = 1080;
    a->pi_AspectRatio = 16.0 / 9.0;
    // This bit belongs to the video format that is copied, along with resolution and aspect ratio.
    a->pi_Flags |= 0x08000000u;
    CopyVideoFormat(b, a);
    EXPECT_EQ(b->pi_Res[0], 1920);
    EXPECT_DOUBLE_EQ(b->pi_AspectRatio, 16.0 / 9.0);
    EXPECT_TRUE(b->pi_Flags & 0x08000000u);
}

} // namespace
