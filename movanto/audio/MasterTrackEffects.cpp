/*
 * Mixes the tracks' sends into two aux buses and runs the effects of the tracks and the master.
 * For one buffer, ClearAuxBuffers empties the buses, the track EQ filters a track, the send
 * functions add it to the buses, and a master function shapes the sum, then scales, processes,
 * mixes in and clears the buses. The buses are borrowed pointers, read as int16_t or float by
 * ssb_MixSampleFormat, so their contents must match it. The clip counters are shared between these
 * steps. Other functions set up and release reverbs, work buffers and graphs, or widen samples to
 * 16 bits.
 */
#include "audio/MasterTrackEffects.h"
#include "core/Logger.h"

#include "audio/PlugInSlots.h"

#include "RuViCore/CoreMemory.h"
#include "audio/MixRoutines.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/PlaybackState.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace {

void* gAuxBuffers[2] = {nullptr, nullptr};

// Read anew at each call. A stereo frame takes 8 bytes in float and 4 in 16 bits.
bool FloatMix() {
    return SaveSampleBase.ssb_MixSampleFormat == 2;
}

// A linear gain as Q16; gains beyond what 16 bits can reach are held there, a broken one is 0.
int32_t Q16(float gain) {
    if (!std::isfinite(gain))
        return 0;
    // 1.0 becomes 65536 and 0.5 becomes 32768. The clamp keeps the product at 32767 * 65536 =
    // 2147418112 or less, which still fits int32_t.
    return int32_t(std::trunc(std::clamp(double(gain), -32767.0, 32767.0) * 65536.0));
}

inline float Finite(float g) {
    return std::isfinite(g) ? g : 0.0f;
}

inline int16_t Add16(int16_t dst, int32_t x) {
    return SaturatingAdd16(dst, x, &ScratchClipCount);
}

} // namespace

// Either bus is enough, since both share the one mf_Reverb. With neither flag set nothing is set
// up.
void PrepareArrangementReverb(ProjektInfo* project, MasterFXParamBlock* block) {
    if (block && (block->mf_Flags & (MFX_FLAG_REVERB_AUX1 | MFX_FLAG_REVERB_AUX2)))
        ReverbSetup(project, &block->mf_Reverb);
}

void FreeArrangementFX(MasterFXParamBlock* block) {
    if (block)
        ReverbFree(&block->mf_Reverb);
}

namespace {

constexpr int32_t kWorkBufferBytes = 64 * 1024;
// Memory type of the tracks' and the mixer's work buffers.
constexpr TMemoryType kWorkBufferType = static_cast<TMemoryType>(12);

// The records release the effect resources of projects and tracks through these.
const TRealTimeEffectHooks kHooks{FreeProjectFX, FreeTrackFX};
// Runs during static initialisation, so the records can release effects without calling this code
// directly. kHooks is defined above it and lasts for the whole program.
const bool kHooksSet = (SetRealTimeEffectHooks(&kHooks), true);

} // namespace

// The result points into the track's own mixer block, so it must not outlive the track. Without a
// track both levels are 0, which TrackFeedsAux takes as no send.
TrackSends TrackSendsOf(const SampleInfo* track) {
    if (!track)
        return TrackSends{nullptr, 0, 0, 2};
    return TrackSends{&track->si_MixerBlock, track->si_AuxSendLevel[0], track->si_AuxSendLevel[1],
                      track->si_Channels};
}

// Counts through the track list from 0. The pointer goes into the track record itself and is valid
// only as long as that is.
TrackFXParamBlock* GetMixTrackPtr(ProjektInfo* project, int32_t trackIndex) {
    if (project && trackIndex >= 0) {
        int32_t i = 0;
        for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
            if (i++ == trackIndex)
                return &t->si_MixerBlock;
    }
    // Asked from the buffer fill, possibly on the feeder thread under the audio engine lock: a
    // box there would stop the audio, so the fault is only logged.
    TraceLog("GetMixTrackPtr fails! (track %ld)\n", trackIndex);
    return nullptr;
}

void ActivateProjectFX(ProjektInfo* project) {
    if (project)
        SetCurrentVIP(project);
    MasterFXParamBlock* block = GetMasterFXParamBlock(project, 0);
    if (block && block != GetCurrentFXBlock())
        SetCurrentFXBlock(block);
}

