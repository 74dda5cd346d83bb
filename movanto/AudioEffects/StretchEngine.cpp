// The waveform-similarity overlap-add stretch with its pitch resampler (see the header).
#include "AudioEffects/StretchEngine.h"

#include "AudioEffects/AudioEffect.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t kWindow = 1024;       // analysis and synthesis window (frames)
constexpr int32_t kHop = kWindow / 2;   // synthesis hop: Hann windows at half overlap sum to 1
constexpr int32_t kSearch = 192;        // the analysis frame may move this far to fit
constexpr int32_t kMidCapacity = 16384; // resampled frames kept (window, search, hops at tempo 8)
constexpr double kPi = 3.14159265358979323846;

double Clamp(double v, double lo, double hi, double otherwise) {
    if (!std::isfinite(v))
        return otherwise;
    return std::min(std::max(v, lo), hi);
}

} // namespace

class CStretchEngine {
public:
    int32_t Run(TStretchJob* job, CAudioEffect* effect);

    // The resampler's source: the raw input blocks pulled through the effect, widened to float.
    struct RawSource {
        CStretchEngine* e;
        const float* Next() {
            if (e->m_rawPos >= e->m_rawFrames && !e->PullRaw())
                return nullptr;
            return &e->m_raw[2 * static_cast<size_t>(e->m_rawPos)];
        }
        void Advance() { ++e->m_rawPos; }
    };

private:
    bool Prepare(int32_t frames, int32_t sampleFormat);
    bool PullRaw();
    bool FillMid(int64_t untilAbsolute);
    bool MakeFrame();
    void Discard(int64_t beforeAbsolute);

    CAudioEffect* m_effect = nullptr;
    int32_t m_blockFrames = 0, m_format = 0;
    std::vector<uint8_t> m_pull; // one input block as pulled
    std::vector<float> m_raw;    // the same widened to float stereo
    int32_t m_rawFrames = 0, m_rawPos = 0;
    LinearStereoState m_resampler;
    float m_pitchFactor = 1.0f;
    std::vector<float> m_mid; // resampled frames from m_midBase on
    int32_t m_midFrames = 0;
    int64_t m_midBase = 0;
    std::vector<float> m_window, m_acc, m_mono;
    std::vector<float> m_ready; // finished output frames
    int32_t m_readyPos = 0, m_readyCount = 0;
    double m_analysis = 0.0; // ideal start of the next analysis frame
    int64_t m_previous = -1; // start of the last frame used
    double m_tempo2 = 1.0;   // the stretch after resampling
};

