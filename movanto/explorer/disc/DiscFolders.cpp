#include "explorer/disc/DiscFolders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace discfolders {

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string TitleOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsTitleVob(const FolderEntry& e) {
    return !e.folder && EqualsNoCase(ExtensionOf(e.name), ".VOB") && TitleOf(e.name).find("VTS") != std::string::npos;
}

bool IsClip(const FolderEntry& e) {
    const std::string ext = ExtensionOf(e.name);
    return !e.folder && (EqualsNoCase(ext, ".MTS") || EqualsNoCase(ext, ".M2TS"));
}

namespace {

std::string WithoutSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string WithSeparator(const std::string& path) { return WithoutSeparator(path) + "/"; }

std::string NameOf(const std::string& path) {
    const std::string clean = WithoutSeparator(path);
    const size_t cut = clean.find_last_of("/\\");
    return cut == std::string::npos ? clean : clean.substr(cut + 1);
}

std::string ParentOf(const std::string& path) {
    const std::string clean = WithoutSeparator(path);
    const size_t cut = clean.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : clean.substr(0, cut);
}

bool DvdIn(const std::string& path, std::string* folder, int level) {
    if (path.empty() || level > kMaxDiscDepth)
        return false;
    for (const FolderEntry& e : ListFolder(path)) {
        if (e.link)
            continue;
        if (e.folder && EqualsNoCase(e.name, "VIDEO_TS"))
            return DvdIn(e.path, folder, level + 1);
        if (IsTitleVob(e) && EqualsNoCase(NameOf(path), "VIDEO_TS")) {
            *folder = WithSeparator(path);
            return true;
        }
    }
    return false;
}

bool AvchdIn(const std::string& path, std::string* folder, int depth, int level) {
    if (path.empty() || level > kMaxDiscDepth)
        return false;
    if (folder->empty())
        *folder = path;
    for (const FolderEntry& e : ListFolder(path)) {
        if (e.link)
            continue;
        if (e.folder) {
            if (e.path.find("STREAM") != std::string::npos)
                return AvchdIn(e.path, folder, 0, level + 1);
            if (depth > 0) {
                if (IsListedName(e.name, true) && AvchdIn(e.path, folder, 1, level + 1))
                    return true;
                if (AvchdIn(e.path, folder, depth - 1, level + 1))
                    return true;
            }
        } else if (IsClip(e) && EqualsNoCase(NameOf(path), "STREAM") && EqualsNoCase(NameOf(ParentOf(path)), "BDMV")) {
            *folder = WithSeparator(path);
            return true;
        }
    }
    return false;
}

bool CamcorderIn(const std::string& path, std::string* folder, int level) {
    if (path.empty() || level > kMaxDiscDepth)
        return false;
    if (folder->empty())
        *folder = path;
    for (const FolderEntry& e : ListFolder(path)) {
        if (e.link)
            continue;
        if (e.folder && EqualsNoCase(e.name, "BPAV"))
            return CamcorderIn(e.path, folder, level + 1);
        if (!e.folder && EqualsNoCase(e.name, "MEDIAPRO.XML")) {
            *folder = WithSeparator(path);
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<FolderEntry> ListFolder(const std::string& path) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(WithoutSeparator(path), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        FolderEntry e;
        e.name = it->path().filename().string();
        e.path = it->path().string();
        std::error_code sec;
        const fs::file_status link = it->symlink_status(sec);
        e.link = !sec && fs::is_symlink(link);
        e.folder = !sec && fs::is_directory(link);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

const std::vector<std::string>& AvchdFolderNames() {
    static const std::vector<std::string> names = {"PRIVATE", "AVCHD", "AVCHDTN", "BDMV"};
    return names;
}

bool IsListedName(const std::string& name, bool exact) {
    for (const std::string& entry : AvchdFolderNames())
        if (exact ? EqualsNoCase(name, entry) : name.find(entry) != std::string::npos)
            return true;
    return false;
}

bool FindDvdVideoFolder(const std::string& path, std::string* folder) { return DvdIn(path, folder, 0); }

bool HasForeignDvdContent(const std::string& path, std::string* folder) {
    if (!FindDvdVideoFolder(path, folder))
        return false;
    for (const FolderEntry& e : ListFolder(ParentOf(*folder)))
        if (!e.folder || (!EqualsNoCase(e.name, "VIDEO_TS") && !EqualsNoCase(e.name, "AUDIO_TS")))
            return true;
    return false;
}

bool FindAvchdStreamFolder(const std::string& path, std::string* folder, int depth) {
    return AvchdIn(path, folder, depth, 0);
}

bool FindCamcorderXml(const std::string& path, std::string* folder) { return CamcorderIn(path, folder, 0); }

int ClassifyDiscFolder(const std::string& path, std::string* folder) {
    std::string found;
    int kind = kNoDisc;
    if (HasForeignDvdContent(path, &found))
        kind = kDvdWithOtherContent;
    else if (found.clear(), FindDvdVideoFolder(path, &found))
        kind = kDvdVideo;
    else if (found.clear(), FindAvchdStreamFolder(path, &found, 1))
        kind = kAvchd;
    else if (found.clear(), FindCamcorderXml(path, &found))
        kind = kCamcorder;
    if (folder)
        *folder = kind == kNoDisc ? std::string() : found;
    return kind;
}

BOOL IsDiscFolder(const std::string& path, std::string* folder) {
    const int kind = ClassifyDiscFolder(path, folder);
    if (kind == kDvdWithOtherContent)
        return (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? TRUE : FALSE;
    return kind != kNoDisc ? TRUE : FALSE;
}

std::string GetVolumeLabel(const std::string& path) {
    char label[256] = {};
    if (path.empty() || !GetVolumeInformationA(path.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    return label;
}

} // namespace discfolders
