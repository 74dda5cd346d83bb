// Playback of arrangements and wave projects through a play unit: the unit's lifecycle, the
// program-wide playback state, the waveOut side of the unit and the output clock.
#pragma once

#include "audio/Forward.h"

#include <dsound.h>

#include "win32/mmsystem.h"

#include <cstdint>
#include <mutex>

#define PLAY_UNIT_COUNT 4
#define PLAY_UNIT_MAX_SLOTS 10

// PlayUnit::pu_State
#define PU_STATE_RELEASED 0x000
#define PU_STATE_OPENED 0x100
#define PU_STATE_FILLED 0x200
#define PU_STATE_RUNNING 0x300
#define PU_STATE_STOPPED 0x400

// PlayUnit::pu_Kind
#define PU_KIND_PROJECT 1
#define PU_KIND_FILE_PREVIEW 8
#define PU_KIND_NOTHING 11
#define PU_KIND_CD_GRAB 41
#define PU_KIND_CD_PREVIEW 104 // an audio CD's sectors, filled by the disc host

// PlayUnit::pu_UnitFlags
#define PU_FLAG_REPOSITION 0x200u

// Play-mode word of a project.
#define PLAYMODE_STOP_AT_END 0x08u
#define PLAYMODE_BACKWARDS 0x10u
#define PLAYMODE_RANGE_ONCE 0x40u
#define PLAYMODE_ACTIVE 0x80u

// Messages of the play-host window.
#define WM_PLAY_ENDED 2062u
#define WM_PLAY_REQUESTS 2063u     // the timing threads' requests wait (ApplyPlaybackRequests)
#define WM_PLAY_DEVICE_ERROR 2064u // a buffer's write failed: the message's string id in wParam
#define WM_PLAY_END_REACHED 2065u  // a refill saw the last buffer back: the project, the unit
#define WM_PLAY_CURSOR 2066u       // a refill stopped the unit (lParam): its play cursor is drawn
#define WM_PLAY_INTERNAL_ERROR 2067u // a refill's inconsistency: the static text, the line
#define PLAY_COMMAND_STOP 33191u

struct PlayUnit;
struct IAudioEffect;

// The record travelling with a buffer through the device (the header's user word).
struct WaveInstance {
    WAVEHDR* wi_Header;
    uint32_t wi_Reserved;
    uint32_t wi_LastBuffer;
    HWAVEIN wi_WaveIn;
    HWAVEOUT wi_WaveOut;
    char* wi_Data;
    void* wi_Reserved2;
    PlayUnit* wi_Unit;
    int16_t wi_FreeOnDone;
    int16_t wi_Index;
    // Written to the device and its return not yet handled: only such a record may wait for
    // its return to be freed; any other is freed at once.
    int16_t wi_WithDevice;
};

