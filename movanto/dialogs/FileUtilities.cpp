/*
 * Builds, tests and rewrites file paths: names for soundtracks and video copies, companion files
 * of a media file, the last export file, shortened display paths and content shortcuts. The two
 * path choosers share one flow: a proposal is made from the incoming name, a disc name or a tag of
 * file time and size, then the file box and an overwrite question settle it. Their caller's buffer
 * is both input and output, holds MAX_PATH characters, and is written only once the result is
 * final. Results that would not fit such a buffer are refused rather than cut, because a cut path
 * would name a different file.
 */
#include "dialogs/FileUtilities.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/ProgramPaths.h"
#include "core/ShellLinks.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "RuViCore/CoreFile.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/records/ProjektInfo.h"
#include "project/FileInspection.h"
#include "project/ProjectLookup.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The folder is removed before the dot is searched, so a dot in a folder name cannot cut the
// result. Only the last extension goes: "/a.b/clip.x.mpg" gives "clip.x". Null gives an empty
// string.
std::string NameWithoutFolderAndExtension(const char* path) {
    std::string s = path ? path : "";
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos)
        s = s.substr(slash + 1);
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos)
        s.resize(dot);
    return s;
}

// A dot before the last separator belongs to a folder, so "/a.b/clip" with ".HDP" becomes
// "/a.b/clip.HDP". The extension must bring its own dot.
std::string WithExtension(const std::string& path, const char* extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                           ? path
                           : path.substr(0, dot);
    return stem + extension;
}

bool Exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES;
}

bool OnOpticalDrive(const char* path) {
    char root[MAX_PATH];
    std::snprintf(root, sizeof root, "%s", path);
    return GetDriveTypeA(root) == DRIVE_CDROM;
}

// Characters a file name may not hold.
std::string CleanName(const std::string& name) {
    std::string out;
    // The cast to unsigned char matters: where char is signed, accented bytes above 127 would
    // count as negative and be dropped along with the control characters.
    for (char c : name)
        if (!std::strchr("\\/:*?\"<>|", c) && static_cast<unsigned char>(c) >= 32)
            out += c;
    return out;
}

} // namespace

// Exactly two fields must be read. "VTS_01_2.VOB" gives title set 1 and part 2, while
// "VTS_01_2_123412AB", a name that already carries a tag from FormatFileTag, reads a third field
// and is rejected, so it is not tagged again. The outputs may be null and stay untouched when the
// result is 0.
int IsDvdTitleSetName(const char* path, int32_t* titleSet, int32_t* part) {
    std::string name = NameWithoutFolderAndExtension(path);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    long set = 0, number = 0;
    unsigned long third = 0;
    const int read = std::sscanf(name.c_str(), "vts_%02ld_%ld_%08lX", &set, &number, &third);
    if (read != 2)
        return 0;
    if (titleSet)
        *titleSet = int32_t(set);
    if (part)
        *part = int32_t(number);
    return 1;
}

// Writes "_" and eight hex digits, so out needs 10 characters including the terminator. A null
// path or a file that cannot be queried leaves it empty, and callers then append nothing.
void FormatFileTag(char* out, const char* path) {
    if (!out)
        return;
    out[0] = '\0';
    if (!path)
        return;
    struct statx sx {};
    if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &sx) != 0)
        return;
    // The creation time is used when the file system reports it, otherwise the modification time.
    // Only the low 16 bits of the seconds count, and the size is taken in units of 256 bytes:
    // seconds ending in 0x1234 and a size of 0x12AB00 give "_123412AB".
    const int64_t seconds = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    std::snprintf(out, 10, "_%04X%04X", unsigned(seconds & 0xFFFF), unsigned((sx.stx_size >> 8) & 0xFFFF));
}

CString GetProjectPathString(const ProjektInfo* project) {
    if (!project)
        return CString();
    std::string folder = project->pi_DirName;
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += '/';
    return CString((folder + project->pi_FileName).c_str());
}

