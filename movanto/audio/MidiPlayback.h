// MIDI objects played beside the audio: per play buffer the mix hands each MIDI object of a track
// here; its events in the buffer's window become timed jobs for the MIDI engine, which sends them
// on its own clock. A batch the engine refuses on the DirectSound feeder thread is logged and
// counted there; the user hears of it once, on the GUI thread.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

// Plays the part of `object` (a MIDI object on `track`) that lies in the next `length` samples
// from the play start position; `output` is the project being played (the arrangement or its
// output). Answers `length` when the object was handled, 0 when nothing was played.
int32_t PlayMidiObject(ProjektInfo* arrangement, ProjektInfo* output, PlayListEntry* object,
                       SampleInfo* track, int32_t length, uint32_t flags);

// Batches the engine refused since start-up (any thread).
int32_t MidiOverloadCount();
// On the GUI thread: shows "MidiEngine overload !" once when batches were refused since the last call.
void ShowPendingMidiOverload();

// Playback around the buffers: the engine opened and its clock started at `position`; per
// buffer the window moves on by `frames`; at the stop every sounding note is ended.
bool StartMidiPlayback(ProjektInfo* arrangement, int32_t position);
void AdvanceMidiTime(ProjektInfo* arrangement, int32_t frames);
void StopMidiOutput(ProjektInfo* arrangement);
// Note-offs for the notes still sounding on the track, at the current MIDI time.
void SilenceMidiTrackNow(SampleInfo* track);
// Loop wraps and jumps: every track but `skipTrack` ends its sounding notes at `position` (of the
// window being played), or with `markOnly` at the start of its next buffer; only while MIDI plays.
void SilenceMidiArrangement(ProjektInfo* arrangement, int32_t position, bool markOnly, SampleInfo* skipTrack);
// Whether the MIDI clock runs (StartMidiPlayback succeeded and StopMidiOutput has not run).
bool IsMidiPlaying();
// The mix moves the window after a jump or a loop wrap.
void SetMidiPlayStartPosition(int32_t position);
// The window the next buffer covers (arrangement samples) and its MIDI time in milliseconds.
int32_t MidiPlayStartPosition();
int64_t MidiTimeMs();

// Opens `device` for playback (the engine run once at its first use in the program); with
// `first` or `mode` the play start becomes the play cursor and the MIDI time 0 (not for mode 2),
// and with `mode` nothing is opened. 1 when the device is ready.
int32_t PrepareMidiDevice(ProjektInfo* arrangement, int32_t device, int32_t first, int32_t mode);
// Plays a MIDI project alone from `position` (its samples) on `device` (-1: the configured one):
// the controllers and programs before the position first, then its events.
void PreviewMidiProject(ProjektInfo* project, int32_t position, int32_t device);
