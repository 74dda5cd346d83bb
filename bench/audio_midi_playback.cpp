// One play buffer of a MIDI object holding 1,000 note events: PlayMidiObject turning them into
// engine jobs, beside fluid_synth_noteon / fluid_synth_noteoff for the same events on a
// synthesizer without an audio driver, in the same run.
// Counters: ours_us, fluidsynth_us, ratio = ours / fluidsynth, allocations (per buffer, ours).
#include "AllocationCounter.h"
#include "BenchArrangement.h"

#include "audio/MidiEngine.h"
#include "audio/MidiPlayback.h"
#include "audio/MidiProjects.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/Tracks.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<MidiEvent> Notes() {
    // 500 notes on and off inside one second, over 16 channels.
    std::vector<MidiEvent> v(1000);
    for (int i = 0; i < 1000; ++i) {
        MidiEvent& e = v[size_t(i)];
        const int note = i / 2;
        e.status = uint8_t((i % 2 ? 0x80 : 0x90) | (note % 16));
        e.data1 = uint8_t(36 + note % 60);
        e.data2 = i % 2 ? 0 : 100;
        e.timeSeconds = i / 1000.0;
        e.seconds = 0;
        e.milliseconds = uint16_t(i);
    }
    return v;
}

void BM_MidiPlayBuffer(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 1);
    const MidiEngineFunctions* engine = GetMidiEngine();
    if (!engine || engine->initMidiDevice(0, 0) != 0) {
        state.SkipWithError("no MIDI engine");
        return;
    }
    BenchArrangement arrangement(1);
    ProjektInfo* a = arrangement.project;
    a->pi_Periods = 48000;
    a->pi_Size = 48000 * 10;
    ProjektInfo* song = DuplicateMidiProject(nullptr, a, -1, 0xFFFF, DMP_CREATE_EMPTY);
    const std::vector<MidiEvent> notes = Notes();
    song->pi_MidiArray = CoreAlloc(int32_t(notes.size() * sizeof(MidiEvent)), MEMTYPE_MIDIARRAY);
    std::memcpy(song->pi_MidiArray, notes.data(), notes.size() * sizeof(MidiEvent));
    song->pi_MidiArraySize = int32_t(notes.size() * sizeof(MidiEvent));
    song->pi_Periods = 48000;
    SampleInfo* track = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
    o->ple_StartZeit = 0;
    o->ple_EndZeit = 48000 * 10;
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    AssignMidiProject(a, o, song);

    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, "/usr/share/sounds/sf2/default-GM.sf2", 1);

    StartMidiPlayback(a, 0);

    StartMidiClock();
    engine->resetMidiSynch(); // the jobs stay queued: the bench measures the generation alone
    double ours = 0, theirs = 0;
    long allocations = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlayMidiObject(a, a, o, track, 48000, 0));
        auto t1 = std::chrono::steady_clock::now();
        g_counting = false;
        allocations += g_allocations;
        for (const MidiEvent& e : notes)
            if ((e.status & 0xF0) == 0x90)
                fluid_synth_noteon(synth, e.status & 0x0F, e.data1, e.data2);
            else
                fluid_synth_noteoff(synth, e.status & 0x0F, e.data1);
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.PauseTiming();
        engine->resetMidiSynch();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["fluidsynth_us"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    state.counters["allocations"] = double(allocations) / n;
    StopMidiOutput(a);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    UnLockSample(o->ple_Sample);
    o->ple_Sample = nullptr;
    o->ple_PI = nullptr;
    CloseProjekt(song);
}

} // namespace

BENCHMARK(BM_MidiPlayBuffer)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