// Pointers and size are reset after each release, so a second call doesn't free the buffers twice.
// Also reached from the records through kHooks.
void FreeTrackFX(SampleInfo* track) {
    if (!track)
        return;
    TrackFXParamBlock& b = track->si_MixerBlock;
    if (b.tf_SecondBuffer)
        CoreFree(b.tf_SecondBuffer, b.tf_SecondBufferSize, kWorkBufferType);
    b.tf_SecondBuffer = nullptr;
    b.tf_SecondBufferSize = 0;
    if (b.tf_WorkBuffer)
        CoreFree(b.tf_WorkBuffer, kWorkBufferBytes, kWorkBufferType);
    b.tf_WorkBuffer = nullptr;
    CloseTrackGraph(&b, 0);
}

// Releases the tracks' effects first, then the mixer's work buffer, the graphs and the reverb. The
// block itself is not freed.
void FreeProjectFX(ProjektInfo* project) {
    MasterFXParamBlock* block = GetMasterFXParamBlock(project, 0);
    if (!block)
        return;
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        FreeTrackFX(t);
    // The mixer's work buffer: its pointer follows the part of the area the file stores.
    void* work = nullptr;
    std::memcpy(&work, block->mf_MixerArea + MFX_STORED_MIXER_AREA, sizeof work);
    if (work) {
        CoreFree(work, kWorkBufferBytes, kWorkBufferType);
        work = nullptr;
        // Null goes back into the area, so a second release finds nothing to free.
        std::memcpy(block->mf_MixerArea + MFX_STORED_MIXER_AREA, &work, sizeof work);
    }
    CloseMasterGraph(block); // the aux return chains go with CloseAllGrafs
    FreeArrangementFX(block);
    // Playback must not go on with a block whose graphs and reverb were just released.
    if (GetCurrentFXBlock() == block)
        SetCurrentFXBlock(nullptr);
}

void PrepareProjectReverb(ProjektInfo* project) {
    PrepareArrangementReverb(project, GetMasterFXParamBlock(project, 0));
}

// Gives 0 only for a wave project whose first sample has bit 0 set in si_Flags. No project,
// another type or an empty list gives 1.
int32_t IsWaveSampleFlagClear(const ProjektInfo* project) {
    if (!project || project->pi_Type != PI_TYPE_WAVE)
        return 1;
    const SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    return first && (first->si_Flags & 0x1u) ? 0 : 1;
}

namespace {

// 8 bits give a shift of 8 and 12 bits give 4. Without a format, or with a width outside 1 to 16
// such as 24, the shift is 0.
int32_t ShiftUpTo16(const WaveFormatRecord* format) {
    const int32_t bits = format ? format->wf_BitsPerSample : 16;
    return bits >= 1 && bits <= 16 ? 16 - bits : 0;
}

} // namespace

void ExpandInt8To16(const WaveFormatRecord* format, const int8_t* source, int16_t* destination,
                    int32_t count) {
    if (!source || !destination)
        return;
    const int32_t shift = ShiftUpTo16(format);
    for (int32_t i = 0; i < count; ++i)
        destination[i] = int16_t(uint16_t(int32_t(source[i]) * (1 << shift)));
}

void ExpandTo16Bit(const WaveFormatRecord* format, const int16_t* source, int16_t* destination,
                   int32_t count) {
    if (!source || !destination || count <= 0)
        return;
    const int32_t shift = ShiftUpTo16(format);
    if (!shift) {
        // memmove allows source and destination to overlap, as they do when a buffer is expanded
        // in place.
        std::memmove(destination, source, size_t(count) * 2);
        return;
    }
    // Shifting the unsigned bits avoids a shift of a negative value: a 12-bit -1 is 0xFFFF and
    // becomes 0xFFF0, which is -16.
    for (int32_t i = 0; i < count; ++i)
        destination[i] = int16_t(uint16_t(source[i]) << shift);
}

// Keeps the pointers without owning them. A null pointer switches that bus off for sends and
// returns alike.
void SetAuxBuffers(void* aux1, void* aux2) {
    gAuxBuffers[0] = aux1;
    gAuxBuffers[1] = aux2;
}

