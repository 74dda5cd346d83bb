// The mixer settings of new tracks and arrangements, and the release of the real-time effect
// state an arrangement keeps for playback (the blocks' own defaults and the engine's release).
#pragma once

#include "audio/samples/Forward.h"

// The new-arrangement block for the arrangement (InitProjectFX), every track reset as well.
void ResetArrangementMixerSettings(ProjektInfo* arrangement);
// The track template into si_MixerBlock: flag 0x40, video level 0x7FFF, both aux sends 0, pan
// -32768 (0 for a stereo track).
void ResetTrackMixerSettings(SampleInfo* track);

// Releases every track's real-time buffers and the arrangement's own state (the audio engine's
// release when it is linked in).
void ReleaseArrangementRealtimeState(ProjektInfo* arrangement);
void ReleaseTrackRealtimeBuffers(SampleInfo* track);

// True when pi_Flags2 has 0x8.
bool IsMidiSubProject(const ProjektInfo* project);
