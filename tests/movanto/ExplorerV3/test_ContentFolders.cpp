/*
 * Tests how a path is matched against the content folders to pick its help topic and status text,
 * and how those folders are read from the settings. The first tests pass a fixed folder table to
 * the picking functions, so they need no settings. Help takes the first rule that matches, the
 * status text the last, which is why many sample paths match several folders at once. The settings
 * tests then check the table itself and when a page configuration reads it again.
 */
#include "ConfigurationFixture.h"

#include "ExplorerV3/ExplorerContentFolders.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

using namespace explorerv3;

namespace {

// The folders overlap on purpose: Styles lies inside VideoEffects and Mine inside Music, so a
// change in the order of the rules shows up as another result. Slots not set here stay empty.
ContentFolderPaths SampleFolders() {
    ContentFolderPaths p;
    p[kFolderAudioEffects] = "/c/AudioEffects/";
    p[kFolderVideoEffects] = "/c/VideoEffects/";
    p[kFolderStyles] = "/c/VideoEffects/Styles/";
    p[kFolderTransitions] = "/p/Plugins/";
    p[kFolderTitles] = "/c/Titles/";
    p[kFolderTakes] = "/u/Takes/";
    p[kFolderExport] = "/u/Export/";
    p[kFolderCapture] = "/u/Capture/";
    p[kFolderDownloads] = "/u/Downloads/";
    p[kFolderVisuals] = "/p/Visuals/";
    p[kFolderMyAudio] = "/home/me/Music/Mine/";
    p[kFolderUserDocuments] = "/home/me/Documents/";
    p[kFolderUserMusic] = "/home/me/Music/";
    return p;
}

TEST(ExplorerContentFolders, TheFirstMatchingHelpRuleDecides) {
    struct Case {
        const char* folder;
        const char* location;
        const char* topic; // null: no help
        int text;
    };
    // Most folder rules look for the folder anywhere in the path, with a closing slash supplied
    // when the path has none. "/c/Titles/u/Export" thus contains both Titles and Export, and the
    // title rule wins because it comes earlier, not because of its place in the path. The
    // Documents rule instead wants the whole path to be equal, so "/home/me/Documents/Old" falls
    // through to the general help.
    const Case cases[] = {
        {"/u/Export/Titles", "", "help_myav", 2048},
        {"/c/Titles/u/Export", "", "help_title", 2049}, // below both: the earlier rule
        {"/c/audioeffects/echo", "", "help_afx", 32786},  // compared without case
        {"/home/me/Documents", "", "help_mydocuments", 5658},
        {"/home/me/Documents/Old", "", "help_myav", 2048}, // contains, not equals
        {"/home/me/Music/", "", "help_myaudio", 3430},
        {"/home/me/Music/Mine", "", "help_audio", 3511},
        {"/c/VideoEffects/Styles/Warm", "", "help_ifx", 32787}, // video effects come first
        {"/x/Styles", "db::\nAll", "help_Database", 6505},
        {"db::\nAll", "", "help_Database", 6505},
        {"/x/photos", "oa::\nAlbum", "help_OnlineAlbum", 7289},
        {"/u/Downloads/x", "oa::\nAlbum", "help_Downloads", 6504},
        {"/tmp/else", "", nullptr, 0},
        {"", "", nullptr, 0},
    };
    const ContentFolderPaths folders = SampleFolders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const FolderHelp help = PickFolderHelp(folders, c.folder, c.location, false);
        // EXPECT_STREQ treats two null pointers as equal, so the rows without help need no branch
        // of their own.
        EXPECT_STREQ(help.topic, c.topic);
        EXPECT_EQ(help.textId, c.text);
    }
    // The styles rule wants the path to begin with the folder.
    ContentFolderPaths styles{};
    // With the other slots empty, only this rule can answer. The second path contains "/s/Styles/"
    // but does not begin with it, so the null result also shows that an empty slot matches
    // nothing.
    styles[kFolderStyles] = "/s/Styles/";
    EXPECT_STREQ(PickFolderHelp(styles, "/s/Styles/Warm", "", false).topic, "help_styles");
    EXPECT_EQ(PickFolderHelp(styles, "/x/s/Styles/Warm", "", false).topic, nullptr);
}

