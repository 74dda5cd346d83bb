// Tempo and sample-rate change of wave projects: the block resampler (the mix routines' linear
// resampler), and the time stretch through the tempo-pitch effect and its grain engine, run
// offline block by block.
#include "audio/WaveTempoChange.h"
#include "core/ServiceSeams.h"

#include "audio/MixRoutines.h"
#include "audio/TransportServices.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "model/DspMarker.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/records/ProjektInfo.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxTempoPitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kUnit = "WaveTempoChange";
// A factor within a millionth of 1 counts as no change. The tempo render tests its tempo factor
// against this, and the marker scaling uses it to skip the DSP markers.
constexpr double kEpsilon = 0.000001;
// Factors outside this span are refused: nothing sensible is stretched a thousandfold.
constexpr double kMinFactor = 0.01;
constexpr double kMaxFactor = 100.0;
// The tempo module's stretch (set at start-up).
TempoCommandHook g_tempoCommand = nullptr;

// si_Size counts values, not frames, so a stereo track must hold an even number of them. The width
// is compared with what the caller expects, so an 8-bit track handed to a 16-bit entry point is
// refused here.
bool UsableTrack(const SampleInfo* s, int32_t bytes) {
    return s && s->si_BytesPerSample == bytes && (s->si_Channels == 1 || s->si_Channels == 2) &&
           s->si_Size >= 0 && s->si_Size % s->si_Channels == 0;
}

// Both limits pass. Because zero cannot pass, the divisions 1.0 / factor in the resampler and in
// the effect's tempo are always defined.
bool UsableFactor(double factor) {
    return std::isfinite(factor) && factor >= kMinFactor && factor <= kMaxFactor;
}

} // namespace

// Walks the track value by value through a VPointer, channels interleaved as stored. si_Size must
// not be negative; RecomputeTrack and the tempo render make sure of that with UsableTrack. On a
// failure out keeps its full length with zeros from the unread value on, so callers must look at
// the result and not at the size.
bool ReadTrackValues(SampleInfo* s, std::vector<float>* out) {
    const int64_t n = s->si_Size;
    out->assign(static_cast<size_t>(n), 0.0f);
    if (n == 0)
        return true;
    VPointer* p = CreateVPointerOfSampleType(s, 0, VP_READ, kUnit, __LINE__);
    if (!p)
        return false;
    const int32_t stride = p->vp_Stride;
    bool ok = true;
    for (int64_t i = 0; i < n; ++i) {
        // The step comes before the read, not after it, so the pointer is never moved beyond the
        // last value.
        if (i > 0)
            StepVPointer(p);
        // Leaves the loop instead of the function, so that the pointer is still freed below.
        if (!p->vp_Current) {
            ok = false;
            break;
        }
        // A stride of 1 means signed 8-bit values: the byte 0x80 reads as -1.0 and 0x40 as 0.5.
        // Anything else is taken as 16-bit and copied bytewise, which asks for no alignment of the
        // pointer.
        if (stride == 1) {
            (*out)[i] = static_cast<int8_t>(*p->vp_Current) / 128.0f;
        } else {
            int16_t v;
            std::memcpy(&v, p->vp_Current, sizeof v);
            (*out)[i] = v / 32768.0f;
        }
    }
    FreeVPointer(p, kUnit, __LINE__);
    return ok;
}

// The length written is the track's own si_Size, not that of the values: surplus values are
// dropped. The caller therefore has to size the destination before the recomputation.
bool WriteTrackValues(SampleInfo* s, const std::vector<float>& values) {
    const int64_t n = s->si_Size;
    if (n == 0)
        return true;
    VPointer* p = CreateVPointerOfSampleType(s, 0, VP_READ | VP_WRITE, kUnit, __LINE__);
    if (!p)
        return false;
    const int32_t stride = p->vp_Stride;
    bool ok = true;
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0)
            StepVPointer(p);
        if (!p->vp_Current) {
            ok = false;
            break;
        }
        // The computed length is rounded from the factor and need not equal the destination's
        // size, so an index beyond the values is normal and writes zero.
        const float v = i < static_cast<int64_t>(values.size()) ? values[static_cast<size_t>(i)] : 0.0f;
        if (stride == 1) {
            // The clamp has to come before the rounding: +1.0 scales to 128, which a signed byte
            // cannot hold, and is stored as 127, while 0.5 becomes 64. The 16-bit branch does the
            // same with 32767.
            const long q = std::lround(std::clamp(v * 128.0f, -128.0f, 127.0f));
            *p->vp_Current = static_cast<uint8_t>(static_cast<int8_t>(q));
        } else {
            const int16_t q =
                static_cast<int16_t>(std::lround(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
            std::memcpy(p->vp_Current, &q, sizeof q);
        }
    }
    FreeVPointer(p, kUnit, __LINE__);
    return ok;
}

