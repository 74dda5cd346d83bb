// The new-project, project properties and movie properties dialogs: the preset and disc-kind
// tables, the texts of frame rates and display lengths, the old-projects list from movie lists
// written by Python's configparser (bad counts, missing movies), the outcome of the new-project
// dialog read back with crudini, the application of the arrangement page, and the movie page's
// checks at OK.
#include "dialogs/CleaningWizardParts.h"
#include "dialogs/DiscHostServices.h"
#include "dialogs/EpisodeProperties.h"
#include "dialogs/NewProjectDialog.h"
#include "dialogs/ProjectDialogServices.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "dialogs/SkinnedRequesters.h"

#include "../model/ArrangementFixture.h"
#include "../project/ConfigurationFixture.h"
#include "RequesterTestSupport.h"

#include "audio/samples/SaveSampleBase.h"
#include "RuViCore/CoreMemory.h"
#include "core/ConfiguredDirectories.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi.h"
#include "model/ObjectSearch.h"
#include "model/ResolutionAdaptation.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectFileHelpers.h"
#include "project/ProjectLoader.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a shell command and returns what it wrote to its standard output, without the trailing line
// ends. The exit status is not looked at: a command that fails or cannot be started shows up as an
// empty or short text, which the comparison in the test then rejects.
std::string RunTool(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char line[512];
    // A line longer than the buffer arrives in several pieces, and appending them joins it again.
    // The test of the pipe covers a popen that returned null.
    while (pipe && std::fgets(line, sizeof line, pipe.get()))
        out += line;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A movie list written by configparser: "COMMON"/"Movies" as given, one "Movie%d" section per file.
void WriteMovieList(const std::string& path, const std::string& movies,
                    const std::vector<std::string>& files) {
    // The script goes to the shell inside double quotes, so its own strings use single quotes
    // only. Setting optionxform to str keeps the case of the keys; configparser would write them
    // in lower case otherwise.
    std::string script = "import configparser,sys\nc=configparser.ConfigParser()\nc.optionxform=str\n"
                         "c['COMMON']={'Movies':sys.argv[2]}\n";
    // With "python3 -c" argv[0] is "-c", argv[1] the list's path and argv[2] the count, so the
    // movies start at argv[3]: file 0 becomes section "Movie0" with argv[3]. The count is passed
    // separately so that a test can make it disagree with the sections.
    for (size_t i = 0; i < files.size(); ++i)
        script +=
            "c['Movie" + std::to_string(i) + "']={'Moviefile':sys.argv[" + std::to_string(i + 3) + "]}\n";
    // Without the spaces the lines read "Movies=2" instead of "Movies = 2".
    script += "f=open(sys.argv[1],'w')\nc.write(f,space_around_delimiters=False)\nf.close()\n";
    std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + movies + "'";
    for (const std::string& f : files)
        command += " '" + f + "'";
    // A fatal assertion needs a function returning void. It leaves this helper only, and the
    // calling test carries on with the failure recorded.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Creates the folders above the file and then the file with one byte in it. An existing file is
// cut to that byte, so a real movie list must be written after a Touch of the same path, not
// before.
void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
}

// The dialogs read and write global state: the new-project defaults, the default aspect ratio, the
// hooks, the settings file and the recorded calls. The fixture saves or clears these before a test
// and resets them afterwards, and gives the dialogs a visible owner window. Outcomes are checked
// in three ways: by the globals, by the recorded calls, and by reading the settings file with an
// outside tool.
class ProjectDialogsTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // The settings live in the temporary folder, so a test starts without stored values and
        // Crudini can read what the dialog wrote.
        settings = dir.file("settings.ini");
        CAppServices::SetSettingsFile(settings.c_str());
        SetGuiThreadId(GetCurrentThreadId());
        ASSERT_TRUE(InitRequesters());
        ClearRecordedProjectDialogCalls();
        SetProjectDialogHooks(nullptr);
        // Taken before the test body runs, because a confirmed new-project dialog overwrites both.
        // Left changed, they would decide which preset row the next test finds selected.
        savedDefaults = SaveSampleBase;
        savedAspect = GetDefaultAspectRatio();
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 700, 600, nullptr, nullptr));
    }
    void TearDown() override {
        // The owner goes before the requesters are shut down, and the base fixture is torn down
        // last because it was set up first.
        owner.DestroyWindow();
        SaveSampleBase = savedDefaults;
        SetDefaultAspectRatio(savedAspect);
        SetProjectDialogHooks(nullptr);
        ExitRequesters();
        CAppServices::SetSettingsFile("");
        SetGuiThreadId(0);
        ArrangementTest::TearDown();
    }
    // Reads one value straight from the settings file, past the program's own reader. A key or
    // section that does not exist gives an empty string, since crudini's error text is thrown
    // away.
    std::string Crudini(const char* section, const char* key) {
        return RunTool("crudini --get '" + settings + "' '" + section + "' '" + key + "' 2>/dev/null");
    }
    // The whole text has to match, arguments included: "projectEvent:23" is not found by
    // "projectEvent".
    bool Recorded(const std::string& call) {
        const auto& calls = RecordedProjectDialogCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    testsupport::ScopedTempDir dir;
    std::string settings;
    TSaveSampleBase savedDefaults;
    double savedAspect = 4.0 / 3.0;
    CWnd owner;
};

// ---- tables ----

TEST(ProjectDialogTexts, FrameRateTexts) {
    // Both the comma and the point separate decimals, and blanks around the number are allowed.
    // Anything left over after the number makes the text unreadable, which is reported as -1.
    // "1e9" and "-5" are readable and come back as numbers; refusing them is the work of
    // IsInvalidFrameRate.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"25", 25.0},  {"25,0", 25.0}, {" 29.97 ", 29.97},
                 {"25a", -1.0}, {"", -1.0},     {"1.2.3", -1.0},
                 {"1e9", 1e9},  {"-5", -5.0},   {"12345678901234567890123456789012", -1.0},
                 {"+", -1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseFrameRateText(c.text), c.value) << c.text;
    // Two decimals are the rule: 30000/1001 is 29.97002... and shows as "29.97", and 0.0099 rounds
    // to "0.01". Smaller rates get more decimals, because 0.001 would otherwise read "0.00".
    const struct {
        double value;
        const char* text;
    } formats[] = {{25.0, "25.00"},
                   {30000.0 / 1001.0, "29.97"},
                   {0.0099, "0.01"},
                   {0.001, "0.001"},
                   {0.00002, "0.00002"}};
    for (const auto& f : formats) {
        CString out;
        FormatFrameRateText(f.value, out);
        EXPECT_STREQ(out.GetString(), f.text) << f.value;
    }
    EXPECT_TRUE(IsInvalidFrameRate(1e9));
    // The parser's -1 for unreadable text counts as invalid too, so a caller can catch bad text
    // and out-of-range numbers with one check.
    EXPECT_TRUE(IsInvalidFrameRate(-1.0));
    EXPECT_FALSE(IsInvalidFrameRate(0.00001));
    EXPECT_FALSE(IsInvalidFrameRate(100.0));
}

TEST(ProjectDialogTexts, DiscKindsByStringId) {
    // The numbers follow neither the order of the ids nor an unbroken count: 2886 is 1 and 2885 is
    // 2, and 11 does not occur in the table.
    const struct {
        UINT id;
        int32_t number;
    } kinds[] = {{2884, 0}, {2886, 1}, {2885, 2}, {2887, 3}, {5225, 4},  {5226, 5},
                 {5227, 6}, {5228, 7}, {5842, 8}, {6117, 9}, {6942, 10}, {7467, 12}};
    for (const auto& k : kinds) {
        ASSERT_TRUE(SelectDiscTypeByStringId(k.id)) << k.id;
        // Reset to 0 for each kind, so that a getter that wrote nothing could not pass with the id
        // of the round before.
        UINT current = 0;
        EXPECT_TRUE(GetCurrentDiscKindStringId(&current, 1));
        EXPECT_EQ(current, k.id);
        EXPECT_EQ(GetDiscMakerKindNumber(), k.number) << k.id;
    }
    // An unknown id is refused and leaves the selection alone, which is still the last one made by
    // the loop, 7467.
    EXPECT_FALSE(SelectDiscTypeByStringId(9999));
    UINT current = 0;
    GetCurrentDiscKindStringId(&current, 1);
    EXPECT_EQ(current, 7467u); // unchanged
    // The selection is global and outlives the test, so it is left at DVD.
    SelectDiscTypeByStringId(IDS_DISC_KIND_DVD);
}

