// The tempo-pitch engine over Rubber Band's real-time stretcher (see the header).
#include "AudioEffects/StretchEngine.h"

#include "AudioEffects/AudioEffect.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using RubberBand::RubberBandStretcher;

namespace {

double Clamp(double v, double lo, double hi, double otherwise) {
    if (!std::isfinite(v))
        return otherwise;
    return std::min(std::max(v, lo), hi);
}

// A block with nothing coming out of the stretcher after this many input blocks has failed.
constexpr int32_t kMaxPullsWithoutOutput = 256;

bool HasFormantShift(const TStretchJob& job) {
    return std::isfinite(job.formant) && std::fabs(job.formant) > 1e-6;
}

} // namespace

uint32_t StretchOptionsOfJob(const TStretchJob& job) {
    uint32_t o = RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever |
                 RubberBandStretcher::OptionChannelsTogether;
    // Automated pitch changes from block to block: the method whose pitch may glide smoothly.
    o |= (job.options & STRETCH_OPT_AUTOMATION) ? RubberBandStretcher::OptionPitchHighConsistency
                                                : RubberBandStretcher::OptionPitchHighQuality;
    if (job.options & STRETCH_OPT_FORMANT)
        o |= RubberBandStretcher::OptionFormantPreserved;
    switch (job.mode) {
    case 8: // standard: the R2 engine as it comes
        o |= RubberBandStretcher::OptionEngineFaster;
        break;
    case 4: // beat markers: percussive onsets kept sharp
        o |= RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionDetectorPercussive |
             RubberBandStretcher::OptionTransientsCrisp;
        break;
    case 32: // smooth material: no phase resets, channels' phases apart from each other
        o |= RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsSmooth |
             RubberBandStretcher::OptionPhaseIndependent;
        break;
    case 16: // mixed material
        o |= RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsMixed;
        break;
    case 512: // tonal material: the long window
        o |= RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionWindowLong;
        break;
    case 1024: // speech: the short window with soft onsets
        o |= RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionWindowShort |
             RubberBandStretcher::OptionDetectorSoft;
        break;
    case 128: // the R3 engine with its short window
        o |= RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionWindowShort;
        break;
    case 2048: // wide ratios: short window, crisp percussive transients
        o |= RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionWindowShort |
             RubberBandStretcher::OptionDetectorPercussive;
        break;
    case 4096: // the R3 engine with its standard window
    case 2:    // automatic: the library's finer engine decides
    default:
        o |= RubberBandStretcher::OptionEngineFiner;
        break;
    }
    // A formant shift is done by the R3 engine only, on its formant-preserving path.
    if (HasFormantShift(job)) {
        o &= ~static_cast<uint32_t>(RubberBandStretcher::OptionEngineFaster |
                                    RubberBandStretcher::OptionEngineFiner);
        o |= RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionFormantPreserved;
    }
    return o;
}

// The options a made stretcher takes while it runs; the others (engine, window, threading) are
// fixed when it is made.
constexpr uint32_t kRunningOptions =
    RubberBandStretcher::OptionTransientsMixed | RubberBandStretcher::OptionTransientsSmooth |
    RubberBandStretcher::OptionDetectorPercussive | RubberBandStretcher::OptionDetectorSoft |
    RubberBandStretcher::OptionPhaseIndependent | RubberBandStretcher::OptionFormantPreserved |
    RubberBandStretcher::OptionPitchHighQuality | RubberBandStretcher::OptionPitchHighConsistency;

int32_t UsableRate(int32_t rate) {
    return rate < 8000 || rate > 384000 ? 44100 : rate;
}

class CStretchEngine {
public:
    int32_t Run(TStretchJob* job, CAudioEffect* effect);
    // Away from the audio thread: memory and stretcher for blocks of up to `frames` frames.
    bool Prepare(const TStretchJob& job, int32_t frames, int32_t rate);
    void Restart() {
        if (m_stretcher)
            m_stretcher->reset();
        m_skip = 0;
        m_needPrime = true;
    }

private:
    int32_t RunBlock(TStretchJob* job, CAudioEffect* effect);
    // On the audio thread: the prepared stretcher takes the job's running options and format; a
    // block longer than prepared, another rate, or a first block without a prepare make what
    // they need here.
    bool Adapt(const TStretchJob& job, int32_t frames, int32_t rate);
    bool PullAndProcess(CAudioEffect* effect);

    std::unique_ptr<RubberBandStretcher> m_stretcher;
    uint32_t m_options = 0;
    int32_t m_rate = 0;
    int32_t m_blockFrames = 0, m_format = 0; // the memory's frames and format
    int32_t m_pullFrames = 0;
    std::vector<uint8_t> m_pull; // one input block as pulled
    std::vector<float> m_in[2], m_out[2];
    size_t m_skip = 0; // start delay still to drop from the output
    bool m_needPrime = false;
};

