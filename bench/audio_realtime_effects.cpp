// The real-time mix and effects beside peers doing the same work on the same buffers:
// - 16 stereo tracks panned into a float mix of 32768 frames beside libswresample rematrixing
//   the same 32 channels to stereo with the same gains (swr_set_matrix);
// - the peaking band beside swh-plugins' singlePara (LADSPA 1203) on one mono buffer;
// - the aux reverb beside cmt's freeverb3 (LADSPA 1123) on one stereo buffer.
// The LADSPA peers are loaded with dlopen from /usr/lib/ladspa; a missing one skips its pair.
// Counters: ours_ms, peer_ms and ratio = ours / peer (lower is better).
#include "audio/AuxReverb.h"
#include "AudioEffects/Equaliser.h"
#include "audio/MixRoutines.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A frame holds one value per channel, so the stereo buffers below hold 2 * 32768 = 65536 floats.
// PeakBand uses that same count as one mono signal.
constexpr int kFrames = 32768;
constexpr int kTracks = 16;

double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Alternates ours and the peer; the benchmark's own time is both together.
void Pair(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer) {
    // One untimed call of each side comes first, which keeps one-off costs such as first touches
    // of memory out of the sums. Callables that keep state, such as a filter working in place,
    // carry on from here in the timed passes.
    ours();
    peer();
    double oursMs = 0, peerMs = 0;
    for (auto _ : state) {
        oursMs += Millis(ours);
        peerMs += Millis(peer);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["peer_ms"] = peerMs / n;
    // Both sums cover the same iterations, so the ratio of the totals equals the ratio of the
    // means.
    state.counters["ratio"] = oursMs / peerMs;
}

// A fixed seed gives the same values on every run, between -0.5 and 0.5.
std::vector<float> Noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

void PanMix(benchmark::State& state) {
    std::vector<std::vector<float>> tracks; // interleaved stereo, ours
    std::vector<std::vector<float>> planes; // the same channels, planar, the peer's
    std::vector<int32_t> pans;
    for (int t = 0; t < kTracks; ++t) {
        tracks.push_back(Noise(2 * kFrames, 100 + t));
        // Pans run from -30000 for track 0 to 30000 for track 15. Tracks 7 and 8 get -2000 and
        // 2000, so both sides of centre are used and no track sits at exactly 0.
        pans.push_back(-30000 + t * 4000);
        std::vector<float> l(kFrames), r(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            l[i] = tracks.back()[2 * i];
            r[i] = tracks.back()[2 * i + 1];
        }
        planes.push_back(std::move(l));
        planes.push_back(std::move(r));
    }
    std::vector<float> mix(2 * kFrames), peerMix(2 * kFrames);

    SwrContext* swr = nullptr;
    AVChannelLayout in, out = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_default(&in, 2 * kTracks);
    // Both rates are 48000, so the peer only mixes and changes the sample format. Without
    // resampling, one swr_convert call can return as many frames as it was given, which the peer's
    // callable relies on.
    if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, 48000, &in, AV_SAMPLE_FMT_FLTP, 48000, 0,
                            nullptr) < 0) {
        state.SkipWithError("swr_alloc_set_opts2 failed");
        return;
    }
    // Each track's pan gains, as the mix routines apply them.
    std::vector<double> matrix(2 * 2 * kTracks, 0.0);
    for (int t = 0; t < kTracks; ++t) {
        const int32_t p = pans[t];
        // The matrix has one row of 32 input gains per output: left starts at index 0, right at
        // 32. A pan only lowers the opposite side. Track 15 with pan 30000 puts 2768 / 32768 =
        // 0.084 at index 30 and 1.0 at index 63; track 0 with -30000 puts 1.0 at index 0 and 0.084
        // at index 33.
        matrix[2 * t] = p > 0 ? (32768 - p) / 32768.0 : 1.0;
        matrix[2 * kTracks + 2 * t + 1] = p < 0 ? (p + 32768) / 32768.0 : 1.0;
    }
    // The matrix has to be set before swr_init, which prepares the mixing from it.
    if (swr_set_matrix(swr, matrix.data(), 2 * kTracks) < 0 || swr_init(swr) < 0) {
        state.SkipWithError("swr_set_matrix or swr_init failed");
        swr_free(&swr);
        return;
    }
    // These are bare pointers into planes, so planes must stay unchanged until the last
    // conversion.
    std::vector<const uint8_t*> inPlanes;
    for (auto& p : planes)
        inPlanes.push_back(reinterpret_cast<const uint8_t*>(p.data()));
    Pair(
        state,
        [&] {
            // mix is not cleared between passes, so the first track has to start the sum afresh.
            // It alone passes 1 as the last argument; the other fifteen pass 0 and add to it.
            MixStereoFloatPan(tracks[0].data(), mix.data(), 2 * kFrames, pans[0], 1);
            for (int t = 1; t < kTracks; ++t)
                MixStereoFloatPan(tracks[t].data(), mix.data(), 2 * kFrames, pans[t], 0);
            benchmark::DoNotOptimize(mix.data());
        },
        [&] {
            uint8_t* o[] = {reinterpret_cast<uint8_t*>(peerMix.data())};
            // swr_convert counts frames, while MixStereoFloatPan above is given the count of
            // floats, twice as many.
            if (swr_convert(swr, o, kFrames, inPlanes.data(), kFrames) != kFrames)
                std::abort();
            benchmark::DoNotOptimize(peerMix.data());
        });
    // Both sides computed the same mix.
    double worst = 0;
    // This compares the buffers left by the last pass, outside the timing. The result is only
    // reported as a counter; a large difference does not fail the benchmark.
    for (int i = 0; i < 2 * kFrames; ++i)
        worst = std::max(worst, double(std::fabs(mix[i] - peerMix[i])));
    state.counters["max_difference"] = worst;
    swr_free(&swr);
    av_channel_layout_uninit(&in);
}