TEST(ProjectDialogTexts, PresetsAndDisplayLengths) {
    // Size, aspect and rate must all agree. 720x576 at 25 fps stands in the table twice: 4:3 is
    // row 0 and 16:9 is row 1, while an aspect of 1.5 matches neither. 1280x720 at 24 fps finds no
    // row because of its rate, and -1 says so.
    const struct {
        int32_t w, h;
        double aspect, rate;
        int row;
    } matches[] = {{720, 576, 16.0 / 9.0, 25.0, 1},
                   {720, 576, 4.0 / 3.0, 25.0, 0},
                   {720, 480, 4.0 / 3.0, 29.97, 2},
                   {1280, 720, 16.0 / 9.0, 24.0, -1},
                   {1920, 1080, 16.0 / 9.0, 30000.0 / 1001, 9},
                   {720, 576, 1.5, 25.0, -1}};
    for (const auto& m : matches)
        EXPECT_EQ(FindMatchingPreset(m.w, m.h, m.aspect, m.rate), m.row)
            << m.w << "x" << m.h << " " << m.rate;
    // The French table leaves the standard-definition names empty: those rows show their own text.
    EXPECT_EQ(PresetDisplayText(ArrangementPresetTable[0]), "PAL   4:3 (720x576; 25fps)");
    EXPECT_EQ(PresetDisplayText(ArrangementPresetTable[4]), "HDV1 720p PAL 16:9 (1280x720 ; 25 fps)");
    // The row holds the exact fraction and not the rounded 29.97, which matters once the rate is
    // stored and read back.
    EXPECT_DOUBLE_EQ(ArrangementPresetTable[7].frameRate, 30000.0 / 1001.0);
    // The digits at the start count and the rest is ignored, so "12abc" gives 12 and "abc" gives
    // 0. The sign carries the unit: a length counted in frames is negative, here -12, and one
    // counted in time is positive.
    const struct {
        const char* text;
        bool frames;
        int32_t value;
    } lengths[] = {
        {"12abc", false, 12}, {"12abc", true, -12}, {"abc", false, 0}, {"", true, 0}, {"007", false, 7}};
    for (const auto& l : lengths)
        EXPECT_EQ(ParseSlideLengthText(l.text, l.frames), l.value) << l.text;
}

// The skin descriptions as configparser reads them: the skin-only controls of the new-project
// dialog with their ids, the presets only in the full view.
TEST(ProjectDialogSkins, DescriptionsCarryTheSkinOnlyControls) {
    const std::string skin = std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/";
    // Interpolation is off so that a percent sign in a value is taken literally, and strict=False
    // accepts a section that occurs twice. The ids are sorted as strings, so the expected lists
    // below have to be in text order.
    const std::string script = "import configparser,sys\n"
                               "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
                               "c.read(sys.argv[1],encoding='utf-8')\n"
                               "print(' '.join(sorted(c[s]['id'] for s in c.sections() if 'id' in c[s])))\n";
    auto ids = [&](const char* file) {
        return RunTool("/usr/bin/python3 -c \"" + script + "\" '" + skin + file + "'");
    };
    EXPECT_EQ(ids("CNewProjDefSetDlg.ini"), "2158 2211 2212 2213 4283 7021 7270 7303 7650 7943 7980");
    // Compared with the full description, 2213 is the one id that is gone.
    EXPECT_EQ(ids("CNewProjDefSetDlgSmall.ini"), "2158 2211 2212 4283 7021 7270 7303 7650 7943 7980");
    EXPECT_EQ(ids("ProjectPropertiesDlg.ini"), "4844");
    EXPECT_EQ(ids("CEpisodeProperties.ini"), "7943 7944");
    EXPECT_EQ(ids("CEpisodePropertiesExtended.ini"), "1 2 4802 7650 7728 7775 7867 7943 7946 7949 7950");
}

// ---- movie lists ----

TEST_F(ProjectDialogsTest, MovieListsWithBadCountsListOnlyWhatIsThere) {
    // The third path is only named and no file is created for it, so it can stand for a movie that
    // has been deleted.
    const std::string a = dir.file("a.OVQ"), b = dir.file("b.OVQ"), gone = dir.file("gone.OVQ");
    Touch(a);
    Touch(b);
    // A negative, zero or unreadable count lists nothing. A count beyond the sections, even one
    // too large for an integer, lists the movies that are there. A movie whose file is gone is
    // skipped without ending the list: {a, gone, b} gives {a, b}.
    const struct {
        const char* movies;
        std::vector<std::string> files;
        std::vector<std::string> want;
    } cases[] = {
        {"2", {a, b}, {a, b}},
        {"-3", {a, b}, {}},
        {"abc", {a}, {}},
        {"1000000", {a, b}, {a, b}},
        {"0", {a}, {}},
        {"3", {a, gone, b}, {a, b}},
        {"99999999999999999999", {a}, {a}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes a list of its own, so no case can read what an earlier one left behind.
        const std::string list = dir.file("list" + std::to_string(n++) + ".MFI");
        WriteMovieList(list, c.movies, c.files);
        EXPECT_EQ(ReadMovieListMovies(list.c_str()), c.want) << "Movies=" << c.movies;
    }
    EXPECT_TRUE(ReadMovieListMovies(dir.file("missing.MFI").c_str()).empty());
}

TEST_F(ProjectDialogsTest, OldProjectsFromRecentFilesOrDemonstrations) {
    const std::string content = dir.file("content");
    const std::string m1 = content + "/_Demo/m1.OVQ", m2 = content + "/Demo/m2.OVQ";
    Touch(m1);
    Touch(m2);
    // The list names two movies of which one does not exist. Together with the second list and its
    // movie that makes four entries below, each list followed by its movies, "_Demo" ahead of
    // "Demo".
    WriteMovieList(content + "/_Demo/First.MFI", "2", {m1, content + "/_Demo/missing.OVQ"});
    WriteMovieList(content + "/Demo/Second.MFI", "1", {m2});
    // This folder holds a file that is not a movie list, and the count of four shows that it adds
    // nothing.
    Touch(content + "/__Demo/notalist.OVQ");
    const std::vector<OldProjectEntry> demo = CollectOldProjects({}, content.c_str(), "");
    ASSERT_EQ(demo.size(), 4u);
    EXPECT_EQ(demo[0].path, content + "/_Demo/First.MFI");
    EXPECT_FALSE(demo[0].movie);
    EXPECT_EQ(demo[1].path, m1);
    EXPECT_TRUE(demo[1].movie);
    EXPECT_EQ(demo[2].path, content + "/Demo/Second.MFI");
    EXPECT_EQ(demo[3].path, m2);
    // "DemoDefault" naming an existing file lists that file alone.
    const std::vector<OldProjectEntry> one = CollectOldProjects({}, content.c_str(), "Demo/Second.MFI");
    // The named list and its one movie; the list in "_Demo" is left out although it exists.
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].path, content + "/Demo/Second.MFI");
    // Recent movie lists come without their movies; other recent files and missing ones are left out.
    const std::vector<OldProjectEntry> recent =
        CollectOldProjects({content + "/Demo/Second.MFI", m1, dir.file("gone.MFI")}, content.c_str(), "");
    // Of the three recent files m1 is a movie and gone.MFI does not exist, so one entry stays. The
    // demonstration folder is filled here too, yet its lists are not added once a recent one has
    // been found.
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_FALSE(recent[0].movie);
}

TEST_F(ProjectDialogsTest, OldProjectToolTipShowsTheShortDateOfTheTool) {
    const std::string file = dir.file("Mariage.MFI");
    Touch(file);
    // The dates lie on both sides of 2000 and include days below ten, where two-digit years and
    // leading zeros show.
    for (const char* when : {"2006-12-24 18:30", "1999-01-02 03:04", "2030-07-14 12:00"}) {
        ASSERT_EQ(std::system(("touch -d '" + std::string(when) + "' '" + file + "'").c_str()), 0);
        // In the C locale %x is month/day/year with two digits each, so the first case gives
        // "12/24/06". The date tool reads the file's own time and thus also covers the local time
        // zone.
        const std::string date = RunTool("LC_ALL=C date -r '" + file + "' +%x");
        EXPECT_EQ(OldProjectToolTipText(file.c_str()), file + "\nModifié le : " + date) << when;
    }
    // Without a file there is no date, and the tip is the path alone.
    EXPECT_EQ(OldProjectToolTipText(dir.file("gone.MFI").c_str()), dir.file("gone.MFI"));
}

// ---- new-project dialog ----

