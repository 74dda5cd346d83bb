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
// The GUI thread's MIDI step, every 20 ms while the clock runs (a timer StartMidiClock sets on the
// GUI thread, StopMidiOutput ends): tells of the batches refused since the step before.
void MidiPlayStep();

// Playback around the buffers: the configured device opened for every track and the engine's
// clock started at `position`; per buffer the window moves on by `frames`; at the stop every
// sounding note is ended. Answers false when playback is to be refused: MIDI alone and no device
// (the user is told). With `quiet` the device is not opened and nobody is told. MIDI may not
// play when it answers true (IsMidiPlaying, MidiErrorState).
// A MIDI project played alone opens the configured device the same way.
bool StartMidiPlayback(ProjektInfo* arrangement, int32_t position, int32_t quiet = 0);
// Starts the engine's clock once the playback start has prepared the devices (false when the
// engine's timer does not run).
bool StartMidiClock();
bool IsMidiClockRunning();
void AdvanceMidiTime(ProjektInfo* arrangement, int32_t frames);
// A mix that may not wait takes the MIDI state only by a try and leaves the jobs it made in a
// fixed outbox (the engine's queue takes a lock): the feeder hands them to the engine after the
// mix with this.
void DeliverMixedMidiJobs();
// Ends every sounding note, has the engine deliver every job it holds (its flush returns when it
// has) and stops it; every track of the arrangement loses its device. On the GUI thread, batches
// refused since the last MIDI step are shown then (ShowPendingMidiOverload).
void StopMidiOutput(ProjektInfo* arrangement);
// Note-offs for the notes still sounding on the track, at the current MIDI time.
void SilenceMidiTrackNow(SampleInfo* track);
// Loop wraps and jumps: every track but `skipTrack` ends its sounding notes at `position` (of the
// window being played), or with `markOnly` at the start of its next buffer; only while MIDI plays.
void SilenceMidiArrangement(ProjektInfo* arrangement, int32_t position, bool markOnly, SampleInfo* skipTrack);
// The same for the `channels` only (bit n: channel n).
void SilenceMidiArrangement(ProjektInfo* arrangement, int32_t position, uint16_t channels, bool markOnly,
                            SampleInfo* skipTrack);
// Marks `channel` (-1: all) of the track's sounding notes to be ended at its next buffer, as when a
// MIDI object leaves the track; nothing for a track that has not played.
void MarkMidiChannels(SampleInfo* track, int32_t channel);
// Whether the arrangement holds a MIDI object (with `inRange`: one overlapping its loop range).
bool ArrangementHasMidiObjects(const ProjektInfo* arrangement, bool inRange);
// Whether the MIDI clock runs (StartMidiPlayback succeeded and StopMidiOutput has not run).
bool IsMidiPlaying();
// The grid step of a quantisation of `notesPerBar` in milliseconds: the bar of the output's
// arrangement (the arrangement's when the output is none).
double QuantiseGridMs(const ProjektInfo* arrangement, const ProjektInfo* output, uint8_t notesPerBar);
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

// Program start: counts the windows of the audio workstations that may hold the MIDI engine too,
// starts the engine, and counts the output devices (the no-device flag when there are neither
// output nor input devices). Answers 1.
int32_t InitMidiAtStartup();
// Top-level windows whose titles begin (ignoring case) with the name of one of the workstations.
int32_t CountAudioWorkstationWindows();
// What start-up counted: output devices, and whether there is no MIDI device at all.
int32_t MidiOutputDeviceCount();
bool IsMidiDeviceMissing();
// The output device every track plays on (setting "MidiPlayDevice"; -2: none).
void SetMidiPlayDevice(int32_t device);
int32_t GetMidiPlayDevice();
// The last playback error: 0 none, 1 reported, 21 no device could be opened, 100 while reporting.
int32_t MidiErrorState();
// Tells the user that `device` cannot be opened (a device number with the top bit set names an
// input device); nothing for a device that does not exist.
void ReportMidiDeviceError(uint32_t device);
