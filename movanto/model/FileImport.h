// The one routine through which a file comes into an arrangement: classified by its import type,
// applied to an existing object (effect presets), read as object files, or loaded as a wave
// project and placed as new objects, then finished (a picture's sound, tempo and key).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

PlayListEntry* LoadFileIntoArrangement(const char* file, const char* originalFile, int32_t track,
                                       int32_t position, ProjektInfo* arrangement, int32_t updateFlags,
                                       int mayShare, uint32_t extraObjectFlags, uint32_t flags,
                                       int32_t loaderValue);
bool MayShareLoadedProject(int32_t importType);
PlayListEntry* FindTargetObject(ProjektInfo* arrangement, int32_t position, int32_t track, int* behindLast,
                                uint32_t flags);
PlayListEntry* FindAudioTargetObject(ProjektInfo* arrangement, int32_t position, int32_t track,
                                     int* behindLast);
int32_t GetAppendPosition(ProjektInfo* arrangement, int32_t track, uint32_t flags);
void SetStandardSoundColours(uint32_t* colour1, uint32_t* colour2);

#define IDS_HARMONY_NOT_ADAPTED 1636
#define IDS_AUDIO_PRESET_NO_TARGET 32786
#define IDS_VIDEO_PRESET_NO_TARGET 32787
