#include "audio/UnioutpTrackMix.h"
#include "audio/samples/SampleReadAhead.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioEffectTypes.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/IAudioEffect.h"
#include "audio/BlockKernels.h"
#include "audio/MasterTrackEffects.h"
#include "audio/MidiPlayback.h"
#include "audio/MixRoutines.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/PlugInSlots.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/UnioutpObjectMix.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/SampleConvert.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

int32_t PendingStartPosition = -1;

namespace {

// Where the objects' effect-tail bits were last looked at (-1 after a loop wrap).
int32_t JumpReference = -1;
constexpr int32_t kJumpWindow = 44100;

// Play-mode bits of the range end: once more from the range start (then the mode is 1024, which
// stops at its end), and the modes that stop there instead of looping.
constexpr uint32_t PLAYMODE_RESTART_FROM_START = 0x2000u;
constexpr uint32_t PLAYMODE_RESTARTED = 1024u;
constexpr uint32_t PLAYMODE_STOP_MODES = 0x1DE08u;

uint8_t* FrameAt(void* buffer, int32_t frame) {
    return static_cast<uint8_t*>(buffer) + static_cast<size_t>(frame) * MixFrameBytes();
}

// Peak magnitudes of the block in 16-bit units; a float block is added into `sum` on the way when
// one is given.
void BlockPeaks(const void* buffer, int32_t frames, int32_t* left, int32_t* right, void* sum = nullptr) {
    if (IsFloatMix()) {
        float l = 0, r = 0;
        if (sum)
            StereoPeaksAndSumFloat(static_cast<float*>(sum), static_cast<const float*>(buffer), frames, &l, &r);
        else
            StereoPeaksFloat(static_cast<const float*>(buffer), frames, &l, &r);
        *left = static_cast<int32_t>(std::min(l * 32768.0f, 32768.0f));
        *right = static_cast<int32_t>(std::min(r * 32768.0f, 32768.0f));
    } else {
        StereoPeaks16(static_cast<const int16_t*>(buffer), frames, left, right);
    }
}

// The master meter keeps the last ten blocks' peaks, newest first; 66000 marks a clipped block.
void StoreMasterPeaks(MasterFXParamBlock* block, int32_t left, int32_t right, bool leftClipped,
                      bool rightClipped) {
    std::memmove(block->mf_LeftPeaks + 1, block->mf_LeftPeaks, sizeof block->mf_LeftPeaks - 4);
    std::memmove(block->mf_RightPeaks + 1, block->mf_RightPeaks, sizeof block->mf_RightPeaks - 4);
    block->mf_LeftPeaks[0] = leftClipped ? 66000 : left;
    block->mf_RightPeaks[0] = rightClipped ? 66000 : right;
}

// The aux buses line up with the frames of the block being mixed.
void PointAuxBuffersAt(PlayUnit* unit, int32_t frameOffset) {
    void* a = unit->pu_AuxBuffers[0] ? FrameAt(unit->pu_AuxBuffers[0], frameOffset) : nullptr;
    void* b = unit->pu_AuxBuffers[1] ? FrameAt(unit->pu_AuxBuffers[1], frameOffset) : nullptr;
    SetAuxBuffers(a, b);
}

bool Backwards(const ProjektInfo* arrangement) {
    return (GetPlayModeWord(arrangement) & PLAYMODE_BACKWARDS) != 0;
}

// Frames below `offset` filled downwards with copies of the `length` frames from it.
void RepeatDownwards(void* buffer, int32_t offset, int32_t length) {
    const int32_t bytes = MixFrameBytes();
    auto* b = static_cast<uint8_t*>(buffer);
    for (int32_t to = offset - length; to > -length; to -= length) {
        const int32_t from = std::max(to, 0);
        const int32_t n = to + length - from;
        std::memcpy(b + static_cast<size_t>(from) * bytes, b + static_cast<size_t>(from + length) * bytes,
                    static_cast<size_t>(n) * bytes);
    }
}

} // namespace

namespace {

// Set by a mix that may not wait when it went round the range: the feeder's read-ahead stops the
// local play of the master chains after the first. The master tempo runs on across the wrap, its
// feed going on from the range's start (g_masterFeedJump, the mix's own), unless a block of it
// failed: then the feeder restarts it (g_masterTempoRestart) and the blocks till then are silent.
std::atomic<bool> g_masterChainsRestart{false};
std::atomic<bool> g_masterTempoRestart{false};
std::atomic<bool> g_masterFeedJump{false}; // written and read by the mix only

void StopLocalPlay(IAudioEffect* const* chains, int32_t count) {
    for (int32_t i = 0; chains && i < count; ++i)
        if (chains[i] && (chains[i]->GetStateFlags() & EFFECT_LOCAL_PLAYING))
            chains[i]->LocalPlayStop();
}

// What both directions do first: the buffer cleared and the range read again; an answer, or -1
// to go on and mix (nothing is mixed once a stop was asked for).
int32_t BeginFill(PlayUnit* unit, MixParams* params, void* buffer, int32_t frames) {
    ClearMixFrames(buffer, frames, 0);
    if (!SetupPlaybackRange(unit, params))
        return FILL_FAILED;
    return GetPlayStopRequest() || unit->pu_StopState != 0 ? FILL_RANGE_END : -1;
}

// The master stages over a whole buffer: the gains and bands with the silence test and meters,
// and in 16 bits the aux returns too (the float mix returns them per mixed span).
uint32_t FinalStages() {
    return IsFloatMix() ? 0x3Cu : 0x3Eu;
}

} // namespace

void StopTrackObjectEffects(SampleInfo* track, PlayUnit*, int32_t) {
    // A mix that may not wait leaves the stops (which take each effect's lock) to the feeder's
    // read-ahead before the next block.
    if (!track || MixMayNotWait())
        return;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        StopLocalPlay(GetObjectChains(o), GetObjectChainCount(o));
}

void StopLocalPlayOfEffects(PlayUnit* unit, int32_t flag) {
    ProjektInfo* arrangement = unit ? unit->pu_Project : nullptr;
    if (!arrangement)
        return;
    if (MixMayNotWait()) {
        AskMasterChainsRestart();
        g_masterFeedJump.store(true, std::memory_order_relaxed); // the master tempo runs on from the range's start
        AskObjectChainRestart(); // the tempo effects went round with their rings already
        return;
    }
    StopLocalPlay(arrangement->pi_MasterAudioFXChains, arrangement->pi_MasterAudioFXChainCount);
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
        StopTrackObjectEffects(t, unit, flag);
}