// One LADSPA plug-in instance with its control ports at their defaults (or given values).
class Ladspa {
public:
    Ladspa(const char* file, unsigned long id, unsigned long rate) {
        m_lib = dlopen((std::string("/usr/lib/ladspa/") + file).c_str(), RTLD_NOW);
        if (!m_lib)
            return;
        auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(m_lib, "ladspa_descriptor"));
        // A LADSPA library returns null past its last descriptor. The assignment in the condition
        // therefore leaves m_desc null when no plug-in has the id, and the constructor then stops
        // with Ready() false.
        for (unsigned long i = 0; fn && (m_desc = fn(i)); ++i)
            if (m_desc->UniqueID == id)
                break;
        if (!m_desc)
            return;
        m_handle = m_desc->instantiate(m_desc, rate);
        // The vector gets its full size before any address is taken. The plug-in keeps the
        // pointers given to connect_port, so a later resize would leave them dangling.
        m_controls.assign(m_desc->PortCount, 0.0f);
        for (unsigned long p = 0; p < m_desc->PortCount; ++p)
            if (LADSPA_IS_PORT_CONTROL(m_desc->PortDescriptors[p])) {
                const LADSPA_PortRangeHint& h = m_desc->PortRangeHints[p];
                // The value comes from the port's range hints: the middle when both bounds exist,
                // the lower bound when only that exists, otherwise 0. A port bounded by 0 and 1
                // gets 0.5. Control outputs are connected here too, since LADSPA wants every port
                // connected before run.
                m_controls[p] = LADSPA_IS_HINT_BOUNDED_BELOW(h.HintDescriptor) ? h.LowerBound : 0.0f;
                if (LADSPA_IS_HINT_BOUNDED_ABOVE(h.HintDescriptor) &&
                    LADSPA_IS_HINT_BOUNDED_BELOW(h.HintDescriptor))
                    m_controls[p] = 0.5f * (h.LowerBound + h.UpperBound);
                m_desc->connect_port(m_handle, p, &m_controls[p]);
            }
    }
    ~Ladspa() {
        // The instance has to go before dlclose, because its cleanup code lives in the library.
        // LADSPA lets deactivate be null, hence the test.
        if (m_handle) {
            if (m_desc->deactivate)
                m_desc->deactivate(m_handle);
            m_desc->cleanup(m_handle);
        }
        if (m_lib)
            dlclose(m_lib);
    }
    bool Ready() const { return m_handle != nullptr; }
    // Audio inputs and outputs in port order.
    void Connect(const std::vector<float*>& inputs, const std::vector<float*>& outputs) {
        // Inputs and outputs are counted separately, so the n-th buffer of a list meets the n-th
        // audio port of that direction. Surplus buffers are ignored. The plug-in keeps the
        // pointers, so the buffers must outlive the last Run.
        size_t in = 0, out = 0;
        for (unsigned long p = 0; p < m_desc->PortCount; ++p) {
            const LADSPA_PortDescriptor d = m_desc->PortDescriptors[p];
            if (!LADSPA_IS_PORT_AUDIO(d))
                continue;
            if (LADSPA_IS_PORT_INPUT(d) && in < inputs.size())
                m_desc->connect_port(m_handle, p, inputs[in++]);
            else if (LADSPA_IS_PORT_OUTPUT(d) && out < outputs.size())
                m_desc->connect_port(m_handle, p, outputs[out++]);
        }
        // Activation follows the connections and resets the instance's state; like deactivate, it
        // may be null.
        if (m_desc->activate)
            m_desc->activate(m_handle);
    }
    // Needs Ready() and an earlier Connect with buffers of at least this many values each.
    void Run(unsigned long frames) { m_desc->run(m_handle, frames); }

