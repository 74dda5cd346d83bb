#include "AudioEffects/SpectralDenoiser.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr int32_t N = CSpectralNoiseReducer::FFT_SIZE;
constexpr int32_t H = CSpectralNoiseReducer::HOP;
constexpr int32_t BINS = N / 2 + 1;
constexpr double kPi = 3.14159265358979323846;
// The floor is the lowest smoothed power of the last kSpans spans of kSpanFrames frames each
// (about 1.5 s at 44.1 kHz); it lies under the noise's mean power and is raised by kFloorBias.
constexpr int32_t kSpanFrames = 16;
constexpr int32_t kSpans = 8;
constexpr float kFloorBias = 3.0f;
// Frames before the first whole one (the window starts on silence) teach the floor nothing.
constexpr int32_t kWarmUpFrames = N / H - 1;
// How far over the floor the cut reaches (power ratio), and how fast gains follow (per frame).
constexpr float kOverSubtraction = 2.0f;
constexpr float kGainSmoothing = 0.5f;

// FFTW's planner is not thread-safe: plans are made one at a time.
std::mutex g_planLock;

} // namespace

struct CSpectralNoiseReducer::Work {
    float* time = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forward = nullptr, inverse = nullptr;
    std::vector<float> window;
    ~Work() {
        std::lock_guard<std::mutex> guard(g_planLock);
        if (forward)
            fftwf_destroy_plan(forward);
        if (inverse)
            fftwf_destroy_plan(inverse);
        fftwf_free(time);
        fftwf_free(spectrum);
    }
};

struct CSpectralNoiseReducer::Channel {
    std::vector<float> input;  // the last N samples, oldest first
    std::vector<float> output; // overlap-add of the frames
    std::vector<float> ready;  // H finished samples, handed out one per input
    std::vector<float> power, floor, gain;
    std::vector<float> spanMinimum; // per bin: the lowest smoothed power of the current span
    std::vector<float> spanMinima;  // per bin, kSpans values: those of the spans before
    int32_t filled = 0;             // new samples since the last frame
    int32_t readyPosition = H;      // nothing ready before the first frame
    int32_t frames = 0;             // frames since the reset
    bool floorKnown = false;
};

CSpectralNoiseReducer::CSpectralNoiseReducer() = default;
CSpectralNoiseReducer::~CSpectralNoiseReducer() = default;

bool CSpectralNoiseReducer::Prepare(int32_t count) {
    if (count < 1 || count > 2)
        return false;
    try {
        if (!work) {
            auto w = std::make_unique<Work>();
            w->time = fftwf_alloc_real(N);
            w->spectrum = fftwf_alloc_complex(BINS);
            if (!w->time || !w->spectrum)
                return false;
            {
                std::lock_guard<std::mutex> guard(g_planLock);
                w->forward = fftwf_plan_dft_r2c_1d(N, w->time, w->spectrum, FFTW_ESTIMATE);
                w->inverse = fftwf_plan_dft_c2r_1d(N, w->spectrum, w->time, FFTW_ESTIMATE);
            }
            if (!w->forward || !w->inverse)
                return false;
            w->window.resize(N);
            for (int32_t i = 0; i < N; ++i)
                w->window[static_cast<size_t>(i)] =
                    static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / N));
            work = std::move(w);
        }
        if (count > capacity || !state) {
            auto s = std::make_unique<Channel[]>(static_cast<size_t>(count));
            for (int32_t c = 0; c < count; ++c) {
                s[c].input.assign(N, 0.0f);
                s[c].output.assign(N, 0.0f);
                s[c].ready.assign(H, 0.0f);
                s[c].power.assign(BINS, 0.0f);
                s[c].floor.assign(BINS, 0.0f);
                s[c].gain.assign(BINS, 1.0f);
                s[c].spanMinimum.assign(BINS, 0.0f);
                s[c].spanMinima.assign(static_cast<size_t>(BINS) * kSpans, 0.0f);
            }
            state = std::move(s);
            capacity = count;
        }
        channels = count;
    } catch (const std::bad_alloc&) {
        return false;
    }
    Reset();
    return true;
}

void CSpectralNoiseReducer::Reset() {
    for (int32_t c = 0; c < channels; ++c) {
        Channel& s = state[c];
        std::fill(s.input.begin(), s.input.end(), 0.0f);
        std::fill(s.output.begin(), s.output.end(), 0.0f);
        std::fill(s.ready.begin(), s.ready.end(), 0.0f);
        std::fill(s.power.begin(), s.power.end(), 0.0f);
        std::fill(s.floor.begin(), s.floor.end(), 0.0f);
        std::fill(s.gain.begin(), s.gain.end(), 1.0f);
        std::fill(s.spanMinimum.begin(), s.spanMinimum.end(), 0.0f);
        std::fill(s.spanMinima.begin(), s.spanMinima.end(), 0.0f);
        s.frames = 0;
        s.filled = 0;
        s.readyPosition = H;
        s.floorKnown = false;
    }
}

