/*
 * Finds files that a stored path no longer reaches, and pairs media files with the wave projects
 * made from them. A finder holds one path and its hints; the missing-file search turns them into
 * candidate paths, from cheap guesses to a bounded folder walk, and the first candidate that
 * exists wins. The pairing works on content: it opens a project's "KVOR" form, reads the paths in
 * its header and compares stored checksums. Walk limits, remembered import folders, folder
 * listings and the filter's parent are shared by the whole process; of these, the listings have a
 * lock.
 */
#include "project/ProjectFinder.h"

#include "project/FileChecksum.h"
#include "project/FileRecordLayouts.h"
#include "core/FileStamp.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFileName.h"
#include "project/WaveProjectFiles.h"
#include "project/WaveProjectLoading.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <win32/fileapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Counts the terminator, so a text fits when its length is below kMax. BuildPath writes into
// buffers of this size and may fill PFN_MAX characters, so this must not become smaller than that.
constexpr size_t kMax = CProjectFinder::kTextSize;
// Folder components taken apart by the parent-folder and combination searches.
constexpr int kMaxComponents = 31;
// Drives probed for the same path on another drive.
constexpr size_t kMaxDrives = 64;

// Read while a walk runs, not copied at its start, so a change also reaches a walk already under
// way.
TFinderLimits g_Limits = CProjectFinder::DefaultLimits();

// A text that is null or too long becomes empty instead of being cut, because a cut path could
// name a different file.
void CopyText(char* out, const char* text) {
    out[0] = '\0';
    if (text && std::strlen(text) < kMax)
        std::strcpy(out, text);
}

// Leaves out as it was when the text does not fit.
bool SetOut(char* out, const std::string& text) {
    if (text.size() >= kMax)
        return false;
    std::strcpy(out, text.c_str());
    return true;
}