namespace {

// Whether the unit's meters are shown the block's peaks.
bool MetersScan(const PlayUnit* unit, int32_t frames) {
    return unit && unit->pu_IsProjectUnit && frames >= 5 && !IsExportModeActive();
}

// A peak magnitude of the float mix in 16-bit units.
int32_t MeterLevel(float peak) {
    return static_cast<int32_t>(std::min(peak * 32768.0f, 32768.0f));
}

// The meter stamps after each part from the parts' peaks (16-bit units), the running peaks
// raised from *left and *right.
void StampMeterParts(int32_t frameOffset, int32_t parts, int32_t length, const int32_t* partLeft,
                     const int32_t* partRight, int32_t* left, int32_t* right, int32_t channel, double speed,
                     bool leftClipped, bool rightClipped) {
    const double pace = std::abs(speed);
    int32_t at[MIX_METER_PARTS], lefts[MIX_METER_PARTS], rights[MIX_METER_PARTS];
    for (int32_t i = 0; i < parts; ++i) {
        *left = std::max(*left, partLeft[i]);
        *right = std::max(*right, partRight[i]);
        at[i] = pace > 0.0 ? frameOffset + static_cast<int32_t>((i + 1) * length / pace) : 0;
        lefts[i] = leftClipped ? 66000 : *left;
        rights[i] = rightClipped ? 66000 : *right;
    }
    if (pace > 0.0)
        AddMeterStampsAt(at, parts, channel, lefts, rights);
}

// The parts ScanPeaksForMeters cuts a block into (none for a block it does not scan).
MixMeterParts MeterPartsOf(int32_t frameOffset, int32_t frames) {
    MixMeterParts m{};
    m.first = frameOffset;
    m.count = frames >= 5 ? (frames > 256 ? MIX_METER_PARTS : 1) : 0;
    m.length = m.count ? frames / m.count : 0;
    return m;
}

// The meters of a block that went into the mix as it was mixed, from its parts' peaks, as
// ScanPeaksForMeters would have stamped them.
void StampTrackInMix(PlayUnit* unit, const MixMeterParts& meter, int32_t frames, int32_t channel,
                     double speed, bool leftClipped, bool rightClipped) {
    if (!MetersScan(unit, frames) || meter.count < 1)
        return;
    int32_t partLeft[MIX_METER_PARTS], partRight[MIX_METER_PARTS];
    for (int32_t i = 0; i < meter.count; ++i) {
        partLeft[i] = MeterLevel(meter.left[i]);
        partRight[i] = MeterLevel(meter.right[i]);
    }
    int32_t left = 0, right = 0;
    StampMeterParts(meter.first, meter.count, meter.length, partLeft, partRight, &left, &right, channel,
                    speed, leftClipped, rightClipped);
}

// Whether the track's real-time processing and sends leave its mixed block as it is and read
// nothing of it (no phase inversion, plug-in, band that runs or send): its objects may then go
// into the mix as they are mixed. The processing then only clears the clip counts.
bool TrackProcessingLeavesBlock(const MasterFXParamBlock* master, SampleInfo* track) {
    const TrackFXParamBlock& fx = track->si_MixerBlock;
    if ((fx.tf_Flags & TFX_FLAG_PHASE_INVERT) || (fx.tf_Plugin && (fx.tf_Flags & MFX_FLAG_PLUGIN)))
        return false;
    const bool bands = !(master->mf_Flags & MFX_FLAG_EQ_BYPASS) &&
                       (fx.tf_Bands[0].eb_GainDb != 0.0f || fx.tf_Bands[1].eb_GainDb != 0.0f ||
                        fx.tf_Bands[2].eb_GainDb != 0.0f);
    return !bands && !TrackFeedsAux(master, TrackSendsOf(track));
}

} // namespace

bool ScanPeaksForMeters(PlayUnit* unit, const void* buffer, int32_t frameOffset, int32_t frames,
                        int32_t* left, int32_t* right, int32_t channel, double speed, bool leftClipped,
                        bool rightClipped, void* sumInto) {
    if (!buffer || !left || !right || !MetersScan(unit, frames))
        return false;
    if (!IsFloatMix())
        sumInto = nullptr;
    const MixMeterParts parts = MeterPartsOf(frameOffset, frames);
    const int32_t length = parts.length;
    int32_t partLeft[MIX_METER_PARTS], partRight[MIX_METER_PARTS];
    for (int32_t i = 0; i < parts.count; ++i)
        BlockPeaks(FrameAt(const_cast<void*>(buffer), frameOffset + i * length), length, &partLeft[i],
                   &partRight[i], sumInto ? FrameAt(sumInto, frameOffset + i * length) : nullptr);
    StampMeterParts(frameOffset, parts.count, length, partLeft, partRight, left, right, channel, speed,
                    leftClipped, rightClipped);
    // The frames after the last whole part.
    if (sumInto)
        AddMixBlock(sumInto, buffer, frameOffset + parts.count * length, frames - parts.count * length, 0);
    return sumInto != nullptr;
}

bool IsMixToFileOn(const ProjektInfo* arrangement) {
    return arrangement && (arrangement->pi_Flags & PI_FLAG_MIX_TO_FILE);
}

ProjektInfo* NotifyPlaybackRangeChanged(ProjektInfo* arrangement) {
    ProjektInfo* current = GetCurrentVIP();
    if (arrangement && arrangement == current)
        if (PlayUnit* unit = GetPlayUnitOfProject(arrangement))
            unit->pu_UnitFlags |= PU_FLAG_REPOSITION;
    return current;
}

bool SetupPlaybackRange(PlayUnit* unit, MixParams* params) {
    if (!unit || !params)
        return false;
    unit->pu_MixPosition = params->mp_Position;
    const bool ok = CheckPlaySpan(unit);
    params->mp_Position = unit->pu_MixPosition;
    params->mp_RangeStart = unit->pu_RangeStart;
    params->mp_RangeEnd = unit->pu_RangeEnd;
    return ok;
}