void* GetAuxBuffer(int32_t index) {
    return index == 0 || index == 1 ? gAuxBuffers[index] : nullptr;
}

// Run before the tracks add their sends. A bus whose send flag is off isn't touched. 512 frames
// are 4096 bytes in float and 2048 in 16 bits.
void ClearAuxBuffers(const MasterFXParamBlock* block, int32_t frames) {
    if (!block || frames <= 0)
        return;
    const size_t bytes = size_t(frames) * (FloatMix() ? 8 : 4);
    if ((block->mf_Flags & MFX_FLAG_AUX1_SENDS) && gAuxBuffers[0])
        FastZeroMemory(gAuxBuffers[0], bytes);
    if ((block->mf_Flags & MFX_FLAG_AUX2_SENDS) && gAuxBuffers[1])
        FastZeroMemory(gAuxBuffers[1], bytes);
}

void PanLawFactors(const TrackFXParamBlock* track, int32_t* left, int32_t* right) {
    if (!track) {
        *left = *right = 0x7FFF;
        return;
    }
    // Only the side turned away from gets quieter. Centre gives 0x7FFF and 0x8000, hard left
    // 0x8000 and 0, hard right 0 and 0x8000, and a pan of 16384 gives 16383 and 0x8000, about half
    // on the left. 0x8000 is unity after a shift by 15.
    const int32_t p = std::clamp(track->tf_Pan, -32768, 32767);
    *left = p < 0 ? 0x8000 : 0x7FFF - p;
    *right = p < 0 ? p + 0x8000 : 0x8000;
}

// Takes interleaved stereo and a Q15 level: 1000 at 16384 gives 500. Pan isn't applied here.
void MixSendConst16(int16_t* aux, const int16_t* samples, int32_t frames, int32_t level) {
    for (int32_t i = 0; aux && samples && i < 2 * frames; ++i)
        aux[i] = Add16(aux[i], (int32_t(samples[i]) * level) >> 15);
}

namespace {

// The gain G in 16.16 from 2 * start to 2 * end (Q14 levels made Q15); the high half is the Q15
// gain of a frame, held within 16 bits instead of wrapping at unity.
void MixSendRamp16(const TrackSends& track, int16_t* aux, const int16_t* samples, int32_t frames,
                   int32_t start, int32_t end) {
    if (!aux || !samples || frames <= 0)
        return;
    int64_t g = int64_t(2 * start) << 16;
    // The last frame lies one step before end, so a block that starts at this end joins on. From 0
    // to 16384 over 4 frames the gains are 0, 8192, 16384 and 24576.
    const int64_t step = ((int64_t(2 * end) - 2 * start) << 16) / frames;
    int32_t left, right;
    PanLawFactors(track.ts_Block, &left, &right);
    const bool mono = track.ts_Channels == 1;
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t gain = int32_t(std::clamp<int64_t>(g >> 16, -32768, 32767));
        g += step;
        if (mono) {
            const int32_t v = int16_t((int32_t(samples[i]) * gain) >> 15);
            aux[2 * i] = Add16(aux[2 * i], (v * left) >> 15);
            aux[2 * i + 1] = Add16(aux[2 * i + 1], (v * right) >> 15);
        } else {
            aux[2 * i] = Add16(aux[2 * i], (int32_t(samples[2 * i]) * gain) >> 15);
            aux[2 * i + 1] = Add16(aux[2 * i + 1], (int32_t(samples[2 * i + 1]) * gain) >> 15);
        }
    }
}

} // namespace

// Direction comes from start and end alone, so the up and down forms do the same work.
void MixSendRampUp16(const TrackSends& track, int16_t* aux, const int16_t* samples, int32_t frames,
                     int32_t start, int32_t end) {
    MixSendRamp16(track, aux, samples, frames, start, end);
}

void MixSendRampDown16(const TrackSends& track, int16_t* aux, const int16_t* samples, int32_t frames,
                       int32_t start, int32_t end) {
    MixSendRamp16(track, aux, samples, frames, start, end);
}