struct PlayUnit {
    WaveInstance* pu_Instances[PLAY_UNIT_MAX_SLOTS];
    WAVEHDR* pu_Headers[PLAY_UNIT_MAX_SLOTS];
    char* pu_PlayBuffers[PLAY_UNIT_MAX_SLOTS];
    int32_t pu_PlayBufferBytes;
    void* pu_MixBuffer;
    int32_t pu_MixBufferBytes;
    char* pu_SpareBuffers[PLAY_UNIT_MAX_SLOTS];
    int32_t pu_SpareBufferBytes;
    int32_t pu_Counters[2];
    void* pu_TrackBuffers[2];
    int32_t pu_TrackBufferBytes;
    void* pu_AuxBuffers[2];
    int32_t pu_AuxBufferBytes;
    int32_t pu_BufferCount;
    int32_t pu_SamplesPerBuffer;
    int32_t pu_BlockLength; // the mixer's copy: frames of the block being mixed
    int32_t pu_State;
    int32_t pu_BitsPerSample, pu_BytesPerSample, pu_Channels, pu_SampleRate;
    int32_t pu_TrackCount;
    int32_t pu_ProjectFormat;
    HWAVEOUT pu_WaveOut;
    int32_t pu_DeviceId; // -1: no output device
    int32_t pu_SentFrames;
    uint32_t pu_UnitFlags;
    HWND pu_CallbackWindow;
    ProjektInfo* pu_Project;
    int32_t pu_OutstandingBuffers;
    int32_t pu_FirstTrack, pu_EndTrack;
    int32_t pu_MixPosition, pu_RangeStart, pu_RangeEnd;
    int32_t pu_SegmentStart;
    int32_t pu_SegmentWords[2];
    int32_t pu_SegmentCounter;
    int32_t pu_WriteOffset;
    int32_t pu_SlotIndex;
    int32_t pu_LastCursorPosition;
    int32_t pu_PlayPosition;
    int32_t pu_Kind;
    HANDLE pu_PreviewFiles[2];
    int32_t pu_PreviewBytesLeft;
    int32_t pu_PreviewFileCount;
    // The DirectSound side of the unit (DirectSoundOutput.cpp); unit 0 only.
    int32_t pu_DSDeviceIndex; // always 0
    IDirectSound* pu_DirectSound;
    DSCAPS pu_DSCaps;
    GUID pu_DSGuid;
    int32_t pu_DSPrimaryDevice; // 1 when pu_DSGuid is all zero
    char pu_DSName[255];
    IDirectSoundBuffer* pu_pDSBPrimary;
    IDirectSoundBuffer* pu_pDSBSecondary;
    int32_t pu_DSBufferSize;   // bytes of the secondary buffer: one play buffer
    WAVEFORMATEX* pu_DSFormat; // global memory of the largest format size, zero-filled
    int32_t pu_LastWritePosition;
    int32_t pu_UsesDirectSound;
    DWORD pu_DSPlayCursor;     // read last
    DWORD pu_DSPreviousCursor; // read before it
    int64_t pu_OutputSamples;
    uint32_t pu_PlayModeCopy;
    int32_t pu_IsProjectUnit;
    int32_t pu_EndState;
    void* pu_ExtraBuffer;
    int32_t pu_FreezeFlags;
    int32_t pu_StepDirection;
    void (*pu_ReleaseCallback)(ProjektInfo* project);
    void* pu_PreviewUserPtr;
    void (*pu_PreviewUserDestroy)(void* userPtr); // how the preview's object is destroyed
    // The part of a frame the master tempo effect read beyond the whole frames the position
    // moved on, valid while the position is still pu_TempoCarryPosition.
    double pu_TempoCarry;
    int32_t pu_TempoCarryPosition;
    // How the arrangement mix ends: 0 playing, 1 stop asked for (the stop request), 4 the range
    // end was met with a master tempo algorithm: silent buffers until the output counter passes
    // the range end, then 1.
    int32_t pu_StopState;
    // Set while a mix may not wait: a hard-disk sample's data then comes from the windows the
    // feeder read ahead (ReadWaveSourcesAhead).
    int32_t pu_MixWithoutWaiting;
};

extern PlayUnit PlayUnits[PLAY_UNIT_COUNT];