int32_t ProcessTrackRealTimeDSP(ProjektInfo* arrangement, int32_t trackIndex, SampleInfo* track, void* buffer,
                                int32_t frames, int32_t frameOffset) {
    if (!arrangement || !track || !buffer || frames < 1)
        return 1;
    if (track->si_MixerBlock.tf_Flags & TFX_FLAG_PHASE_INVERT)
        InvertLeftChannel(buffer, frameOffset, frames);
    MasterFXParamBlock* master = GetMasterFXParamBlock(arrangement, 0);
    TrackFXParamBlock* fx = GetMixTrackPtr(arrangement, trackIndex);
    void* at = FrameAt(buffer, frameOffset);
    if (fx && fx->tf_Plugin && (fx->tf_Flags & MFX_FLAG_PLUGIN))
        AMCalcBufferShortLoop(at, frames * MixFrameBytes(), static_cast<FilterGraph*>(fx->tf_Plugin));
    if (IsFloatMix())
        TrackEQProcessFloat(master, fx, static_cast<float*>(at), frames);
    else
        TrackEQProcess16(master, fx, static_cast<int16_t*>(at), frames);
    return 1;
}

int32_t ProcessMasterRealTimeDSP(PlayUnit*, MixParams* params, void* buffer, int32_t frames,
                                 int32_t frameOffset, uint32_t stages) {
    MasterFXParamBlock* master = params ? GetMasterFXParamBlock(params->mp_Arrangement, 0) : nullptr;
    if (!master || !buffer || frames < 1)
        return 1;
    void* at = FrameAt(buffer, frameOffset);
    if (IsFloatMix()) {
        MasterFXProcessFloat(master, static_cast<float*>(at), frames, stages & 0xEu);
    } else {
        if (!(stages & MFX_PASS_MASTER))
            return 1;
        MasterFXProcess16(master, static_cast<int16_t*>(at), frames);
    }
    if (stages & 0x20u) {
        int32_t left = 0, right = 0;
        BlockPeaks(at, frames, &left, &right);
        StoreMasterPeaks(master, left, right, LeftClipCount != 0, RightClipCount != 0);
    }
    return 1;
}

namespace {

// The MIDI objects of the block go to the MIDI engine beside the audio: after a jump or a loop
// wrap the window restarts at the play position with every note ended; then each track that is
// not excluded hands its MIDI objects over while the window lies inside the range.
void PlayMidiTracks(PlayUnit* unit, MixParams* params, int32_t position, int32_t frames) {
    if (!IsMidiPlaying())
        return;
    ProjektInfo* arrangement = params->mp_Arrangement;
    const int32_t start = MidiPlayStartPosition();
    if (start < unit->pu_RangeStart || start >= unit->pu_RangeEnd) {
        SilenceMidiArrangement(arrangement, start, false, nullptr);
        SetMidiPlayStartPosition(position);
    }
    int32_t played = 0;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (IsTrackExcluded(arrangement, t))
            continue;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList);
             o && MidiPlayStartPosition() < unit->pu_RangeEnd; o = CountedListNext(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI))
                played = PlayMidiObject(arrangement, unit->pu_Project, o, t, frames, 0);
    }
    AdvanceMidiTime(arrangement, played ? played : frames);
}

} // namespace

int32_t MixAllTracks(PlayUnit* unit, MixParams* params, void* destination, void* trackBuffer, void* scratch,
                     int32_t position, int32_t frames, int32_t frameOffset, int32_t) {
    ProjektInfo* arrangement = params ? params->mp_Arrangement : nullptr;
    MasterFXParamBlock* master = arrangement ? GetMasterFXParamBlock(arrangement, 0) : nullptr;
    if (!master || !unit || !destination || !trackBuffer || !scratch)
        return 0;
    if (frames < 1)
        return 1;
    uint32_t coverage = 0;
    if (!(JumpReference > 0 && position > JumpReference && position < JumpReference + kJumpWindow)) {
        JumpReference = position;
        coverage |= MIX_COVER_RECHECK_TAILS;
    }
    PointAuxBuffersAt(unit, frameOffset);
    const bool anySolo = AnyTrackSolo(arrangement);
    int32_t index = 0;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t;
         t = CountedListNext(t), ++index) {
        LeftClipCount = RightClipCount = 0;
        if (index < params->mp_FirstTrack || index >= params->mp_EndTrack)
            continue;
        // Whether the track is muted or left out by a solo is taken once for the buffer: it decides
        // both whether its objects are mixed and whether its block goes into the mix.
        const bool excluded = IsTrackExcludedWith(t, anySolo);
        if (excluded)
            StopTrackObjectEffects(t, unit, 8);
        MarkTrackCoverage(unit, arrangement, t, position, frames, &coverage, excluded ? 1 : 0);
        // A track with objects clears its buffer as they fill it, unless one object covers it alone.
        const bool mixes = !excluded && CountedListFirst<PlayListEntry>(t->si_PlayListEntryList);
        if (!(coverage & MIX_COVER_ALONE) && !mixes)
            ClearMixFrames(trackBuffer, frames, frameOffset);
        bool silent = true, summed = false;
        // A float track whose processing leaves its block alone may go into the mix as it is mixed.
        TrackIntoMix into{};
        const bool intoMix = mixes && IsFloatMix() && TrackProcessingLeavesBlock(master, t);
        if (intoMix) {
            into.mix = static_cast<float*>(destination);
            into.meter = MeterPartsOf(frameOffset, frames);
        }
        if (mixes) {
            if (!MixTrackObjects(unit, params, t, scratch, trackBuffer, position, frames, frameOffset,
                                 coverage & MIX_COVER_ALONE, !(coverage & MIX_COVER_ALONE),
                                 intoMix ? &into : nullptr, true))
                return 0;
        }
        if (into.summed) {
            // Not silent; the processing only clears the clip counts, and no bus takes a send.
            silent = false;
            summed = true;
            ProcessTrackRealTimeDSP(arrangement, index, t, trackBuffer, frames, frameOffset);
            StampTrackInMix(unit, into.meter, frames, index, params->mp_Speed, LeftClipCount != 0,
                            RightClipCount != 0);
        } else if (mixes) {
            silent = IsBlockSilent(trackBuffer, frames, frameOffset);
            if (!silent) {
                ProcessTrackRealTimeDSP(arrangement, index, t, trackBuffer, frames, frameOffset);
                SendTrackToAux(master, TrackSendsOf(t), FrameAt(trackBuffer, frameOffset), frames);
            }
            // A block that goes into the mix is added while its peaks are scanned.
            int32_t left = 0, right = 0;
            const bool contributes = !silent;
            summed = ScanPeaksForMeters(unit, trackBuffer, frameOffset, frames, &left, &right, index,
                                        params->mp_Speed, LeftClipCount != 0, RightClipCount != 0,
                                        contributes ? destination : nullptr);
        }
        if (!summed && !silent && mixes)
            AddMixBlock(destination, trackBuffer, frameOffset, frames, 0);
    }
    if (IsFloatMix())
        ProcessMasterRealTimeDSP(unit, params, destination, frames, frameOffset, MFX_PASS_AUX_RETURNS);
    SetAuxBuffers(unit->pu_AuxBuffers[0], unit->pu_AuxBuffers[1]);
    if (unit->pu_IsProjectUnit)
        PlayMidiTracks(unit, params, position, frames);
    return 1;
}

