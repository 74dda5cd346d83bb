// Where sound pools come from (content discs, the installed content folder, the user's own pool
// folder), the search for a catalogue root below a source, the validity of the current root, and
// the drive and volume helpers.
#include "wizards/SoundPoolInfo.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "win32/find_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Either empty or a folder path that passed through WithSeparator, because SetSoundPoolHDDirectory
// is its one writer in this file.
std::string g_userPoolFolder; // GUI thread only

// An empty folder stays empty instead of becoming "/", so callers can still test the result for
// "no folder given".
CString WithSeparator(CString folder) {
    folder = NormalizePoolPath(folder);
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
        folder.AppendChar('/');
    return folder;
}

// The folder path cut by its last two folder names ('/' kept at its end).
CString TwoLevelsUp(CString folder) {
    // "D:/Styles/Techno/Drums/" first becomes "D:/Styles/Techno/" and then "D:/Styles/". The
    // closing '/' has to go before each cut, otherwise ReverseFind would find that one and no name
    // would be removed. A path with fewer than two names above it ends up empty.
    for (int level = 0; level < 2; ++level) {
        while (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '/')
            folder.Truncate(folder.GetLength() - 1);
        const int slash = folder.ReverseFind('/');
        folder = slash < 0 ? CString() : folder.Left(slash + 1);
    }
    return folder;
}

// "." and ".." are refused because the catalogue search would otherwise descend into the same
// folder again or climb out of its start.
bool IsDirectoryEntry(const WIN32_FIND_DATA& fd) {
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(fd.cFileName, ".") != 0 &&
           std::strcmp(fd.cFileName, "..") != 0;
}

// The first characters of a equal b (case-insensitive): a lies at or below the folder b.
bool LiesBelow(const CString& path, const CString& folder) {
    if (folder.IsEmpty())
        return false;
    const CString f = WithSeparator(folder);
    // The closing '/' of the folder is left out of the comparison, so the folder itself matches
    // even when path is written without one.
    return path.GetLength() >= f.GetLength() - 1 &&
           path.Left(f.GetLength() - 1).CompareNoCase(f.Left(f.GetLength() - 1)) == 0;
}

bool IsStreamPrefix(const char* path) {
    const char* colon = std::strstr(path, "://");
    if (!colon || colon == path)
        return false;
    for (const char* c = path; c < colon; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')))
            return false;
    return true;
}

} // namespace

// ---- Drives and volumes ----------------------------------------------------------------------------

namespace {
// The drive roots, read again when asked 2 s after the last read (a disc may come or go).
std::vector<CString> g_driveRoots; // GUI thread only
DWORD g_driveRootsAt = 0;          // GUI thread only
// A separate flag, because 0 is a possible timeGetTime value and cannot mean "not read yet".
// ForgetCachedVolumeLabel resets it to force a new read.
bool g_driveRootsRead = false;     // GUI thread only

const std::vector<CString>& DriveRoots() {
    std::vector<CString>& roots = g_driveRoots;
    DWORD& readAt = g_driveRootsAt;
    bool& read = g_driveRootsRead;
    const DWORD now = timeGetTime();
    // The unsigned difference stays right when the millisecond counter wraps: read at 0xFFFFFF00
    // and asked at 0x100 gives 0x200, that is 512 ms, so the list is kept.
    if (!read || now - readAt >= 2000) {
        roots.clear();
        char buffer[8192];
        const DWORD n = GetLogicalDriveStringsA(sizeof buffer, buffer);
        // A return value of the buffer size or more means the list did not fit, and 0 means
        // failure; in both cases the list stays empty until the next read. The names stand one
        // behind the other, each with its own terminator, and an empty name ends them.
        if (n > 0 && n < sizeof buffer)
            for (const char* r = buffer; *r; r += std::strlen(r) + 1)
                roots.emplace_back(r);
        readAt = now;
        read = true;
    }
    return roots;
}
} // namespace

// The longest matching drive root wins. Stream addresses, null, empty paths and paths on no listed
// drive give an empty string.
CString GetPathRoot(const char* path) {
    if (!path || std::strlen(path) < 1 || IsStreamPrefix(path))
        return CString();
    const CString p = NormalizePoolPath(path);
    CString best;
    {
        for (const CString& root : DriveRoots()) {
            // The last character is dropped on both sides because root keeps the separator as the
            // system wrote it, while p has been normalized.
            if (root.GetLength() > best.GetLength() && LiesBelow(p, root) &&
                p.Left(root.GetLength() - 1) == root.Left(root.GetLength() - 1))
                best = root;
        }
    }
    return best;
}

