// Changing objects by sample processing: the selected objects' wave projects are copied (or, for a
// hard-disk project with the in-place option, changed where they are), the copy is processed
// (reverse, normalise, resample, stretch, pitch, surround, the offline plug-in chain) and the
// objects are pointed at it with their source positions, loop and length moved to match. One
// processed copy serves every selected object of the same source. GUI thread.
#pragma once

#include "audio/MidiObjectChange.h"
#include "model/Forward.h"

#include <cstddef>
#include <cstdint>

// Commands.
#define CHANGE_COMMAND_PLUGINS 32818
#define CHANGE_COMMAND_REVERSE 33132
#define CHANGE_COMMAND_NORMALISE 33148
#define CHANGE_COMMAND_RESAMPLE 33150
#define CHANGE_COMMAND_STRETCH 33151
#define CHANGE_COMMAND_PITCH 33152
#define CHANGE_COMMAND_SURROUND 33154

// Resource texts.
#define IDS_NO_FREE_FILE_NAME 1608

// The processing of a command that another library brings: renders into the copy from the source
// over the object's source frames [start, end); false when nothing was processed (the objects
// stay on their source).
using ObjectSampleProcessing = bool (*)(ProjektInfo* copy, ProjektInfo* source, int32_t start, int32_t end);
// Set at start-up; null takes the command's processing away.
void SetObjectSampleProcessing(int32_t command, ObjectSampleProcessing processing);

// Runs the command on the selected objects of params->cop_Arrangement. The number of objects
// changed; -1 when the project is not an arrangement.
int32_t ProcessSelectedObjects(ChangeObjectsParams* params, bool redraw);
// The empty or copied wave project the processing writes into, named in the folder; null when it
// cannot be made.
ProjektInfo* MakeChangedCopyOfWaveProject(ProjektInfo* source, const ChangeObjectsParams* params,
                                          uint32_t bits, const char* folder);
// base + "%03d" for the first of 0..999 whose file does not exist in the folder and that no open
// wave project has; the extension "hdp" for hard-disk projects (kind 0x2), else "wav". False
// when all thousand are taken.
bool MakeUniqueWaveFileName(uint32_t kind, const char* sourcePath, const char* folder, char* out,
                            size_t size);
// Moves one object to the new project (the same sample index), adjusting its positions for the
// command (null params: the source only changed size). 1 when moved.
int32_t ChangeObjectSource(PlayListEntry* object, ProjektInfo* newProject, const ChangeObjectsParams* params);
// The least form of the engine's project resample and stretch: every sample of old resampled or
// stretched by the factor into the sample of the same index of new (sized by the caller).
bool ResampleOrStretchProject(ProjektInfo* oldProject, ProjektInfo* newProject,
                              const ChangeObjectsParams* params);