TEST_F(ProjectDialogsTest, NewProjectDialogListsAndOutcome) {
    // These defaults have to be set before the dialog is created, because it looks up the preset
    // row that matches them: 720x576 at 25 fps with 16:9 is row 1.
    SaveSampleBase.ssb_VideoWidth = 720;
    SaveSampleBase.ssb_VideoHeight = 576;
    SaveSampleBase.ssb_FrameRate = 25.0;
    SetDefaultAspectRatio(16.0 / 9.0);
    SelectDiscTypeByStringId(IDS_DISC_KIND_DVD);
    // The marker text lets the test see whether the dialog wrote a path. Creating a new project
    // leaves it as it is.
    char result[MAX_PATH] = " ----- ";
    NewProjectRequest request;
    InitNewProjectRequest(&request);
    CNewProjDefSetDlg dialog(result, &request, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    // The full description makes the presets combo: ten rows and "Personnalisé", the 16:9 PAL row chosen.
    ASSERT_NE(dialog.GetDlgItem(IDC_NP_PRESETS), nullptr);
    EXPECT_EQ(dialog.SendDlgItemMessage(IDC_NP_PRESETS, CB_GETCOUNT), 11);
    EXPECT_EQ(dialog.SendDlgItemMessage(IDC_NP_PRESETS, CB_GETCURSEL), 1);
    // Menu 1121 in its order, DVD selected.
    const char* kinds[] = {"VCD", "SVCD", "Mini-DVD", "DVD", "Disque WMV HD", "Blu-ray Disc"};
    // The position in the combo is not the disc-kind number: entry 3 is DVD and entry 5 Blu-ray
    // Disc, whose string id 7467 is read back after OK.
    ASSERT_EQ(dialog.SendDlgItemMessage(IDC_NP_DISC_KIND, CB_GETCOUNT), 6);
    for (int i = 0; i < 6; ++i) {
        char text[64] = {};
        dialog.SendDlgItemMessage(IDC_NP_DISC_KIND, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, kinds[i]);
    }
    EXPECT_EQ(dialog.SendDlgItemMessage(IDC_NP_DISC_KIND, CB_GETCURSEL), 3);
    // The radio handlers.
    dialog.OnOpenExisting();
    EXPECT_FALSE(dialog.GetDlgItem(IDC_NP_NAME)->IsWindowEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(IDC_NP_OLD_PROJECTS)->IsWindowEnabled());
    // CheckRadioButton changes the marks without sending a click, so the handler is called by hand
    // to switch the controls over.
    dialog.CheckRadioButton(IDC_NP_OPEN_EXISTING, IDC_NP_CREATE_NEW, IDC_NP_CREATE_NEW);
    dialog.OnCreateNew();
    EXPECT_TRUE(dialog.GetDlgItem(IDC_NP_NAME)->IsWindowEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_NP_BROWSE)->IsWindowEnabled());
    // Row 4 with 16:9 cleared: 1280x720 at 25 fps, aspect 4:3; a typed length "12abc" stores 12.
    dialog.SendDlgItemMessage(IDC_NP_PRESETS, CB_SETCURSEL, 4);
    dialog.CheckDlgButton(IDC_NP_16_9, BST_UNCHECKED);
    // A colon is not allowed in a Windows file name. It is dropped from the project name, and
    // "Vacances été" is what the settings hold.
    dialog.SetDlgItemText(IDC_NP_NAME, "Vacances: été");
    dialog.SetDlgItemText(IDC_NP_SLIDE_LENGTH, "12a");
    dialog.SendDlgItemMessage(IDC_NP_DISC_KIND, CB_SETCURSEL, 5);
    dialog.OnOK();
    EXPECT_EQ(SaveSampleBase.ssb_VideoWidth, 1280);
    EXPECT_EQ(SaveSampleBase.ssb_VideoHeight, 720);
    EXPECT_DOUBLE_EQ(SaveSampleBase.ssb_FrameRate, 25.0);
    EXPECT_DOUBLE_EQ(GetDefaultAspectRatio(), 4.0 / 3.0);
    UINT kind = 0;
    GetCurrentDiscKindStringId(&kind, 1);
    EXPECT_EQ(kind, 7467u);
    EXPECT_STREQ(result, " ----- ");
    // Read back from outside.
    EXPECT_EQ(Crudini("Project", "Name"), "Vacances été");
    EXPECT_EQ(Crudini("Project", "DefaultSlideLength"), "12");
    // Compared as a number, since the count of decimals written to the file does not matter here.
    EXPECT_EQ(std::stod(Crudini("Project", "FrameRate")), 25.0);
    // The key is the dialog's own id in hexadecimal. 0 means that the dialog is shown again next
    // time, as the "don't show" box was left clear.
    EXPECT_EQ(Crudini("Hidden Dialogs", "0x0b17"), "0");
    SelectDiscTypeByStringId(IDS_DISC_KIND_DVD);
}

TEST_F(ProjectDialogsTest, OldProjectsDropDownDrawsFileTypeIconsBeforeTheText) {
    // The skin folder is asked for before the scoped configuration is set up, which may change
    // where the program looks. The second call below gives the folder that then applies.
    const std::string skin = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    configtest::ScopedConfiguration configuration(dir.file("cfg"));
    const std::string content = configuration.manager->GetContentFolder().GetString();
    // The program's skin where the configured program folder looks for it.
    const std::filesystem::path linked = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    // The returned path ends in a slash, so parent_path() is the skin folder itself. When the two
    // differ, the folders above the new place are created and the skin folder is linked there,
    // which lets the dialog load its strips.
    if (linked.parent_path() != std::filesystem::path(skin).parent_path()) {
        std::filesystem::create_directories(linked.parent_path().parent_path());
        std::filesystem::create_directory_symlink(std::filesystem::path(skin).parent_path(), linked.parent_path());
    }
    const std::string movie = content + "/_Demo/Mariage.OVQ";
    Touch(movie);
    WriteMovieList(content + "/_Demo/Album.MFI", "1", {movie});
    char result[MAX_PATH] = " ----- ";
    CNewProjDefSetDlg dialog(result, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    ASSERT_NE(dialog.GetFileTypeIcons(), nullptr);
    CWOX_ComboBox& combo = dialog.GetOldProjectsCombo();
    ASSERT_EQ(combo.GetCount(), 2); // the list, then its movie indented
    int indented = 0;
    // Entry 1 has to be known as a movie, since that is what makes its icon and text stand further
    // right.
    ASSERT_TRUE(dialog.MovieEntries().Lookup(1, indented));
    // The project sheet's colour and its edge's in the skin's strip, read by PIL: the picture of
    // project files, a pixel inside the sheet and one on its edge.
    const std::string strip = skin + "explorer/ImagesExplorer.bmp";
    // The icon strip holds pictures 16 pixels wide side by side. Picture 34 starts at x = 34 * 16
    // = 544, so the two pixels read are at (549, 3) inside the sheet and (547, 8) on its edge.
    const int picture = GetFileTypeIconIndex(movie.c_str(), 0, 0, 0, 0);
    ASSERT_EQ(picture, 34) << "the explorer strips' project picture";
    const std::string x = std::to_string(picture * 16);
    const std::string command = "/usr/bin/python3 -c \"from PIL import Image; i=Image.open('" + strip +
                                "').convert('RGB'); print(*i.getpixel((" + x + " + 5, 3)), *i.getpixel((" +
                                x + " + 3, 8)))\"";
    int r = 0, g = 0, b = 0, er = 0, eg = 0, eb = 0;
    // All six numbers must be read. A tool that failed would return no text, and the colours would
    // stay 0 without being noticed.
    ASSERT_EQ(std::sscanf(RunTool(command).c_str(), "%d %d %d %d %d %d", &r, &g, &b, &er, &eg, &eb), 6);
    const COLORREF sheet = RGB(r, g, b), edge = RGB(er, eg, eb);
    // The pixel checks tell the sheet, its edge and the background apart by colour, so they mean
    // something only while these colours differ.
    ASSERT_NE(sheet, edge);
    const WOXMenuTemplate& style = combo.GetDropDownMenu().GetStyle();
    ASSERT_NE(sheet, style.crBkg);
    // Entry 1 becomes the current selection, which is why its cases expect the selected background
    // and those of entry 0 the normal one.
    combo.SetCurSel(1);
    struct Case {
        int entry;
        int height;
        int iconLeft;
        COLORREF background;
    } cases[] = {{0, 20, 2, style.crBkg}, {1, 20, 20, style.crSelBkg}, {0, 26, 2, style.crBkg},
                 {1, 17, 20, style.crSelBkg}};
    CClientDC screen(&dialog);
    // Every case draws one entry into a bitmap of its own. The picture is 16 pixels high and
    // centred: a row of 20 puts it at 2, one of 26 at 5, and one of 17 at 0 because the division
    // drops the half. A movie's picture starts at 20 instead of 2.
    for (const Case& c : cases) {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 200, c.height));
        CBitmap* old = dc.SelectObject(&bitmap);
        // A colour the menu style is not expected to use fills the bitmap first, so a background
        // pixel that matches was painted by DrawItem.
        dc.FillSolidRect(0, 0, 200, c.height, RGB(1, 2, 3));
        // The state field stays 0. The selected look expected for entry 1 therefore comes from the
        // combo's current selection and not from a flag passed in here.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.itemID = static_cast<UINT>(c.entry);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.hDC = dc.GetSafeHdc();
        dis.rcItem = {0, 0, 200, c.height};
        combo.DrawItem(&dis);
        const int top = (c.height - 16) / 2;
        EXPECT_EQ(dc.GetPixel(c.iconLeft + 5, top + 3), sheet) << c.entry << " " << c.height;
        EXPECT_EQ(dc.GetPixel(c.iconLeft + 5, top), c.background) << "the strip's top row is its key";
        EXPECT_EQ(dc.GetPixel(c.iconLeft + 5, top + 13), sheet) << "the sheet's last row";
        EXPECT_EQ(dc.GetPixel(c.iconLeft, top + 8), c.background) << "the strip's key is transparent";
        EXPECT_EQ(dc.GetPixel(c.iconLeft + 3, top + 8), edge) << "the sheet's left edge";
        // The picture covers the 16 columns from iconLeft to iconLeft + 15. Two columns further on
        // the background must show, so the text does not touch the icon.
        EXPECT_EQ(dc.GetPixel(c.iconLeft + 15 + 2, top + 8), c.background) << "gap before the text";
        // The movie's icon stands in its indent: nothing at the list's place.
        if (c.iconLeft == 20)
            EXPECT_EQ(dc.GetPixel(2 + 5, top + 3), c.background);
        // The bitmap has to leave the device context before it is deleted at the end of the round.
        dc.SelectObject(old);
    }
    // The dropped list itself shows the icons: the platform hands its entries to the dialog.
    combo.ShowDropDown(TRUE);
    // The dropped list is a top-level window of this thread and not a child of the dialog, so it
    // is looked for by class name among the visible ones. The callback cannot capture and returns
    // its find through the LPARAM.
    HWND list = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            char cls[16] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (std::string(cls) == "ListBox" && IsWindowVisible(h))
                *reinterpret_cast<HWND*>(p) = h;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    ASSERT_NE(list, nullptr);
    // Paints what is still pending at once; the pixels below would otherwise be read before the
    // list has drawn its entries.
    UpdateWindow(list);
    for (int entry : {0, 1}) {
        RECT item{};
        ASSERT_NE(::SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(&item)),
                  LB_ERR);
        // The row height is the list's own choice, so the top of the centred icon is worked out
        // from the rectangle of the item.
        const int top = item.top + (item.bottom - item.top - 16) / 2;
        HDC listDc = ::GetDC(list);
        EXPECT_EQ(::GetPixel(listDc, (entry == 1 ? 20 : 2) + 5, top + 3), sheet) << "entry " << entry;
        ::ReleaseDC(list, listDc);
    }
    combo.ShowDropDown(FALSE);
    dialog.DestroyWindow();
}

