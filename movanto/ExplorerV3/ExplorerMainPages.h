// The page buttons of the main screen's explorer: where each button of the five tabs' tool bars
// leads (a folder, the drives, the media database, the online album, a sub-page of the one-click
// effects, a decoration page, the fade or title host over a template folder) and its caption.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"

#include <map>
#include <string>

namespace explorerv3 {

// What the buttons lead to, gathered from the settings, the content folders and the computer.
struct MainPageSources {
    std::string cdRoot; // the chosen CD/DVD drive; empty: none
    std::string projects, capture, takes, transitions, videoEffects, styles, audioEffects, synthesizer, visuals,
        borders, myAudio, myVideos, myPictures, downloads, episodes, documents, computer, profile;
    // The shared content folder's path of a folder name given with backslashes ("Plugins\Wipes\").
    std::string (*contentPath)(const std::string& name) = nullptr;
    // A caption by string id (empty when the table has none).
    std::string (*text)(int id) = nullptr;
};

// "cl::" + dialog + ",IDC_DIALOG_PREV_NEXT,LAYOUTSET=1" (empty for no dialog).
std::string SubPageLocation(const std::string& dialog);
// The placeholder of a computer without CD/DVD drive.
constexpr const char* kNoCdromLocation = "no:\\cdrom\\found";

// Fills the pages in the order of the tables (an entry of the same name is replaced), then the
// user buttons of the record (their plain folders get "fs::").
void BuildMainScreenPages(std::map<std::string, ExplorerPageInfo>* pages, const MainPageSources& sources,
                          const std::map<std::string, ExplorerPageInfo>& userButtons);

// The sources of this computer and this run's settings (the content folders as given, or read now).
MainPageSources CurrentMainPageSources(const ContentFolderPaths& folders);
MainPageSources CurrentMainPageSources();

} // namespace explorerv3
