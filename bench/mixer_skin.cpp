// The mixer's skin reading for a panel of 32 strips (the panel pass and one strip pass per track
// over the shipped "mixer.ini", as a rebuild reads it) beside GLib's GKeyFile loading the same
// file once, interleaved in one process; the file is parsed once and every pass reads the parsed
// table. Goal: within 3x. Prints
// "mixer skin over 32 strips: <ratio>x (goal 3x)".
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_window.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include "MixerBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kTracks = 32;

void BM_SkinBesideGKeyFile(benchmark::State& state) {
    if (InitSampleBase() != 1) {
        state.SkipWithError("no sample base");
        return;
    }
    const std::string folder = InitBenchMixer();
    ConnectBenchMixerEngine();
    ProjektInfo* p = NewBenchMixerMovie("movanto-bench-skin", kTracks);
    const auto ours = [&] { NSMApplySkin(p, nullptr, 1); };
    // GLib takes "#" for comments where the skin's files write ";": the peer reads a copy of the
    // file with its comment lines so marked, and must read it whole.
    const std::string file = BenchMixerFolder("movanto-bench-skin") / "mixer-gkeyfile.ini";
    {
        std::ifstream in(folder + "mixer.ini");
        std::ofstream out(file);
        for (std::string line; std::getline(in, line);)
            out << (line.starts_with(";") ? "#" + line.substr(1) : line) << '\n';
    }
    bool peerRead = true;
    const auto peer = [&] {
        GKeyFile* keys = g_key_file_new();
        // Sections repeat (one a track and column): GLib merges them, as a reader of the file once.
        peerRead = g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr) && peerRead;
        g_key_file_free(keys);
    };
    peer();
    if (!peerRead) {
        state.SkipWithError("GLib does not read the skin file");
    } else if (!NSMGetPanel(p, 1)) {
        state.SkipWithError("no panel");
    } else {
        const InterleavedTimes t = TimeInterleaved(state, ours, peer, 5);
        state.counters["skin_ms"] = t.oursMs;
        state.counters["gkeyfile_ms"] = t.peerMs;
        state.counters["ratio"] = t.oursMs / t.peerMs;
        std::printf("mixer skin over 32 strips: %.2fx (goal 3x)\n", t.oursMs / t.peerMs);
    }
    NSMDestroyMixer(p, 1);
    DeleteProjekt(p);
    NSMFreeResources(1);
    SetNSMEngineServices(NSMEngineServices{});
    FreeSampleBase();
    std::filesystem::remove_all(BenchMixerFolder("movanto-bench-skin"));
}
BENCHMARK(BM_SkinBesideGKeyFile)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

BENCHMARK_MAIN();
