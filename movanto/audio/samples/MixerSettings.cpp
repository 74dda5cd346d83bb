// Mixer settings of tracks and arrangements.
#include "audio/samples/MixerSettings.h"

#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"

void ResetTrackMixerSettings(SampleInfo* track) {
    InitTrackFXParams(track);
}

void ResetArrangementMixerSettings(ProjektInfo* arrangement) {
    // No loop over the tracks here: the per-track reset the header promises rests entirely on this
    // call.
    InitProjectFX(arrangement);
}

void ReleaseArrangementRealtimeState(ProjektInfo* arrangement) {
    ReleaseProjectFX(arrangement);
}

void ReleaseTrackRealtimeBuffers(SampleInfo* track) {
    ReleaseTrackFX(track);
}

bool IsMidiSubProject(const ProjektInfo* project) {
    // Null gives false, so callers need no check of their own; the && also turns the masked bit
    // into a plain bool.
    return project && (project->pi_Flags2 & PI2_MIDI_SUBPROJECT);
}
