// Applying a clip-effect preset of 20 linked objects (4 tracks) to 500 objects of an arrangement
// beside its peer in the same run: the preset file's bytes read with read() 500 times (page cache
// warm for both). Each run starts from a fresh arrangement of 500 targets, built untimed; the 500
// applications are one command (one preset command scope), as the effect loading command over a
// selection runs them.
//
// Printed: the median time of ours and of the peer and the median of the per-run ratios ours /
// peer (goal: within 5).
#include "BenchFolder.h"
#include "BenchWave.h"
#include "RuViCore/CoreLists.h"
#include "audio/samples/SbGlobals.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "project/EffectPresetFiles.h"
#include "project/ProjectChunks.h"
#include "project/ProjectLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTargets = 500;
constexpr int kPresetObjects = 20;
constexpr int32_t kMediumFrames = 48000;

std::string g_folder;

// Does not return, so code after a failed check may use the checked pointer without testing it
// again.
[[noreturn]] void Fail(const char* what) {
    benchsupport::Fail("project_effect_preset", what);
}

double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// g_folder must be set before the first call, because the description only points to its
// characters and to the name. Both outlive the NewProjekt call.
ProjektInfo* NewArrangement(const char* name, int tracks) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = tracks;
    d.pd_Sample.sd_Length = 480000;
    d.pd_FileName = name;
    d.pd_Folder = g_folder.c_str();
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
    if (!p)
        Fail("cannot make an arrangement");
    return p;
}

// Makes one object on the track with the given index, counted from 0; an index past the last track
// ends in Fail. On the timeline it covers start to start + length, and its sample end is length,
// so length should stay within the medium's 48000 frames.
PlayListEntry* Play(ProjektInfo* a, int track, ProjektInfo* medium, int32_t start, int32_t length) {
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    for (int i = 0; i < track && t; ++i)
        t = CountedListNext(t);
    PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
    if (!t || !o)
        Fail("cannot make an object");
    o->ple_StartZeit = start;
    o->ple_EndZeit = start + length;
    o->ple_PI = medium;
    o->ple_Sample = LockSample(CountedListFirst<SampleInfo>(medium->pi_SampleInfoList));
    o->ple_EndSample = o->ple_OrigEndSample = length;
    std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", medium->pi_SourceFileName);
    // Inserted last, when the start and end times that give the object its place are already
    // filled in.
    InsertObjectSorted(o, t, true);
    return o;
}

// The medium and the preset file, made once.
struct Setup {
    ProjektInfo* medium = nullptr;
    std::string preset;
    size_t bytes = 0;

    Setup() {
        // The last argument 0 keeps a value the user has already set. This comes before
        // InitSampleBase so that the variable is in place from the start.
        setenv("MOVANTO_HEADLESS", "1", 0);
        InitSampleBase();
        g_folder = benchsupport::MakeTempFolder("project_effect_preset", "/tmp/movanto_bench_presetXXXXXX");
        const std::string wave = g_folder + "/son.wav";
        if (!WriteSilentWave(wave, kMediumFrames))
            Fail("cannot write the medium");
        CProjectLoader loader(wave.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (loader.Load(&medium, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !medium)
            Fail("cannot open the medium");
        ProjektInfo* p = NewArrangement("Preset", 4);
        PlayListEntry* master = nullptr;
        for (int i = 0; i < kPresetObjects; ++i) {
            // Spreads the objects over four tracks in five columns: i = 7 goes to track 3 and
            // covers 3000 to 5000. The whole preset runs from 1000 to 11000, a span of 10000,
            // which is shorter than the 12000 of a target.
            PlayListEntry* o = Play(p, i % 4, medium, 1000 + (i / 4) * 2000, 2000);
            o->ple_Flags |= PLE_SELECTED;
            o->ple_FXActive.AtomicSetBit(5);
            // Each object gets its own value in the slot whose bit was just set, so the 20 objects
            // differ in the file.
            o->ple_FXValues[5] = i;
            if (!master)
                master = o;
        }
        // The first object, on track 0 at 1000, becomes the active one before the file is written.
        SetActiveObject(p, master, false);
        preset = g_folder + "/set.cfx";
        if (WriteSelectedObjectsFile(p, preset.c_str(), CKID_SCFX, 0, nullptr) != 1)
            Fail("cannot write the preset");
        bytes = std::filesystem::file_size(preset);
        // Only the file is needed from here on. The medium stays open, since the objects of every
        // later arrangement play it.
        DeleteProjekt(p);
    }
};

// Built on the first call, which ApplyLinkedPreset makes before its timing loop, so the setup is
// in none of the times.
Setup& Shared() {
    static Setup s;
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.empty() ? 0.0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void ApplyLinkedPreset(benchmark::State& state) {
    Setup& s = Shared();
    std::vector<double> ours, plain, ratio;
    std::vector<uint8_t> buffer(s.bytes);
    for (auto _ : state) {
        // Pausing affects the library's own clock only; the printed figures come from the two
        // Millis calls.
        state.PauseTiming();
        ProjektInfo* a = NewArrangement("Ziel", 5);
        std::vector<PlayListEntry*> targets;
        // Targets start 20000 apart and last 12000, which leaves a gap of 8000, so none overlaps
        // its neighbour: the second runs from 20000 to 32000.
        for (int i = 0; i < kTargets; ++i)
            targets.push_back(Play(a, 0, s.medium, i * 20000, 12000));
        state.ResumeTiming();
        int applied = 0;
        const double o = Millis([&] {
            // One command over the selection, as the effect loading command applies it.
            CPresetCommandScope command;
            // Each call is expected to return 1, so the sum is checked against kTargets after the
            // timing. The command scope closes when the lambda returns, and its closing work is
            // therefore part of our time.
            for (PlayListEntry* t : targets)
                applied += LoadObjectEffectsFromFile(s.preset.c_str(), nullptr, t, 1, 0, 0, 0);
        });
        const double p = Millis([&] {
            for (int i = 0; i < kTargets; ++i) {
                const int fd = open(s.preset.c_str(), O_RDONLY);
                size_t done = 0;
                // Goes on after a short read until the buffer, sized to the preset file, is full.
                while (fd >= 0 && done < buffer.size()) {
                    const ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
                    if (n <= 0)
                        break;
                    done += static_cast<size_t>(n);
                }
                if (fd >= 0)
                    close(fd);
                benchmark::DoNotOptimize(buffer.data());
            }
        });
        state.PauseTiming();
        if (applied != kTargets)
            Fail("a preset was not applied");
        ours.push_back(o);
        plain.push_back(p);
        // The ratio is taken per run, and its median can differ from the ratio of the medians:
        // ours 10, 20, 30 over plain 2, 5, 5 gives 5, 4, 6 with median 5, while 20 / 5 is 4.
        ratio.push_back(p > 0 ? o / p : 0.0);
        DeleteProjekt(a);
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = Median(ours);
    state.counters["plain_ms"] = Median(plain);
    state.counters["ratio"] = Median(ratio);
    std::printf("apply a %d-object linked preset to %d objects: ours %.2f ms, plain %.2f ms, ratio %.2f "
                "(median of %zu; goal within 5.0), %zu bytes\n",
                kPresetObjects, kTargets, Median(ours), Median(plain), Median(ratio), ratio.size(), s.bytes);
    std::printf("preset applied to %d objects / read() of the preset's bytes as often: %.2fx (goal 5x)\n",
                kTargets, Median(ratio));
}

} // namespace

BENCHMARK(ApplyLinkedPreset)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
