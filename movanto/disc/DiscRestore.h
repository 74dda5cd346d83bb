// Reading a project backup back from a disc: its content list ("Content.plv"), the zipped backup
// of its "Backup" folder unpacked into a new numbered "BackupNN" folder, and the movies' media
// files copied from the disc into that folder. Every name the disc gives is taken as a plain file
// name; nothing is written or deleted outside the new folder.
#pragma once

#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"

#include <cstdint>
#include <string>
#include <vector>

struct DiscContentTrack {
    std::string origin; // the media file's name for its copy
    std::string file;   // the movie's name without extension
    std::string path;   // the media file on the disc at burning time, with its drive
};

struct DiscContentList {
    std::string name; // [DISK] Name
    std::vector<DiscContentTrack> tracks;
};

// Results of a restore.
constexpr int RESTORE_NO_ARCHIVE = 0;
constexpr int RESTORE_UNPACK_FAILED = 1;
constexpr int RESTORE_IMPORT_FAILED = 2;
constexpr int RESTORE_LOAD_FAILED = 3;
constexpr int RESTORE_IMAGES_ONLY = 4;
constexpr int RESTORE_DONE = 5;

// The most track sections read from one content list.
constexpr int kMaxContentTracks = 99;

// The content list's disc name and its "Track_1", "Track_2", ... sections up to the first
// without "Origin"; false when the file has no [DISK] Name (no backup disc).
bool ReadDiscContentList(const char* path, DiscContentList& out);
// A name that stays in the folder it is joined to: not empty, no separator, no drive, not "."
// or "..", shorter than 256 characters.
bool IsPlainFileName(const std::string& name);
// The first "<base>/BackupNN/" (00 to 99) that does not exist; false when all do.
bool FindFreeBackupFolder(const char* base, std::string& out);
// Unpacks the archive into the folder (entries leaving it are refused by the library); the last
// ".DIP" or ".MFI" unpacked into project when given. RESTORE_DONE, or RESTORE_UNPACK_FAILED.
int UnzipBackupArchive(const char* target, const char* archive, std::string* project);
// The first "*.zip" of the disc's "Backup" folder unpacked into a new BackupNN folder of base
// (folder receives it, project the unpacked project's name). With imagesOnly the project file
// and the movies the content list names are deleted from that folder again: RESTORE_IMAGES_ONLY
// (RESTORE_IMPORT_FAILED for a name that is not plain).
int UnzipBackupFromDisc(const char* discRoot, const char* base, const DiscContentList& content,
                        bool imagesOnly, std::string& folder, std::string& project);
// A content list's "Path" on the disc mounted at discRoot: the drive dropped, backslashes as
// separators; empty for a path without drive and folder or one with a ".." part.
std::string DiscPathOnDrive(const char* discRoot, const std::string& path);
// Copies the track's media from the disc into the folder under its "Origin" name (a free
// numbered name when taken); a title-set part "VTS_nn_1.VOB" brings every part of title set
// nn as "<origin>_<part>.MPG". RESTORE_DONE when something was copied, else
// RESTORE_IMPORT_FAILED (also for a name that is not plain). The copies go to restored.
int RestoreTrackFiles(const char* discRoot, const std::string& folder, const DiscContentTrack& track,
                      int trackNumber, std::vector<std::string>* restored);
// A title-set part name "VTS_nn_d.VOB" (any case).
bool IsTitleSetPartName(const std::string& name);
// The file whose size is the movie's on-disc source size: for a title-set part its part 0
// ("VTS_nn_0.VOB"), any other path unchanged.
std::string OnDiscSourcePath(const std::string& path);
// The message of a restore's result (on-disc editing has its own success text).
void ShowRestoreResult(int result, bool onDisc);

