// The volume of objects: ple_Volume, a linear gain where 0xffff is unity, set linearly, in
// decibels or back to unity, the volume-step commands of the arranger and the off switch of the
// selected audio objects. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>

#define OBJECT_VOLUME_UNITY 0xffff

// The volume-step commands (+20, +12, +6, +3, 0, -3, -6, -12, -20 dB) and the one not built.
#define CMD_VOLUME_PLUS_20 32807
#define CMD_VOLUME_MINUS_20 32815
#define CMD_VOLUME_OTHER 32816

// Stores the volume when it differs (marking the object for redraw; a picture or title drops its
// cached bitmaps); with redraw or undo the object's arrangement is redrawn or gets an undo step.
// With clearLevel the cached level becomes 0 in any case.
void SetObjectVolume(PlayListEntry* object, int32_t volume, bool clearLevel, bool redraw, bool undo);
void ResetObjectVolume(PlayListEntry* object, bool clearLevel, bool redraw, bool undo);
void SetObjectVolumeLinear(PlayListEntry* object, double gain, bool clearLevel);
void SetObjectVolumeDb(PlayListEntry* object, double dB, bool clearLevel, bool redraw);
// 0.0 for null; the smallest normal double for volume 0.
double GetObjectVolumeDb(const PlayListEntry* object);
// The level in dB of a volume-step command; false for any other command.
bool VolumeStepLevel(int32_t command, double* dB);
// The step on every highlighted audio object (selected, or under the resting mouse); change count
// and undo step when any was set. The number of objects set.
int32_t SetVolumeStepOfSelected(ProjektInfo* arrangement, int32_t command);
// The same with any level in dB.
int32_t SetVolumeDbOfSelected(ProjektInfo* arrangement, double dB);
