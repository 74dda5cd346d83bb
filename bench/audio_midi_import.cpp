// Importing a standard MIDI file of 128 tracks and 500,000 events (tempo track, channel
// messages with running status) into a merged, timed event array, beside libsmf's smf_load of
// the same file in the same run.
// Counters: ours_ms, smf_load_ms, ratio = ours / smf_load, events.
#include "audio/MidiFile.h"
#include "audio/MidiImportExport.h"

#include <benchmark/benchmark.h>
#include <smf.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Writes the file through the Smf functions into a fresh scratch folder and returns its path. An
// empty string means failure, which the caller must test for.
std::string MakeFile() {
    char pattern[] = "/tmp/movanto_bench_midiXXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return {};
    const std::string path = std::string(dir) + "/big.mid";
    SmfFile* f = nullptr;
    int32_t format = 1;
    if (SmfOpen(&f, path.c_str(), &format, 'w') < 0)
        return {};
    SmfSetDivision(f, 480);
    // Forty tempo events, 4800 ticks or ten quarter notes apart, switching between 500,000 and
    // 400,000 microseconds a quarter (120 and 150 beats a minute). The tempo goes in as three
    // bytes, high byte first: 500,000 is 07 A1 20.
    for (int i = 0; i < 40; ++i) {
        const uint32_t us = i % 2 ? 400000 : 500000;
        SmfEvent t{i ? 4800 : 0, 0, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
        SmfWriteEvents(f, 0, &t, 1);
    }
    // Rounded up: 500000 / 127 + 1 = 3938 events on each of 127 tracks, 500,126 in all besides the
    // tempo events.
    const int perTrack = 500000 / 127 + 1;
    for (int track = 1; track < 128; ++track)
        for (int i = 0; i < perTrack; ++i) {
            const uint8_t ch = uint8_t(track % 16);
            // Even events are note-ons, odd ones note-offs 30 ticks later. The gap before a
            // note-on is 7 to 11 ticks depending on the track, so the tracks drift apart and the
            // merge has to interleave them.
            SmfEvent e{i % 2 ? 30 : 7 + track % 5, uint8_t((i % 2 ? 0x80 : 0x90) | ch), uint8_t(30 + i % 60),
                       uint8_t(i % 2 ? 0 : 90), 0};
            SmfWriteEvents(f, track, &e, 1);
        }
    SmfClose(&f);
    return path;
}

void BM_MidiImport(benchmark::State& state) {
    const std::string path = MakeFile();
    if (path.empty()) {
        state.SkipWithError("no scratch file");
        return;
    }
    double ours = 0, theirs = 0;
    size_t events = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Declared inside the timed span but destroyed at the end of the iteration, so freeing our
        // events is not timed, just as smf_delete below is not.
        MidiFileContent content;
        ReadMidiFileEvents(path.c_str(), content);
        auto t1 = std::chrono::steady_clock::now();
        smf_t* smf = smf_load(path.c_str());
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(smf);
        if (smf)
            smf_delete(smf);
        events = content.events.size();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["smf_load_ms"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    state.counters["events"] = double(events);
    std::remove(path.c_str());
    // The file goes first, since rmdir removes only an empty folder.
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

} // namespace

BENCHMARK(BM_MidiImport)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