// Beyond the comparison without case, two paths on optical drives match when they differ only in
// their first character, the drive letter, so a disc moved from D: to E: is still recognised. The
// tests for empty names protect the step past that character.
bool SameFileName(const char* name, const char* other) {
    if (!name || !other)
        return false;
    if (CString(name).CompareNoCase(other) == 0)
        return true;
    return *name && *other && OnOpticalDrive(name) && OnOpticalDrive(other) &&
           CString(name + 1).CompareNoCase(other + 1) == 0;
}

// The result tells only whether the media file itself was deleted. Companions are handled even
// when it was already gone or could not be removed.
bool DeleteMediaFileAndCompanions(const char* path) {
    if (!path || !*path)
        return false;
    const std::string media = path;
    const bool deleted = Exists(media) && DeleteFileA(path);
    // ".WAV" must come before ".HDP": the decision about the wave file reads the ".HDP" file,
    // which a later pass deletes. In the opposite order no wave file would ever qualify.
    for (const char* extension : {".WAV", ".AVD", ".HDP", ".H0"}) {
        const std::string side = WithExtension(media, extension);
        // When the media file is itself one of these types, its own path comes up again here and
        // must not be treated as a companion.
        if (side == media || !Exists(side))
            continue;
        if (std::strcmp(extension, ".WAV") == 0) {
            // A wave file of the same name may be the user's own recording: it goes only when the
            // wave project beside it was made from this media file.
            const std::string hdp = WithExtension(media, ".HDP");
            HMMIO file = mmioOpenA(const_cast<char*>(hdp.c_str()), nullptr, MMIO_READ);
            char source[MAX_PATH] = "";
            const bool recorded = file && ReadHdpSourceInfo(hdp.c_str(), file, source, nullptr) &&
                                  CString(source).CompareNoCase(path) == 0;
            if (file)
                mmioClose(file, 0);
            // A missing or unreadable ".HDP" file, or one naming another source, keeps the wave
            // file.
            if (!recorded)
                continue;
        }
        DeleteFileA(side.c_str());
    }
    return deleted;
}

void AppendBackslash(CString& path) {
    if (!path.IsEmpty() && !IsSeparator(path[path.GetLength() - 1]))
        path += '/';
}

// Rewrites path in place, and leaves it unchanged on E_FAIL. An extension that already matches,
// ignoring case, returns S_OK without a change; the leading dot of the argument is optional.
HRESULT ChangeExtensionKeepOld(char* path, int bufferSize, const char* extension) {
    if (!path || !*path || !extension || !*extension || std::strlen(extension) > 256 || bufferSize <= 0)
        return E_FAIL;
    std::string newExtension = extension[0] == '.' ? extension : std::string(".") + extension;
    if (newExtension.size() > 255)
        newExtension.resize(255);
    const std::string whole = path;
    const size_t slash = whole.find_last_of("/\\");
    const size_t dot = whole.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string oldExtension = hasExtension ? whole.substr(dot) : std::string();
    const std::string stem = hasExtension ? whole.substr(0, dot) : whole;
    if (CString(oldExtension.c_str()).CompareNoCase(newExtension.c_str()) == 0)
        return S_OK;
    std::string result;
    // The new extension is appended while there is room, and replaces the old one only when space
    // is short. "clip.mpg" with "wav" needs a buffer above 8 + 4 + 4 = 16 characters to become
    // "clip.mpg.wav"; with 14 it becomes "clip.wav".
    if (size_t(bufferSize) > whole.size() + newExtension.size() + 4)
        result = whole + newExtension; // the old extension stays part of the name
    else
        result = stem + newExtension;
    if (result.size() + 1 > size_t(bufferSize))
        return E_FAIL; // never a cut path
    std::memcpy(path, result.c_str(), result.size() + 1);
    return S_OK;
}

// Looks for a display name in "translation.ini" beside the item, in the section called after the
// item, under the key "name". The item's own cleaned name is the fallback, and the direct answer
// for an item that does not exist.
CString GetTranslatedName(const char* path) {
    if (!path)
        return CString();
    std::string item = path;
    // A trailing separator would leave an empty name after the split. The size test keeps a lone
    // root separator.
    while (item.size() > 1 && IsSeparator(item.back()))
        item.pop_back();
    const size_t slash = item.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : item.substr(0, slash + 1);
    const std::string name = CleanName(slash == std::string::npos ? item : item.substr(slash + 1));
    if (!Exists(item))
        return CString(name.c_str());
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(name.c_str(), "name", name.c_str(), value, sizeof value,
                             (folder + "translation.ini").c_str());
    return CString(value);
}