// Keeps the trailing slash, so that a name can be appended directly: "/a/b.wav" gives "/a/", while
// "b.wav" gives an empty folder. A folder written without its final slash loses its last
// component: "/a/b" gives "/a/".
std::string FolderOf(const char* path) {
    if (!path || !*path)
        return {};
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// A path that ends with '/' has an empty name.
std::string NameOf(const char* path) {
    if (!path)
        return {};
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The components of a folder ("/a/b/c/" gives a, b, c).
std::vector<std::string> Components(const std::string& folder) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < folder.size()) {
        const size_t next = folder.find('/', i);
        const size_t end = next == std::string::npos ? folder.size() : next;
        // Empty components are dropped, so "/a//b/" gives a and b. The leading slash is lost too,
        // which suits callers that append the parts to another folder.
        if (end > i)
            parts.push_back(folder.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

std::string WithExtension(const std::string& path, const char* ext) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot counts only when it stands after the last slash: "/a.b/clip" with ".WAV" gives
    // "/a.b/clip.WAV", not "/a.WAV". The extension passed in brings its own dot.
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + ext;
}

bool IsDir(const std::string& path) {
    // stat follows links, so a link to a folder counts as a folder here, unlike in the tree walk.
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A candidate accepted ends the search with it in out.
bool Try(char* out, const std::string& candidate) {
    // out is written before the check, so after a failure it can hold the rejected candidate.
    // Callers that must keep an earlier text pass a separate buffer or write out again.
    if (candidate.empty() || candidate.size() >= kMax)
        return false;
    std::strcpy(out, candidate.c_str());
    return CProjectFinder::CandidateExists(out);
}

bool TryBuilt(char* out, const char* path, int location, int nameVariant, int extVariant,
              const char* folder) {
    CProjectFileName name;
    if (!name.SetPath(path))
        return false;
    // Built in a local buffer, so out stays untouched when the path has no valid form at that
    // location.
    char built[kMax];
    if (!name.BuildPath(built, nullptr, location, nameVariant, extVariant, folder))
        return false;
    return Try(out, built);
}

// The mount roots of real file systems (each ending with '/').
std::vector<std::string> MountedDrives() {
    std::vector<char> buffer(4096);
    DWORD n = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
    // When the buffer is too small, the first call returns the size needed instead of filling it;
    // the second call then gets that size plus a margin. If the list has grown again in between,
    // the result is an empty list of roots.
    if (n >= buffer.size()) {
        buffer.resize(n + 2);
        n = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    std::vector<std::string> roots;
    if (n == 0 || n >= buffer.size())
        return roots;
    // The strings lie one after another, each with its terminator, and an empty string ends the
    // list.
    for (const char* p = buffer.data(); *p && roots.size() < kMaxDrives; p += std::strlen(p) + 1)
        roots.emplace_back(p);
    return roots;
}

// The root among the drives that holds the path: the longest that begins it.
std::string RootOfPath(const std::string& path, const std::vector<std::string>& roots) {
    // The longest root wins because "/" begins every absolute path: with the roots "/" and
    // "/mnt/usb/", the path "/mnt/usb/a.wav" belongs to "/mnt/usb/". A relative path normally
    // matches no root and gives an empty text.
    std::string best;
    for (const std::string& r : roots)
        if (r.size() > best.size() && path.compare(0, r.size(), r) == 0)
            best = r;
    return best;
}

// One bounded walk below a folder: depth, folders listed and time are limited, links are never
// followed, a folder reached twice (a bind mount, a hard-linked tree) is listed once, and a
// cleared continue flag stops it.
class CTreeSearch {
public:
    // A maxDepth of -1 sets no depth bound for this walk; the limits in g_Limits hold in either
    // case.
    explicit CTreeSearch(int32_t maxDepth)
        : m_MaxDepth(maxDepth), m_Start(std::chrono::steady_clock::now()) {}

    // Looks for the name in the folder itself before going into its subfolders, depth first. The
    // start folder has depth 0, so a maxDepth of 2 covers it and two levels below. Going past
    // maxDepth ends just this branch, while m_Stopped ends the whole walk.
    HRESULT Search(char* out, const std::string& folder, const std::string& name, int32_t depth) {
        if (m_Stopped)
            return PLR_NO_PROJECT;
        if (m_MaxDepth != -1 && depth > m_MaxDepth)
            return PLR_NO_PROJECT;
        // An empty folder means the current directory. A folder that cannot be listed may still
        // let a known name through, so on failure the full path is tried directly.
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir)
            return Try(out, Join(folder, name)) ? S_OK : PLR_NO_PROJECT;
        // The name is looked up beside the listing's handle; the full path is checked only on a hit.
        struct stat st;
        // With flag 0 the lookup follows links, so a link to a file is a hit although linked
        // folders are not entered. Folders of the same name are passed over.
        if (::fstatat(dirfd(dir), name.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode) &&
            Try(out, Join(folder, name))) {
            ::closedir(dir);
            return S_OK;
        }
        // This test comes after the name lookup, so a folder at the limit is still checked for the
        // file; it is its subfolders that are left out. The conditions run left to right: the
        // folder is counted before Continue uses the count.
        if (depth >= g_Limits.maxDepth || ++m_Folders > g_Limits.maxFolders || !Continue()) {
            ::closedir(dir);
            m_Stopped = true;
            return PLR_NO_PROJECT;
        }
        struct stat self;
        // Device and inode together identify a folder whatever path led to it. Without this set, a
        // bind mount could make the walk visit the same tree repeatedly until a limit ends it.
        if (::fstat(dirfd(dir), &self) != 0 || !m_Seen.insert({self.st_dev, self.st_ino}).second) {
            ::closedir(dir);
            return PLR_NO_PROJECT;
        }
        // The subfolder names are collected first and the handle is closed before the recursion,
        // so a deep tree does not hold one open directory for each level.
        std::vector<std::string> subs;
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            bool folderEntry = e->d_type == DT_DIR;
            // Some file systems do not report the entry type; then the entry itself is examined,
            // without following a link.
            if (e->d_type == DT_UNKNOWN) {
                folderEntry =
                    ::fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (folderEntry)
                subs.emplace_back(e->d_name);
        }
        ::closedir(dir);
        for (const std::string& sub : subs) {
            // Subfolders whose path plus the name would not fit into out are skipped, since no hit
            // in them could be returned.
            const std::string next = Join(folder, sub) + "/";
            if (next.size() + name.size() >= kMax)
                continue;
            if (Search(out, next, name, depth + 1) == S_OK)
                return S_OK;
            if (m_Stopped)
                break;
        }
        return PLR_NO_PROJECT;
    }

    bool Stopped() const { return m_Stopped; }

private:
    // The continue flag is asked for each counted folder. The count is already raised when this
    // runs, so the time limit is first tested at the 64th folder, and a walk that ends earlier is
    // not timed.
    bool Continue() {
        if (!GetContinueFlag())
            return false;
        // The clock is read every 64 folders: cheap enough for trees of many small folders.
        if ((m_Folders & 63u) == 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - m_Start)
                                .count();
            if (ms > static_cast<int64_t>(g_Limits.maxMilliseconds))
                return false;
        }
        return true;
    }

    int32_t m_MaxDepth;
    uint32_t m_Folders = 0;
    bool m_Stopped = false;
    std::chrono::steady_clock::time_point m_Start;
    std::set<std::pair<dev_t, ino_t>> m_Seen;
};

HRESULT SearchFolderTree(char* out, const char* startPath, int32_t maxDepth) {
    // startPath supplies both the folder to start in and the name to look for: "/a/b/clip.wav"
    // searches "/a/b/" and below for "clip.wav". The file at startPath need not exist.
    CTreeSearch search(maxDepth);
    const HRESULT r = search.Search(out, FolderOf(startPath), NameOf(startPath), 0);
    if (r != S_OK && search.Stopped())
        TraceLog("%s(%ld) FindMissingFile WARNING folder search for %s stopped at its limit\n", __FILE__,
                 static_cast<int32_t>(__LINE__), startPath);
    return r;
}

// ---- The wave-project header and checksums --------------------------------------------------

struct TWaveHeaderTexts {
    // Zero-filled, so a text reads as empty until a header has been read.
    char source[kMax] = {};
    char original[kMax] = {};
    char dataFile[kMax] = {};
};

// The "SHDP" header of the open wave project file: at most 824 bytes into a cleared record.
bool ReadHeaderChunk(HMMIO file, const MMCKINFO& chunk, const char* fileName, TWaveHeaderTexts* texts) {
    CFileRecord header(FILE_WAVE_HEADER_SIZE);
    // A chunk shorter than the record leaves the remaining fields zero, so they come out as empty
    // texts. An empty chunk therefore succeeds with no texts, while a read that delivers less than
    // the chunk promises fails.
    const int32_t want = static_cast<int32_t>(std::min<uint32_t>(chunk.cksize, FILE_WAVE_HEADER_SIZE));
    if (want > 0 && CoreFileRead(file, header.Data(), want, fileName, 0) != want)
        return false;
    header.Get(wh::SourceFileName, texts->source, sizeof texts->source);
    header.Get(wh::OriginalFileName, texts->original, sizeof texts->original);
    header.Get(wh::DataFile, texts->dataFile, sizeof texts->dataFile);
    return true;
}

// Opens the file and descends into its "KVOR" form; null when it is none.
HMMIO OpenProjectForm(const char* path, MMCKINFO* form) {
    if (!path || !*path)
        return nullptr;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return nullptr;
    *form = MMCKINFO{};
    // MMIO_FINDRIFF searches for a RIFF chunk with this form type. On success, form serves as the
    // parent for descending into the subchunks, and the caller owns the handle and has to close
    // it.
    form->fccType = CKID_KVOR;
    if (mmioDescend(file, form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
        CoreFileClose(file);
        return nullptr;
    }
    return file;
}

// -1 when the 16 stored bytes cannot be compared (short chunk, read failure, no checksum of the
// file), else 1 for a match and 0 for none.
int CompareChecksumChunk(HMMIO file, const MMCKINFO& chunk, const char* fileName, const char* checkedPath) {
    CFileChecksum sum;
    // Gives -1 when there is no path or the file's checksum cannot be computed. A chunk that is
    // not 16 bytes long, or that cannot be read in full, gives 0. The callers test for 1, so both
    // results count as no match.
    if (!checkedPath || !*checkedPath || sum.Compute(checkedPath, nullptr) != S_OK)
        return -1;
    if (chunk.cksize != 16)
        return 0;
    BYTE stored[16];
    if (CoreFileRead(file, stored, 16, fileName, 0) != 16)
        return 0;
    CFileChecksum other;
    other.FromBytes(stored);
    return sum.MatchesStored(other) ? 1 : 0;
}

// The program-wide parent of CFindAviProjectFilter.
std::atomic<int32_t> g_FilterUsers{0};
// Set by the first init and cleared by the release that brings g_FilterUsers back to 0. The
// pointer is borrowed, so the project has to outlive the filter's use.
ProjektInfo* g_FilterParent = nullptr;

// Accepts video wave projects whose pi_Periods equals the parent's. While no parent is set,
// nothing passes.
bool FilterAccepts(const ProjektInfo* project) {
    return project && g_FilterParent && project->pi_Type == PI_TYPE_WAVE && IsVideoWaveProjekt(project) &&
           project->pi_Periods == g_FilterParent->pi_Periods;
}

// ---- Remembered folders ---------------------------------------------------------------------

std::vector<CImportPathMemory::t_pathEntry> g_Remembered; // newest first

// Entries are told apart by the arrangement's address. Without this hook, a new project allocated
// at a freed address would inherit the folders of the old one.
void ForgetFreed(ProjektInfo* project) {
    CImportPathMemory::Forget(project);
}

} // namespace

// ---- CProjectFinder --------------------------------------------------------------------------

CProjectFinder::CProjectFinder(const char* path, const char* folderHint, const char* replacementPath,
                               const char* albumHint, const char* extraFolder) {
    // Null or overlong arguments become empty fields, and the searches treat an empty field as a
    // hint that was not given.
    CopyText(m_Fields.path, path);
    CopyText(m_Fields.folderHint, folderHint);
    CopyText(m_Fields.replacementPath, replacementPath);
    CopyText(m_Fields.albumHint, albumHint);
    CopyText(m_Fields.extraFolder, extraFolder);
}

CProjectFinder::CProjectFinder(const TFields& fields) : m_Fields(fields) {
    // A block read from elsewhere may lack its terminators.
    m_Fields.path[kMax - 1] = m_Fields.folderHint[kMax - 1] = m_Fields.replacementPath[kMax - 1] = '\0';
    m_Fields.albumHint[kMax - 1] = m_Fields.extraFolder[kMax - 1] = '\0';
}

CProjectFinder::CProjectFinder(const CProjectFileName& name)
    : CProjectFinder(name.GetPath(), "", "", "", "") {}

CProjectFinder::~CProjectFinder() = default;

TFinderLimits CProjectFinder::DefaultLimits() {
    return TFinderLimits{12, 200000, 20000};
}

// Applies to the whole process and to finders that already exist, because a finder keeps no copy
// of the limits.
void CProjectFinder::SetLimits(const TFinderLimits& limits) {
    g_Limits = limits;
}

TFinderLimits CProjectFinder::GetLimits() {
    return g_Limits;
}

bool CProjectFinder::CandidateExists(const char* path) {
    // A bare slash or backslash names no file. Folders are turned down as well, so a candidate has
    // to be something that can be opened as a file.
    if (!path || !*path || std::strcmp(path, "\\") == 0 || std::strcmp(path, "/") == 0)
        return false;
    if (IsDirectory(path))
        return false;
    return CoreFileExists(path);
}

// Runs the numbered steps in order and returns at the first existing candidate, so an earlier step
// wins when several copies exist. A failed search can still leave a path in out, which means the
// result has to be read from the return value, not from out.
HRESULT CProjectFinder::FindMissingFile(char* out, DWORD* options, ProjektInfo* arrangement) {
    if (!out)
        return E_POINTER;
    out[0] = '\0';
    const char* path = m_Fields.path;
    if (!*path)
        return E_FAIL;
    // options, when given, must point to two values. Null counts as no flags set, and then nothing
    // is reported back through it either.
    const DWORD options0 = options ? options[0] : 0, options1 = options ? options[1] : 0;
    // Just the folder part of the hint is used: a hint "/p/song.x" gives "/p/", so a hint that is
    // itself a folder must end with '/'. The extra folder below is passed on whole.
    const std::string hintFolder = FolderOf(m_Fields.folderHint);

    // 1-4: the hint folder, the extra folder, the export folder, the program folder.
    if (!hintFolder.empty() && TryBuilt(out, path, PFN_LOC_FOLDER, 0, 0, hintFolder.c_str()))
        return S_OK;
    if (*m_Fields.extraFolder && TryBuilt(out, path, PFN_LOC_FOLDER, 0, 0, m_Fields.extraFolder))
        return S_OK;
    if (TryBuilt(out, path, PFN_LOC_EXPORT, 0, 0, nullptr) ||
        TryBuilt(out, path, PFN_LOC_PROGRAM, 0, 0, nullptr))
        return S_OK;

    // 5: the same place on every other mounted drive whose free space can be read.
    const std::vector<std::string> drives = MountedDrives();
    const std::string ownRoot = RootOfPath(path, drives);
    if (!ownRoot.empty()) {
        // The part below the own root is appended to each other root. With the roots "/" and
        // "/mnt/usb/", a missing "/mnt/usb/a/x.wav" has the relative part "a/x.wav" and is tried
        // as "/a/x.wav".
        const std::string relative = std::string(path).substr(ownRoot.size());
        for (const std::string& root : drives) {
            if (root == ownRoot || GetDiskFreeBytesOfFolder((root + ".").c_str()) == -1)
                continue;
            if (Try(out, root + relative))
                return S_OK;
        }
    }

    // 6: the slide folder and two levels below it.
    {
        CProjectFileName name;
        char slides[kMax];
        // The built path is used as a starting point: its folder is where the walk begins and its
        // name is what the walk looks for.
        if (name.SetPath(path) && name.BuildPath(slides, nullptr, PFN_LOC_SLIDES, 0, 0, nullptr) &&
            SearchFolderTree(out, slides, 2) == S_OK)
            return S_OK;
    }

    // 7: extracting the audio again needs the media import's converter, which this build lacks:
    // the step finds nothing.
    if (options0 & PFO_REEXTRACT_AUDIO)
        TraceLog("%s(%ld) FindMissingFile WARNING no audio extraction for %s\n", __FILE__,
                 static_cast<int32_t>(__LINE__), path);

    // 8: the replacement path.
    if (!(options1 & PFO1_NO_REPLACEMENT) && *m_Fields.replacementPath &&
        Try(out, m_Fields.replacementPath)) {
        // Tells the caller that the file in out is the replacement path and not the .HDP that was
        // asked for.
        if (HasExtension(path, ".HDP") && options)
            options[0] |= PFO_FOUND_MEDIA_FOR_HDP;
        return S_OK;
    }

    // 9, 10.
    if (FindInRememberedFolders(out, arrangement) == S_OK)
        return S_OK;
    // The result is kept because it becomes the return value when no tree search is requested.
    const HRESULT parents = FindInParentFolders(out);
    if (parents == S_OK)
        return S_OK;

    // 11: the wave or Ogg file beside the hint for a missing wave project.
    if (HasExtension(path, ".HDP")) {
        // A replacement path of fewer than two characters does not count, and the missing file's
        // own name is used. With the hint folder "/p/" and "Clip.HDP", this tries "/p/Clip.WAV"
        // and then "/p/Clip.OGG".
        const std::string name =
            std::strlen(m_Fields.replacementPath) >= 2 ? NameOf(m_Fields.replacementPath) : NameOf(path);
        const std::string base = Join(hintFolder, name);
        if (Try(out, WithExtension(base, ".WAV")) || Try(out, WithExtension(base, ".OGG")))
            return S_OK;
    }

    // 12: the alternative HD folder.
    if (*GetAltHDDirectory() && TryBuilt(out, path, PFN_LOC_ALT_HD, 0, 0, nullptr))
        return S_OK;

    // 13.
    if ((HasExtension(path, ".VIS") || HasExtension(path, ".SYN")) && Try(out, path))
        return S_OK;

    // The tree walk can be slow, so it runs on request. Without it, out keeps the last candidate
    // written by the steps above, or receives the original path when none was written.
    if (!(options0 & PFO_TREE_SEARCH)) {
        if (!out[0])
            SetOut(out, path);
        return parents;
    }
    // 14: every folder below the file's own folder, within the limits.
    if (Try(out, path))
        return S_OK;
    // Passes no depth bound of its own, so the walk is held by g_Limits. The failed candidates it
    // leaves in out are then replaced by the original path.
    const HRESULT tree = SearchFolderTree(out, path, -1);
    if (tree != S_OK)
        SetOut(out, path);
    return tree;
}

// Tries the alternate import folder first, then the folders remembered for this arrangement,
// newest first, and at last the missing file's own folder as a base for the combinations.
HRESULT CProjectFinder::FindInRememberedFolders(char* out, ProjektInfo* arrangement) {
    const std::string name = NameOf(m_Fields.path);
    const char* alternate = GetAlternateImportDirectory();
    if (*alternate) {
        char hd[kMax] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_HD, arrangement, hd, static_cast<int>(sizeof hd), 0);
        // Trailing slashes and letter case are ignored, so "/Audio/" and "/audio" count as the
        // same folder. When the alternate folder equals the HD folder, it is not tried here.
        std::string a = alternate, h = hd;
        while (!a.empty() && a.back() == '/')
            a.pop_back();
        while (!h.empty() && h.back() == '/')
            h.pop_back();
        if (strcasecmp(a.c_str(), h.c_str()) != 0 &&
            TryBuilt(out, m_Fields.path, PFN_LOC_ALT_IMPORT, 0, 0, nullptr))
            return S_OK;
    }
    char folder[kMax];
    // index is a cursor that NextFolderOfArrangement moves past each hit, so the loop has no
    // increment of its own.
    for (int32_t index = 0;
         CImportPathMemory::NextFolderOfArrangement(folder, &index, arrangement) == S_OK;) {
        if (Try(out, Join(folder, name)) || SearchFolderCombinations(out, folder) == S_OK)
            return S_OK;
    }
    return SearchFolderCombinations(out, FolderOf(m_Fields.path).c_str());
}

// Appends ever longer tails of the replacement path's folder to baseFolder and looks there for the
// missing file's name. With base "/new/", replacement "/a/b/c/x.wav" and missing "clip.wav", it
// tries "/new/c/clip.wav", "/new/b/c/clip.wav" and "/new/a/b/c/clip.wav".
HRESULT CProjectFinder::SearchFolderCombinations(char* out, const char* baseFolder) {
    const std::vector<std::string> parts = Components(FolderOf(m_Fields.replacementPath));
    if (parts.empty() || !baseFolder || !*baseFolder)
        return E_FAIL;
    const std::string name = NameOf(m_Fields.path);
    std::string taken; // the components already cut off, in their order, each ending with '/'
    int steps = 0;
    for (auto it = parts.rbegin(); it != parts.rend() && steps < kMaxComponents; ++it, ++steps) {
        const std::string first = Join(baseFolder, *it);
        // When the first folder does not exist under the base, nothing below it can, so the file
        // check is spared. The component still joins taken, as a longer tail may exist.
        if (IsDir(first) && Try(out, first + "/" + taken + name))
            return S_OK;
        taken = *it + "/" + taken;
    }
    return E_FAIL;
}

// Rebuilds the tail of the missing path under the hint folder, one more parent at each step. For
// "/x/songs/take/a.wav" and the hint folder "/p/", it tries "/p/take/a.wav", "/p/songs/take/a.wav"
// and "/p/x/songs/take/a.wav". The name directly in "/p/" is not tried here; FindMissingFile does
// that in its first step.
HRESULT CProjectFinder::FindInParentFolders(char* out) {
    const std::string hint = FolderOf(m_Fields.folderHint);
    if (hint.empty())
        return PLR_NO_PROJECT;
    const std::vector<std::string> parts = Components(FolderOf(m_Fields.path));
    const std::string name = NameOf(m_Fields.path);
    // For a missing .WAV, each candidate is also tried as .OGG, after the .WAV in the same folder.
    const bool wave = HasExtension(m_Fields.path, ".WAV");
    std::string relative;
    int steps = 0;
    for (auto it = parts.rbegin(); it != parts.rend() && steps < kMaxComponents; ++it, ++steps) {
        relative = *it + "/" + relative;
        const std::string candidate = Join(hint, relative + name);
        if (Try(out, candidate) || (wave && Try(out, WithExtension(candidate, ".OGG"))))
            return S_OK;
    }
    return PLR_NO_PROJECT;
}

// path is both input and output: a buffer of kMax characters that is overwritten on success and
// left alone on failure. The own folder here is that of the finder's file, not that of path.
HRESULT CProjectFinder::FindInHintFolders(char* path) {
    // A separate buffer is needed because Try also writes candidates it rejects, while the later
    // steps still build from path.
    char out[kMax];
    const std::string name = NameOf(path);
    const std::string own = FolderOf(m_Fields.path);
    bool found =
        (!own.empty() && Try(out, Join(own, name))) || TryBuilt(out, path, PFN_LOC_HD, 0, 0, nullptr);
    if (!found && *m_Fields.folderHint) {
        const std::string hint = FolderOf(m_Fields.folderHint);
        found = !hint.empty() && TryBuilt(out, path, PFN_LOC_FOLDER, 0, 0, hint.c_str());
    }
    if (!found && *GetAlternateImportDirectory())
        found = TryBuilt(out, path, PFN_LOC_ALT_IMPORT, 0, 0, nullptr);
    if (!found)
        return PLR_NO_PROJECT;
    std::strcpy(path, out);
    return S_OK;
}

namespace {

// The folders the wave-project pattern search listed, kept while their stamps stay: a batch of
// media files from one folder lists it once. A folder that changed is listed again.
struct TListedName {
    std::string name;
    bool directory;
};
using TListedNames = std::shared_ptr<const std::vector<TListedName>>;
struct TFolderListing {
    std::string folder;
    TFileStamp stamp;
    TListedNames names;
};
// When this many listings are kept, adding another folder drops the one stored longest ago.
constexpr size_t kListedFolders = 8;
// Larger folders are listed for every search (their listings would hold too much memory).
constexpr size_t kMaxListedNames = 20000;
std::mutex g_ListingsLock;
std::vector<TFolderListing> g_Listings; // guarded by g_ListingsLock; the oldest first

// Every name of the folder (ending with '/') in the order the platform's search gives them.
TListedNames ListFolder(const std::string& folder) {
    // Any change from here on gives the folder a stamp later than this.
    const int64_t start = FileStampClockNs();
    // Taken before the names are read, so a change made during the listing belongs to a later
    // stamp than the one kept. A path that is no folder gives null.
    TFileStamp stamp;
    if (!ReadFileStamp(folder.c_str(), &stamp) || !stamp.isDirectory)
        return nullptr;
    {
        // The lock covers the lookup, and later the insertion, but not the disk access, so a slow
        // folder does not hold up other searches. The shared pointer keeps a listing alive for its
        // user even after it is dropped from g_Listings.
        std::lock_guard<std::mutex> lock(g_ListingsLock);
        for (const TFolderListing& l : g_Listings)
            if (l.folder == folder && l.stamp == stamp)
                return l.names;
    }
    auto names = std::make_shared<std::vector<TListedName>>();
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return nullptr;
    do
        names->push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    while (FindNextFileA(find, &data));
    FindClose(find);
    // Kept only when a change made while or after it was listed shows in the folder's stamp.
    if (!FileStampSettled(stamp, start) || names->size() > kMaxListedNames)
        return names;
    std::lock_guard<std::mutex> lock(g_ListingsLock);
    // Removes the outdated listing of this folder, or one that another thread stored meanwhile, so
    // that a folder has a single entry.
    std::erase_if(g_Listings, [&](const TFolderListing& l) { return l.folder == folder; });
    if (g_Listings.size() >= kListedFolders)
        g_Listings.erase(g_Listings.begin());
    g_Listings.push_back({folder, stamp, names});
    return names;
}

// The first file of the folder that matches the pattern ("Name_ext_*.HDP") and is a wave
// project of the media file.
bool FindMatchingWaveProject(char* out, const char* patternPath, const char* media) {
    const std::string folder = FolderOf(patternPath);
    const std::string pattern = NameOf(patternPath);
    // An empty folder is listed as "./", but the candidate is built from the original empty text,
    // so its path stays in the caller's form.
    const TListedNames names =
        pattern.empty() ? nullptr : ListFolder(folder.empty() ? std::string("./") : folder);
    if (!names)
        return false;
    for (const TListedName& n : *names) {
        if (n.directory || !win32::MatchFileNamePattern(pattern.c_str(), n.name.c_str()))
            continue;
        const std::string file = folder + n.name;
        // The name pattern is just a cheap filter; the decision comes from opening the project and
        // comparing it with the media file. When several projects match, the first in listing
        // order is taken.
        if (file.size() < kMax && CProjectFinder::MatchesWaveProject(file.c_str(), media)) {
            std::strcpy(out, file.c_str());
            return true;
        }
    }
    return false;
}

} // namespace

HRESULT CProjectFinder::FindHdProjectOfMedia(char* out, void*, DWORD searchFlags) {
    if (!out)
        return E_POINTER;
    out[0] = '\0';
    const char* media = m_Fields.path;
    if (!*media)
        return PLR_NO_PROJECT;
    // The order is the priority: a project at an earlier location wins over one at a later
    // location, whichever name form led to it.
    static const int kLocations[] = {PFN_LOC_OWN, PFN_LOC_HD, PFN_LOC_EXPORT};
    CProjectFileName name;
    if (!name.SetPath(media))
        return PLR_NO_PROJECT;
    char candidate[kMax];
    for (int location : kLocations) {
        // The exact names come before the pattern because they need no folder listing. For
        // "Clip.AVI", the first is "Clip_avi.HDP"; the pattern below is "Clip_avi_*.HDP". A file
        // that merely has the right name is not enough, as MatchesWaveProject has to accept it.
        if (!(searchFlags & FHP_SKIP_EXACT)) {
            if (name.BuildPath(candidate, nullptr, location, PFN_NAME_WITH_EXT, PFN_EXT_HDP, nullptr) &&
                MatchesWaveProject(candidate, media))
                return SetOut(out, candidate) ? S_OK : PLR_NO_PROJECT;
            if (name.BuildPath(candidate, nullptr, location, 0, PFN_EXT_HDP, nullptr) &&
                MatchesWaveProject(candidate, media))
                return SetOut(out, candidate) ? S_OK : PLR_NO_PROJECT;
        }
        if (!(searchFlags & FHP_SKIP_PATTERN) &&
            name.BuildPath(candidate, nullptr, location, PFN_NAME_PATTERN, PFN_EXT_HDP, nullptr) &&
            FindMatchingWaveProject(out, candidate, media))
            return S_OK;
    }
    return PLR_NO_PROJECT;
}

// The media path must equal the header's source or original path, ignoring case, and the stored
// checksums must agree where there are any. It opens the project and may compute checksums of
// whole media files, so callers put cheaper tests first.
bool CProjectFinder::MatchesWaveProject(const char* waveProjectPath, const char* mediaPath) {
    if (!mediaPath || !*mediaPath)
        return false;
    MMCKINFO form;
    HMMIO file = OpenProjectForm(waveProjectPath, &form);
    if (!file)
        return false;
    bool header = false, sourceMatch = false, direct = false;
    bool haveMcso = false, haveMcao = false;
    bool mcsoMatch = false, mcaoMatch = false;
    TWaveHeaderTexts texts;
    // Ends as soon as the three chunks are known, or when no subchunk is left. Of each kind, the
    // first chunk counts and repeats are skipped.
    while (!(header && haveMcso && haveMcao)) {
        MMCKINFO sub = {};
        if (mmioDescend(file, &sub, &form, 0) != MMSYSERR_NOERROR)
            break;
        if (sub.ckid == CKID_SHDP && !header) {
            if (!ReadHeaderChunk(file, sub, waveProjectPath, &texts))
                break;
            header = true;
            if (strcasecmp(texts.source, mediaPath) == 0) {
                sourceMatch = true;
            } else if (strcasecmp(texts.original, mediaPath) == 0) {
                // direct marks a media file that is the header's original and not its source. The
                // mcso comparison further down is then waived.
                direct = sourceMatch = true;
            }
        } else if (sub.ckid == CKID_mcao && !haveMcao) {
            haveMcao = true;
            // The path to check comes from the header, so this relies on the SHDP chunk standing
            // before it. While the original path is empty, the comparison cannot match.
            mcaoMatch = CompareChecksumChunk(file, sub, waveProjectPath, texts.original) == 1;
        } else if (sub.ckid == CKID_mcso && !haveMcso) {
            haveMcso = true;
            mcsoMatch = direct || CompareChecksumChunk(file, sub, waveProjectPath, mediaPath) == 1;
        }
        // Moves to the end of the chunk however much of it was read, which places the next descend
        // at the following chunk.
        if (mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
            break;
    }
    CoreFileClose(file);
    if (!header || !sourceMatch)
        return false;
    // Without checksums, the equal path decides. As soon as one is stored, mcso must be present
    // and match, and mcao must match if it is there: a project with a matching mcao but no mcso is
    // turned down.
    if (!haveMcso && !haveMcao)
        return true;
    return haveMcso && mcsoMatch && (!haveMcao || mcaoMatch);
}

// Reports where the media of the wave project is. S_OK means it exists at the stored path,
// PLR_FOUND_ELSEWHERE that a hint folder has it. Failing both, out names the header's source
// without a check that it exists: S_OK for a .WAV, PLR_SOURCE_NAMED for other types.
HRESULT CProjectFinder::CheckWaveProjectMedia(char* out, BOOL useSourceFile, char* secondOut) {
    if (!out)
        return E_POINTER;
    out[0] = '\0';
    if (secondOut)
        secondOut[0] = '\0';
    MMCKINFO form;
    HMMIO file = OpenProjectForm(m_Fields.path, &form);
    if (!file)
        return PLR_NO_PROJECT;
    TWaveHeaderTexts texts;
    bool header = false;
    for (;;) {
        MMCKINFO sub = {};
        if (mmioDescend(file, &sub, &form, 0) != MMSYSERR_NOERROR)
            break;
        if (sub.ckid == CKID_SHDP) {
            header = ReadHeaderChunk(file, sub, m_Fields.path, &texts);
            break;
        }
        if (mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
            break;
    }
    CoreFileClose(file);
    if (!header)
        return PLR_NO_PROJECT;

    // Holds the header's source, or else its original with the data file standing in when there is
    // no original. FindInHintFolders may replace the text with the place where it found the file.
    char media[kMax] = {};
    if (useSourceFile)
        std::strcpy(media, texts.source);
    else
        std::strcpy(media, texts.original[0] ? texts.original : texts.dataFile);
    HRESULT result = PLR_NO_PROJECT;
    if (media[0] && CandidateExists(media)) {
        std::strcpy(out, media);
        result = S_OK;
    } else if (media[0] && FindInHintFolders(media) == S_OK) {
        std::strcpy(out, media);
        result = PLR_FOUND_ELSEWHERE;
    } else if (texts.source[0]) {
        std::strcpy(out, texts.source);
        result = HasExtension(texts.source, ".WAV") ? S_OK : PLR_SOURCE_NAMED;
    }
    if (secondOut) {
        // secondOut receives the media path even when the file was not found. A new target name is
        // thus made up only when the header names neither an original nor a data file.
        if (media[0]) {
            std::strcpy(secondOut, media);
        } else if (result == PLR_SOURCE_NAMED) {
            // The wave rebuilt from the source goes into the HD folder under a free name: a
            // shared project never chooses where the program writes, nor what it overwrites.
            CProjectFileName source;
            char inHd[kMax];
            if (source.SetPath(texts.source) &&
                source.BuildPath(inHd, nullptr, PFN_LOC_HD, PFN_NAME_WITH_EXT, PFN_EXT_WAV, nullptr)) {
                // The name in the HD folder is taken, so a numbered one is looked for. If none of
                // the numbers is free, secondOut stays empty and the caller has no target to write
                // to.
                CProjectFileName target;
                if (!CoreFileExists(inHd))
                    std::strcpy(secondOut, inHd);
                else if (target.SetPath(inHd) && !target.FindFreeNumberedName(secondOut, 1))
                    secondOut[0] = '\0';
            }
        }
    }
    return result;
}

// Asks first for an open project registered under the media's name, then compares the header of
// each open wave project with the media path. out receives a pointer to the open project itself,
// not a copy.
HRESULT CProjectFinder::FindOpenWaveProjectForMedia(ProjektInfo** out, CFindAviProjectFilter* filter,
                                                    int32_t partCount, int32_t option) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const char* media = m_Fields.path;
    if (!*media)
        return PLR_NO_PROJECT;
    // A plain function pointer carries no filter object, which is why the parent that
    // FilterAccepts compares with is shared by the whole program.
    const ProjektTest test = filter ? &FilterAccepts : nullptr;
    const std::string folder = FolderOf(media), name = NameOf(media);
    if (ProjektInfo* p = FindProjektForFile(media, name.c_str(), folder.c_str(), FIND_DISK_WHEN_CDROM, test,
                                            partCount, option)) {
        *out = p;
        return S_OK;
    }
    if (!SampleBase)
        return PLR_NO_PROJECT;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p)) {
        // These tests use data in memory and run before MatchesWaveProject, which has to open a
        // file for each project left.
        if (p->pi_Type != PI_TYPE_WAVE || (filter && !filter->test(p)) ||
            !HasExtension(p->pi_FileName, ".HDP"))
            continue;
        const std::string file = Join(p->pi_DirName, p->pi_FileName);
        if (file.size() >= kMax || !MatchesWaveProject(file.c_str(), media))
            continue;
        CProjectFileName parts(file.c_str());
        // When the recording is split into several parts, the project with part number 1 stands
        // for the whole set, and matches on other parts are passed over.
        if (partCount <= 1 || parts.GetPartNumber() == 1) {
            *out = p;
            return S_OK;
        }
    }
    return PLR_NO_PROJECT;
}