namespace {

// Where the master feed goes on mixing. It lives in the fill record's reserved part, zeroed when
// the effect gets its fill function again.
struct MasterFeedState {
    int64_t position;
    int32_t initialised;
};
static_assert(sizeof(MasterFeedState) <= sizeof(TAsynchFillRecord::reserved),
              "the feed state fits the record's reserved part");

// Every mix format is mixed in the unit's mix buffer, so it is reversed by its own sample type.
int32_t MixReverseType() {
    return IsFloatMix() ? MIX_SAMPLE_TYPE_32 : MIX_SAMPLE_TYPE_16;
}

IAudioEffect* MasterTempoEffect(const ProjektInfo* arrangement) {
    if (!arrangement || !arrangement->pi_MasterAudioFXChains || arrangement->pi_MasterAudioFXChainCount < 1)
        return nullptr;
    return arrangement->pi_MasterAudioFXChains[0];
}

} // namespace

int32_t FillMasterDataRequest(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord || record->ownerRecord->kind != 0 ||
        !record->ownerRecord->data ||
        record->ownerRecord->size < static_cast<int32_t>(sizeof(MasterFillOwner)))
        return 0;
    auto* owner = static_cast<MasterFillOwner*>(record->ownerRecord->data);
    if (!owner->unit || !owner->params || !owner->trackBuffer || !owner->scratch)
        return 0;
    const int32_t format = IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
    // The tracks are mixed in the mix format only.
    if ((record->format != FORMAT_STEREO16 && record->format != FORMAT_STEREOFLOAT) ||
        record->format != format)
        return -1;
    const int32_t bytesPerFrame = MixFrameBytes();
    if (!record->destination || record->byteCount < bytesPerFrame)
        return 1;
    std::memset(record->destination, 0, static_cast<size_t>(record->byteCount));
    auto* st = reinterpret_cast<MasterFeedState*>(record->reserved);
    if (!st->initialised) {
        st->position = record->startPosition;
        st->initialised = 1;
    }
    if (owner->jump) {
        st->position = owner->jumpTo;
        owner->jump = 0;
    }
    const int32_t frames = record->byteCount / bytesPerFrame;
    const int32_t chunk =
        std::max(1, std::min(owner->unit->pu_SamplesPerBuffer, owner->unit->pu_TrackBufferBytes / 8));
    // In reverse the feed reads down from its position, each chunk reversed, so the effect gets
    // the arrangement as it is heard.
    for (int32_t k = 0; k < frames;) {
        const int32_t n = std::min(chunk, frames - k);
        uint8_t* at = static_cast<uint8_t*>(record->destination) + static_cast<size_t>(k) * bytesPerFrame;
        const int64_t from = owner->forward ? st->position : st->position - n;
        if (!MixAllTracks(owner->unit, owner->params, at, owner->trackBuffer, owner->scratch,
                          static_cast<int32_t>(from), n, 0, owner->peakSlot))
            return 1;
        if (!owner->forward)
            ReverseSampleBuffer(MixReverseType(), at, 2 * n, 2);
        st->position = owner->forward ? st->position + n : from;
        k += n;
    }
    return 1;
}

int32_t MasterFillCallback(TAsynchFillRecord* record) {
    FillMasterDataRequest(record);
    return 1;
}

namespace {


// Whether the master runs a tempo algorithm, as the feeder last read it (the read walks the master
// chain), and the arrangement it is of.
std::atomic<const ProjektInfo*> g_masterAlgorithmOf{nullptr};
std::atomic<bool> g_masterAlgorithm{false};

bool MasterRunsTempoAlgorithm(ProjektInfo* arrangement) {
    if (MixMayNotWait())
        return g_masterAlgorithmOf.load(std::memory_order_acquire) == arrangement &&
               g_masterAlgorithm.load(std::memory_order_relaxed);
    const bool on = GetMasterTSPSResAlgorithm(arrangement, 0) != 0;
    g_masterAlgorithm.store(on, std::memory_order_relaxed);
    g_masterAlgorithmOf.store(arrangement, std::memory_order_release);
    return on;
}

// A master tempo effect that plays with a format other than the mix's, or whose settings changed,
// stops its local play (it starts again in the mix format).
void StopChangedMasterFeed(IAudioEffect* tempo, int32_t format) {
    int32_t current = 0;
    if (tempo->GetProperty(4, &current) >= 0 && current && current != format)
        tempo->SetStateFlags(EFFECT_CONFIG_CHANGED);
    StopChangedChain(tempo);
}

// Starts the master tempo effect's local play in the mix format, its fill going on from
// `feedStart`; true when it plays locally with a fill.
bool StartMasterFeed(IAudioEffect* tempo, const TAEISpecificData* record, int32_t feedStart, int32_t format) {
    const uint32_t low = static_cast<uint32_t>(feedStart);
    const int32_t high = feedStart < 0 ? -1 : 0;
    const uint32_t state = tempo->GetStateFlags();
    if (state & EFFECT_LOCAL_PLAYING) {
        if ((state & EFFECT_STATE_FLAG_8000000) &&
            tempo->SetAsynchFillFunc(record, low, high, MasterFillCallback) == 0)
            tempo->ClearStateFlags(EFFECT_STATE_FLAG_8000000);
    } else {
        tempo->SetProperty(4, format);
        tempo->SetProperty(5, format);
        if (tempo->SetAsynchFillFunc(record, low, high, MasterFillCallback) != 0 || tempo->LocalPlayStart(0) < 0)
            return false;
    }
    const uint32_t now = tempo->GetStateFlags();
    return (now & EFFECT_LOCAL_PLAYING) && (now & EFFECT_HAS_ASYNCH_FILL_FUNC);
}

int32_t MixFormat() {
    return IsFloatMix() ? FORMAT_STEREOFLOAT : FORMAT_STEREO16;
}

} // namespace