// An on-disc editing: the disc's project backup loaded for editing with the disc's video used in
// place, from the component's start to its end.
struct CRestoreContext {
    std::string previousProject;   // the disc project open before, opened again at the end
    std::string contentList;       // the disc's "Content.plv"
    std::string folder;            // the "BackupNN" folder this editing unpacked into
    int32_t moviesWithObjects = 0; // shown movies with objects when it started
};
// Whether a chapter marker no object is linked to stays in a movie of a restored backup: only in
// a movie carrying the backup mark, always when it has no objects, else when an object covers the
// marker's position (both ends included) while the marker carries the backup bit or the object
// was restored from the disc.
bool KeepChapterMarkerAfterRestore(const ProjektInfo* arrangement, const MarkerListEntry* marker);

// The second state word's mark of a movie loaded from the disc for on-disc editing.
#define DISC_PI2_ON_DISC 0x800u
bool IsOnDiscArrangement(const ProjektInfo* arrangement);
// Marks the movie as one of the disc and keeps its present length as its length on the disc.
void MarkOnDiscArrangement(ProjektInfo* arrangement);
// A movie of the disc project opened from the backup an on-disc editing unpacked: marked as an
// on-disc movie, its media to be taken from the disc. Nothing without such an editing.
void RelinkRestoredMovie(ProjektInfo* arrangement);
// A movie loaded while an on-disc editing with a content list runs: marked as an on-disc movie;
// each track of the list whose "File" with ".OVQ" is the movie's file name (letter case aside)
// gives it the size of that track's "Path" on the disc's drive (a title-set part counted by its
// part 0; -1 when the file cannot be opened). Nothing without such an editing.
void SetOnDiscSourceSize(ProjektInfo* arrangement);
// The movie reader's part: SetOnDiscSourceSize for a movie read from a movie file inside the
// folder the editing unpacked its backup into; movies from elsewhere (the project opened again
// beside the restored one) stay what they are.
void MarkMovieReadForOnDiscEditing(const char* path, ProjektInfo* arrangement);
// True while a movie of the program (shown or not) is an on-disc movie.
bool AreOnDiscArrangementsOpen();
// The platform's drive roots in drive order (the drive letters count from 'A' over them).
std::vector<std::string> GetDriveRoots();
// A new context in place of any earlier one, and its end; while it lives it is the program's
// GetRestoreContext (project/MovieDiscLink.h).
CRestoreContext* StartRestoreContext();
void EndRestoreContext();
// Unpacks the backup of the disc at discRoot into a new "BackupNN" of the project folder, opens
// its project as the disc project (the one open before remembered), marks its movies as on-disc
// movies and puts the disc's media back into them; the result's message shown. The result.
int RunOnDiscRestore(const char* discRoot);
// Closes the on-disc movies (their files in the editing's folder deleted), marks the disc project
// unchanged and deletes the folder the editing unpacked into (only that one, and only when it is
// named "BackupNN").
void CloseOnDiscEditing();
// Before the disc project is closed or replaced: while on-disc movies are open, the person is
// asked to end the editing; 1 when they decline (nothing changes), else 0 (ended, or none ran).
int DiscardBackupRestore();

// After a backup's project was opened: while a disc project exists, every shown movie without
// objects (but those the disc project's closing left) is closed as one of the disc project,
// unchanged; then the disc project is saved as its movie file (no question) and the views drawn
// again in the program's display mode.
void CloseEmptyDiscArrangements();

// Puts a track's media back into the movies it belongs to, shown or not (file name "File" or
// "File_backup", any extension, letter case aside): the media copied from the disc into the
// folder once, then each copy placed into each such movie. RESTORE_DONE when an object was
// made, else RESTORE_IMPORT_FAILED (also when no movie matches: then nothing is copied).
// With onDisc a title set's parts are placed from the disc itself (nothing copied).
int RestoreTrack(const char* discRoot, const std::string& folder, const DiscContentTrack& track,
                 int trackNumber, bool onDisc = false);
// The restore of the backup dialog: the open projects asked to close (refused: RESTORE_LOAD_FAILED,
// nothing unpacked), the backup unpacked into a new "BackupNN" of target, its project opened and
// the media of each ticked track (ticked[k] for track k + 1; missing entries count as ticked)
// put back; the result's message shown. Returns the result.
int RunProjectBackupRestore(const char* discRoot, const char* target, bool imagesOnly,
                            const std::vector<bool>& ticked);