HRESULT CProjectFinder::FindRecordedAudioOfDescription(char* out, char* recordedOut) {
    if (!out || !recordedOut)
        return E_POINTER;
    // Both outputs are emptied first and filled together at the end, so a failure leaves no half
    // result.
    out[0] = recordedOut[0] = '\0';
    MMCKINFO form;
    HMMIO file = OpenProjectForm(m_Fields.path, &form);
    if (!file)
        return PLR_NO_PROJECT;
    char recorded[kMax] = {};
    bool found = false;
    for (;;) {
        MMCKINFO sub = {};
        if (mmioDescend(file, &sub, &form, 0) != MMSYSERR_NOERROR)
            break;
        if (sub.ckid == mmioFOURCC('H', 'O', 'A', 'N')) {
            // The path field is 264 bytes; a path of 260 or more is no path of ours.
            char link[280] = {};
            // At most 264 bytes go into a zero-filled buffer of 280, so the text has a terminator
            // even when the stored field has none.
            const int32_t want = static_cast<int32_t>(std::min<uint32_t>(sub.cksize, 264));
            found = want > 0 && CoreFileRead(file, link, want, m_Fields.path, 0) == want &&
                    std::strlen(link) < kMax;
            if (found)
                std::strcpy(recorded, link);
            break;
        }
        if (mmioAscend(file, &sub, 0) != MMSYSERR_NOERROR)
            break;
    }
    CoreFileClose(file);
    if (!found || !recorded[0])
        return PLR_NO_PROJECT;
    // The wave project of the recording is the one found for its path, accepted by its header and
    // checksums.
    CProjectFinder recording(recorded, nullptr, nullptr, nullptr, nullptr);
    char hdp[kMax];
    if (recording.FindHdProjectOfMedia(hdp, nullptr, 0) != S_OK)
        return PLR_NO_PROJECT;
    std::strcpy(out, hdp);
    std::strcpy(recordedOut, recorded);
    return S_OK;
}

