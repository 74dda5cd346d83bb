// Default mixer settings of tracks and arrangements.
#include "audio/samples/MixerSettings.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace {

constexpr int32_t kFullVolume = 32767;
constexpr int32_t kMonoPan = -32768;

TrackMixerBlock MakeDefaultTrack() {
    TrackMixerBlock b{};
    b.mb_Volume = kFullVolume;
    return b;
}

MasterMixerBlock MakeDefaultMaster() {
    MasterMixerBlock b{};
    b.mm_Volume = kFullVolume;
    return b;
}

} // namespace

TrackMixerBlock& DefaultTrackMixerBlock() {
    static TrackMixerBlock block = MakeDefaultTrack();
    return block;
}

MasterMixerBlock& DefaultMasterMixerBlock() {
    static MasterMixerBlock block = MakeDefaultMaster();
    return block;
}

void ResetTrackMixerSettings(SampleInfo* track) {
    if (!track)
        return;
    track->si_MixerBlock = DefaultTrackMixerBlock();
    track->si_MixerBlock.mb_Flags |= MB_FLAG_DEFAULTS_SET;
    track->si_MixerBlock.mb_VideoLevel = TRACK_VIDEO_LEVEL_FULL;
    track->si_MixerBlock.mb_Mute = 0;
    track->si_MixerBlock.mb_Solo = 0;
    track->si_MixerBlock.mb_Pan = track->si_Channels == 2 ? 0 : kMonoPan;
}

void ResetArrangementMixerSettings(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    arrangement->pi_MasterMixer = DefaultMasterMixerBlock();
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
        ResetTrackMixerSettings(t);
}

// Real-time effect state comes with the real-time mixer; until then no arrangement holds any.
void ReleaseArrangementRealtimeState(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
        ReleaseTrackRealtimeBuffers(t);
}

void ReleaseTrackRealtimeBuffers(SampleInfo*) {}

bool IsMidiSubProject(const ProjektInfo* project) {
    return project && (project->pi_Flags2 & PI2_MIDI_SUBPROJECT);
}
