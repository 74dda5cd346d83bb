/*
 * Carries out the explorer's work on files: copies, moves, deletes, renames, new folders and
 * desktop shortcuts. Copies, moves, deletes and renames go through Shell, whose old and new name
 * pairs tell the callers what was done; an empty list counts as nothing done. After that the
 * folder lists and the media database are told through the hooks in ExplorerServices, which may be
 * unset. A second group of functions walks the shown arrangements to find files in use, so that
 * RemoveFilesInUse can take them out of a list before it is deleted.
 */
#include "ExplorerV3/ExplorerFileOperations.h"

#include "ExplorerV3/ExplorerFileTypes.h"
#include "ExplorerV3/ExplorerServices.h"
#include "audio/samples/SbGlobals.h"
#include "core/IniFileReaderNames.h"
#include "core/ProgramPaths.h"
#include "core/ShellLinks.h"
#include "core/TextHelpers.h"
#include "explorer/engine/ExplorerPaths.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/CompanionFiles.h"

#include <windows.h>
#include <shellapi.h>

#include <sys/stat.h>
#include <sys/statfs.h>

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace explorerv3 {
namespace {

using namespace modelwalk;

using Names = std::vector<std::pair<std::string, std::string>>;

// The shell reads names up to an empty one, so each name ends in a null and one more closes the
// list: {"/a", "/b"} becomes "/a\0/b\0\0".
std::string NameList(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& p : paths)
        out += p + '\0';
    return out + '\0';
}

// Runs the shell's operation; the names it made.
Names Shell(UINT func, const std::vector<std::string>& from, const std::string& to, FILEOP_FLAGS flags) {
    // Both lists need names of their own here: the operation keeps bare pointers into them until
    // the call returns.
    const std::string list = NameList(from), target = NameList({to});
    SHFILEOPSTRUCTA op{};
    op.wFunc = func;
    op.pFrom = list.c_str();
    op.pTo = to.empty() ? nullptr : target.c_str();
    // Without the mapping flag the shell hands back no names, and the callers would take every
    // operation as failed.
    op.fFlags = flags | FOF_WANTMAPPINGHANDLE;
    SHFileOperationA(&op);
    Names made;
    if (auto* mappings = static_cast<LPSHNAMEMAPPINGLISTA>(op.hNameMappings)) {
        for (UINT i = 0; i < mappings->uNumberOfMappings; ++i)
            made.emplace_back(mappings->lpSHNameMapping[i].pszOldPath, mappings->lpSHNameMapping[i].pszNewPath);
        // The mappings are ours to free, which is possible only now that the names are copied into
        // strings.
        SHFreeNameMappings(op.hNameMappings);
    }
    return made;
}

void FolderChanged(const std::string& folder) {
    if (ExplorerServices().notifyFolderChanged)
        ExplorerServices().notifyFolderChanged(folder.c_str());
}

// lstat does not follow links, so a link whose target is gone still counts as existing and its
// name as taken.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Text(UINT id, const char* fallback) {
    const char* text = LoadResString(id);
    return text && *text ? text : fallback;
}

void Stop(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), "Movanto", MB_OK | MB_ICONSTOP);
}

// Whether the part stands in the text, ASCII letters of either case alike; nothing is copied (it
// runs for every object of every shown movie whenever the explorer's marks are brought up to date).
bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    // An empty part matches at once. "/x/Borders/a.png" holds "/borders/" from position 2.
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        size_t k = 0;
        while (k < part.size() && iniReader::LowerAscii(text[at + k]) == iniReader::LowerAscii(part[k]))
            ++k;
        if (k == part.size())
            return true;
    }
    return false;
}

} // namespace

std::vector<std::pair<std::string, std::string>> ExecuteExplorerFileOperation(const ExplorerFileOperation& op) {
    if (op.files.empty() || op.kind < kOperationCopy || op.kind > kOperationDelete)
        return {};
    const FILEOP_FLAGS quiet = op.confirm ? 0 : FOF_NOCONFIRMATION;
    Names made;
    switch (op.kind) {
    case kOperationCopy:
        // A copy into its own folder would collide with the source, so the shell picks a free name
        // there. The folders are compared as plain text: the same folder spelled in two ways
        // counts as two.
        made = Shell(FO_COPY, op.files, op.targetFolder,
                     quiet | (op.sourceFolder == op.targetFolder ? FOF_RENAMEONCOLLISION : 0));
        break;
    case kOperationMove:
        made = Shell(FO_MOVE, op.files, op.targetFolder, quiet);
        // A move takes entries out of the source folder, so its lists are told as well; within one
        // folder the call for the target further down is enough.
        if (op.sourceFolder != op.targetFolder)
            FolderChanged(op.sourceFolder);
        break;
    case kOperationDelete:
        made = Shell(FO_DELETE, op.files, std::string(), quiet | (op.toTrash ? FOF_ALLOWUNDO : 0));
        FolderChanged(op.sourceFolder);
        break;
    }
    // When nothing was done, neither the target folder's lists nor the database are told.
    // Otherwise the database gets one call per pair: no new path for a delete, and a last argument
    // that is false only for a copy, where the old file stays.
    if (made.empty())
        return {};
    if (op.kind != kOperationDelete)
        FolderChanged(op.targetFolder);
    // The database hears of what was done, under the names made.
    if (auto sync = ExplorerServices().syncDatabaseFileOperation)
        for (const auto& [from, to] : made)
            sync(from.c_str(), op.kind == kOperationDelete ? nullptr : ("fs::" + to).c_str(), op.kind != kOperationCopy);
    return made;
}