// ---- CImportPathMemory -----------------------------------------------------------------------

void CImportPathMemory::RememberImportFolder(const char* folder, const ProjektInfo* arrangement) {
    if (!folder || !*folder || std::strlen(folder) >= kMax)
        return;
    // The static initialiser runs once, at the first folder remembered, so the hook is registered
    // a single time however often this is called.
    static const bool hooked = AddProjektFreedHook(&ForgetFreed);
    (void)hooked;
    t_pathEntry entry{};
    std::strcpy(entry.folder, folder);
    entry.arrangement = arrangement;
    // New entries go to the front, which makes the searches try the latest import folder first. A
    // folder remembered twice is kept twice.
    g_Remembered.insert(g_Remembered.begin(), entry);
    SetAlternateImportDirectory(folder);
}

// Steps through the folders of one arrangement. The caller starts with *index at 0; a hit at entry
// 2 sets it to 3, and the end sets it to -1, with which a further call fails. The index is a
// position in the list, so remembering or forgetting a folder between two calls shifts what comes
// next. folder must hold kMax characters.
HRESULT CImportPathMemory::NextFolderOfArrangement(char* folder, int32_t* index,
                                                   const ProjektInfo* arrangement) {
    if (!folder || !index || *index < 0) {
        if (index)
            *index = -1;
        return E_FAIL;
    }
    for (size_t i = static_cast<size_t>(*index); i < g_Remembered.size(); ++i)
        if (g_Remembered[i].arrangement == arrangement) {
            std::strcpy(folder, g_Remembered[i].folder);
            *index = static_cast<int32_t>(i + 1);
            return S_OK;
        }
    *index = -1;
    return E_FAIL;
}