bool CStretchEngine::Prepare(const TStretchJob& job, int32_t frames, int32_t rate) {
    const uint32_t options = StretchOptionsOfJob(job);
    try {
        if (frames > m_blockFrames) {
            // Room for float frames, the wider of the two formats.
            const int32_t keep = frames;
            m_pull.resize(static_cast<size_t>(keep) * 8);
            for (int c = 0; c < 2; ++c) {
                m_in[c].assign(static_cast<size_t>(keep), 0.0f);
                m_out[c].assign(static_cast<size_t>(keep), 0.0f);
            }
            if (keep > m_blockFrames)
                m_stretcher.reset(); // its largest process size grows with the block
            m_blockFrames = keep;
        }
        m_format = job.sampleFormat;
        if (!m_stretcher || options != m_options || rate != m_rate) {
            m_stretcher = std::make_unique<RubberBandStretcher>(static_cast<size_t>(rate), 2, options);
            m_stretcher->setMaxProcessSize(static_cast<size_t>(m_blockFrames));
            m_options = options;
            m_rate = rate;
            m_skip = 0;
            m_needPrime = true;
        }
    } catch (const std::exception&) {
        m_stretcher.reset();
        return false;
    }
    return true;
}

bool CStretchEngine::Adapt(const TStretchJob& job, int32_t frames, int32_t rate) {
    if (!m_stretcher || frames > m_blockFrames || rate != m_rate)
        return Prepare(job, frames, rate);
    m_format = job.sampleFormat;
    const uint32_t options = StretchOptionsOfJob(job);
    const uint32_t changed = (options ^ m_options) & kRunningOptions;
    if (changed) {
        using RB = RubberBandStretcher;
        if (changed & (RB::OptionTransientsMixed | RB::OptionTransientsSmooth))
            m_stretcher->setTransientsOption(options &
                                             (RB::OptionTransientsMixed | RB::OptionTransientsSmooth));
        if (changed & (RB::OptionDetectorPercussive | RB::OptionDetectorSoft))
            m_stretcher->setDetectorOption(options & (RB::OptionDetectorPercussive | RB::OptionDetectorSoft));
        if (changed & RB::OptionPhaseIndependent)
            m_stretcher->setPhaseOption(options & RB::OptionPhaseIndependent);
        if (changed & RB::OptionFormantPreserved)
            m_stretcher->setFormantOption(options & RB::OptionFormantPreserved);
        if (changed & (RB::OptionPitchHighQuality | RB::OptionPitchHighConsistency))
            m_stretcher->setPitchOption(options &
                                        (RB::OptionPitchHighQuality | RB::OptionPitchHighConsistency));
        m_options = (m_options & ~kRunningOptions) | (options & kRunningOptions);
    }
    // An engine or window of another mode is made by the next play start.
    return true;
}

bool CStretchEngine::PullAndProcess(CAudioEffect* effect) {
    const int32_t bpf = m_format == 2 ? 8 : 4;
    const int32_t frames = m_pullFrames;
    if (effect->FillFromSource(m_pull.data(), frames * bpf, nullptr) < 0)
        return false;
    float* l = m_in[0].data();
    float* r = m_in[1].data();
    if (m_format == 2) {
        const auto* f = reinterpret_cast<const float*>(m_pull.data());
        for (int32_t i = 0; i < frames; ++i) {
            const float a = f[2 * i], b = f[2 * i + 1];
            l[i] = std::isfinite(a) ? a : 0.0f;
            r[i] = std::isfinite(b) ? b : 0.0f;
        }
    } else {
        const auto* s = reinterpret_cast<const int16_t*>(m_pull.data());
        for (int32_t i = 0; i < frames; ++i) {
            l[i] = s[2 * i] / 32768.0f;
            r[i] = s[2 * i + 1] / 32768.0f;
        }
    }
    const float* planes[2] = {l, r};
    m_stretcher->process(planes, static_cast<size_t>(frames), false);
    return true;
}

int32_t CStretchEngine::Run(TStretchJob* job, CAudioEffect* effect) {
    try {
        return RunBlock(job, effect);
    } catch (const std::exception&) {
        // The stretcher could not get its memory: the block is silent and the next one starts
        // a fresh stretcher.
        m_stretcher.reset();
        if (job->output && job->byteLength > 0)
            std::memset(job->output, 0, static_cast<size_t>(job->byteLength));
        return AE_ERR_FAILED;
    }
}

