// The media list of an arrangement file ("LIST" type "phys"): one "file" record per wave project
// the arrangement's objects use, which the objects name by their index in the list; and the loop
// that reopens every listed project when the file is read, asking the user about missing files.
#pragma once

#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The "file" record (FilePhysicalProject; its fields: fpp in FileRecordLayouts.h).
#define FILE_PHYSICAL_PROJECT_SIZE 2296

// Bits of fpp::EntryFlags.
#define FPP_FLAG_PARENT_VIDEO 0x1u
#define FPP_FLAG_SECOND_WORD_80 0x2u

// More entries than any arrangement uses: the list of a broken file, refused.
#define FILE_PHYSICAL_PROJECT_MAX 16384

// The phys index of the program's built-in blank picture project, kept across list resets.
#define PHYS_INDEX_BLANK_PICTURE 2147483647
#define BLANK_PICTURE_FILE_NAME "Z14EA941-A4B1.bmp"

// Results of the missing-file dialog, read by the reloading loop.
#define LFM_RETRY static_cast<HRESULT>(0x80004F08)
#define LFM_NEW_LOCATION static_cast<HRESULT>(0x80004F09)
#define LFM_CANCEL static_cast<HRESULT>(0x80004F0A)
#define LFM_SKIP static_cast<HRESULT>(0x80004F0B)
#define LFM_SKIP_ALL static_cast<HRESULT>(0x80004F0C)

// Kinds of the missing-file dialog (its flag bits): the file belongs to a movie; the third
// message; the small layout without "Annuler". Kind 0 is the file of an effect.
#define LFM_KIND_MOVIE 0x1
#define LFM_KIND_THIRD_TEXT 0x2
#define LFM_KIND_SMALL 0x4
#define LFM_KIND_UNATTENDED (LFM_KIND_THIRD_TEXT | LFM_KIND_SMALL)

// Load flags of LoadPhysicalProjects.
#define PPL_FLAG_NO_PROGRESS_1 0x1u
#define PPL_FLAG_NO_PROGRESS_8000 0x8000u
#define PPL_FLAG_UNATTENDED 0x40000u

// The program's load-state word: the user skipped every further missing file (unattended loads).
#define LOAD_STATE_SKIP_ALL 0x100u

// Resource texts.
#define IDS_LOADING_PROGRESS 1554
#define IDS_NO_SYNTHESIZER 1640

// The media kind stored for a project (offset 258).
int16_t PhysicalMediaKind(const ProjektInfo* project);

// Before writing: each empty short name field takes its long field when that fits.
void FillOldFileEntryNames(CFileRecord& record);
// After reading: each empty long name field takes its short field.
void FixFileEntryNames(CFileRecord& record);
// The record of one project as written (saveFlags: SAVE_FLAG_PHYS_...).
void FillPhysicalProjectRecord(const ProjektInfo* project, uint32_t saveFlags, CFileRecord& record);

// Writes the list into the open file. Every wave project of the program's list gets its index in
// the list (counter: a running index across several arrangements, or null), unreferenced ones -1
// (with referencedOnly). 1, or 0 after a failed chunk.
int WritePhysicalProjectList(ProjektInfo* arrangement, const char* fileName, HMMIO file, int referencedOnly,
                             uint32_t saveFlags, int32_t* counter);
// Every wave project gets phys index -1, except the built-in blank picture project.
void ResetPhysicalIndices();

// Reopens every entry as a wave project (asking about missing ones): S_OK, or the last result of
// the loader or of the missing-file dialog. The entries' handled marks are set as they are done.
// loaded, when given (count slots), receives each entry's project or null.
HRESULT LoadPhysicalProjects(ProjektInfo* arrangement, CFileRecord* entries, const char* arrangementFileName,
                             int32_t count, uint32_t loadFlags, int32_t* counter,
                             ProjektInfo** loaded = nullptr);
// Takes the stored values of entry index into the reopened project.
void ApplyPhysicalProjectEntry(ProjektInfo* project, CFileRecord* entries, int32_t index, int32_t* counter);

// The wave project whose phys index is index, or null.
ProjektInfo* FindProjektByPhysIndex(int32_t index);

// The missing-file dialog for entry index of count: one of the LFM_ codes; with LFM_NEW_LOCATION
// the chosen path is in fileName (MAX_PATH characters). Without the dialog handed in (below)
// nobody can be asked: LFM_SKIP, the file stays missing (TakeMediaFilesSkippedUnasked tells it)
// and loading goes on.
HRESULT RunLoadFileMissingDlg(char* fileName, const char* missingFile, int32_t index, int32_t count,
                              ProjektInfo* arrangement, int kind);
// The dialog, a window above the project files (RegisterLoadFileMissingDialog); null: none.
using LoadFileMissingQuestion = HRESULT (*)(char* fileName, const char* missingFile, int32_t index,
                                            int32_t count, ProjektInfo* arrangement, int kind);
void SetLoadFileMissingHook(LoadFileMissingQuestion question);
// The media files skipped since the last call because no dialog could ask for them (a run of the
// command-line tools): a movie loaded without them is not the movie that was saved. The list is
// emptied.
std::vector<std::string> TakeMediaFilesSkippedUnasked();
// The person's text for a movie whose media file is missing or does not open (French, as the
// program says it).
std::string MissingMediaText(const std::string& movie, const std::string& file);

// The program-wide state the reloading loop keeps: the load-state word (LOAD_STATE_...), the
// switch that says media projects are being reloaded, and the video value forced for the entry
// being loaded (-1.0 when none).
uint32_t GetLoadStateWord();
void SetLoadStateWord(uint32_t word);
bool IsReloadingMediaProjects();
double GetForcedVideoValue();
