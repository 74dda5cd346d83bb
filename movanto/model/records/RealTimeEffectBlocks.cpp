// Defaults and lifetime hooks of the real-time effect blocks.
#include "model/records/RealTimeEffectBlocks.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <cstring>

namespace {

constexpr int32_t kMonoPan = -32768;
constexpr int32_t kFullVolume = 0x7FFF;

// Zero-initialised, so both release functions do nothing until hooks are set.
TRealTimeEffectHooks g_hooks{};

TrackFXParamBlock MakeTrackTemplate() {
    TrackFXParamBlock b;
    InitTrackFXParamBlock(&b, 1);
    return b;
}

MasterFXParamBlock MakeMasterBlock() {
    MasterFXParamBlock b;
    InitMasterFXParamBlock(&b);
    return b;
}

MasterFXParamBlock* g_current = nullptr; // null reads as the no-arrangement block

} // namespace

MasterFXParamBlock* InitMasterFXParamBlock(MasterFXParamBlock* block) {
    if (!block)
        return nullptr;
    // Pointers held in the block are overwritten, not freed, so a block that owns effect resources
    // must be released before it is initialised again.
    std::memset(block, 0, sizeof(*block));
    block->mf_GainLeft = block->mf_GainRight = 0.5f;
    block->mf_Aux1Return = block->mf_Aux2Return = 1.0f;
    return block;
}

int32_t InitEQBandParams(EQBandParams* bands, int32_t count) {
    static constexpr float kFrequencies[3] = {100.0f, 1000.0f, 10000.0f};
    // Null bands skip the loop, yet count is still returned. A count of 5 gives 100, 1000, 10000,
    // 5000 and 5000 Hz.
    for (int32_t i = 0; bands && i < count; ++i)
        bands[i] = {0.0f, i < 3 ? kFrequencies[i] : 5000.0f, 1.0f, 0};
    return count;
}

void InitTrackFXParamBlock(TrackFXParamBlock* block, int32_t channels) {
    if (!block)
        return;
    std::memset(block, 0, sizeof(*block));
    block->tf_Flags = TFX_FLAG_INITIALISED;
    block->tf_Volume = kFullVolume;
    block->tf_Pan = channels == 2 ? 0 : kMonoPan;
}

void InitArrangementFX(MasterFXParamBlock* block, int32_t firstTrackChannels) {
    if (!block)
        return;
    *block = NewArrangementFXTemplate();
    ReverbState& r = block->mf_Reverb;
    r.rv_RoomSize = 20.0f;
    r.rv_ReverbTime = 1500.0f;
    r.rv_DryFraction = 0.0f;
    r.rv_Damping = 0.75f;
    // OR keeps flags copied from the template; with an untouched template a stereo first track
    // ends at 0x0A001200 | 0x81 = 0x0A001281.
    block->mf_Flags |= MFX_FLAGS_NEW_ARRANGEMENT;
    if (firstTrackChannels == 2)
        block->mf_Flags |= MFX_FLAG_FIRST_TRACK_STEREO;
}

// Built on the first call and returned by reference, so a change made through it reaches every
// track initialised afterwards.
TrackFXParamBlock& TrackFXTemplate() {
    static TrackFXParamBlock block = MakeTrackTemplate();
    return block;
}

MasterFXParamBlock& NewArrangementFXTemplate() {
    static MasterFXParamBlock block = MakeMasterBlock();
    return block;
}

// A separate object from the new-arrangement template, so edits made while no arrangement is
// current don't leak into new arrangements.
MasterFXParamBlock& NoArrangementFXBlock() {
    static MasterFXParamBlock block = MakeMasterBlock();
    return block;
}

MasterFXParamBlock* GetCurrentFXBlock() {
    return g_current ? g_current : &NoArrangementFXBlock();
}

// Only the pointer is kept. Pass null before the block's project is freed, or GetCurrentFXBlock
// returns a dangling pointer.
void SetCurrentFXBlock(MasterFXParamBlock* block) {
    g_current = block;
}

void InitTrackFXParams(SampleInfo* track) {
    if (!track)
        return;
    // Copies the whole block, bands and pointers included; the lines below then override flag,
    // volume and pan whatever the template holds.
    track->si_MixerBlock = TrackFXTemplate();
    track->si_MixerBlock.tf_Flags |= TFX_FLAG_INITIALISED;
    track->si_MixerBlock.tf_Volume = kFullVolume;
    track->si_MixerBlock.tf_Pan = track->si_Channels == 2 ? 0 : kMonoPan;
    track->si_AuxSendLevel[0] = track->si_AuxSendLevel[1] = 0;
}

MasterFXParamBlock* InitProjectFX(ProjektInfo* project) {
    if (!project)
        return nullptr;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        InitTrackFXParams(t);
    // An empty track list passes 0 channels, which leaves the stereo flags unset.
    const SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    InitArrangementFX(&project->pi_MasterFX, first ? first->si_Channels : 0);
    return &project->pi_MasterFX;
}

MasterFXParamBlock* GetMasterFXParamBlock(ProjektInfo* project, int32_t index) {
    // The comparison is on 32 bits: 65535 is accepted, -1 is not.
    if (!project || (index != 0 && index != 0xFFFF))
        return nullptr;
    return &project->pi_MasterFX;
}

void SetRealTimeEffectHooks(const TRealTimeEffectHooks* hooks) {
    NoteServiceSeam("SetRealTimeEffectHooks", hooks != nullptr);
    // The table is copied, so the caller's struct may go away afterwards; null clears both hooks.
    g_hooks = hooks ? *hooks : TRealTimeEffectHooks{};
    NoteServiceTable("SetRealTimeEffectHooks", &g_hooks);
}

void ReleaseProjectFX(ProjektInfo* project) {
    if (project && g_hooks.freeProject)
        g_hooks.freeProject(project);
}

void ReleaseTrackFX(SampleInfo* track) {
    if (track && g_hooks.freeTrack)
        g_hooks.freeTrack(track);
}
