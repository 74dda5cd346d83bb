// The beat information of wave projects as the program uses it: the project's effective tempo and
// the taking over of a record read from a wave file, with the key and a variant number derived
// from the record and the file name. The record itself is model/records/BeatInfoRecord.h.
#pragma once

#include "model/records/BeatInfoRecord.h"
#include "model/records/Forward.h"

#include <cstdint>

// The key's distance from C in semitones for a key index (letter - 'A'): A -3, D 2, E 4, F 5,
// G 7, every other index 0.
int32_t KeySemitonesOfIndex(int32_t keyIndex);
// The first of tempo values 1, 2 and 0 of the project's record that is above 0; else fallback
// (also for a null project).
double GetEffectiveTempo(const ProjektInfo* project, double fallback);
// Takes a record read from the file at path into the project: its texts, the tempo value 1 taken
// over from value 0 when the file has none, the record, and the key index, semitones and variant.
void ApplyBeatInfo(ProjektInfo* project, const BeatInfoRecord* record, const char* path);