TEST_F(ProjectDialogsTest, NameInUseIsRefusedAndTheFullViewRemembered) {
    char folder[MAX_PATH] = {};
    // Directory 1 is where the dialog looks for projects of the same name, so the file that takes
    // the name "Noces" has to be put there.
    ASSERT_TRUE(SUCCEEDED(GetConfiguredDirectory(1, nullptr, folder, sizeof folder, 4)));
    std::filesystem::create_directories(folder);
    const std::string taken = std::string(folder) + "/Noces.MFI";
    Touch(taken);
    ScopedAnswers answers([](const win32::Question&) { return IDOK; });
    char result[MAX_PATH] = " ----- ";
    CNewProjDefSetDlg dialog(result, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    dialog.SetDlgItemText(IDC_NP_NAME, "Noces");
    dialog.OnOK();
    ASSERT_TRUE(::IsWindow(dialog.GetSafeHwnd())); // kept open
    CString proposed;
    dialog.GetDlgItemText(IDC_NP_NAME, proposed);
    // The refused name has been replaced in the edit, so a second OK does not run into the same
    // file again.
    EXPECT_STRNE(proposed.GetString(), "Noces");
    // Other questions may be asked along the way; it is enough that one of them names the project
    // that exists.
    bool refused = false;
    for (const win32::Question& q : answers.asked)
        refused = refused || q.text.find("Noces") != std::string::npos;
    EXPECT_TRUE(refused);
    // The full view off: the small description is loaded, the presets hidden, the flag cleared at OK.
    ASSERT_NE(dialog.GetDlgItem(IDC_NP_FULL_VIEW), nullptr);
    // Checked first so that the test below can see the switch of the view clear it. It would be
    // clear from the start otherwise.
    dialog.CheckDlgButton(IDC_NP_DONT_SHOW, BST_CHECKED);
    dialog.CheckDlgButton(IDC_NP_FULL_VIEW, BST_UNCHECKED);
    dialog.OnFullView();
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_NP_DONT_SHOW), 0u);
    CWnd* presets = dialog.GetDlgItem(IDC_NP_PRESETS);
    // The small description may leave the control out or merely hide it, and both are accepted.
    EXPECT_TRUE(!presets || !(presets->GetStyle() & WS_VISIBLE));
    // Stored after the dialog was opened, with the unrelated bit 0x10 added. OK must read the
    // current flags and clear its own bit only, which leaves 0x10, that is 16.
    CAppServices::WriteSettingInt("Project", "NewProjDlgFlags", NEWPROJ_FLAG_FULL_VIEW | 0x10);
    dialog.OnOK();
    EXPECT_EQ(Crudini("Project", "NewProjDlgFlags"), "16");
}

TEST_F(ProjectDialogsTest, NtscPresetStoresTheExactFrameRate) {
    char result[MAX_PATH] = " ----- ";
    CNewProjDefSetDlg dialog(result, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    // Row 8 is the 1440 pixel wide preset with the rate 30000/1001.
    dialog.SendDlgItemMessage(IDC_NP_PRESETS, CB_SETCURSEL, 8);
    dialog.OnOK();
    EXPECT_EQ(SaveSampleBase.ssb_VideoWidth, 1440);
    const std::string stored = Crudini("Project", "FrameRate");
    // Python compares the two doubles exactly, so the settings must hold enough digits to restore
    // the fraction. A stored "29.97" would print False.
    EXPECT_EQ(RunTool("/usr/bin/python3 -c 'import sys; print(float(sys.argv[1]) == 30000/1001)' " + stored),
              "True")
        << stored;
}

TEST_F(ProjectDialogsTest, ConfirmedPropertiesDialogAppliesThePage) {
    ProjektInfo* a = NewArrangement(4);
    std::string caption;
    // The callback runs while the dialog is open and plays the user: it fills in the page and then
    // answers OK. Questions that are not dialogs are simply confirmed.
    ScopedAnswers answers([&caption](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return IDOK;
        caption = q.caption;
        // FromHandlePermanent returns an object only for a window that already has one. If the
        // active window is not the expected dialog the callback cancels, and the test fails at the
        // result instead of using a null pointer.
        auto* d = dynamic_cast<ProjectPropertiesDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        if (!d)
            return IDCANCEL;
        d->ArrangementPage().SetDlgItemText(IDC_ARR_NAME, "Anniversaire");
        d->ArrangementPage().CheckRadioButton(876, 884, 878); // 16 tracks
        return IDOK;
    });
    EXPECT_EQ(ShowProjectPropertiesDialog(a, 0, 1), IDOK);
    EXPECT_EQ(caption, "Paramètres du projet");
    // The page takes the bare name and the extension is added when it is applied.
    EXPECT_STREQ(a->pi_FileName, "Anniversaire.OVQ");
    EXPECT_EQ(a->pi_SampleInfoList.count, 16);
    EXPECT_TRUE(Recorded("updateProjektViews:Anniversaire.OVQ"));
}

// The skin draws the new-project dialog's caption and close box: the system's caption goes, and
// the client area keeps its size.
TEST_F(ProjectDialogsTest, SkinnedNewProjectDialogHasNoSystemCaption) {
    char result[MAX_PATH] = " ----- ";
    CNewProjDefSetDlg dialog(result, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    // WS_CAPTION consists of two style bits, and the test passes only when both are clear.
    EXPECT_FALSE(dialog.GetStyle() & WS_CAPTION);
    CRect window, client;
    dialog.GetWindowRect(&window);
    dialog.GetClientRect(&client);
    // What remains between window and client height is at most a dialog frame above and below. A
    // system caption would add its own height to that.
    EXPECT_LE(window.Height() - client.Height(), 2 * GetSystemMetrics(SM_CYDLGFRAME));
    dialog.DestroyWindow();
}

TEST_F(ProjectDialogsTest, IntroVideoAndDemoButtonsHandTheirCommandToTheMainWindow) {
    // Static, because the hook's lambda captures nothing and still has to see the count that the
    // loop changes.
    static int videos = 0;
    TProjectDialogHooks hooks{};
    hooks.installValue = [](unsigned location, const char* section, const char* key, char* out, int size) {
        int n = 0;
        // The hook answers for the video keys under "WEB" at this one location and reports
        // everything else as not found. With videos at 1, "TutorialVideo_1" exists and
        // "TutorialVideo_2" does not.
        if (location != 0x8000Bu || std::strcmp(section, "WEB") != 0 ||
            std::sscanf(key, "TutorialVideo_%d", &n) != 1 || n > videos)
            return false;
        std::snprintf(out, size, "intro%d.wmv", n);
        return true;
    };
    SetProjectDialogHooks(&hooks);
    // Without a video the button is hidden and the demonstration button is tried instead. With a
    // single video a click goes straight to its command, with no menu in between.
    for (int count : {0, 1}) {
        videos = count;
        char result[MAX_PATH] = " ----- ";
        CNewProjDefSetDlg dialog(result, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
        const bool shown = (dialog.GetDlgItem(IDC_NP_SHOW_VIDEO)->GetStyle() & WS_VISIBLE) != 0;
        EXPECT_EQ(shown, count > 0) << count;
        // Creating the dialog records calls of its own, so the list is cleared to leave just those
        // of the click.
        ClearRecordedProjectDialogCalls();
        if (count == 1) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NP_SHOW_VIDEO, BN_CLICKED), 0);
            EXPECT_TRUE(Recorded("postMainCommand:33338"));
        } else {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NP_DEMO, BN_CLICKED), 0);
            EXPECT_TRUE(Recorded("postMainCommand:35156"));
        }
        dialog.DestroyWindow();
    }
}

