// The default mixer settings of tracks and arrangements, and the release of the real-time effect
// state an arrangement keeps for playback.
#pragma once

#include "audio/samples/Forward.h"

// The program's default track and master settings (the mixer may change them).
TrackMixerBlock& DefaultTrackMixerBlock();
MasterMixerBlock& DefaultMasterMixerBlock();

// Copies the default master block into the arrangement and resets every track.
void ResetArrangementMixerSettings(ProjektInfo* arrangement);
// Copies the default track settings into si_MixerBlock: bit 0x40 of the first word, video level
// 0x7FFF, mute and solo 0, pan -32768 (0 for a stereo track).
void ResetTrackMixerSettings(SampleInfo* track);

// Releases every track's real-time buffers and the arrangement's own state.
void ReleaseArrangementRealtimeState(ProjektInfo* arrangement);
void ReleaseTrackRealtimeBuffers(SampleInfo* track);

// True when pi_Flags2 has 0x8.
bool IsMidiSubProject(const ProjektInfo* project);