namespace {

bool ReadValues(SampleInfo* s, std::vector<float>* out) {
    return ReadTrackValues(s, out);
}
bool WriteValues(SampleInfo* s, const std::vector<float>& values) {
    return WriteTrackValues(s, values);
}

// Linear resampling by the mix routines' resampler, on 16-bit frames.
bool ResampleValues(const std::vector<float>& in, int32_t channels, double factor, std::vector<float>* out) {
    const int64_t frames = static_cast<int64_t>(in.size()) / channels;
    // Rounds to the nearest whole frame: 3 frames at factor 1.5 are 4.5 and become 5.
    const int64_t outFrames = static_cast<int64_t>(std::floor(static_cast<double>(frames) * factor + 0.5));
    out->assign(static_cast<size_t>(outFrames * channels), 0.0f);
    // One frame at factor 0.01 rounds to no frame at all. This counts as success with an empty
    // result, and the destination is then written as silence.
    if (frames == 0 || outFrames == 0)
        return true;
    // The resampler takes its count as a 32-bit number of values, which is twice the frames; the
    // limit keeps that product in range.
    if (outFrames > INT32_MAX / 4)
        return false;
    // The resampler reads one frame ahead of its position; the last frame is held.
    std::vector<int16_t> src(static_cast<size_t>((frames + 2) * channels));
    for (size_t i = 0; i < in.size(); ++i)
        src[i] = static_cast<int16_t>(std::lround(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
    for (int64_t f = frames; f < frames + 2; ++f)
        for (int32_t c = 0; c < channels; ++c)
            src[static_cast<size_t>(f * channels + c)] =
                src[static_cast<size_t>((frames - 1) * channels + c)];
    std::vector<int16_t> dst(static_cast<size_t>(outFrames * channels));
    // The resetting on both sides of the single call keeps whatever the resamplers carry between
    // blocks out of this track, and this track out of the next user's mix. The step is the inverse
    // of the factor: doubling the length advances half an input frame per output frame.
    ResetResamplers();
    // Stereo counts values, mono counts two per sample.
    Resample16Block(dst.data(), src.data(), static_cast<int32_t>(outFrames * 2), 1.0 / factor, channels);
    ResetResamplers();
    for (size_t i = 0; i < dst.size(); ++i)
        (*out)[i] = dst[i] / 32768.0f;
    return true;
}

// The common path of the four track functions below: check both tracks, read the whole source,
// compute in floats, write. The destination is not touched before the computation has succeeded.
// Equal channel counts are required because the interleaved values are written back one for one.
int32_t RecomputeTrack(SampleInfo* source, SampleInfo* destination, int32_t bytes, double factor,
                       bool stretch) {
    if (!UsableTrack(source, bytes) || !UsableTrack(destination, bytes) ||
        source->si_Channels != destination->si_Channels || !UsableFactor(factor))
        return 0;
    std::vector<float> in, out;
    if (!ReadValues(source, &in))
        return 0;
    const int32_t channels = source->si_Channels;
    // The rate matters to the stretch alone; a track without one is treated as 44100 Hz.
    const int32_t rate = source->si_SampleRate > 0 ? source->si_SampleRate : 44100;
    const bool ok = stretch ? StretchFrames(in, channels, rate, factor, 1.0, &out)
                            : ResampleValues(in, channels, factor, &out);
    if (!ok)
        return 0;
    return WriteValues(destination, out) ? 1 : 0;
}

SampleInfo* FirstTrack(ProjektInfo* p) {
    return CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
}

} // namespace

namespace {

// The frames the offline render hands the effect: stereo floats, zeros past the end, the end
// marked by a "Data end" marker with the pull that reaches it.
struct RenderSource {
    // Borrowed from StretchFrames, whose local buffer must outlive the effect's run. The read
    // position next counts frames, so it is doubled to index this vector.
    const std::vector<float>* frames; // stereo
    size_t next = 0;
    bool endMarked = false;
};

// The effect calls this for input. The owner record's data holds the bytes of a RenderSource
// pointer, put there by StretchFrames, which is why the pointer itself is copied out. Pulls beyond
// the end still answer 1 and deliver silence, because the effect may ask for more input than there
// is.
int32_t FillRenderFrames(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord)
        return 0;
    RenderSource* src = nullptr;
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    auto* out = static_cast<float*>(record->destination);
    // A frame is two floats, 8 bytes: a request of 32768 bytes asks for 4096 frames.
    const size_t n = static_cast<size_t>(record->byteCount) / 8, total = src->frames->size() / 2;
    // The marker's position is relative to this block and must be taken before the loop advances
    // next. With 10000 frames pulled 4096 at a time, the third pull starts at 8192, reaches the
    // end and marks position 1808. The flag keeps later pulls from marking again.
    if (!src->endMarked && src->next + n >= total) {
        TAEMarker m{};
        m.type = 0x8;
        m.position = static_cast<int64_t>(total) - static_cast<int64_t>(src->next);
        std::strncpy(m.fill.name, "Data end", sizeof m.fill.name - 1);
        AddFillMarker(record, m);
        src->endMarked = true;
    }
    for (size_t i = 0; i < n; ++i, ++src->next) {
        const bool in = src->next < total;
        out[2 * i] = in ? (*src->frames)[2 * src->next] : 0.0f;
        out[2 * i + 1] = in ? (*src->frames)[2 * src->next + 1] : 0.0f;
    }
    return 1;
}

} // namespace

// Widens the input to stereo, sets up effect 148 and asks it for blocks until the wanted length is
// reached, while the effect pulls its input through FillRenderFrames. Success gives round(frames *
// timeRatio) frames in the input's channel count; a refusal, an effect error or a stop by step
// gives false and an empty out. Empty input succeeds with empty output.
bool StretchFrames(const std::vector<float>& in, int32_t channels, int32_t sampleRate, double timeRatio,
                   double pitchScale, std::vector<float>* out, int32_t algorithm,
                   const std::function<bool(size_t, size_t)>& step) {
    out->clear();
    // The pitch limits are exclusive: the scale must lie strictly between 1/16 and 16, so a shift
    // of exactly 48 semitones is refused. The stretch engine's services must have been set before
    // the first call.
    if (channels < 1 || channels > 2 || sampleRate <= 0 || !UsableFactor(timeRatio) ||
        !(pitchScale > 0.0625 && pitchScale < 16.0) || !GetStretchEngineServices())
        return false;
    const size_t frames = in.size() / static_cast<size_t>(channels);
    if (frames == 0)
        return true;
    std::vector<float> stereo(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            stereo[2 * i + c] = in[i * static_cast<size_t>(channels) + (channels == 2 ? c : 0)];
    TAudioEffectSettings settings;
    InitEffectSettings(&settings);
    settings.playScheme = 0x10;
    settings.sampleRate = sampleRate;
    IAudioEffect* e = CreateAudioEffect(148, &settings, 0, nullptr);
    if (!e)
        return false;
    e->SetActive(true);
    // The effect takes a speed, the caller gives a length: a ratio of 2.0 becomes tempo 0.5. The
    // pitch goes in as semitones, so a scale of 2.0 becomes 12.
    e->SetParameterValueById(TP_TEMPO, static_cast<float>(1.0 / timeRatio), true, false);
    e->SetParameterValueById(TP_PITCH, static_cast<float>(12.0 * std::log2(pitchScale)), true, false);
    e->SetParameterValueById(TP_ALGORITHM, static_cast<float>(algorithm), true, false);
    RenderSource src{&stereo};
    RenderSource* holder = &src;
    // The payload is the pointer in holder, not the RenderSource, hence the address of holder and
    // the size of a pointer. Both locals have to stay alive until the last fill.
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    // Any answer but 0 means that the effect did not start; it is then released without the stop
    // calls.
    if (e->GlobalPlayStart(&settings) != 0) {
        e->Release();
        return false;
    }
    constexpr int32_t kBlock = 4096;
    const size_t wanted = static_cast<size_t>(std::llround(static_cast<double>(frames) * timeRatio));
    std::vector<float> block(2 * kBlock);
    out->reserve(wanted * static_cast<size_t>(channels));
    bool ok = true;
    // The effect is asked for whole blocks and only the rest is taken from the last one: 10000
    // wanted frames are taken as 4096, 4096 and 1808.
    for (size_t done = 0; done < wanted && ok; done += kBlock) {
        if (step && !step(done, wanted)) {
            ok = false;
            break;
        }
        ok = e->FillAudioBufferAsynchron(block.data(), kBlock * 8, &owner, 0, 0, 7, 7, FillRenderFrames) >= 0;
        const size_t n = std::min<size_t>(kBlock, wanted - done);
        for (size_t i = 0; i < n; ++i)
            if (channels == 2) {
                out->push_back(block[2 * i]);
                out->push_back(block[2 * i + 1]);
            } else {
                // The mono input was copied to both sides, so the mean, not the sum, brings back
                // its level.
                out->push_back(0.5f * (block[2 * i] + block[2 * i + 1]));
            }
    }
    // A stop by the caller and a failed fill come through here too, so a started effect is always
    // stopped and released. Returning from inside the loop would skip this.
    e->LocalPlayStop();
    e->GlobalPlayStop();
    e->Release();
    if (!ok)
        out->clear();
    return ok;
}

// The four entry points differ only in the width they require and in the method they choose.
int32_t ResampleTrack16(SampleInfo* source, SampleInfo* destination, int32_t, int32_t, double factor) {
    return RecomputeTrack(source, destination, 2, factor, false);
}
int32_t ResampleTrack8(SampleInfo* source, SampleInfo* destination, int32_t, int32_t, double factor) {
    return RecomputeTrack(source, destination, 1, factor, false);
}
int32_t StretchTrack16(SampleInfo* source, SampleInfo* destination, int32_t, int32_t, double factor) {
    return RecomputeTrack(source, destination, 2, factor, true);
}
int32_t StretchTrack8(SampleInfo* source, SampleInfo* destination, int32_t, int32_t, double factor) {
    return RecomputeTrack(source, destination, 1, factor, true);
}

// Must run after the target has its new size, since the old length is worked back from it: 2000
// values at factor 2.0 mean 1000 before. A marker at 400 then moves to 800, one at 1200 lay past
// the end and stays there.
void ScaleMarkersAfterStretch(ProjektInfo* target, double factor, int32_t offset) {
    if (const auto count = TransportShell().countUsage)
        count("TimeStretch&Pitch", "MODULES", 1, 1, 1);
    if (!target || offset > 0 || !(factor > 0.0) || !std::isfinite(factor))
        return;
    // Each marker keeps its type and name: only the position changes. The markers stand where
    // they stood in the material before the stretch: those past its end keep their position
    // (moved by the offset); negative positions are dropped.
    const double length = std::floor(target->pi_Size / factor + 0.5);
    for (auto* m = CountedListFirst<MarkerListEntry>(target->pi_CursorList); m;) {
        // Fetched first, because the entry may be deleted below.
        auto* next = CountedListNext(m);
        const int32_t p = m->mle_StartSample;
        if (p < 0)
            DeleteCursorEntry(target, m);
        else if (p <= length)
            m->mle_StartSample = static_cast<int32_t>(
                std::clamp(std::trunc(p * factor) + offset, 0.0, static_cast<double>(INT32_MAX)));
        else
            m->mle_StartSample = p + offset;
        m = next;
    }
    // A marker that stood past the end may now lie before scaled ones: the list is kept sorted.
    std::vector<MarkerListEntry*> all;
    for (auto* m = CountedListFirst<MarkerListEntry>(target->pi_CursorList); m; m = CountedListNext(m))
        all.push_back(m);
    // At factor 2.0 and an old length of 1000, a marker at 900 moves to 1800 while its successor
    // at 1200 stays. One such pair is enough to sort all entries again, from the gathered vector
    // so that the walk does not depend on links being changed.
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i]->mle_StartSample < all[i - 1]->mle_StartSample) {
            for (MarkerListEntry* m : all)
                ResortMarker(target, m);
            break;
        }
    // DSP markers take no offset and are not tested against the old length; only the factor moves
    // them.
    if (std::fabs(factor - 1.0) >= kEpsilon)
        for (auto* d = CountedListFirst<DspMarkerEntry>(target->pi_DspMarkerList); d; d = CountedListNext(d))
            if (!(d->dme_Status & 0x10u))
                d->dme_Position = static_cast<uint32_t>(std::trunc(d->dme_Position * factor));
}