// Current arrangement and state queries.
ProjektInfo* ClearCurrentVIP();
int32_t StartPlayback(ProjektInfo* vip, int32_t prepareOnly, int32_t ignored, int32_t startPosition);
int32_t StartPlaybackAt(ProjektInfo* vip, int32_t position);
int32_t StartRangePlayback(ProjektInfo* vip);
int32_t ToggleRangePlayback(ProjektInfo* vip, int32_t setRange);
int32_t TogglePlayback(ProjektInfo* vip, int32_t ignored);
int32_t StopPlaybackAndMoveRange(ProjektInfo* vip);
int64_t GetEstimatedOutputPosition();
// Guards the playback clock of SampleBase (sb_PlayStartTime, sb_PlayedMillis, sb_DeviceSamples,
// sb_LastEstimate, sb_LastUpdateTime, sb_OutputRate): the thread that learns the device's progress
// writes it while the GUI thread, the feeder and the video clock ask for the estimate. Taken
// last: nothing else is locked or called under it.
std::mutex& PlaybackClockLock();
// The output frame where the mixed data ends, -1 while it goes on (SampleBase's
// sb_EndOutputSample): set by the thread that mixes, read by the threads that follow the output.
int64_t GetEndOutputSample();
void SetEndOutputSample(int64_t frame);
int32_t GetLastFrameNumber();
void SetLastFrameNumber(int32_t frame, int32_t quiet);
int32_t GetPlayStopRequest();
void SetPlayStopRequest(int32_t value);
int32_t GetVIPSampleRate(const ProjektInfo* vip);
void SetVIPSampleRate(ProjektInfo* vip, int32_t rate);
PlayUnit* GetPlayUnitOfProject(const ProjektInfo* vip);
double GetPlaySpeedFactor();
void* GetTrackBuffer(PlayUnit* unit, int32_t n);
bool IsPlayingFlagSet();
bool IsPrefilling();
int32_t GetDrainedCount();
void ReleaseAllPlayUnits();
void ReleaseFinishedPlayUnits();
void ClearPositionQueues();
void EndPlayback(ProjektInfo* vip);
void StopPlayUnit(PlayUnit* unit);
// False when playback must not start (the MIDI engine refused the arrangement).
bool PrepareEffectsForPlayback(ProjektInfo* project, PlayUnit* unit, uint32_t flags);
// Starts the object's chains that do not play yet, as the playback start does; the feeder calls it
// ahead of the mix for objects it is about to play, so that a chain an edit added while playing
// starts there and never inside the mix. It waits for the chains' locks. quiet: a chain that does
// not start is logged once in the run (the feeder tries again with every block).
void StartObjectChainsForPlay(PlayListEntry* object, ProjektInfo* project, bool quiet = false);
// True the first time in a playback run that the chain is noted as failing to start on the
// feeder's side, which tries it again with every block and logs it only then.
bool FirstStartFailureOf(const IAudioEffect* chain);
void ReleaseEffectsAfterPlayback(ProjektInfo* project, uint32_t flags);
// At a reposition: every master and object effect of the unit's project (of one track) that
// answers the capability query 512 is reset.
void ResetAllEffects(PlayUnit* unit);
void ResetTrackEffects(SampleInfo* track);

// The project's play-mode word (kept by the engine for every project that plays).
uint32_t GetPlayModeWord(const ProjektInfo* project);
void SetPlayModeWord(const ProjektInfo* project, uint32_t mode);

// The "Factors" settings of the play units, read at start-up and whenever asked again; values of 0,
// below 0 or above 1 << 20 frames are logged and replaced by the defaults.
struct PlayBufferSettings {
    int32_t studioBuffer;            // "StudioBuffer", 32768
    int32_t testBuffer1;             // "TestBuffer1", 4096
    int32_t studioBufferDirectSound; // "StudioBufferDirectSound", 8192
    int32_t testBuffer2;             // "TestBuffer2", 4096
    int32_t slotCount;               // 4 with waveOut output, 1 with DirectSound
    int32_t previewBuffer;           // 8192
};
const PlayBufferSettings& ReadPlayBufferSettings();
// The output device of playback ("Special"/"PlayDevice", default 0).
int32_t GetPlayDevice();

// waveOut side of a unit.
int32_t PreparePlayUnit(PlayUnit* unit, ProjektInfo* vip, int32_t deviceId, HWND callbackWindow);
int32_t PreparePreviewUnit(PlayUnit* unit, int32_t deviceId, HWND callbackWindow, int32_t channels,
                           int32_t bufferCount, int32_t samplesPerBuffer, int32_t sampleRate, int32_t kind,
                           ProjektInfo* vip, int32_t bitsPerSample, HANDLE* files, int32_t fileCount,
                           int32_t bytesToPlay);
void StartWavePreview(ProjektInfo* vip, HWND callbackWindow, int32_t kind, int32_t channels,
                      int32_t bitsPerSample, HANDLE* files, int32_t fileCount, int32_t sampleRate,
                      int32_t bytesToPlay, void* userPtr, void (*destroyUser)(void*));
