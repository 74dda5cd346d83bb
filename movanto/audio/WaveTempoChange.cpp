// Tempo and sample-rate change of wave projects. The grain engine and the beat detection of the
// tempo tools are not here, so every change takes the plain path: the block resampler (the mix
// routines' linear resampler) or the block time stretcher (librubberband, offline).
#include "audio/WaveTempoChange.h"

#include "audio/MixRoutines.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/records/ProjektInfo.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kUnit = "WaveTempoChange";
constexpr double kEpsilon = 0.000001;
// Factors outside this span are refused: nothing sensible is stretched a thousandfold.
constexpr double kMinFactor = 0.01;
constexpr double kMaxFactor = 100.0;

bool UsableTrack(const SampleInfo* s, int32_t bytes) {
    return s && s->si_BytesPerSample == bytes && (s->si_Channels == 1 || s->si_Channels == 2) &&
           s->si_Size >= 0 && s->si_Size % s->si_Channels == 0;
}

bool UsableFactor(double factor) {
    return std::isfinite(factor) && factor >= kMinFactor && factor <= kMaxFactor;
}

// Every value of the sample as a float of full scale 1.0.
bool ReadValues(SampleInfo* s, std::vector<float>* out) {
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
        if (i > 0)
            StepVPointer(p);
        if (!p->vp_Current) {
            ok = false;
            break;
        }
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

// Writes the destination's whole length: the values given, then silence.
bool WriteValues(SampleInfo* s, const std::vector<float>& values) {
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
        const float v = i < static_cast<int64_t>(values.size()) ? values[static_cast<size_t>(i)] : 0.0f;
        if (stride == 1) {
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

// Linear resampling by the mix routines' resampler, on 16-bit frames.
bool ResampleValues(const std::vector<float>& in, int32_t channels, double factor, std::vector<float>* out) {
    const int64_t frames = static_cast<int64_t>(in.size()) / channels;
    const int64_t outFrames = static_cast<int64_t>(std::floor(static_cast<double>(frames) * factor + 0.5));
    out->assign(static_cast<size_t>(outFrames * channels), 0.0f);
    if (frames == 0 || outFrames == 0)
        return true;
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
    ResetResamplers();
    // Stereo counts values, mono counts two per sample.
    Resample16Block(dst.data(), src.data(), static_cast<int32_t>(outFrames * 2), 1.0 / factor, channels);
    ResetResamplers();
    for (size_t i = 0; i < dst.size(); ++i)
        (*out)[i] = dst[i] / 32768.0f;
    return true;
}

int32_t RecomputeTrack(SampleInfo* source, SampleInfo* destination, int32_t bytes, double factor,
                       bool stretch) {
    if (!UsableTrack(source, bytes) || !UsableTrack(destination, bytes) ||
        source->si_Channels != destination->si_Channels || !UsableFactor(factor))
        return 0;
    std::vector<float> in, out;
    if (!ReadValues(source, &in))
        return 0;
    const int32_t channels = source->si_Channels;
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

bool IsBeatMarker(const MarkerListEntry* m) {
    return strcasecmp(m->mle_Name, "Beat") == 0;
}

} // namespace

bool StretchFrames(const std::vector<float>& in, int32_t channels, int32_t sampleRate, double timeRatio,
                   double pitchScale, std::vector<float>* out) {
    out->clear();
    if (channels < 1 || channels > 2 || sampleRate <= 0 || !UsableFactor(timeRatio) ||
        !(pitchScale > 0.0625 && pitchScale < 16.0))
        return false;
    const size_t frames = in.size() / static_cast<size_t>(channels);
    if (frames == 0)
        return true;
    using RubberBand::RubberBandStretcher;
    // On the calling thread: the stretcher's own channel threads hand their blocks over through
    // rings whose ordering no tool of ours can follow, and the result is the same without them.
    RubberBandStretcher stretcher(static_cast<size_t>(sampleRate), static_cast<size_t>(channels),
                                  RubberBandStretcher::OptionProcessOffline |
                                      RubberBandStretcher::OptionPitchHighQuality |
                                      RubberBandStretcher::OptionThreadingNever,
                                  timeRatio, pitchScale);
    stretcher.setExpectedInputDuration(frames);
    constexpr size_t kBlock = 4096;
    std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(kBlock));
    std::vector<float*> pointers(static_cast<size_t>(channels));
    auto deinterleave = [&](size_t from, size_t n) {
        for (int32_t c = 0; c < channels; ++c) {
            for (size_t i = 0; i < n; ++i)
                planes[static_cast<size_t>(c)][i] = in[(from + i) * static_cast<size_t>(channels) + c];
            pointers[static_cast<size_t>(c)] = planes[static_cast<size_t>(c)].data();
        }
    };
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        deinterleave(at, n);
        stretcher.study(pointers.data(), n, at + n >= frames);
    }
    std::vector<std::vector<float>> got(static_cast<size_t>(channels), std::vector<float>(kBlock));
    std::vector<float*> outPointers(static_cast<size_t>(channels));
    auto drain = [&] {
        for (int avail = stretcher.available(); avail > 0; avail = stretcher.available()) {
            const size_t n = std::min<size_t>(static_cast<size_t>(avail), kBlock);
            for (int32_t c = 0; c < channels; ++c)
                outPointers[static_cast<size_t>(c)] = got[static_cast<size_t>(c)].data();
            const size_t r = stretcher.retrieve(outPointers.data(), n);
            for (size_t i = 0; i < r; ++i)
                for (int32_t c = 0; c < channels; ++c)
                    out->push_back(got[static_cast<size_t>(c)][i]);
            if (r == 0)
                break;
        }
    };
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        deinterleave(at, n);
        stretcher.process(pointers.data(), n, at + n >= frames);
        drain();
    }
    drain();
    return true;
}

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

