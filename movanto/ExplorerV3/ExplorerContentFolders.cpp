/*
 * Finds where the content folders lie and turns a folder path into a help topic, a status text or
 * a view key. CurrentContentFolders collects the paths from settings, program folders and Windows
 * folders into one array indexed by ContentFolder. The two Pick functions compare a path with that
 * array through FolderTests and settle overlaps in opposite ways: for help the first matching rule
 * counts, for the status text the last. The two Show functions fetch the array anew on each call
 * and pass the result to the callbacks in ExplorerServices, doing nothing when the callback is not
 * set.
 */
#include "ExplorerV3/ExplorerContentFolders.h"

#include "ExplorerV3/ExplorerServices.h"
#include "shell/AppObject.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "explorer/engine/ExplorerPaths.h"

#include <windows.h>

#include <cstdio>

namespace explorerv3 {
namespace {

const std::vector<std::string> kHiddenWithLower = {"Icons", "icons", "Preview"};
const std::vector<std::string> kHidden = {"Icons", "Preview"};
const std::vector<std::string> kHiddenIcons = {"Icons"};

std::string Lower(const std::string& text) {
    return explorer::LowerAscii(text);
}

std::string Setting(const char* section, const char* key) {
    return std::string(static_cast<const char*>(CNelk4App::ReadSettingString(section, key, "")));
}

// The setting when present, else the default below the content (or program) folder.
std::string SettingOrDefault(const char* key, const char* relative, bool belowProgram) {
    std::string value = Setting("Paths", key);
    // An empty setting counts as not set, so clearing an entry brings the default folder back.
    if (value.empty()) {
        CString resolved;
        if (belowProgram)
            ResolveProgramContentPath(resolved, relative, 0);
        else
            ResolveContentPath(resolved, relative, 0);
        value = static_cast<const char*>(resolved);
    }
    return value;
}

std::string Configured(int kind) {
    CString out;
    // A failed lookup and the "not initialized" marker both end as an empty path, which the folder
    // tests skip; the marker text must not get through as if it were a folder.
    if (FAILED(GetConfiguredDirectoryStr(kind, nullptr, out, 0)))
        return {};
    std::string value = static_cast<const char*>(out);
    return value == CONFIGURED_DIR_NOT_INITIALIZED ? std::string() : value;
}

std::string Special(DWORD id) {
    char buffer[MAX_PATH] = {};
    return GetSpecialWindowsFolder(buffer, id) ? std::string(buffer) : std::string();
}

// Building a std::string from a null pointer is undefined, so null becomes empty text here.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

} // namespace

const std::vector<ContentFolderInfo>& FilteredContentFolders() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference and to the key pointers in it.
    static const std::vector<ContentFolderInfo> rows = {
        {kFolderAudioEffects, "View for AFX Directory", {".afx", ".tak"}, kHiddenWithLower},
        {kFolderVideoEffects, "View for IFX Directory", {".ifx", ".tak", ".cfx", ".lnk"}, kHiddenWithLower},
        {kFolderTakes, "View for Takes Directory", {".tak"}, kHiddenWithLower},
        {kFolderTransitions,
         "View for Slides Directory",
         {".vfx", ".avi", ".tak", ".woxv", ".vxx", ".m3d", ".t3d", ".s3d"},
         {"Icons", "icons", "Preview", "Texture_"}},
        {kFolderPictureInPicture, nullptr, {".cfx", ".avi", ".tak"}, kHidden},
        {kFolderTitles, "View for Titles Directory", {".tpt", ".tak", ".tfx"}, kHidden},
        {kFolderBorders, nullptr, {".jpg", ".tak", ".tga"}, kHidden},
        {kFolderVisuals, "View for Visuals Directory", {".vis", ".tak"}, kHidden},
        {kFolderStyles, "View for Styles Directory", {".cfx", ".tfx"}, kHidden},
        {kFolderOverlayEffects, "View for VezedarEZ / Deko Directory", {".cfx"}, kHiddenIcons},
        {kFolderEpisodes, "View for Episodes Directory", {".ovq"}, kHiddenIcons},
    };
    return rows;
}