// A path that is not empty but has no drive root, such as a network share or a stream address,
// counts as remote; DRIVE_UNKNOWN is the answer for null or empty input.
UINT GetPathDriveType(const char* path) {
    if (!path || !*path)
        return DRIVE_UNKNOWN;
    const CString root = GetPathRoot(path);
    if (root.IsEmpty())
        return DRIVE_REMOTE;
    return GetDriveTypeA(root);
}

// Tests the folder of the path, not the file: "D:/a/b.wav" asks for "D:/a/.", "D:/" asks for
// "D:/." and a bare "b.wav" asks for "./.". A missing file in an existing folder is therefore
// still ready.
bool IsPathReady(const char* path) {
    if (!path || !*path)
        return false;
    const CString p = NormalizePoolPath(path);
    CString folder = p;
    if (folder[folder.GetLength() - 1] != '/') {
        const int slash = folder.ReverseFind('/');
        folder = slash < 0 ? CString("./") : folder.Left(slash + 1);
    }
    folder.Append(".");
    // Without this mode Windows may show a message box when the drive holds no disc. The mode
    // belongs to the whole process, so the previous one is put back right after the query.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    const DWORD attributes = GetFileAttributesA(folder);
    SetErrorMode(previous);
    return attributes != INVALID_FILE_ATTRIBUTES;
}

