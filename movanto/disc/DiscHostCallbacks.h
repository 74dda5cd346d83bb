// Host callbacks of the disc-maker component for burn jobs, the project backup, file-dialog
// filters and saving the disc project (results as the component expects: 0 is success).
#pragma once

#include <cstdint>
#include <string>

struct ProjektInfo;
struct TDiscProjectFileInfo;

// The listed arrangements' files from their export folders to the burner as a project disc; 1
// when at least one was listed and the burner called, 0 for kind 0 or above 2 or no file.
int BurnProjects(int32_t kind, ProjektInfo* const* projects, int32_t count);

// 1: the movie's record (name, chapter count, length in 1/48000 s, aspect ratio; 120 bytes
// written): 0; 5 for no open arrangement; 3 for no record or one below 120 bytes.
int32_t CBGetMovieInfo(ProjektInfo* arrangement, void* record);
// 3: the movie file's folder and name, cut to the buffer: 0; 9 and an empty text for a movie kept
// off the disc project (state flag 0x200); 5 for no open arrangement or buffer.
int32_t CBGetProjectPath(ProjektInfo* arrangement, char* buffer, int32_t size);
// 19: slide-show (2, 3) and picture (4) discs: 0 burnt, 1 not burnt or another kind, 3 for no list.
int32_t CBBurnDisc(int32_t kind, ProjektInfo* const* arrangements, int32_t count);
// 37: 3 for no list, 1 for a kind above 2 or nothing burnt, 0 burnt.
int32_t CBBurnProjects(int32_t kind, ProjektInfo* const* projects, int32_t count);
// 26: the backup on the GUI thread through the main window; 1 when it failed.
int32_t CBRequestProjectBackup(const char* path, int32_t zip);
// 29: the import filter of the media kind (0 audio, 1 video, 2 pictures, 3 other) with '|' as
// zero bytes, cut to size - 1 characters; 1 for no buffer, 2 for another kind.
int32_t CBGetFileFilter(int32_t kind, char* buffer, int32_t size);
// 30: 0 when the disc project was saved, else 1.
int32_t CBSaveDiscProject();
// 69: the text file opened in the desktop's viewer; 1 for no path, no regular file or no start.
int32_t CBShowTextFile(const char* path);
// The record of the disc-space notice (at least 1552 bytes, its size first): the disc project's
// name with "_disc", its folder, ".MFI" and the number of consecutive piece files "<name>1.MFI",
// "<name>2.MFI", ... there; that number, 0 also for a short record (left unwritten).
int FillBackupNameRecord(void* record);
// 24: the main window told the disc kind and size (whole MiB); 0 when a piece file exists.
int32_t CBDiscSpaceNotice(void* record, int32_t kind, int64_t size);
// 41 to 43: always 2.
int32_t CBNotSupported();
// 31: the project backup of the disc in the drive (its letter: the platform's drive roots in
// order from 'A') loaded for editing with the disc's video used in place: 0 loaded, else 1.
int32_t CBStartOnDiscEditing(char driveLetter);
// 32: the on-disc editing ended (its movies closed, the earlier disc project opened again): 0.
int32_t CBEndOnDiscEditing();
// The root of the drive of that letter, empty without one.
std::string DriveRootOfLetter(char driveLetter);
// 4: the movie file the component's disc project names, for the disc: a movie file or backup
// whose movies are in memory gives the open movie of that name (in its folder, else in the disc
// project's); another file is looked for where the record says, beside the other path, on the
// other drives, then by the file dialog, and loaded with its chapters brought into line. Null
// for a reserved argument, nothing found or a cancelled dialog.
ProjektInfo* CBLoadProjectForDisc(const TDiscProjectFileInfo* record, const void* reserved,
                                  const char* other);
// 18: the temporary folder chosen by the user and handed to the component: 0; 4 when cancelled
// or refused by the component.
int32_t CBChooseTempFolder();
// The folder handed to the component's SetTempDir: 1 when it took it, else 0 (also without the
// component or its export).
int SetDiscTempDir(const char* folder);
