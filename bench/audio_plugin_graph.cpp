// Three LADSPA plug-ins (amp_stereo 1049, swh's sc4 1882, cmt's freeverb3 1123) on a float
// stereo block of 8192 frames: through the plug-in graph (push source, the filters of the
// component folder, dump sink; eight pushes of the output's 1024 frames) beside calling the same
// plug-ins' run directly on the same block, de-interleaved and written back as the filters do.
// Counters: ours_ms, peer_ms, ratio = ours / peer (lower is better), allocations_per_push (of
// the timed pushes; 0 expected).
#include "BenchArrangement.h"

#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"

namespace {

// Sends the same noise through three plug-ins twice per iteration, once with ProcessBufferInBlocks
// on the graph in the project's master slot and once with DirectPlugin::Run, and adds up both
// times. The settings, environment and answer hook are in place before the first plug-in is looked
// up. The graph is then filled and its count checked, and one untimed pass goes through it before
// the allocation counter is cleared. Counting is on just while the graph side runs.
constexpr int kFrames = 8192;
constexpr int kBlock = 1024;
// Paired by index with kLibraries: entry i of one is looked up in entry i of the other.
constexpr unsigned long kIds[] = {1049, 1882, 1123};
constexpr const char* kLibraries[] = {"amp.so", "sc4_1882.so", "cmt.so"};

// The std::function is built by the caller before t0, so whatever building it costs stays out of
// the time.
double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One plug-in called directly, with its control ports at their defaults.
struct DirectPlugin {
    const LADSPA_Descriptor* d = nullptr;
    LADSPA_Handle h = nullptr;
    std::vector<float> controls, scratch, in, out;
    std::vector<unsigned long> audioIn, audioOut;

    // Finds the plug-in by its id, creates it and ties its ports to this object's vectors. The
    // plug-in keeps those addresses, so the vectors must not be resized afterwards. Returns false
    // if the library does not load or does not hold the id.
    bool Open(const char* library, unsigned long id) {
        void* lib = dlopen((std::string("/usr/lib/ladspa/") + library).c_str(), RTLD_NOW);
        if (!lib)
            return false;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(lib, "ladspa_descriptor"));
        // The descriptor function returns null past its last plug-in, which ends the loop with d
        // null. Without an entry point d keeps its initial null, so the test below covers both
        // cases.
        for (unsigned long i = 0; entry && (d = entry(i)); ++i)
            if (d->UniqueID == id)
                break;
        if (!d)
            return false;
        h = d->instantiate(d, 44100);
        // Two channels of 1024 samples one behind the other, so at most two audio ports fit in
        // each direction.
        in.assign(2 * kBlock, 0.0f);
        out.assign(2 * kBlock, 0.0f);
        controls.assign(d->PortCount, 0.0f);
        for (unsigned long p = 0; p < d->PortCount; ++p) {
            const auto pd = d->PortDescriptors[p];
            if (LADSPA_IS_PORT_CONTROL(pd)) {
                const LADSPA_PortRangeHint& hint = d->PortRangeHints[p];
                // A control starts at its lower bound if the hint gives one, otherwise at 0.
                controls[p] = LADSPA_IS_HINT_BOUNDED_BELOW(hint.HintDescriptor) ? hint.LowerBound : 0.0f;
                d->connect_port(h, p, &controls[p]);
            } else if (LADSPA_IS_PORT_INPUT(pd)) {
                // The port is added to the list after this, so the first audio input gets offset 0
                // and the second 1024.
                d->connect_port(h, p, &in[audioIn.size() * kBlock]);
                audioIn.push_back(p);
            } else {
                d->connect_port(h, p, &out[audioOut.size() * kBlock]);
                audioOut.push_back(p);
            }
        }
        // LADSPA lets a plug-in leave activate null.
        if (d->activate)
            d->activate(h);
        return true;
    }
    // Works in place, so the next plug-in reads what this one wrote. n must not exceed kBlock, or
    // the left channel would run into the right one.
    void Run(float* frames, int n) {
        for (int f = 0; f < n; ++f) {
            in[f] = frames[2 * f];
            in[kBlock + f] = frames[2 * f + 1];
        }
        d->run(h, static_cast<unsigned long>(n));
        for (int f = 0; f < n; ++f) {
            frames[2 * f] = out[f];
            frames[2 * f + 1] = out[kBlock + f];
        }
    }
};

