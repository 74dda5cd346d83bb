// The compressor (ratio 3 at -20 dB, attack 20 ms, release 100 ms) on 10 s of 48 kHz stereo float
// through DoEffect in blocks of 1024 frames, beside swh-plugins' sc4 (LADSPA 1882) with the same
// settings on the same material in its own form (one buffer per channel), loaded with dlopen from
// /usr/lib/ladspa in this process. Target: within 2x. Also counted: heap allocations while the
// compressor runs after its first block (target: none).
#include "AllocationCounter.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDynamics.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000, kFrames = 10 * kRate, kBlock = 1024;
std::vector<double> g_ours, g_peer;
long g_allocationsAfterFirst = -1;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Speech-like material: noise under a slow envelope that swings over 40 dB.
std::vector<float> Material() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> s(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const float envelope =
            std::pow(10.0f, -2.0f * (0.5f + 0.5f * std::sin(2 * float(M_PI) * i / 24000.0f)));
        s[2 * i] = envelope * d(rng);
        s[2 * i + 1] = envelope * d(rng);
    }
    return s;
}

// One LADSPA plug-in with its controls set by port name (others at their defaults).
class LadspaPlugin {
public:
    LadspaPlugin(const char* file, unsigned long id, unsigned long rate) {
        m_lib = dlopen((std::string("/usr/lib/ladspa/") + file).c_str(), RTLD_NOW);
        auto fn =
            m_lib ? reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(m_lib, "ladspa_descriptor")) : nullptr;
        for (unsigned long i = 0; fn && (m_desc = fn(i)); ++i)
            if (m_desc->UniqueID == id)
                break;
        if (!m_desc)
            return;
        m_handle = m_desc->instantiate(m_desc, rate);
        m_controls.assign(m_desc->PortCount, 0.0f);
        for (unsigned long p = 0; p < m_desc->PortCount; ++p) {
            if (!LADSPA_IS_PORT_CONTROL(m_desc->PortDescriptors[p]))
                continue;
            const LADSPA_PortRangeHint& h = m_desc->PortRangeHints[p];
            if (LADSPA_IS_HINT_BOUNDED_BELOW(h.HintDescriptor) &&
                LADSPA_IS_HINT_BOUNDED_ABOVE(h.HintDescriptor))
                m_controls[p] = 0.5f * (h.LowerBound + h.UpperBound);
            m_desc->connect_port(m_handle, p, &m_controls[p]);
        }
    }
    ~LadspaPlugin() {
        if (m_handle) {
            if (m_desc->deactivate)
                m_desc->deactivate(m_handle);
            m_desc->cleanup(m_handle);
        }
        if (m_lib)
            dlclose(m_lib);
    }
    bool Ready() const { return m_handle != nullptr; }
    // Sets the control port whose name begins with the text given.
    bool Set(const char* name, float value) {
        for (unsigned long p = 0; p < m_desc->PortCount; ++p)
            if (LADSPA_IS_PORT_CONTROL(m_desc->PortDescriptors[p]) &&
                std::strncmp(m_desc->PortNames[p], name, std::strlen(name)) == 0) {
                m_controls[p] = value;
                return true;
            }
        return false;
    }
    void Connect(const std::vector<float*>& inputs, const std::vector<float*>& outputs) {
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
    }
    void Activate() {
        if (m_desc->activate)
            m_desc->activate(m_handle);
    }
    void Run(unsigned long frames) { m_desc->run(m_handle, frames); }

private:
    void* m_lib = nullptr;
    const LADSPA_Descriptor* m_desc = nullptr;
    LADSPA_Handle m_handle = nullptr;
    std::vector<float> m_controls;
};

template <typename F> void Timed(benchmark::State& state, std::vector<double>& out, F body) {
    out.reserve(out.size() + static_cast<size_t>(state.max_iterations) + 1); // nothing grows while counting
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        out.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void BM_Compressor(benchmark::State& state) {
    const std::vector<float> material = Material();
    std::vector<float> work(material.size());
    IAudioEffect* e = CreateAudioEffect(81, nullptr, 0, nullptr);
    TAudioEffectSettings s;
    InitEffectSettings(&s);
    s.playScheme = SCHEME_SYNCH;
    s.sampleRate = kRate;
    e->GlobalPlayStart(&s);
    e->SetProperty(4, 7);
    e->SetProperty(5, 7);
    e->SetPlayMode(0, true);
    e->SetParameterValueById(0, 3, false, false);
    e->SetParameterValueById(1, -20, false, false);
    e->SetParameterValueById(2, 20, false, false);
    e->SetParameterValueById(3, 100, false, false);
    e->SetParameterValueById(4, 0, false, false);
    e->UpdateParameter(-1);
    e->LocalPlayStart(0);
    TAEISpecificData master{0, nullptr, 0, 0, nullptr};
    bool first = true;
    Timed(state, g_ours, [&] {
        std::memcpy(work.data(), material.data(), work.size() * sizeof(float));
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            e->DoEffect(work.data() + 2 * at, 8 * n, -1, &master, nullptr);
            if (first) {
                first = false;
                g_allocations = 0;
                g_counting = true;
            }
        }
        benchmark::DoNotOptimize(work.data());
    });
    g_counting = false;
    g_allocationsAfterFirst = g_allocations.load();
    e->GlobalPlayStop();
    e->Release();
}

void BM_Sc4(benchmark::State& state) {
    LadspaPlugin sc4("sc4_1882.so", 1882, kRate);
    if (!sc4.Ready()) {
        state.SkipWithError("swh-plugins' sc4 is not installed");
        return;
    }
    sc4.Set("RMS/peak", 1.0f);
    sc4.Set("Attack time", 20);
    sc4.Set("Release time", 100);
    sc4.Set("Threshold level", -20);
    sc4.Set("Ratio", 3);
    sc4.Set("Knee radius", 1);
    sc4.Set("Makeup gain", 0);
    const std::vector<float> material = Material();
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = material[2 * i];
        inR[i] = material[2 * i + 1];
    }
    sc4.Activate();
    Timed(state, g_peer, [&] {
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            sc4.Connect({inL.data() + at, inR.data() + at}, {outL.data() + at, outR.data() + at});
            sc4.Run(n);
        }
        benchmark::DoNotOptimize(outL.data());
    });
}

BENCHMARK(BM_Compressor)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Sc4)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_peer.empty())
        std::printf(
            "compressor DoEffect / swh sc4 run(), 10 s of 48 kHz stereo float in blocks of %d frames: "
            "ratio %.2f (target <= 2)\n",
            kBlock, Median(g_ours) / Median(g_peer));
    if (g_allocationsAfterFirst >= 0)
        std::printf("heap allocations of the compressor after its first block: %ld (target 0)\n",
                    g_allocationsAfterFirst);
    return 0;
}