const char* ContentFolderViewKey(ContentFolder folder) {
    // The filter rows are asked first and their answer is final even when it is null: borders and
    // picture-in-picture return null here and never reach the switch, which serves folders without
    // a filter row.
    for (const ContentFolderInfo& row : FilteredContentFolders())
        if (row.folder == folder)
            return row.viewKey;
    switch (folder) {
    case kFolderMyVideos:
        return "View for My Videos Directory";
    case kFolderMyAudio:
        return "View for My Audio Directory";
    case kFolderMyPictures:
        return "View for My Pictures Directory";
    case kFolderProjects:
        return "View for PlayList Directory";
    case kFolderCapture:
        return "View for Capture Directory";
    default:
        return nullptr;
    }
}

ContentFolderPaths CurrentContentFolders() {
    ContentFolderPaths p;
    p[kFolderAudioEffects] = SettingOrDefault("AFXDirectory", "AudioEffects/", false);
    p[kFolderVintageEffects] = SettingOrDefault("VintageFXDirectory", "VintageEffectZudir/", true);
    p[kFolderVideoEffects] = SettingOrDefault("IFXDirectory", "VideoEffects/", false);
    // The default is the program folder's text with "Plugins/" appended directly, so that text has
    // to end in its separator already.
    std::string slides = Setting("Paths", "SlideDirectory");
    if (slides.empty())
        slides = std::string(static_cast<const char*>(GetProgramFolder())) + "Plugins/";
    p[kFolderTransitions] = slides;
    p[kFolderTitles] = SettingOrDefault("TitleDirectory", "Titles/", false);
    p[kFolderBorders] = SettingOrDefault("BorderDirectory", "Borders/", false);
    p[kFolderVisuals] = SettingOrDefault("VisualsDirectory", "Visuals/", true);
    p[kFolderStyles] = SettingOrDefault("StyleDirectory", "VideoEffects/Styles/", false);
    p[kFolderOverlayEffects] = SettingOrDefault("VezedarEZDirectory", "VezedarEZ/", false);
    p[kFolderEpisodes] = SettingOrDefault("EpisodesDirectory", "Episodes/", false);
    p[kFolderMyVideos] = Setting("ContentPath", "VideoPath");
    p[kFolderMyAudio] = Setting("ContentPath", "AudioPath");
    p[kFolderMyPictures] = Setting("ContentPath", "PicturePath");
    p[kFolderTakes] = Configured(CONFIGURED_DIR_TAKES);
    p[kFolderProjects] = Configured(CONFIGURED_DIR_PROJECTS);
    p[kFolderCapture] = Configured(CONFIGURED_DIR_CAPTURE);
    p[kFolderTvRecordings] = Configured(CONFIGURED_DIR_TV);
    p[kFolderExport] = Configured(CONFIGURED_DIR_EXPORT);
    p[kFolderDownloads] = Text(GetDownloadDirectory());
    p[kFolderSongTemplates] = Text(GetSongTemplatesFolder());
    p[kFolderUserDocuments] = Special(SPECIAL_FOLDER_DOCUMENTS);
    p[kFolderUserVideos] = Special(SPECIAL_FOLDER_VIDEOS);
    p[kFolderUserMusic] = Special(SPECIAL_FOLDER_MUSIC);
    p[kFolderUserPictures] = Special(SPECIAL_FOLDER_PICTURES);
    // Must run before the picture-in-picture path is built: from a setting "D:/Slides" without its
    // separator that path would become "D:/SlidesBild im Bild/". The folder tests also rely on the
    // separator to stop at whole folder names.
    for (std::string& path : p)
        path = explorer::WithSeparator(path);
    // The picture-in-picture folder lies inside the transitions.
    if (!p[kFolderTransitions].empty())
        p[kFolderPictureInPicture] = p[kFolderTransitions] + "Bild im Bild/";
    return p;
}

