// Standard MIDI files to and from the event arrays of MIDI projects. Import converts ticks to
// seconds through the file's tempo map and merges the tracks into one time-sorted array; export
// writes an array as a single-track file with one tempo.
#pragma once

#include "audio/Forward.h"
#include "audio/MidiProjects.h"

#include <cstdint>
#include <vector>

// Tracks taken from a file; the rest are left out.
inline constexpr int32_t kMaxMidiImportTracks = 128;

struct MidiFileContent {
    std::vector<MidiEvent> events; // merged, in time order
    int32_t division = 384;        // ticks per quarter note
    double initialBpm = 120.0;     // the first tempo of the file
    int32_t trackCount = 0;        // highest track index + 1
    int32_t usedTracks = 0;        // tracks that hold events
    int32_t noteCount = 0;         // note-ons with a velocity
    double quarterLength = 0.0;    // music length in quarter notes
};

// True when the bytes start a MIDI file ("MThd", or "RIFF" size "RMID").
bool IsMidiFileHeader(const void* bytes, size_t size);

// Reads and merges the events of a file (times as the file's tempo map gives them). False when
// the file cannot be read as a MIDI file.
bool ReadMidiFileEvents(const char* path, MidiFileContent& content);

// Writes the events (meta records skipped; an event earlier than the one before it is skipped and
// logged) as a format-0 file at `bpm` (120 when 0). False when the file could not be written; an
// existing file of that name is then left as it was.
bool WriteMidiEventsFile(const char* path, const MidiEvent* events, int32_t count, int32_t division,
                         double bpm);

// Writes the project's events to `path` (".MID" added when it has another extension). 1 when
// written, after which the project takes the path and counts as saved; 0 for a missing project or
// path and when writing failed (the project then stays modified).
int ExportMidi(const char* path, ProjektInfo* project, double bpm, int ask);

// Replaces the events of a MIDI project by those of a file (the project keeps its other fields).
bool ImportMidiEventsInto(const char* path, ProjektInfo* project);

// ImportMidiFile flags (in/out).
#define IMF_DECIDED 0x1u // the caller decided already
#define IMF_DROP 0x2u    // drop the new project again
#define IMF_HOLD 0x4u    // the project reaches the caller through `out` only

// A MIDI project of the file's events: `existing` gets them when given, else a new project is made
// (and, with an arrangement, joins its MIDI projects). Without an arrangement with a window, times
// are taken at the file's first tempo as 120 BPM (the arrangement takes that tempo when no object
// carries one). Null when the file cannot be read or memory runs out, and with IMF_DROP or IMF_HOLD.
ProjektInfo* ImportMidiFile(const char* path, ProjektInfo* arrangement, ProjektInfo* existing,
                            ProjektInfo** out, uint32_t* flags);

// Makes the project files' MIDI writer this one.
void RegisterMidiFileServices();
