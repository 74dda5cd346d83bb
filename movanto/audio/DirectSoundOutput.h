// Play unit 0 through DirectSound: one looping secondary buffer that a 2 ms multimedia timer
// (the feeder) refills a quarter at a time behind the play cursor, which is also the output clock.
#pragma once

#include "audio/Forward.h"

#include <dsound.h>

#include <cstdint>

struct PlayUnit;

#define DS_MAX_DEVICES 127
#define DS_DEVICE_NAME_LENGTH 255
// The main frame's command that switches between DirectSound and waveOut output.
#define PLAY_COMMAND_TOGGLE_OUTPUT 33266u

struct DirectSoundDevice {
    GUID guid; // all zero for the primary driver
    char name[DS_DEVICE_NAME_LENGTH + 1];
};

// The "dsound" module and its two entry points; 0 when either is missing (the module is freed).
int32_t LoadDirectSound();
void UnloadDirectSound();

// The device list, filled by enumeration (at most DS_MAX_DEVICES entries).
bool EnumerateDirectSoundDevices();
BOOL CALLBACK DirectSoundEnumCallback(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);
int32_t DirectSoundDeviceCount();
const DirectSoundDevice* DirectSoundDeviceAt(int32_t index);

// The device chosen in the program settings (a null GUID: the primary driver).
void SetSelectedDirectSoundDevice(const GUID& guid, const char* name);
const DirectSoundDevice& GetSelectedDirectSoundDevice();

// The output choice of the program's option word (set: DirectSound), kept here so that the
// engine below the shell can read it; the shell mirrors its option bit into it.
bool IsDirectSoundOutputChosen();
void SetDirectSoundOutputChosen(bool on);
// The program's timer-video flag: the feeder draws the video frame while it is set.
bool IsTimerVideoFlagSet();
void SetTimerVideoFlag(bool on);

int32_t SelectDirectSoundOutput();
int32_t SelectWaveOutOutput();
// The output switch of the main frame's command: from DirectSound releases unit 0's objects and
// selects waveOut, otherwise selects DirectSound. Answers the selection's result.
int32_t ToggleDirectSoundOutput();
// The document's command PLAY_COMMAND_TOGGLE_OUTPUT: disabled while playback runs (refused with
// -1 then), checked while DirectSound is chosen; otherwise ToggleDirectSoundOutput's answer.
int32_t OnToggleOutputCommand();
bool IsToggleOutputCommandEnabled();
bool IsToggleOutputCommandChecked();

int32_t OpenDirectSound(PlayUnit* unit);
int32_t CreateSecondaryBuffer(PlayUnit* unit, const WAVEFORMATEX* format);
int32_t PrefillDirectSoundBuffer(PlayUnit* unit);
int32_t StartDirectSoundPlayback(PlayUnit* unit);
int32_t StopDirectSoundPlayback(PlayUnit* unit);
void ReleaseDirectSoundObjects(PlayUnit* unit);
// Mixes quarters into the ring mixed ahead until it is full (the mixer thread's work, under the
// engine lock); the quarters mixed.
int32_t FeedDirectSoundBuffer(PlayUnit* unit);
int32_t FillDirectSoundBlock(PlayUnit* unit, int32_t bytes);
// The output clock from the play cursor (the tick's; false when the buffer does not play or a
// clock read elsewhere held the clock's lock: the progress counts at the next call).
bool UpdateDirectSoundClock(PlayUnit* unit);
int32_t GetQueuedPlayPosition();

// Begins the timer period of a callback timer (the device's minimum, 1 ms or more, at most its
// maximum); on failure the frame's info line gets "No Timer 1" or "No Timer 2" and 0 is answered.
UINT BeginCallbackTimerPeriod();
void StartDirectSoundFeeder();
// The feed starts anew, as at the start of playback: the next tick only looks, later ones feed a
// quarter once a quarter has played. (A test that ticks the feeder itself calls it after
// stopping the feeder's own timer, which may have ticked in between.)
void RestartDirectSoundFeedClock();
void StopDirectSoundFeeder();
// One tick of the feeder (the timer's callback calls it), a real-time section as a whole: copies
// the quarters mixed ahead behind the play cursor, counts the clock and stops the sound at the
// output's end or while Escape is held.
void DirectSoundFeederTick();
// One pass of the mixer thread (started and stopped with the feeder): under the engine lock, reads
// ahead and mixes quarters until the ring mixed ahead is full, posts the mix's messages and
// follows the picture. The quarters mixed. (A test that ticks the feeder itself calls it too.)
int32_t DirectSoundMixAhead();
// Sizes the ring mixed ahead for the unit's play (about 300 ms of quarters), at the play's start
// while no tick runs.
void SizeMixAheadRing(PlayUnit* unit);
// Quarters mixed and not yet fed, the ring's quarters, and the silent quarters the tick fed for
// want of mixed ones since the play's start.
uint32_t MixedAheadQuarters();
uint32_t MixAheadCapacity();
uint32_t SilentQuartersFed();
// Notes on the GUI thread whether Escape is held while one of the program's windows is in front;
// the tick reads the note (the play host's timer and the play's start keep it).
void NoteEscapeKeyState();
// TRUE on the thread the running feeder last ticked on; FALSE everywhere while it is stopped.
BOOL IsDirectSoundFeederThread();

void ReportDirectSoundError(HRESULT code);
// Offers the switch to waveOut after a freeze: 1 when it was taken.
int32_t ShowDirectSoundFreezeWarning();

// Bytes the device has played since the last write, from the write position forward to the play
// cursor across the buffer's end, in whole 4-byte frames.
int32_t FreeRingBytes(int32_t lastWrite, int32_t playCursor, int32_t bufferBytes);
// A tick whose work took more than 40 quarter-buffer times and more than 2 s froze the output.
bool IsFeedFrozen(uint32_t elapsedMs, uint32_t quarterMs);
// Milliseconds of the given frames at the rate (0 for a rate of 0 or below).
uint32_t SamplesToMs(int32_t rate, int64_t frames);

// The last two draw durations of the video frame (newest first), shared with the video clock.
void ShiftDrawDurations(uint32_t newest);
uint32_t AverageDrawDuration();
void ResetDrawDurations();