private:
    void* m_lib = nullptr;
    const LADSPA_Descriptor* m_desc = nullptr;
    LADSPA_Handle m_handle = nullptr;
    std::vector<float> m_controls;
};

void PeakBand(benchmark::State& state) {
    Ladspa peer("single_para_1203.so", 1203, 44100);
    if (!peer.Ready()) {
        state.SkipWithError("swh-plugins' singlePara is not installed");
        return;
    }
    const std::vector<float> input = Noise(2 * kFrames, 7);
    std::vector<float> ours = input, theirs(input.size());
    // A -6 dB notch-like cut at 1 kHz at 44100 Hz as peaking-form coefficients (run in place again
    // and again, so a cut keeps the buffer bounded).
    FilterCoeffState s{};
    // With these numbers w0 is 0.1425, k is 0.0714 and c is 0.867, so word 3 becomes -0.990 *
    // 1.867 = -1.848.
    const double w0 = 2 * M_PI * 1000 / 44100, k = std::tan(w0 / 2), c = (1 - k) / (1 + k);
    s.fc_Words[0] = 1.0f;
    s.fc_Words[2] = float(c);
    s.fc_Words[3] = float(-std::cos(w0) * (1 + c));
    s.fc_Words[4] = 0.5f;
    s.fc_Words[5] = 0.25f;
    // LADSPA ports take non-const pointers even for inputs, hence the cast. The peer reads the
    // same input on every pass and writes elsewhere, whereas ours filters its own previous output.
    peer.Connect({const_cast<float*>(input.data())}, {theirs.data()});
    Pair(
        state,
        [&] {
            PeakFilterFloat(&s, ours.data(), int32_t(ours.size()), 1, 1);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            peer.Run(input.size());
            benchmark::DoNotOptimize(theirs.data());
        });
}

void Reverb(benchmark::State& state) {
    Ladspa peer("cmt.so", 1123, 44100);
    if (!peer.Ready()) {
        state.SkipWithError("cmt's freeverb3 is not installed");
        return;
    }
    const std::vector<float> input = Noise(2 * kFrames, 9);
    std::vector<float> ours = input;
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = input[2 * i];
        inR[i] = input[2 * i + 1];
    }
    ReverbState r{};
    r.rv_RoomSize = 20.0f;
    r.rv_ReverbTime = 1500.0f;
    r.rv_Damping = 0.75f;
    // The settings are filled in before the setup call, and ReverbFree releases the state only
    // after Pair has made its last call.
    ReverbSetup(nullptr, &r);
    peer.Connect({inL.data(), inR.data()}, {outL.data(), outR.data()});
    Pair(
        state,
        [&] {
            // The length is in floats, 65536, while the peer is run for 32768 frames on split
            // channels: the same amount of audio.
            ReverbProcessFloat(&r, 32767, ours.data(), int32_t(ours.size()), 2, 0);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            peer.Run(kFrames);
            benchmark::DoNotOptimize(outL.data());
        });
    ReverbFree(&r);
}

} // namespace

// A benchmark that skips itself for want of a plug-in does not stop the others from running.
BENCHMARK(PanMix)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakBand)->Unit(benchmark::kMillisecond);
BENCHMARK(Reverb)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