namespace {

// GetDriveTypeA wants a root with its trailing separator, so it is put back after the drive is cut
// out. A path without a drive is never a CD folder.
bool IsCdFolder(const std::string& path) {
    const std::string drive = explorer::DriveOfPath(path);
    return !drive.empty() && GetDriveTypeA(explorer::WithSeparator(drive).c_str()) == DRIVE_CDROM;
}

// Compares one path with the content folders, ignoring ASCII case. It keeps only a reference to
// the array, which must outlive it. Each test rejects an unconfigured folder first, because an
// empty text is found in every path and would match everything.
struct FolderTests {
    const ContentFolderPaths& folders;
    std::string path; // lower case with a trailing '/'

    // True for the folder itself and anything below it, and also when other text stands before the
    // folder in the path. The trailing '/' keeps neighbours apart: "c:/titles/" is found in
    // "c:/titles/new/" but not in "c:/titles2/".
    bool Contains(ContentFolder f) const {
        const std::string folder = Lower(folders[f]);
        return !folder.empty() && path.find(folder) != std::string::npos;
    }
    bool Equals(ContentFolder f) const {
        const std::string folder = Lower(folders[f]);
        return !folder.empty() && path == folder;
    }
    // Stricter than Contains: the folder must stand at the very start of the path.
    bool BeginsWith(ContentFolder f) const {
        const std::string folder = Lower(folders[f]);
        return !folder.empty() && path.compare(0, folder.size(), folder) == 0;
    }
};

// An empty path stays empty instead of gaining a separator, so no folder test matches it and the
// callers can skip the CD check.
FolderTests MakeTests(const ContentFolderPaths& folders, const std::string& folderPath) {
    return {folders, folderPath.empty() ? std::string() : Lower(explorer::WithSeparator(folderPath))};
}

} // namespace

FolderHelp PickFolderHelp(const ContentFolderPaths& folders, const std::string& folderPath,
                          const std::string& location, bool cdAccessFlag) {
    const FolderTests t = MakeTests(folders, folderPath);
    struct Rule {
        bool matches;
        const char* topic;
        int text;
    };
    // Order is priority here, as the loop below returns at the first match. A download folder
    // inside the user's documents gets 6504 because its rule comes before the general documents
    // test at the end.
    const Rule first[] = {
        {t.Contains(kFolderAudioEffects), "help_afx", 32786},
        {t.Contains(kFolderVintageEffects), "help_VintageFX", 5657},
        {t.Equals(kFolderUserDocuments), "help_mydocuments", 5658},
        {t.Equals(kFolderUserVideos), "help_myvideo", 3429},
        {t.Equals(kFolderUserMusic), "help_myaudio", 3430},
        {t.Equals(kFolderUserPictures), "help_mypics", 3431},
        {t.Contains(kFolderDownloads), "help_Downloads", 6504},
        {!location.empty() && explorer::SchemeOf(location) == kSchemeDatabase, "help_Database", 6505},
        {!folderPath.empty() && explorer::SchemeOf(folderPath) == kSchemeDatabase, "help_Database", 6505},
        {!location.empty() && explorer::SchemeOf(location) == kSchemeAlbum, "help_OnlineAlbum", 7289},
        {t.Contains(kFolderTransitions), "help_slide", 2058},
        {t.Contains(kFolderTakes), "help_takes", 2060},
        {t.Contains(kFolderTitles), "help_title", 2049},
        {t.Contains(kFolderVideoEffects), "help_ifx", 32787},
        {t.Equals(kFolderMyAudio), "help_audio", 3511},
        {t.Equals(kFolderMyPictures), "help_foto", 3510},
        {t.Equals(kFolderMyVideos), "help_lurek", 3429},
        {t.BeginsWith(kFolderStyles), "help_styles", 3942},
        {t.Contains(kFolderTvRecordings), "help_mytv", 34518},
        {t.Contains(kFolderCapture), "help_myrecord", 2079},
        {t.Contains(kFolderExport), "help_myav", 2048},
        {t.Contains(kFolderVisuals), "help_visuals", 2052},
    };
    for (const Rule& r : first)
        if (r.matches)
            return {r.topic, r.text};
    // Asked after the table, so a content folder that lies on a CD keeps its own help and the
    // drive is queried only when no rule matched. A set cdAccessFlag skips the query.
    if (!t.path.empty() && !cdAccessFlag && IsCdFolder(folderPath))
        return {"help_cd", 2053};
    // The documents folder itself was caught by the Equals rule above; this catches the folders
    // below it that no other rule claimed.
    if (t.Contains(kFolderUserDocuments))
        return {"help_myav", 2048};
    return {};
}