TEST(ExplorerContentFolders, TheLastMatchingStatusRuleDecides) {
    const ContentFolderPaths folders = SampleFolders();
    // Both paths contain the export and the audio effects folder, in opposite order, and both give
    // 32833. The order of the rules decides, not the order within the path; audio effects alone
    // gives 33389.
    EXPECT_EQ(PickFolderStatusText(folders, "/u/Export/c/AudioEffects/x", false), 32833);
    EXPECT_EQ(PickFolderStatusText(folders, "/c/AudioEffects/u/Export/x", false), 32833);
    EXPECT_EQ(PickFolderStatusText(folders, "/c/AudioEffects", false), 33389);
    EXPECT_EQ(PickFolderStatusText(folders, "/tmp", false), 0);
}

TEST(ExplorerContentFolders, StatusTextsKeepTheirSecondLineOnlyWithAShortcut) {
    const ContentFolderPaths folders = SampleFolders();
    EXPECT_EQ(FolderStatusText(folders, "/u/Takes/", -1, false), "Bascule vers le répertoire Prises");
    // The shortcut index counts from zero, so 2 is shown as key 3, and -1 means there is no
    // shortcut.
    EXPECT_EQ(FolderStatusText(folders, "/u/Takes/", 2, false),
              "Bascule vers le répertoire Prises\nRépertoire Prises (Touche 3)");
    // A folder without a status text shows its own path, even when a shortcut index is given.
    EXPECT_EQ(FolderStatusText(folders, "/tmp/else", 10, false), "/tmp/else");
}

class ExplorerContentFolderSettings : public testsupport::ConfigurationTest {};

TEST_F(ExplorerContentFolderSettings, FoldersComeFromTheSettingsWithTheirSeparator) {
    CAppServices::WriteSettingString("Paths", "TitleDirectory", P("titles").c_str());
    CAppServices::WriteSettingString("Paths", "SlideDirectory", P("slides").c_str());
    CAppServices::WriteSettingString("ContentPath", "AudioPath", P("music").c_str());
    const ContentFolderPaths p = CurrentContentFolders();
    EXPECT_EQ(p[kFolderTitles], P("titles") + "/");
    EXPECT_EQ(p[kFolderTransitions], P("slides") + "/");
    // This folder has no setting here; it is derived from the slide directory and moves with it.
    EXPECT_EQ(p[kFolderPictureInPicture], P("slides") + "/Bild im Bild/");
    EXPECT_EQ(p[kFolderMyAudio], P("music") + "/");
    // Without a setting, a folder lies below the content folder.
    EXPECT_NE(p[kFolderAudioEffects].find("AudioEffects/"), std::string::npos) << p[kFolderAudioEffects];
    EXPECT_EQ(p[kFolderAudioEffects].back(), '/');
    EXPECT_EQ(ContentFolderViewKey(kFolderTitles), std::string("View for Titles Directory"));
    // Not every folder has a key for its view, so callers must expect null.
    EXPECT_EQ(ContentFolderViewKey(kFolderExport), nullptr);
}

TEST_F(ExplorerContentFolderSettings, APageTableMadeAgainReadsChangedFoldersAnew) {
    CAppServices::WriteSettingString("ContentPath", "AudioPath", P("music").c_str());
    CExplorerConfigZezaHRTQ config(0);
    // Changed after the configuration was made: its first table keeps the folders it was made with.
    CAppServices::WriteSettingString("ContentPath", "AudioPath", P("songs").c_str());
    config.BuildPages();
    // Copied out of the table, since the next BuildPages makes that table anew.
    const std::string first = config.Pages().at("IDC_BUTTON_OWN_MUSIC").location;
    EXPECT_NE(first.find(P("music") + "/"), std::string::npos) << first;
    // The first BuildPages used the folders read by the constructor, so the location still held
    // music. This second call reads the settings again and finds songs.
    config.BuildPages();
    const std::string again = config.Pages().at("IDC_BUTTON_OWN_MUSIC").location;
    EXPECT_NE(again.find(P("songs") + "/"), std::string::npos) << again;
}

} // namespace
