// Finding the project that already holds a file before one is built again: open projects by
// folder and name, by the media file a hard-disk project was made for, preview projects, the
// audio project of a video, and the wave project of a media file in the wave-project folder
// (open, or loaded from its files there). Also the kind tests by file name and the small
// accessors of a project's file identity.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

// Lists searched by FindProjektByPath.
#define FIND_WAVE_PROJECTS 0x1u
#define FIND_ARRANGEMENTS 0x2u
// Search disk argument of FindProjektForFile: only when the path is on a CD-ROM drive.
#define FIND_DISK_WHEN_CDROM (-1)

// Projects a finder accepts; null accepts all.
typedef bool (*ProjektTest)(const ProjektInfo* project);

ProjektInfo* FindProjektByPath(const char* name, const char* folder, DWORD lists, ProjektTest test);
ProjektInfo* FindProjektBySourceFile(const char* mediaPath, ProjektTest test);
ProjektInfo* FindPreviewProjekt(const char* mediaPath, ProjektTest test, int32_t count, int32_t kind);
ProjektInfo* FindProjektForFile(const char* mediaPath, const char* name, const char* folder,
                                int32_t searchDisk, ProjektTest test, int32_t count, int32_t kind);
// The open project for a full path: by folder and name, then by source file, then a preview.
ProjektInfo* FindProjektForPath(const char* path);
// nameOut (MAX_PATH, may be null) receives the name the folder rules give when a candidate did
// not fit the video, or the name made for a VOB's audio.
ProjektInfo* FindAudioProjektOfVideo(const char* videoPath, const char* text, char* nameOut, bool allowVob);
ProjektInfo* FindAudioProjektOfProjekt(ProjektInfo* project);

// The wave project of the media file in the wave-project folder, open or loaded from its
// ".HDP" or ".WAV" there, that was made from the media and (length not -1) has that length.
// path (MAX_PATH) receives the name to use when none is returned: the first free name, the
// name the user chose, or empty when the user cancelled. A file that does not load is kept
// (logged) and its name counts as taken.
ProjektInfo* FindOrLoadWaveProjekt(const char* mediaPath, int32_t length, char* path);

// 1 when the buffer holds a non-empty path.
int GetProjektFilePath(const ProjektInfo* project, char* buffer, int size);
int IsPreviewProjekt(const ProjektInfo* project);
int IsTakeProjekt(const ProjektInfo* project);
int IsEffectProjekt(const ProjektInfo* project);
int IsVideoWaveProjekt(const ProjektInfo* project);
int IsWaveFileProjekt(const ProjektInfo* project);
int IsNoFileWaveProjekt(const ProjektInfo* project);
uint32_t GetWaveProjektFlags(const ProjektInfo* project);

#define IDS_WAVE_FILE_NAME_TITLE 383 // "Nom de fichier pour fichier wave"
#define IDS_WAVE_FILE_FILTER 1518
// pi_Flags: a wave project holding the audio of a video.
#define PI_FLAG_AUDIO_OF_VIDEO 0x2000000u
#define PI_FLAG_RECORDED_AUDIO 0x20000000u