int PickFolderStatusText(const ContentFolderPaths& folders, const std::string& folderPath, bool cdAccessFlag) {
    const FolderTests t = MakeTests(folders, folderPath);
    // Order is priority in reverse: a later row replaces an earlier one. With documents at
    // "c:/docs/" and export at "c:/docs/export/", a path in the export folder first gets 35274,
    // then 32833, which stays.
    const std::pair<bool, int> rules[] = {
        {t.Contains(kFolderAudioEffects), 33389},
        {t.Contains(kFolderTransitions), 32828},
        {t.Contains(kFolderTakes), 32837},
        {t.Contains(kFolderTitles), 32829},
        {t.Contains(kFolderVideoEffects), 33388},
        {t.Contains(kFolderUserDocuments), 35274},
        {t.Contains(kFolderDownloads), 8482},
        {t.Contains(kFolderExport), 32833},
        {t.Contains(kFolderCapture), 32835},
        {t.Contains(kFolderVisuals), 32832},
        {t.Contains(kFolderVintageEffects), 34723},
        {t.Contains(kFolderSongTemplates), 8261},
        {folderPath.find("db::") != std::string::npos, 8262},
        {folderPath.find("oa::") != std::string::npos, 7289},
    };
    int text = 0;
    for (const auto& [matches, id] : rules)
        if (matches)
            text = id; // the last match wins
    // Unlike in PickFolderHelp, the CD text replaces whatever the table chose.
    if (!t.path.empty() && !cdAccessFlag && IsCdFolder(folderPath))
        text = 32826;
    return text;
}

std::string FolderStatusText(const ContentFolderPaths& folders, const std::string& folderPath, int shortcut,
                             bool cdAccessFlag) {
    const int id = PickFolderStatusText(folders, folderPath, cdAccessFlag);
    std::string text = id ? Text(LoadResString(id))
                          : std::string(static_cast<const char*>(AbbreviatePath(folderPath.c_str(), 70, false)));
    // An index outside 0 to 9 means no shortcut; only then is the text cut at its line feed.
    if (shortcut < 0 || shortcut > 9) {
        const size_t feed = text.find('\n');
        if (feed != std::string::npos)
            text.resize(feed);
        return text;
    }
    // snprintf cuts longer text to fit the buffer and still terminates it. Index 0 is shown as 1
    // and index 9 as 10.
    char formatted[1024];
    std::snprintf(formatted, sizeof formatted, "%s (%s %d)", text.c_str(), Text(LoadResString(2035)).c_str(),
                  shortcut + 1);
    return formatted;
}

void ShowFolderHelp(const std::string& folderPath, const std::string& location) {
    const TExplorerServices& s = ExplorerServices();
    if (!s.showContextHelp)
        return; // nobody shows it: the folders are not worked out
    // Without the callback the flag counts as false, so the drive type may be queried.
    const bool cd = s.cdAccessFlag && s.cdAccessFlag();
    // The temporary array lives until the call returns, as long as the tests refer to it.
    const FolderHelp help = PickFolderHelp(CurrentContentFolders(), folderPath, location, cd);
    if (help.topic)
        s.showContextHelp(1, help.textId, help.topic, 20, 173);
}

void ShowFolderStatusText(const std::string& folderPath, int shortcut) {
    const TExplorerServices& s = ExplorerServices();
    if (!s.showStatusText)
        return;
    const bool cd = s.cdAccessFlag && s.cdAccessFlag();
    // The text is a temporary, so its pointer is valid only during the callback.
    s.showStatusText(FolderStatusText(CurrentContentFolders(), folderPath, shortcut, cd).c_str());
}

} // namespace explorerv3