// An empty result can mean no drive root, an unreadable volume or a volume without a label;
// callers cannot tell these apart.
CString GetVolumeLabel(const char* path) {
    const CString root = GetPathRoot(path);
    if (root.IsEmpty())
        return CString();
    char label[260] = {};
    if (!GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
        return CString();
    return CString(label);
}

namespace {
// A single entry for the drive asked last; questions that alternate between two drives replace it
// each time. path holds the lookup key, which is the drive root where there is one.
struct LabelCache {
    CString path, label;
    DWORD time = 0;
    bool valid = false;
} g_labelCache;
} // namespace

CString GetCachedVolumeLabel(const char* path) {
    if (!path || !*path)
        return CString();
    const DWORD now = timeGetTime();
    // Kept by the drive: every path of a drive has its label.
    const CString drive = GetPathRoot(path);
    const CString key = drive.IsEmpty() ? CString(path) : drive;
    // An answer from here does not touch the drive, so a label can be up to 2 s old after a disc
    // was exchanged. valid decides, not the label text, so an empty label is kept as well.
    if (g_labelCache.valid && g_labelCache.path.CompareNoCase(key) == 0 && now - g_labelCache.time < 2000)
        return g_labelCache.label;
    // A drive that is not ready leaves the cache as it is, so the next call asks the drive again.
    if (!IsPathReady(path))
        return CString();
    g_labelCache.label = GetVolumeLabel(path);
    g_labelCache.path = key;
    g_labelCache.time = now;
    g_labelCache.valid = true;
    return g_labelCache.label;
}

// Drops the drive list too, because the key of the label cache is derived from it through
// GetPathRoot.
void ForgetCachedVolumeLabel() {
    g_labelCache = LabelCache{};
    g_driveRootsRead = false;
}

CString GetInstalledContentPath() {
    char buffer[2048] = {};
    ProfileReadText(buffer, sizeof buffer, 0x70009, "install", "ContentPath", "");
    CString path(buffer);
    // The stored word "none" stands for no folder. The path is emptied so that ScanSources passes
    // this source over.
    if (path.CompareNoCase("none") == 0)
        path.Empty();
    return NormalizePoolPath(path);
}

// The pointer leads into g_userPoolFolder and holds until the next SetSoundPoolHDDirectory; keep a
// copy if it is needed longer.
const char* GetSoundPoolHDDirectory() {
    return g_userPoolFolder.c_str();
}

// Null or an empty string clears the folder. The new string is complete before the old one is
// replaced, so the pointer from GetSoundPoolHDDirectory may be passed back in.
void SetSoundPoolHDDirectory(const char* folder) {
    g_userPoolFolder = folder && *folder ? std::string(WithSeparator(folder).GetString()) : std::string();
}

// ---- Sources ------------------------------------------------------------------------------------------

CGlobalCDSoundPoolInfo::CGlobalCDSoundPoolInfo() {
    m_needsScan = true;
    m_separator = '/';
    for (const char* e : {"wav", "tak", "avi", "woxv", "ogg"})
        m_mediaExtensions.Add(e);
}

CGlobalCDSoundPoolInfo::~CGlobalCDSoundPoolInfo() = default;

int CGlobalCDSoundPoolInfo::Reserved() {
    return 0;
}

namespace {
// The catalogue needs names and kinds while it lists folders: the search reads no status of its
// entries; a file record handed out is completed then (FindFileRecord).
void FromFoundName(const win32::FoundName& found, WIN32_FIND_DATA* entry) {
    // Size and times stay zero, as the search does not read them.
    std::memset(entry, 0, sizeof *entry);
    std::snprintf(entry->cFileName, sizeof entry->cFileName, "%s", found.name);
    DWORD attributes = 0;
    if (found.folder)
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (found.link)
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (found.hidden)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    entry->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_ARCHIVE;
}
} // namespace

// On failure the entry is left untouched and INVALID_HANDLE_VALUE comes back. entry may be null
// when just the handle matters. A valid handle has to be given to CloseFind.
HANDLE CGlobalCDSoundPoolInfo::FindFirstEntry(const char* pattern, WIN32_FIND_DATA* entry) {
    win32::FoundName found{};
    HANDLE h = win32::FindFirstName(pattern, &found);
    if (h != INVALID_HANDLE_VALUE && entry)
        FromFoundName(found, entry);
    return h;
}

BOOL CGlobalCDSoundPoolInfo::FindNextEntry(HANDLE handle, WIN32_FIND_DATA* entry) {
    win32::FoundName found{};
    if (!win32::FindNextName(handle, &found))
        return FALSE;
    if (entry)
        FromFoundName(found, entry);
    return TRUE;
}

BOOL CGlobalCDSoundPoolInfo::CloseFind(HANDLE handle) {
    return FindClose(handle);
}

int CGlobalCDSoundPoolInfo::GetSourceCount(bool rescan) {
    if (rescan) {
        // ScanSources makes the first source current, so the index chosen before is taken first
        // and selected again afterwards. If the new list is too short for it, the first source
        // stays selected.
        const int current = GetCurrentSource();
        ScanSources(true);
        if (current >= 0 && current < int(m_sources.size()))
            SelectSource(current);
    }
    return int(m_sources.size());
}

CString CGlobalCDSoundPoolInfo::GetSourceLabel(int source) {
    return source >= 0 && source < int(m_sources.size()) ? m_sources[size_t(source)].label : CString();
}

CString CGlobalCDSoundPoolInfo::GetSourceName(int source) {
    return source >= 0 && source < int(m_sources.size()) ? m_sources[size_t(source)].name : CString();
}

CString CGlobalCDSoundPoolInfo::GetSourceRoot(int source) {
    return source >= 0 && source < int(m_sources.size()) ? m_sources[size_t(source)].root : CString();
}

// No index is stored: the current source is the one whose root equals m_root without regard to
// case. A root set by a direct FindRoot call that is in no source gives -1.
int CGlobalCDSoundPoolInfo::GetCurrentSource() {
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (!m_root.IsEmpty() && m_sources[i].root.CompareNoCase(m_root) == 0)
            return int(i);
    return -1;
}

bool CGlobalCDSoundPoolInfo::SelectSource(int source) {
    if (source < 0 || source >= int(m_sources.size()))
        return false;
    // Works on a copy, so the name is still at hand after Clear() whatever that does to the
    // members. Root, Clear, name is the same order as in ScanSources and FindRoot.
    const Source s = m_sources[size_t(source)];
    m_root = s.root;
    Clear();
    m_sourceName = s.name;
    return true;
}

bool CGlobalCDSoundPoolInfo::IsCdDrive(const CString& driveRoot) const {
    for (const CString& d : m_cdDrives)
        if (!driveRoot.IsEmpty() && d.CompareNoCase(driveRoot) == 0)
            return true;
    return false;
}

// The list is filled first if it is empty. The source must be of the disc kind and its drive must
// be among the CD drives of the last scan; folder sources have an empty drive root and so never
// match.
bool CGlobalCDSoundPoolInfo::IsCDSource(int source) {
    if (m_sources.empty() && GetSourceCount(false) == 0)
        GetSourceCount(true);
    return source >= 0 && source < int(m_sources.size()) && m_sources[size_t(source)].kind == Source::Disc &&
           IsCdDrive(m_sources[size_t(source)].driveRoot);
}

bool CGlobalCDSoundPoolInfo::IsCurrentSourceCD() {
    // The scan replaces m_root, so the current source has to be looked up after it.
    if (m_sources.empty())
        GetSourceCount(true);
    const int current = GetCurrentSource();
    return current >= 0 && IsCDSource(current);
}

// Sources are collected in the order discs, installed content, user folder, and the first one with
// a root becomes current. Without force a valid root is returned and the list stays as it is. When
// nothing is found, the current root ends up empty.
CString CGlobalCDSoundPoolInfo::ScanSources(bool force) {
    if (!force && IsValid())
        return m_root;
    m_sources.clear();
    m_cdDrives.clear();
    CString firstRoot, firstName;
    // Has to be called directly after a successful FindRoot: it reads m_sourceName, which FindRoot
    // has just set and which the next search overwrites.
    auto take = [&](const CString& root) {
        if (firstRoot.IsEmpty()) {
            firstRoot = root;
            firstName = m_sourceName;
        }
    };
    char roots[8192];
    const DWORD n = GetLogicalDriveStringsA(sizeof roots, roots);
    if (n > 0 && n < sizeof roots) {
        for (const char* r = roots; *r; r += std::strlen(r) + 1) {
            if (GetDriveTypeA(r) != DRIVE_CDROM)
                continue;
            const CString drive = NormalizePoolPath(r);
            m_cdDrives.push_back(drive);
            if (!IsPathReady(drive))
                continue; // an empty drive is only remembered
            const CString label = GetVolumeLabel(drive);
            if (label.CompareNoCase("Audio CD") == 0)
                continue;
            const CString root = FindRoot(drive, label, true);
            if (root.IsEmpty())
                continue;
            take(root);
            m_sources.push_back(Source{Source::Disc, drive, label, label, root});
        }
    }
    // Passes no name to FindRoot, which then uses the label of the volume the root lies on. The
    // label shown to the user comes from the string resource instead.
    auto folderSource = [&](const CString& folder, UINT labelId, Source::Kind kind) {
        if (folder.IsEmpty())
            return;
        const CString root = FindRoot(folder, nullptr, true);
        if (root.IsEmpty())
            return;
        take(root);
        CString label;
        label.LoadString(labelId);
        m_sources.push_back(Source{kind, CString(), label, CString(), root});
    };
    folderSource(GetInstalledContentPath(), 7396, Source::Installed);
    folderSource(CString(GetSoundPoolHDDirectory()), 2036, Source::UserFolder);
    // Each FindRoot call above has replaced m_root, with an empty one if its search failed, so the
    // first hit is put back here.
    m_root = firstRoot;
    Clear();
    m_sourceName = firstName;
    m_scanned = true;
    return firstRoot;
}

// The root is two levels above the first folder found with media. From "D:/", media in
// "D:/Styles/Techno/" gives "D:/", and media in "D:/Styles/Techno/Drums/" gives "D:/Styles/".
// Files lying directly in "D:/" or "D:/Styles/" are not looked at. The result also becomes the
// current root, so a failed search leaves none.
CString CGlobalCDSoundPoolInfo::FindRoot(const char* startFolder, const char* sourceName, bool force) {
    const CString start = WithSeparator(CString(startFolder ? startFolder : ""));
    if (start.IsEmpty())
        return CString();
    if (!force && start.CompareNoCase(m_root) == 0 && IsValid())
        return m_root;

    auto listFolders = [&](const CString& folder) {
        std::vector<CString> out;
        WIN32_FIND_DATA fd{};
        HANDLE h = FindFirstEntry(folder + "*.*", &fd);
        if (h == nullptr || h == INVALID_HANDLE_VALUE)
            return out;
        do
            if (IsDirectoryEntry(fd))
                out.emplace_back(fd.cFileName);
        while (FindNextEntry(h, &fd));
        CloseFind(h);
        return out;
    };
    // The first media file of a folder, with the sub-folders listed before it.
    auto scanFolder = [&](const CString& folder, std::vector<CString>* subFolders) {
        WIN32_FIND_DATA fd{};
        HANDLE h = FindFirstEntry(folder + "*.*", &fd);
        if (h == nullptr || h == INVALID_HANDLE_VALUE)
            return false;
        bool media = false;
        // Stops at the first media file, so subFolders is complete only when the result is false,
        // the one case in which the search below reads it.
        do {
            if (IsMediaFile(fd.cFileName) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                media = true;
            else if (subFolders && IsDirectoryEntry(fd))
                subFolders->push_back(folder + fd.cFileName + "/");
        } while (!media && FindNextEntry(h, &fd));
        CloseFind(h);
        return media;
    };

    std::vector<CString> candidates;
    for (const CString& c : listFolders(start))
        if (c.CompareNoCase("addon") != 0 && c.CompareNoCase("demos") != 0)
            candidates.push_back(c);
    // Sorted so that the folder found does not depend on the order in which the drive lists its
    // entries.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    for (size_t i = 0; i < candidates.size(); ++i) {
        CString lower(candidates[i]);
        lower.MakeLower();
        if (lower.Find("styles") >= 0) {
            // Moves the first name containing "styles" to the front and keeps the order of the
            // rest: Drums, Loops, MyStyles, Vocals becomes MyStyles, Drums, Loops, Vocals.
            std::rotate(candidates.begin(), candidates.begin() + long(i), candidates.begin() + long(i) + 1);
            break;
        }
    }
    for (const CString& c : candidates)
        TraceLog("SoundpoolRootDir: %s\n", c.GetString());

    CString mediaFolder;
    for (size_t ci = 0; ci < candidates.size() && mediaFolder.IsEmpty(); ++ci) {
        const CString level1 = start + candidates[ci] + "/";
        for (const CString& x : listFolders(level1)) {
            const CString level2 = level1 + x + "/";
            std::vector<CString> second, third;
            if (scanFolder(level2, &second)) {
                mediaFolder = level2;
                break;
            }
            // All folders of the third level are tried before one of the fourth; third gathers the
            // sub-folders of each y along the way.
            for (const CString& y : second) {
                if (scanFolder(y, &third)) {
                    mediaFolder = y;
                    break;
                }
            }
            for (size_t k = 0; k < third.size() && mediaFolder.IsEmpty(); ++k)
                if (FolderHasMedia(third[k]))
                    mediaFolder = third[k];
            if (!mediaFolder.IsEmpty())
                break;
        }
    }
    CString root;
    CString name;
    if (!mediaFolder.IsEmpty()) {
        root = TwoLevelsUp(mediaFolder);
        name = sourceName ? CString(sourceName) : GetVolumeLabel(root);
    }
    m_root = root;
    Clear();
    m_sourceName = name;
    return root;
}

bool CGlobalCDSoundPoolInfo::RootIsExemptFromLabel(const CString& root) const {
    // The user's folder and the installed content (as the last scan found it) are no media that
    // can be exchanged.
    if (LiesBelow(root, CString(GetSoundPoolHDDirectory())))
        return true;
    for (const Source& s : m_sources)
        if (s.kind != Source::Disc && s.root.CompareNoCase(root) == 0)
            return true;
    return false;
}

// More than a query: when the check fails for a root that is set, it also calls Clear(). For a
// disc the label must still equal m_sourceName, which is how an exchanged disc is noticed, with
// the delay of the label cache.
bool CGlobalCDSoundPoolInfo::IsValid() {
    if (m_root.IsEmpty())
        return false;
    if (!RootIsExemptFromLabel(m_root) && GetCachedVolumeLabel(m_root).CompareNoCase(m_sourceName) != 0) {
        Clear();
        return false;
    }
    bool valid;
    const CString driveRoot = GetPathRoot(m_root);
    // A root that is itself a drive is judged by its drive type; any other has to exist as a
    // folder.
    if (!driveRoot.IsEmpty() && driveRoot.CompareNoCase(m_root) == 0) {
        const UINT type = GetDriveTypeA(m_root);
        valid = type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
    } else {
        const DWORD attributes = GetFileAttributesA(m_root);
        valid = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    if (!valid)
        Clear();
    return valid;
}