void MixSendRampFloat(const TrackSends& track, float* aux, const float* samples, int32_t frames,
                      int32_t start, int32_t end) {
    if (!aux || !samples || frames <= 0)
        return;
    // 16384 is a factor of 1.0 here, and larger levels go beyond it, as nothing is limited. As in
    // the 16-bit ramp, only mono input is panned.
    float c = float(start) / 16384.0f;
    const float step = (float(end) / 16384.0f - c) / float(frames);
    int32_t left, right;
    PanLawFactors(track.ts_Block, &left, &right);
    const float l = float(left) / 32768.0f, r = float(right) / 32768.0f;
    for (int32_t i = 0; i < frames; ++i, c += step) {
        if (track.ts_Channels == 1) {
            aux[2 * i] += c * samples[i] * l;
            aux[2 * i + 1] += c * samples[i] * r;
        } else {
            aux[2 * i] += c * samples[2 * i];
            aux[2 * i + 1] += c * samples[2 * i + 1];
        }
    }
}

// True when at least one bus has a buffer, its send flag and a level other than 0, the same
// conditions under which SendTrackToAux adds samples.
bool TrackFeedsAux(const MasterFXParamBlock* block, const TrackSends& track) {
    if (!block || (block->mf_Flags & MFX_FLAG_NO_SENDS))
        return false;
    return (gAuxBuffers[0] && (block->mf_Flags & MFX_FLAG_AUX1_SENDS) && track.ts_Aux1Level != 0) ||
           (gAuxBuffers[1] && (block->mf_Flags & MFX_FLAG_AUX2_SENDS) && track.ts_Aux2Level != 0);
}

// Reads 2 * frames samples whatever ts_Channels says, so a mono track has to be spread to stereo
// beforehand.
void SendTrackToAux(const MasterFXParamBlock* block, const TrackSends& track, void* samples, int32_t frames) {
    if (!block || !samples || frames <= 0 || (block->mf_Flags & MFX_FLAG_NO_SENDS))
        return;
    const int32_t levels[2] = {(block->mf_Flags & MFX_FLAG_AUX1_SENDS) ? track.ts_Aux1Level : 0,
                               (block->mf_Flags & MFX_FLAG_AUX2_SENDS) ? track.ts_Aux2Level : 0};
    for (int bus = 0; bus < 2; ++bus) {
        void* aux = gAuxBuffers[bus];
        if (!aux || levels[bus] == 0)
            continue;
        if (!FloatMix()) {
            MixSendConst16(static_cast<int16_t*>(aux), static_cast<const int16_t*>(samples), frames,
                           levels[bus]);
        } else {
            auto* a = static_cast<float*>(aux);
            const auto* s = static_cast<const float*>(samples);
            const float level = float(levels[bus]) / 32767.0f;
            for (int32_t i = 0; i < 2 * frames; ++i)
                a[i] += s[i] * level;
        }
    }
}

namespace {

template <typename Sample, typename Peak>
void TrackEQ(TrackFXParamBlock* track, Sample* buffer, int32_t frames, Peak peak) {
    // A band at exactly 0 dB is left out and its memory waits unchanged. A NaN or infinity in the
    // memory is cleared first, as it would feed back without end.
    for (int i = 0; i < 3; ++i)
        if (track->tf_Bands[i].eb_GainDb != 0.0f) {
            if (FilterStateInvalid(&track->tf_Coeffs[i], 1))
                FlushFilterState(&track->tf_Coeffs[i], 1, 3);
            peak(&track->tf_Coeffs[i], buffer, frames, 2, 2);
        }
}

bool TrackEQRuns(const MasterFXParamBlock* block, const TrackFXParamBlock* track, const void* buffer,
                 int32_t frames) {
    if (!block || !track || !buffer || frames < 1 || (block->mf_Flags & MFX_FLAG_EQ_BYPASS))
        return false;
    // Reset only when the EQ will run, so after a bypass the counters still hold the last values.
    LeftClipCount = RightClipCount = ScratchClipCount = 0;
    return true;
}

} // namespace

void TrackEQProcess16(const MasterFXParamBlock* block, TrackFXParamBlock* track, int16_t* buffer,
                      int32_t frames) {
    if (TrackEQRuns(block, track, buffer, frames))
        TrackEQ(track, buffer, frames, PeakFilter16);
}

