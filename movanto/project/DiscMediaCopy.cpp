// Copies of DVD titles and other media from optical and removable drives.
#include "project/DiscMediaCopy.h"

#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/LargeFileCopy.h"
#include "model/RequesterServices.h"
#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

const char* const kDvdCopyQuestion =
    "Le fichier suivant est probablement un extrait de film d'un DVD vidéo. Pour un transfert correct, le "
    "film "
    "doit être copié sur le disque dur. Si vous souhaitez importer le film sélectionné, cliquez sur « Copier "
    "le "
    "film ». Pour importer le contenu entier du disque, cliquez sur « Copier le disque entier ».";

namespace {

constexpr const char* kImagePrefix = "Image_";
constexpr const char* kFilmWord = "Film";

// Shared with callers through GetImportBatchRecord. ChooseFolder reads the remembered folder from
// it and stores a new one there.
ImportBatchRecord g_batch{}; // GUI thread only
// When set, CopyDvdTitle asks no scope question and joins the parts of a title into one .VOB file.
bool g_batchStyle = false;   // GUI thread only

struct PathParts {
    std::string folder; // with its separator
    std::string title;  // the name without extension
    std::string ext;    // with its dot
};

// Accepts both separators and looks for the dot in the name only, so a dot in a folder is no
// extension. D:\VIDEO_TS\VTS_01_1.VOB gives D:\VIDEO_TS\, VTS_01_1 and .VOB; put together, the
// parts are the path again.
PathParts Split(const std::string& path) {
    PathParts p;
    const size_t slash = path.find_last_of("/\\");
    p.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    p.title = dot == std::string::npos ? name : name.substr(0, dot);
    p.ext = dot == std::string::npos ? std::string() : name.substr(dot);
    return p;
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// True for folders as well as files.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Empty text stays empty and does not become the root folder; callers read it as cancelled or
// failed.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// A name made from a volume label: no character a file name cannot hold, no leading or
// trailing dots or spaces (a label of ".." names no folder above).
std::string CleanName(const std::string& text) {
    // RemoveInvalidFileNameChars works in place, hence the writable copy with its own terminator.
    std::vector<char> b(text.begin(), text.end());
    b.push_back('\0');
    RemoveInvalidFileNameChars(b.data());
    std::string s = b.data();
    while (!s.empty() && (s.front() == '.' || s.front() == ' '))
        s.erase(s.begin());
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The files matching the pattern (wildcards), sorted by name as the disc lists them.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd{};
    HANDLE h = FindFirstFileA((folder + pattern).c_str(), &fd);
    // A failed search and a search without matches both give an empty list.
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(folder + n);
    return paths;
}

// Tests a copy, because MakeVobPartName may rewrite its argument. With infoFile set the extension
// is not looked at, so callers check for .IFO themselves.
bool PassesPartTest(const std::string& path, bool infoFile) {
    char p[MAX_PATH];
    if (path.size() >= MAX_PATH)
        return false;
    std::snprintf(p, sizeof p, "%s", path.c_str());
    return MakeVobPartName(p, 0, 0, infoFile ? 1 : 0) == S_OK;
}

bool HasExtension(const std::string& path, const char* ext) {
    return strcasecmp(Split(path).ext.c_str(), ext) == 0;
}

bool ContainsNoCase(const std::string& text, const char* part) {
    std::string a = text, b = part;
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return std::toupper(c); });
    std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return std::toupper(c); });
    return a.find(b) != std::string::npos;
}