std::string CreateNewFolder(const std::string& parentIn, bool* made) {
    const std::string parent = explorer::WithSeparator(parentIn);
    const std::string base = Text(3514, "New Folder");
    std::string name = base;
    bool ok = false;
    for (int n = 0; n < 100; ++n) {
        char number[8] = "";
        if (n > 0)
            std::snprintf(number, sizeof number, "%02d", n);
        name = base + number;
        // mkdir both tests and takes the name, so nothing can slip in between a check and the
        // creation. Any failure moves on to the next number, so a parent that cannot be written to
        // runs through all 100 tries before the message.
        if (::mkdir((parent + name).c_str(), 0777) == 0) {
            ok = true;
            break;
        }
    }
    if (!ok)
        Stop(Text(7420, "Impossible de créer un nouveau répertoire."));
    FolderChanged(parentIn);
    MessageBeep(0);
    if (made)
        *made = ok;
    // The name comes without its folder, and after a failure it is the last one tried, ending in
    // "99"; only the made flag tells the two cases apart.
    return name;
}

bool IsValidFileName(const std::string& name, const std::string& folder) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    struct statfs fs {};
    // When the volume cannot be asked, for instance because the folder is missing, only the
    // general rules above apply.
    if (::statfs(folder.c_str(), &fs) != 0)
        return true;
    constexpr long kFat = 0x4d44, kExFat = 0x2011BAB0, kNtfs = 0x5346544e, kNtfs3 = 0x7366746e;
    const long type = static_cast<long>(fs.f_type);
    if (type == kFat || type == kExFat || type == kNtfs || type == kNtfs3)
        return name.find_first_of("\\:*?\"<>|") == std::string::npos;
    return true;
}

namespace {

// Calls visit with each file name an object of a shown arrangement uses (its source file and the
// source of its sub-arrangement), border pictures aside, until visit answers true; true then.
template <typename Visit> bool VisitFilesUsedInOpenProjects(Visit visit) {
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        if (!IsVisibleArrangement(a))
            continue;
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
            for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
                // Skipping the object here also skips the source of its sub-arrangement. The
                // comparison ignores case, so "/Borders/" is left out too.
                if (ContainsNoCase(std::string_view(o->ple_SourceFileName,
                                                    strnlen(o->ple_SourceFileName, sizeof o->ple_SourceFileName)),
                                   "/borders/"))
                    continue;
                // The sub-arrangement's source is asked only when the object's own file did not
                // end the walk. Objects inside the sub-arrangement are not visited from here.
                if (visit(o->ple_SourceFileName) || (o->ple_PI && visit(o->ple_PI->pi_SourceFileName)))
                    return true;
            }
    }
    return false;
}

} // namespace

bool IsFileUsedInOpenProjects(const std::string& path) {
    if (path.empty())
        return false;
    // The whole path must match, letter case aside; the walk ends at the first hit.
    return VisitFilesUsedInOpenProjects([&](const char* name) { return strcasecmp(name, path.c_str()) == 0; });
}

std::unordered_set<std::string> FilesUsedInOpenProjects() {
    std::unordered_set<std::string> used;
    VisitFilesUsedInOpenProjects([&](const char* name) {
        if (*name)
            used.insert(iniReader::LowerAscii(std::string(name)));
        // Answering false keeps the walk going, so every name is gathered; the set folds
        // duplicates.
        return false;
    });
    return used;
}

