// The disc project in files: the component's disc data in the "DPIN" chunk of a movie file and
// the encoder settings beside it, handed to the movie reader and writer.
#pragma once

#include "project/MovieDiscLink.h"

#include "discwright.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A zeroed record for the path (flag byte 1 for a backup restore).
TDiscProjectFileInfo MakeDiscProjectFileInfo(const char* path, bool forRestore);
// The component reads "DPIN" from the open file (at the chunk's data): 1 read, else 0.
int LoadDiscFromChunk(const char* path, HMMIO file);
// The component writes "DPIN" of the record's disc into the open file: 1 written, else 0.
int SaveDiscToChunk(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag);
// Connects the disc host to the movie reader and writer and gives the main frame its
// new-disc-project command (33478).
void ConnectDiscToProjectFiles(bool connect);

// A path the main frame is to open (message 1042): a ".DIP" opens as the disc project (true when
// it did); false for every other file and without the component.
bool OpenPathAsDiscProject(const char* path);
// The file named on the command line: a ".DIP" as the disc project, any other as the start-up
// opens it.
bool OpenStartUpFile(const char* path);

// Load flags of the open functions.
#define DISC_LOAD_RESTORE 0x4u
#define DISC_LOAD_APPEND 0x8u
#define DISC_LOAD_NO_APPEND_QUESTION 0x10u
#define DISC_LOAD_BACKUP_FILTER 0x20u // the file dialog offers the project backups
// Before another project is opened over a changed or saved disc project (unless flags hold
// DISC_LOAD_NO_APPEND_QUESTION): close the current one (1), add the new project's movies to it
// (0, they are opened) or cancel (0).
int AskCloseOrAppend(const char* path, uint32_t flags);
// The file a disc project or project is opened from, into out (outSize characters): with ask the
// file dialog (in the initial path's folder, else the project folder, under the disc project's
// name) picks it. A movie file picked there opens as a document of its own and anything that is
// neither a project, a ".DIP" nor a project backup is refused (both 0); the folder of a file
// taken becomes the project folder, and an on-disc editing the person keeps going gives 0.
// Without ask the initial path is taken. Then AskCloseOrAppend: 1 to go on, 0 when not.
int ChooseDiscProjectFile(bool ask, const char* initialPath, char* out, size_t outSize, uint32_t flags);

// The movie files a ".DIP" lists ([COMMON] "Movies", "Movie%d" "Moviefile"): each where it was
// written, else the same name beside the ".DIP", else (with ask) the one the person picks; files
// found nowhere are left out. A count below 0 or beyond 1000 reads as none.
std::vector<std::string> ReadDiscProjectMovieFiles(const char* dipPath, bool ask);
// Opens the movies of a ".DIP", or the movie file itself: the number of arrangements opened.
int AppendDiscProjectMovies(const char* path);
// A new disc project in place of the current one (closed with its question), with a new empty
// movie when asked: null without the component or when closing was refused.
DiscProjectInfo* NewDiscProject(const char* name, bool withArrangement = false);
// Opens a ".DIP" into a new disc project: null without the component, when refused or failed.
// Once loaded: the explorer's marks, the disc type and fill level, the video monitor fitted to
// the project's aspect, and the notice 8447 the person may switch off ("DIPLoadingHint").
DiscProjectInfo* LoadDiscProject(bool ask, const char* path, uint32_t flags);
// After a disc project or project file is loaded: the current movie's aspect is remembered and
// the video monitor fitted to it (nothing without a current movie).
void RememberDiscProjectAspect();
double GetRememberedDiscAspect();
// Within 0.01 of 16/9; anything else counts as 4:3.
bool IsRememberedAspectWide();
// Opens a ".DIP", a project file or a movie file (".DIP" to LoadDiscProject): null when not opened.
DiscProjectInfo* OpenProjectOrDiscProject(bool ask, const char* path, uint32_t flags);
// Writes the ".DIP" through the component. On a CD-ROM drive message 1645 and false, the project
// unchanged and still modified.
bool SaveDiscProject(DiscProjectInfo* disc, bool ask, char* outPath);
// Writes the ".MFI" (beside the old file, renamed when complete; a failure keeps the old file and
// shows message 8461). With a target path that path is written without asking.
bool SaveDiscProjectAsMovieFile(DiscProjectInfo* disc, bool ask, char* outPath, const char* target);
// The disc project when changed, else the first shown arrangement that is, else null.
void* FindModifiedProject(DiscProjectInfo* disc);
// Before the session ends: the disc project (named by the date and time when it has no name yet)
// or the changed arrangements are saved. False when nothing was saved.
bool SaveChangedArrangements(DiscProjectInfo* disc, char* outPath);
// Before the disc project closes: the burn screen left for the editing screen, every open
// document asked to close, then the save question for a changed disc project or movie. False
// without a disc project or main frame, or when the person cancels (nothing is changed then);
// after "do not save" the disc project and its movies count as unchanged.
bool QuerySaveBeforeClose();
// The new-disc-project command: with ask the new-project dialog first (an existing project it
// names is opened instead); the current disc project is closed with its questions and a new one
// made with an empty movie under the program's project name. False when cancelled or refused.
bool NewDiscProjectCommand(bool ask);