void AskMasterChainsRestart() {
    g_masterChainsRestart.store(true, std::memory_order_release);
}

void PrepareMasterChainsAhead(PlayUnit* unit) {
    ProjektInfo* arrangement = unit ? unit->pu_Project : nullptr;
    if (!arrangement || !arrangement->pi_MasterAudioFXChains)
        return;
    const int32_t format = MixFormat();
    MasterRunsTempoAlgorithm(arrangement); // read here for the mix that follows
    if (g_masterChainsRestart.exchange(false, std::memory_order_acq_rel))
        StopLocalPlay(arrangement->pi_MasterAudioFXChains + 1, arrangement->pi_MasterAudioFXChainCount - 1);
    // The second chain processes the finished mix in place, as an object's in-place chains.
    if (arrangement->pi_MasterAudioFXChainCount > 1)
        if (IAudioEffect* chain = arrangement->pi_MasterAudioFXChains[1])
            PrepareChainInPlaceAhead(chain, format);
    IAudioEffect* tempo = MasterTempoEffect(arrangement);
    if (!tempo)
        return;
    // The feed starts where the next block goes on (forward from it, in reverse reading down from
    // it); the mix lends the effect its own owner with each block.
    MasterFillOwner owner{unit, nullptr, nullptr, nullptr, nullptr, nullptr, 0, arrangement, nullptr, nullptr,
                          (GetPlayModeWord(arrangement) & PLAYMODE_BACKWARDS) ? 0 : 1};
    TAEISpecificData record{0, &owner, static_cast<int32_t>(sizeof owner), 0, nullptr};
    tempo->Lock(0);
    if (g_masterTempoRestart.exchange(false, std::memory_order_acq_rel))
        tempo->LocalPlayStop();
    if (tempo->GetStateFlags() & EFFECT_GLOBAL_PLAYING) {
        StopChangedMasterFeed(tempo, format);
        if (!StartMasterFeed(tempo, &record, unit->pu_MixPosition, format) && FirstStartFailureOf(tempo))
            TraceLog("The feeder: the master tempo does not start; it is tried again with every block\n");
    }
    tempo->Unlock(0);
}

int32_t PrepareDeviceBuffer(PlayUnit* unit, MixParams* params, void* destination, void* trackBuffer,
                            void* scratch, int32_t position, int32_t frames, int32_t frameOffset,
                            int32_t peakSlot) {
    IAudioEffect* tempo = params ? MasterTempoEffect(params->mp_Arrangement) : nullptr;
    if (!tempo)
        return MixAllTracks(unit, params, destination, trackBuffer, scratch, position, frames, frameOffset,
                            peakSlot);
    if (!destination || frames < 1)
        return 0;
    const int32_t format = MixFormat();
    MasterFillOwner owner{unit,
                          params,
                          nullptr,
                          trackBuffer,
                          scratch,
                          nullptr,
                          peakSlot,
                          params->mp_Arrangement,
                          nullptr,
                          nullptr,
                          params->mp_Speed > 0 ? 1 : 0,
                          0,
                          0};
    TAEISpecificData record{0, &owner, static_cast<int32_t>(sizeof owner), 0, nullptr};
    // Forward the feed starts at the block; in reverse at the play position above it, from
    // which it reads down.
    const int32_t feedStart = owner.forward ? position : params->mp_Position;
    // The mix that may not wait never waits for the effect and never starts or stops it (the
    // feeder's read-ahead does): while another thread holds it, before it plays, after a change of
    // its settings and after the mix went round the range, the block is silent.
    const bool mayNotWait = MixMayNotWait();
    auto* effect = dynamic_cast<CAudioEffect*>(tempo);
    if (mayNotWait) {
        if (!effect || !effect->TakeLock()) {
            ClearMixFrames(destination, frames, frameOffset);
            return 1;
        }
    } else {
        tempo->Lock(0);
    }
    int32_t answer = 0;
    if (tempo->GetStateFlags() & EFFECT_GLOBAL_PLAYING) {
        bool runs = false;
        if (!mayNotWait) {
            StopChangedMasterFeed(tempo, format);
            runs = StartMasterFeed(tempo, &record, feedStart, format);
            if (!runs && !(tempo->GetStateFlags() & EFFECT_LOCAL_PLAYING))
                TraceLog("PrepareDeviceBuffer: LocalPlayStart failed\n");
        } else {
            int32_t current = 0;
            const uint32_t state = tempo->GetStateFlags();
            if (tempo->GetProperty(4, &current) >= 0 && current && current != format)
                tempo->SetStateFlags(EFFECT_CONFIG_CHANGED);
            runs = !g_masterTempoRestart.load(std::memory_order_acquire) && (state & EFFECT_LOCAL_PLAYING) &&
                   (state & EFFECT_HAS_ASYNCH_FILL_FUNC) && !(tempo->GetStateFlags() & EFFECT_CONFIG_CHANGED);
            if (!runs) {
                ClearMixFrames(destination, frames, frameOffset);
                answer = 1;
            } else if (g_masterFeedJump.load(std::memory_order_relaxed)) {
                owner.jump = 1;
                owner.jumpTo = feedStart;
            }
            g_masterFeedJump.store(false, std::memory_order_relaxed);
        }
        if (runs && tempo->DoAsynchronEffect(FrameAt(destination, frameOffset), frames * MixFrameBytes(), &record,
                                             nullptr) >= 0) {
            // The reverse fill lays its blocks out ascending and turns the whole buffer at the
            // end; the effect's output is already in the order heard.
            if (!owner.forward)
                ReverseSampleBuffer(MixReverseType(), FrameAt(destination, frameOffset), 2 * frames, 2);
            answer = 1;
        } else if (runs && mayNotWait) {
            g_masterTempoRestart.store(true, std::memory_order_release);
        } else if (runs) {
            tempo->LocalPlayStop();
            tempo->GlobalPlayStop();
        }
    }
    if (mayNotWait)
        effect->LeaveTaken();
    else
        tempo->Unlock(0);
    return answer;
}

