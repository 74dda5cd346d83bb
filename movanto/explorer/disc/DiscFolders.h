// Video disc and camcorder layouts inside a folder: DVD-Video (VIDEO_TS), AVCHD and Blu-ray
// (BDMV/STREAM) and camcorder media profiles (BPAV/MEDIAPRO.XML). Every search stays within
// kMaxDiscDepth folder levels, follows no symbolic link and stops at the first layout found.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace discfolders {

enum DiscFolderKind : int { kNoDisc = 0, kDvdVideo = 1, kAvchd = 2, kDvdWithOtherContent = 4, kCamcorder = 5 };
constexpr int kMaxDiscDepth = 8;

// The folder names the AVCHD search descends through.
const std::vector<std::string>& AvchdFolderNames();
// exact: the name equals an entry, ignoring case; else the name contains an entry.
bool IsListedName(const std::string& name, bool exact);

// Each gives the folder it found (with a trailing separator) in *folder.
bool FindDvdVideoFolder(const std::string& path, std::string* folder);
bool HasForeignDvdContent(const std::string& path, std::string* folder);
bool FindAvchdStreamFolder(const std::string& path, std::string* folder, int depth);
bool FindCamcorderXml(const std::string& path, std::string* folder);
int ClassifyDiscFolder(const std::string& path, std::string* folder);
// Kinds 1, 2 and 5; kind 4 only while CTRL is held.
BOOL IsDiscFolder(const std::string& path, std::string* folder);
// The label of the volume that holds the path; empty when it has none.
std::string GetVolumeLabel(const std::string& path);

// The clips of type "MP4" that a camcorder media profile (MEDIAPRO.XML) names, read through the
// XML document object: existing files inside the profile's folder, in the profile's order. A uri
// that is absolute or climbs out with ".." is refused; a profile that does not load, or whose
// document object cannot be made or prepared, gives none.
std::vector<std::string> ReadMediaProfileClips(const std::string& xmlPath);
// The clip file a profile's uri names inside the profile's folder, or empty when it is refused.
std::string ResolveProfileUri(const std::string& folder, const std::string& uri);

// One entry of a folder listing; links are marked and never entered.
struct FolderEntry {
    std::string name;
    std::string path;
    bool folder = false;
    bool link = false;
};
// The entries of a folder, in name order; empty when it cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& path);

// The text after the last dot, with the dot, or empty; the name without it.
std::string ExtensionOf(const std::string& name);
std::string TitleOf(const std::string& name);
// A DVD title file (".VOB" whose title holds "VTS"), an AVCHD or Blu-ray clip (".MTS", ".M2TS").
bool IsTitleVob(const FolderEntry& entry);
bool IsClip(const FolderEntry& entry);
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace discfolders
