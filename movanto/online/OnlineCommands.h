// The user's ways into the online album: the service entries of the "Services" menu with their
// enabling, uploading the current movie, its sound or the selected clips, and a disc project's
// files; and the program's start-up connections of the online services.
#pragma once

#include <afx.h>

#include <cstdint>
#include <string>
#include <vector>
#include <map>

struct ProjektInfo;

// First command of the service entries; the range ends at 7446.
inline constexpr UINT kServiceMenuFirst = 7426;
inline constexpr UINT kServiceMenuLast = 7446;
// The access-data manager of the online menu.
inline constexpr UINT ID_ONLINE_ACCESS_DATA = 52012;

// The service pages: the album dialog, the user's web page, the media store, the service links
// (services 6, 8, 10 to 14 in turn) in "Services"; the knowledge community and registration in
// "Aide".
inline constexpr UINT ID_ONLINE_ALBUM = 52013;
inline constexpr UINT ID_ONLINE_MY_WEBPAGE = 52014;
inline constexpr UINT ID_ONLINE_MEDIA_STORE = 52015;
inline constexpr UINT ID_ONLINE_LINK_FIRST = 52020;
inline constexpr UINT ID_ONLINE_KNOWLEDGE = 52030;
inline constexpr UINT ID_ONLINE_REGISTER = 52031;
// The service number of a link command; 0 for another command.
int32_t ServiceOfLinkCommand(UINT command);

struct TServiceMenuEntry {
    int32_t nKind = 0;  // 1, 2 explorer files; 3 the selected clips' music; 4 the movie; 5 its sound
    int32_t nFlags = 0; // for ShowServices
    int32_t nMode = 0;  // the host object's mode; 6 a web link
    CString strLink;
};
void SetServiceMenuEntry(UINT command, const TServiceMenuEntry& entry);
void ClearServiceMenuEntries();
const TServiceMenuEntry* FindServiceMenuEntry(UINT command);

// Runs the entry of the command on the project: false when there is none or nothing ran.
bool RunServiceMenuEntry(UINT command, ProjektInfo* project);
// Whether the entry can run for the project (web links always).
bool UpdateServiceMenuEntry(UINT command, ProjektInfo* project);

// A host object in the mode is installed and the project has an object of the kind.
bool CanUploadObjects(ProjektInfo* project, int32_t mode, bool videoWanted);
// Selected objects that can be sent (without a range).
bool CanUploadSelection(ProjektInfo* project, int32_t mode);
// The movie (video) or its sound as one item; the file of the last export may be sent again.
HRESULT UploadArrangement(ProjektInfo* project, int32_t mode, bool keepSelection, bool video, bool podcast,
                          uint32_t flags);
// The selected clips' media files (with all, every clip's).
HRESULT UploadSelectedObjects(ProjektInfo* project, int32_t mode, uint32_t flags, bool all = false);

// The files selected in the media explorer (folders stand for the media inside them), as the
// source (`main.cpp`: the explorer) gives them.
void SetMediaPoolSelectionSource(void (*source)(std::vector<std::string>* files));
// Enabled with flags 0 whenever the client answered; otherwise when a selected file can be sent.
bool CanUploadMediaPoolSelectionFiles(uint32_t flags);
// Each selected file the service takes, sent with flags2; none tells 5846 and sends nothing.
HRESULT UploadMediaPoolSelectionFiles(uint32_t flags, uint32_t flags2);

// One file of a disc project.
struct TDiscUploadEntry {
    ProjektInfo* project;
    const char* path;
};
// Each file in order while it exists, in the album named after the disc project; E_FAIL for none
// or without the client.
HRESULT UploadDiscProjectFiles(int32_t count, const TDiscUploadEntry* entries, const char* discProjectName);

// The service entries from the client's menu captions (none when the silent probe fails), handed
// to the main frame's "Services" menu.
void RebuildServiceMenu();

// Start-up: the service entries and 52012 in the main frame, the document's online commands,
// the settings dialog's "Configurer", the update check, the disc host's album upload, the web
// export and the access-data question.
void RegisterOnlineServices();