void TrackEQProcessFloat(const MasterFXParamBlock* block, TrackFXParamBlock* track, float* buffer,
                         int32_t frames) {
    if (!TrackEQRuns(block, track, buffer, frames))
        return;
    // Without a band to run there is no filter memory to protect from tiny values.
    if (track->tf_Bands[0].eb_GainDb == 0.0f && track->tf_Bands[1].eb_GainDb == 0.0f &&
        track->tf_Bands[2].eb_GainDb == 0.0f)
        return;
    // Tiny and NaN input is zeroed before it can reach the filter memory, and the second pass does
    // the same for the output. The returned counts aren't needed.
    CheckSilenceAndSetZeroQuick(buffer, 2 * frames, 1);
    TrackEQ(track, buffer, frames, PeakFilterFloat);
    CheckSilenceAndSetZeroQuick(buffer, 2 * frames, 1);
}

namespace {

// Gains of the block after the mute: both 0 while muted outside export.
void MasterGains(const MasterFXParamBlock* block, float* gl, float* gr) {
    *gl = Finite(block->mf_GainLeft);
    *gr = Finite(block->mf_GainRight);
    // Mute silences playback only; an export keeps the gains.
    if ((block->mf_Flags & MFX_FLAG_MUTE) && !IsExportModeActive())
        *gl = *gr = 0.0f;
}

struct AuxReturn {
    uint32_t returns, reverbOn, reverbOff;
    float gain;
    void* buffer;
};

void MasterBands16(MasterFXParamBlock* block, int16_t* buffer, int32_t frames) {
    if (block->mf_Flags & MFX_FLAG_EQ_BYPASS)
        return;
    for (int i = 0; i < 5; ++i)
        if (block->mf_Bands[i].eb_GainDb != 0.0f) {
            if (FilterStateInvalid(&block->mf_Coeffs[i], 1))
                FlushFilterState(&block->mf_Coeffs[i], 1, 3);
            PeakFilter16(&block->mf_Coeffs[i], buffer, frames, 2, 2);
        }
}

void MasterBandsFloat(MasterFXParamBlock* block, float* buffer, int32_t frames) {
    if (block->mf_Flags & MFX_FLAG_EQ_BYPASS)
        return;
    for (int i = 0; i < 5; ++i)
        if (block->mf_Bands[i].eb_GainDb != 0.0f) {
            if (FilterStateInvalid(&block->mf_Coeffs[i], 1))
                FlushFilterState(&block->mf_Coeffs[i], 1, 3);
            PeakFilterFloat(&block->mf_Coeffs[i], buffer, frames, 2, 2);
        }
}

AuxReturn ReturnOf(const MasterFXParamBlock* block, int bus) {
    return bus == 0 ? AuxReturn{MFX_FLAG_AUX1_RETURNS, MFX_FLAG_REVERB_AUX1, MFX_FLAG_REVERB_AUX1_OFF,
                                Finite(block->mf_Aux1Return), gAuxBuffers[0]}
                    : AuxReturn{MFX_FLAG_AUX2_RETURNS, MFX_FLAG_REVERB_AUX2, MFX_FLAG_REVERB_AUX2_OFF,
                                Finite(block->mf_Aux2Return), gAuxBuffers[1]};
}

// The off flag wins over the on flag, so the reverb can be silenced while its on flag stays set.
bool ReverbOn(const MasterFXParamBlock* block, const AuxReturn& ret) {
    return (block->mf_Flags & ret.reverbOn) && !(block->mf_Flags & ret.reverbOff);
}

} // namespace

