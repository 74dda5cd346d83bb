// The calls of the save into other parts of the program: the media-project list, and those built
// later (the disc host's on-disk mark, the master effect chain, the wave-project save, the MIDI
// file writer). Each of the later ones does the least that keeps a file whole: chunks read earlier
// are written back unchanged; what cannot be done answers the failure and sets the last error.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

// The "LIST" type "phys" of the media projects the arrangement uses; counter may be null.
int WritePhysList(ProjektInfo* arrangement, const char* fileName, HMMIO file, uint32_t flags,
                  int32_t* counter);
// The master audio-effect chain ("LIST" type "AUFX") when the arrangement has one.
int WriteMasterEffectChain(ProjektInfo* arrangement, const char* fileName, HMMIO file);
// A wave project saved under its own path before the arrangement that uses it.
int SaveProjektAsWaveFile(ProjektInfo* project);
// A MIDI project written as a standard MIDI file, through the writer the audio engine registers
// (without one the write fails with ERROR_NOT_SUPPORTED).
int WriteStandardMidiFile(ProjektInfo* midiProject, const char* fileName, double tempo);
typedef int (*StandardMidiFileWriter)(ProjektInfo* midiProject, const char* fileName, double tempo);
void SetStandardMidiFileWriter(StandardMidiFileWriter writer);

// The disc host's mark that a project is present on disk: the arrangement's file mark, which
// makes a save write in place instead of asking for a name.
void SetVIPHasDiscProject(ProjektInfo* project);
void SetVIPHasDiscProject(ProjektInfo* project, int flag);
int VIPHasDiscProject(const ProjektInfo* project);
