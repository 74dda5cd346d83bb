// The program's content folders as the explorer sees them: where each lies, the file types it
// lists, its help topic and status text, and the view key under which its view is kept.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace explorerv3 {

enum ContentFolder {
    kFolderAudioEffects,
    kFolderVintageEffects,
    kFolderVideoEffects,
    kFolderTransitions,
    kFolderPictureInPicture,
    kFolderTitles,
    kFolderBorders,
    kFolderVisuals,
    kFolderStyles,
    kFolderOverlayEffects,
    kFolderEpisodes,
    kFolderMyVideos,
    kFolderMyAudio,
    kFolderMyPictures,
    kFolderTakes,
    kFolderProjects,
    kFolderCapture,
    kFolderTvRecordings,
    kFolderExport,
    kFolderDownloads,
    kFolderSongTemplates,
    kFolderUserDocuments,
    kFolderUserVideos,
    kFolderUserMusic,
    kFolderUserPictures,
    kContentFolderCount
};

struct ContentFolderInfo {
    ContentFolder folder;
    const char* viewKey;                 // null: no view of its own
    std::vector<std::string> extensions; // empty: no type filter
    std::vector<std::string> hidden;     // folder names that the type filter hides
};

// The rows with a type filter, in the order their filters are set.
const std::vector<ContentFolderInfo>& FilteredContentFolders();
// The view key of a folder (null when it has none).
const char* ContentFolderViewKey(ContentFolder folder);

// The paths of all content folders, each with a trailing '/' (empty when not configured).
using ContentFolderPaths = std::array<std::string, kContentFolderCount>;
// Read from the settings and the program's folders at the moment of the call.
ContentFolderPaths CurrentContentFolders();

struct FolderHelp {
    const char* topic = nullptr; // null: no rule matched
    int textId = 0;
};
// The help topic and text for a folder (the location text may be empty).
FolderHelp PickFolderHelp(const ContentFolderPaths& folders, const std::string& folderPath,
                          const std::string& location, bool cdAccessFlag);
// The resource id of the status text for a folder (0 when no rule matched).
int PickFolderStatusText(const ContentFolderPaths& folders, const std::string& folderPath, bool cdAccessFlag);
// The whole status text: the matched text (or the shortened path), cut at its first line feed,
// or for a shortcut index 0 to 9 followed by " (Touche n)".
std::string FolderStatusText(const ContentFolderPaths& folders, const std::string& folderPath, int shortcut,
                             bool cdAccessFlag);

// Runs the help and status rules for the current folders and hands the results to the help
// pane and the status window.
void ShowFolderHelp(const std::string& folderPath, const std::string& location);
void ShowFolderStatusText(const std::string& folderPath, int shortcut);

} // namespace explorerv3