void SetTempoCommandHook(TempoCommandHook hook) {
    NoteServiceSeam("SetTempoCommandHook", hook != nullptr);
    g_tempoCommand = hook;
}

// Checks the pair, then lets the tempo module or the track functions fill the destination, and
// adjusts markers, rate and tempo last. sc_Status is 0 once the command is accepted, 2 from the
// start of the work on, and 3 only after a cancel, so a failed run is told from a finished one by
// the return value.
int32_t ChangeWaveProjectSpeedNow(ProjektInfo* source, ProjektInfo* destination, SpeedCommandRecord* command,
                                  uint8_t setRate) {
    if (!source || !destination || !command || source->pi_Type != PI_TYPE_WAVE ||
        destination->pi_Type != PI_TYPE_WAVE)
        return 0;
    const uint32_t cmd = command->sc_Command;
    if (cmd != SPEED_COMMAND_RESAMPLE && cmd != SPEED_COMMAND_TIME_STRETCH)
        return 0;
    // The later scaling works on the destination's own markers, so they must be there first. A
    // list that already has entries is left as it is, which avoids duplicates.
    if (source != destination && destination->pi_CursorList.count == 0)
        CopyMarkersInRange(source, destination, 0, source->pi_Size);
    command->sc_Status = 0;
    double factor = command->sc_Factor;
    // A source with a tempo below 2.0 counts as having none, and its stretch runs at unchanged
    // length.
    if (cmd != SPEED_COMMAND_RESAMPLE && GetBeatInfoValue(source, 0) < 2.0)
        factor = 1.0;
    command->sc_Status = 2;
    SampleInfo* first = FirstTrack(source);
    if (!first || source->pi_SampleInfoList.count != destination->pi_SampleInfoList.count)
        return 0;
    // A time stretch runs the tempo module's order of algorithms first; the per-channel
    // stretchers below are the last fallback. A cancel leaves the destination to be discarded.
    if (cmd == SPEED_COMMAND_TIME_STRETCH && g_tempoCommand) {
        const int32_t r = g_tempoCommand(source, destination, factor);
        if (r < 0) {
            command->sc_Status = 3;
            return 0;
        }
        if (r == 1) {
            // This path returns early and so needs its own marker and tempo adjustment.
            ScaleMarkersAfterStretch(destination, factor, 0);
            const double tempo = GetBeatInfoValue(destination, 0);
            if (tempo >= 2.0)
                destination->pi_BPM = tempo / factor;
            return 1;
        }
    }
    // The first track decides the width for the whole project. A later track of another width is
    // refused by UsableTrack and ends the command with 0.
    const bool wide = first->si_BytesPerSample == 2;
    const int32_t count = source->pi_SampleInfoList.count;
    int32_t index = 0;
    int32_t ok = 1;
    SampleInfo* d = FirstTrack(destination);
    for (SampleInfo* s = first; s && d && ok; s = CountedListNext(s), d = CountedListNext(d), ++index) {
        if (cmd == SPEED_COMMAND_RESAMPLE)
            ok = wide ? ResampleTrack16(s, d, index, count, factor)
                      : ResampleTrack8(s, d, index, count, factor);
        else
            ok =
                wide ? StretchTrack16(s, d, index, count, factor) : StretchTrack8(s, d, index, count, factor);
        if (ok && cmd == SPEED_COMMAND_TIME_STRETCH && d->si_SubSample)
            BuildSubSampleRange(d, 0, d->si_Size, 0);
    }
    if (!ok)
        return 0;
    destination->pi_ChangeCount = source->pi_ChangeCount + 1;
    if (cmd == SPEED_COMMAND_RESAMPLE)
        BuildAllSubSamples(destination, 0);
    ScaleMarkersAfterStretch(destination, factor, 0);
    if (factor > 0.0) {
        // With setRate the rate follows the length and the playing time stays: factor 0.5 turns
        // 44100 into 22050 for half as many values.
        if (cmd == SPEED_COMMAND_RESAMPLE && setRate)
            destination->pi_Periods = static_cast<int32_t>(source->pi_Periods * factor + 0.5);
        // The beat information's tempo is the project's own tempo (GetBeatInfoValue).
        const double tempo = GetBeatInfoValue(destination, 0);
        // Twice the length is half the tempo: 120 at factor 2.0 becomes 60. A resample does not
        // write the tempo.
        if (cmd == SPEED_COMMAND_TIME_STRETCH && tempo >= 2.0)
            destination->pi_BPM = tempo / factor;
    }
    return 1;
}