// The volume label of the drive holding the path.
bool VolumeLabel(const std::string& path, std::string* label) {
    char root[MAX_PATH] = {};
    if (!GetDriveRootOfPath(path.c_str(), root))
        return false;
    char name[MAX_PATH] = {};
    // An empty label still counts as success; the copy folder is then named just Image_.
    if (!GetVolumeInformationA(root, name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    *label = name;
    return true;
}

// "Copier le disque entier" 1, "Copier le film" 2, "Annuler" or closed 0.
int AskScope() {
    win32::Question q;
    q.kind = "Requester";
    q.caption = "Movanto";
    q.text = kDvdCopyQuestion;
    q.type = MB_ICONEXCLAMATION;
    q.buttons = {"Copier le disque entier", "Copier le film", "Annuler"};
    q.defaultAnswer = 3;
    const int answer = win32::Ask(q);
    return answer == 1 || answer == 2 ? answer : 0;
}

// The folder the copies go to: the remembered one, or the user's choice (empty: cancelled).
std::string ChooseFolder(const std::string& start, bool ask) {
    // The remembered folder needs the reuse flag as well, and that flag is not set in this
    // function. Together they take precedence over both start and ask.
    if (g_batch.ib_TargetFolder[0] && (g_batch.ib_Flags & IMPORT_BATCH_REUSE_FOLDER))
        return WithSeparator(g_batch.ib_TargetFolder);
    if (!ask)
        return start;
    CFolderChoice dialog(start.c_str(), 133, 0, GetMainFrameHwnd());
    if (dialog.DoModal() != IDOK)
        return std::string();
    // Only an import of several files remembers the choice.
    if (g_batch.ib_MultiFileImport)
        std::snprintf(g_batch.ib_TargetFolder, sizeof g_batch.ib_TargetFolder, "%s",
                      dialog.GetPath().c_str());
    return WithSeparator(dialog.GetPath());
}

// Proposes the source's name in the configured export folder. Empty text means there is no such
// folder, which both copy functions turn into E_FAIL.
std::string WorkingCopyPath(const char* fileName) {
    char folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, folder, sizeof folder, 0)) ||
        !folder[0])
        return std::string();
    const PathParts p = Split(fileName);
    return WithSeparator(folder) + p.title + p.ext;
}

// Refuses a path that is too long instead of cutting it. targetPath must hold MAX_PATH characters.
bool SetTarget(char* targetPath, const std::string& path) {
    if (path.size() >= MAX_PATH)
        return false;
    std::snprintf(targetPath, MAX_PATH, "%s", path.c_str());
    return true;
}

} // namespace

// Hands out the record itself, so a caller's changes apply to the next ChooseFolder.
ImportBatchRecord& GetImportBatchRecord() {
    return g_batch;
}

void SetDiscCopyBatchStyle(bool on) {
    g_batchStyle = on;
}

// Checks a name of the form VTS_02_3.VOB and rewrites it in place, in a buffer of MAX_PATH
// characters. next gives VTS_02_4.VOB, restart with next gives VTS_02_1.VOB, and restart with
// toInfoFile gives VTS_02_0.IFO. On failure the path is unchanged.
HRESULT MakeVobPartName(char* path, int next, int restart, int toInfoFile) {
    if (!path)
        return E_POINTER;
    const PathParts p = Split(path);
    const std::string& t = p.title;
    // The length test comes first because the fixed positions up to t[7] are read after it.
    if (t.size() != 8 || !Digit(t[7]) || strncasecmp(t.c_str(), "VTS_", 4) != 0)
        return E_FAIL;
    if (!toInfoFile && strncasecmp(p.ext.c_str(), ".VOB", 4) != 0)
        return E_FAIL;
    if (!Digit(t[4]) || !Digit(t[5]) || t[6] != '_')
        return E_FAIL;
    // Without flags the call is a pure test of the name.
    if (!next && !restart && !toInfoFile)
        return S_OK;
    int number = restart ? 0 : t[7] - '0';
    if (next)
        ++number;
    // After part 9 the number becomes 10 and the title has nine characters, so a further call
    // fails the length test. This bounds the loop over the parts in CopyDvdTitle.
    const std::string title = t.substr(0, 6) + "_" + std::to_string(number);
    const std::string rebuilt = p.folder + title + (toInfoFile ? std::string(".IFO") : p.ext);
    if (rebuilt.size() >= MAX_PATH)
        return E_FAIL;
    std::snprintf(path, MAX_PATH, "%s", rebuilt.c_str());
    return S_OK;
}

// Looks only at the length and the last character. Part 0, as in VTS_01_0.VOB, gives 0 just like a
// name that does not fit.
int32_t GetVobPartNumber(const char* path) {
    if (!path)
        return 0;
    const std::string t = Split(path).title;
    if (t.size() != 8)
        return 0;
    return t[7] >= '1' && t[7] <= '9' ? t[7] - '0' : 0;
}

