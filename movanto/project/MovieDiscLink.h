// The disc host's side of movie files as far as the movie reader needs it: the disc project
// record and the calls into the disc-maker component. The host itself comes later; until then
// what the file holds for it is kept as read, so nothing of it is lost.
#pragma once

#include "project/Forward.h"
#include "project/Thumbnails.h"

#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The disc project is the program's one project record of kind 4 (pi_Type DISC_PROJECT_KIND,
// set when the disc host binds the disc-maker component; 0 before): the project file's name in
// pi_FileName, its folder in pi_DirName, the event date ("DTIO"; none set) in pi_DateBlock, the
// changes since the last save or backup in pi_ChangeCount and the second flag word ("OVKH") in
// pi_Flags2. Beside the record, what the disc host keeps of the file.
struct DiscProjectInfo : ProjektInfo {
    DiscProjectInfo();
    std::vector<uint8_t> dpi_DiscBlock; // "DPIN", the disc maker's own, as read
    bool dpi_HasDiscBlock = false;
    std::string dpi_Texts[3];        // "DPLS", "DPES", "DPSH"
    CPictureDescription dpi_Picture; // "tmpd" with its "tmbi" and "tmbd"
    int32_t dpi_BackupCounter = 0;   // number of the next numbered backup, 0 to 9
    uint32_t dpi_DiscHandle = 0;     // the component's handle of its disc object (0 none)
    int32_t dpi_ShowCounter = 0;     // times the edit tab was shown
    bool dpi_HasDiscProject = false; // saved as a disc project once (its name is not asked again)
};

#define DISC_PROJECT_KIND 4

// A change counter at this value was saved by the last automatic backup.
#define DISC_BACKUP_MARKER 1234567

// Resource text of the readers without a disc project.
#define IDS_NO_DISC_PROJECT 166

// The program's one disc project record, whether registered or not: the binding marks it as the
// disc project and registers it; the movie reader keeps what a file holds for the disc host in it.
DiscProjectInfo* DiscProjectRecord();
// The current disc project: the registered record, null before the binding registered one (and
// after the unbinding).
DiscProjectInfo* GetDiscProjectInfo();
// Makes the record the current disc project (null: none); 1.
int SetDiscProjectInfo(DiscProjectInfo* record);
// The binding's first step: the program's record marked as the disc project (kind 4) and made
// the current one. The record.
DiscProjectInfo* RegisterDiscProjectRecord();
// Back to the start: a fresh record, none current.
void ResetDiscProjectInfo();

// The restore context of a running on-disc editing of a disc's project backup, null while none
// runs: the disc host sets it from the editing's start to its end, the movie reader and the disc
// project's closing question ask it.
struct CRestoreContext;
CRestoreContext* GetRestoreContext();
void SetRestoreContext(CRestoreContext* context);
// The disc host's side of a movie file's disc-project list. Without a host (or with the
// disc-maker component or encoder module absent: -1) what the file holds is kept as read and
// written back unchanged.
struct DiscChunkServices {
    // The component reads "DPIN" (the file at the chunk's data): 1 read, 0 refused, -1 no component.
    int (*loadDiscFromChunk)(const char* path, HMMIO file);
    // The component writes "DPIN" into the open file: 1 written, 0 failed, -1 no component.
    int (*saveDiscToChunk)(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag);
    // The texts of "DPLS", "DPES", "DPSH" (null: missing): 0 or the failure code.
    HRESULT (*loadEncoderSettings)(const char* path, const char* dpls, const char* dpes, const char* dpsh);
    // Writes "DPLS", "DPES", "DPSH": 0, the failure code, or -1 without an encoder module.
    HRESULT (*saveEncoderSettings)(const char* path, HMMIO file);
    // A chapter marker's data as its "mcin" chunk, or from it (the file at the chunk's data, size
    // the chunk's): 1 done, 0 failed, -1 no component (nothing written or read).
    int (*saveMarkerChapterData)(HMMIO file, MarkerListEntry* marker);
    int (*loadMarkerChapterData)(HMMIO file, MarkerListEntry* marker, uint32_t size);
    // While an on-disc editing runs: a movie just read from the movie file at path, marked as
    // one of the disc's with the size of the disc file its video comes from.
    void (*markOnDiscMovie)(const char* path, ProjektInfo* arrangement);
};
void SetDiscChunkServices(const DiscChunkServices* services); // null: none

// A marker's "mcin" through the disc host: true when the host wrote (or read) it, false when the
// chunk is to be kept as read.
bool WriteMarkerChapterChunk(HMMIO file, MarkerListEntry* marker, const char* path, bool* failed);
bool TakeMarkerChapterChunk(HMMIO file, MarkerListEntry* marker, const MMCKINFO& chunk);

// Each arrangement the movie reader loads while an on-disc editing runs (GetRestoreContext) goes
// to the disc host's markOnDiscMovie; nothing otherwise.
void MarkLoadedMovieOnDisc(const char* path, ProjektInfo* arrangement);
// "DPIN" to the disc host; kept as read when the host does not take it. FALSE when the chunk
// could not be read.
BOOL TakeDiscChunk(HMMIO file, const MMCKINFO& chunk, const char* path);
// The texts of the list to the disc host, kept as read as well.
void TakeDiscListTexts(const char* path, const char* dpls, const char* dpes, const char* dpsh);
// "DPIN" through the disc host, else as read: false when it could not be written.
bool WriteDiscChunk(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag);
// "DPLS", "DPES", "DPSH" through the disc host, else as read: false when they could not be written.
bool WriteDiscListTexts(const DiscProjectInfo* disc, const char* path, HMMIO file);
// Marks the disc project changed and counts the arrangement as one of its movies.
void AddLoadedMovieToDisc(ProjektInfo* arrangement);
int32_t GetDiscMovieCount();

// The current disc project's file name and folder; without a current disc project both read as
// text 166 ("-- Aucun projet actif --"), and the setters do nothing and answer 0. The file name
// always carries the extension ".MFI" (the host's movie file of the project; a name without one
// gets it, another is replaced, an empty name stays empty).
const char* GetDiscProjectFileName();
int SetDiscProjectFileName(const char* name);
const char* GetDiscProjectFolder();
int SetDiscProjectFolder(const char* folder);
// A disc project is current and open (it has a file name).
bool HasDiscProject();
// The disc project holds movies.
bool DiscProjectCarriesArrangements();
// The files a saved disc project uses, for the explorer's marks: its movie file (".MFI") and the
// component's ".DIP" beside it, and the file of every shown movie it takes (not those left out of
// the disc) that has a folder. Empty without a disc project saved once.
std::vector<std::string> GetDiscProjectUsedFiles();
// Writes the disc project with every visible arrangement as a movie file at the path (beside it
// and renamed when complete); the disc project then carries that path's folder and name. Nonzero
// on success; a failure keeps the old file and the disc project's name.
int SaveVIPWithDiscProject(DiscProjectInfo* disc, const char* path, uint32_t flags);