TEST_F(ProjectDialogsTest, IntroMenuTakesTheSkinsMenuLookAndOffersTheVideosFound) {
    static int videos = 0;
    TProjectDialogHooks hooks{};
    hooks.installValue = [](unsigned location, const char* section, const char* key, char* out, int size) {
        int n = 0;
        // Number 2 is left out on purpose: a gap in the numbers must not end the search for
        // further videos.
        if (location != 0x8000Bu || std::strcmp(section, "WEB") != 0 ||
            std::sscanf(key, "TutorialVideo_%d", &n) != 1 || n > videos || n == 2)
            return false;
        std::snprintf(out, size, "intro%d.wmv", n);
        return true;
    };
    SetProjectDialogHooks(&hooks);
    videos = 4; // the first, third and fourth are found; menu 7447 holds the first three
    char result[MAX_PATH] = {};
    CNewProjDefSetDlg dialog(result, nullptr, &owner);
    // Before any description: flags 5, 10, heights 11 and 11, black texts, grey, three dark
    // greens and 17 in the last field.
    {
        // Read before CreateModeless, while the record still has the values given by the
        // constructor. The casts bring fields of different types into one table.
        const WOXMenuTemplate& s = dialog.GetIntroMenuStyle();
        const long long fields[][2] = {{s.nUnset[0], 5},        {s.nUnset[1], 10},        {s.nTextHeight, 11},
                                       {s.nSelTextHeight, 11},  {(long long)s.crText, 0}, {(long long)s.crSelText, 0},
                                       {(long long)s.crUnset, 0x808080}, {(long long)s.crSelBkg, 0x3000},
                                       {(long long)s.crBkg, 0x3000},     {(long long)s.crHead, 0x3000},
                                       {(long long)s.dwOptions, 0},      {(long long)s.dwFlags, 17}};
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(fields[i][0], fields[i][1]) << i;
    }
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    // The description's "WOX_MENU_PROPERTIES" replaced the record: its values as Python reads them.
    const std::string file =
        CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + "CNewProjDefSetDlgTemplates.ini";
    // The colours are written as "r,g,b" and are packed here as r | g << 8 | b << 16, the layout
    // of a COLORREF. The line printed has the fields in the same order as the snprintf below, so
    // one comparison covers them all.
    const std::string read = RunTool(
        "/usr/bin/python3 -c \"import configparser,sys\nc=configparser.ConfigParser()\nc.optionxform=str\n"
        "c.read(sys.argv[1])\ns=c['WOX_MENU_PROPERTIES']\n"
        "rgb=lambda k:(lambda v:v[0]|v[1]<<8|v[2]<<16)([int(x) for x in s[k].split(',')])\n"
        "print(s['controlClass'],s['TextHeight'],s['SelTextHeight'],rgb('TextColor'),rgb('SelTextColor'),"
        "rgb('BkgColor'),rgb('SelBkgColor'),rgb('HeadColor'),s['ItemMargins'])\" '" + file + "'");
    const WOXMenuTemplate& s = dialog.GetIntroMenuStyle();
    char mine[256];
    std::snprintf(mine, sizeof mine, "CWOX_Menu %d %d %lu %lu %lu %lu %lu %ld,%ld,%ld,%ld", int(s.nTextHeight),
                  int(s.nSelTextHeight), (unsigned long)s.crText, (unsigned long)s.crSelText, (unsigned long)s.crBkg,
                  (unsigned long)s.crSelBkg, (unsigned long)s.crHead, (long)s.rcItemMargins.left,
                  (long)s.rcItemMargins.top, (long)s.rcItemMargins.right, (long)s.rcItemMargins.bottom);
    EXPECT_EQ(read, mine);
    EXPECT_EQ(s.dwFlags, WOXM_FLG_OWNERDRAW | WOXM_FLG_CUSTOMBKGND);
    // The menu offers the found videos of 7447 in its order; the chosen one goes to the main window.
    ScopedAnswers answers([](const win32::Question& q) { return q.kind == "Menu" ? 2 : q.defaultAnswer; });
    ClearRecordedProjectDialogCalls();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NP_SHOW_VIDEO, BN_CLICKED), 0);
    const auto menus = answers.Of("Menu");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].buttons, (std::vector<std::string>{"Vidéo d'introduction", "Vidéo d'introduction 3"}));
    // The first video has command 33338 and the third 33340. A skipped video keeps its number, so
    // the commands do not move up.
    EXPECT_TRUE(Recorded("postMainCommand:33340"));
    EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd())); // the dialog stays open
    dialog.DestroyWindow();
}

TEST_F(ProjectDialogsTest, FramesCountedDisplayLengthShowsItsUnit) {
    // The negative sign marks a length counted in frames. The dialog shows the number without the
    // sign and puts the unit "Images" beside it.
    CAppServices::WriteSettingInt("Project", "DefaultSlideLength", -25);
    char result[MAX_PATH] = " ----- ";
    CNewProjDefSetDlg dialog(result, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_NEW_PROJECT, &owner));
    CString text, unit;
    dialog.GetDlgItemText(IDC_NP_SLIDE_LENGTH, text);
    dialog.GetDlgItemText(IDC_NP_SLIDE_UNIT, unit);
    EXPECT_STREQ(text.GetString(), "25");
    EXPECT_STREQ(unit.GetString(), "Images");
    EXPECT_TRUE(dialog.CountsFrames());
    dialog.DestroyWindow();
}

TEST_F(ProjectDialogsTest, RememberedAnswerEndsTheDialogAtOnce) {
    // The key under "Hidden Dialogs" is the dialog id as four hexadecimal digits; the test relies
    // on it for the entry written next.
    EXPECT_EQ(MakeBoxKey(IDD_NEW_PROJECT, "", ""), "0x0b17");
    // A stored 1 means that the dialog is not to be shown. ShowNewProjectDialog then returns 1, as
    // for a new project, and the counter proves that nothing was asked.
    CAppServices::WriteSettingInt("Hidden Dialogs", "0x0b17", 1);
    int asked = 0;
    ScopedAnswers answers([&asked](const win32::Question&) {
        ++asked;
        return IDCANCEL;
    });
    NewProjectRequest request;
    InitNewProjectRequest(&request);
    EXPECT_EQ(ShowNewProjectDialog(&request), 1);
    EXPECT_EQ(asked, 0);
}

TEST_F(ProjectDialogsTest, ChosenMovieListIsOpened) {
    const std::string list = dir.file("Noel.MFI");
    // A list without movies is enough, because the dialog offers the list itself.
    WriteMovieList(list, "0", {});
    ScopedAnswers answers([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return IDOK;
        HWND dialog = ::GetActiveWindow();
        CWnd* wnd = CWnd::FromHandle(dialog);
        auto* d = dynamic_cast<CNewProjDefSetDlg*>(CWnd::FromHandlePermanent(dialog));
        if (!d)
            return IDCANCEL;
        (void)wnd;
        // Setting the radio button sends no notification, so the handler has to be called as well
        // before OK reads the choice.
        d->CheckRadioButton(IDC_NP_OPEN_EXISTING, IDC_NP_CREATE_NEW, IDC_NP_OPEN_EXISTING);
        d->OnOpenExisting();
        return IDOK;
    });
    TProjectDialogHooks hooks{};
    // The hook's lambda has no captures, hence the static copy of the path.
    static std::string recentList;
    recentList = list;
    hooks.recentFiles = [](std::vector<std::string>& out) { out = {recentList}; };
    SetProjectDialogHooks(&hooks);
    NewProjectRequest request;
    InitNewProjectRequest(&request);
    // The result -1 stands for opening an existing project, whose path is in the request, as
    // opposed to 1 for a new one.
    EXPECT_EQ(ShowNewProjectDialog(&request), -1);
    EXPECT_EQ(std::string(request.path), list);
    // The project name is the file name without its folder and extension.
    EXPECT_EQ(Crudini("Project", "Name"), "Noel");
}

// ---- project properties ----

TEST_F(ProjectDialogsTest, ArrangementPageIsApplied) {
    // Of the aspects only "16:9" gives 16/9; the other texts end at 4:3, the readable "1.5"
    // included. A valid rate goes to the arrangement, and to the new-project defaults as well if
    // the page's check box is set: "25,0" without it leaves the defaults at 30.
    const struct {
        const char* aspect;
        const char* rate;
        int useAsDefault;
        double wantAspect;
        double wantRate;        // of the arrangement
        double wantDefaultRate; // of the new-project defaults
    } cases[] = {
        {"16:9", "25,0", 0, 16.0 / 9.0, 25.0, 30.0},     {"1.5", "29.97", 1, 4.0 / 3.0, 29.97, 29.97},
        {"16:9", "25a", 1, 16.0 / 9.0, 12.5, 30.0}, // unreadable: neither takes it
        {"abc", "1e9", 1, 4.0 / 3.0, 12.5, 30.0},   // out of range: neither takes it
        {"0:0", "0.00001", 0, 4.0 / 3.0, 0.00001, 30.0},
    };
    for (const auto& c : cases) {
        ProjektInfo* a = NewArrangement(4);
        ASSERT_NE(a, nullptr);
        // The starting rates 12.5 and 30 differ from each other and from every rate entered, so
        // the checks can tell a rate that was written from one that was left alone.
        a->pi_FrameRate = 12.5;
        a->pi_ShiftBits = 0;
        SaveSampleBase.ssb_FrameRate = 30.0;
        CArrangementProperties page("Film", a->pi_DirName);
        FillArrangementPage(page, a);
        // Four tracks is the first choice, as filled in from the arrangement.
        EXPECT_EQ(page.m_nTrackChoice, 0);
        page.m_strAspect = c.aspect;
        page.m_strFrameRate = c.rate;
        page.m_bUseAsDefault = c.useAsDefault;
        page.m_nLevelChoice = 1;
        ClearRecordedProjectDialogCalls();
        ApplyArrangementPage(a, page, 1);
        EXPECT_DOUBLE_EQ(GetDefaultAspectRatio(), c.wantAspect) << c.aspect;
        EXPECT_DOUBLE_EQ(a->pi_FrameRate, c.wantRate) << c.rate;
        EXPECT_DOUBLE_EQ(SaveSampleBase.ssb_FrameRate, c.wantDefaultRate) << c.rate;
        EXPECT_EQ(a->pi_ShiftBits, 1); // the level choice is kept
        EXPECT_STREQ(a->pi_FileName, "Film.OVQ");
        // The event is raised even in the cases whose frame rate was refused, since the other
        // settings of the page were applied.
        EXPECT_TRUE(Recorded("projectEvent:23"));
        DeleteProjekt(a);
    }
}