// The key depends on the program's version information; without a company or internal name there
// is no key, and key is left as it was.
bool GetExportConfiguratorKey(CString& key) {
    const CString company = GetVersionInfoString("CompanyName");
    const CString internal = GetVersionInfoString("InternalName");
    if (company.IsEmpty() || internal.IsEmpty())
        return false;
    key = "Software\\" + company + "\\" + internal + "\\ExportConfigurator";
    return true;
}

// Gives the stored export path, or "export.wav" in the configured export folder when there is no
// key, no value, a value of another type or an empty one.
void ReadExportLastFile(CString& path) {
    path.Empty();
    CString keyPath;
    if (GetExportConfiguratorKey(keyPath)) {
        HKEY key = nullptr;
        // Opening with create means that a first read already makes the key.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            char value[MAX_PATH + 1] = "";
            DWORD size = MAX_PATH;
            DWORD type = 0;
            if (RegQueryValueExA(key, "LastFile", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ) {
                // A registry string may be stored without its terminator. At most MAX_PATH bytes
                // are requested into a buffer one longer, so this index stays inside it even for a
                // full value.
                value[std::min<DWORD>(size, MAX_PATH)] = '\0';
                path = value;
            }
            RegCloseKey(key);
        }
    }
    if (path.IsEmpty()) {
        CString folder;
        GetConfiguredDirectoryStr(CONFIGURED_DIR_EXPORT, nullptr, folder, 0);
        AppendBackslash(folder);
        path = folder + "export.wav";
    }
}