// The result 0 hands the file back to the caller, which may copy it another way; 1 means the title
// was dealt with here, and copied tells whether that worked. targetPath is read first, for the
// folder to propose, and holds the file to open after success.
int32_t CopyDvdTitle(const char* sourcePath, char* targetPath, int32_t* copied) {
    if (copied)
        *copied = 0;
    if (!sourcePath || !targetPath || std::strlen(sourcePath) >= MAX_PATH)
        return 0;
    char first[MAX_PATH];
    std::snprintf(first, sizeof first, "%s", sourcePath);
    // Restart and next together lead to part 1, whichever part was picked: VTS_01_3.VOB becomes
    // VTS_01_1.VOB.
    if (MakeVobPartName(first, 1, 1, 0) != S_OK)
        return 0;
    const PathParts source = Split(first);
    const std::string loadName = source.title + source.ext;
    // Parts 1..n without a gap, the information file, and two files at least.
    uint32_t mask = 0;
    int32_t files = 0;
    bool info = false;
    for (const std::string& f : FindFiles(source.folder, source.title.substr(0, 6) + "_?.???")) {
        if (HasExtension(f, ".VOB")) {
            const int32_t part = GetVobPartNumber(f.c_str());
            if (part >= 1 && part <= 9) {
                // Part n sets bit n - 1, so parts 1 to 3 give binary 111.
                mask |= 1u << (part - 1);
                ++files;
            }
        } else if (HasExtension(f, ".IFO")) {
            info = true;
            ++files;
        }
    }
    // Adding 1 to an unbroken run of low bits clears them all: 7 & 8 is 0. Parts 1 and 3 give 5 &
    // 6 = 4, and a set without part 1 fails in the same way.
    if (mask == 0 || (mask & (mask + 1)) != 0 || !info || files < 2)
        return 0;
    std::string label;
    if (!VolumeLabel(first, &label))
        return 0;
    const std::string cleanLabel = CleanName(label);
    const std::string imageName = CleanName(kImagePrefix + label);
    const bool batch = g_batchStyle;
    bool wholeDisc = false;
    if (!batch) {
        const int scope = AskScope();
        if (scope == 0)
            return 0;
        wholeDisc = scope == 1;
    }
    std::vector<std::string> list;
    if (wholeDisc) {
        for (const std::string& f : FindFiles(source.folder, "VTS_??_?.???"))
            if ((PassesPartTest(f, false) || (PassesPartTest(f, true) && HasExtension(f, ".IFO")) ||
                 ContainsNoCase(f, ".BUP")) &&
                Exists(f))
                list.push_back(f);
        for (const std::string& f : FindFiles(source.folder, "VIDEO_TS.???"))
            if (ContainsNoCase(f, "VIDEO_TS") && (ContainsNoCase(f, "IFO") || ContainsNoCase(f, ".BUP")) &&
                Exists(f))
                list.push_back(f);
    } else {
        char part[MAX_PATH];
        std::snprintf(part, sizeof part, "%s", first);
        // Collects the parts in rising order up to the first missing number. The joined file below
        // depends on this order.
        while (Exists(part)) {
            list.emplace_back(part);
            if (MakeVobPartName(part, 1, 0, 0) != S_OK)
                break;
        }
        char ifo[MAX_PATH];
        std::snprintf(ifo, sizeof ifo, "%s", first);
        // The information file carries number 0, so the count is restarted without next.
        if (MakeVobPartName(ifo, 0, 1, 1) == S_OK && Exists(ifo))
            list.emplace_back(ifo);
    }
    const std::string chosen = ChooseFolder(Split(targetPath).folder, true);
    if (chosen.empty())
        return 0;
    std::string target = chosen + imageName;
    // Batch imports share the existing folder, so that several titles can gather in it. Otherwise
    // an existing Image_LABEL leads to Image_LABEL01 and so on up to 99, and then the copy is
    // given up.
    if (IsFolder(target) && !batch) {
        // A copy never goes into an earlier one: the next free number, created below.
        std::string numbered;
        for (int n = 1; n <= 99 && numbered.empty(); ++n) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "%02d", n);
            if (!Exists(target + suffix))
                numbered = target + suffix;
        }
        if (numbered.empty())
            return 0;
        target = numbered;
    }
    target = WithSeparator(target);
    if (target.size() >= MAX_PATH || IsCdRomPath(chosen.c_str()))
        return 0;
    // CreateDirectoryA makes one level only, so the chosen folder must exist already. Its result
    // is not read; the folder test after it decides.
    if (!IsFolder(target))
        CreateDirectoryA(target.c_str(), nullptr);
    if (!IsFolder(target))
        return 0;
    int64_t bytes = 0;
    for (const std::string& f : list) {
        const int64_t size = CoreFileGetSize64(f.c_str());
        // A size that could not be read counts as 0, so it does not lower the sum.
        bytes += size > 0 ? size : 0;
    }
    // From here on failures return 1 with copied still 0, so CopyFromOpticalDrive reports an error
    // and does not go on to its file dialog.
    if (!EnsureDiskSpace(target.c_str(), bytes))
        return 1;
    if (batch) {
        const PathParts any = Split(first);
        // The two digits of the title set: VTS_02_1 gives 2 and a name such as LABEL Film 02.VOB.
        const int title = std::atoi(any.title.substr(4, 2).c_str());
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%s %s %02d.VOB", cleanLabel.c_str(), kFilmWord, title);
        const std::string joined = target + CleanName(name);
        if (joined.size() >= MAX_PATH)
            return 1;
        // A joined file that is already there counts as the finished copy, so picking another part
        // of the same title copies nothing again. For the same reason a failed join must not leave
        // its file behind.
        if (Exists(joined)) {
            SetTarget(targetPath, joined);
            if (copied)
                *copied = 1;
            return 1;
        }
        for (const std::string& f : list) {
            int t = 0, part = 0;
            const PathParts fp = Split(f);
            // Leaves out the information file and part 0; the remaining parts are appended one
            // after another.
            if (!HasExtension(f, ".VOB") || std::sscanf(fp.title.c_str(), "VTS_%d_%d", &t, &part) != 2 ||
                t == 0 || part == 0)
                continue;
            if (!CopyLargeFile(joined.c_str(), f.c_str(), CLF_ESCAPE_CANCELS | CLF_APPEND, 0)) {
                DeleteFileA(joined.c_str()); // half a title is no title
                return 1;
            }
        }
        SetTarget(targetPath, joined);
    } else {
        for (const std::string& f : list) {
            const PathParts fp = Split(f);
            // When a copy fails or is cancelled, the files copied before it stay in the new
            // folder.
            if (!CopyLargeFile((target + fp.title + fp.ext).c_str(), f.c_str(), CLF_ESCAPE_CANCELS, 0))
                return 1;
        }
        SetTarget(targetPath, target + loadName);
    }
    if (copied)
        *copied = 1;
    return 1;
}