// The fill routine of a preview source kind that its subsystem provides (the audio CD's): it
// writes the next bytes of the preview into buffer and answers how many it wrote; fewer than
// asked end the preview after this buffer (the rest is silence). One routine per kind; null
// takes it away.
using PreviewSourceFill = int32_t (*)(PlayUnit* unit, char* buffer, int32_t bytes);
void SetPreviewSource(int32_t kind, PreviewSourceFill fill);
PreviewSourceFill GetPreviewSourceFill(int32_t kind);
// The unit's next bytes from its kind's fill routine, silence after them; the end of the source
// asks for the stop, or sets *ended for a caller that takes the bytes later. The bytes written.
int32_t ReadPreviewSource(PlayUnit* unit, PreviewSourceFill fill, char* buffer, int32_t bytes,
                          bool* ended = nullptr);
int32_t AllocPlayBuffers(PlayUnit* unit);
int32_t OpenWaveOutDevice(PlayUnit* unit);
int32_t FillPlayUnit(PlayUnit* unit, int32_t startPosition);
int32_t StartPlayUnit(PlayUnit* unit, int32_t setPlaying);
int32_t SendOneBuffer(WAVEHDR* header);
// Refills the buffer the device gave back; the unit's refill thread calls it, under the audio
// engine lock.
void OnWaveOutDone(HWAVEOUT device, WAVEHDR* header);
// Ends the unit's refill thread (a refill waiting for the engine lock gives up), resets the
// device and takes every record still with it back; the GUI thread calls it before the records
// change. Nothing without a thread.
void EndWaveOutRefill(PlayUnit* unit);
// Waits until every refill thread has handled the returns posted to it so far (timeoutMs at most
// for each); false when one did not. For the callers that drive the device's clock themselves.
bool SettleWaveOutRefill(DWORD timeoutMs = 5000);
// The GUI thread's end of a play whose last buffer came back (WM_PLAY_END_REACHED).
void EndPlayedUnit(PlayUnit* unit, ProjektInfo* project);
void ReleasePlayUnit(PlayUnit* unit);
// Frees a slot's header and instance records (either may be null).
void FreePlaySlotRecords(WAVEHDR* header, WaveInstance* instance);
// The next bytes of a file preview into the buffer: silence, then what the one file or the left
// and right files hold (interleaved through the spare buffer of the slot), attenuated; the end of
// the files or a short read asks to stop.
// Reads a preview's next bytes and returns how many came from its files. At the end or on a failed
// read the stop is asked for, or *ended is set for a caller that takes the bytes later.
int32_t ReadPreviewBlock(PlayUnit* unit, char* buffer, int32_t bytes, int32_t spareIndex,
                         bool* ended = nullptr);
void AttenuatePreview16(int16_t* buffer, int32_t count);
void AttenuatePreview8(uint8_t* buffer, int32_t count);
void EnterPlaybackBusy();
void LeavePlaybackBusy();

// The hidden window that stands in for the main frame's playback messages while there is none:
// the stop command, the end message, the 20 ms play step and the idle release; and, whether or not
// there is a main frame, what the waveOut refill threads post (the play's end, the cursor, the
// device's errors).
HWND GetPlayHostWindow();
// Runs the host's idle work (releasing finished units); the program's idle handler calls it.
void PlayHostIdle();

// Counts the platform's wave output and input devices into the base record (start-up, after
// InitSampleBase); nothing without a base record.
void CountWaveDevices();

// Answers the model's playback questions (audio/samples/PlaybackState.h) from this engine.
void RegisterPlaybackHooks();

// Shared by the engine's playback units.
void SetPrefilling(bool on);
void SetPlayingFlag(bool on);
bool IsPlaybackBusy();
int32_t StopPlaybackNow();
int32_t StopPlaybackAndSetMarkerNow(ProjektInfo* vip, int32_t keepMarker);
int32_t AbortPlaybackNow();
// Set while playback is being aborted (the MIDI playback sends nothing then).
bool PlaybackAbortFlag();
void SetPlaybackAbortFlag(bool on);