// Storing an empty path in effect resets the choice, since ReadExportLastFile then falls back to
// its default.
bool WriteExportLastFile(const char* path) {
    CString keyPath;
    if (!path || !GetExportConfiguratorKey(keyPath))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The stored length includes the terminator, as REG_SZ expects.
    const bool ok = RegSetValueExA(key, "LastFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                                   DWORD(std::strlen(path) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Replaces a growing middle part of the path by "..." until the text plus margin fits width. The
// last component is never shortened, so the result can still be too wide, and a path with fewer
// than two separators keeps its text. A trailing separator is dropped even when everything fits.
void ShortenPathToWidth(HDC dc, HFONT font, int width, CString& path, int margin) {
    if (!dc)
        return;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    std::string text = static_cast<const char*>(path);
    if (!text.empty() && IsSeparator(text.back()))
        text.pop_back();
    auto fits = [&](const std::string& t) {
        SIZE size{};
        GetTextExtentPoint32A(dc, t.c_str(), int(t.size()), &size);
        return size.cx + margin <= width;
    };
    if (!fits(text)) {
        std::vector<size_t> separators;
        for (size_t i = 0; i < text.size(); ++i)
            if (IsSeparator(text[i]))
                separators.push_back(i);
        const size_t n = separators.size();
        std::string candidate = text;
        // i is how many separators the gap spans, and c centres it. For "/a/bb/cc/d.wav" with four
        // separators, i = 1 gives "/a/.../cc/d.wav", i = 2 gives "/a/.../d.wav" and i = 3 gives
        // "/.../d.wav". Each candidate is cut from the full text, not from the previous candidate.
        for (size_t i = 1; i < n; ++i) {
            const size_t c = (n - i) / 2;
            if (c + i >= n)
                break;
            candidate = text.substr(0, separators[c] + 1) + "..." + text.substr(separators[c + i]);
            if (fits(candidate))
                break;
        }
        text = candidate;
    }
    path = text.c_str();
    // The device context belongs to the caller, so its former font is put back.
    if (old)
        SelectObject(dc, old);
}

void ShortenPathForWindow(HWND window, CString& path, int margin) {
    if (!window || !IsWindow(window))
        return;
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    if (!dc)
        return;
    // A window that uses the system font answers null here; the text is then measured with the
    // font already selected in the device context.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    ShortenPathToWidth(dc, font, client.right - client.left, path, margin);
    ReleaseDC(window, dc);
}

// path must be a buffer of MAX_PATH characters whatever its text length, because the result can be
// longer than the input: "/a/b/c" may become "/a/.../c".
void ShortenPathForWindowText(HWND window, char* path, int margin) {
    if (!path)
        return;
    CString text(path);
    ShortenPathForWindow(window, text, margin);
    std::snprintf(path, MAX_PATH, "%s", text.GetString());
}

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The string resource itself is the format, so its text may use one "%s" for value and no other
// argument. Null is printed as an empty string.
std::string Formatted(UINT textId, const char* value) {
    char text[MAX_PATH * 2 + 512] = {};
    std::snprintf(text, sizeof text, LoadResString(textId), value ? value : "");
    return text;
}

std::string FileTagOf(const char* path) {
    char tag[32] = {};
    FormatFileTag(tag, path);
    return tag;
}

// A disc's name as a file name: characters a name may not hold removed, no "..", no leading dots
// or blanks (the name comes from the disc, not from the user).
std::string CleanDiscName(const std::string& name) {
    std::string out = CleanName(name);
    for (size_t at; (at = out.find("..")) != std::string::npos;)
        out.erase(at, 2);
    // Pairs of dots are gone by now, but single dots and blanks may still lead: ". ..Film" has
    // become ". Film" and ends as "Film". A name of nothing but dots and blanks gives an empty
    // string, which makes the caller try its next source for a name.
    const size_t first = out.find_first_not_of(". ");
    return first == std::string::npos ? std::string() : out.substr(first);
}

// The folder of the disc the file lies on: the one holding its "VIDEO_TS" folder, else the root
// of its volume.
std::string DiscFolderOf(const std::string& source) {
    std::string folder = FolderOf(source);
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    // Climbs from the innermost folder: "/media/disc/VIDEO_TS/VTS_01_1.VOB" gives "/media/disc/".
    // The comparison ignores case.
    for (std::string f = folder; !f.empty();) {
        const size_t slash = f.find_last_of("/\\");
        if (strcasecmp(f.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), "VIDEO_TS") == 0)
            return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
        if (slash == std::string::npos || slash == 0)
            break;
        f.resize(slash);
    }
    struct stat start{};
    if (folder.empty() || stat(folder.c_str(), &start) != 0)
        return {};
    std::string root = folder;
    // Without such a folder, the climb goes on as long as the parent lies on the same device; the
    // last folder with the same device number is the mount point. The result ends in a separator
    // so that callers can append a file name directly.
    while (root.size() > 1) {
        const size_t slash = root.find_last_of('/');
        const std::string parent = slash == 0 ? std::string("/") : root.substr(0, slash);
        struct stat st{};
        if (slash == std::string::npos || stat(parent.c_str(), &st) != 0 || st.st_dev != start.st_dev)
            break;
        root = parent;
    }
    return root.back() == '/' ? root : root + "/";
}

// The file box for a name in a folder, answered again while the user keeps choosing "Annuler"
// for existing files; "Écraser" deletes the file. Empty when cancelled.
std::string ChooseWithOverwriteQuestion(UINT titleId, UINT filterId, const std::string& folder,
                                        const std::string& name, UINT questionId, const char* extension,
                                        bool needsSideFile) {
    char chosen[MAX_PATH] = {}, folderBuffer[MAX_PATH] = {}, nameBuffer[MAX_PATH] = {};
    std::snprintf(folderBuffer, sizeof folderBuffer, "%s", folder.c_str());
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", name.c_str());
    // The folder and name buffers live outside the loop and are refilled by the box, so a repeated
    // round starts from the user's last choice, not from the first proposal.
    for (;;) {
        if (!RunFileDialogBox(chosen, titleId, folderBuffer, nameBuffer, filterId, 0) || !chosen[0])
            return {};
        std::string path = chosen;
        if (extension)
            path = WithExtension(path, extension);
        // The box limits its own path, but replacing the extension can lengthen it again, so the
        // length is checked once more.
        if (path.size() >= MAX_PATH)
            return {};
        // With needsSideFile, an existing file counts as a conflict only when an ".HDP" file lies
        // beside it.
        const bool exists = Exists(path) && (!needsSideFile || Exists(WithExtension(path, ".HDP")));
        if (!exists)
            return path;
        const int answer = AskThreeWay(Formatted(questionId, path.c_str()).c_str(), 2719, 1583, 1643, MB_ICONEXCLAMATION);
        if (answer == 2)
            continue; // "Annuler": choose again
        // Any answer other than 2 and 5 returns the path with the existing file still in place.
        if (answer == 5)
            CoreFileDelete(path.c_str(), 1);
        return path;
    }
}

} // namespace