HRESULT CopyFromOpticalDrive(const char* fileName, char* targetPath) {
    if (!fileName || !targetPath)
        return E_POINTER;
    const std::string working = WorkingCopyPath(fileName);
    // Must come before CopyDvdTitle, which takes the proposed folder from targetPath.
    if (working.empty() || !SetTarget(targetPath, working))
        return E_FAIL;
    int32_t copied = 0;
    if (CopyDvdTitle(fileName, targetPath, &copied))
        return copied ? S_OK : E_FAIL;
    // Any other file: the user names the copy.
    const PathParts p = Split(working);
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {}, chosen[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s", p.folder.c_str());
    std::snprintf(name, sizeof name, "%s%s", p.title.c_str(), p.ext.c_str());
    // Cancelling gives E_ABORT, which callers can tell from a failed copy. targetPath then still
    // holds the proposed path.
    if (!RunFileDialogID(chosen, 1518, folder, name, 1518, 0))
        return E_ABORT;
    if (IsFolder(chosen) || IsCdRomPath(chosen))
        return E_FAIL; // a folder is no copy of the file, and a CD-ROM takes none
    SetTarget(targetPath, chosen);
    // A file that already exists under the chosen name is used as it is, without copying.
    // targetPath is set before this, so it names the file even when the copy fails, and only the
    // result tells success.
    if (Exists(chosen) || CopyLargeFile(chosen, fileName, CLF_ESCAPE_CANCELS, 0))
        return S_OK;
    return E_FAIL;
}

HRESULT CopyFromRemovableDrive(const char* fileName, char* targetPath, DWORD options) {
    if (!fileName || !targetPath)
        return E_POINTER;
    const std::string working = WorkingCopyPath(fileName);
    if (working.empty() || !SetTarget(targetPath, working))
        return E_FAIL;
    const PathParts p = Split(working);
    // With the reuse option there is no dialog: the remembered folder is taken if the batch record
    // allows it, else the export folder.
    const std::string folder = ChooseFolder(p.folder, !(options & IMPORT_BATCH_REUSE_FOLDER));
    if (folder.empty())
        return E_FAIL;
    const PathParts source = Split(fileName);
    const std::string target = folder + CleanName(source.title + source.ext);
    if (target.size() >= MAX_PATH || IsCdRomPath(folder.c_str()))
        return E_FAIL;
    // A failure here is not tested; it shows when the copy into the folder fails.
    if (!IsFolder(folder))
        CreateDirectoryA(folder.c_str(), nullptr);
    SetTarget(targetPath, target);
    // Unlike the optical drive case, an existing target is not accepted as the copy: CopyLargeFile
    // is called in any case.
    return CopyLargeFile(target.c_str(), fileName, CLF_ESCAPE_CANCELS, 0) ? S_OK : E_FAIL;
}
