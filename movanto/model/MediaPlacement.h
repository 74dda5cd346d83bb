// A loaded media project placed into an arrangement: track and position, the first media's tempo
// and resolution taken over, the objects made, pictures and videos finished, and a video's sound
// object one track below it, bound to the video under one group number.
#pragma once

#include <cstdint>

#include "model/Forward.h"

// Import flags the placement reads (the central import's flag word).
#define IMPORT_NO_REDRAW 0x1u
#define IMPORT_KEEP_PLAYING 0x4u
#define IMPORT_NO_SOUND_LOAD 0x200u
#define IMPORT_ANSWER_HD_YES 0x2000u
#define IMPORT_STORYBOARD_INDEX 0x4000u
#define IMPORT_NO_VIDEO_SOUND 0x8000u
#define IMPORT_APPEND 0x10000u
#define IMPORT_SOUND_FLAG 0x40000u
#define IMPORT_KEEP_TRACK 0x100000u
#define IMPORT_NO_SCROLL 0x800000u
#define IMPORT_NO_RESOLUTION 0x4000000u

// ple_Flags set by the placement.
#define PLE_BEING_PLACED 0x4u
#define PLE_VIDEO_SOUND_BOUND 0x800u
#define PLE_STRETCHED_ALONE 0x1000000u
// ple_Flags2 of the sound of a surround video.
#define PLE2_SURROUND_SOUND 0x80000000u
// Picture flag words.
#define PLE_PICTURE_PLAIN 0x400u
#define PLE_PICTURE_CLEARED_BITS 0x62007C00u
// The global state bits held during a placement.
#define PLACEMENT_STATE_BITS 0x78000u

PlayListEntry* PlaceMediaProjectIntoArrangement(ProjektInfo* waveProject, int32_t track, int32_t position,
                                                ProjektInfo* arrangement, int32_t updateFlags,
                                                uint32_t extraObjectFlags, uint32_t flags);
// The mix mode a newly placed picture or video starts with: laid plainly over the tracks below it,
// or keyed as its file asks for a video of the slide or plug-in folder.
void SetPlacedObjectMixMode(PlayListEntry* object, const ProjektInfo* waveProject);
void EnsureTrackVisible(ProjektInfo* arrangement, int32_t track, int32_t ignored);
bool IsProjectInSlideFolder(const ProjektInfo* project);
bool IsFreeLengthProject(const ProjektInfo* project);
void ScrollViewToNewObject(ProjektInfo* arrangement, int32_t track, int32_t trackView, PlayListEntry* object,
                           int32_t position);
int AlignSoundToVideoObjects(ProjektInfo* arrangement, PlayListEntry** videoObjects, int32_t count,
                             PlayListEntry* sound, int32_t* soundEnd, int trim);
void SetVideoSoundReference(ProjektInfo* videoProject, PlayListEntry* sound, const char* soundPath,
                            bool isWave);

// The project's surround answer (2 surround, -1 no sound, else plain) from the import side;
// without it every video counts as plain.
typedef int (*SurroundTest)(const ProjektInfo* project);
void SetSurroundTest(SurroundTest test);
