// The container of every project-family file (RIFF form "KVOR"): the chunk routines through
// which every writer writes, the save into a temporary file beside the target that replaces the
// target only when everything was written, and the top-level save operations.
#pragma once

#include "project/ProjectChunks.h"

#include <windows.h>

#include "win32/filereplace.h"
#include "project/Forward.h"

#include <cstdint>
#include <string>

// Save flags handed from SaveProjektFile to every writer.
#define SAVE_FLAG_PHYS_WITH_SOURCE_PATH                                                                      \
    0x1u                              // media projects stored with the folder and extension of their source
#define SAVE_FLAG_STRUCTURE_ONLY 0x4u // no "phys" list, no object lists, media projects not saved first
#define SAVE_FLAG_PHYS_WITHOUT_FOLDER 0x8u // media projects stored without folder

// The header kind every writer stores in "SVIP".
#define SVIP_HEADER_KIND 15

// Resource texts of the save.
#define IDS_ONLY_WITH_REAL_PROJECT 1488
#define IDS_CANNOT_SAVE_FILE 1500
#define IDS_SAVE_FAILED_KEPT_OLD 7400

// pi_Flags: a hard-disk wave project whose header is unchanged (not written unless forced).
#define PI_FLAG_HEADER_UNCHANGED 0x10u
// pi_Flags: the project is always saved (unless on a CD-ROM).
#define PI_FLAG_FORCE_SAVE 0x20000000u

// ---- Chunk routines -------------------------------------------------------------------------
// Every routine answers 1 on success and 0 on failure; an mmio error of an open or close step
// goes through ReportMioError, a short write is reported by CoreFileWrite itself.

// Opens a chunk with its id and the expected payload size (corrected on close).
int OpenChunk(HMMIO file, MMCKINFO* chunk, FOURCC id, DWORD expectedSize);
// Opens a "LIST" chunk of the list type.
int OpenListChunk(HMMIO file, MMCKINFO* chunk, FOURCC listType);
// Opens the outermost "RIFF" chunk of the form type.
int OpenRiffForm(HMMIO file, MMCKINFO* chunk, FOURCC formType);
// Closes a chunk: its size becomes the payload written, and an odd payload gets its pad byte.
int CloseChunk(HMMIO file, MMCKINFO* chunk);
// Writes payload bytes into the open chunk.
int WriteChunkData(HMMIO file, const void* data, int32_t count, const char* fileName);
// Opens, fills and closes one ordinary chunk.
int WriteWholeChunk(HMMIO file, FOURCC id, const void* data, int32_t count, const char* fileName);
// A zero-terminated text as a chunk of its own (terminator included); nothing for an empty or
// missing text (result 1).
int WriteStringChunk(HMMIO file, FOURCC id, const char* text, const char* fileName);

// Project files are read and written through a buffer of this size: a file of many objects is
// thousands of small chunks, each a few calls of the file layer.
inline constexpr LONG kProjectFileBlock = 1 << 20;
// Gives the handle a buffer of kProjectFileBlock bytes, or of `size` bytes where that is less
// (the file's size, for a read; not below the default buffer), unless it has one at least as
// large. A handle the buffer cannot be given to keeps working unbuffered.
void UseProjectFileBuffer(HMMIO file, int64_t size);

// ---- Safe save ------------------------------------------------------------------------------

// A new file beside the target through the platform's safe replacement (same folder, the old
// file's mode kept, synced before the rename). The target is replaced only by Commit; destroying
// the object without Commit removes the new file and leaves the target as it was.
class CProjectSaveFile {
public:
    explicit CProjectSaveFile(const char* targetPath);
    ~CProjectSaveFile();
    CProjectSaveFile(const CProjectSaveFile&) = delete;
    CProjectSaveFile& operator=(const CProjectSaveFile&) = delete;

    // Creates the new file; null (last error set) when it cannot be created.
    HMMIO Open();
    HMMIO Handle() const { return m_File; }
    const char* TempPath() const { return m_Replacement.TemporaryPath().c_str(); }
    const char* TargetPath() const { return m_TargetPath.c_str(); }
    // Closes the handle but keeps the new file (for writers that open the file themselves).
    int CloseFile();
    // Closes the new file and renames it over the target: 1, or 0 (the new file removed, the
    // target untouched).
    int Commit();
    // Closes and removes the new file.
    void Abort();

private:
    std::string m_TargetPath;
    win32::FileReplacement m_Replacement;
    HMMIO m_File = nullptr;
};

// ---- Saving ---------------------------------------------------------------------------------

// Writes any project by its kind: 1 on success (also for a skipped file), 0 on failure (the old
// file, if any, is left as it was and the user is told).
int SaveProjektFile(ProjektInfo* project, const char* fileName, int force, uint32_t flags);
// Opens the "RIFF" form "KVOR", calls SaveVIPInFile, closes the form.
int WriteArrangementFile(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags);
// The chunks of one arrangement into the currently open chunk (movie files call it once per
// arrangement). physCounter: counter of referenced media projects, or null.
int SaveVIPInFile(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags,
                  int32_t* physCounter);
// The save of an arrangement with its pre-conditions and the media projects it needs.
int SaveArrangementWithMedia(ProjektInfo* arrangement, uint32_t flags);
// 1 when every object's source project is saved, else 0 after message 1500.
int CheckTrackSourcesSaved(SampleInfo* track);
// Numbers the arrangement's MIDI projects 1..n in list order (objects store that number).
void NumberMidiProjekts(ProjektInfo* arrangement);

// ---- Stamps ---------------------------------------------------------------------------------

// The program's build date as yyyymmdd.
int32_t GetBuildDateStamp();
// The same from a date text "Mmm dd yyyy" ("May 28 2009" -> 20090528); 0 when unreadable.
int32_t BuildDateStampFromText(const char* dateText);
// The fixed version record (52 bytes) of a file's version resource: 1 when filled, else 0.
int GetFileFixedVersionInfo(const char* fileName, uint8_t* buffer52);
// The same for the program's own module file.
int GetProgramVersionInfo(uint8_t* buffer52);

// Seconds since 1970 stored as the time of writing; tests may fix the clock (null: real time).
int32_t GetProjectWriteTime();
void SetProjectWriteTimeSource(int32_t (*source)());