// Serves either a tempo and pitch change or a rate change, never both, and answers 0 when nothing
// would change. A zero argument means that the change is not wanted. It copies no markers, but
// scales those the destination already has.
int32_t RenderTempoPitchEffectNow(ProjektInfo* source, ProjektInfo* destination, double tempoFactor,
                                  double pitch, double rateFactor) {
    if (!source || !destination || source->pi_Type != PI_TYPE_WAVE || destination->pi_Type != PI_TYPE_WAVE)
        return 0;
    const bool tempoChange = tempoFactor != 0.0 && std::fabs(tempoFactor - 1.0) > kEpsilon;
    const bool pitchChange = pitch != 0.0;
    const bool rateChange = rateFactor != 0.0 && rateFactor != 1.0;
    const bool tempoMode = tempoChange || pitchChange;
    if (!tempoMode && !rateChange)
        return 0;
    if (tempoMode && rateChange)
        return 0;
    // A pure pitch change may come with a tempo factor of 0, which must become 1.0 to keep the
    // length.
    double factor = tempoMode ? tempoFactor : rateFactor;
    if (factor == 0.0)
        factor = 1.0;
    // Twelve semitones up give 2.0, twelve down 0.5; StretchFrames converts the scale back to
    // semitones for the effect.
    const double pitchScale = tempoMode ? std::pow(2.0, pitch / 12.0) : 1.0;
    if (source->pi_SampleInfoList.count != destination->pi_SampleInfoList.count)
        return 0;
    SampleInfo* d = FirstTrack(destination);
    for (SampleInfo* s = FirstTrack(source); s && d; s = CountedListNext(s), d = CountedListNext(d)) {
        const int32_t bytes = s->si_BytesPerSample;
        // The width is taken from each track in turn, so 8-bit and 16-bit tracks may be mixed
        // here, provided each pair agrees.
        if ((bytes != 1 && bytes != 2) || !UsableTrack(s, bytes) || !UsableTrack(d, bytes) ||
            s->si_Channels != d->si_Channels)
            return 0;
        std::vector<float> in, out;
        const int32_t rate = s->si_SampleRate > 0 ? s->si_SampleRate : source->pi_Periods;
        if (!ReadValues(s, &in) ||
            !StretchFrames(in, s->si_Channels, rate > 0 ? rate : 44100, factor, pitchScale, &out) ||
            !WriteValues(d, out))
            return 0;
    }
    BuildAllSubSamples(destination, 0);
    if (factor > 0.0) {
        ScaleMarkersAfterStretch(destination, factor, 0);
        if (!tempoMode)
            destination->pi_Periods = static_cast<int32_t>(source->pi_Periods * factor + 0.5);
        const double tempo = GetBeatInfoValue(destination, 0);
        if (tempoMode && tempo >= 2.0)
            destination->pi_BPM = tempo / factor;
    }
    return 1;
}

void RegisterWaveTempoHooks() {
    // Static because its address is handed over and must stay valid after this function returns.
    // The entries are positional and have to follow the order of the fields in TWaveTempoHooks.
    static const TWaveTempoHooks hooks{RenderTempoPitchEffectNow, ChangeWaveProjectSpeedNow};
    SetWaveTempoHooks(&hooks);
}
