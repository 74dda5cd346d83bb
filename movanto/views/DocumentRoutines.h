// Routines of the document unit that command handlers and other subsystems call: renaming a
// project's files with the project, a unique file name, the steps after an object's effects
// changed, the length refresh of a sub-arrangement, and the online-album upload (absent: the
// online services are not built). GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

// Renames the project's own sample files (tracks whose sample has flag 0x2) and the project file
// to the new name. When one rename fails, every file renamed before it is renamed back (in reverse
// order) and reopened, so the project on disk keeps all its files: 0. 1 when all went.
int RenameProjektFiles(ProjektInfo* project, const char* newName);
// The same for a wave project (or a movie) under a new path: each track's data file and its
// sub-sample file follow the new name; for a movie ("name.OVQ") first every open wave project it
// uses whose name begins with the movie's name takes the new name in place of that beginning.
// Samples without a file of their own are left alone. On failure everything renamed, companions
// included, is renamed back: 0. 1 when all went; the project then has the new name and folder.
int RenameWaveProjektFiles(ProjektInfo* project, const char* newPath);
// Makes the path's name unique by a numeric suffix (the digits at the name's end counted up in
// their width, at least 1 and at most 6 wide; one digit appended when there are none): taken are
// names of listed arrangements (checkOpen) and names that some file of the folder begins with
// (checkDisk). skipFirst: the name as given counts as taken. nameOnly: out holds name and
// extension only. False after 1000 taken candidates (out then holds nothing).
bool MakeUniqueFileName(char* out, size_t size, const char* path, bool checkOpen, bool checkDisk,
                        bool skipFirst, bool nameOnly);
// The object (null: the current object) is marked for redraw, the dirty track views and the
// current frame redrawn, an undo step recorded, the change count raised and object event 54 sent.
void ObjectEffectsChanged(PlayListEntry* object, ProjektInfo* arrangement);
// For an arrangement shown in a view: the whole arrangement shown, START and END removed, the
// length recomputed, the views refreshed, marker event 3 for the START marker.
void RefreshSubArrangementLength(ProjektInfo* arrangement);
// A wave project: its state flag 0x8. An arrangement: false with arrangementOnly, else the flag
// of the current object's source project.
bool HasSourceStateFlag8(ProjektInfo* project, bool arrangementOnly);
// Whether the split-stereo command can run: a wave project with a size, not a locked hard-disk
// project, whose first track holds two channels; an arrangement whose first selected object
// plays a stereo source.
bool CanSplitStereo(ProjektInfo* project);
// Stores 0 in out when given; 0.
int ClearOutValue(void* unused, ProjektInfo* project, int32_t* out);
// The views keep no helper object for an exporter's values: E_POINTER.
HRESULT SetViewValue(int32_t value);
// The online album is not built: no file can be uploaded (out left empty). False.
bool CollectUploadableFiles(void* service, std::vector<std::string>* out);
// The media explorer's selected files to the online album, through the online services' command
// 34280 (the document's and the explorer's calls pass flags 0, 0): false without them.
bool CanUploadMediaPoolSelection(uint32_t flags);
bool UploadMediaPoolSelection(uint32_t flags, uint32_t flags2);
