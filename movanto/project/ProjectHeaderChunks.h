// The arrangement header "SVIP" (FileVIPInfo, 1804 bytes), the settings chunks "PROI"
// (FileProjectInfo, 848 bytes), "ofnm", "mpri", "atcr", "baup", the film's TV margins "tvcr" and
// the master-processing chunks "teq1".."teq5", "tpq1".."tpq5", "comp", "mdrx", "q1dx", "q2dx".
//
// Fields the model keeps are written from it and read back into it; every other byte of a record
// read from a file is kept with the project and written back unchanged.
#pragma once

#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

#define FILE_VIP_INFO_SIZE 1804
#define FILE_PROJECT_INFO_SIZE 848
#define PROJECT_DATE_INFO_SIZE 140
#define FILE_OFNM_SIZE 260
#define FILE_MPRI_SIZE 268
#define FILE_MPRI_SLOTS 6
#define FILE_ATCR_SIZE 20
#define FILE_BAUP_SIZE 4
#define FILE_TVCR_SIZE 20
#define TVCR_MARGIN_MAX 99 // the largest margin the film dialog takes
#define FILE_BKMK_SIZE 4
#define FILE_TEQ_SIZE 16
#define FILE_TPQ_SIZE 60
#define FILE_COMP_SIZE 116

// Offsets of FileVIPInfo.
#define SVIP_SIZE 0         // int64 arrangement length
#define SVIP_TRACKS 8       // int32 number of tracks
#define SVIP_FLAG_VALUE 12  // int32
#define SVIP_PERIODS 16     // int32 sample rate
#define SVIP_KIND 20        // int32 header kind
#define SVIP_FRAMERATE 24   // double
#define SVIP_BPM 32         // float
#define SVIP_MODE 36        // int32 arrangement mode
#define SVIP_VERSION 40     // 52 bytes
#define SVIP_BUILD_DATE 92  // int32 yyyymmdd
#define SVIP_WIDTH 96       // int32
#define SVIP_HEIGHT 100     // int32
#define SVIP_ASPECT 104     // double
#define SVIP_TRACKS2 112    // int32
#define SVIP_DATE_WORD 116  // int32
#define SVIP_DATE_INFO 120  // ProjectDateInfo, 140 bytes
#define SVIP_FILE_NAME 1292 // 256 bytes

// Offsets of FileProjectInfo used by more than one unit.
#define PROI_VIEWS 88 // three view records of the first track
#define PROI_VIEW_SIZE 32
#define PROI_FLAGS 188
#define PROI_FLAGS2 740

// Defaults of a header built without an arrangement.
void FillFileVIPInfoDefaults(CFileRecord& record);
// The header of the arrangement as written.
void BuildFileVIPInfo(const ProjektInfo* arrangement, CFileRecord& record);
int WriteSvipChunk(ProjektInfo* arrangement, const char* fileName, HMMIO file);
// The project date of a header (offsets 120 to 259), both ways.
struct ProjectDateBlock;
void ReadProjectDate(const CFileRecord& record, ProjectDateBlock* date);
void PutProjectDate(CFileRecord& record, const ProjectDateBlock& date);
// Keeps a header as read, so that the fields the model does not hold are written back.
void KeepFileVIPInfo(ProjektInfo* arrangement, const CFileRecord& record);

// "PROI", then "ofnm" (wave projects only), the occupied "mpri" slots, "atcr" and "baup", then
// "tvcr" for an arrangement whose TV margins or crop switch are set (files without it read as
// margins 0 with the switch off, which is what a new arrangement has), then "bkmk" for the movie
// of a backup copy (its backup mark; files without it read as 0).
int WriteProjectInfoChunks(ProjektInfo* project, HMMIO file, const char* fileName);
// "teq1".."teq5", "tpq1".."tpq5", "comp", then the plug-in chains "mdrx", "q1dx", "q2dx" kept.
int WriteTrackProcessingChunks(ProjektInfo* arrangement, HMMIO file, const char* fileName);

// A stored draw mode as the draw-mode table allows it: an index outside 0..3, or one whose entry
// is marked 0x10000 or 0x2000, becomes the first entry marked 0x2000 (kept when none is).
int32_t CorrectedDrawMode(int32_t drawMode);

// The flag words of a "PROI" taken alone (the first step of ApplyProjectSettings).
struct ProjectFlagWords {
    uint32_t flags;       // offset 188
    uint32_t flags2;      // offset 740
    int32_t words[2];     // offsets 480 and 484
    int32_t arrangementT; // offset 828
};

// The reading side of "PROI" (record as read, defaults zero beyond a short chunk). With
// flagsOnly given, only the flag words are copied there and nothing else is touched. 1.
int ApplyProjectSettings(ProjektInfo* project, const CFileRecord& record, ProjectFlagWords* flagsOnly);
// The reading side of "ofnm", "mpri", "atcr", "baup", "tvcr", "bkmk" and the master-processing chunks: 1 when the
// chunk was one of these (taken), 0 for any other id.
int ReadProjectSettingsChunk(ProjektInfo* project, FOURCC id, const void* payload, uint32_t size);

// Fills the record with the defaults, then with min(chunk size, 1804) bytes of the file's "SVIP":
// S_OK, or E_FAIL when the file cannot be opened or is no "KVOR" form.
HRESULT ReadArrangementHeader(const char* fileName, CFileRecord* record);