void ScaleBeatMarkers(ProjektInfo* project, double factor) {
    if (!project || !(factor > 0.0) || std::fabs(factor - 1.0) < kEpsilon)
        return;
    for (auto* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m; m = CountedListNext(m))
        if (IsBeatMarker(m))
            m->mle_StartSample = static_cast<int32_t>(std::clamp(
                std::floor(m->mle_StartSample * factor + 0.5), 0.0, static_cast<double>(INT32_MAX)));
}

int32_t ChangeWaveProjectSpeedNow(ProjektInfo* source, ProjektInfo* destination, SpeedCommandRecord* command,
                                  uint8_t setRate) {
    if (!source || !destination || !command || source->pi_Type != PI_TYPE_WAVE ||
        destination->pi_Type != PI_TYPE_WAVE)
        return 0;
    const uint32_t cmd = command->sc_Command;
    if (cmd != SPEED_COMMAND_RESAMPLE && cmd != SPEED_COMMAND_TIME_STRETCH)
        return 0;
    if (source != destination && destination->pi_CursorList.count == 0)
        CopyMarkersInRange(source, destination, 0, source->pi_Size);
    command->sc_Status = 0;
    double factor = command->sc_Factor;
    if (cmd != SPEED_COMMAND_RESAMPLE && GetBeatInfoValue(source, 0) < 2.0)
        factor = 1.0;
    // The grain engine would run here (status 2); without it the plain path follows.
    command->sc_Status = 2;
    SampleInfo* first = FirstTrack(source);
    if (!first || source->pi_SampleInfoList.count != destination->pi_SampleInfoList.count)
        return 0;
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
    ScaleBeatMarkers(destination, factor);
    if (factor > 0.0) {
        if (cmd == SPEED_COMMAND_RESAMPLE && setRate)
            destination->pi_Periods = static_cast<int32_t>(source->pi_Periods * factor + 0.5);
        // The beat information's tempo is the project's own tempo (GetBeatInfoValue).
        const double tempo = GetBeatInfoValue(destination, 0);
        if (cmd == SPEED_COMMAND_TIME_STRETCH && tempo >= 2.0)
            destination->pi_BPM = tempo / factor;
    }
    return 1;
}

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
    double factor = tempoMode ? tempoFactor : rateFactor;
    if (factor == 0.0)
        factor = 1.0;
    const double pitchScale = tempoMode ? std::pow(2.0, pitch / 12.0) : 1.0;
    if (source->pi_SampleInfoList.count != destination->pi_SampleInfoList.count)
        return 0;
    SampleInfo* d = FirstTrack(destination);
    for (SampleInfo* s = FirstTrack(source); s && d; s = CountedListNext(s), d = CountedListNext(d)) {
        const int32_t bytes = s->si_BytesPerSample;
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
        ScaleBeatMarkers(destination, factor);
        if (!tempoMode)
            destination->pi_Periods = static_cast<int32_t>(source->pi_Periods * factor + 0.5);
        const double tempo = GetBeatInfoValue(destination, 0);
        if (tempoMode && tempo >= 2.0)
            destination->pi_BPM = tempo / factor;
    }
    return 1;
}

void RegisterWaveTempoHooks() {
    static const TWaveTempoHooks hooks{RenderTempoPitchEffectNow, ChangeWaveProjectSpeedNow};
    SetWaveTempoHooks(&hooks);
}
