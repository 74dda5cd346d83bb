// Open projects found by name or path, and which arrangements use a wave project.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include "model/ProjectFinding.h"

#include <cstdint>

// FindProjektByName flags.
#define FPBN_WAVE_PROJECTS 1u
#define FPBN_ARRANGEMENTS 2u

// Case-insensitive on the project's file name; wave projects are searched first.
ProjektInfo* FindProjektByName(const char* name, DWORD flags);
// Matches the file name and, when a folder is given, the project's folder; a ".WAV" name that
// matches nothing is tried again with the HD project extension. Without a name the folder is the
// full path of the file.
ProjektInfo* FindWaveProjektByPath(const char* fileName, const char* folder);
// 1 when an object of any track (or a parked object) or a placeholder object of the arrangement
// comes from the project.
int IsProjectReferencedByVIP(const ProjektInfo* arrangement, const ProjektInfo* project);

// For a wave project: every arrangement that uses it is redrawn and, with countChange, counted as
// changed.
void RedrawVIPsUsingProject(ProjektInfo* project, BOOL countChange);
// Unlocks the first sample when it has users, hands the current VIP back to the current
// arrangement when it was this project, and closes the project.
void CloseWaveProjekt(ProjektInfo* project);

// The clipboard projects: kind 1 the wave project "Clip", kind 2 the arrangement "VirtClip".
#define CLIP_KIND_WAVE 1
#define CLIP_KIND_ARRANGEMENT 2
ProjektInfo* FindClipProjekt(int kind);
// A new clipboard project shaped like the project (a wave project gives "Clip", an arrangement
// "VirtClip") with the given length; an existing clip of that kind is closed first. Null, with
// message 1606, when the old clip stays open; null when the clip cannot be made.
ProjektInfo* CreateClipProjekt(ProjektInfo* project, int32_t length);
#define IDS_CLIP_STILL_OPEN 1606

// What the shell adds to a new clip: the configured project folder (working-folder kind 1) and
// the default-length and video-standard settings. Without them arrangement clips go to the
// hard-disk folder and nothing further is applied.
struct TClipProjectServices {
    bool (*projectFolder)(char* folder, int size);
    void (*applyClipSettings)(ProjektInfo* clip);
};
void SetClipProjectServices(const TClipProjectServices* services);

const char* NoiseSampleName(DWORD external);
ProjektInfo* FindNoiseSampleProjekt(DWORD external);
ProjektInfo* FindExternalNoiseSampleProjekt();

// The media formats whose sub-sample streams are built: "DrawModeOptions"/"NoSubsampleStreamsIndex",
// one bit per entry of the five format keys.
bool IsEnabledMediaFormatKey(uint32_t key);
// The project's media format key equals an enabled table key.
bool IsEnabledMediaFormat(const ProjektInfo* project);
// The media format key of an open sample project's reader, or 0 (not open, no reader, or the
// reader's information call failed). The media readers register the query; without one there is
// no reader, so 0.
typedef uint32_t (*MediaFormatKeyQuery)(const ProjektInfo* project);
void SetMediaFormatKeyQuery(MediaFormatKeyQuery query);
uint32_t GetMediaFormatKey(const ProjektInfo* project);
DWORD DefaultEnabledFormatMask();
DWORD GetEnabledFormatMask();