int32_t CStretchEngine::RunBlock(TStretchJob* job, CAudioEffect* effect) {
    const int32_t bpf = job->sampleFormat == 2 ? 8 : 4;
    const int32_t frames = job->byteLength / bpf;
    if (frames <= 0 || !job->output)
        return AE_ERR_FAILED;
    int32_t rate = 44100;
    effect->GetProperty(1, &rate);
    rate = UsableRate(rate);
    auto silenceFrom = [&](int32_t k) {
        std::memset(static_cast<uint8_t*>(job->output) + static_cast<size_t>(k) * bpf, 0,
                    static_cast<size_t>(frames - k) * bpf);
    };
    if (!Adapt(*job, frames, rate)) {
        silenceFrom(0);
        return AE_ERR_FAILED;
    }
    m_pullFrames = frames; // each input block as long as the block asked for
    job->active = true;
    const double tempo = Clamp(job->tempo, 0.25, 4.0, 1.0);
    const double pitch = Clamp(job->pitch, -12.0, 12.0, 0.0);
    const double formant = Clamp(job->formant, -12.0, 12.0, 0.0);
    m_stretcher->setTimeRatio(1.0 / tempo);
    double scale = std::pow(2.0, pitch / 12.0);
    // At unity ratios the stretcher passes its input through untouched; a formant shift alone
    // therefore sets the pitch 0.02 cent off unity, far below hearing.
    if (formant != 0.0 && scale == 1.0 && tempo == 1.0)
        scale = 1.00001;
    m_stretcher->setPitchScale(scale);
    m_stretcher->setFormantScale(formant != 0.0 ? std::pow(2.0, formant / 12.0) : 0.0);
    if (m_needPrime) {
        // The stretcher starts on the padding it asks for, and the delay it then reports is cut
        // from its output, so that output frame 0 is input frame 0 stretched.
        for (int c = 0; c < 2; ++c)
            std::fill(m_in[c].begin(), m_in[c].end(), 0.0f);
        const float* zeros[2] = {m_in[0].data(), m_in[1].data()};
        for (size_t pad = m_stretcher->getPreferredStartPad(); pad > 0;) {
            const size_t n = std::min(pad, static_cast<size_t>(m_blockFrames));
            m_stretcher->process(zeros, n, false);
            pad -= n;
        }
        m_skip = m_stretcher->getStartDelay();
        m_needPrime = false;
    }
    int32_t k = 0;
    int32_t pulls = 0;
    while (k < frames) {
        const int avail = m_stretcher->available();
        if (avail > 0) {
            float* out[2] = {m_out[0].data(), m_out[1].data()};
            if (m_skip > 0) {
                const size_t n =
                    std::min({static_cast<size_t>(avail), m_skip, static_cast<size_t>(m_blockFrames)});
                m_skip -= m_stretcher->retrieve(out, n);
                continue;
            }
            const size_t want = std::min(static_cast<size_t>(avail), static_cast<size_t>(frames - k));
            const size_t n = m_stretcher->retrieve(out, want);
            if (job->sampleFormat == 2) {
                auto* o = static_cast<float*>(job->output) + 2 * static_cast<size_t>(k);
                for (size_t i = 0; i < n; ++i) {
                    o[2 * i] = out[0][i];
                    o[2 * i + 1] = out[1][i];
                }
            } else {
                auto* o = static_cast<int16_t*>(job->output) + 2 * static_cast<size_t>(k);
                for (size_t i = 0; i < n; ++i)
                    for (int c = 0; c < 2; ++c)
                        o[2 * i + static_cast<size_t>(c)] = static_cast<int16_t>(
                            std::lround(std::min(std::max(out[c][i] * 32768.0f, -32768.0f), 32767.0f)));
            }
            k += static_cast<int32_t>(n);
            pulls = 0;
            continue;
        }
        if (++pulls > kMaxPullsWithoutOutput || !PullAndProcess(effect)) {
            // No input: the rest of the block is silent.
            silenceFrom(k);
            return AE_ERR_FAILED;
        }
    }
    return 0;
}

int32_t RunStretchJob(TStretchJob* job, CAudioEffect* effect) {
    if (!job || !effect)
        return AE_ERR_FAILED;
    if (!job->engine) {
        job->engine = new (std::nothrow) CStretchEngine();
        if (!job->engine) {
            if (job->output && job->byteLength > 0)
                std::memset(job->output, 0, static_cast<size_t>(job->byteLength));
            return AE_ERR_FAILED;
        }
    }
    return job->engine->Run(job, effect);
}

bool PrepareStretchJob(TStretchJob* job, int32_t frames, int32_t rate) {
    if (!job || frames <= 0)
        return false;
    if (!job->engine) {
        job->engine = new (std::nothrow) CStretchEngine();
        if (!job->engine)
            return false;
    }
    if (!job->engine->Prepare(*job, frames, UsableRate(rate)))
        return false;
    job->engine->Restart();
    job->active = true;
    return true;
}

void RestartStretchEngine(TStretchJob* job) {
    if (job && job->engine)
        job->engine->Restart();
}

void FreeStretchEngine(TStretchJob* job) {
    if (!job)
        return;
    delete job->engine;
    job->engine = nullptr;
    job->active = false;
}

int32_t StretchEngineLookAhead() {
    static const int32_t lookAhead = [] {
        TStretchJob job;
        RubberBandStretcher s(44100, 2, StretchOptionsOfJob(job));
        return static_cast<int32_t>(s.getPreferredStartPad() + s.getStartDelay());
    }();
    return lookAhead;
}