TEST_F(ProjectDialogsTest, TrackCountsAndChangeCounter) {
    // Choice 0 stands for 4 tracks, 1 for 8 and 2 for 16, and higher ones such as 3 and 7 also end
    // at 16. Applying can reduce the tracks as well: 16 with choice 0 becomes 4.
    const struct {
        int tracks;
        int choice; // -1: the page's initial value
        int want;
    } cases[] = {{4, 2, 16}, {16, 0, 4}, {12, -1, 12}, {12, 1, 8}, {8, 3, 16}, {8, 7, 16}}; // 16 at most
    for (const auto& c : cases) {
        ProjektInfo* a = NewArrangement(c.tracks);
        ASSERT_NE(a, nullptr);
        CArrangementProperties page(a->pi_FileName, a->pi_DirName);
        FillArrangementPage(page, a);
        // Twelve tracks match no choice, so TrackChoiceOfCount is negative and the page gets 99,
        // which selects nothing. The arrangement must then keep its 12 tracks.
        if (c.choice >= 0)
            page.m_nTrackChoice = c.choice;
        else
            page.m_nTrackChoice =
                TrackChoiceOfCount(c.tracks) < 0 ? 99 : page.m_nTrackChoice; // no such choice
        ApplyArrangementPage(a, page, 1);
        EXPECT_EQ(a->pi_SampleInfoList.count, c.want) << c.tracks << " choice " << c.choice;
        DeleteProjekt(a);
    }
    // Confirming without a change raises the event but not the change counter.
    ProjektInfo* a = NewArrangement(4);
    CArrangementProperties page(a->pi_FileName, a->pi_DirName);
    FillArrangementPage(page, a);
    // The first pass may still change something the page fills in differently, so the counter is
    // noted after it. The second pass then applies identical values.
    ApplyArrangementPage(a, page, 1);
    const int32_t settled = a->pi_ChangeCount;
    ClearRecordedProjectDialogCalls();
    ApplyArrangementPage(a, page, 1);
    EXPECT_EQ(a->pi_ChangeCount, settled);
    EXPECT_TRUE(Recorded("projectEvent:23"));
    page.m_strWidth = "1280";
    page.m_strHeight = "720";
    ApplyArrangementPage(a, page, 1);
    // Width and height change together but count as one change.
    EXPECT_EQ(a->pi_ChangeCount, settled + 1);
    EXPECT_EQ(a->pi_Res[0], 1280);
    EXPECT_TRUE(Recorded("setVideoSourceSize:1280x720"));
}

TEST_F(ProjectDialogsTest, PropertiesDialogPagesByMode) {
    ProjektInfo* a = NewArrangement(4);
    // Mode 1 shows three tabs and mode 2 the arrangement page alone.
    for (int mode : {1, 2}) {
        ProjectPropertiesDlg dialog(&owner, "Film", a->pi_DirName, 0, mode);
        // The pages are given their arrangement before the dialog is created, so that it is there
        // when they are filled.
        dialog.InformationPage().SetArrangement(a);
        dialog.ArrangementPage().SetArrangement(a);
        ASSERT_TRUE(dialog.CreateModeless(IDD_PROJECT_PROPERTIES, &owner)) << mode;
        EXPECT_EQ(dialog.Tabs().GetItemCount(), mode == 2 ? 1 : 3) << mode;
        EXPECT_TRUE(dialog.HasTabButtonTemplate());
        EXPECT_EQ(dialog.Tabs().GetButtonCount(), mode == 2 ? 1 : 3);
        for (int i = 0; i < dialog.Tabs().GetButtonCount(); ++i) {
            CWOX_UniButton* b = dialog.Tabs().GetTabButton(i);
            ASSERT_TRUE(b && b->GetPainter()) << i;
            EXPECT_EQ(b->GetDlgCtrlID(), 4845 + i);
            // A COLORREF holds blue in the high byte, so 0x554B43 is red 0x43, green 0x4B and blue
            // 0x55.
            EXPECT_EQ(b->GetPainter()->GetColor().ToColorRef(), COLORREF(0x554B43)) << i;
            // Each button covers its tab, and its text in every face it shows clears the
            // button's border on both sides.
            CRect tab, button;
            // GetItemRect answers in the tab control's client coordinates, so the button's screen
            // rectangle is converted to them before the two are compared.
            ASSERT_TRUE(dialog.Tabs().GetItemRect(i, &tab));
            b->GetWindowRect(&button);
            dialog.Tabs().ScreenToClient(&button);
            EXPECT_EQ(button, tab) << i;
            const CString text = b->GetText();
            EXPECT_FALSE(text.IsEmpty()) << i;
            HDC dc = ::CreateCompatibleDC(nullptr);
            // The button changes its font when pushed, and a text that fits in one face may be too
            // wide in the other. Both are measured, with 8 pixels kept free for the two borders.
            for (const WOXLogFontPtr& face : {b->GetPainter()->GetNormalFont(), b->GetPainter()->GetPushedFont()}) {
                CFont font;
                ASSERT_TRUE(face && font.CreateFontIndirect(face.Get())) << i;
                HGDIOBJ old = ::SelectObject(dc, font.GetSafeHandle());
                SIZE extent{};
                ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
                ::SelectObject(dc, old);
                EXPECT_LE(extent.cx + 8, tab.Width()) << static_cast<const char*>(text);
            }
            ::DeleteDC(dc);
        }
        EXPECT_EQ(dialog.PageOfTab(0), static_cast<CWnd*>(&dialog.ArrangementPage()));
        // Tests the window's own style bit, which does not depend on whether the windows above it
        // are visible.
        auto shown = [](CWnd& page) { return (page.GetStyle() & WS_VISIBLE) != 0; };
        EXPECT_TRUE(shown(dialog.ArrangementPage()));
        if (mode == 1) {
            // SetCurSel does not notify the parent, so the page switch is triggered by hand.
            dialog.Tabs().SetCurSel(2);
            dialog.ShowSelectedPage();
            EXPECT_TRUE(shown(dialog.MoviePage()));
            EXPECT_FALSE(shown(dialog.ArrangementPage()));
            // The movie page is a child of the tab control inside its page area, with the
            // movie's controls and without buttons of its own.
            CWnd& movie = dialog.MoviePage();
            // Of the three styles only WS_CHILD may be set. A popup or a caption would make the
            // page a window of its own instead of a part of the tab control.
            EXPECT_EQ(movie.GetStyle() & (WS_CHILD | WS_POPUP | WS_CAPTION), DWORD(WS_CHILD));
            EXPECT_EQ(::GetParent(movie.GetSafeHwnd()), dialog.Tabs().GetSafeHwnd());
            CRect area, placed;
            dialog.Tabs().GetClientRect(&area);
            // With FALSE, AdjustRect turns the control's whole client area into the part below the
            // tabs, where the page has to lie exactly.
            dialog.Tabs().AdjustRect(FALSE, &area);
            movie.GetWindowRect(&placed);
            dialog.Tabs().ScreenToClient(&placed);
            EXPECT_EQ(placed, area);
            EXPECT_NE(movie.GetDlgItem(IDC_EP_DATE_EDIT), nullptr);
            EXPECT_EQ(movie.GetDlgItem(IDOK), nullptr);
            EXPECT_EQ(movie.GetDlgItem(IDCANCEL), nullptr);
        }
        if (mode == 2) {
            // Enter on a page acts on the whole dialog.
            ForwardPageOK(&dialog.ArrangementPage());
            MSG msg{};
            // The page posts the command to the dialog instead of calling it. PM_REMOVE takes the
            // message out of the queue, so it is not handled later, and its lParam names the page
            // it came from.
            ASSERT_TRUE(::PeekMessageA(&msg, dialog.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
            EXPECT_EQ(LOWORD(msg.wParam), IDOK);
            EXPECT_EQ(reinterpret_cast<HWND>(msg.lParam), dialog.ArrangementPage().GetSafeHwnd());
        }
        dialog.DestroyWindow();
    }
}

TEST_F(ProjectDialogsTest, ChildrenAreCentredOnlyWhileNoSizeIsRemembered) {
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, 40, 30, 10, 10,
                               owner.GetSafeHwnd(), nullptr));
    // The cases build on each other, since the child stays where the last one left it. From (40,
    // 30) a size of 20x10 moves it back by half, 10 and 5, to (30, 25). The second case has a
    // remembered size and moves nothing. In the third, -21 and -11 halve to -10 and -5 with the
    // fraction dropped, which brings it back to (40, 30).
    const struct {
        SIZE remembered, now;
        POINT want;
    } cases[] = {
        {{0, 0}, {20, 10}, {30, 25}}, {{300, 200}, {100, 60}, {30, 25}}, {{0, 0}, {-21, -11}, {40, 30}}};
    for (const auto& c : cases) {
        CenterChildrenOnResize(&owner, c.remembered, c.now);
        RECT r;
        child.GetWindowRect(&r);
        POINT p{r.left, r.top};
        owner.ScreenToClient(&p);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
    }
    child.DestroyWindow();
}

// ---- movie properties ----

