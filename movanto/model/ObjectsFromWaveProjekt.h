// Objects made from a wave project: one object per track of the hand-over wave project on
// consecutive tracks of an arrangement, with source span, loops, colours, name, source file,
// sample-rate and tempo adaptation and the finishing of pictures and videos; and the small
// rules around it (colours, tempo from a folder name, keying modes from file names).
#pragma once

#include <cstdint>

#include "model/Forward.h"

// The program options object creation reads (application settings).
#define CREATE_OPTION_RESAMPLE 0x800u       // audio of another rate gets a resample factor
#define CREATE_OPTION_VIDEO_LOOPS 0x200000u // video loops take the tempo of their folder
struct TObjectCreationOptions {
    uint32_t options;
    bool autoFade;      // the arrangements' automatic fades
    int32_t fadeMillis; // their length
    int32_t fadeKinds[2];
};
void SetObjectCreationOptions(const TObjectCreationOptions* options); // null: the defaults (resampling on)
const TObjectCreationOptions& GetObjectCreationOptions();

// updateFlags bits.
#define CREATE_UPDATE_SELECT_REDRAW 0x1
#define CREATE_UPDATE_LENGTH 0x2
// The colour pair that asks for the default colours.
#define CREATE_DEFAULT_COLOUR 0xFFFFFFu

// The last object created, or null (messages 1730, 1600, 1496 for the three refusals).
PlayListEntry* InsertObjectForProjekt(ProjektInfo* arrangement, int32_t position, int32_t track,
                                      uint32_t colour, uint32_t colour2, uint32_t objectFlags,
                                      uint32_t objectFlags2, const char* name, const char* sourceFile,
                                      int32_t updateFlags);
// Makes room for the hand-over project on the track (inserting or appending tracks) first.
PlayListEntry* InsertObjectOnFreeTrack(ProjektInfo* arrangement, int32_t position, int32_t track,
                                       int useMarkedLength, const char* sourceFile);

bool GetObjectColours(const ProjektInfo* project, uint32_t* colour, uint32_t* colour2);
void SetObjectSourceFileName(PlayListEntry* object, const char* file);
double TempoFromFolderName(const ProjektInfo* project, double fallback);
uint32_t KeyingModeFromFileName(const char* path);
bool IsPluginEffectPath(const char* path);
void ApplyKeyingFromFileName(PlayListEntry* object);

#define IDS_NO_ROOM_FOR_SOUND 1730
#define IDS_FUNCTION_ONLY_FOR_MOVIES 1600
#define IDS_NO_ACTIVE_MOVIE 1496
