// The wave-project files of form "KVOR": the hard-disk wave project (".HDP", header "SHDP",
// the media stays in its own file) and the RAM wave project (".RAP", header "SRAP" with the
// audio in "data"), and the look into an ".HDP" for its parent video file.
#pragma once

#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

#define FILE_WAVE_HEADER_SIZE 824
// pi_Flags: the project names the video file it was made from (stored in "HOVN").
#define PI_FLAG_HAS_PARENT_VIDEO 0x2000000u
// Media flags of "SHDP": an "mp3t" chunk follows.
#define SHDP_FLAG_MP3_TAGS 0x40000000u

// The 824-byte header; withPaths: the three path fields of "SHDP" ("SRAP" leaves them zero).
void BuildWaveHeader(const ProjektInfo* project, CFileRecord& record, bool withPaths);

// Writes the whole form into the open file: 1 (also for an unchanged project that needs no
// save), or 0 after the failing step was reported.
int WriteHdpFile(ProjektInfo* project, const char* fileName, HMMIO file, int force);
int WriteRapFile(ProjektInfo* project, const char* fileName, HMMIO file);

// 1 when the hard-disk wave project in the open file names a parent video file that exists.
int HdpOriginalFileExists(const char* fileName, HMMIO file);