void CSpectralNoiseReducer::SetStrength(float strength) {
    const float s = std::isfinite(strength) ? std::clamp(strength, 0.0f, 100.0f) : 0.0f;
    floorGain = std::pow(10.0f, -(s * 0.3f) / 20.0f);
}

void CSpectralNoiseReducer::SetCurve(const float* values, float volume) {
    curve = values;
    curveVolume = std::isfinite(volume) ? volume : 1.0f;
}

void CSpectralNoiseReducer::ProcessFrame(Channel& c) {
    Work& w = *work;
    for (int32_t i = 0; i < N; ++i)
        w.time[i] = c.input[static_cast<size_t>(i)] * w.window[static_cast<size_t>(i)];
    fftwf_execute(w.forward);
    const bool learning = c.frames >= kWarmUpFrames;
    const bool first = c.frames == kWarmUpFrames; // the first whole frame starts every minimum
    const int32_t spanFrame = learning ? (c.frames - kWarmUpFrames) % kSpanFrames : 0;
    const bool spanEnds = learning && spanFrame == kSpanFrames - 1;
    const size_t spanSlot =
        learning ? static_cast<size_t>((c.frames - kWarmUpFrames) / kSpanFrames % kSpans) : 0;
    for (int32_t k = 0; k < BINS; ++k) {
        const float re = w.spectrum[k][0], im = w.spectrum[k][1];
        const float p = re * re + im * im;
        float& smooth = c.power[static_cast<size_t>(k)];
        smooth = c.floorKnown && !first ? 0.9f * smooth + 0.1f * p : p;
        float& floor = c.floor[static_cast<size_t>(k)];
        if (learning) {
            float* minima = &c.spanMinima[static_cast<size_t>(k) * kSpans];
            float& current = c.spanMinimum[static_cast<size_t>(k)];
            if (first) {
                current = smooth;
                std::fill(minima, minima + kSpans, smooth);
            }
            current = std::min(current, smooth);
            floor = std::min(current, *std::min_element(minima, minima + kSpans));
            if (spanEnds) {
                minima[spanSlot] = current;
                current = smooth;
            }
        }
        const float noise = kFloorBias * floor;
        // The cut follows the power of this frame and the smoothed one, whichever is larger, so
        // that an onset opens at once and noise peaks of a single frame stay cut.
        const float level = std::max(0.5f * (p + smooth), smooth);
        const float wanted =
            level > 0.0f ? std::max(1.0f - kOverSubtraction * noise / level, floorGain) : floorGain;
        float& g = c.gain[static_cast<size_t>(k)];
        g = kGainSmoothing * g + (1.0f - kGainSmoothing) * wanted;
        if (curve) {
            w.spectrum[k][0] = re * g * curve[2 * k] * curveVolume;
            w.spectrum[k][1] = im * g * curve[2 * k + 1] * curveVolume;
        } else {
            w.spectrum[k][0] = re * g;
            w.spectrum[k][1] = im * g;
        }
    }
    c.floorKnown = learning;
    ++c.frames;
    fftwf_execute(w.inverse);
    // Hann analysis and synthesis at a quarter overlap sum to 1.5; the inverse is unscaled.
    const float scale = 1.0f / (1.5f * static_cast<float>(N));
    for (int32_t i = 0; i < N; ++i)
        c.output[static_cast<size_t>(i)] += w.time[i] * w.window[static_cast<size_t>(i)] * scale;
    std::copy(c.output.begin(), c.output.begin() + H, c.ready.begin());
    std::move(c.output.begin() + H, c.output.end(), c.output.begin());
    std::fill(c.output.end() - H, c.output.end(), 0.0f);
    c.readyPosition = 0;
}

float CSpectralNoiseReducer::Push(int32_t channel, float x) {
    if (channel < 0 || channel >= channels || !work)
        return 0.0f;
    Channel& c = state[channel];
    c.input[static_cast<size_t>(N - H + c.filled)] = std::isfinite(x) ? x : 0.0f;
    if (++c.filled == H) {
        ProcessFrame(c);
        std::move(c.input.begin() + H, c.input.end(), c.input.begin());
        c.filled = 0;
    }
    return c.readyPosition < H ? c.ready[static_cast<size_t>(c.readyPosition++)] : 0.0f;
}