bool CStretchEngine::Prepare(int32_t frames, int32_t sampleFormat) {
    try {
        if (m_window.empty()) {
            m_window.resize(kWindow);
            for (int32_t i = 0; i < kWindow; ++i)
                m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / kWindow));
            m_acc.assign(2 * kWindow, 0.0f);
            m_mid.assign(2 * static_cast<size_t>(kMidCapacity), 0.0f);
            m_mono.assign(kMidCapacity, 0.0f);
            m_ready.assign(2 * kHop, 0.0f);
        }
        if (frames > m_blockFrames || sampleFormat != m_format) {
            const int32_t keep = std::max(frames, m_blockFrames);
            m_pull.resize(static_cast<size_t>(keep) * (sampleFormat == 2 ? 8 : 4));
            m_raw.resize(2 * static_cast<size_t>(keep));
            m_blockFrames = keep;
            m_format = sampleFormat;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CStretchEngine::PullRaw() {
    const int32_t bpf = m_format == 2 ? 8 : 4;
    const int32_t frames = m_blockFrames;
    if (m_effect->FillFromSource(m_pull.data(), frames * bpf, nullptr) < 0)
        return false;
    if (m_format == 2) {
        std::memcpy(m_raw.data(), m_pull.data(), static_cast<size_t>(frames) * 8);
    } else {
        const auto* s = reinterpret_cast<const int16_t*>(m_pull.data());
        for (int32_t i = 0; i < 2 * frames; ++i)
            m_raw[i] = s[i] / 32768.0f;
    }
    m_rawFrames = frames;
    m_rawPos = 0;
    return true;
}

bool CStretchEngine::FillMid(int64_t until) {
    const int64_t have = m_midBase + m_midFrames;
    if (until <= have)
        return true;
    const auto want = static_cast<int32_t>(until - have);
    if (m_midFrames + want > kMidCapacity)
        return false;
    float* out = &m_mid[2 * static_cast<size_t>(m_midFrames)];
    RawSource src{this};
    // Frame k of the resampled stream is the input at (k + 1) x factor (the interpolator's start).
    if (!ResampleLinearStereo(out, want, m_pitchFactor, m_resampler, src))
        return false;
    m_midFrames += want;
    return true;
}

void CStretchEngine::Discard(int64_t before) {
    const int64_t drop = std::min<int64_t>(before - m_midBase, m_midFrames);
    if (drop <= kMidCapacity / 4)
        return;
    const auto n = static_cast<size_t>(drop);
    std::memmove(m_mid.data(), m_mid.data() + 2 * n,
                 2 * (static_cast<size_t>(m_midFrames) - n) * sizeof(float));
    m_midFrames -= static_cast<int32_t>(n);
    m_midBase += static_cast<int64_t>(n);
}

bool CStretchEngine::MakeFrame() {
    auto ideal = static_cast<int64_t>(std::llround(m_analysis));
    const bool first = m_previous < 0;
    int64_t lo = first ? ideal : std::max<int64_t>(ideal - kSearch, m_midBase);
    int64_t hi = first ? ideal : ideal + kSearch;
    const int64_t natural = first ? 0 : m_previous + kHop;
    const int64_t need = std::max(hi + kWindow, natural + kWindow);
    if (!FillMid(need))
        return false;
    int64_t start = ideal;
    if (!first) {
        // The candidate whose first half best continues the previous frame (mono, cross-correlation).
        const int64_t from = lo - m_midBase;
        const int64_t count = (hi - lo) + kHop;
        for (int64_t i = 0; i < count; ++i)
            m_mono[static_cast<size_t>(i)] =
                m_mid[2 * static_cast<size_t>(from + i)] + m_mid[2 * static_cast<size_t>(from + i) + 1];
        const float* tmpl = &m_mid[2 * static_cast<size_t>(natural - m_midBase)];
        float templ[kHop];
        for (int32_t i = 0; i < kHop; ++i)
            templ[i] = tmpl[2 * i] + tmpl[2 * i + 1];
        double best = -1e300;
        for (int64_t c = lo; c <= hi; ++c) {
            const float* m = &m_mono[static_cast<size_t>(c - lo)];
            float sum = 0.0f;
            for (int32_t i = 0; i < kHop; i += 2)
                sum += m[i] * templ[i];
            if (sum > best) {
                best = sum;
                start = c;
            }
        }
    }
    const float* x = &m_mid[2 * static_cast<size_t>(start - m_midBase)];
    for (int32_t i = 0; i < kWindow; ++i) {
        const float w = m_window[i];
        float a = x[2 * i], b = x[2 * i + 1];
        if (!std::isfinite(a))
            a = 0.0f;
        if (!std::isfinite(b))
            b = 0.0f;
        m_acc[2 * i] += w * a;
        m_acc[2 * i + 1] += w * b;
    }
    std::memcpy(m_ready.data(), m_acc.data(), 2 * kHop * sizeof(float));
    std::memmove(m_acc.data(), m_acc.data() + 2 * kHop, 2 * (kWindow - kHop) * sizeof(float));
    std::fill(m_acc.begin() + 2 * (kWindow - kHop), m_acc.end(), 0.0f);
    m_readyPos = 0;
    m_readyCount = kHop;
    m_previous = start;
    m_analysis += kHop * m_tempo2;
    Discard(std::min<int64_t>(static_cast<int64_t>(m_analysis) - kSearch, m_previous + kHop));
    return true;
}

int32_t CStretchEngine::Run(TStretchJob* job, CAudioEffect* effect) {
    const int32_t bpf = job->sampleFormat == 2 ? 8 : 4;
    const int32_t frames = job->byteLength / bpf;
    if (frames <= 0 || !job->output)
        return AE_ERR_FAILED;
    m_effect = effect;
    if (!Prepare(frames, job->sampleFormat)) {
        std::memset(job->output, 0, static_cast<size_t>(job->byteLength));
        return AE_ERR_FAILED;
    }
    job->active = true;
    const double tempo = Clamp(job->tempo, 0.25, 4.0, 1.0);
    const double pitch = Clamp(job->pitch, -12.0, 12.0, 0.0);
    const auto factor = static_cast<float>(std::pow(2.0, pitch / 12.0));
    m_pitchFactor = factor;
    m_tempo2 = tempo / factor;
    for (int32_t k = 0; k < frames;) {
        if (m_readyPos >= m_readyCount && !MakeFrame()) {
            // No input: the rest of the block is silent.
            std::memset(static_cast<uint8_t*>(job->output) + static_cast<size_t>(k) * bpf, 0,
                        static_cast<size_t>(frames - k) * bpf);
            return AE_ERR_FAILED;
        }
        const int32_t n = std::min(frames - k, m_readyCount - m_readyPos);
        const float* r = &m_ready[2 * static_cast<size_t>(m_readyPos)];
        if (job->sampleFormat == 2) {
            std::memcpy(static_cast<float*>(job->output) + 2 * static_cast<size_t>(k), r,
                        2 * static_cast<size_t>(n) * sizeof(float));
        } else {
            auto* o = static_cast<int16_t*>(job->output) + 2 * static_cast<size_t>(k);
            for (int32_t i = 0; i < 2 * n; ++i)
                o[i] = static_cast<int16_t>(
                    std::lround(std::min(std::max(r[i] * 32768.0f, -32768.0f), 32767.0f)));
        }
        m_readyPos += n;
        k += n;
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

void FreeStretchEngine(TStretchJob* job) {
    if (!job)
        return;
    delete job->engine;
    job->engine = nullptr;
    job->active = false;
}

int32_t StretchEngineLookAhead() {
    return kWindow + kSearch;
}
