// What the model asks of playback: whether something plays, where, and which project plays or
// played last. The transport lies above the model; it answers through the hooks it registers
// here. Until it does nothing plays: the queries answer so, and the stop calls have nothing to
// stop.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

// IsPlaying flags: also count a preview play.
#define PLAY_FLAG_PREVIEW 0x2u

// The project that plays or played last when it is still listed in SbGlobals, else null.
ProjektInfo* GetCurrentVIP();
// Called by playback when it starts on a project.
void SetCurrentVIP(ProjektInfo* project);
// For the threads that time playback (the video clock, the DirectSound feeder), which may not walk
// the project lists the GUI thread edits: the project when it is the current one, else null. The
// caller keeps the project alive (a play unit's project outlives its timing threads).
ProjektInfo* CurrentVIPIfItIs(ProjektInfo* project);

// True while playback of the project (any project for null) runs.
bool IsPlaying(ProjektInfo* project, uint32_t flags);
// The position of the running playback, -1 when stopped.
int32_t GetPlayPosition(ProjektInfo* project);

// Stop running playback (nothing when nothing plays).
void AbortPlayback();
void StopPlayback();
void StopPlaybackAndSetMarker(ProjektInfo* project, int32_t setMarker);
// Passes a changed START/END range to running playback.
void UpdatePlaybackRange(ProjektInfo* project, int32_t restartPosition, int32_t reserved);
void NotifyRangeChangedTransport(ProjektInfo* arrangement, int32_t start, int32_t end);

// Publishes a new play-cursor position: through the transport's broadcast once the engine
// registered it, else to the play-state listeners alone (event 43).
void BroadcastPlayPosition(ProjektInfo* project, int32_t position, int32_t flag);
// The engine's broadcast (null takes it away again).
void SetPlayPositionBroadcaster(void (*broadcast)(ProjektInfo* project, int32_t position, int32_t redraw));

// The transport's side of the calls above, registered by the audio engine. A null entry keeps
// the answer of a stopped transport.
struct TPlaybackHooks {
    bool (*isPlaying)(ProjektInfo* project, uint32_t flags);
    int32_t (*playPosition)(ProjektInfo* project);
    void (*abort)();
    void (*stop)();
    void (*stopAndSetMarker)(ProjektInfo* project, int32_t setMarker);
    void (*updateRange)(ProjektInfo* project, int32_t restartPosition, int32_t reserved);
    void (*rangeChanged)(ProjektInfo* arrangement, int32_t start, int32_t end);
    // The first position of the playing project the engine has not mixed yet (-1 stopped).
    int32_t (*mixPosition)(ProjektInfo* project);
};
// Null takes the hooks away again.
void SetPlaybackHooks(const TPlaybackHooks* hooks);
// The first position of the playing project whose sound can still change: the engine mixes
// ahead of what is heard. -1 while it does not play (or without the hook).
int32_t GetNextMixPosition(ProjektInfo* project);
