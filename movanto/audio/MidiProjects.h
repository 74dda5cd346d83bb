// The timed events of a MIDI project: one 48-byte record per event, back to back in the project's
// event block (pi_MidiArray, pi_MidiArraySize bytes), sorted by time. A system-exclusive message
// takes one record per byte (status 0xF0).
#pragma once

#include "audio/Forward.h"
#include "model/records/MidiEvent.h"

#include <cstdint>

// DuplicateMidiProject flags.
#define DMP_CREATE_EMPTY 0x1u // make the project even when no event passes
#define DMP_NO_SYSTEM 0x2u    // leave out system and meta messages other than system-exclusive
#define DMP_NO_SYSEX 0x4u     // leave out system-exclusive bytes

int32_t MidiEventCount(const ProjektInfo* project);
// A copy of `source` with the events of `track` (-1 all) and of the channels in `channels` (bit n
// = channel n); with an arrangement it joins the arrangement's MIDI projects. Null when nothing
// passes (unless DMP_CREATE_EMPTY) or memory runs out.
ProjektInfo* DuplicateMidiProject(ProjektInfo* arrangement, ProjektInfo* source, int32_t track,
                                  uint32_t channels, uint32_t flags);
void CountMidiEvents(ProjektInfo* project);
// 0 when both hold the same events (or neither has any), 1 otherwise.
int CompareMidiEvents(const ProjektInfo* a, const ProjektInfo* b);
void MarkAsMidiProjectMember(ProjektInfo* project);
bool IsMidiProjectMember(const ProjektInfo* project);
ProjektInfo* FindOwnMidiCopy(ProjektInfo* arrangement, ProjektInfo* project);
void AssignMidiProject(ProjektInfo* arrangement, PlayListEntry* object, ProjektInfo* project);
void ReassignMidiProject(ProjektInfo* arrangement, ProjektInfo* oldProject, ProjektInfo* newProject);
// After objects came from `other`: the arrangement's MIDI objects play projects of its own.
void MakeOwnMidiProjects(ProjektInfo* arrangement, ProjektInfo* other);
void MakeOwnMidiProject(ProjektInfo* arrangement, PlayListEntry* object);
int32_t CountUsedMidiProjects(ProjektInfo* arrangement, int deep);
// A MIDI project found without users at three clean-ups in a row is deleted.
bool RemoveUnusedMidiProjects(ProjektInfo* arrangement);
// Event times scaled by `factor` (times as whole milliseconds again), unless the project does not
// rescale.
void RescaleMidiEvents(ProjektInfo* project, double factor);
bool SetMidiObjectTempo(PlayListEntry* object, double bpm);
// The object follows the arrangement's tempo: its events take that tempo and its source range,
// loop and length scale with the old tempo over the new one.
bool AdaptMidiObjectToTempo(PlayListEntry* object, ProjektInfo* arrangement);
// Makes the model's copies of MIDI objects rescale their events through this file.
void RegisterMidiProjectServices();