namespace {

// The play tempo last read outside a mix that may not wait, and the arrangement it is of.
std::atomic<const ProjektInfo*> g_playTempoOf{nullptr};
std::atomic<double> g_playTempo{1.0};

} // namespace

double PlayTempoFactor(ProjektInfo* arrangement) {
    if (!arrangement)
        return 1.0;
    // Reading the master chain waits for its effects' locks: the mix that may not wait takes the
    // factor its feeder read before the block (a change of the master tempo reaches the mix with
    // the next block), or the plain tempo when the feeder has read none for this arrangement.
    if (MixMayNotWait())
        return g_playTempoOf.load(std::memory_order_acquire) == arrangement
                   ? g_playTempo.load(std::memory_order_relaxed)
                   : 1.0;
    double x = GetMasterTempoFactor(arrangement, TSPS_RES_FLAG_TOTAL_FACTORS);
    x = std::isfinite(x) && x > 0 ? x : 1.0;
    g_playTempo.store(x, std::memory_order_relaxed);
    g_playTempoOf.store(arrangement, std::memory_order_release);
    return x;
}

namespace {

// Frame counts from the tempo factor stay 32-bit whatever the factor (truncated towards 0).
int32_t FramesOf(double v) {
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Output frames in which x plays `length` frames read from their start (floor of length / x;
// the small term keeps a whole quotient whole against the rounding of the division).
int32_t OutputFramesOf(double x, int32_t length) {
    return length > 0 ? FramesOf(std::floor(length / x + 1e-9)) : 0;
}

// The arrangement frames the master tempo effect reads: x for each output frame. The part of a
// frame left over is carried to the next buffer while the position is still where this buffer
// leaves it, or the position would fall behind what the effect read by up to a frame each buffer.
class TempoCount {
public:
    TempoCount(PlayUnit* unit, const MixParams* params)
        : unit_(unit), x_(PlayTempoFactor(params->mp_Arrangement)),
          carry_(unit->pu_TempoCarryPosition == params->mp_Position ? unit->pu_TempoCarry : 0.0) {
        unit->pu_TempoCarry = 0.0;
        unit->pu_TempoCarryPosition = -1;
    }
    // Whole arrangement frames read by the next `frames` output frames.
    int32_t Read(int32_t frames) {
        const double exact = frames * x_ + carry_;
        const int32_t whole = FramesOf(exact);
        carry_ = exact - whole;
        return whole;
    }
    // Output frames whose reading stays within the next `span` arrangement frames.
    int32_t Fitting(int32_t span) const {
        return span > 0 ? FramesOf(std::floor((span - carry_) / x_ + 1e-9)) : 0;
    }
    // Output frames of one pass through a range of `length` frames read from its start (at
    // least one, so that a range shorter than a frame read still loops).
    int32_t Pass(int32_t length) const { return length > 0 ? std::max(1, OutputFramesOf(x_, length)) : 0; }
    // The effect starts reading afresh (from a range end or start).
    void Restart() { carry_ = 0.0; }
    void Keep(int32_t position) {
        unit_->pu_TempoCarry = carry_;
        unit_->pu_TempoCarryPosition = position;
    }

private:
    PlayUnit* unit_;
    double x_;
    double carry_;
};

// After a loop mixed once and repeated, the master tempo effect stands one pass on from the range
// start while the position is somewhere in the range: it starts again where the position is.
void RestartMasterFeed(const ProjektInfo* arrangement) {
    if (MixMayNotWait()) {
        g_masterFeedJump.store(true, std::memory_order_relaxed);
        return;
    }
    IAudioEffect* tempo = MasterTempoEffect(arrangement);
    if (tempo && (tempo->GetStateFlags() & EFFECT_LOCAL_PLAYING))
        tempo->LocalPlayStop();
}

// The range end met with a stopping mode: with a master tempo algorithm the unit plays on until
// the output counter passes the end, else the stop is asked for at once.
void StopAtRangeEnd(PlayUnit* unit, ProjektInfo* arrangement) {
    if (MasterRunsTempoAlgorithm(arrangement)) {
        unit->pu_StopState = 4;
    } else {
        unit->pu_StopState = 1;
        SetPlayStopRequest(1);
    }
}

} // namespace

// Both directions count in arrangement frames with the master tempo factor x: the frames up to
// the range end (or start) give only the output frames whose reading stays inside, so the effect
// never reads past the range before the wrap, and a repeated loop repeats one pass of the range.
int32_t FillPlayBufferForward(PlayUnit* unit, MixParams* params, void* buffer, void* trackBuffer,
                              void* scratch, int32_t frames, int32_t peakSlot) {
    if (const int32_t early = BeginFill(unit, params, buffer, frames); early >= 0)
        return early;
    ProjektInfo* arrangement = params->mp_Arrangement;
    int32_t& p = params->mp_Position;
    TempoCount tempo(unit, params);
    // The frames of the buffer mixed so far; a jump to the range start goes round again.
    for (int32_t k = 0;;) {
        const int32_t d = params->mp_RangeEnd - p;
        const int32_t missing = frames - k;
        const int32_t before = std::min(tempo.Fitting(d), missing);
        if (before >= missing) {
            const int32_t moved = tempo.Read(missing);
            StampPositions(unit, p, moved);
            if (!PrepareDeviceBuffer(unit, params, buffer, trackBuffer, scratch, p, missing, k, peakSlot))
                return FILL_FAILED;
            p += moved;
            tempo.Keep(p);
            ProcessMasterRealTimeDSP(unit, params, buffer, frames, 0, FinalStages());
            return FILL_PLAIN;
        }
        if (d > 0) {
            StampPositions(unit, p, d);
            if (before > 0 &&
                !PrepareDeviceBuffer(unit, params, buffer, trackBuffer, scratch, p, before, k, peakSlot))
                return FILL_FAILED;
            k += before;
        }
        const int32_t r = frames - k;
        uint32_t mode = GetPlayModeWord(arrangement);
        if (mode & PLAYMODE_RANGE_ONCE) {
            mode &= ~PLAYMODE_RANGE_ONCE;
            SetPlayModeWord(arrangement, mode);
            if (!SetupPlaybackRange(unit, params))
                return FILL_FAILED;
        }
        if (mode & PLAYMODE_RESTART_FROM_START) {
            // Once more from the range start (of the range the new mode gives), then to its end.
            p = -1;
            SetPlayModeWord(arrangement, PLAYMODE_RESTARTED);
            if (!SetupPlaybackRange(unit, params))
                return FILL_FAILED;
            tempo.Restart();
            RestartMasterFeed(arrangement);
            continue;
        }
        if (mode & PLAYMODE_STOP_MODES) {
            StopAtRangeEnd(unit, arrangement);
            p = std::max(p, params->mp_RangeEnd);
            break;
        }
        // The range loops.
        const int32_t s = params->mp_RangeStart, L = params->mp_RangeEnd - s;
        if (unit->pu_IsProjectUnit)
            SilenceMidiArrangement(arrangement, params->mp_RangeEnd, false, nullptr);
        SetMidiPlayStartPosition(unit->pu_RangeStart);
        StopLocalPlayOfEffects(unit, 8);
        p = s;
        NotifyPlayStateListeners(arrangement, PE_PLAY_LOOPED);
        JumpReference = -1;
        tempo.Restart();
        const int32_t pass = tempo.Pass(L);
        const int32_t m = pass > 0 ? r / pass : 0;
        if (m > 0) {
            if (!PrepareDeviceBuffer(unit, params, buffer, trackBuffer, scratch, s, pass, k, peakSlot))
                return FILL_FAILED;
            RepeatMixBlock(buffer, r - pass, k, k + pass);
            for (int32_t i = 0; i < m; ++i)
                StampPositions(unit, s, L);
            const int32_t moved = tempo.Read(r - m * pass);
            StampPositions(unit, s, moved);
            p = s + moved;
            RestartMasterFeed(arrangement);
        } else {
            const int32_t moved = tempo.Read(r);
            StampPositions(unit, s, moved);
            if (!PrepareDeviceBuffer(unit, params, buffer, trackBuffer, scratch, s, r, k, peakSlot))
                return FILL_FAILED;
            p = s + moved;
            tempo.Keep(p);
        }
        break;
    }
    ProcessMasterRealTimeDSP(unit, params, buffer, frames, 0, FinalStages());
    return FILL_RANGE_END;
}

int32_t FillPlayBufferBackward(PlayUnit* unit, MixParams* params, void* buffer, void* trackBuffer,
                               void* scratch, int32_t frames, int32_t peakSlot) {
    if (const int32_t early = BeginFill(unit, params, buffer, frames); early >= 0)
        return early;
    int32_t& p = params->mp_Position;
    const int32_t s = params->mp_RangeStart, e = params->mp_RangeEnd;
    TempoCount tempo(unit, params);
    // A span ending at `to` read by `n` output frames at offset `at`; its notice first.
    auto mix = [&](int32_t to, int32_t read, int32_t n, int32_t at) {
        StampPositions(unit, to, read);
        return n <= 0 ||
               PrepareDeviceBuffer(unit, params, buffer, trackBuffer, scratch, to - read, n, at, peakSlot);
    };
    const int32_t h = p - s;
    const int32_t before = std::min(tempo.Fitting(h), frames);
    int32_t answer = FILL_RANGE_END;
    if (before >= frames) {
        const int32_t moved = tempo.Read(frames);
        if (!mix(p, moved, frames, 0))
            return FILL_FAILED;
        p -= moved;
        tempo.Keep(p);
        answer = FILL_PLAIN;
    } else {
        const int32_t k = h > 0 ? before : 0;
        if (h > 0 && !mix(p, h, k, frames - k))
            return FILL_FAILED;
        p = s;
        const uint32_t mode = GetPlayModeWord(params->mp_Arrangement);
        if (mode & PLAYMODE_STOP_AT_END) {
            unit->pu_StopState = 1;
            SetPlayStopRequest(1);
        } else {
            const int32_t L = e - s, r = frames - k;
            StopLocalPlayOfEffects(unit, 8);
            JumpReference = -1;
            tempo.Restart();
            p = e; // played down from the range end
            const int32_t pass = tempo.Pass(L);
            const int32_t m = pass > 0 ? r / pass : 0;
            if (m > 0) {
                if (!mix(e, L, pass, r - pass))
                    return FILL_FAILED;
                RepeatDownwards(buffer, r - pass, pass);
                for (int32_t i = 1; i < m; ++i)
                    StampPositions(unit, e, L);
                const int32_t moved = tempo.Read(r - m * pass);
                StampPositions(unit, e, moved);
                p = e - moved;
                RestartMasterFeed(params->mp_Arrangement);
            } else {
                const int32_t moved = tempo.Read(r);
                if (!mix(e, moved, r, 0))
                    return FILL_FAILED;
                p = e - moved;
                tempo.Keep(p);
            }
        }
        if (mode & PLAYMODE_RANGE_ONCE) {
            SetPlayModeWord(params->mp_Arrangement, mode & ~PLAYMODE_RANGE_ONCE);
            if (!SetupPlaybackRange(unit, params))
                return FILL_FAILED;
        }
    }
    ProcessMasterRealTimeDSP(unit, params, buffer, frames, 0, FinalStages());
    return answer;
}

void ConvertMixToDevice(const MixParams* params, void* deviceBuffer, const void* mixBuffer, int32_t frames) {
    if (!params || !deviceBuffer || !mixBuffer || frames < 1)
        return;
    const int32_t values = 2 * frames;
    const int32_t type = params->mp_DeviceType;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT) {
        if (type == MIX_SAMPLE_TYPE_16 && deviceBuffer != mixBuffer)
            std::memcpy(deviceBuffer, mixBuffer, static_cast<size_t>(values) * 2);
        else if (type == MIX_SAMPLE_TYPE_24)
            Convert16To24(static_cast<uint8_t*>(deviceBuffer), static_cast<const int16_t*>(mixBuffer),
                          values * 2);
    } else if (IsFloatMix()) {
        if (type == MIX_SAMPLE_TYPE_16)
            ConvertFloatTo16(static_cast<int16_t*>(deviceBuffer), static_cast<const float*>(mixBuffer),
                             values);
        else if (type == MIX_SAMPLE_TYPE_24)
            ConvertFloatTo24(static_cast<uint8_t*>(deviceBuffer), static_cast<const float*>(mixBuffer), 0, 0,
                             values);
    }
}

int32_t FillPlayBuffer(MixParams* params, PlayUnit* unit, void* deviceBuffer, void* mixBuffer,
                       void* trackBuffer, void* scratch, int32_t frames, int32_t peakSlot) {
    if (!params || !unit || !deviceBuffer || !mixBuffer || !trackBuffer || !scratch || frames < 1 ||
        !MixFrameBytes())
        return FILL_FAILED;
    const int32_t answer =
        params->mp_Speed >= 0
            ? FillPlayBufferForward(unit, params, mixBuffer, trackBuffer, scratch, frames, peakSlot)
            : FillPlayBufferBackward(unit, params, mixBuffer, trackBuffer, scratch, frames, peakSlot);
    if (answer == FILL_FAILED)
        return FILL_FAILED;
    if (params->mp_Speed < 0)
        ReverseSampleBuffer(MixReverseType(), mixBuffer, 2 * frames, 2);
    // The master's second chain processes the finished mix in place.
    ProjektInfo* arrangement = params->mp_Arrangement;
    if (arrangement->pi_MasterAudioFXChains && arrangement->pi_MasterAudioFXChainCount > 1)
        if (IAudioEffect* chain = arrangement->pi_MasterAudioFXChains[1])
            RunChainInPlace(chain, mixBuffer, frames * MixFrameBytes());
    ConvertMixToDevice(params, deviceBuffer, mixBuffer, frames);
    return answer;
}

void AdvanceOutputCounter(PlayUnit* unit, const MixParams& params, int32_t frames) {
    const double x = PlayTempoFactor(params.mp_Arrangement);
    const auto c = static_cast<int32_t>(unit->pu_OutputSamples);
    const double end = params.mp_RangeEnd;
    if (x * (static_cast<double>(c) + frames) > end) {
        unit->pu_OutputSamples =
            FramesOf(frames - std::trunc(end / x - c) + params.mp_RangeStart / x);
        if (unit->pu_StopState == 4) {
            unit->pu_StopState = 1;
            SetPlayStopRequest(1);
        }
    } else {
        unit->pu_OutputSamples = c + frames;
    }
}

void StartOutputCounter(PlayUnit* unit) {
    // A unit playing on after the range end keeps counting towards it.
    if (unit && unit->pu_StopState == 0 && unit->pu_Project &&
        unit->pu_Project->pi_Type == PI_TYPE_ARRANGEMENT)
        unit->pu_OutputSamples =
            FramesOf(unit->pu_MixPosition / PlayTempoFactor(unit->pu_Project));
}

int32_t OutputFramesOfRange(ProjektInfo* arrangement, int32_t length) {
    return OutputFramesOf(PlayTempoFactor(arrangement), length);
}

int32_t MixArrangementBuffer(PlayUnit* unit, int32_t peakSlot, int32_t) {
    ProjektInfo* arrangement = unit ? unit->pu_Project : nullptr;
    if (!arrangement || !GetMasterFXParamBlock(arrangement, 0) || unit->pu_BufferCount <= 0)
        return 0;
    // The buffer fill moves the slot on before it mixes; a slot outside the unit's buffers (the
    // "none yet" mark a start leaves) has no play buffer to fill.
    if (unit->pu_SlotIndex < 0 || unit->pu_SlotIndex >= unit->pu_BufferCount ||
        unit->pu_SlotIndex >= PLAY_UNIT_MAX_SLOTS)
        return 0;
    const int32_t frames = unit->pu_SamplesPerBuffer;
    // The track, scratch and mix buffers hold one device buffer of float stereo frames.
    const int32_t capacity = unit->pu_TrackBufferBytes / 8;
    if (frames < 1 || frames > capacity || unit->pu_MixBufferBytes < frames * 8 || unit->pu_Channels != 2)
        return 0;
    MixParams params{};
    params.mp_Position = unit->pu_MixPosition;
    params.mp_Arrangement = arrangement;
    params.mp_RequestStart = arrangement->RangeInfo.ri_Left;
    params.mp_RequestEnd = arrangement->RangeInfo.ri_Right;
    if (PendingStartPosition > params.mp_RequestStart && PendingStartPosition < params.mp_RequestEnd) {
        params.mp_RequestStart = PendingStartPosition;
        PendingStartPosition = -1;
    }
    const double speed = GetPlaySpeedFactor();
    params.mp_Speed = Backwards(arrangement) ? -std::abs(speed) : std::abs(speed);
    params.mp_FirstTrack = unit->pu_FirstTrack;
    params.mp_EndTrack = unit->pu_EndTrack;
    params.mp_DeviceType = unit->pu_BytesPerSample == 3 ? MIX_SAMPLE_TYPE_24 : MIX_SAMPLE_TYPE_16;
    const int32_t answer =
        FillPlayBuffer(&params, unit, unit->pu_PlayBuffers[unit->pu_SlotIndex], unit->pu_MixBuffer,
                       unit->pu_TrackBuffers[0], unit->pu_ExtraBuffer, frames, peakSlot);
    if (answer == FILL_FAILED)
        return 0;
    AdvanceOutputCounter(unit, params, frames);
    unit->pu_MixPosition = params.mp_Position;
    PublishNextMixPosition(unit->pu_MixPosition);
    return 1;
}

namespace {
std::atomic<int32_t> g_nextMixPosition{-1};
} // namespace

int32_t NextMixPosition() {
    return g_nextMixPosition.load(std::memory_order_relaxed);
}

void PublishNextMixPosition(int32_t position) {
    g_nextMixPosition.store(position, std::memory_order_relaxed);
}
