// The project backup a video disc carries: the disc project saved as a backup copy into a fresh
// folder named after the component's target, the source files of its pictures beside it in
// "OriginalPictures", and the whole folder packed into "<name>.ZIP" beside it.
#pragma once

#include <windows.h>

struct DiscProjectInfo;
struct ProjektInfo;

// The backup folder of the last backup, with its separator ("" before the first).
const char* GetDiscBackupFolder();
// Backs the current disc project up for the target path (folder/name.ext). With zip 1 the folder
// is packed into folder/name.ZIP; the files written are deleted once the archive was read back
// whole. Non-zero on success; 0 when the disc project cannot be saved, the backup folder is not
// fresh (it exists and holds anything), the backup save fails or (with zip) the packing fails.
int BackupDiscProject(const char* target, int zip);
// Packs every file of the folder with its sub-folders into "<parent>/<folder name>.ZIP" and reads
// the archive back: 1 when it holds every file whole, else 0 (message 6556).
int ZipBackupFolder(const char* folder);
// A picture of the program's borders ("/borders/" in its path, any case).
bool IsBorderPicture(const char* path);
// The main window's backup request (WM_USER + 19): 0 when it succeeded, 1 otherwise.
LRESULT OnDiscBackupRequest(WPARAM targetPath, LPARAM zip);
