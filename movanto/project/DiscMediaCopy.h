// Copying media from optical and removable drives to the hard disk before they are loaded: a
// DVD-Video title (its parts VTS_nn_1.VOB ... and its information file VTS_nn_0.IFO in
// "VIDEO_TS") or the whole disc, in its own layout or joined into one file per title; any other
// file as it is. GUI thread.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

// Rewrites path (MAX_PATH) in place: with restart part 1 (or the information file with
// toInfoFile), with next the following part; with none of the three it only tests the name.
// 0, E_POINTER for a null path, E_FAIL for a name that is not a title part.
HRESULT MakeVobPartName(char* path, int next, int restart, int toInfoFile);
// The part digit 1..9 of a title-part name, 0 otherwise.
int32_t GetVobPartNumber(const char* path);

// The import-batch record of a running multi-file import: the folder its copies go to.
#define IMPORT_BATCH_REUSE_FOLDER 0x100000u
struct ImportBatchRecord {
    char ib_TargetFolder[MAX_PATH];
    uint32_t ib_Flags;       // IMPORT_BATCH_REUSE_FOLDER
    bool ib_MultiFileImport; // a multi-file import runs
};
ImportBatchRecord& GetImportBatchRecord();
// The media explorer's mode 5 copies titles unasked, joined one file per title.
void SetDiscCopyBatchStyle(bool on);

// For a file that is part of a DVD title: 1, with *copied 1 when the title (or the whole disc)
// was copied and targetPath (MAX_PATH) rewritten to the file to load; *copied 0 when the copy
// failed. 0 when the file is no part of a title or the user cancelled.
int32_t CopyDvdTitle(const char* sourcePath, char* targetPath, int32_t* copied);

// The loader's two copies: targetPath (MAX_PATH) receives the file to load. 0, E_FAIL, or
// E_ABORT when the user cancelled the copy name.
HRESULT CopyFromOpticalDrive(const char* fileName, char* targetPath);
// options 0x100000: no folder question.
HRESULT CopyFromRemovableDrive(const char* fileName, char* targetPath, DWORD options);

// The question of the title copy; its buttons are "Copier le disque entier", "Copier le film" and
// "Annuler".
extern const char* const kDvdCopyQuestion;