TEST(ProjectThumbnailRecord, OwnsOneReferenceOfItsFrameAndCarriesTheSource) {
    ProjectThumbnailInfo fresh;
    EXPECT_EQ(fresh.cachedFrame, nullptr);
    EXPECT_EQ(fresh.mode, 0);
    EXPECT_EQ(fresh.file[0], 0);
    EXPECT_EQ(fresh.position, 0);
    EXPECT_EQ(fresh.flags, 0u);
    IWOXVideoFrame* frame = NewVideoFrame(AllocDIB(8, 4, 24, 18), nullptr, -1.0, 0, true, 18);
    ASSERT_NE(frame, nullptr);
    // Release returns the count that remains, so taking a reference and giving it back reads the
    // count without changing it.
    auto references = [frame] {
        frame->AddRef();
        return frame->Release();
    };
    frame->AddRef(); // the test's own, beside the record's
    {
        ProjectThumbnailInfo record;
        record.SetFrame(frame); // takes over one reference
        // One reference belongs to the record and one to the test. SetFrame added none; it took
        // over the one that came with the new frame.
        EXPECT_EQ(references(), 2u);
        {
            ProjectThumbnailInfo copy = record;
            EXPECT_EQ(copy.cachedFrame, frame);
            EXPECT_EQ(references(), 3u);
            copy = ProjectThumbnailInfo{}; // replaced: the copy's reference goes
            EXPECT_EQ(copy.cachedFrame, nullptr);
            EXPECT_EQ(references(), 2u);
            copy = record;
            // Assigning a record to itself must not release the frame before taking it again, or
            // the count would drop below 3.
            record = record; // assigning itself keeps the reference
            EXPECT_EQ(references(), 3u);
        }
        EXPECT_EQ(references(), 2u); // the copy released its reference
        record.DropFrame();
        EXPECT_EQ(record.cachedFrame, nullptr);
        EXPECT_EQ(references(), 1u);
        record.SetFrame(frame); // again one for the record; released when it goes
        // SetFrame has just taken over the one reference left, the test's own. This call gives the
        // test a new one, so the count is 2 until the record goes and 1 afterwards.
        frame->AddRef();
    }
    EXPECT_EQ(references(), 1u);
    frame->Release();

    // The source between the record and the project files' picture description.
    struct Case {
        int32_t mode;
        const char* file;
        int32_t position;
        bool copied;
    } cases[] = {{1, "/p/a.jpg", 0, false}, {2, "", 4800, true}, {1, "/p/b.jpg", 0, true}, {1, "/p/a.jpg", 7, true}};
    // Each round starts from picture kind 1, "/p/a.jpg" and position 0. The first case stores the
    // same source again and reports no copy; the others differ in kind, file or position and are
    // copied.
    for (const Case& c : cases) {
        PictureDescription pd{};
        pd.pd_Kind = 1;
        std::snprintf(pd.pd_Path, sizeof pd.pd_Path, "/p/a.jpg");
        pd.pd_Flags = PICTURE_FLAG_MAKE_THUMBNAIL;
        ProjectThumbnailInfo info;
        // Set before the source is read, to show that neither direction of the copy touches the
        // record's flags.
        info.flags = THUMBNAIL_CHANGED_BY_USER;
        ThumbnailSourceFromPicture(pd, &info);
        EXPECT_EQ(info.mode, 1);
        EXPECT_STREQ(info.file, "/p/a.jpg");
        info.mode = c.mode;
        std::snprintf(info.file, sizeof info.file, "%s", c.file);
        info.position = c.position;
        EXPECT_EQ(StoreThumbnailSource(info, &pd), c.copied) << c.mode << c.file << c.position;
        EXPECT_EQ(pd.pd_Kind, c.mode);
        EXPECT_STREQ(pd.pd_Path, c.file);
        EXPECT_EQ(pd.pd_Position, c.position);
        EXPECT_EQ(pd.pd_Flags, PICTURE_FLAG_MAKE_THUMBNAIL); // the flags are the record's own
        EXPECT_EQ(info.flags, THUMBNAIL_CHANGED_BY_USER);
    }
}

TEST_F(ProjectDialogsTest, CancelDropsTheMoviesCachedThumbnailAndKeepsItsSource) {
    ProjektInfo* a = NewArrangement(2);
    PictureDescription& pd = a->pi_Picture;
    pd.pd_ThumbnailLength = 64;
    pd.pd_ThumbnailType = 52;
    // The thumbnail comes from the allocator with the length and type noted beside it. Cancel has
    // to free it and set both the pointer and the length back, or the movie would keep a length
    // without data.
    pd.pd_Thumbnail = CoreAlloc(pd.pd_ThumbnailLength, pd.pd_ThumbnailType);
    ASSERT_NE(pd.pd_Thumbnail, nullptr);
    pd.pd_Kind = 2;
    pd.pd_Position = 9600;
    CEpisodeProperties page(IDD_EPISODE_PROPERTIES, a, &owner);
    ASSERT_TRUE(page.CreatePage(&owner));
    page.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(pd.pd_Thumbnail, nullptr);
    EXPECT_EQ(pd.pd_ThumbnailLength, 0);
    // Kind and position say where the picture comes from. They survive, so the thumbnail can be
    // made again.
    EXPECT_EQ(pd.pd_Kind, 2);
    EXPECT_EQ(pd.pd_Position, 9600);
    // Whether the window is still there after the command does not matter to the test; it is
    // destroyed only if it exists.
    if (page.GetSafeHwnd())
        page.DestroyWindow();
}

TEST_F(ProjectDialogsTest, MoviePagePreviewShowsTheThumbnailFrameInItsAspect) {
    // Static, so that the hook without captures can reach the frame and note the source it was
    // asked for.
    static IWOXVideoFrame* made = nullptr;
    static PictureDescription asked{};
    made = NewVideoFrame(AllocFilledDIB(32, 18, 24, 18, RGB(200, 30, 40)), nullptr, -1.0, 0, true, 18);
    ASSERT_NE(made, nullptr);
    asked = PictureDescription{};
    TProjectDialogHooks hooks{};
    hooks.thumbnailFrame = [](ProjektInfo*, PictureDescription* source) -> IWOXVideoFrame* {
        asked = *source;
        // The caller owns what the hook returns, so a reference is added for it and the test keeps
        // its own.
        made->AddRef();
        return made;
    };
    SetProjectDialogHooks(&hooks);
    ProjektInfo* a = NewArrangement(2);
    // The movie's aspect differs from that of the 32x18 frame on purpose, so the shape of the
    // preview tells which of the two was used.
    a->pi_AspectRatio = 4.0 / 3.0;
    {
        CEpisodeProperties page(IDD_EPISODE_PROPERTIES, a, &owner);
        ASSERT_TRUE(page.CreatePage(&owner));
        page.ShowWindow(SW_SHOW);
        page.CheckRadioButton(IDC_EP_THUMB_AUTO, IDC_EP_THUMB_POSITION, IDC_EP_THUMB_POSITION);
        page.OnThumbPosition();
        EXPECT_EQ(asked.pd_Kind, 2);
        EXPECT_EQ(asked.pd_Flags, PICTURE_FLAG_MAKE_THUMBNAIL); // the user's choice is made anew
        EXPECT_EQ(page.GetPreviewFrame(), made);
        // The largest centred rectangle of the frame's 16:9 (not the movie's 4:3) in the preview area.
        const CRect r = page.GetPreviewRect();
        CRect area;
        page.GetDlgItem(IDC_EP_PREVIEW)->GetWindowRect(&area);
        page.ScreenToClient(&area);
        // The rectangle fills the area in at least one direction, and the tolerances below allow
        // for rounding to whole pixels.
        EXPECT_TRUE(r.Width() == area.Width() || r.Height() == area.Height());
        EXPECT_NEAR(double(r.Width()) / r.Height(), 16.0 / 9.0, 0.05);
        EXPECT_LE(std::abs(r.CenterPoint().x - area.CenterPoint().x), 1);
        EXPECT_LE(std::abs(r.CenterPoint().y - area.CenterPoint().y), 1);
        // Painted from the frame's pixels.
        page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        CClientDC dc(&page);
        EXPECT_EQ(dc.GetPixel(r.CenterPoint().x, r.CenterPoint().y), RGB(200, 30, 40));
        page.DestroyWindow();
    }
    // The page held one reference and gave it back.
    made->AddRef();
    // The count is back at the test's own reference once the page is gone; the last Release then
    // frees the frame.
    EXPECT_EQ(made->Release(), 1u);
    made->Release();
    SetProjectDialogHooks(nullptr);
}

TEST_F(ProjectDialogsTest, MoviePageCountsTheThumbnailChoiceAgainstTheOldMode) {
    ProjektInfo* a = NewArrangement(2);
    DiscProjectInfo* disc = DiscProjectRecord();
    ASSERT_NE(disc, nullptr);
    // Usage is counted when the mode changes. Going from 0 to 2 is counted, while 2 chosen over 2
    // is not, although the result is stored as 2 both times.
    for (int oldMode : {0, 2}) {
        disc->dpi_Picture.pd.pd_Kind = oldMode;
        CEpisodeProperties page(IDD_EPISODE_PROPERTIES, a, &owner);
        ASSERT_TRUE(page.CreatePage(&owner));
        page.CheckRadioButton(IDC_EP_THUMB_AUTO, IDC_EP_THUMB_POSITION, IDC_EP_THUMB_POSITION);
        page.OnThumbPosition();
        // Cleared after the choice, so what is recorded comes from Apply.
        ClearRecordedProjectDialogCalls();
        EXPECT_EQ(page.Apply(), 1);
        EXPECT_EQ(disc->dpi_Picture.pd.pd_Kind, 2);
        EXPECT_EQ(Recorded("countUsage:MODULES/UseProjectThumbnail_ProjectPosition"), oldMode != 2)
            << oldMode;
        page.DestroyWindow();
    }
    // The disc record is shared and outlives the test, so its picture kind is put back to 0.
    disc->dpi_Picture.pd.pd_Kind = 0;
}

