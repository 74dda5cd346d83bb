// The explorer's file operations: copies, moves and deletes of a set of files with what follows
// them (the lists that show the folders, the media database), new folders, renames with their
// name check, and the checks that keep the files of open movies from being deleted.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace explorerv3 {

enum ExplorerFileOperationKind { kOperationCopy = 1, kOperationMove = 2, kOperationDelete = 3 };

struct ExplorerFileOperation {
    std::vector<std::string> files; // full paths, files or folders
    std::string sourceFolder;
    std::string targetFolder; // not read for a delete
    int kind = 0;
    bool confirm = false; // ask before a name is replaced
    bool toTrash = true;  // deletes go to the trash (Shift held: they do not)
};

// The old and new path of every item done (a deleted item has an empty new path); an empty list
// when nothing was done. Copies within one folder take free names.
std::vector<std::pair<std::string, std::string>> ExecuteExplorerFileOperation(const ExplorerFileOperation& op);

// A new folder "Nouveau dossier", else "Nouveau dossier01" to "99"; the name of the last try.
// Without any free name message 7420 is shown and nothing is made.
std::string CreateNewFolder(const std::string& parent, bool* made = nullptr);

// Whether a file name may be given on the folder's volume: never with '/', and on FAT and NTFS
// volumes neither with \ : * ? " < > |. Empty names, "." and ".." are refused too.
bool IsValidFileName(const std::string& name, const std::string& folder);

// Whether an object of a shown arrangement uses the file (objects of border pictures aside).
bool IsFileUsedInOpenProjects(const std::string& path);
// The files the objects of shown arrangements use, as IsFileUsedInOpenProjects counts them, in
// ASCII lower case: a path is used when its lower-case form is in the set.
std::unordered_set<std::string> FilesUsedInOpenProjects();
// Drops the files that must not be deleted, each with its message; the dropped ones.
std::vector<std::string> RemoveFilesInUse(std::vector<std::string>* files);

// The wave project (".HDP") and peak file (".H0") beside a wave file, or a video's description
// file (".AVD"), when they exist.
std::vector<std::string> CollectCompanionFiles(const std::string& path);
// The name a companion file takes when its media file at oldPath is renamed to newPath, by the
// naming rule it was made with (the media file's name, or its name and extension).
std::string RenamedCompanion(const std::string& companion, const std::string& oldPath, const std::string& newPath);

enum RenameResult { kRenamed, kRenameUnchanged, kRenameIllegalName, kRenameNameTaken, kRenameFailed };
// Gives the file or folder at oldPath (the entry's own path) the new name in its folder; a
// refused name shows its message and renames nothing. Companion files follow a renamed wave.
RenameResult RenameExplorerEntry(const std::string& oldPath, const std::string& newName);

// The user's desktop folder, made when missing (empty when the desktop cannot tell).
std::string GetDesktopFolder();
// A shortcut of the file or folder on the desktop: "<name>.desktop", or "<name> (2).desktop" and
// so on when that name is taken (nothing on the desktop is replaced). The link made, or empty
// (without a desktop the message says so).
std::string CreateDesktopShortcut(const std::string& path);

} // namespace explorerv3