HRESULT CImportPathMemory::FirstFolderOfOtherArrangement(char* folder, const ProjektInfo* arrangement) {
    if (!folder)
        return E_FAIL;
    // Gives the newest folder that belongs to a different arrangement. folder stays untouched when
    // there is none.
    for (const t_pathEntry& e : g_Remembered)
        if (e.arrangement != arrangement) {
            std::strcpy(folder, e.folder);
            return S_OK;
        }
    return E_FAIL;
}

// Null forgets the folders of all arrangements, not just entries stored without one.
void CImportPathMemory::Forget(const ProjektInfo* arrangement) {
    std::erase_if(g_Remembered,
                  [&](const t_pathEntry& e) { return !arrangement || e.arrangement == arrangement; });
}

// ---- CFindAviProjectFilter -------------------------------------------------------------------

bool CFindAviProjectFilter::init(ProjektInfo* parent) {
    if (!parent) {
        TraceLog("%s(%ld) CFindAviProjectFilter::init FAILED: parent VIP NULL\n", __FILE__,
                 static_cast<int32_t>(__LINE__));
        return false;
    }
    if (g_FilterUsers.load() > 0) {
        TraceLog("%s(%ld) CFindAviProjectFilter::init ERROR: already intialised\n", __FILE__,
                 static_cast<int32_t>(__LINE__));
        // A second user may join with the same parent, or with one of equal pi_Periods, because
        // the filter compares no other value of the parent. The first parent stays in force for
        // both.
        if (g_FilterParent &&
            (parent == g_FilterParent || parent->pi_Periods == g_FilterParent->pi_Periods)) {
            ++g_FilterUsers;
            return true;
        }
        TraceLog(
            "%s(%ld) CFindAviProjectFilter::init FAILED: reinitialised with an incompatible parent VIP\n",
            __FILE__, static_cast<int32_t>(__LINE__));
        return false;
    }
    ++g_FilterUsers;
    g_FilterParent = parent;
    return true;
}

// The answer depends on the shared parent and not on this object, so all filter objects give the
// same result at a given time.
bool CFindAviProjectFilter::test(const ProjektInfo* project) const {
    return FilterAccepts(project);
}

void CFindAviProjectFilter::release() {
    // Calls beyond the count do nothing. After two successful inits, the first release leaves the
    // count at 1 and keeps the parent; the second clears it.
    if (g_FilterUsers.load() > 0 && --g_FilterUsers == 0)
        g_FilterParent = nullptr;
}

int32_t CFindAviProjectFilter::UseCount() {
    return g_FilterUsers.load();
}
