// Construction and destruction of projects (wave projects and arrangements), the global project
// lists of SbGlobals, closing projects and the queries whether a pointer is an open project.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Construction flags of NewProjekt.
#define NP_NO_SUBSAMPLES 0x2u     // do not build sub-samples
#define NP_KEEP_DISPLAY_MODE 0x4u // leave the program's storyboard indicator unchanged
#define NP_EXISTING_FILES 0x8u    // take the existing track files, do not create them
#define NP_NO_MASTER 0x40u        // no master track and no master effects

// Resource texts of project construction.
#define IDS_PROJECT_ALREADY_OPEN 1495
#define IDS_NOT_HD_PROJECT 1513

int32_t GetDefaultSampleRate(); // 48000
// Fills the defaults: sample part zeroed (length 0, 16 bits, kind flags 1), one track,
// arrangement, 48000, tempo 120.0, 384. Returns the description.
ProjektDescription* InitNewProjektDescription(ProjektDescription* description);

// A new project from the description, or null (nothing left behind).
ProjektInfo* NewProjekt(ProjektDescription* description, uint32_t flags);
// A one-track wave project of a media file (a clip or a picture) without sub-samples: the
// sample's kind flags and length, the description's creation flags; its size is the length.
// Null for a path of MAX_PATH characters or more, one without a file name, or a failed NewProjekt.
ProjektInfo* NewMediaFileProjekt(const char* folder, const char* name, int32_t rate, int32_t length,
                                 uint32_t sampleFlags, uint32_t creationFlags = 0);
ProjektInfo* NewMediaFileProjekt(const char* path, int32_t rate, int32_t length, uint32_t sampleFlags,
                                 uint32_t creationFlags = 0);
// An empty project shaped like the template (null: the current arrangement).
ProjektInfo* NewProjektLike(const char* fileName, ProjektInfo* templateProjekt);
// Releases everything kept for the project and frees it.
void DeleteProjekt(ProjektInfo* project);
// Every open arrangement and wave project, for a tool that ends (before FreeSampleBase).
void DeleteAllProjekts();
// Layers above the model release what they keep for a project (by its address) when it is freed:
// each hook is called first thing in DeleteProjekt. At most 16; false when full. Adding a hook twice
// keeps one.
typedef void (*ProjektFreedHook)(ProjektInfo* project);
bool AddProjektFreedHook(ProjektFreedHook hook);

void CloseProjekt(ProjektInfo* project);
void CloseFlaggedArrangements();
void CloseFlaggedSampleProjekts();
void CloseAllSampleProjekts();
void StopAndCloseSampleProjekts();
// True when no project is left.
int CloseAllArrangements();
// The program-wide switch that suppresses closing wave projects.
void SetSampleProjektClosingSuppressed(bool suppressed);
bool IsSampleProjektClosingSuppressed();

int IsOpenArrangement(const void* pointer);
int IsOpenSampleProjekt(const void* pointer);
int IsValidProjekt(const void* pointer);
int IsVisibleArrangement(const ProjektInfo* project);
int IsMidiSubProjekt(const ProjektInfo* arrangement, const ProjektInfo* project);
int IsMarkedOpenArrangement(const ProjektInfo* project);
int AnyMarkedOpenArrangement();
// The listed wave project with the description's file name and folder (ignoring case).
ProjektInfo* FindOpenWaveProjekt(const ProjektDescription* description);

void SetTrackIndex(SampleInfo* track, int32_t index, int keepName);
void SetProjektFileName(ProjektInfo* project, const char* name);
const char* GetProjektName(const ProjektInfo* project); // "No VIP" for null
SampleInfo* GetMasterTrack(ProjektInfo* project);
PlayListEntry* GetFirstMasterObject(ProjektInfo* project);
// The smallest movie number 1..99 that no open arrangement created under the name carries; 0.
int32_t GetFreeMovieNumber(const char* name);

// Temporary files the export code made in this run (".WOXV" in the export folder): closing all
// arrangements deletes these, never a ".WOXV" file the user keeps there.
void RegisterExportTemporary(const char* path);
// Deletes the registered temporaries that still exist; the number deleted.
int32_t DeleteExportTemporaries();

// The current arrangement (the shell's active document); set by the shell. Null once it is no
// longer open.
ProjektInfo* GetCurrentArrangement();
void SetCurrentArrangement(ProjektInfo* arrangement);