void ThreePlugIns(benchmark::State& state) {
    char settings[] = "/tmp/movanto_bench_pluginsXXXXXX";
    const char* dir = mkdtemp(settings);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    CAppServices::SetSettingsFile((std::string(dir) + "/settings.ini").c_str());
    CAppServices::WriteSettingInt("DirectX", "IgnoreOldRuntime", 1);
    // The same folder that DirectPlugin::Open loads from; an existing value is replaced. The
    // component folder below keeps a value set by the caller.
    setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
    setenv("MOVANTO_COMPONENT_DIR", DXLADSPA_DIR, 0);
    win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
    BenchArrangement arrangement(1);
    ProjektInfo* project = arrangement.project;
    project->pi_Periods = 44100;
    CoInitialize(nullptr);
    InitAM();
    SaveSampleBase.ssb_MixSampleFormat = 2;
    PlayUnits[0].pu_SamplesPerBuffer = kBlock;

    std::vector<DirectPlugin> direct(3);
    auto** slot = reinterpret_cast<FilterGraph**>(&project->pi_MasterFX.mf_MasterInsert);
    for (int i = 0; i < 3; ++i) {
        CLSID clsid{0, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x64, 0x78, 0x70, 0x6C, 0x67}};
        // The three class ids differ in this field alone, which holds the LADSPA id, such as 1049.
        clsid.Data1 = static_cast<DWORD>(kIds[i]);
        int32_t value = 0;
        if (PlugInIndexFromClsid(clsid, &value) != 0 || !direct[i].Open(kLibraries[i], kIds[i])) {
            state.SkipWithError("a LADSPA plug-in of the benchmark is not installed");
            return;
        }
        InsertPlugInIntoSlot(project, slot, 2 | SLOT_INSERT_NO_WINDOW, value - 2, 4096);
    }
    FilterGraph* graph = *slot;
    // With fewer plug-ins in the graph the two sides would do unequal work.
    if (!graph || graph->GetCount() != 3) {
        state.SkipWithError("the graph did not take the three plug-ins");
        return;
    }

    // The fixed seed gives the same noise in each run of the program.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> source(2 * kFrames);
    for (float& v : source)
        v = noise(rng);
    std::vector<float> ours = source, peer = source;
    const int32_t bytes = static_cast<int32_t>(ours.size() * sizeof(float));
    AMCalcBufferShortLoop(ours.data(), bytes, graph); // runs the graph, primes the chain

    double oursMs = 0, peerMs = 0;
    long pushes = 0;
    // Cleared after the priming pass, so what that pass allocates is not charged to the timed
    // pushes.
    g_allocations = 0;
    for (auto _ : state) {
        // Both sides overwrite their buffer, so both start again from the source, outside the
        // timed part.
        ours = source;
        peer = source;
        oursMs += Millis([&] {
            g_counting = true;
            ProcessBufferInBlocks(graph, ours.data(), bytes);
            g_counting = false;
        });
        pushes += kFrames / kBlock;
        peerMs += Millis([&] {
            // A block goes through the three plug-ins before the next one starts. Block 1 begins
            // at float 2048, as a frame has two.
            for (int at = 0; at < kFrames; at += kBlock)
                for (DirectPlugin& p : direct)
                    p.Run(peer.data() + 2 * at, kBlock);
        });
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["peer_ms"] = peerMs / n;
    state.counters["ratio"] = oursMs / peerMs;
    state.counters["allocations_per_push"] = pushes ? double(g_allocations.load()) / double(pushes) : 0.0;
    CloseAllGrafs(project, 0);
    // A plug-in may have no cleanup function, so the pointer is tested before the call.
    for (DirectPlugin& p : direct)
        if (p.h && p.d->cleanup)
            p.d->cleanup(p.h);
}

} // namespace

BENCHMARK(ThreePlugIns)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