// Turns the path of a video into a proposed soundtrack path without an extension, and returns 1
// with it in path. With ask off, the proposal is taken without testing whether such a file exists.
// On 0, path is unchanged.
int ChooseOriginalSoundtrackPath(char* path, const char* sourceVideo, BOOL ask, BOOL forceTag) {
    if (!path)
        return 0;
    std::string name = NameWithoutFolderAndExtension(path);
    // Title set names such as "VTS_01_1" repeat from disc to disc, so the tag of the source keeps
    // their soundtracks apart. forceTag has to be exactly 1 to tag other names.
    if (IsDvdTitleSetName(path, nullptr, nullptr) || forceTag == 1)
        name += FileTagOf(sourceVideo);
    std::string folder = FolderOf(path);
    if (folder.empty()) {
        char hd[MAX_PATH] = {};
        // A path without a folder goes to the configured folder; if that cannot be obtained, the
        // result is the bare name.
        if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd, MAX_PATH, 0) == S_OK)
            folder = hd;
        if (!folder.empty() && !IsSeparator(folder.back()))
            folder += '/';
    }
    std::string result = folder + name;
    if (ask) {
        const std::string question = Formatted(3921, sourceVideo);
        // The first button, "Automatique", keeps the proposal.
        if (AskQuestion(question.c_str(), 3923, 3922, MB_ICONEXCLAMATION) != 1) {
            result = ChooseWithOverwriteQuestion(3920, 1518, folder, name, 3924, nullptr, true);
            if (result.empty())
                return 0;
        }
    }
    if (result.size() >= MAX_PATH)
        return 0; // refused, never cut
    std::snprintf(path, MAX_PATH, "%s", result.c_str());
    return 1;
}

