// The folders the user took media from recently, newest first, for the path box of the media
// explorer: plain folders (without a trailing separator, drive roots with theirs) and
// media-database paths ("db::...", kept whole).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#define RECENT_FOLDER_COUNT 16

// Puts the folder of the path (or the database path) in front; an entry equal to it without
// regard to case moves there; entries beyond 16 are dropped. Nothing for an empty path.
void AddRecentFolder(const char* path);
// Adds every entry to the combo box, its index as item data.
void FillRecentFolderCombo(HWND window, int controlId);
std::vector<std::string> GetRecentFolders();
void ClearRecentFolders();
