// On which track a new object goes and where on it when no position is given: the default
// track of a file, the corrections by import type, by the kind of the loaded media and by the
// folder the file comes from, the track that already holds files of the same folder, and the
// searches for a free place. Positions are samples at the arrangement's rate; tracks 0-based.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

// Location classes of ClassifyFileLocation.
#define LOCATION_OTHER 0
#define LOCATION_BORDER 1
#define LOCATION_STYLE 2

// The configured folders the classification uses (application settings) and the style wizard's
// test of its files; empty until the shell and the wizard set them.
struct TImportFolders {
    char slideFolder[MAX_PATH];
    char borderFolder[MAX_PATH];
    bool (*isStyleFolderFile)(const char* path, bool clipEffectVariant);
};
void SetImportFolders(const TImportFolders* folders);
const TImportFolders& GetImportFolders();
// The path lies in the folder: at least 2 and below 260 characters, compared without case over
// the folder's length minus one.
bool IsPathInConfiguredFolder(const char* path, const char* folder);
int ClassifyFileLocation(const char* path, bool checkBorders);

// The draw mode is storyboard-type; the clip track is its first track.
bool IsStoryboardMode(const ProjektInfo* arrangement);
bool IsStoryboardClipTrack(int32_t track, const ProjektInfo* arrangement);
// The editing layouts 2 and 4 put each kind on a fixed track.
bool IsFixedLayoutArrangement(const ProjektInfo* arrangement);

// A take file (".TAK") whose media list holds a title project (media kind 5). The answer is
// remembered with the file name, as the file lists ask for the same take again and again.
bool TakeFileHasTitle(const char* path);

int32_t GetDefaultTrackForFile(ProjektInfo* arrangement, const char* file);
int32_t DefaultTrackByImportType(ProjektInfo* arrangement, const char* file);
int32_t* AdjustTrackForImportType(int32_t importType, int32_t* track);
void AdjustTrackForImportTypeInLayout(const ProjektInfo* arrangement, int32_t* track, int32_t importType);
void AdjustTrackForSampleKind(const ProjektInfo* arrangement, int32_t* track, uint32_t sampleFlags,
                              bool force);
void ApplyLocationTrackRule(const ProjektInfo* arrangement, int32_t* track, int locationClass);

// The object's media file: its ple_SourceFileName, else its source project's pi_SourceFileName.
const char* GetObjectSourceFile(const PlayListEntry* object);
SampleInfo* FindTrackForFolder(ProjektInfo* arrangement, const char* folderName, int32_t position,
                               int32_t end, SampleInfo* afterTrack);
SampleInfo* FindTrackForFile(ProjektInfo* arrangement, const char* file, int32_t position, int32_t end,
                             SampleInfo* afterTrack);
int32_t GetTrackIndexForFile(ProjektInfo* arrangement, const char* file, int32_t position, int32_t end);

int IsTrackRangeFree(ProjektInfo* arrangement, int32_t track, int32_t position, int32_t length);

// What is to be placed: its number of tracks and its time span.
struct TPlacementBlock {
    int32_t trackCount;
    int32_t start;
    int32_t end;
};
bool FindFreeTrackRange(ProjektInfo* arrangement, const TPlacementBlock* block, int32_t* track,
                        int32_t* position);
int FindAppendPositionForTracks(ProjektInfo* arrangement, int32_t ignored1, int32_t* position, int32_t* track,
                                int32_t ignored2, int32_t trackCount, const void* required,
                                const PlayListEntry* excludeObject, int32_t ignored3, uint32_t flags);

// Snap options of the views for the append position (mask 64 in editing kinds 3 and 20).
void SetAppendSnapToObjects(bool on);