// Asks only for title set names; any other path returns 1 unchanged and without a box. On 0, path
// is unchanged.
int ChooseVideoCopyPath(char* path, const char* source) {
    if (!path)
        return 0;
    int32_t titleSet = 0, part = 0;
    if (!IsDvdTitleSetName(path, &titleSet, &part))
        return 1;
    const std::string src = source ? source : "";
    std::string base;
    const std::string disc = DiscFolderOf(src);
    if (!disc.empty()) {
        const std::string content = disc + "Content.plv";
        if (Exists(content)) {
            char value[MAX_PATH] = {};
            GetPrivateProfileStringA("DISK", "Name", "", value, sizeof value, content.c_str());
            base = CleanDiscName(value);
        }
        // The disc's own content file has priority. The volume label is asked for only when that
        // file is missing or its name is empty after cleaning.
        if (base.empty()) {
            char label[MAX_PATH + 1] = {};
            if (GetVolumeInformationA(disc.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
                base = CleanDiscName(label);
        }
    }
    std::string proposal;
    if (!base.empty()) {
        char text[MAX_PATH] = {};
        // A disc named "FILM" with title set 1 and part 2 gives the proposal "FILM_01_2". Without
        // a usable disc name, the original name with the tag of the source takes its place.
        std::snprintf(text, sizeof text, "%s_%02d_%d", base.c_str(), int(titleSet), int(part));
        proposal = text;
    } else {
        proposal = NameWithoutFolderAndExtension(path) + FileTagOf(source);
    }
    const std::string chosen = ChooseWithOverwriteQuestion(3934, 3935, FolderOf(path), proposal, 3936, ".VOB", false);
    if (chosen.empty())
        return 0;
    std::snprintf(path, MAX_PATH, "%s", chosen.c_str());
    return 1;
}

// Tells whether one of the first count projects in the list is referenced by the arrangement and
// has the same file name and folder as waveProject, ignoring case. With count 3, the projects at
// 0, 1 and 2 are examined. count must be below the length of the list; a count outside that range,
// a project of another type or a missing SampleBase also gives 0, so 0 does not prove that the
// file is unused.
int IsWaveProjectFileInUse(const ProjektInfo* arrangement, const ProjektInfo* waveProject, int32_t count) {
    if (!waveProject || waveProject->pi_Type != PI_TYPE_WAVE || !SampleBase ||
        count >= SampleBase->sb_ProjektList.count || count < 0)
        return 0;
    int32_t index = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p && index < count;
         p = modelwalk::NextProjekt(p), ++index) {
        if (IsProjectReferencedByVIP(arrangement, p) && strcasecmp(p->pi_FileName, waveProject->pi_FileName) == 0 &&
            strcasecmp(p->pi_DirName, waveProject->pi_DirName) == 0)
            return 1;
    }
    return 0;
}

// Keeps one shortcut in the user data folder for each content folder whose name starts with "_".
// Shortcuts that already point to the right place are not rewritten, and those of vanished content
// folders are not removed.
void UpdateContentShortcuts() {
    CString content, userData;
    ResolveContentPath(content, "", 0);
    ResolveUserDataPath(userData, "", 0);
    if (content.IsEmpty())
        return;
    std::string contentFolder = content.GetString();
    if (!IsSeparator(contentFolder.back()))
        contentFolder += '/';
    std::vector<std::string> folders;
    if (DIR* d = opendir(contentFolder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 1 && name[0] == '_' && IsDirectoryPath((contentFolder + name).c_str()))
                folders.push_back(contentFolder + name + "/");
        }
        closedir(d);
    }
    // The directory is read in no defined order; sorting makes the order of processing repeatable.
    std::sort(folders.begin(), folders.end());
    if (folders.empty() || !IsDirectoryPath(userData))
        return;
    std::string userFolder = userData.GetString();
    if (!IsSeparator(userFolder.back()))
        userFolder += '/';
    for (const std::string& folder : folders) {
        // For "/opt/c/_Loops/" the link is "_Loops.LNK" and the working folder "/opt/c". A folder
        // directly under the root has no parent text left, so it becomes its own working folder.
        const std::string bare = folder.substr(0, folder.size() - 1);
        const std::string last = bare.substr(bare.find_last_of('/') + 1);
        const std::string link = userFolder + last + ".LNK";
        const size_t cut = bare.find_last_of('/');
        const std::string working = cut == std::string::npos || cut == 0 ? folder : bare.substr(0, cut);
        // The shell's icon of a folder is the folder's own: the desktop draws a folder for it.
        const char* icon = bare.c_str();
        CShortcut shortcut(link.c_str(), FALSE);
        if (shortcut.Load()) {
            std::string target = shortcut.GetTarget().GetString();
            // The entries in folders end in a separator, so the stored target needs one too;
            // otherwise a correct shortcut would look outdated and be rewritten on each call.
            if (!target.empty() && !IsSeparator(target.back()))
                target += '/';
            if (target == folder)
                continue;
            // Only the target and the icon are replaced. The remaining settings are read back from
            // the loaded shortcut, so a hot key, arguments or description set by the user survive
            // a moved content folder.
            ShortcutData data;
            data.linkPath = link.c_str();
            data.targetPath = folder.c_str();
            data.workingFolder = shortcut.GetWorkingFolder();
            data.description = shortcut.GetDescription();
            data.arguments = shortcut.GetArguments();
            data.iconPath = icon;
            data.iconIndex = 0;
            data.hotKey = shortcut.GetHotKey();
            data.showCommand = shortcut.GetShowCommand();
            shortcut.Assign(data);
            continue;
        }
        ShortcutData data;
        data.linkPath = link.c_str();
        data.targetPath = folder.c_str();
        data.workingFolder = working.c_str();
        data.description = folder.c_str();
        data.iconPath = icon;
        data.iconIndex = 0;
        data.showCommand = SW_SHOWNORMAL;
        shortcut.Assign(data);
    }
}