TEST_F(ProjectDialogsTest, ExtendedMoviePageImportsTheChosenFiles) {
    // The import goes through the loader's services and uses the configured media folder, so both
    // are set up before the page is created.
    RegisterProjectLoaderServices();
    const std::string media = dir.path().string() + "/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, media.c_str(), 0), S_OK);
    const std::string wav = media + "tone.wav";
    // Half a second of a stereo sine tone at 48 kHz as 16-bit PCM, a real file that the import can
    // open.
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 0.5 -ac 2 -c:a "
                     "pcm_s16le '" +
                     wav + "'")
                        .c_str()),
        0);
    ProjektInfo* a = NewArrangement(2);
    int fakeView = 0;
    // The arrangement only needs a view pointer that is not null for this test. It points to a
    // local variable and is cleared again before the test ends, ahead of the tear-down.
    a->pi_View = &fakeView;
    ScopedAnswers answers([](const win32::Question&) { return 1; }); // with the style
    CEpisodeProperties page(IDD_EPISODE_PROPERTIES_EXTENDED, a, &owner);
    ASSERT_TRUE(page.CreateModeless(IDD_EPISODE_PROPERTIES_EXTENDED, &owner));
    ASSERT_NE(page.GetDlgItem(IDC_EP_IMPORT), nullptr);
    CStringArray files;
    files.Add(wav.c_str());
    page.AddImportFiles(files);
    // The same file may be chosen twice and is counted twice, but the question about the style is
    // asked for the first batch only.
    page.AddImportFiles(files); // asked once only
    EXPECT_EQ(answers.asked.size(), 1u);
    CString count;
    page.GetDlgItemText(IDC_EP_IMPORT_COUNT, count);
    EXPECT_STREQ(count.GetString(), "2 fichier(s) choisi(s)");
    EXPECT_EQ(page.Apply(), 1);
    int objects = 0;
    // Adds up the objects of every track, so the result does not depend on which track the import
    // used. Two are expected, one per chosen file.
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        objects += t->si_PlayListEntryList.count;
    EXPECT_EQ(objects, 2);
    page.DestroyWindow();
    a->pi_View = nullptr;
}

// Holds what the style hook was called with. The start and end of -1 would show a call that filled
// in nothing.
struct StyleCall {
    std::string style;
    int32_t start = -1, end = -1;
};
// At namespace scope, where the hook's lambda can reach it without a capture. It is cleared at the
// start of every case.
std::vector<StyleCall> g_styleCalls;

// The style check applies the chosen style over the range from the first chosen file's object to
// the last one's; left clear, or without a style, nothing is applied.
TEST_F(ProjectDialogsTest, ExtendedMoviePageAppliesTheChosenStyleOverTheImportedRange) {
    RegisterProjectLoaderServices();
    const std::string media = dir.path().string() + "/";
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, media.c_str(), 0), S_OK);
    std::vector<std::string> wavs;
    for (const char* name : {"Tone.wav", "deux.wav"}) {
        wavs.push_back(media + name);
        ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 0.5 -ac 2 "
                               "-c:a pcm_s16le '" +
                               wavs.back() + "'")
                                  .c_str()),
                  0);
    }
    // The first two cases know two styles and pick the second; they differ in the answer to the
    // import question. The third has no hooks for styles, so accepting the style still applies
    // nothing.
    struct Case {
        const char* what;
        bool hooked;
        int answer; // 1: with the style
        int pick;
        std::vector<std::string> calls; // "style"
    } cases[] = {{"with the second style", true, 1, 1, {"Mariage"}},
                 {"without the style", true, 2, 1, {}},
                 {"no styles known", false, 1, -1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_styleCalls.clear();
        ClearRecordedProjectDialogCalls();
        TProjectDialogHooks hooks{};
        if (c.hooked) {
            hooks.videoStyleNames = [](ProjektInfo*, std::vector<std::string>& out) {
                out = {"Vacances", "Mariage"};
            };
            hooks.applyVideoStyle = [](ProjektInfo*, const char* style, int32_t start, int32_t end) {
                g_styleCalls.push_back({style, start, end});
                return true;
            };
        }
        SetProjectDialogHooks(&hooks);
        ProjektInfo* a = NewArrangement(2);
        int fakeView = 0;
        a->pi_View = &fakeView;
        const int answer = c.answer;
        // The import question as the case says; any other (a movie name in use) by its first button.
        ScopedAnswers answers([answer](const win32::Question& q) {
            return q.text.find("fichier(s)") != std::string::npos ? answer : 1;
        });
        CEpisodeProperties page(IDD_EPISODE_PROPERTIES_EXTENDED, a, &owner);
        ASSERT_TRUE(page.CreateModeless(IDD_EPISODE_PROPERTIES_EXTENDED, &owner));
        auto* styles = static_cast<CComboBox*>(page.GetDlgItem(IDC_EP_STYLES));
        ASSERT_NE(styles, nullptr);
        // The two names come from the hook, and the first is selected at the start. Without the
        // hook the combo is empty and has no selection.
        EXPECT_EQ(styles->GetCount(), c.hooked ? 2 : 0);
        EXPECT_EQ(styles->GetCurSel(), c.hooked ? 0 : -1);
        // A call without a hook is written to the record instead, so the entry is expected just in
        // the case that has none.
        EXPECT_EQ(Recorded("videoStyleNames"), !c.hooked);
        if (c.pick >= 0)
            styles->SetCurSel(c.pick);
        CStringArray files;
        files.Add(wavs[0].c_str());
        files.Add(wavs[1].c_str());
        page.AddImportFiles(files);
        EXPECT_EQ(page.Apply(), 1);
        std::vector<std::string> calls;
        for (const StyleCall& call : g_styleCalls)
            calls.push_back(call.style);
        EXPECT_EQ(calls, c.calls);
        if (!g_styleCalls.empty()) {
            // From the start of the first file's object to the end of the last one's.
            EXPECT_EQ(g_styleCalls[0].start, 0);
            // The range runs over both files, which were added in one batch, and so ends where the
            // last object ends.
            EXPECT_EQ(g_styleCalls[0].end, GetEndOfLastObject(a, 1));
            EXPECT_GT(g_styleCalls[0].end, 0);
        }
        // With the hook in place the call reaches it and is not recorded, and in the case without
        // styles no call is made.
        EXPECT_FALSE(Recorded("applyVideoStyle:Mariage@0-" + std::to_string(GetEndOfLastObject(a, 1))));
        page.DestroyWindow();
        a->pi_View = nullptr;
    }
    SetProjectDialogHooks(nullptr);
}

uint32_t g_programOptions = 0;

TEST_F(ProjectDialogsTest, ImportFlagsFollowTheProgramsSecondImportOption) {
    // Only bit 0x10000000 of the options counts, and it adds 0x8000 to the flags: 0x1000 becomes
    // 0x9000. The value 0xEFFFFFFF has every other bit set and changes nothing.
    struct Case {
        uint32_t options;
        uint32_t flags;
    } cases[] = {{0, 0x1000u}, {0x10000000u, 0x9000u}, {0xEFFFFFFFu, 0x1000u}, {0xFFFFFFFFu, 0x9000u}};
    // The query is a global setting that reads the variable at each call, so the loop can change
    // the options without registering it again.
    SetProgramOptionQuery([] { return g_programOptions; });
    for (const Case& c : cases) {
        g_programOptions = c.options;
        EXPECT_EQ(CEpisodeProperties::MovieImportFlags(), c.flags) << std::hex << c.options;
    }
    SetProgramOptionQuery(nullptr);
    EXPECT_EQ(CEpisodeProperties::MovieImportFlags(), 0x1000u); // no option word known
}

TEST_F(ProjectDialogsTest, MovieNameInUseIsAskedAndNumbered) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* b = NewArrangement(2);
    // The second movie gets a name of its own first, so the clash comes solely from the name typed
    // into the page below.
    std::strcpy(b->pi_FileName, "Autre.OVQ");
    ScopedAnswers answers([](const win32::Question&) { return 1; }); // "Attribuer nom automatiquement"
    CEpisodeProperties page(IDD_EPISODE_PROPERTIES, b, &owner);
    ASSERT_TRUE(page.CreatePage(&owner));
    page.SetDlgItemText(IDC_EP_NAME, "Film");
    EXPECT_EQ(page.Apply(), 1);
    EXPECT_STRNE(b->pi_FileName, "Film.OVQ");
    // A position of 0 means that the new name still begins with the one typed, with something
    // added to tell the two movies apart.
    EXPECT_EQ(std::string(b->pi_FileName).rfind("Film", 0), 0u) << b->pi_FileName;
    EXPECT_FALSE(answers.asked.empty());
    page.DestroyWindow();
    (void)a;
}

TEST_F(ProjectDialogsTest, MoviePropertiesOpenOnlyWithoutDate) {
    ProjektInfo* a = NewArrangement(2);
    int shown = 0;
    // Counts the dialogs shown and cancels each of them, so the results below tell a dialog that
    // was skipped from one that was cancelled.
    ScopedAnswers answers([&shown](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) == 0)
            ++shown;
        return IDCANCEL;
    });
    a->pi_DateBlock.pdb_Value = PROJECT_DATE_NONE;
    a->pi_DateBlock.pdb_Flags = 1; // "no date" was chosen: not asked again
    // The result is 1 without any dialog, since the flag already settles that the movie has no
    // date. With the flag cleared the dialog opens, and cancelling it returns 0.
    EXPECT_EQ(ShowMovieProperties(a, 0), 1);
    EXPECT_EQ(shown, 0);
    a->pi_DateBlock.pdb_Flags = 0;
    EXPECT_EQ(ShowMovieProperties(a, 0), 0); // shown and cancelled
    EXPECT_EQ(shown, 1);
}

} // namespace