std::vector<std::string> RemoveFilesInUse(std::vector<std::string>* files) {
    std::vector<std::string> dropped;
    if (!files)
        return dropped;
    // The index moves on only past files that stay. With {a, b, c} and b in use, the erase at 1
    // brings c to 1, which is looked at next.
    for (size_t i = 0; i < files->size();) {
        const std::string& path = (*files)[i];
        // The extension comes back in lower case, so ".OVQ" files are let through as well, used or
        // not.
        if (ExtensionOfName(path) != ".ovq" && IsFileUsedInOpenProjects(path)) {
            char text[1024];
            std::snprintf(text, sizeof text, Text(3577, "%s").c_str(), path.c_str());
            MessageBoxA(nullptr, text, "Movanto", MB_OK | MB_ICONEXCLAMATION);
            // The path is a reference into the vector, so it has to be copied to the dropped list
            // before the erase shifts the entries.
            dropped.push_back(path);
            files->erase(files->begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    return dropped;
}

std::vector<std::string> CollectCompanionFiles(const std::string& path) {
    std::vector<std::string> out;
    // A video's description file, named by the project files' rule ("clip.AVD", else "clip_avi.AVD").
    if (ExtensionPreviewKind(path) == kPreviewMedia) {
        char avd[MAX_PATH];
        if (MakeAvdFileName(avd, path.c_str(), TRUE)[0] && Exists(avd))
            out.push_back(avd);
        return out;
    }
    if (ExtensionOfName(path) != ".wav")
        return out;
    // The check above guarantees a four-character ".wav" ending in any case, so "/a/Take.WAV"
    // gives "/a/Take.HDP" and "/a/Take.H0".
    const std::string stem = path.substr(0, path.size() - 4);
    for (const char* ext : {".HDP", ".H0"})
        if (Exists(stem + ext))
            out.push_back(stem + ext);
    return out;
}

// With "clip.avi" renamed to "tour.mov", "clip.AVD" becomes "tour.AVD" and "clip_avi.AVD" becomes
// "tour_mov.AVD". A new name without an extension, or with a lone dot, takes the plain form, as
// there is nothing to append.
std::string RenamedCompanion(const std::string& companion, const std::string& oldPath, const std::string& newPath) {
    const explorer::PathParts side = explorer::SplitPath(companion);
    const explorer::PathParts before = explorer::SplitPath(oldPath);
    const explorer::PathParts after = explorer::SplitPath(newPath);
    // The plain form keeps the media file's name; the other adds its extension ("clip_avi").
    if (side.name == before.name || after.extension.size() < 2)
        return after.folder + after.name + side.extension;
    return after.folder + after.name + "_" + explorer::LowerAscii(after.extension.substr(1)) + side.extension;
}

RenameResult RenameExplorerEntry(const std::string& oldPath, const std::string& newName) {
    const explorer::PathParts parts = explorer::SplitPath(oldPath);
    const std::string folder = parts.folder.empty() ? "./" : parts.folder;
    const std::string newPath = folder + newName;
    // This has to come before the check for a taken name, which would find the entry itself and
    // report a conflict.
    if (newPath == oldPath)
        return kRenameUnchanged;
    if (!IsValidFileName(newName, folder)) {
        Stop("Illegal character(s) used.\n(Characters / \\ : * ? \" < > | are not allowed)");
        return kRenameIllegalName;
    }
    // A name that differs only in case is the same name on a case-blind volume: refuse it too.
    struct stat st {};
    if (::lstat(newPath.c_str(), &st) == 0) {
        Stop(Text(1779, "Fichier ou dossier déjà existants."));
        return kRenameNameTaken;
    }
    // Companions and database follow only after the shell has reported the rename, so a failed one
    // leaves both as they were.
    if (Shell(FO_RENAME, {oldPath}, newPath, 0).empty())
        return kRenameFailed;
    // The wave project and peak file, or a video's description, take the new name as well.
    for (const std::string& companion : CollectCompanionFiles(oldPath)) {
        // A companion whose new name is already taken keeps its old one; nothing is replaced and
        // the result is still kRenamed.
        const std::string to = RenamedCompanion(companion, oldPath, newPath);
        if (!Exists(to))
            Shell(FO_RENAME, {companion}, to, 0);
    }
    // The database is told of the entry alone, not of its companions.
    if (auto sync = ExplorerServices().syncDatabaseFileOperation)
        sync(oldPath.c_str(), ("fs::" + newPath).c_str(), true);
    return kRenamed;
}

std::string GetDesktopFolder() {
    CString folder;
    GetShellFolderPath(folder, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE);
    return std::string(static_cast<const char*>(folder));
}

std::string CreateDesktopShortcut(const std::string& pathIn) {
    std::string path = pathIn;
    // Trailing separators go first, so that "/music/" is named after "music"; the size check keeps
    // the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!Exists(path))
        return {};
    const std::string desktop = GetDesktopFolder();
    // A desktop folder that already exists makes mkdir fail with EEXIST, which is fine here; any
    // other error ends the attempt.
    if (desktop.empty() || (::mkdir(desktop.c_str(), 0755) != 0 && errno != EEXIST)) {
        MessageBoxA(nullptr, "Unable to find desktop folder information", "Movanto", MB_OK | MB_ICONERROR);
        return {};
    }
    const explorer::PathParts parts = explorer::SplitPath(path);
    const std::string name = parts.name + parts.extension;
    std::string link;
    // The full name with its extension is kept: "song.wav.desktop" comes first, then "song.wav
    // (2).desktop", up to "(999)".
    for (int n = 1; n < 1000; ++n) {
        link = explorer::WithSeparator(desktop) + name + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".desktop";
        if (!Exists(link))
            break;
        // Cleared after each taken name, so an empty link after the loop means that no name was
        // free.
        link.clear();
    }
    if (link.empty())
        return {};
    ShortcutData data;
    data.linkPath = link.c_str();
    data.targetPath = path.c_str();
    // No working folder: the desktop knows one only for programs, and a link entry with one is
    // refused by the desktop's validator.
    data.description = "Shortcut";
    data.iconPath = path.c_str();
    data.showCommand = SW_SHOWNORMAL;
    CShortcut shortcut;
    return shortcut.Assign(data) ? link : std::string();
}

} // namespace explorerv3
