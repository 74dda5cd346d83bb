// Small operations on project-family files that need no whole project: probes of a file's
// "SCOI" chunk and "phys" list, the preview name of a project, and the automatic backup of the
// disc project with its arrangements that the main frame's timer runs.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The memory type of the block ReadPhysicalFileRecords answers.
#define PHYS_RECORDS_MEMTYPE 12

// ---- Probes (errors never reported: an unreadable file gives the negative answer) ----------

// The "KVOR" form of the file holds a top-level "SCOI" chunk.
bool HasScoiChunk(const char* path);
// The 32-bit word at the offset of the last "SCOI" (0 when there is none or it is too short).
int32_t ReadScoiWord(const char* path, int32_t offset);
// The third 32-bit word of the (last) "SCOI" chunk; 0 without one or when it is shorter than 12
// bytes.
int32_t ReadScoiValue(const char* path);
// (TakeFileHasTitle lives with the import's track rules, model/ImportTrackRules.h.)
// Appends folder + name of every "phys" record of the open file: 1 (also without "KVOR" form),
// 0 after a short read.
int ListPhysicalFiles(const char* fileName, HMMIO file, std::vector<std::string>& paths);
// The "phys" records of an object file (import type 103) as one block of count x 2296 bytes,
// names fixed and handled marks cleared, for the caller to free with CoreFree(block, count x 2296,
// PHYS_RECORDS_MEMTYPE). False, the outputs untouched, when none was read.
bool ReadPhysicalFileRecords(const char* path, uint8_t** records, int32_t* count);
int32_t CountPhysicalFiles(const char* path);
// Exactly one record, and its file name ends in ".HDP", ".WAV" or ".SYN".
bool IsSingleWaveTake(const char* path);
// The arrangement holds exactly one object, of an audio kind (sample bits 0x23).
bool HasSingleAudioObject(ProjektInfo* arrangement);
// pi_FileName and pi_OriginalFileNameForHDP get the extension ".PRV".
void SetPreviewExtension(ProjektInfo* project);

// ---- Automatic backup of the disc project --------------------------------------------------

// The program's option word is the shell's; it registers where it is read.
void SetProgramOptionQuery(uint32_t (*query)());
// The option word through that query (0 without one).
uint32_t QueryProgramOptionWord();
// The TV recorder tells whether it records; without one nothing records.
void SetRecorderActiveQuery(bool (*query)());
bool IsRecorderActive();

// Run by the main frame's timer: with the backup option on and a disc project of movies, while
// the recorder is idle, writes "<name>_BAK" (or "<name>_BAK0".."9" in turn with numbered
// backups; the last letter of the extension "_") into the project folder when the disc project
// or a visible arrangement changed. A failed write is logged and shown once in the status line,
// and the counters stay as they were so that the next tick tries again. 1 when a backup was
// written, else 0.
int AutoBackupDiscProject();
