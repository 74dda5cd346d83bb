// Play buffers of a second of a MIDI object holding 1,000 note events a second: PlayMidiObject
// turning each buffer's events into engine jobs, beside fluid_synth_noteon / fluid_synth_noteoff
// for the same events on a synthesizer without an audio driver, in the same run. Between buffers
// (untimed) the engine drops the queued jobs, the MIDI time moves on a buffer and the meter stamps
// go back to their pool, as playback does.
// Counters: ours_us, fluidsynth_us, ratio = ours / fluidsynth, events (per buffer, ours),
// allocations (per buffer, ours), first_buffer_allocations and later_allocations (the buffers
// after the first, all of them together).
#include "AllocationCounter.h"
#include "BenchArrangement.h"

#include "audio/MidiEngine.h"
#include "audio/MidiPlayback.h"
#include "audio/MidiProjects.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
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

constexpr int kBuffers = 200;
constexpr int32_t kRate = 48000;

// Every second 500 notes on and off, over 16 channels; the same notes each second.
std::vector<MidiEvent> Notes(int seconds) {
    std::vector<MidiEvent> v(size_t(seconds) * 1000);
    for (size_t k = 0; k < v.size(); ++k) {
        MidiEvent& e = v[k];
        const int i = int(k % 1000);
        const int note = i / 2;
        e.status = uint8_t((i % 2 ? 0x80 : 0x90) | (note % 16));
        e.data1 = uint8_t(36 + note % 60);
        e.data2 = i % 2 ? 0 : 100;
        e.timeSeconds = double(k) / 1000.0;
        e.seconds = uint16_t(k / 1000);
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
    // One second more than the buffers play: every buffer holds 1,000 events.
    const int seconds = kBuffers + 1;
    a->pi_Periods = kRate;
    a->pi_Size = kRate * (seconds + 1);
    ProjektInfo* song = DuplicateMidiProject(nullptr, a, -1, 0xFFFF, DMP_CREATE_EMPTY);
    const std::vector<MidiEvent> notes = Notes(seconds);
    song->pi_MidiArray = CoreAlloc(int32_t(notes.size() * sizeof(MidiEvent)), MEMTYPE_MIDIARRAY);
    std::memcpy(song->pi_MidiArray, notes.data(), notes.size() * sizeof(MidiEvent));
    song->pi_MidiArraySize = int32_t(notes.size() * sizeof(MidiEvent));
    song->pi_Periods = kRate;
    SampleInfo* track = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
    o->ple_StartZeit = 0;
    o->ple_EndZeit = kRate * seconds;
    ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
    AssignMidiProject(a, o, song);

    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, "/usr/share/sounds/sf2/default-GM.sf2", 1);

    // The meter stamps come from the pool the playback start fills for its four buffers, and go
    // back to it as the play step passes them.
    ReserveOutputStamps(1, 4);
    StartMidiPlayback(a, 0);

    StartMidiClock();
    // The engine's clock stops and the jobs are dropped between buffers: the bench measures the
    // generation alone, never the delivery.
    engine->resetMidiSynch();
    double ours = 0, theirs = 0;
    long allocations = 0, firstAllocations = 0;
    bool first = true;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlayMidiObject(a, a, o, track, kRate, 0));
        auto t1 = std::chrono::steady_clock::now();
        g_counting = false;
        (first ? firstAllocations : allocations) += g_allocations;
        first = false;
        for (size_t i = 0; i < 1000; ++i) {
            const MidiEvent& e = notes[i];
            if ((e.status & 0xF0) == 0x90)
                fluid_synth_noteon(synth, e.status & 0x0F, e.data1, e.data2);
            else
                fluid_synth_noteoff(synth, e.status & 0x0F, e.data1);
        }
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.PauseTiming();
        engine->resetMidiSynch();
        AdvanceMidiTime(a, kRate);
        ClearPositionQueues();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["fluidsynth_us"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    // The object keeps the index of its next event: 1,000 further on after every buffer.
    state.counters["events"] = double(o->ple_MidiEventIndex) / n;
    state.counters["allocations"] = double(allocations + firstAllocations) / n;
    state.counters["first_buffer_allocations"] = double(firstAllocations);
    state.counters["later_allocations"] = double(allocations);
    StopMidiOutput(a);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    UnLockSample(o->ple_Sample);
    o->ple_Sample = nullptr;
    o->ple_PI = nullptr;
    CloseProjekt(song);
}

} // namespace

BENCHMARK(BM_MidiPlayBuffer)->Iterations(kBuffers)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
