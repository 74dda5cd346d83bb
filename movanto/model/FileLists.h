// Lists of files on their way into the arrangements (drops, chosen folders): folders expanded,
// every entry classified by its import type, the kinds counted, what cannot be inserted dropped
// and conflicts between project files and media settled; the project files of a list opened; the
// explorer's double click on one file; and the three tag texts (album, artist, title) of an
// object that the views show.
#pragma once

#include "model/Forward.h"

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>
#include <windows.h>

#include <cstdint>

// The import types of a list's entries, parallel to its paths.
typedef CArray<int32_t, int32_t> CFileTypeArray;

// Import types the lists tell apart.
#define FT_UNKNOWN 0
#define FT_WAVE 40
#define FT_MEDIA_45 45
#define FT_PICTURE 51
#define FT_ARRANGEMENT 100
#define FT_OBJECT_FILE 103
#define FT_TYPE_104 104
#define FT_TYPE_105 105
#define FT_TYPE_124 124
#define FT_ARRANGEMENT_LIKE 126
#define FT_DISC_PROJECT 127
#define FT_VIDEO_PRESET 201
#define FT_MOVIE 208

// What a list holds (CountFileKinds).
struct TFileKindCounts {
    int32_t fk_Media;        // every type but 100, 127 and 208 (pictures included)
    int32_t fk_Arrangements; // 100
    int32_t fk_DiscProjects; // 127
    int32_t fk_Pictures;     // 51
    int32_t fk_Movies;       // 208
    int32_t fk_FolderDepth;  // 1 when an entry came out of a folder, else 0
};

// Accepts an import type (1) or refuses it (0).
typedef int (*FileTypeFilter)(int32_t importType);

HRESULT CountFileKinds(TFileKindCounts* counts, const CStringArray* paths, const CFileTypeArray* types);
HRESULT RemoveFilesOfType(CStringArray* paths, CFileTypeArray* types, int32_t* removedCount, int32_t type);
// 0 when an entry of the type exists (its later ones are removed), else E_FAIL.
HRESULT KeepFirstOfType(CStringArray* paths, CFileTypeArray* types, int32_t type);
// Settles movie files, disc projects, arrangement projects and media against each other.
HRESULT ReduceProjectFiles(TFileKindCounts* counts, CStringArray* paths, CFileTypeArray* types);
// Removes movie projects, project-family, MIDI and effect files.
HRESULT FilterInsertableFiles(CStringArray* paths);
int IsPictureType(int32_t importType);
// The non-empty files directly in the folder (subfolders are not entered), in name order without
// case, that the filter accepts, appended with their types; maxDepth is raised to depth + 1.
HRESULT CollectFolderFiles(CStringArray* paths, CFileTypeArray* types, FileTypeFilter filter,
                           TFileKindCounts* counts, int32_t depth, int32_t* maxDepth, const char* folder);
// Folders replaced by their files (the filter, or pictures without one), other paths classified.
// Escape stops it with E_ABORT, the lists kept as far as they got.
HRESULT ExpandFileList(CStringArray* pathsOut, CFileTypeArray* typesOut, TFileKindCounts* counts,
                       const CStringArray* pathsIn, FileTypeFilter filter);
// 0 when something was opened, else 0x80004F01.
HRESULT OpenProjectFiles(const CStringArray* paths, const CFileTypeArray* types);
bool IsEscapePressed();

// The tag texts of an object: album, artist, title (each a counted heap text or null).
void SetObjectTagTexts(PlayListEntry* object, const char* file, const char* defaultAlbum,
                       const char* defaultArtist, const char* name);
char** GetObjectTagTexts(PlayListEntry* object);
// The three texts replaced by copies of the given ones (null: none).
void ReplaceObjectTagTexts(PlayListEntry* object, const char* album, const char* artist, const char* title);

// Always false; counts the file-import module's use when "<path>.WX" exists.
bool CountFileImportModule(const char* path, int ignored);
// 160 for style and template files of the style wizard, else 32.
uint32_t GetTemplateLoadFlags(const char* path);
// Appends the letter of every logical drive, from A.
void ListLogicalDrives(CStringArray* strings);

// The explorer's double click: opens a project, applies an effect file, starts a smart preview
// or inserts the file into the current arrangement. The result: 0 when nothing was done (or the
// import failed), 1 for a plug-in folder, the document that was opened, the import type of a
// type-104 file, else the explorer's answer to refreshing its marks (1 without explorer).
intptr_t ExplorerOpenFile(const char* path, int32_t track, uint32_t flags);

#define IDS_UNKNOWN_TAG 3613 // "inconnu"

// What these lists ask of the views, the explorer, the smart preview, the style wizard, the
// template placeholders, the effect files and the media readers, registered by their owners.
// Every empty entry answers "none": no document, nothing applied, no component, smart preview
// off, no style file, nothing taken, no tags.
struct TFileListServices {
    // Document views: the opened document (null: none).
    void* (*openArrangementDocument)(const char* path, int32_t importType, int first);
    // Audio engine: stops running previews.
    void (*stopMediaPreview)(int flag);
    // Effect files on the selection: non-zero when the file applied.
    intptr_t (*applyEffectFileToSelection)(const char* path, int flag);
    // Template placeholders: S_OK when they took the files.
    HRESULT (*addFilesToTemplate)(ProjektInfo* arrangement, const CStringArray* paths, int flags);
    // The explorer's file-naming component: whether it is present, active and claims the path;
    // its number for the file (0: none yet); the number it gives for an append position (-1
    // counts as 1); folder joined with the name of an index into out (false: none).
    bool (*namingClaims)(const char* path);
    int32_t (*namingNumber)(const char* path);
    int32_t (*namingTakePosition)(const char* path, int32_t position);
    bool (*namingPath)(int32_t index, char* out, int32_t size);
    // Smart preview: switched on; places the file and answers its object.
    bool (*smartPreviewOn)();
    PlayListEntry* (*smartPreviewPlace)(ProjektInfo* arrangement, const char* path, int32_t track);
    // Style wizard: style files by either of its two tests; style-folder files (clip-effect variant).
    bool (*isStyleFile)(const char* path);
    bool (*isStyleFolderFile)(const char* path, int clipEffectVariant);
    // Titles: the plug-in folder of the path holds video plug-ins.
    bool (*pluginsFolderHasVfxFiles)(const char* path);
    // The slide folder (empty or null: none).
    const char* (*slideFolder)();
    // Media readers: the tags of import type 124 (heap texts of new[], null when none), and the
    // second reader that may fill an object's texts when the file has no ID3v2 tag.
    void (*readType124Tags)(const char* path, char** album, char** artist, char** title);
    void (*secondTagReader)(const char* path, PlayListEntry* object);
    // Media explorer: refreshes its marks of used files and answers.
    intptr_t (*explorerRefreshUsedMarks)();
    // The program's options word (bit 0x10000000: append past the smart-preview span as well).
    uint32_t (*programOptions)();
};
// Replaces the whole record (null: every entry empty); the record is copied.
void SetFileListServices(const TFileListServices* services);
const TFileListServices& FileListServices();