void MasterFXProcess16(MasterFXParamBlock* block, int16_t* buffer, int32_t frames) {
    LeftClipCount = RightClipCount = ScratchClipCount = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    // Round16 rounds with std::nearbyint, which follows this mode. It stays set after the return.
    std::fesetround(FE_TONEAREST);
    if (!block || !buffer || frames <= 0)
        return;
    ProcessMasterInsert(block, buffer, frames * 4);
    float gl, gr;
    MasterGains(block, &gl, &gr);
    if (gl != 1.0f) {
        ScaleInt16Q16(buffer, frames, Q16(gl), 2);
        // Clips of the left scaling are moved over at once and the scratch count is emptied, or
        // the right side would count them again.
        LeftClipCount += ScratchClipCount;
        ScratchClipCount = 0;
    }
    if (gr != 1.0f) {
        ScaleInt16Q16(buffer + 1, frames, Q16(gr), 2);
        RightClipCount += ScratchClipCount;
        ScratchClipCount = 0;
    }
    MasterBands16(block, buffer, frames);
    for (int bus = 0; bus < 2; ++bus) {
        const AuxReturn ret = ReturnOf(block, bus);
        if (!(block->mf_Flags & ret.returns) || !ret.buffer)
            continue;
        auto* aux = static_cast<int16_t*>(ret.buffer);
        // The returns are added after the master gain, so they take it here themselves: a gain of
        // 0.5 and a return of 0.5 give 0.25. A mute works the same way.
        const float a = gl * ret.gain, b = gr * ret.gain;
        if (a != 1.0f)
            ScaleInt16Q16(aux, frames, Q16(a), 2);
        if (b != 1.0f)
            ScaleInt16Q16(aux + 1, frames, Q16(b), 2);
        // The chain is called first, and the reverb follows only if it returns false.
        if (!ProcessAuxReturnChain(block, bus, aux, frames * 4) && ReverbOn(block, ret))
            ReverbProcess16(&block->mf_Reverb, aux, 2 * frames, 2);
        MixStereo16Pan(aux, buffer, 2 * frames, 0, 0, 0);
        // Emptied after mixing, or the next buffer's sends would pile up on this one.
        FastZeroMemory(aux, size_t(frames) * 4);
    }
}

void MasterFXProcessFloat(MasterFXParamBlock* block, float* buffer, int32_t frames, uint32_t passes) {
    LeftClipCount = RightClipCount = ScratchClipCount = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
    if (!block || !buffer || frames <= 0)
        return;
    float gl, gr;
    MasterGains(block, &gl, &gr);
    // The caller can run the master part and the returns in one call or apart. The insert and the
    // bands belong to the master pass, while its gains need their own flag as well.
    if (passes & MFX_PASS_MASTER) {
        ProcessMasterInsert(block, buffer, frames * 8);
        if (passes & MFX_PASS_MASTER_GAINS) {
            if (gl != 1.0f)
                ScaleFloat(buffer, frames, gl, 2);
            if (gr != 1.0f)
                ScaleFloat(buffer + 1, frames, gr, 2);
        }
        MasterBandsFloat(block, buffer, frames);
    }
    if (!(passes & MFX_PASS_AUX_RETURNS))
        return;
    for (int bus = 0; bus < 2; ++bus) {
        const AuxReturn ret = ReturnOf(block, bus);
        if (!(block->mf_Flags & ret.returns) || !ret.buffer)
            continue;
        auto* aux = static_cast<float*>(ret.buffer);
        const bool master = (passes & MFX_PASS_MASTER) != 0;
        // Master gains reach the returns when the master pass is part of this call, even if
        // MFX_PASS_MASTER_GAINS isn't set. In a call for the returns alone they keep just their
        // own gain.
        const float a = ret.gain * (master ? gl : 1.0f), b = ret.gain * (master ? gr : 1.0f);
        if (a != 1.0f)
            ScaleFloat(aux, frames, a, 2);
        if (b != 1.0f)
            ScaleFloat(aux + 1, frames, b, 2);
        if (!ProcessAuxReturnChain(block, bus, aux, frames * 8) && ReverbOn(block, ret))
            ReverbProcessFloat(&block->mf_Reverb, 32767, aux, 2 * frames, 2, 0);
        MixStereoFloatPan(aux, buffer, 2 * frames, 0, 0);
        FastZeroMemory(aux, size_t(frames) * 8);
    }
}

// Negating through uint16_t wraps, so -32768 stays -32768 and doesn't overflow. The right samples
// aren't touched.
void InvertLeftChannel16(int16_t* samples, int32_t frames) {
    for (int32_t i = 0; samples && i < frames; ++i)
        samples[2 * i] = int16_t(-uint16_t(samples[2 * i]));
}
